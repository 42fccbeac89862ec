// The shell core as the owner of the program's signal store: it registers
// for the statistics headers, renews its request with every message while
// the device is ready, feeds every header to the store, and clears and
// configures the store in a broadcast where the graphs view stands.
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/data_buffer.h"
#include "scenario_rig.h"

namespace zk::app::testing {
namespace {

// A statistics stream of one header of each buffer given, with VMaxAbs set.
std::vector<uint8_t> StatStream(std::initializer_list<std::pair<TDestBuffer, float>> headers) {
  std::vector<uint8_t> out;
  for (auto [dest, vmaxabs] : headers) {
    TDataBuffer b;
    initDataBuffer(b, dest);
    b.VMaxAbs = vmaxabs;
    const size_t at = out.size();
    out.resize(at + kDataBufferHeaderSize);
    writeHeader(out.data() + at, b);
  }
  return out;
}

struct StoreRig : ScenarioRig {
  StoreRig() { core->_AppConfig.BS_OnStartup = false; }
  void stats(const std::vector<uint8_t>& bytes) {
    buffer.AddMessage(TMessageType::mtCustom, bytes.data(), bytes.size(), kCustomDSPStatBuffers);
    pump();
  }
  TAvgPeak& ap(int id) { return *core->SignalStore().FindAP(id); }
};

TEST(SignalStoreFeed, StatisticsFeedTheStoreOnlyWhenReadyAndSettled) {
  StoreRig rig;
  rig.core->RegisterMainWindow(ScenarioRig::kWindow);
  // Registered for the statistics of the store and for the main window's messages.
  ASSERT_EQ(rig.link.statRequests.size(), 1u);
  EXPECT_EQ(rig.link.statRequests[0].first, ScenarioRig::kWindow);
  EXPECT_EQ(rig.link.statRequests[0].second, SignalStoreBuffers());
  ASSERT_EQ(rig.link.listeners.size(), 1u);
  EXPECT_EQ(rig.link.listeners[0].cids,
            (std::vector<int32_t>(kMainWindowCustomIds.begin(), kMainWindowCustomIds.end())));

  const auto bytes = StatStream({{dbFIR57, 0.05f}, {dbFIR38, 0.5f}});
  rig.stats(bytes);  // not ready: neither fed nor renewed
  EXPECT_TRUE(std::isnan(rig.ap(107).Value()));
  EXPECT_EQ(rig.link.statRequests.size(), 1u);

  rig.startUp();
  rig.stats(bytes);  // ready, not settled: the request is renewed, nothing is fed
  EXPECT_EQ(rig.link.statRequests.size(), 2u);
  EXPECT_TRUE(std::isnan(rig.ap(107).Value()));

  rig.advance(kDataSettleMs + 1);
  rig.stats(bytes);
  EXPECT_EQ(rig.link.statRequests.size(), 3u);
  EXPECT_NEAR(rig.ap(107).Value(), 0.05 * rig.core->_DevCalibration.Cal.kRDS * 75.0, 1e-4);
  EXPECT_EQ(rig.ap(107).AvgCount(), 1);

  // A damaged stream feeds nothing and counts as dropped; the rig checks
  // that every record was released once.
  auto damaged = bytes;
  damaged.resize(damaged.size() - 3);
  const uint64_t dropped = rig.core->DroppedPackets();
  rig.stats(damaged);
  EXPECT_EQ(rig.core->DroppedPackets(), dropped + 1);
  EXPECT_EQ(rig.ap(107).AvgCount(), 1);
}

TEST(SignalStoreFeed, BroadcastsClearAndConfigureTheStoreWhereTheGraphsViewStands) {
  StoreRig rig;
  TVisualValueList defs = CopyDefaultVisualValues();
  rig.core->_AppConfig.VisualValues = &defs;
  TSignalStore& store = rig.core->SignalStore();
  EXPECT_EQ(store.FindSig(104), nullptr);
  rig.core->AlertForm({}, {}, TAlertFlagSet{afgConfChange});
  for (const TVisualValueB& d : defs) EXPECT_NE(store.FindSig(d.ID), nullptr) << d.ID;

  auto fill = [&] {
    rig.ap(100).PutValue(40.0);
    store.FindSig(100)->History().AddValue(46000.5, 40.0);
  };
  // The views after the graphs view already see the cleared store; those
  // before it still see the old values.
  bool clearedForMain = false, clearedForStrip = true;
  rig.views.onAlert = [&](TViewSlot slot, TAlertFlagSet) {
    if (slot == tbMain) clearedForMain = std::isnan(rig.ap(100).Value());
    if (slot == tbControl) clearedForStrip = std::isnan(rig.ap(100).Value());
  };
  rig.startUp();  // the scan and analysis flags go out only while ready
  for (TAlertFlag f : {afgFreqChange, afgInputChange, afgBandScan, afgBandAnalyze, afgReplayStart}) {
    fill();
    rig.core->AlertForm({}, {}, TAlertFlagSet{f});
    EXPECT_TRUE(std::isnan(rig.ap(100).Value())) << f;
    EXPECT_EQ(store.FindSig(100)->History().GetSamplesCount(TSignalType::stRAW), 0) << f;
    EXPECT_TRUE(clearedForMain) << f;
    EXPECT_FALSE(clearedForStrip) << f;
  }
  fill();
  for (TAlertFlag f : {afgConfChange, afgReplayStep, afgFreqSeek, afgRecordStart, afgModeA})
    rig.core->AlertForm({}, {}, TAlertFlagSet{f});
  EXPECT_EQ(rig.ap(100).Value(), 40.0);
  EXPECT_EQ(store.FindSig(100)->History().GetSamplesCount(TSignalType::stRAW), 1);
}

}  // namespace
}  // namespace zk::app::testing
