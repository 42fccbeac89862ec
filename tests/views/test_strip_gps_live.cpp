// The tuner strip and the GPS tab over the whole simulated receiver chain:
// the strip follows the tuned frequency, the stereo decision and the quality,
// its "MPX" button switches the device input; the GPS tab shows the
// simulated drive, the times, the satellites and the module status.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <cmath>

#include "link/zk2_commands.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "tab_host.h"
#include "ui/controls/led_matrix.h"
#include "ui/display/multi_display.h"
#include "views/tabs/control/tab_control.h"
#include "views/tabs/gps/tab_gps.h"
#include "views/tabs/graphs/tab_graphs.h"

namespace zk::test {
namespace {

using views::TtbControl;
using views::TtbGPS;
using views::TtbGraphs;

// The host as the main window: it also feeds the strip and the GPS tab.
class StripGpsHost : public TabHost {
 public:
  StripGpsHost() {
    // The main window drops only signal-quality, RDS and band-scan packets
    // before the device is ready; the GPS module's answers to the start-up
    // (versions, datum) arrive in that time and must reach the GPS tab.
    auto base = Chain().Shell().OnPacket;
    Chain().Shell().OnPacket = [this, base](const TConnAMessage& m) {
      if (GetAppReady() || m.MsgType != TMessageType::mtPacket || m.SubID != zk2pt::GPS) return base(m);
      const auto payload = PacketPayload(m.Bytes());
      GPSC().AddData(payload.data(), static_cast<int>(payload.size()), NowDateTime(), 0);
      AddGPSData(app::tbGPS, GPSC());
      GPSC().ClearChanges();
    };
  }
  TtbControl* strip = nullptr;
  TtbGPS* gps = nullptr;

  void SetStereo(int32_t v) override {
    TabHost::SetStereo(v);
    if (strip) strip->SetStereo(v);
  }
  void SetQuality(double v) override {
    TabHost::SetQuality(v);
    if (strip && std::isfinite(v)) strip->SetQuality(static_cast<int>(std::trunc(v)));
  }
  void DoRSQ(app::TViewSlot slot, const TZK2_RSQ& rsq, double ts) override {
    TabHost::DoRSQ(slot, rsq, ts);
    if (slot == app::tbControl && strip) strip->Do_RSQ(&rsq, ts);
  }
  void AddRDSData(app::TViewSlot slot, rds::TRDSDataCollector& c) override {
    TabHost::AddRDSData(slot, c);
    if (slot == app::tbControl && strip) strip->AddRDSData(c);
  }
  void AddGPSData(app::TViewSlot slot, TGPSDataCollector& c) override {
    TabHost::AddGPSData(slot, c);
    if (slot == app::tbGPS && gps) gps->AddGPSData(c);
  }
};

class StripGpsLiveTest : public ::testing::Test, public QtAppFirst {
 protected:
  void SetUp() override {
    h = std::make_unique<StripGpsHost>();
    h->resize(1100, 700);
    graphs = ui::makeFormPtr<TtbGraphs>(h.get(), h.get(), h->clock());
    graphs->setGeometry(0, 0, 1100, 520);
    graphs->hide();
    strip = ui::makeFormPtr<TtbControl>(h.get(), h.get());
    strip->setGeometry(0, 644, 1100, TtbControl::kHeight);
    gps = ui::makeFormPtr<TtbGPS>(h.get(), h.get());
    gps->setGeometry(0, 0, 980, 520);
    h->HostGraphs(graphs.get());
    h->Host(app::tbControl, strip.get());
    h->Host(app::tbGPS, gps.get());
    h->strip = strip.get();
    h->gps = gps.get();
  }
  void TearDown() override { h->Stop(); }
  bool runUntilReady(int64_t limitMs = 5000) {
    for (int64_t t = 0; t < limitMs && !h->GetAppReady(); t += 50) h->RunFor(50);
    return h->GetAppReady();
  }
  std::string text(const char* name) { return gps->findChild<QLabel*>(name)->text().toStdString(); }

  std::unique_ptr<StripGpsHost> h;
  ui::FormPtr<TtbGraphs> graphs;
  ui::FormPtr<TtbControl> strip;
  ui::FormPtr<TtbGPS> gps;
};

TEST_F(StripGpsLiveTest, StripShowsTheTunedStationAndSwitchesTheInput) {
  h->Start();
  ASSERT_TRUE(runUntilReady());
  h->RunFor(10000);
  const uint32_t tuned = h->Chain().Device().TunedFreq10k();
  EXPECT_EQ(strip->Display().Freq(), tuned * 10u);
  EXPECT_TRUE(strip->Display().Enabled());
  EXPECT_EQ(strip->Stereo(), 1);  // the default station is stereo
  EXPECT_GT(strip->Quality(), 0);
  saveSnapshot(*strip, "views", "strip_live_chain");

  strip->findChild<QPushButton*>("btnFreqUp")->click();
  h->RunFor(1000);
  EXPECT_EQ(h->Chain().Device().TunedFreq10k(), tuned + 10);  // 100 kHz raster
  EXPECT_EQ(strip->Display().Freq(), (tuned + 10) * 10u);

  strip->findChild<QPushButton*>("btnMPX")->click();
  h->RunFor(1000);
  EXPECT_EQ(h->Chain().Device().Input(), sim::DeviceInput::Mpx);
  EXPECT_EQ(strip->Display().TunerSource(), 1);
  EXPECT_TRUE(strip->findChild<QWidget*>("edFreq")->testAttribute(Qt::WA_Disabled));
  strip->findChild<QPushButton*>("btnAnt")->click();
  h->RunFor(1000);
  EXPECT_EQ(h->Chain().Device().Input(), sim::DeviceInput::Antenna);
  EXPECT_FALSE(strip->findChild<QWidget*>("edFreq")->testAttribute(Qt::WA_Disabled));
}

TEST_F(StripGpsLiveTest, GpsTabShowsTheDriveTimesSatellitesAndModuleStatus) {
  h->Start();
  ASSERT_TRUE(runUntilReady());
  h->RunFor(30000);
  // The simulated drive runs round a few streets of one city.
  EXPECT_GT(gps->Lat(), 48.19);
  EXPECT_LT(gps->Lat(), 48.22);
  EXPECT_GT(gps->Lon(), 16.36);
  EXPECT_LT(gps->Lon(), 16.42);
  EXPECT_NE(text("lbGPSLat").find(" N"), std::string::npos);
  EXPECT_NE(text("lbGPSLon").find(" E"), std::string::npos);
  for (const char* n :
       {"lbGPSUTCDate", "lbGPSUTCTime", "lbGPSLocalDate", "lbGPSLocalTime", "lbGPSAlt", "lbGPSSpeed"})
    EXPECT_NE(text(n), "??") << n;
  EXPECT_EQ(text("lbGPSFix"), "3D");
  EXPECT_EQ(text("lbGPSSatellites").rfind("8 (", 0), 0u) << text("lbGPSSatellites");
  EXPECT_EQ(gps->SkyView().Count(), 8);
  for (int i = 1; i <= 8; ++i) EXPECT_NE(gps->findChild<QLabel*>(QString("lb%1").arg(i))->text(), "-") << i;
  EXPECT_EQ(gps->findChild<QLabel*>("lb9")->text(), "-");
  EXPECT_EQ(text("lbModAntStatus"), "OK");
  EXPECT_EQ(text("lbModAntPower"), "On");
  EXPECT_EQ(text("lbModNoiseLevel"), "82");
  EXPECT_EQ(text("lbModJamming"), "5%");
  EXPECT_EQ(text("lbModDatum"), "WGS84");
  EXPECT_EQ(text("lbModHWVer"), "00080000");
  EXPECT_EQ(gps->BadFrames(), 0);
  saveSnapshot(*gps, "views", "gps_live_chain");
}

}  // namespace
}  // namespace zk::test
