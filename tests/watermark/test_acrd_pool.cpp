// The watermark pool: events into slots, slot reuse and lifetime, detector
// set-ups under load.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/wmkit/acr_detection.h"
#include "pool_rig.h"
#include "watermark/acrd_pool.h"

namespace zk::watermark {
namespace {

using test::SlotPoster;

wmkit::ACRDetectionResult Payload(int64_t id, double ts) {
  wmkit::ACRDetectionResult r{};
  r.type = wmkit::kResultPayload;
  r.technology = "ZKMark";
  r.contentId = id >= 0 ? "4711" : "";
  r.contentIdNumber = id;
  r.timeStamp = ts;
  r.confidence = 912;
  r.referenceTime = 0x123456789ull;
  r.offset = -30;
  return r;
}

wmkit::ACRDetectionResult OfType(int32_t type) {
  wmkit::ACRDetectionResult r = Payload(-1, -1.0);
  r.type = type;
  return r;
}

TACRDEventRecord RecordOf(const TACRDMessage& m) {
  TACRDEventRecord e;
  EXPECT_EQ(m.DataSize, int32_t(sizeof e));
  std::memcpy(&e, m.Data, sizeof e);
  return e;
}

std::string TextOf(const TACRDMessage& m) {
  return std::string(reinterpret_cast<const char*>(m.Data), size_t(m.DataSize));
}

TEST(ACRDPoolEvents, DetectionResultsBecomeRecordsByTheKitsType) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    wmkit::ACRDetectionResult r;
    int32_t resultType;  // 0: nothing posted
  } cases[] = {
      {"static id", Payload(7, -1.0), 1},
      {"time stamp", Payload(-1, 12.5), 2},
      {"both defined", Payload(7, 12.5), 0},
      {"both undefined", Payload(-1, -1.0), 0},
      {"NaN time stamp", Payload(-1, nan), 2},
      {"not marked", OfType(wmkit::kResultNotMarked), 3},
      {"not identified", OfType(wmkit::kResultUnidentified), 4},
      {"unknown type", OfType(wmkit::kResultUnknownType), 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SlotPoster poster;
    TACRDPool pool(poster, 1);
    pool.OnEvent(nullptr, 1, &c.r);
    auto q = poster.Take();
    if (c.resultType == 0) {
      EXPECT_TRUE(q.empty());
      continue;
    }
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].message, kACRDMessage);
    EXPECT_EQ(q[0].sender, &pool);
    const TACRDMessage& m = *q[0].slot;
    EXPECT_EQ(m.Kind, 1);
    EXPECT_EQ(m.Busy.load(), 1);
    EXPECT_EQ(m.ListenerIndex, -1);  // no such listener
    const TACRDEventRecord e = RecordOf(m);
    EXPECT_EQ(e.ResultType, c.resultType);
    const bool staticId = c.resultType == 1, ts = c.resultType == 2;
    EXPECT_STREQ(e.ContentID, staticId ? "4711" : "");
    EXPECT_EQ(e.Confidence, staticId ? 912u : 0u);
    EXPECT_STREQ(e.Tech, c.resultType == 1 || c.resultType == 3 || c.resultType == 4 ? "ZKMark" : "");
    if (ts) {
      EXPECT_TRUE(std::isnan(c.r.timeStamp) ? std::isnan(e.TimeStamp) : e.TimeStamp == 12.5);
      EXPECT_EQ(e.RefTime, 0x123456789ull);
      EXPECT_EQ(e.Offset, -30);
    } else {
      EXPECT_EQ(e.TimeStamp, 0.0);
      EXPECT_EQ(e.RefTime, 0u);
      EXPECT_EQ(e.Offset, 0);
    }
    q[0].slot->ReleasePosted();
  }
}

TEST(ACRDPoolEvents, TextsNullsAndLongFields) {
  SlotPoster poster;
  TACRDPool pool(poster, 1);

  // A text: "Debug:" and the kit's bytes as they are, without a zero.
  pool.OnEvent(nullptr, 4, "ab\xE9");
  auto q = poster.Take();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].slot->Kind, 4);
  EXPECT_EQ(q[0].slot->DataSize, 9);
  EXPECT_EQ(TextOf(*q[0].slot), "Debug:ab\xE9");
  q[0].slot->ReleasePosted();

  // Null arguments and other kinds post nothing.
  const wmkit::ACRDetectionResult r = Payload(7, -1.0);
  pool.OnEvent(nullptr, 1, nullptr);
  pool.OnEvent(nullptr, 4, nullptr);
  for (int kind : {0, 2, 3, 5, 6, 9}) pool.OnEvent(nullptr, kind, &r);
  EXPECT_EQ(poster.Queued(), 0u);

  // A 300-byte text keeps 255 bytes and its zero; a null text reads as empty.
  const std::string longTech(300, 'T');
  wmkit::ACRDetectionResult big = Payload(7, -1.0);
  big.technology = longTech.c_str();
  big.contentId = nullptr;
  pool.OnEvent(nullptr, 1, &big);
  q = poster.Take();
  ASSERT_EQ(q.size(), 1u);
  const TACRDEventRecord e = RecordOf(*q[0].slot);
  EXPECT_EQ(std::string(e.Tech), std::string(255, 'T'));
  EXPECT_EQ(e.Tech[255], 0);
  EXPECT_STREQ(e.ContentID, "");
  q[0].slot->ReleasePosted();
}

TEST(ACRDPoolSlots, FirstFreeSlotIsReusedAndBlocksOnlyGrow) {
  SlotPoster poster;
  TACRDPool pool(poster, 1);
  for (const char* t : {"one", "two", "six"}) pool.OnEvent(nullptr, 4, t);
  auto q = poster.Take();
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(pool.Stats().slotCount, 3u);
  EXPECT_NE(q[0].slot, q[1].slot);
  EXPECT_NE(q[1].slot, q[2].slot);
  // The receiver hands back the first: the next event takes it again.
  q[0].slot->ReleasePosted();
  pool.OnEvent(nullptr, 4, "ten");
  auto again = poster.Take();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].slot, q[0].slot);
  EXPECT_EQ(pool.Stats().slotCount, 3u);
  again[0].slot->ReleasePosted();
  q[1].slot->ReleasePosted();
  q[2].slot->ReleasePosted();

  // 9, 600, 9 bytes through one slot: the 600-byte block stays.
  const std::string mid(594, 'x');
  for (const std::string& t : {std::string("abc"), mid, std::string("xyz")}) {
    pool.OnEvent(nullptr, 4, t.c_str());
    auto p = poster.Take();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].slot, pool.SlotAt(0));
    EXPECT_EQ(p[0].slot->DataSize, int32_t(6 + t.size()));
    EXPECT_EQ(TextOf(*p[0].slot), "Debug:" + t);
    p[0].slot->ReleasePosted();
  }
  EXPECT_EQ(pool.SlotAt(0)->Capacity, 600);
  EXPECT_EQ(pool.SlotAt(0)->DataSize, 9);
}

TEST(ACRDPoolSlots, UnpostedSlotsAreFreeAtOnceAndTheCapDrops) {
  SlotPoster poster;
  TACRDPool pool(poster, 1);
  // A failed post and a gone target: the slot is free again at once.
  poster.FailNext(1);
  pool.OnEvent(nullptr, 4, "a");
  poster.SetGone(true);
  pool.OnEvent(nullptr, 4, "b");
  poster.SetGone(false);
  EXPECT_EQ(pool.Stats().slotCount, 1u);
  EXPECT_EQ(pool.SlotAt(0)->Busy.load(), 0);
  EXPECT_EQ(pool.Stats().dropped, 2u);

  // No more than the cap in flight; the rest is dropped and counted.
  for (size_t i = 0; i < kACRDMaxSlots + 5; ++i) pool.OnEvent(nullptr, 4, "c");
  EXPECT_EQ(poster.Queued(), kACRDMaxSlots);
  EXPECT_EQ(pool.Stats().slotCount, kACRDMaxSlots);
  EXPECT_EQ(pool.Stats().dropped, 7u);
  EXPECT_EQ(pool.Stats().posted, kACRDMaxSlots);
  poster.DiscardAll();
}

TEST(ACRDPoolSlots, MessagesOutliveThePool) {
  SlotPoster poster;
  auto pool = std::make_unique<TACRDPool>(poster, 1);
  const wmkit::ACRDetectionResult r = Payload(7, -1.0);
  pool->OnEvent(nullptr, 1, &r);
  pool->OnEvent(nullptr, 4, "late");
  pool->OnEvent(nullptr, 4, "done");
  auto q = poster.Take();
  ASSERT_EQ(q.size(), 3u);
  q[2].slot->ReleasePosted();  // handled while the pool lives
  pool.reset();
  // Handled after the pool is gone: the slot is still whole; its release frees it.
  EXPECT_EQ(RecordOf(*q[0].slot).ResultType, 1);
  q[0].slot->ReleasePosted();
  // Still queued when the pool ended, then discarded by the event loop.
  poster.Post(1, kACRDMessage, nullptr, q[1].slot);
  poster.DiscardAll();
}

}  // namespace
}  // namespace zk::watermark
