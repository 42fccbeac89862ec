// The graphs and main tabs hosted over the whole simulated receiver chain in
// virtual time: settling, the statistics message path (directly and through
// the Qt event poster as in the program), tuning, and the outside reference
// for the MPX power meter.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include "dsp/data_buffer.h"
#include "link/conn_messages.h"
#include "sim/station_table.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "tab_host.h"
#include "ui/conn_event_poster.h"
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
    h->HostGraphs(graphs.get());
    h->HostMain(main.get());
  }
  void TearDown() override {
    if (h) h->Stop();
    if (graphs) graphs->Store().RemovePushTarget(main.get());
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
  EXPECT_EQ(graphs->FailedMessages(), 0);

  // A tune clears the store, and the next 3 s feed nothing.
  h->SetFreq(10110);
  EXPECT_TRUE(std::isnan(h->FindAP(104)->Value()));
  EXPECT_EQ(h->FindSig(104)->History().GetSamplesCount(TSignalType::stRAW), 0);
  h->RunFor(2000);
  EXPECT_TRUE(std::isnan(h->FindAP(104)->Value()));
  h->RunFor(1500);
  EXPECT_FALSE(std::isnan(h->FindAP(104)->Value()));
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

// A statistics stream of one header of each buffer given, with VMaxAbs set.
std::vector<uint8_t> statStream(std::initializer_list<std::pair<TDestBuffer, float>> headers) {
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

// A graphs tab whose statistics handling fails.
class FailingGraphs : public TtbGraphs {
 public:
  using TtbGraphs::TtbGraphs;
  void AddDSPStatData(const TDataBuffer&) override { throw std::runtime_error("no room"); }
};

TEST_F(TabHostTest, StatisticsThroughTheEventPosterAreReleasedOnceAlsoWhenHandlingFails) {
  host();
  h->Start();
  ASSERT_TRUE(runUntilReady(*h));
  h->RunFor(3100);
  ASSERT_TRUE(h->GetDataSettled());
  auto failing = ui::makeFormPtr<FailingGraphs>(h.get(), h.get(), h->clock());

  // The program's path: a connection pool posting to the Qt event poster.
  TConnEventPoster poster;
  TConnAMessageBuffer pool(h->clock(), &h->Chain().Conn());
  pool.SetPoster(&poster);
  const ListenerHandle good = poster.Register(graphs.get());
  const ListenerHandle bad = poster.Register(failing.get());
  for (ListenerHandle l : {good, bad})
    pool.AddWindowListener(l, MessageSet({TMessageType::mtCustom}), {}, {kCustomDSPStatBuffers});
  graphs->SetListenerHandle(good);
  failing->SetListenerHandle(bad);
  const float rds = 0.05f;
  const auto bytes = statStream({{dbFIR57, rds}, {dbFIR38, 0.5f}});
  h->FindAP(107)->Clear();
  ASSERT_TRUE(pool.AddMessage(TMessageType::mtCustom, bytes.data(), bytes.size(), kCustomDSPStatBuffers));
  EXPECT_EQ(pool.PendingCount(), 1u);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(pool.PendingCount(), 0u);  // both receivers released, once each
  EXPECT_NEAR(h->FindAP(107)->Value(), rds * h->GetDevCalibration()->Cal.kRDS * 75.0, 1e-4);
  EXPECT_EQ(h->FindAP(107)->AvgCount(), 1);
  EXPECT_EQ(failing->FailedMessages(), 1);
  EXPECT_EQ(graphs->FailedMessages(), 0);
  // The tab renewed its request under its own handle.
  EXPECT_TRUE(h->Chain().Conn().GetRequestDSPSTATBuffers().test(dbFIR57));
  // Another sub-id is not the tab's.
  ASSERT_TRUE(pool.AddMessage(TMessageType::mtCustom, bytes.data(), bytes.size(), kCustomDSPBuffers));
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(h->FindAP(107)->AvgCount(), 1);
  EXPECT_EQ(pool.PendingCount(), 0u);
  poster.Unregister(good);
  poster.Unregister(bad);
  pool.SetPoster(nullptr);
}

}  // namespace
}  // namespace zk::test
