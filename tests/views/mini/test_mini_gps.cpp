// The mini GPS window: the change-to-text table, replayed fixes, the
// satellite slots and sky view, the decoration cycle and its clear rule,
// fed through the real GPS collector.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "core/endian.h"
#include "data/changes/data_change.h"
#include "data/gps/gps_collector.h"
#include "data/gps_test_util.h"
#include "data/settings/config_data.h"
#include "storage/replay/replay_format.h"
#include "support/fake_main_form.h"
#include "support/mini_feeds.h"
#include "support/python_runner.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "views/sat_numbers.h"
#include "support/temp_dir.h"
#include "ui/controls/led_matrix.h"
#include "views/mini/mini_gps.h"

namespace zk::test {
namespace {

using views::TsmdimGPS;

using gpstest::kGGA;

// Twelve satellites around the sky, eight of them used.
std::vector<TFeedSat> twelveSats() {
  // Numbers run 2, 5, … 35; the last field is false only for i = 2, 5, 8 and 11, so eight of the
  // twelve have it set. For i = 3 the fields are 11, 61, 93, 39 and true.
  std::vector<TFeedSat> s;
  for (int i = 0; i < 12; ++i)
    s.push_back({2 + i * 3, 10 + (i * 17) % 75, (i * 31) % 360, 18 + (i * 7) % 30, i % 3 != 2});
  return s;
}

class MiniGPSTest : public ::testing::Test, public QtAppFirst {
 protected:
  // The window reads cfg and vis through the main form's pointers, so a test that edits cfg
  // changes how the next value is shown. The window is sized to its minimum.
  void SetUp() override {
    cfg = kDefaultConfigData;
    cfg.PresetManager = nullptr;
    cfg.GPS_Coordinates = TGeoCoordNotation::gcnDegMinSec;
    cfg.GPS_SpeedUnits = 1;
    vis = kDefaultVisualConfigData;
    main.appConfig = &cfg;
    main.appVisConfig = &vis;
    main.resize(520, 220);
    w = ui::makeFormPtr<TsmdimGPS>(&main, &main);
    w->setGeometry(0, 0, w->minimumWidth(), w->minimumHeight());
  }
  std::string text(const char* name) {
    auto* l = w->findChild<QLabel*>(name);
    // A missing label gives "<missing>", so a wrong name fails the comparison instead of
    // dereferencing null.
    return l ? l->text().toStdString() : std::string("<missing>");
  }
  // The change goes straight to ApplyGPSChange, without the GPS collector.
  void show(int id, const std::vector<uint8_t>& payload) {
    TCustomDataChange c;
    c.SetID(id);
    c.Save(payload.data(), static_cast<int>(payload.size()));
    w->ApplyGPSChange(c);
  }
  // A double is sent as 8 little-endian bytes, an int as 4.
  void showDouble(int id, double v) {
    std::vector<uint8_t> b(8);
    writeLE<double>(b.data(), v);
    show(id, b);
  }
  void showInt(int id, int32_t v) {
    std::vector<uint8_t> b(4);
    writeLE<int32_t>(b.data(), v);
    show(id, b);
  }
  // Only day, month, year and hour are set; the record is stored in its fixed size and sent as the
  // UTC date.
  void showDate(int dd, int mon, int yy) {
    TUTCDateTime t;
    t.dd = static_cast<uint8_t>(dd);
    t.mon = static_cast<uint8_t>(mon);
    t.yy = static_cast<uint16_t>(yy);
    t.hh = 12;
    std::vector<uint8_t> b(TUTCDateTime::kSize);
    t.store(b.data());
    show(gpsUTCDate, b);
  }
  // Slot n has bar lmN and number label lbN, n from 1 to 16.
  ui::TLedMatrix32* bar(int i) { return w->findChild<ui::TLedMatrix32*>(QString("lm%1").arg(i)); }
  QLabel* slotLabel(int i) { return w->findChild<QLabel*>(QString("lb%1").arg(i)); }

  TConfigData cfg;
  TVisualConfigData vis;
  FakeMainForm main;
  ui::FormPtr<TsmdimGPS> w;
};

TEST_F(MiniGPSTest, ClearedShowsThePlaceholders) {
  const std::pair<const char*, const char*> expected[] = {{"lbGPSFix", "??"},
                                                          {"lbGPSMode", "??"},
                                                          {"lbGPSLat", "??°?\?'??\" ?"},
                                                          {"lbGPSLon", "??°?\?'??\" ?"},
                                                          {"lbGPSUTCTime", "??:??:??"},
                                                          {"lbGPSUTCDate", "??.??.??"},
                                                          {"lbGPSAccuracy", "??"},
                                                          {"lbGPSSpeed", "??"},
                                                          {"lbGPSCourse", "??"},
                                                          {"lbGPSAlt", "??"}};
  for (auto [name, t] : expected) EXPECT_EQ(text(name), t) << name;
  // All 16 slots show "-", with a disabled bar and a plain font.
  for (int i = 1; i <= 16; ++i) {
    EXPECT_EQ(slotLabel(i)->text(), "-") << i;
    EXPECT_FALSE(bar(i)->isEnabled()) << i;
    EXPECT_FALSE(slotLabel(i)->font().bold()) << i;
  }
  // Without its margins the window's minimum is the wide mini size, 495x156.
  EXPECT_EQ(w->minimumSize() - QSize(w->contentsMargins().left() + w->contentsMargins().right(),
                                     w->contentsMargins().top() + w->contentsMargins().bottom()),
            QSize(495, 156));
}

TEST_F(MiniGPSTest, ChangeToTextTable) {
  showInt(gpsFix, 3);
  EXPECT_EQ(text("lbGPSFix"), "3D");
  // Fix values 0 and 4 leave the last text, 3D, in place.
  for (int keep : {0, 4}) {
    showInt(gpsFix, keep);
    EXPECT_EQ(text("lbGPSFix"), "3D") << keep;
  }
  showInt(gpsFix, 1);
  EXPECT_EQ(text("lbGPSFix"), "No Fix");
  // An unknown letter X shows Manual, as M does.
  const std::pair<char, const char*> modes[] = {{'A', "Automatic"}, {'M', "Manual"}, {'X', "Manual"}};
  for (auto [m, t] : modes) {
    show(gpsMode, {static_cast<uint8_t>(m)});
    EXPECT_EQ(text("lbGPSMode"), t) << m;
  }
  // The altitude shows one decimal: 545.44 becomes 545.4 m.
  showDouble(gpsAltitude, 545.44);
  EXPECT_EQ(text("lbGPSAlt"), "545.4 m");
  showDouble(gpsAltitudeGeoid, 592.34);  // the ellipsoid height is not the altitude shown
  EXPECT_EQ(text("lbGPSAlt"), "545.4 m");
  showDouble(gpsCourse, 84.4);
  EXPECT_EQ(text("lbGPSCourse"), "84.40°");
  showDouble(gpsHAccuracy, 2.5);
  EXPECT_EQ(text("lbGPSAccuracy"), "2.50 m");
  // The speed arrives in knots: 10 kts is 18.52 km/h (×1.852) and 11.51 m/h (×1.15078); units 3
  // and -1 fall back to km/h.
  const std::pair<int, const char*> speeds[] = {
      {0, "10.00 kts"}, {1, "18.52 km/h"}, {2, "11.51 m/h"}, {3, "18.52 km/h"}, {-1, "18.52 km/h"}};
  for (auto [units, t] : speeds) {
    cfg.GPS_SpeedUnits = units;
    showDouble(gpsSpeed, 10);
    EXPECT_EQ(text("lbGPSSpeed"), t) << units;
  }
}

TEST_F(MiniGPSTest, DatesOutsideTheCalendarChangeNothing) {
  // The fake main window formats every moment as "14.12.2026 12:00:00".
  for (auto [dd, mon] : {std::pair{0, 5}, {5, 0}, {31, 2}, {30, 13}}) {
    // Day 0, month 0, 31 February and month 13 each leave both placeholders.
    showDate(dd, mon, 2026);
    EXPECT_EQ(text("lbGPSUTCDate"), "??.??.??") << dd << "." << mon;
    EXPECT_EQ(text("lbGPSUTCTime"), "??:??:??") << dd << "." << mon;
  }
  // 29 February of a leap year is accepted.
  showDate(29, 2, 2024);
  EXPECT_EQ(text("lbGPSUTCDate"), "14.12.2026");
  EXPECT_EQ(text("lbGPSUTCTime"), "12:00:00");
}

TEST_F(MiniGPSTest, TextbookSentencesInBothNotations) {
  // The RMC of the same fix, its checksum written by Python.
  TempDir dir;
  int rc = -1;
  const std::string body = "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W";
  // The checksum is the XOR of every character between $ and *, printed as two hex digits.
  const std::string cs =
      RunPython(dir.path(),
                "import sys, functools\n"
                "print('%02X' % functools.reduce(lambda a, c: a ^ ord(c), sys.argv[1], 0), end='')\n",
                {body}, rc);
  ASSERT_EQ(rc, 0);
  TGpsFeed feed;
  feed.gpsc.Clear();
  // The GGA sentence comes first, then the RMC with its $, checksum and line end.
  feed.Feed(kGGA + ("$" + body + "*" + cs + "\r\n"));
  feed.Deliver(*w);
  EXPECT_EQ(text("lbGPSLat"), "48\u00B07'2\" N");
  EXPECT_EQ(text("lbGPSLon"), "11\u00B031'0\" E");
  EXPECT_EQ(text("lbGPSAlt"), "545.4 m");
  // RMC speed 022.4 kts times 1.852 is 41.4848, shown as 41.48 km/h.
  EXPECT_EQ(text("lbGPSSpeed"), "41.48 km/h");
  EXPECT_EQ(text("lbGPSUTCDate"), "14.12.2026");  // a real date (23 March 1994) was shown

  cfg.GPS_Coordinates = TGeoCoordNotation::gcnDecDeg;
  feed.gpsc.Clear();
  feed.Feed(kGGA);
  feed.Deliver(*w);
  // 11.516667 is 11 + 31/60 of the longitude 01131.000.
  EXPECT_EQ(text("lbGPSLat"), "48.117222\u00B0 N");
  EXPECT_EQ(text("lbGPSLon"), "11.516667\u00B0 E");
}

TEST_F(MiniGPSTest, SatelliteSlotsAndSkyView) {
  // Twenty usable satellites, the used ones numbered high: they come first.
  std::vector<TFeedSat> sats;
  // Satellite n has the values 20 + n in its third and fifth fields and n·17 in its fourth; only
  // 15 to 20 are marked used.
  for (int n = 1; n <= 20; ++n) sats.push_back({n, 20 + n, n * 17, 20 + n, n > 14});
  sats.push_back({30, 40, 100, -1, false});  // in view, no signal
  TGpsFeed feed;
  feed.Epoch(kGGA, sats, "");
  feed.Deliver(*w);
  // The sky view counts all 21, including the one without a signal.
  EXPECT_EQ(w->SkyView().Count(), 21);
  // Used satellites fill slots first in number order, then the unused ones; with 16 slots, 11 to
  // 14 get none.
  const std::vector<int> expected = {15, 16, 17, 18, 19, 20, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  for (int i = 1; i <= 16; ++i) {
    const int num = expected[static_cast<size_t>(i - 1)];
    EXPECT_EQ(slotLabel(i)->text().toInt(), num) << i;
    EXPECT_EQ(slotLabel(i)->font().bold(), num > 14) << i;
    EXPECT_TRUE(bar(i)->isEnabled()) << i;
    // Each bar shows its satellite's fifth field, 20 + num.
    EXPECT_EQ(bar(i)->Value(), 20 + num) << i;
  }
  // Satellite 20 leaves the view: gone from the sky view, its slot refilled.
  sats.erase(sats.begin() + 19);
  feed.Epoch(kGGA, sats, "");
  feed.Deliver(*w);
  EXPECT_EQ(w->SkyView().Count(), 20);
  EXPECT_EQ(slotLabel(6)->text(), "1");
  EXPECT_EQ(slotLabel(16)->text(), "11");

  // A satellite without a signal is drawn in the sky view but gets no bar.
  w->Clear();
  TGPSSatellite a, b;
  a.Num = 7;
  a.SNR = 30;
  a.InView = 1;
  b.Num = 3;
  b.SNR = -1;
  b.InView = 1;
  // Two raw satellite records, packed one after the other, are sent as satellites in view.
  std::vector<uint8_t> payload(2 * TGPSSatellite::kSize);
  a.store(payload.data());
  b.store(payload.data() + TGPSSatellite::kSize);
  show(gpsSatsInView, payload);
  EXPECT_EQ(w->SkyView().Count(), 2);
  EXPECT_EQ(slotLabel(1)->text(), "7");
  EXPECT_EQ(slotLabel(2)->text(), "-");
  EXPECT_FALSE(bar(2)->isEnabled());
}

TEST_F(MiniGPSTest, ReplayedFix) {
  replay::TRSGPS g;
  g.Fix = 4;
  g.Altitude = 512.25;
  g.Speed = 10;
  g.HAccuracy = 3.126;
  w->AddGPSData(g);
  EXPECT_EQ(text("lbGPSFix"), "??");
  EXPECT_EQ(text("lbGPSLat"), "??");
  EXPECT_EQ(text("lbGPSUTCDate"), "??");
  EXPECT_EQ(text("lbGPSUTCTime"), "??");
  // 512.25 shows as 512.2 m and 3.126 as 3.13 m; speed 10 kts is 18.52 km/h under units 1.
  EXPECT_EQ(text("lbGPSAlt"), "512.2 m");
  EXPECT_EQ(text("lbGPSSpeed"), "18.52 km/h");
  EXPECT_EQ(text("lbGPSAccuracy"), "3.13 m");
  EXPECT_EQ(text("lbGPSMode"), "??");  // not in the record
  g.Fix = 2;
  // Only AddReplayGPS turns the record's fix into text.
  w->AddReplayGPS(g);
  EXPECT_EQ(text("lbGPSFix"), "2D");
}

TEST_F(MiniGPSTest, DecorationCycleBroadcastsOncePerClick) {
  w->SkyView().SetScale(false);
  w->SkyView().SetGrid(false);
  // From both off, each click goes to grid only, then both, then none, then grid again.
  const std::pair<bool, bool> steps[] = {{false, true}, {true, true}, {false, false}, {false, true}};
  const std::string broadcast =
      "AlertForm(0,0," + std::to_string(TAlertFlagSet{afgPopulateVisualsGPS}.bits()) + ")";
  for (auto [scale, grid] : steps) {
    main.calls.clear();
    QTest::mouseClick(w->findChild<QWidget*>("pb32Sats"), Qt::LeftButton);
    EXPECT_EQ(w->SkyView().Scale(), scale);
    EXPECT_EQ(w->SkyView().Grid(), grid);
    EXPECT_EQ(vis.SV_Scale, scale);
    EXPECT_EQ(vis.SV_Grid, grid);
    // Each click stores the choice in vis and broadcasts the GPS populate flag as a one-shot
    // exactly once.
    EXPECT_EQ(std::count(main.calls.begin(), main.calls.end(), broadcast), 1);
  }
  // The broadcast brings a choice made elsewhere.
  vis.SV_Scale = true;
  vis.SV_Grid = false;
  w->AlertForm(TAlertFlagSet{afgPopulateVisualsGPS});
  EXPECT_TRUE(w->SkyView().Scale());
  EXPECT_FALSE(w->SkyView().Grid());
}

TEST_F(MiniGPSTest, OnlyGlobalDisableClears) {
  showInt(gpsFix, 3);
  // Five flags that clear other windows leave this one's fix text in place.
  for (TAlertFlag f : {afgFreqChange, afgInputChange, afgBandScan, afgBandAnalyze, afgReplayStart}) {
    w->AlertForm(TAlertFlagSet{f});
    EXPECT_EQ(text("lbGPSFix"), "3D") << static_cast<int>(f);
  }
  w->AlertForm(TAlertFlagSet{afgGlobalDisable});
  EXPECT_EQ(text("lbGPSFix"), "??");
  // A campaign or replay enables everything.
  main.heldFlags = TAlertFlagSet{afgReplay};
  // With a replay held, a mode flag leaves the sky button enabled.
  w->AlertForm(TAlertFlagSet{afgModeB});
  EXPECT_TRUE(w->findChild<QWidget*>("pb32Sats")->isEnabled());
}

// The scale beside the signal bars of both rows ("60 dB" at the top)
// stands whole on its bar, in the window's smallest size and in a taller one.
TEST_F(MiniGPSTest, BarScalesStandWhole) {
  main.show();
  w->show();
  for (int extra : {0, 210}) {
    w->resize(w->minimumWidth(), w->minimumHeight() + extra);
    // Bars 10 and 16 end the upper row (slots 1–10) and the lower row (11–16).
    for (int i : {10, 16}) {
      ui::TLedMatrix32* m = bar(i);
      SCOPED_TRACE(i);
      const auto texts = m->ScaleTexts();
      ASSERT_GE(texts.size(), 2u);
      // The last scale text, the top of the scale, is "60 dB".
      EXPECT_EQ(texts.back().second, "60 dB");
      for (const auto& [rect, text] : texts)
        EXPECT_TRUE(rect.left() >= 0 && rect.right() < m->width())
            << text.toStdString() << " at x " << rect.left() << " in " << m->width();
    }
  }
}

// Ten two-digit satellites, used ones in bold: their numbers stand apart
// under the bars and inside the window, at its design size and taller, where
// the lower bars show.
TEST_F(MiniGPSTest, SatelliteNumbersStandApartInsideTheWindow) {
  std::vector<TFeedSat> sats;
  // Satellites 12 to 87, step 5; the even-indexed ones are marked used and shown in bold.
  for (int n = 0; n < 16; ++n) sats.push_back({12 + n * 5, 20 + n, n * 22, 20 + n, n % 2 == 0});
  TGpsFeed feed;
  feed.Epoch(kGGA, sats, "");
  feed.Deliver(*w);
  main.show();
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  for (int extra : {0, 210}) {
    w->resize(w->minimumWidth(), w->minimumHeight() + extra);
    QApplication::processEvents();
    std::vector<QLabel*> upper, lower;
    for (int i = 1; i <= 16; ++i) (i <= 10 ? upper : lower).push_back(slotLabel(i));
    for (const auto* row : {&upper, &lower}) {
      if (extra == 0 && row == &lower) continue;  // the lower bars lie below the design's area
      // Crowded numbers are listed by name, so a failure shows which ones touch.
      const std::vector<std::string> crowded = CrowdedSatNumbers(*row);
      EXPECT_TRUE(crowded.empty()) << extra << ": " << ::testing::PrintToString(crowded);
    }
    // Every checked number sits below its own bar's bottom edge; at design size only the upper ten
    // are checked.
    for (int i = 1; i <= (extra ? 16 : 10); ++i) EXPECT_GT(slotLabel(i)->y(), bar(i)->geometry().bottom()) << i;
    saveSnapshot(*w, "mini", "gps_numbers" + std::string(extra ? "_tall" : ""));
  }
}

TEST_F(MiniGPSTest, Snapshots) {
  main.show();
  w->show();
  TGpsFeed feed;
  // The RMC carries its checksum already, unlike the one built with Python above.
  feed.Epoch(kGGA, twelveSats(), "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n");
  feed.Deliver(*w);
  EXPECT_EQ(slotLabel(10)->text().isEmpty(), false);
  EXPECT_EQ(w->SkyView().Count(), 12);
  ASSERT_FALSE(saveSnapshot(*w, "mini", "gps_fix").empty());
  w->resize(w->width(), w->height() + 210);
  ASSERT_FALSE(saveSnapshot(*w, "mini", "gps_fix_tall").empty());
  w->resize(w->minimumSize());
  // Global disable clears; mode A enables the window again, yet the texts stay empty.
  w->AlertForm(TAlertFlagSet{afgGlobalDisable});
  w->AlertForm(TAlertFlagSet{afgModeA});  // enabled again, still empty
  EXPECT_EQ(text("lbGPSFix"), "??");
  ASSERT_FALSE(saveSnapshot(*w, "mini", "gps_cleared").empty());
  // With a replay held, the replay start prepares the window for replayed records.
  main.heldFlags = TAlertFlagSet{afgReplay};
  w->AlertForm(TAlertFlagSet{afgReplayStart});
  replay::TRSGPS g;
  // Position and date come from the live collector, so the replayed latitude matches the live one.
  g.Lat = feed.gpsc.Lat();
  g.Lon = feed.gpsc.Lon();
  g.UTCDateTime = feed.gpsc.UTCDateTime();
  g.Fix = 3;
  g.Altitude = 545.4;
  g.Speed = 22.4;
  g.HAccuracy = 2.1;
  w->AddReplayGPS(g);
  EXPECT_EQ(text("lbGPSLat"), "48\u00B07'2\" N");
  ASSERT_FALSE(saveSnapshot(*w, "mini", "gps_replayed").empty());
}

}  // namespace
}  // namespace zk::test
