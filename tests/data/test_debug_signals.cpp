// The debug panel's registry of signals: its fixed order of groups whatever
// the order of joining, leaving, and the rows of one history.
#include <gtest/gtest.h>

#include "data/signal/debug_signals.h"
#include "data/signal/history.h"

namespace zk {
namespace {

// Reduces the registry's rows to their keys, so a test compares only the order and presence of
// rows and not their values.
std::vector<std::string> Keys(const TDebugRows& rows) {
  std::vector<std::string> k;
  for (const auto& r : rows) k.push_back(r.first);
  return k;
}

// The expected order is Graphs, then MPX, then BandScan, then StereoQuality. This holds whatever
// order the members joined in. Inside one group, rows keep their join order.
TEST(DebugSignals, RowsComeInTheGroupsOrderAndLeaveWithTheirOwner) {
  TCustomSignalHistory a, b, c;
  TDebugSignals reg;
  // Builds a member that writes its own fixed row instead of a history's counters. It lets two
  // StereoQuality members be told apart by key.
  auto counters = [](const char* key) {
    return [key](TDebugRows& rows) { rows.emplace_back(key, "Samples=0"); };
  };
  // Join returns a handle, and Leave takes that handle later to remove exactly that member.
  const int sq = reg.Join(TDebugGroup::StereoQuality, counters("TAB.STEREOQ"));
  reg.Join(TDebugGroup::BandScan, "BSRAW", &a);
  reg.Join(TDebugGroup::Graphs, "RF", &b);
  reg.Join(TDebugGroup::StereoQuality, counters("MINI.STEREOQ"));
  const int mpx = reg.Join(TDebugGroup::MPX, "MPX_", &c);
  // History c joins a second time, under another group and name. Leaving the mpx handle below
  // removes only the MPX_ row, and the Graphs MPX row stays.
  reg.Join(TDebugGroup::Graphs, "MPX", &c);
  EXPECT_EQ(Keys(reg.Rows()), (std::vector<std::string>{"RF.SAMPLES", "MPX.SAMPLES", "MPX_.SAMPLES",
                                                        "BSRAW.SAMPLES", "TAB.STEREOQ", "MINI.STEREOQ"}));
  reg.Leave(mpx);
  reg.Leave(sq);
  reg.Leave(999);  // unknown: nothing
  EXPECT_EQ(Keys(reg.Rows()),
            (std::vector<std::string>{"RF.SAMPLES", "MPX.SAMPLES", "BSRAW.SAMPLES", "MINI.STEREOQ"}));
  EXPECT_EQ(reg.Count(), 4u);
}

TEST(DebugSignals, AHistorysRowsCountItsSeriesAndItsHistogram) {
  TCustomSignalHistory h;
  TDebugRows rows;
  // An empty history still gives its series row. A second row appears only when the history has a
  // deviation histogram.
  AddHistoryRows(rows, "Pilot", h);
  ASSERT_EQ(rows.size(), 1u);  // no histogram: no second row
  EXPECT_EQ(rows[0].second, "Raw=0, Min=0, Max=0, Avg=0, Reduc=0, Smth=0, Unused=0");

  h.SetCalcDeviation(true);
  // Gives 25 values, one second apart (i / 86400 of a day), cycling through 40, 41 and 42.
  // Deviation was switched on before the first value.
  for (int i = 0; i < 25; ++i) h.AddValue(45800.0 + i / 86400.0, 40.0 + i % 3);
  rows.clear();
  AddHistoryRows(rows, "MPX_", h);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].first, "MPX_.SAMPLES");
  // Only the Raw prefix is checked, against the history's own raw count, so the test does not fix
  // the other counters.
  const std::string raw = "Raw=" + std::to_string(h.GetSamplesCount(TSignalType::stRAW)) + ",";
  EXPECT_EQ(rows[0].second.rfind(raw, 0), 0u) << rows[0].second;
  EXPECT_GT(h.GetSamplesCount(TSignalType::stRAW), 0);
  ASSERT_NE(h.Deviation(), nullptr);
  EXPECT_EQ(rows[1], (std::pair<std::string, std::string>{"MPX_.DEV.SAMPLES",
                                                          std::to_string(h.Deviation()->DevCount())}));
}

}  // namespace
}  // namespace zk
