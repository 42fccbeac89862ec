/*
 * Tests pin down how TCustomDataCollector pools change objects. AddChange copies a payload into a
 * pooled entry, ClearChanges keeps the latest entry of each id in the history and frees the rest,
 * and ClearHistoryChanges frees them all. A freed entry shows ID -1 and can be reused by a later
 * AddChange. Reuse is immediate for the same size, and for any other size only once the entry was
 * last published more than a second ago, oldest first. The fixture sets both the collector's clock
 * and its wall time, so the ages and time stamps in each test are exact.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "data/changes/data_collector.h"

namespace zk {
namespace {

class ChangesTest : public ::testing::Test {
 protected:
  // Reuse ages are read from this clock, which moves only through advanceMs, so a wait of 1000 or
  // 1001 ms is exact.
  ManualClock clock{100000};
  double wallNow = 46000.5;
  // The collector calls this lambda for each time stamp, so setting wallNow before AddChange fixes
  // the stamp the change gets.
  TCustomDataCollector collector{clock, [this] { return wallNow; }};

  // Sends a payload of size bytes, every byte set to fill, so a reused block can be told apart by
  // its contents.
  void publish(int id, int size, uint8_t fill = 0) {
    std::vector<uint8_t> buf(static_cast<size_t>(size), fill);
    collector.AddChange(id, buf.data(), size);
  }
  // Lists the ids of the current changes in order; an entry that has been freed shows -1.
  std::vector<int> currentIds() const {
    std::vector<int> ids;
    for (int i = 0; i < collector.GetChangeCount(); ++i) ids.push_back(collector.GetChange(i)->GetID());
    return ids;
  }
};

// The 1000 and 1001 ms cases set the age limit: an entry of another size must be strictly more
// than 1000 ms past its publication.
TEST_F(ChangesTest, PoolReusesByExactSizeAtOnceAndOtherSizesOnlyAfterOneSecond) {
  struct Case {
    const char* name;
    int firstSize;
    int secondSize;
    int64_t waitMs;
    bool reused;
  };
  const Case cases[] = {
      {"same size, no wait", 8, 8, 0, true},
      {"same size, long wait", 8, 8, 5000, true},
      {"other size within a second", 8, 4, 1000, false},
      {"other size after a second", 8, 4, 1001, true},
      {"empty payload to a larger one", 0, 133, 1001, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clear empties the pool, so each case starts with exactly one entry to reuse or pass over.
    collector.Clear();
    publish(1, c.firstSize);
    const DataChangePtr first = collector.GetChange(0);
    collector.ClearHistoryChanges();
    collector.ClearChanges();
    ASSERT_EQ(first->GetID(), -1);
    clock.advanceMs(c.waitMs);
    publish(2, c.secondSize, 0x5A);
    const DataChangePtr second = collector.GetChange(0);
    EXPECT_EQ(second == first, c.reused);
    // A reused entry leaves the pool at one entry; a refusal adds a second one.
    EXPECT_EQ(collector.GetCacheChangeCount(), c.reused ? 1 : 2);
    ASSERT_EQ(second->GetDataSize(), c.secondSize);
    // The reused block must hold only the new bytes, even after growing from 0 to 133.
    for (int i = 0; i < c.secondSize; ++i) ASSERT_EQ(second->GetData()[i], 0x5A);
  }
}

// The entry is published at t and freed at t+900, then asked for at t+1001, so reuse must count
// its age from publication.
TEST_F(ChangesTest, PoolAgesEntriesFromTheirLastPublicationNotFromBeingFreed) {
  publish(1, 4);
  const DataChangePtr a = collector.GetChange(0);
  clock.advanceMs(900);
  collector.ClearHistoryChanges();
  collector.ClearChanges();
  clock.advanceMs(101);  // freed 101 ms ago, published 1001 ms ago
  publish(2, 16);
  EXPECT_EQ(collector.GetChange(0), a);
}

// Both entries are eligible (1700 and 1200 ms old); the older one must win and the newer one stays
// free.
TEST_F(ChangesTest, PoolPicksTheEntryPublishedLongestAgo) {
  publish(1, 4);
  const DataChangePtr older = collector.GetChange(0);
  clock.advanceMs(500);
  publish(2, 6);
  const DataChangePtr newer = collector.GetChange(1);
  collector.ClearHistoryChanges();
  collector.ClearChanges();
  clock.advanceMs(1200);  // both more than a second old
  publish(3, 16);
  EXPECT_EQ(collector.GetChange(0), older);
  EXPECT_EQ(newer->GetID(), -1);
}

// The earlier of two same-id changes is freed when the cycle ends, and the later one goes to the
// history.
TEST_F(ChangesTest, SameIdTwiceInOneCycleKeepsOnlyTheLatestAfterTheCycle) {
  publish(7, 4, 1);
  publish(7, 4, 2);
  ASSERT_EQ(currentIds(), (std::vector<int>{7, 7}));
  const DataChangePtr first = collector.GetChange(0), second = collector.GetChange(1);
  collector.ClearChanges();
  EXPECT_EQ(collector.GetChangeCount(), 0);
  EXPECT_EQ(first->GetID(), -1);
  EXPECT_EQ(second->GetID(), 7);
  ASSERT_EQ(collector.HistoryChanges().size(), 1u);
  EXPECT_EQ(collector.HistoryChanges()[0], second);
  // The freed one is handed out again for the next payload of its size.
  publish(8, 4);
  // It is reused at once because its size matches.
  EXPECT_EQ(collector.GetChange(0), first);
}

// Republishing id 1 moves it behind id 2, which gives the order 2, 1, 3.
TEST_F(ChangesTest, HistoryHoldsTheLatestOfEachIdOrderedByLastPublication) {
  publish(1, 4);
  publish(2, 4);
  publish(1, 4);
  publish(3, 4);
  collector.ClearChanges();
  std::vector<int> order;
  for (const auto& c : collector.HistoryChanges()) order.push_back(c->GetID());
  EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
  // Every id stays in use; the cache minus the distinct ids are the free ones.
  EXPECT_EQ(collector.GetCacheChangeCount(), 4);
  publish(9, 4);  // takes the one free entry
  EXPECT_EQ(collector.GetCacheChangeCount(), 4);
  publish(10, 4);  // none free any more
  EXPECT_EQ(collector.GetCacheChangeCount(), 5);
}

// The current list keeps its two entries, but both already read as freed.
TEST_F(ChangesTest, ClearingTheHistoryFreesCurrentChangesToo) {
  publish(1, 4);
  publish(2, 4);
  collector.ClearHistoryChanges();
  EXPECT_EQ(currentIds(), (std::vector<int>{-1, -1}));
  EXPECT_TRUE(collector.HistoryChanges().empty());
}

// An index of -1 or past the end gives nullptr rather than failing.
TEST_F(ChangesTest, GetChangeOutsideTheListIsNull) {
  publish(1, 4);
  EXPECT_EQ(collector.GetChange(-1), nullptr);
  EXPECT_EQ(collector.GetChange(1), nullptr);
  EXPECT_NE(collector.GetChange(0), nullptr);
}

// The buffer is zeroed after the call, so the reading proves a copy was made; bytes 1,2,3,4 read
// as 0x04030201, least significant first.
TEST_F(ChangesTest, PublishingCopiesThePayloadAndStampsTheCallTime) {
  uint8_t buf[4] = {1, 2, 3, 4};
  wallNow = 46001.25;
  collector.AddChange(5, buf, 4);
  std::memset(buf, 0, sizeof buf);
  const DataChangePtr c = collector.GetChange(0);
  EXPECT_EQ(c->GetTimeStamp(), 46001.25);
  EXPECT_EQ(c->AsInteger(), 0x04030201);
}

// Clear drops the pool and the current list, yet a held pointer still reads its four bytes.
TEST_F(ChangesTest, ClearEmptiesThePoolButHeldChangesLiveOn) {
  publish(1, 4, 0x11);
  const DataChangePtr held = collector.GetChange(0);
  collector.Clear();
  EXPECT_EQ(collector.GetCacheChangeCount(), 0);
  EXPECT_EQ(collector.GetChangeCount(), 0);
  EXPECT_EQ(held->GetDataSize(), 4);
  EXPECT_EQ(held->GetData()[3], 0x11);
}

// Fewer than four bytes give -1, and bytes after the fourth are ignored. FE FF FF FF reads as
// signed -2.
TEST(DataChange, AsIntegerNeedsFourBytes) {
  struct Case {
    std::vector<uint8_t> payload;
    int32_t expected;
  };
  const Case cases[] = {
      {{}, -1},
      {{0x01, 0x02}, -1},
      {{0x01, 0x02, 0x03}, -1},
      {{0xFE, 0xFF, 0xFF, 0xFF}, -2},
      {{0x10, 0x00, 0x00, 0x00, 0x99, 0x99}, 16},
  };
  for (const Case& c : cases) {
    TCustomDataChange ch;
    ch.Save(c.payload.data(), static_cast<int>(c.payload.size()));
    EXPECT_EQ(ch.AsInteger(), c.expected) << "size " << c.payload.size();
  }
}

// A new change starts at ID -1. Resizing keeps the leading bytes, and Resize(0) leaves no block at
// all.
TEST(DataChange, ResizeKeepsTheLeadingBytesAndZeroFreesTheBlock) {
  TCustomDataChange ch;
  EXPECT_EQ(ch.GetID(), -1);
  const uint8_t b[] = {9, 8, 7, 6, 5};
  ch.Save(b, 5);
  ch.Resize(3);
  ASSERT_EQ(ch.GetDataSize(), 3);
  EXPECT_EQ(ch.GetData()[2], 7);
  ch.Resize(6);
  ASSERT_EQ(ch.GetDataSize(), 6);
  EXPECT_EQ(ch.GetData()[0], 9);
  ch.Resize(0);
  EXPECT_EQ(ch.GetDataSize(), 0);
  EXPECT_EQ(ch.GetData(), nullptr);
}

}  // namespace
}  // namespace zk

