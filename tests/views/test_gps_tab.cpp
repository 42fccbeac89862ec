// The GPS tab: the satellite slots and sky view, live and replayed fixes,
// the module status, the web map and the sky view's decoration cycle.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QTest>
#include <clocale>
#include <cmath>

#include "core/clock.h"
#include "core/endian.h"
#include "data/changes/data_change.h"
#include "data/gps/gps_collector.h"
#include "data/settings/config_data.h"
#include "storage/replay/replay_format.h"
#include "support/fake_main_form.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "support/view_faults.h"
#include "views/sat_numbers.h"
#include "ui/controls/led_matrix.h"
#include "views/mini/mini_gps.h"
#include "views/tabs/gps/gps_rules.h"
#include "views/tabs/gps/tab_gps.h"

namespace zk::test {
namespace {

using views::TtbGPS;

// SpeedText takes knots. Ten knots give 18.52 km/h (×1.852) and 11.51 m/h. Units 3 and -1 fall
// back to the km/h text.
TEST(GPSTabRules, SpeedUnitsAndUsedSatellites) {
  const std::tuple<int, const char*> units[] = {
      {0, "10.00 kts"}, {1, "18.52 km/h"}, {2, "11.51 m/h"}, {3, "18.52 km/h"}, {-1, "18.52 km/h"}};
  for (auto [u, t] : units) EXPECT_EQ(views::SpeedText(10, u), t) << u;
  // Zero entries are skipped. The count comes first, then the numbers in their given order:
  // {3,0,17,22,0} becomes "3 (3,17,22)". With no non-zero entry, or a null pointer with size 0,
  // the result is "N/A".
  const uint8_t used[] = {3, 0, 17, 22, 0};
  EXPECT_EQ(views::UsedSatsText(used, 5), "3 (3,17,22)");
  const uint8_t none[] = {0, 0};
  EXPECT_EQ(views::UsedSatsText(none, 2), "N/A");
  EXPECT_EQ(views::UsedSatsText(nullptr, 0), "N/A");
}

// Each pair is {scale, grid} before and after a click. The cycle goes none → grid → both → none.
// Scale alone, a state the cycle never produces, also leads to both.
TEST(GPSTabRules, DecorationCycleFromEachState) {
  using D = views::TSkyDecoration;
  const std::pair<D, D> cases[] = {{{false, false}, {false, true}},
                                   {{false, true}, {true, true}},
                                   {{true, true}, {false, false}},
                                   {{true, false}, {true, true}}};
  for (auto [from, to] : cases) EXPECT_EQ(views::NextDecoration(from), to) << from.scale << from.grid;
}

// The latitude and longitude appear twice with six decimals each, so -11.5166667 rounds to
// -11.516667. Both the C numeric locale and Qt's default locale are switched to German to prove
// that neither turns the point into a comma.
TEST(GPSTabRules, WebMapAddressIgnoresTheLocale) {
  const std::string expected =
      "https://www.openstreetmap.org/?mlat=48.117300&mlon=-11.516667#map=16/48.117300/-11.516667";
  EXPECT_EQ(views::WebMapAddress(48.1173, -11.5166667), expected);
  // A comma-decimal locale, as far as the machine has one.
  const std::string old = std::setlocale(LC_NUMERIC, nullptr);
  // setlocale returns null for a locale the machine lacks, so a second name is tried. If both
  // fail, only the Qt default is varied.
  const bool haveComma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE");
  QLocale::setDefault(QLocale(QLocale::German));
  EXPECT_EQ(views::WebMapAddress(48.1173, -11.5166667), expected);
  // Both locales are put back so that later tests in the process see the C conventions again.
  std::setlocale(LC_NUMERIC, old.c_str());
  QLocale::setDefault(QLocale::c());
  if (!haveComma) std::printf("no comma-decimal C locale here; Qt's German default checked only\n");
  // A NaN coordinate on either side yields an empty address instead of one containing "nan".
  EXPECT_EQ(views::WebMapAddress(NAN, 1), "");
  EXPECT_EQ(views::WebMapAddress(1, NAN), "");
}

// The satellite numbers take turns between two rows where neighbours stand
// closer than a number and a space, so that no two of one row run together.
TEST(GPSTabRules, SatelliteNumbersTakeTurnsWhereTheyWouldRunTogether) {
  const struct {
    std::vector<int> centres;
    // For each case, rows is the expected number of rows in the plan. maxRows caps how many rows
    // the planner may use.
    int number, space, maxRows, rows;
  } cases[] = {
      {{7, 20, 33, 46}, 11, 3, 2, 2},  // 13 apart, a number and a space need 14
      {{7, 21, 35}, 11, 3, 2, 1},      // 14 apart: one row
      {{10, 50, 90}, 25, 4, 2, 1},     // wide bars: one row
      {{0, 5, 10, 15}, 11, 3, 2, 2},   // too close even for two rows: the most allowed
      {{42}, 11, 3, 2, 1},             // a lone bar
  };
  // Each bar's label sits in row i % rows and is number + space wide. It is centred on its bar
  // within one pixel. Doubled coordinates (2x + width against 2 × centre) keep odd widths free of
  // halves. In the first case, 13 px between centres is less than 11 + 3, so labels alternate
  // between two rows.
  for (const auto& c : cases) {
    const views::TSatLabelPlan plan = views::PlanSatLabels(c.centres, c.number, c.space, c.maxRows);
    EXPECT_EQ(plan.rows, c.rows) << c.centres.size() << " bars from " << c.centres.front();
    ASSERT_EQ(plan.places.size(), c.centres.size());
    for (size_t i = 0; i < c.centres.size(); ++i) {
      const views::TSatLabelPlace& p = plan.places[i];
      EXPECT_EQ(p.row, static_cast<int>(i) % c.rows) << i;
      EXPECT_EQ(p.width, c.number + c.space) << i;
      EXPECT_LE(std::abs(2 * p.x + p.width - 2 * c.centres[i]), 1) << i;  // centred
    }
  }
  // No bars give no places, which shows that an empty input is accepted.
  EXPECT_TRUE(views::PlanSatLabels({}, 11, 3, 2).places.empty());
}

// The elevation is 10 + (num × 3 mod 70), within 10..79. The azimuth is num × 37 mod 360. This
// spreads distinct satellite numbers over the sky view deterministically.
TGPSSatellite gpsTabSat(int num, int snr, bool used, bool inView = true) {
  TGPSSatellite s;
  s.Num = static_cast<int16_t>(num);
  s.SNR = static_cast<int16_t>(snr);
  s.Used = used;
  s.InView = inView;
  s.Elevation = static_cast<uint8_t>(10 + num * 3 % 70);
  s.Azimuth = static_cast<uint16_t>(num * 37 % 360);
  return s;
}

// The payload is the satellites' fixed-size records back to back, each written by
// TGPSSatellite::store at i × kSize.
std::vector<uint8_t> gpsTabSatPayload(const std::vector<TGPSSatellite>& sats) {
  std::vector<uint8_t> b(sats.size() * TGPSSatellite::kSize);
  for (size_t i = 0; i < sats.size(); ++i) sats[i].store(b.data() + i * TGPSSatellite::kSize);
  return b;
}

// This builds a frame from two leading bytes, class, id, a little-endian 16-bit length and the
// payload. Two running 8-bit sums follow. They start at index 2, so the leading bytes stay outside
// the checksum.
std::vector<uint8_t> gpsTabUbx(uint8_t cls, uint8_t id, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> f;
  f.reserve(payload.size() + 8);
  for (uint8_t b : {uint8_t{0xB5}, uint8_t{0x62}, cls, id, static_cast<uint8_t>(payload.size()),
                    static_cast<uint8_t>(payload.size() >> 8)})
    f.push_back(b);
  for (uint8_t b : payload) f.push_back(b);
  uint8_t a = 0, b = 0;
  for (size_t i = 2; i < f.size(); ++i) b = static_cast<uint8_t>(b + (a = static_cast<uint8_t>(a + f[i])));
  f.push_back(a);
  f.push_back(b);
  return f;
}

// Base classes are constructed before data members, so whatever QtAppFirst sets up precedes
// FakeMainForm and the tab.
class GPSTabTest : public ::testing::Test, public QtAppFirst {
 protected:
  void SetUp() override {
    cfg = kDefaultConfigData;
    cfg.PresetManager = nullptr;
    vis = kDefaultVisualConfigData;
    main.appConfig = &cfg;
    main.appVisConfig = &vis;
    tab = ui::makeFormPtr<TtbGPS>(&main);
    tab->resize(980, 520);
  }
  // A missing label reads as "<missing>" instead of dereferencing null, so the expectation fails
  // with a readable value.
  std::string text(const char* name) {
    QLabel* l = tab->findChild<QLabel*>(name);
    return l ? l->text().toStdString() : std::string("<missing>");
  }
  // The payload is wrapped in a change record with the given ID and handed to the tab, as a live
  // GPS change arrives.
  void show(int id, const std::vector<uint8_t>& payload) {
    TCustomDataChange c;
    c.SetID(id);
    c.Save(payload.data(), static_cast<int>(payload.size()));
    tab->ShowGPSChange(c);
  }
  // DOP values travel as 8-byte little-endian doubles.
  void showDouble(int id, double v) {
    std::vector<uint8_t> b(8);
    writeLE<double>(b.data(), v);
    show(id, b);
  }
  // Bars and their number labels are found by name, lm1..lm16 and lb1..lb16, in slot order.
  ui::TLedMatrix32* bar(int i) { return tab->findChild<ui::TLedMatrix32*>(QString("lm%1").arg(i)); }
  QLabel* barLabel(int i) { return tab->findChild<QLabel*>(QString("lb%1").arg(i)); }

  TConfigData cfg;
  TVisualConfigData vis;
  FakeMainForm main;
  ui::FormPtr<TtbGPS> tab;
};

// Satellites 2..18 carry SNR 21..37. They are used when n % 3 == 0, which gives numbers 4, 7, 10,
// 13, 16. Satellite 40 has SNR -1, and satellite 50 is out of view. That makes 17 candidates for
// 16 bars.
TEST_F(GPSTabTest, SeventeenSatellitesFillSixteenBarsAndANegativeSNRStaysOutOfThem) {
  std::vector<TGPSSatellite> sats;
  for (int n = 1; n <= 17; ++n) sats.push_back(gpsTabSat(n + 1, 20 + n, n % 3 == 0));
  sats.push_back(gpsTabSat(40, -1, false));
  sats.push_back(gpsTabSat(50, 30, false, false));  // not in view
  show(gpsSatsInView, gpsTabSatPayload(sats));
  // Used first (numbers 4, 7, 10, 13, 16), then by number; the highest unused one drops out.
  const std::vector<std::string> expected = {"4", "7", "10", "13", "16", "2",  "3",  "5",
                                             "6", "8", "9",  "11", "12", "14", "15", "17"};
  for (int i = 1; i <= 16; ++i) {
    EXPECT_EQ(barLabel(i)->text().toStdString(), expected[i - 1]) << i;
    EXPECT_TRUE(bar(i)->isEnabled()) << i;
    EXPECT_EQ(barLabel(i)->font().bold(), i <= 5) << i;
  }
  // In the sky view, satellite 40 with its negative SNR is counted, while 50 is not. 17 plus
  // satellite 40 gives 18.
  EXPECT_DOUBLE_EQ(bar(1)->Value(), 23);  // satellite 4 had SNR 20 + 3
  EXPECT_NE(tab->SkyView().FindSat(40), nullptr);
  EXPECT_EQ(tab->SkyView().FindSat(40)->SN(), -1);
  EXPECT_EQ(tab->SkyView().FindSat(50), nullptr);
  EXPECT_EQ(tab->SkyView().Count(), 18);

  // A satellite that leaves the view leaves the sky view too; a payload of
  // broken size changes nothing.
  show(gpsSatsInView, gpsTabSatPayload({gpsTabSat(40, -1, false, false)}));
  EXPECT_EQ(tab->SkyView().FindSat(40), nullptr);
  EXPECT_EQ(barLabel(1)->text(), "-");
  EXPECT_FALSE(bar(1)->isEnabled());
  auto broken = gpsTabSatPayload({gpsTabSat(5, 33, true)});
  broken.pop_back();
  show(gpsSatsInView, broken);
  EXPECT_EQ(barLabel(1)->text(), "-");

  // Called directly, a negative SNR shows as an empty red slot.
  tab->SetSatView({gpsTabSat(9, -1, false)});
  EXPECT_EQ(barLabel(1)->text(), "9");
  EXPECT_DOUBLE_EQ(bar(1)->Value(), 0);
  EXPECT_TRUE(barLabel(1)->styleSheet().contains("red"));
}

// Sixteen two-digit satellites, used ones in bold: their numbers stand
// apart under the bars, at the width a 1024 x 700 screen leaves the tab and
// on a large screen.
TEST_F(GPSTabTest, SatelliteNumbersStandApartUnderTheBars) {
  // Sixteen satellites numbered 10..85 carry two-digit labels. Every even n is used, so the labels
  // alternate between bold and regular widths.
  std::vector<TGPSSatellite> sats;
  for (int n = 0; n < 16; ++n) sats.push_back(gpsTabSat(10 + n * 5, 20 + n, n % 2 == 0));
  show(gpsSatsInView, gpsTabSatPayload(sats));
  main.resize(1600, 820);
  main.show();
  tab->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
  std::vector<QLabel*> labels;
  for (int i = 1; i <= 16; ++i) labels.push_back(barLabel(i));
  // The two sizes are checked in turn. processEvents lets the layout settle before the labels are
  // measured. CrowdedSatNumbers must return an empty list, and every label must sit below its bar.
  for (QSize size : {QSize(1010, 520), QSize(1580, 800)}) {
    tab->resize(size);
    QApplication::processEvents();
    const std::vector<std::string> crowded = CrowdedSatNumbers(labels);
    EXPECT_TRUE(crowded.empty()) << size.width() << ": " << ::testing::PrintToString(crowded);
    for (int i = 1; i <= 16; ++i) EXPECT_GT(barLabel(i)->y(), bar(i)->geometry().bottom()) << i;
    saveSnapshot(*tab, "views", "gps_numbers_" + std::to_string(size.width()));
  }
}

// The satellite bars' scale reads as the mini window's does (the same
// range, step, units and numbers), counts up in its step between "0 dB"
// and "60 dB" as far as its labels stand apart, at the height a 1024 x 700
// screen leaves the tab and on a large screen; the bars without a scale
// show the same range.
TEST_F(GPSTabTest, SatelliteBarsScaleAsTheMiniWindowDoes) {
  // The mini GPS window's lm10 bar, which shows a scale, is the reference. In the tab, only bar 1
  // draws a scale, but all 16 share its range, step, units, format, peak hold and colour
  // thresholds.
  ui::FormPtr<views::TsmdimGPS> mini = ui::makeFormPtr<views::TsmdimGPS>(&main, &main);
  const ui::TLedMatrix32* scaled = mini->findChild<ui::TLedMatrix32*>("lm10");
  ASSERT_TRUE(scaled && scaled->ShowScale());
  EXPECT_GT(scaled->ScaleStep(), 0);
  for (int i = 1; i <= 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bar(i)->ShowScale(), i == 1);
    EXPECT_EQ(bar(i)->ScaleStep(), scaled->ScaleStep());
    EXPECT_EQ(bar(i)->Units(), scaled->Units());
    EXPECT_EQ(bar(i)->ValueFormat(), scaled->ValueFormat());
    EXPECT_EQ(bar(i)->Min(), scaled->Min());
    EXPECT_EQ(bar(i)->Max(), scaled->Max());
    EXPECT_EQ(bar(i)->PeakHoldTime(), scaled->PeakHoldTime());
    ASSERT_EQ(bar(i)->Colors().size(), scaled->Colors().size());
    for (size_t k = 0; k < scaled->Colors().size(); ++k) {
      EXPECT_EQ(bar(i)->Colors()[k].Value, scaled->Colors()[k].Value);
      EXPECT_EQ(bar(i)->Colors()[k].Color, scaled->Colors()[k].Color);
    }
  }
  main.resize(1600, 820);
  main.show();
  tab->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
  // Both ends read "0 dB" and "60 dB" with at least six values between them. LedScaleGaps,
  // printed, must be an empty set at each size.
  for (QSize size : {QSize(1010, 520), QSize(1580, 800)}) {
    SCOPED_TRACE(size.width());
    tab->resize(size);
    QApplication::processEvents();
    const auto texts = bar(1)->ScaleTexts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts.front().second, "0 dB");
    EXPECT_EQ(texts.back().second, "60 dB");
    // Numbers between the ends, every few dB.
    EXPECT_GE(texts.size(), 8u);
    EXPECT_EQ(::testing::PrintToString(LedScaleGaps(*tab)), "{}");
    saveSnapshot(*tab, "views", "gps_bar_scale_" + std::to_string(size.width()));
  }
}

TEST_F(GPSTabTest, FixTextsLiveAndReplayed) {
  // Live fix value 3 reads "3D". Value 0 is not recognised on the live path and leaves the earlier
  // text. Mode 'A' combines with the kept fix.
  show(gpsFix, {3, 0, 0, 0});
  EXPECT_EQ(text("lbGPSFix"), "3D");
  show(gpsFix, {0, 0, 0, 0});
  EXPECT_EQ(text("lbGPSFix"), "3D");  // live: an unknown value leaves the text
  show(gpsMode, {'A'});
  EXPECT_EQ(text("lbGPSModeFix"), "Automatic, 3D");

  replay::TRSGPS g;
  g.Fix = 0;
  g.Speed = 10;
  g.Altitude = 12.34;
  g.HAccuracy = 2.5;
  cfg.GPS_SpeedUnits = 3;
  tab->AddGPSData(g);
  EXPECT_EQ(text("lbGPSFix"), "??");
  EXPECT_EQ(text("lbGPSSpeed"), "18.52 km/h");
  EXPECT_EQ(text("lbGPSLat"), "??");
  EXPECT_EQ(text("lbGPSLon"), "??");
  EXPECT_EQ(text("lbGPSUTCDate"), "??");
  EXPECT_EQ(text("lbGPSAlt"), "12.3 m");
  EXPECT_EQ(text("lbGPSAccuracy"), "2.50 m");
  EXPECT_TRUE(std::isnan(tab->Lat()));
  // Without a latitude, OpenWebMap returns false before calling OnOpenAddress, which is why the
  // counter stays at 0.
  int opened = 0;
  tab->OnOpenAddress = [&](const std::string&) { return ++opened > 0; };
  EXPECT_FALSE(tab->OpenWebMap());
  EXPECT_EQ(opened, 0);

  // A recorded position of 0° with its letter is a position.
  g.Fix = 2;
  g.Lat.dir = 'N';
  g.Lon.dd = 11;
  g.Lon.dir = 'W';
  g.UTCDateTime.dd = 14;
  g.UTCDateTime.mon = 12;
  g.UTCDateTime.yy = 2026;
  g.UTCDateTime.hh = 12;
  tab->AddGPSData(g);
  EXPECT_EQ(text("lbGPSFix"), "2D");
  EXPECT_EQ(text("lbGPSLat"), "0\u00B00'0\" N");
  EXPECT_EQ(text("lbGPSLon"), "11\u00B00'0\" W");
  EXPECT_EQ(text("lbGPSUTCDate"), "14.12.2026");
  EXPECT_EQ(text("lbGPSLatLon"), "0\u00B00'0\" N, 11\u00B00'0\" W");
  EXPECT_DOUBLE_EQ(tab->Lat(), 0);
  EXPECT_DOUBLE_EQ(tab->Lon(), -11);
  EXPECT_TRUE(tab->OpenWebMap());
}

// The expected texts show the field positions. The 16-bit value at offset 16 becomes the noise
// level, byte 20 the antenna status in brackets, byte 21 the power "On", and byte 53 at 255 reads
// "100%".
TEST_F(GPSTabTest, ModuleStatusFramesAndShortFrames) {
  std::vector<uint8_t> hw(68, 0);
  writeLE<uint16_t>(hw.data() + 16, 87);
  hw[20] = 5;
  hw[21] = 1;
  hw[53] = 255;
  show(gpsUBXMonHW, gpsTabUbx(0x0A, 0x09, hw));
  EXPECT_EQ(text("lbModAntStatus"), "[5]");
  EXPECT_EQ(text("lbModAntPower"), "On");
  EXPECT_EQ(text("lbModNoiseLevel"), "87");
  EXPECT_EQ(text("lbModJamming"), "100%");
  std::vector<uint8_t> dat(52, 0);
  dat[0] = 3;
  show(gpsUBXCfgDat, gpsTabUbx(0x06, 0x06, dat));
  EXPECT_EQ(text("lbModDatum"), "ADI-M");

  // A short frame changes nothing and is counted once.
  hw.resize(53);
  hw[20] = 2;
  show(gpsUBXMonHW, gpsTabUbx(0x0A, 0x09, hw));
  EXPECT_EQ(text("lbModAntStatus"), "[5]");
  EXPECT_EQ(tab->BadFrames(), 1);
  // A 39-byte version payload is rejected as the second bad frame. The 70-byte payload in
  // LiveAndClearedPictures is accepted.
  show(gpsUBXMonVer, gpsTabUbx(0x0A, 0x04, std::vector<uint8_t>(39, 'x')));
  EXPECT_EQ(text("lbModSWVer"), "--");
  EXPECT_EQ(tab->BadFrames(), 2);
}

// The classic published example sentences through the real collector.
TEST_F(GPSTabTest, ExampleSentencesThroughTheCollector) {
  // Latitude 4807.038 is 48°7.038′, which is 48°7′2.28″ and shows as 2″. Speed 022.4 knots × 1.852
  // gives 41.48 km/h under the default units.
  ManualClock clock{1000};
  TGPSDataCollector c(clock, [] { return 46000.0; });
  c.Clear();
  auto feed = [&](const std::string& s) { c.AddData(s.data(), static_cast<int>(s.size()), 0, 0); };
  feed("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");
  feed("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n");
  tab->AddGPSData(c);
  EXPECT_EQ(text("lbGPSLat"), "48\u00B07'2\" N");
  EXPECT_EQ(text("lbGPSLon"), "11\u00B031'0\" E");
  EXPECT_EQ(text("lbGPSSpeed"), "41.48 km/h");
  EXPECT_EQ(text("lbGPSCourse"), "84.40\u00B0");
  EXPECT_EQ(text("lbGPSAlt"), "545.4 m");  // above sea level, not the ellipsoid height 592.3 m
  EXPECT_NEAR(tab->Lat(), 48.1173, 1e-6);
  EXPECT_NEAR(tab->Lon(), 11.516667, 1e-6);
  std::string address;
  tab->OnOpenAddress = [&](const std::string& a) {
    address = a;
    return true;
  };
  EXPECT_TRUE(tab->OpenWebMap());
  EXPECT_NE(address.find("mlat=48.117300&mlon=11.516667"), std::string::npos) << address;
  // A desktop with nothing that opens web addresses: the tab says so, with
  // the address.
  std::vector<QString> messages;
  tab->OnOpenAddress = [](const std::string&) { return false; };
  tab->OnMessage = [&](const QString& m) { messages.push_back(m); };
  EXPECT_FALSE(tab->OpenWebMap());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].startsWith("The web map could not be opened")) << messages[0].toStdString();
  EXPECT_TRUE(messages[0].contains(QString::fromStdString(address)));

  // The changes and the display are cleared before the collector, so nothing from the first fix
  // survives the switch to decimal degrees.
  cfg.GPS_Coordinates = TGeoCoordNotation::gcnDecDeg;
  c.ClearChanges();
  tab->ClearGPSDisplay();
  c.Clear();
  feed("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");
  tab->AddGPSData(c);
  // The decimal text leaves out the fraction of the second (48 + 7/60 + 2/3600).
  EXPECT_EQ(text("lbGPSLat"), "48.117222\u00B0 N");
  EXPECT_EQ(text("lbGPSLon"), "11.516667\u00B0 E");
  EXPECT_EQ(text("lbGPSAlt"), "545.4 m");
  // A recording keeps the collector's altitude with every chunk: replayed, it reads the same.
  replay::TRSGPS stored;
  stored.Altitude = c.Altitude();
  tab->AddGPSData(stored);
  EXPECT_EQ(text("lbGPSAlt"), "545.4 m");
}

// From no scale and no grid, a click turns on the grid alone. It stores the choice in the visual
// config and asks the main window for a one-shot populate of GPS visuals.
TEST_F(GPSTabTest, DecorationClickCollectsAndAsksForAGPSBroadcast) {
  tab->SkyView().SetScale(false);
  tab->SkyView().SetGrid(false);
  tab->SkyViewClick();
  EXPECT_FALSE(vis.SV_Scale);
  EXPECT_TRUE(vis.SV_Grid);
  TAlertFlagSet oneShot{afgPopulateVisualsGPS};
  EXPECT_EQ(main.calls.back(), "AlertForm(0,0," + std::to_string(oneShot.bits()) + ")");
  tab->SkyViewClick();
  EXPECT_TRUE(vis.SV_Scale && vis.SV_Grid);
  tab->SkyViewClick();
  EXPECT_FALSE(vis.SV_Scale || vis.SV_Grid);
  // The broadcast brings the stored choice into every GPS view.
  vis.SV_Scale = true;
  vis.SV_Grid = false;
  tab->AlertForm(TAlertFlagSet{afgModeA, afgPopulateVisualsGPS});
  EXPECT_TRUE(tab->SkyView().Scale());
  EXPECT_FALSE(tab->SkyView().Grid());
  tab->SkyViewClick();
  EXPECT_TRUE(vis.SV_Scale && vis.SV_Grid);
}

TEST_F(GPSTabTest, LiveAndClearedPictures) {
  std::vector<TGPSSatellite> sats;
  // The first six satellites are used, and the ninth has SNR -1. The used list is padded with
  // zeros, which gives "6 (3,6,9,12,15,18)".
  const int snr[] = {44, 38, 31, 27, 22, 18, 35, 41, -1};
  for (int i = 0; i < 9; ++i) sats.push_back(gpsTabSat(3 + i * 3, snr[i], i < 6));
  show(gpsSatsInView, gpsTabSatPayload(sats));
  ManualClock clock{1000};
  TGPSDataCollector c(clock, [] { return 46000.0; });
  c.Clear();
  const std::string s =
      "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
      "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";
  c.AddData(s.data(), static_cast<int>(s.size()), 0, 0);
  tab->AddGPSData(c);
  showDouble(gpsPDOP, 1.65);
  showDouble(gpsHDOP, 0.92);
  showDouble(gpsVDOP, 5.6);
  show(gpsUsedSats, {3, 6, 9, 12, 15, 18, 0, 0, 0, 0, 0, 0});
  std::vector<uint8_t> hw(68, 0);
  writeLE<uint16_t>(hw.data() + 16, 82);
  hw[20] = 2;
  hw[21] = 1;
  hw[53] = 12;
  show(gpsUBXMonHW, gpsTabUbx(0x0A, 0x09, hw));
  // An all-zero datum payload reads "WGS84". The version payload carries the software text at
  // offset 0 and the hardware text at offset 30.
  show(gpsUBXCfgDat, gpsTabUbx(0x06, 0x06, std::vector<uint8_t>(52, 0)));
  std::vector<uint8_t> ver(70, 0);
  const std::string sw = "ROM CORE 3.01 (107888)", hwv = "00080000";
  std::copy(sw.begin(), sw.end(), ver.begin());
  std::copy(hwv.begin(), hwv.end(), ver.begin() + 30);
  show(gpsUBXMonVer, gpsTabUbx(0x0A, 0x04, ver));
  EXPECT_EQ(text("lbGPSSatellites"), "6 (3,6,9,12,15,18)");
  EXPECT_EQ(text("lbPDOP"), "1.65");
  EXPECT_EQ(text("lbModDatum"), "WGS84");
  EXPECT_EQ(text("lbModSWVer"), sw);
  saveSnapshot(*tab, "views", "gps_live");
  // Each number sits centred under its bar's cells (a scale may follow them).
  for (int i = 1; i <= 16; ++i) {
    const auto* bar = tab->findChild<ui::TLedMatrix32*>(QString("lm%1").arg(i));
    const auto* label = tab->findChild<QLabel*>(QString("lb%1").arg(i));
    ASSERT_TRUE(bar && label) << i;
    const QRect b = bar->geometry(), l = label->geometry();
    // A bar with a scale is wider than its cells, so centring uses only the cell width. Doubled
    // coordinates within 2 mean within one pixel. Each label must fit its text and must not
    // overlap its left neighbour.
    const int cells = std::min(bar->CellWidth(), b.width());
    EXPECT_LE(std::abs((2 * l.x() + l.width()) - (2 * b.x() + cells)), 2) << i;
    EXPECT_GT(l.y(), b.bottom()) << i;
    EXPECT_GE(l.width(), label->fontMetrics().horizontalAdvance(label->text())) << i;
    if (i > 1) {
      const auto* before = tab->findChild<QLabel*>(QString("lb%1").arg(i - 1));
      EXPECT_FALSE(before->geometry().intersects(l)) << i;
    }
  }

  // A global disable resets every text to its unknown form, empties the sky view and the latitude,
  // and sets all 16 slots to "-".
  tab->AlertForm(TAlertFlagSet{afgGlobalDisable});
  for (const char* n : {"lbGPSLat", "lbGPSFix", "lbGPSMode", "lbGPSSpeed", "lbPDOP", "lbGPSUTCTime"})
    EXPECT_EQ(text(n), "??") << n;
  EXPECT_EQ(text("lbGPSSatellites"), "N/A");
  EXPECT_EQ(text("lbModDatum"), "--");
  EXPECT_EQ(tab->SkyView().Count(), 0);
  EXPECT_TRUE(std::isnan(tab->Lat()));
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(barLabel(i)->text(), "-");
  saveSnapshot(*tab, "views", "gps_cleared");
}

}  // namespace
}  // namespace zk::test
