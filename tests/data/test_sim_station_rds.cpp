// The simulated stations' clock time and RadioText Plus items, read back by
// the program's own RDS decoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/clock.h"
#include "data/rds/rds_collector.h"
#include "sim/rds_encoder.h"
#include "sim/station_table.h"

namespace zk::rds {
namespace {

std::string SimTagText(const TRTPContent& t) {
  std::string s;
  for (int i = t.SM; i <= t.SM + t.LM && i < 64; ++i) s.push_back(static_cast<char>(t.RT[static_cast<size_t>(i)]));
  return s;
}

// Feeds a station's groups to the decoder, one group time apart.
struct SimStationListener {
  explicit SimStationListener(const sim::StationParams& p) : enc(p) {}
  void RunUntilSecond(double s) {
    while (static_cast<double>(bit) < s * 1187.5) {
      const sim::RdsGroup g = enc.next(bit);
      bit += 104;
      RDSGroupInput in;
      for (int b = 0; b < 4; ++b) in.Blocks[b] = g.blocks[static_cast<size_t>(b)];
      day += 104.0 / 1187.5 / 86400.0;
      c.AddGroup(in, day);
      c.ClearChanges();
    }
  }
  sim::RdsGroupEncoder enc;
  ManualClock clock;
  TRDSDataCollector c{clock, [] { return 46000.0; }};
  double day = 46000.0;
  int64_t bit = 0;
};

TEST(SimStationRds, DefaultStationsSendClockTimeAndChangingRadioTextPlusItems) {
  const sim::StationTable table = sim::StationTable::Default();
  for (const uint32_t kHz : {98500u, 95700u}) {
    SCOPED_TRACE(kHz);
    const std::optional<sim::SignalParams> st = table.At(kHz);
    ASSERT_TRUE(st.has_value());
    sim::StationParams p = st->station;
    ASSERT_TRUE(p.clock.enabled);
    ASSERT_TRUE(p.rtPlus.enabled);
    const auto& items = p.rtPlus.items;
    ASSERT_GE(items.size(), 2u);
    // Ten seconds before a minute edge, so the first clock time comes early.
    p.clock.startUtcSeconds = (p.clock.startUtcSeconds / 60 + 3) * 60 + 50;
    SimStationListener l(p);

    // Each item's tags name parts of its own text, and the next item's
    // replace them once it has started.
    for (size_t k = 0; k < 2; ++k) {
      l.RunUntilSecond(static_cast<double>((k + 1) * static_cast<size_t>(p.rtPlus.itemSeconds)) - 0.5);
      const sim::RtPlusProgrammeItem& it = items[k];
      const TRTPContent* t1 = l.c.RTPlus().TAG1();
      const TRTPContent* t2 = l.c.RTPlus().TAG2();
      ASSERT_NE(t1, nullptr);
      ASSERT_NE(t2, nullptr);
      EXPECT_EQ(t1->CT, it.tag1.contentType);
      EXPECT_EQ(t2->CT, it.tag2.contentType);
      EXPECT_EQ(SimTagText(*t1), it.rt.substr(it.tag1.start, it.tag1.lengthMarker + 1u));
      EXPECT_EQ(SimTagText(*t2), it.rt.substr(it.tag2.start, it.tag2.lengthMarker + 1u));
      EXPECT_EQ(t1->ITT, k % 2 == 0 ? 0 : 1) << "a new item flips the item toggle";
    }
    EXPECT_NE(items[0].rt, items[1].rt);

    // Two minute edges passed by 75 s: the decoder holds the later one.
    l.RunUntilSecond(75.0);
    const int64_t edge = (p.clock.startUtcSeconds + 75) / 60 * 60;
    EXPECT_EQ(l.c.MJD(), static_cast<uint32_t>(edge / 86400 + 40587));
    const TRDSTime tm = TRDSDataCollector::RDSTime(l.c.HMS());
    EXPECT_EQ(tm.Hour, edge % 86400 / 3600);
    EXPECT_EQ(tm.Minute, edge % 3600 / 60);
    EXPECT_EQ(tm.Offset, p.clock.localOffsetHalfHours);
    EXPECT_EQ(tm.Sign, 0);
  }
}

}  // namespace
}  // namespace zk::rds
