// The state broadcast: what the held set becomes, what the views receive and
// in which order, the side effects by bit, and the replay start's re-injected
// device answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "data/rds/rds_collector.h"
#include "shell_fakes.h"

namespace zk::app {
namespace {

using testing::ShellRig;

// One row of the table: held flags before the call, the three sets passed to AlertForm, the ready
// state, and the expected held set and broadcast.
struct AlertCase {
  const char* name;
  TAlertFlagSet heldBefore, inc, ex, oneShot;
  bool ready;
  TAlertFlagSet heldAfter;
  bool broadcast;  // the views are called, with heldAfter + oneShot
};

// Each case runs on a fresh rig; a broadcast calls all 29 view slots once.
TEST(AlertForm, HeldSetAndBroadcastTable) {
  const AlertCase cases[] = {
      {"include", {}, {afgModeA}, {}, {}, true, {afgModeA}, true},
      {"include and exclude", {afgModeA}, {afgGlobalDisable}, {afgModeA}, {}, true, {afgGlobalDisable}, true},
      {"in both lists ends cleared",
       {afgFreqSeek},
       {afgFreqSeek, afgModeA},
       {afgFreqSeek},
       {},
       true,
       {afgModeA},
       true},
      {"one-shot is never kept",
       {afgModeA},
       {},
       {},
       {afgFreqChange, afgCollectVisuals},
       true,
       {afgModeA},
       true},
      {"band scan before ready", {}, {afgBandScan}, {}, {}, false, {afgBandScan}, false},
      {"held scheduler blocks a one-shot",
       {afgScheduler},
       {},
       {},
       {afgConfChange},
       false,
       {afgScheduler},
       false},
      {"band analyze before ready", {}, {afgBandAnalyze}, {}, {}, false, {afgBandAnalyze}, false},
      {"replay before ready", {}, {afgReplay}, {}, {}, false, {afgReplay}, false},
      {"seek is not gated", {}, {afgFreqSeek}, {}, {}, false, {afgFreqSeek}, true},
      {"global disable is not gated", {}, {afgGlobalDisable}, {}, {}, false, {afgGlobalDisable}, true},
  };
  // Excluding wins over including: a flag in both lists ends cleared.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShellRig rig;
    rig.core->FAppReady = c.ready;
    rig.core->FAlertFlags = c.heldBefore;
    rig.core->AlertForm(c.inc, c.ex, c.oneShot);
    EXPECT_EQ(rig.core->FAlertFlags, c.heldAfter);
    // A gated call must still update the held set, but no view is called.
    if (!c.broadcast) {
      EXPECT_TRUE(rig.views.alerts.empty());
      continue;
    }
    ASSERT_EQ(rig.views.alerts.size(), 29u);
    // Every view receives the same set: the new held flags plus the one-shot flags, which are
    // never kept.
    for (const auto& a : rig.views.alerts) EXPECT_EQ(a.second, c.heldAfter | c.oneShot);
  }
}

// The views are called in one fixed order, checked here by slot name.
TEST(AlertForm, ViewsAreCalledInTheFixedOrder) {
  ShellRig rig;
  rig.core->AlertForm({}, {}, {afgPopulateVisuals});
  const char* expected[] = {
      "TtbScheduler",    "TtbControl",       "TtbBandScan",      "TtbBandCompare",  "TtbGraphs",
      "TtbFFT",          "TtbScope",         "TtbMain",          "TtbRDS",          "TtbGPS",
      "TtbMPX",          "TtbStereoQuality", "TtbDeviceInfo",    "TtbLogView",      "TtbWatermark",
      "TsmdimWatermark", "TsmdimBandScan",   "TsmdimFFT",        "TsmdimMPXCumul",  "TsmdimMPXHist",
      "TsmdimMPXMon",    "TsmdimMPXPower",   "TsmdimStereoQual", "TsmdimStereoMon", "TsmdimRDS",
      "TsmdimGPS",       "TsmdimMultipath",  "TsmdimMain",       "TsmdimLoudness"};
  const auto order = rig.views.alertSlots();
  ASSERT_EQ(order.size(), std::size(expected));
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(ViewSlotName(order[i]), expected[i]) << i;
}

// The band-scan flag raised before ready stays held, so the first broadcast after ready carries it
// along with the new flag.
TEST(AlertForm, BandScanBeforeReadyIsCarriedByTheNextBroadcastAfterReady) {
  ShellRig rig;
  rig.core->AlertForm({afgBandScan}, {}, {});
  EXPECT_TRUE(rig.views.alerts.empty());
  rig.core->FAppReady = true;
  rig.core->AlertForm({afgModeA}, {}, {});
  ASSERT_EQ(rig.views.alerts.size(), 29u);
  EXPECT_EQ(rig.views.alerts.front().second, (TAlertFlagSet{afgModeA, afgBandScan}));
}

// Counts Clear calls, then runs the base Clear so the collector still empties.
struct CountingRDS : rds::TRDSDataCollector {
  void Clear() override {
    ++clears;
    rds::TRDSDataCollector::Clear();
  }
  int clears = 0;
};

// Side effects run even when the ready gate then stops the broadcast.
TEST(AlertForm, SideEffectsRunByAscendingBitBeforeTheReadyGate) {
  ShellRig rig;
  CountingRDS rds;
  rig.core->SetRDSC(&rds);
  // Not ready: bit 6 stops the broadcast, but bits 3 and 4 come first.
  rig.core->AlertForm({afgBandScan}, {}, {afgFreqChange, afgInputChange});
  EXPECT_EQ(rig.audio.mutes, 1);
  EXPECT_EQ(rds.clears, 1);
  EXPECT_TRUE(rig.views.alerts.empty());

  // A held flag that mutes nothing: no side effect.
  rig.core->FAppReady = true;
  // Only the band-scan flag is excluded and the one-shot is a config change, so the counters stay
  // at 1, while the now-ready core still broadcasts.
  rig.core->AlertForm({}, {afgBandScan}, {afgConfChange});
  EXPECT_EQ(rig.audio.mutes, 1);
  EXPECT_EQ(rds.clears, 1);
  EXPECT_EQ(rig.views.alerts.size(), 29u);
}

// The fifth view (index 4) raises flags once during the outer broadcast; the inner broadcast runs
// all 29 views at once, taking indices 5 to 33, and the outer one resumes at index 34, for 58
// calls in all.
TEST(AlertForm, AViewRaisingFlagsMidBroadcastIsServedAtOnce) {
  ShellRig rig;
  rig.core->FAppReady = true;
  bool raised = false;
  rig.views.onAlert = [&](TViewSlot slot, TAlertFlagSet) {
    if (slot == tbGraphs && !raised) {
      raised = true;
      rig.core->AlertForm({afgModeA}, {}, {afgPopulateVisualsFFT});
    }
  };
  rig.core->AlertForm({}, {}, {afgCollectVisuals});
  const auto& a = rig.views.alerts;
  ASSERT_EQ(a.size(), 58u);
  // Five views of the outer broadcast, then all of the inner one, then the rest.
  EXPECT_EQ(a[4].first, tbGraphs);
  EXPECT_EQ(a[4].second, TAlertFlagSet{afgCollectVisuals});
  EXPECT_EQ(a[5].first, tbScheduler);
  EXPECT_EQ(a[5].second, (TAlertFlagSet{afgModeA, afgPopulateVisualsFFT}));
  EXPECT_EQ(a[34].first, tbFFT);
  // The outer call keeps the set it started with, although the held set has gained afgModeA.
  EXPECT_EQ(a[34].second, TAlertFlagSet{afgCollectVisuals});  // the outer call keeps its flags
  EXPECT_EQ(rig.core->FAlertFlags, TAlertFlagSet{afgModeA});
}

// The two recorded device answers are put on the link before the first view is called.
TEST(AlertForm, ReplayStartReinjectsTheRecordedDeviceBeforeAnyView) {
  ShellRig rig;
  rig.core->SetReplay(&rig.replay);
  rig.core->SetReplayMode(true);
  for (size_t i = 0; i < rig.replay.info.size(); ++i) rig.replay.info[i] = uint8_t(i + 1);
  for (size_t i = 0; i < rig.replay.cal.size(); ++i) rig.replay.cal[i] = uint8_t(i * 7);
  rig.core->AlertForm({afgReplay}, {}, {afgReplayStart});

  ASSERT_EQ(rig.link.puts.size(), 2u);
  ASSERT_GE(rig.journal.size(), 3u);
  EXPECT_EQ(rig.journal[0], "link:put");
  EXPECT_EQ(rig.journal[1], "link:put");
  EXPECT_EQ(rig.journal[2], "view:alert TtbScheduler");

  // Each frame is 16396 bytes with type 5 and time stamp 0: opcode at byte 4, body length
  // little-endian at bytes 12 and 13, body from byte 16, the rest zero. The 2192-byte calibration
  // gives 0x90 and 0x08.
  auto expectAnswer = [](const testing::FakeLink::Put& p, uint8_t opcode, std::span<const uint8_t> body) {
    EXPECT_EQ(p.type, 5);
    EXPECT_EQ(p.ts, 0.0);
    ASSERT_EQ(p.data.size(), 16396u);
    std::vector<uint8_t> expected(16396, 0);
    expected[4] = opcode;
    expected[12] = uint8_t(body.size() & 0xFF);
    expected[13] = uint8_t(body.size() >> 8);
    std::copy(body.begin(), body.end(), expected.begin() + 16);
    EXPECT_EQ(p.data, expected);
  };
  expectAnswer(rig.link.puts[0], 0, rig.replay.info);
  expectAnswer(rig.link.puts[1], 1, rig.replay.cal);

  // Without the start flag nothing is re-injected.
  rig.core->AlertForm({}, {}, {afgReplayStep});
  EXPECT_EQ(rig.link.puts.size(), 2u);
}

// Each fan-out names a slot at most once, and the broadcast names every slot.
TEST(ViewSlots, EveryFanOutNamesDistinctViews) {
  auto distinct = [](auto const& arr) {
    std::set<TViewSlot> s(arr.begin(), arr.end());
    return s.size() == arr.size();
  };
  EXPECT_TRUE(distinct(kAlertBroadcastOrder));
  EXPECT_EQ(kAlertBroadcastOrder.size(), size_t(kViewSlotCount));
  EXPECT_TRUE(distinct(kRsqFanOut));
  EXPECT_TRUE(distinct(kRdsFanOut));
  EXPECT_TRUE(distinct(kTabShutdownOrder));
  std::set<TViewSlot> minis, tabs;
  for (auto& m : kMiniCreationOrder) minis.insert(m.slot);
  for (auto& t : kTabCreationOrder) tabs.insert(t.slot);
  // The tab and mini creation lists together give kViewSlotCount distinct slots.
  EXPECT_EQ(minis.size() + tabs.size(), size_t(kViewSlotCount));
  for (TViewSlot s : kTabShutdownOrder) EXPECT_TRUE(tabs.count(s));
  // Shutdown touches only tabs, and never the watermark tab.
  EXPECT_FALSE(std::count(kTabShutdownOrder.begin(), kTabShutdownOrder.end(), tbWatermark));
  std::set<TViewSlot> activatable;
  for (auto& a : kActivateTabTable) activatable.insert(a.mini);
  // Exactly the mini views appear in the activate-tab table.
  EXPECT_EQ(activatable, minis);
}

}  // namespace
}  // namespace zk::app

namespace zk::app {
namespace {

// Turns an order into names, so a mismatch prints readable text.
template <size_t N>
std::vector<std::string> Names(const std::array<TViewSlot, N>& order) {
  std::vector<std::string> out;
  for (TViewSlot s : order) out.emplace_back(ViewSlotName(s));
  return out;
}
using Strings = std::vector<std::string>;

// Pins the exact order of every fan-out and of both creation lists.
TEST(ViewSlots, TheFanOutOrders) {
  EXPECT_EQ(Names(kRsqFanOut),
            (Strings{"TtbControl", "TtbGraphs", "TtbMain", "TsmdimMain", "TsmdimBandScan", "TtbBandScan"}));
  EXPECT_EQ(Names(kRdsFanOut),
            (Strings{"TsmdimRDS", "TtbControl", "TtbRDS", "TtbGraphs", "TtbMain", "TtbScheduler"}));
  EXPECT_EQ(Names(kGpsFanOut), (Strings{"TsmdimGPS", "TtbGPS", "TtbScheduler"}));
  EXPECT_EQ(Names(kBandScanCommandFanOut), (Strings{"TtbBandScan", "TsmdimBandScan", "TtbScheduler"}));
  EXPECT_EQ(Names(kFFTCommandFanOut), (Strings{"TtbFFT", "TsmdimFFT"}));
  EXPECT_EQ(Names(kWatermarkFanOut), (Strings{"TtbWatermark", "TsmdimWatermark"}));
  EXPECT_EQ(Names(kPrintOrder),
            (Strings{"TtbGraphs", "TtbMPX", "TtbFFT", "TtbScope", "TtbStereoQuality", "TtbBandScan"}));
  EXPECT_EQ(Names(kTabShutdownOrder),
            (Strings{"TtbScheduler", "TtbMain", "TtbBandScan", "TtbBandCompare", "TtbFFT", "TtbControl",
                     "TtbScope", "TtbGraphs", "TtbRDS", "TtbGPS", "TtbMPX", "TtbStereoQuality",
                     "TtbDeviceInfo", "TtbLogView"}));
  Strings tabs, minis;
  for (auto& t : kTabCreationOrder) tabs.emplace_back(ViewSlotName(t.slot));
  for (auto& m : kMiniCreationOrder) minis.emplace_back(ViewSlotName(m.slot));
  EXPECT_EQ(tabs, (Strings{"TtbControl", "TtbMain", "TtbBandScan", "TtbBandCompare", "TtbFFT", "TtbScope",
                           "TtbGraphs", "TtbRDS", "TtbGPS", "TtbMPX", "TtbStereoQuality", "TtbDeviceInfo",
                           "TtbLogView", "TtbScheduler", "TtbWatermark"}));
  EXPECT_EQ(minis,
            (Strings{"TsmdimRDS", "TsmdimGPS", "TsmdimBandScan", "TsmdimFFT", "TsmdimStereoQual",
                     "TsmdimStereoMon", "TsmdimMPXHist", "TsmdimMPXCumul", "TsmdimMPXMon", "TsmdimMPXPower",
                     "TsmdimMultipath", "TsmdimMain", "TsmdimLoudness", "TsmdimWatermark"}));
}

}  // namespace
}  // namespace zk::app
