// Views hosted over the whole simulated receiver chain in virtual time: the
// graphs and main tabs on the shell's signal store (settling, tuning, the
// one-shot configuration broadcast), and probe views that show every fan-out
// of the shell reaching its views by role and the views' commands reaching
// the simulated receiver.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "dsp/data_buffer.h"
#include "link/conn_messages.h"
#include "sim/station_table.h"
#include "support/probe_view.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "tab_host.h"
#include "views/tabs/graphs/tab_graphs.h"
#include "views/tabs/main/tab_main.h"

namespace zk::test {
namespace {

using views::TtbGraphs;
using views::TtbMain;

// Runs until the device is ready (at most limitMs of chain time).
bool runUntilReady(TabHost& host, int64_t limitMs = 5000) {
  for (int64_t t = 0; t < limitMs && !host.GetAppReady(); t += 50) host.RunFor(50);
  return host.GetAppReady();
}

class TabHostTest : public ::testing::Test {
 protected:
  void host(THostChainOptions o = {}) {
    h = std::make_unique<TabHost>(std::move(o));
    h->resize(1100, 700);
    graphs = ui::makeFormPtr<TtbGraphs>(h.get(), h.get(), h->clock());
    graphs->setGeometry(0, 0, 1100, 520);
    main = ui::makeFormPtr<TtbMain>(h.get(), h.get(), h->clock());
    main->setGeometry(0, 0, 1100, 700);
    main->hide();
    h->Host(app::tbGraphs, graphs.get());
    h->Host(app::tbMain, main.get());
  }
  void TearDown() override {
    if (h) h->Stop();
  }

  bool app_ = (qtApp(), true);
  std::unique_ptr<TabHost> h;
  ui::FormPtr<TtbGraphs> graphs;
  ui::FormPtr<TtbMain> main;
};

TEST_F(TabHostTest, SettledStatisticsFeedTheStoreAndReachTheMainTab) {
  host();
  h->Start();
  // The start broadcast reached both tabs, the graphs tab first.
  ASSERT_GE(h->broadcasts.size(), 2u);
  EXPECT_EQ(h->broadcasts[0].view, "TtbGraphs");
  EXPECT_EQ(h->broadcasts[1].view, "TtbMain");
  EXPECT_TRUE(h->broadcasts[0].flags.contains(afgConfChange));
  ASSERT_TRUE(runUntilReady(*h));
  EXPECT_EQ(h->GetCalibrationValid(), 0);
  h->RunFor(2500);
  EXPECT_FALSE(h->GetDataSettled());
  EXPECT_TRUE(std::isnan(h->FindAP(104)->Value()));  // the settling period feeds nothing
  EXPECT_TRUE(std::isnan(h->FindAP(100)->Value()));
  h->RunFor(1500);
  ASSERT_TRUE(h->GetDataSettled());
  for (int id : {100, 101, 104, 106, 109, 110, 113, 114, 121, 122})
    EXPECT_FALSE(std::isnan(h->FindAP(id)->Value())) << id;
  EXPECT_GT(h->FindSig(104)->History().GetSamplesCount(TSignalType::stRAW), 50);
  // The default station is stereo: the pilot's average is well above 2 kHz.
  EXPECT_GT(h->FindAP(106)->GetAverage(TAverageType::avgEMA), 2.0);
  EXPECT_EQ(h->GetStereo(), 1);
  EXPECT_FALSE(h->Chain().Conn().Config().PlayMono);
  main->UpdateSignals(true);
  EXPECT_TRUE(main->FindLedForm(104)->IndicatorsEnabled());
  EXPECT_TRUE(main->FindLedForm(100)->IndicatorsEnabled());
  // The graphs tab draws from the store it was handed and redraws when it grows.
  EXPECT_EQ(graphs->Store(), &h->Store());
  EXPECT_GT(graphs->RedrawCount(), 0);

  // A tune clears the store, and the next 3 s feed nothing.
  h->SetFreq(10110);
  EXPECT_TRUE(std::isnan(h->FindAP(104)->Value()));
  EXPECT_EQ(h->FindSig(104)->History().GetSamplesCount(TSignalType::stRAW), 0);
  h->RunFor(2000);
  EXPECT_TRUE(std::isnan(h->FindAP(104)->Value()));
  h->RunFor(1500);
  EXPECT_FALSE(std::isnan(h->FindAP(104)->Value()));
}

// The debug panel's signal rows against the live histories themselves.
TEST_F(TabHostTest, DebugRowsMatchTheLiveHistories) {
  host();
  h->Start();
  ASSERT_TRUE(runUntilReady(*h));
  h->RunFor(8000);  // 3 s of settling, then 5 s of live signals
  ASSERT_TRUE(h->GetDataSettled());
  const TDebugRows rows = h->Core().DebugSignals().Rows();
  std::vector<std::string> want;
  size_t at = 0;
  for (const auto& sig : h->Store().Signals()) {
    const TVisualValueB* d = FindVisualValue(&h->Definitions(), sig->ID());
    ASSERT_NE(d, nullptr);
    ASSERT_LT(at, rows.size());
    EXPECT_EQ(rows[at].first, d->NameText() + ".SAMPLES");
    const TCustomSignalHistory& hist = sig->History();
    int raw, mn, mx, avg, red, smth, unused;
    ASSERT_EQ(
        std::sscanf(rows[at].second.c_str(), "Raw=%d, Min=%d, Max=%d, Avg=%d, Reduc=%d, Smth=%d, Unused=%d",
                    &raw, &mn, &mx, &avg, &red, &smth, &unused),
        7)
        << rows[at].second;
    EXPECT_EQ(raw, hist.GetSamplesCount(TSignalType::stRAW)) << rows[at].first;
    EXPECT_EQ(mn, hist.GetSamplesCount(TSignalType::stMinimum)) << rows[at].first;
    EXPECT_EQ(mx, hist.GetSamplesCount(TSignalType::stMaximum)) << rows[at].first;
    EXPECT_EQ(avg, hist.GetSamplesCount(TSignalType::stAverage)) << rows[at].first;
    EXPECT_EQ(unused, int(hist.UnusedSamplesCount())) << rows[at].first;
    at += hist.Deviation() ? 2 : 1;
  }
  // The live ones have counted something.
  EXPECT_GT(h->FindSig(104)->History().GetSamplesCount(TSignalType::stRAW), 100);
  // Then the band scan's two histories and the FFT model's, and nothing else yet.
  ASSERT_EQ(rows.size(), at + 3);
  EXPECT_EQ(rows[at].first, "BSRAW.SAMPLES");
  EXPECT_EQ(rows[at + 1].first, "BSSMOOTH.SAMPLES");
  EXPECT_EQ(rows[at + 2].first, "FFT.SAMPLES");
}

TEST_F(TabHostTest, ShiftingAMeterAsksForAOneShotConfigurationBroadcast) {
  host();
  h->AlertForm({}, {}, TAlertFlagSet{afgConfChange});
  std::vector<int> shown;
  for (const auto& d : h->Definitions())
    if (d.Visible && d.LedVisible) shown.push_back(d.ID);
  ASSERT_GE(shown.size(), 2u);
  h->broadcasts.clear();
  main->FindLedForm(shown[0])->findChild<QAbstractButton*>("btnRight")->click();
  ASSERT_EQ(h->broadcasts.size(), 2u);
  EXPECT_EQ(h->broadcasts[0].view, "TtbGraphs");
  EXPECT_EQ(h->broadcasts[1].view, "TtbMain");
  EXPECT_EQ(h->broadcasts[1].flags, TAlertFlagSet{afgConfChange});
  EXPECT_FALSE(h->Core().FAlertFlags.contains(afgConfChange));  // one-shot: not held
  std::vector<int> after;
  for (const auto& d : h->Definitions())
    if (d.Visible && d.LedVisible) after.push_back(d.ID);
  std::swap(shown[0], shown[1]);
  EXPECT_EQ(after, shown);
  // The rebuilt row shows the new order: the meter of the first definition is leftmost.
  main->show();
  h->show();
  QCoreApplication::processEvents();
  EXPECT_LT(main->FindLedForm(shown[0])->x(), main->FindLedForm(shown[1])->x());
}

// A probe in each slot whose fan-out the shell drives by role.
class ProbeHostTest : public ::testing::Test, public QtAppFirst {
 protected:
  ProbeView* probe(app::TViewSlot slot) {
    probes.push_back(
        ui::makeFormPtr<ProbeView>(h.get(), h.get(), std::string(app::ViewSlotName(slot)), journal));
    return probes.back().get();
  }
  void TearDown() override { h->Stop(); }

  Journal journal;
  std::unique_ptr<TabHost> h = std::make_unique<TabHost>();
  std::vector<ui::FormPtr<ProbeView>> probes;
};

TEST_F(ProbeHostTest, EveryFanOutReachesItsViewsAndCommandsReachTheReceiver) {
  ProbeView* main = probe(app::tbMain);
  ProbeView* gps = probe(app::tbGPS);
  ProbeView* info = probe(app::tbDeviceInfo);
  ProbeView* scan = probe(app::tbBandScan);
  ProbeView* fft = probe(app::tbFFT);
  fft->buffers.set(dbStereoDecoderIN);
  for (auto [slot, p] : {std::pair{app::tbMain, main},
                         {app::tbGPS, gps},
                         {app::tbDeviceInfo, info},
                         {app::tbBandScan, scan},
                         {app::tbFFT, fft}})
    h->Host(slot, p);
  // The roles of creation: the store, the image lists, no database without one.
  EXPECT_EQ(main->store, &h->Store());
  EXPECT_EQ(main->lists, &h->ImageLists());
  EXPECT_EQ(main->dm, nullptr);
  EXPECT_EQ(main->handle, 0u);  // the main tab listens to nothing
  EXPECT_NE(info->handle, 0u);
  EXPECT_NE(fft->handle, 0u);
  EXPECT_EQ(h->ListenerOf(app::tbFFT), fft->handle);
  // The FFT probe's first request stands with the connection at once.
  EXPECT_TRUE(h->Chain().Conn().GetRequestDSPBuffers().test(dbStereoDecoderIN));

  h->Start();
  ASSERT_TRUE(runUntilReady(*h));
  h->RunFor(3500);
  ASSERT_TRUE(h->GetDataSettled());
  // Records and changes of the shell's packet dispatch.
  EXPECT_GT(main->rsq, 10);
  EXPECT_GT(main->rds, 10);
  EXPECT_GT(gps->gps, 0);
  EXPECT_EQ(gps->rsq, 0);  // the GPS tab is no part of the RSQ fan-out
  // What the device information tab listens to itself: states and answers.
  EXPECT_GT(info->Received(TMessageType::mtStatus), 0);
  EXPECT_GT(info->Received(TMessageType::mtPacket, 5), 0);
  EXPECT_EQ(info->Received(TMessageType::mtPacket, 4), 0);
  // Sample buffers to the sample listener.
  EXPECT_GT(fft->Received(TMessageType::mtCustom, 1), 300);
  // The state broadcasts: ready, then settled.
  EXPECT_TRUE(main->HasAlert(afgModeA));

  // A band scan goes to the receiver; its progress comes back to the scan view.
  TBandScanInnerCommand cmd{};
  cmd.CmdID = 0;
  cmd.Start = 87500;
  cmd.Stop = 88500;
  cmd.Step = 100;
  cmd.SweepsRemaining = 1;
  cmd.FreqCount = 16;
  cmd.MeasCount = 1;
  cmd.Fast = true;
  scan->bandScans.clear();  // the shell's own clear at the connect
  h->BandScan(cmd);
  for (int t = 0; t < 100 && (scan->bandScans.empty() || scan->bandScans.back().CmdID != 4); ++t)
    h->RunFor(100);
  ASSERT_FALSE(scan->bandScans.empty());
  EXPECT_EQ(scan->bandScans.front().CmdID, 0);
  EXPECT_EQ(scan->bandScans.back().CmdID, 4);  // finished
  EXPECT_TRUE(std::any_of(scan->bandScans.begin(), scan->bandScans.end(),
                          [](const TBandScanInnerCommand& c) { return c.CmdID == 2 || c.CmdID == 6; }));
  EXPECT_TRUE(scan->HasAlert(afgBandScan));

  // An FFT command fans out to the FFT views and clears the shared model.
  h->GetSigFFT()->History().UpdateValue(1.0, 2.0, true, true);
  TFFTInnerCommand f{};
  f.CmdID = 2;
  f.Average = 3;
  fft->fftCommands.clear();  // the shell's source choice at the start
  h->FFTCommand(f);
  ASSERT_EQ(fft->fftCommands.size(), 1u);
  EXPECT_EQ(fft->fftCommands[0].CmdID, 2);
  EXPECT_EQ(h->GetSigFFT()->Average(), 3);
  EXPECT_EQ(h->GetSigFFT()->History().GetSamplesCount(TSignalType::stRAW), 0);

  // The stay-in command reaches the receiver: it answers from its boot loader,
  // and the views hear of it.
  h->SetStayInMode(1);
  for (int t = 0; t < 100 && h->Chain().Shell().Mode() != 'B'; ++t) h->RunFor(100);
  EXPECT_EQ(h->Chain().Shell().Mode(), 'B');
  EXPECT_TRUE(main->HasAlert(afgModeB));
}

TEST_F(ProbeHostTest, TheStorePushesToItsTargetsInTheProgramsOrder) {
  // Hosted in reverse, pushed in the program's order.
  std::vector<ProbeView*> inOrder;
  for (app::TViewSlot s : app::kSignalPushOrder) inOrder.push_back(probe(s));
  for (size_t i = app::kSignalPushOrder.size(); i-- > 0;) h->Host(app::kSignalPushOrder[i], inOrder[i]);
  std::vector<ISignalPushTarget*> want(inOrder.begin(), inOrder.end());
  EXPECT_EQ(h->Store().PushTargets(), want);
  // A view destroyed by its owner leaves the store's list by itself.
  probes.erase(probes.begin() + 1);
  want.erase(want.begin() + 1);
  EXPECT_EQ(h->Store().PushTargets(), want);
}

}  // namespace
}  // namespace zk::test
