// The tuner strip and the GPS tab over the whole simulated receiver chain:
// the strip follows the tuned frequency, the stereo decision and the quality,
// its "MPX" button switches the device input; the GPS tab shows the
// simulated drive, the times, the satellites and the module status.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <cmath>

#include "support/qt_app.h"
#include "support/snapshot.h"
#include "tab_host.h"
#include "ui/controls/led_matrix.h"
#include "ui/display/multi_display.h"
#include "link/zk2_commands.h"
#include "views/mini/mini_gps.h"
#include "views/tabs/control/tab_control.h"
#include "views/tabs/gps/tab_gps.h"
#include "views/tabs/graphs/tab_graphs.h"

namespace zk::test {
namespace {

using views::TtbControl;
using views::TtbGPS;
using views::TtbGraphs;

class StripGpsLiveTest : public ::testing::Test, public QtAppFirst {
 protected:
  void SetUp() override {
    h = std::make_unique<TabHost>();
    h->resize(1100, 700);
    graphs = ui::makeFormPtr<TtbGraphs>(h.get(), h.get(), h->clock());
    graphs->setGeometry(0, 0, 1100, 520);
    graphs->hide();
    strip = ui::makeFormPtr<TtbControl>(h.get(), h.get());
    strip->setGeometry(0, 644, 1100, TtbControl::kHeight);
    gps = ui::makeFormPtr<TtbGPS>(h.get(), h.get());
    gps->setGeometry(0, 0, 980, 520);
    // As in the program: the shell's fan-outs reach the strip and the GPS tab by role.
    h->Host(app::tbGraphs, graphs.get());
    h->Host(app::tbControl, strip.get());
    h->Host(app::tbGPS, gps.get());
  }
  void TearDown() override { h->Stop(); }
  bool runUntilReady(int64_t limitMs = 5000) {
    for (int64_t t = 0; t < limitMs && !h->GetAppReady(); t += 50) h->RunFor(50);
    return h->GetAppReady();
  }
  std::string text(const char* name) { return gps->findChild<QLabel*>(name)->text().toStdString(); }

  std::unique_ptr<TabHost> h;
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

// The receiver passes through its boot loader and back to its application
// without a disconnect: the GPS tab and the GPS mini window empty themselves,
// and the steady fix, mode, altitude (above sea level, as a replay shows it),
// accuracy, speed and DOPs come back with the next sentences.
TEST(GpsLive, SteadyValuesReturnAfterTheReceiverVisitedItsBootLoader) {
  QtAppFirst qt;
  THostChainOptions o;
  o.Device.sampleStreams = false;  // GPS and answers are all this needs
  TabHost host(o);
  host.resize(1000, 700);
  auto tab = ui::makeFormPtr<TtbGPS>(&host, &host);
  tab->setGeometry(0, 0, 980, 520);
  auto mini = ui::makeFormPtr<views::TsmdimGPS>(&host, &host);
  mini->setGeometry(0, 520, mini->minimumWidth(), mini->minimumHeight());
  host.Host(app::tbGPS, tab.get());
  host.Host(app::smGPS, mini.get());
  host.Start();
  const std::pair<const char*, const char*> steady[] = {
      {"lbGPSFix", "3D"},           {"lbGPSMode", "Automatic"},    {"lbGPSAlt", "180.0 m"},
      {"lbGPSAccuracy", "2.40 m"},  {"lbGPSSpeed", "50.04 km/h"}, {"lbPDOP", "1.65"},
      {"lbHDOP", "0.92"},           {"lbVDOP", "1.37"}};
  auto expectSteady = [&](const char* when) {
    for (auto [name, want] : steady) {
      EXPECT_EQ(tab->findChild<QLabel*>(name)->text().toStdString(), want) << when << " " << name;
      if (auto* l = mini->findChild<QLabel*>(name)) {
        EXPECT_EQ(l->text().toStdString(), want) << when << " mini " << name;
      }
    }
  };
  for (int64_t t = 0; t < 5000 && !host.GetAppReady(); t += 50) host.RunFor(50);
  ASSERT_TRUE(host.GetAppReady());
  host.RunFor(6000);  // the receiver's position message comes every five seconds
  expectSteady("live");

  host.Chain().Conn().AddCQCommand(zk2cmd::Simple(zk2op::EnterBootLoader), kCQExpectAnswer);
  for (int64_t t = 0; t < 5000 && host.Chain().Shell().Mode() != 'B'; t += 50) host.RunFor(50);
  ASSERT_EQ(host.Chain().Shell().Mode(), 'B');
  for (int64_t t = 0; t < 5000 && host.Chain().Shell().Mode() != 'A'; t += 50) host.RunFor(50);
  ASSERT_EQ(host.Chain().Shell().Mode(), 'A');
  host.RunFor(6000);
  ASSERT_TRUE(host.GetAppReady());
  expectSteady("after the boot loader");
  host.Stop();
}

}  // namespace
}  // namespace zk::test
