/*
 * Checks the message pool, which stores each message once in a record and posts that record to
 * every window listener whose type and sub-id filters accept it. The record's pending count holds
 * one share per receiver, and the record returns to the pool for reuse only after every share is
 * released. FakePoster collects the posts for each target, so tests can take and release them,
 * destroy targets or make posts fail. The tests cover filtering, listener removal, trimming of
 * idle records, drops over the memory limit with a rate-limited report, teardown while records are
 * still held, and posting and releasing on several threads at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "core/endian.h"
#include "fake_poster.h"
#include "link/conn_messages.h"

namespace zk {
namespace {

using test::FakePoster;
constexpr ListenerHandle kW1 = 11, kW2 = 22, kW3 = 33;
constexpr auto kPacket = TMessageType::mtPacket;

class PoolTest : public ::testing::Test {
 protected:
  // The clock starts at 50000 ms, so the first drop in the memory-limit test is dated at 50000.
  PoolTest() : clock_(50000), pool_(clock_, &sender_) {
    pool_.SetPoster(&poster_);
    for (auto h : {kW1, kW2, kW3}) poster_.AddTarget(h);
  }
  // Fills the payload with the low byte of subId so receivers can check the contents. Returns
  // AddMessage's result, which is false when the message is dropped.
  bool Post(TMessageType t, int32_t subId, size_t size = 16) {
    std::vector<uint8_t> data(size, static_cast<uint8_t>(subId));
    return pool_.AddMessage(t, data.data(), data.size(), subId);
  }
  // Takes the target's posts in the order they were posted and releases each share, so the records
  // can go back to the pool.
  std::vector<int32_t> SubIdsFor(ListenerHandle h) {
    std::vector<int32_t> ids;
    for (auto& p : poster_.Take(h)) {
      ids.push_back(p.record->SubID);
      p.record->ReleasePosted();
    }
    return ids;
  }

  int sender_ = 0;
  ManualClock clock_;
  FakePoster poster_;
  TConnAMessageBuffer pool_;
};

TEST_F(PoolTest, RecordIsFreeOnlyAfterEveryReceiverReleasedIt) {
  pool_.AddWindowListener(kW1, MessageSet({TMessageType::mtStatus}), {}, {});
  pool_.AddWindowListener(kW2, MessageSet({TMessageType::mtStatus}), {}, {});
  uint8_t status[4];
  writeLE<int32_t>(status, 3);
  ASSERT_TRUE(pool_.AddMessage(TMessageType::mtStatus, status, 4, 0));
  auto a = poster_.Take(kW1), b = poster_.Take(kW2);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  TConnAMessage* rec = a[0].record;
  EXPECT_EQ(rec, b[0].record);
  EXPECT_EQ(a[0].message, 0x110Eu);
  EXPECT_EQ(a[0].sender, &sender_);
  EXPECT_EQ(readLE<int32_t>(rec->Data()), 3);
  EXPECT_EQ(rec->SentID, 1u);
  // Two, one for each listener that accepted the status.
  EXPECT_EQ(rec->Pending.load(), 2);
  rec->ReleasePosted();
  EXPECT_EQ(pool_.PendingCount(), 1u);
  // One share of the first record is still held, so this post needs a second record.
  Post(TMessageType::mtStatus, 0);  // the held record cannot be reused yet
  EXPECT_EQ(pool_.RecordCount(), 2u);
  rec->ReleasePosted();
  poster_.ReleaseAll(kW1);
  poster_.ReleaseAll(kW2);
  EXPECT_EQ(pool_.PendingCount(), 0u);
  Post(TMessageType::mtStatus, 0);
  EXPECT_EQ(pool_.RecordCount(), 2u);  // reused
}

TEST_F(PoolTest, PacketTypeAndCustomSubIdFilters) {
  // kW1 takes packets with sub-ids 3 and 4 only; kW2 takes every packet and custom sub-id 2; kW3
  // takes every custom message. For the packets 0, 4, 3 and 100, kW1 therefore sees 4 and 3, in
  // the order they were posted.
  pool_.AddWindowListener(kW1, MessageSet({kPacket}), {3, 4}, {});
  pool_.AddWindowListener(kW2, MessageSet({kPacket, TMessageType::mtCustom}), {kAllIds}, {2});
  pool_.AddWindowListener(kW3, MessageSet({TMessageType::mtCustom}), {}, {kAllIds});
  for (int32_t type : {0, 4, 3, 100}) Post(kPacket, type);
  for (int32_t sub : {1, 2, 3}) Post(TMessageType::mtCustom, sub);
  Post(TMessageType::mtDebugMessage, 0);  // nobody listens for debug texts
  EXPECT_EQ(SubIdsFor(kW1), (std::vector<int32_t>{4, 3}));
  EXPECT_EQ(SubIdsFor(kW2), (std::vector<int32_t>{0, 4, 3, 100, 2}));
  EXPECT_EQ(SubIdsFor(kW3), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(PoolTest, UnwantedMessageStaysInThePoolForReuse) {
  // No listener exists, so each record is free again at once and all five messages reuse the same
  // record, whatever their size.
  for (int i = 0; i < 5; ++i) Post(TMessageType::mtDebugMessage, 0, 100 + i);
  EXPECT_EQ(pool_.RecordCount(), 1u);
  EXPECT_EQ(pool_.PendingCount(), 0u);
  EXPECT_EQ(poster_.PostedCount(), 0u);
}

TEST_F(PoolTest, RegisteringAnEmptySetRemovesTheListener) {
  pool_.AddWindowListener(kW1, MessageSet({kPacket}), {kAllIds}, {});
  EXPECT_EQ(pool_.ListenerCount(), 1u);
  // An empty type mask removes the listener instead of registering it.
  pool_.AddWindowListener(kW1, 0, {}, {});
  EXPECT_EQ(pool_.ListenerCount(), 0u);
  Post(kPacket, 4);
  EXPECT_EQ(poster_.Queued(kW1), 0u);
  pool_.AddWindowListener(kW1, MessageSet({kPacket}), {4}, {});
  Post(kPacket, 4);
  EXPECT_EQ(SubIdsFor(kW1), (std::vector<int32_t>{4}));
}

TEST_F(PoolTest, IdleFreeRecordsAreReleasedAfterTenSeconds) {
  pool_.AddWindowListener(kW1, MessageSet({kPacket}), {kAllIds}, {});
  // A free record idle for more than 10 s is released when a later post takes the newest free
  // record. After 11000 ms one of the two records goes; after 9000 ms both stay.
  for (int64_t idle : {9000, 11000}) {
    SCOPED_TRACE(idle);
    Post(kPacket, 1);
    Post(kPacket, 2);  // two records held at once
    poster_.ReleaseAll(kW1);
    ASSERT_EQ(pool_.RecordCount(), 2u);
    clock_.advanceMs(idle);
    Post(TMessageType::mtDebugMessage, 0);  // takes the newest free record
    EXPECT_EQ(pool_.RecordCount(), idle > 10000 ? 1u : 2u);
    // Back to two records for the next case.
    Post(kPacket, 1);
    Post(kPacket, 2);
    poster_.ReleaseAll(kW1);
  }
}

TEST_F(PoolTest, OverTheLimitMessagesAreDroppedAndReportedOncePerConnect) {
  EXPECT_EQ(kMessageMemoryLimit, 0x12BFFFFF);  // 300 MiB
  pool_.SetMemoryLimit(1000);
  // The drops are dated by the pool's date-time source, as its records are.
  auto dateAt = [](int64_t ms) { return 46000.0 + double(ms) / 86400000.0; };
  pool_.SetDateTimeSource([this, dateAt] { return dateAt(clock_.nowMs()); });
  pool_.AddWindowListener(kW1, MessageSet({kPacket, TMessageType::mtSystem}), {kAllIds}, {});
  std::vector<TConnAMessage*> held;  // receivers that never release
  // Whether a message is accepted depends on the bytes held before it is added: 0, then 600, both
  // under 1000; at 1200 it is dropped.
  ASSERT_TRUE(Post(kPacket, 0, 600));
  ASSERT_TRUE(Post(kPacket, 0, 600));  // 600 bytes held: still under the limit
  EXPECT_FALSE(Post(kPacket, 0, 600));  // 1200 held: dropped
  EXPECT_EQ(pool_.Info().mfirstdiscard, dateAt(50000));
  auto count = [&](int32_t sub) {
    int n = 0;
    for (const auto& p : poster_.Take(kW1)) {
      n += p.record->MsgType == TMessageType::mtSystem && p.record->SubID == sub;
      held.push_back(p.record);
    }
    return n;
  };
  int memoryMessages = 0;
  // The drops fall at 51000 ms through 80000 ms. The first drop more than 10 s after the first
  // discard at 50000 ms is the one at 61000 ms (t == 10), since the drop at 60000 ms is exactly 10
  // s on. That drop sends the single report, and 1 + 30 drops makes 31.
  for (int t = 0; t < 30; ++t) {  // 30 s of drops, one message per second
    clock_.advanceMs(1000);
    EXPECT_FALSE(Post(kPacket, 0, 600));
    memoryMessages += count(kSysMemoryExceeded);
    if (t == 9) {
      EXPECT_EQ(memoryMessages, 0) << "quiet for the first 10 s";
    }
  }
  EXPECT_EQ(memoryMessages, 1);
  EXPECT_EQ(pool_.Info().mdiscarded, 31);
  EXPECT_EQ(pool_.Info().mdiscarderrorsent, dateAt(61000));  // the first drop more than 10 s on

  // After the reset, the drop at 81000 ms is the new first discard, and the drop at 92000 ms, the
  // twelfth, is the first more than 10 s later, so exactly one report follows.
  pool_.ResetDiscardStats();  // a new Connect
  for (int t = 0; t < 12; ++t) {
    clock_.advanceMs(1000);
    Post(kPacket, 0, 600);
  }
  EXPECT_EQ(count(kSysMemoryExceeded), 1);
  // The shares kept by count are released so no record is left held at the end.
  for (auto* r : held) r->ReleasePosted();
}

TEST_F(PoolTest, RecordsForVanishedListenersAreReleased) {
  pool_.AddWindowListener(kW1, MessageSet({kPacket}), {kAllIds}, {});
  pool_.AddWindowListener(kW2, MessageSet({kPacket}), {kAllIds}, {});
  Post(kPacket, 1);
  // Destroying the target releases its share, so the only share left is kW1's.
  poster_.DestroyTarget(kW2);  // destroyed with an event pending
  EXPECT_EQ(pool_.PendingCount(), 1u);
  poster_.ReleaseAll(kW1);
  EXPECT_EQ(pool_.PendingCount(), 0u);
  Post(kPacket, 2);  // the vanished listener is dropped at this post
  EXPECT_EQ(pool_.ListenerCount(), 1u);
  poster_.ReleaseAll(kW1);
  EXPECT_EQ(pool_.PendingCount(), 0u);

  // A post that keeps failing is given up and its share released.
  poster_.FailNext(kPostRetries + 5);
  Post(kPacket, 3);
  EXPECT_EQ(poster_.Failures(), kPostRetries + 1);
  EXPECT_EQ(pool_.PendingCount(), 0u);
}

TEST_F(PoolTest, TeardownWithPendingRecordsLeavesThemToTheirLastReceiver) {
  // A pool of its own, so it can be destroyed in the middle of the test.
  auto pool = std::make_unique<TConnAMessageBuffer>(clock_, &sender_);
  pool->SetPoster(&poster_);
  pool->AddWindowListener(kW1, MessageSet({kPacket}), {kAllIds}, {});
  pool->AddWindowListener(kW2, MessageSet({kPacket}), {kAllIds}, {});
  std::vector<uint8_t> data(64, 7);
  pool->AddMessage(kPacket, data.data(), data.size(), 1);
  auto first = poster_.Take(kW1), last = poster_.Take(kW2);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(last.size(), 1u);
  TConnAMessage* rec = first[0].record;
  EXPECT_EQ(rec, last[0].record);
  EXPECT_EQ(pool->PendingCount(), 1u);
  // Destroyed while both shares of the record are still held.
  pool.reset();
  // The record outlives its pool, whole, while receivers still hold it.
  rec->ReleasePosted();
  EXPECT_EQ(rec->DataSize(), data.size());
  EXPECT_EQ(rec->Data()[63], 7);
  rec->ReleasePosted();  // the last release frees it (the address sanitizer sees a leak or a double free)
}

// Many packets from two threads, three listeners releasing at random moments
// on their own threads: every share is released once and the pool ends free.
TEST(PoolStress, ConcurrentPostAndRelease) {
  ManualClock clock(0);
  FakePoster poster;
  int sender = 0;
  TConnAMessageBuffer pool(clock, &sender);
  pool.SetPoster(&poster);
  const ListenerHandle ws[] = {1, 2, 3};
  for (auto h : ws) poster.AddTarget(h);
  pool.AddWindowListener(1, MessageSet({kPacket}), {kAllIds}, {});
  // Listener 2 takes sub-ids 0 and 2 only; listener 3 takes sub-id 4 and the pool's info messages.
  pool.AddWindowListener(2, MessageSet({kPacket}), {0, 2}, {});
  pool.AddWindowListener(3, MessageSet({kPacket, TMessageType::mtInfo}), {4}, {});

  std::atomic<bool> done{false};
  std::atomic<uint64_t> released{0};
  std::vector<std::thread> receivers;
  for (auto h : ws) {
    receivers.emplace_back([&, h] {
      std::mt19937 rng(static_cast<unsigned>(h));
      for (;;) {
        // done is read before the queue is drained, so the pass that ends the loop starts only
        // after every producer has finished posting.
        const bool last = done.load();
        for (auto& p : poster.Take(h)) {
          if (p.record->MsgType == kPacket) {
            // Payload size and contents must match the sub-id, which would fail if a record were
            // reused while a share of it is still held.
            EXPECT_EQ(p.record->DataSize(), size_t(16 + p.record->SubID));
            EXPECT_EQ(p.record->Data()[0], static_cast<uint8_t>(p.record->SubID));
          }
          if (rng() % 4 == 0) std::this_thread::yield();
          p.record->ReleasePosted();
          ++released;
        }
        if (last) break;
        std::this_thread::yield();
      }
    });
  }
  std::vector<std::thread> producers;
  for (int t = 0; t < 2; ++t) {
    producers.emplace_back([&, t] {
      std::mt19937 rng(100 + t);
      std::vector<uint8_t> buf(64);
      for (int i = 0; i < 1500; ++i) {
        const int32_t type = static_cast<int32_t>(rng() % 5);
        std::fill(buf.begin(), buf.end(), static_cast<uint8_t>(type));
        pool.AddMessage(kPacket, buf.data(), 16 + type, type);
        // Info messages every 100 packets mix a second message type into the queue of listener 3.
        if (i % 100 == 0) pool.PostInfo();
      }
    });
  }
  for (auto& t : producers) t.join();
  done = true;
  for (auto& t : receivers) t.join();
  // Every post must be released exactly once, and only then can the pool end with nothing pending.
  EXPECT_EQ(released.load(), poster.PostedCount());
  EXPECT_EQ(pool.PendingCount(), 0u);
}

}  // namespace
}  // namespace zk
