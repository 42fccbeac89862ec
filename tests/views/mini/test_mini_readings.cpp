// The main readings window's strip and the three history windows, offscreen
// on a manual clock over the store of the fake main window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/core/view_slots.h"
#include "app/mini_views.h"
#include "app/view_set.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "views/mini/mini_history.h"
#include "views/mini/mini_main.h"
#include "views/mini/mini_rules.h"
#include "views/store_main_form.h"

namespace zk::test {
namespace {

using views::TLedSignalFormMini;
using views::TMiniHistoryWindow;
using views::TsmdimMain;
using views::TsmdimMPXHist;
using views::TsmdimMPXPower;
using views::TsmdimMultipath;

constexpr double kDay0 = 46000.0;          // a date-time in 2025
constexpr double kSecond = 1.0 / 86400.0;  // in days

class MiniReadingsTest : public ::testing::Test {
 protected:
  MiniReadingsTest() {
    host.resize(900, 700);
    surface = new QWidget(&host);
    surface->setGeometry(0, 0, 900, 700);
  }
  template <typename T>
  ui::FormPtr<T> make() {
    auto w = ui::makeFormPtr<T>(surface, &host, clock);
    w->setGeometry(10, 10, 247, 175);  // as the default layout places them
    host.show();
    w->show();
    return w;
  }
  void conf(ui::TMiniWindow& w) { w.AlertForm(TAlertFlagSet{afgConfChange}); }
  void put(int id, double v) { host.store.FindAP(id)->PutValue(v); }
  TVisualValueB& def(int id) { return *FindVisualValue(&host.defs, id); }
  static QString label(TLedSignalFormMini* f, const char* name) {
    return f->findChild<QLabel*>(name)->text();
  }
  static std::vector<int> order(TsmdimMain& w) {
    std::vector<std::pair<int, int>> xs;
    for (TLedSignalFormMini* f : w.LedForms())
      if (!f->isHidden() && f->VVB()) xs.push_back({f->x(), f->VVB()->ID});
    std::sort(xs.begin(), xs.end());
    std::vector<int> ids;
    for (auto& p : xs) ids.push_back(p.second);
    return ids;
  }
  void layout() { QCoreApplication::processEvents(); }
  // A chart window as it shows after its queued replot.
  static void snapChart(TMiniHistoryWindow& w, const char* name) {
    w.Chart()->replotNow();
    saveSnapshot(w, "mini", name);
  }
  // A history sample of id at the given second of the day.
  void sample(int id, double second, double v) {
    host.store.FindSig(id)->History().AddValue(kDay0 + second * kSecond, v);
  }

  bool app_ = (qtApp(), true);
  ManualClock clock{1000};
  StoreMainForm host{clock};
  QWidget* surface;
};

// --- the strip -----------------------------------------------------------------------------

TEST_F(MiniReadingsTest, StripStandsInItsOrderWhateverTheDefinitionOrder) {
  std::reverse(host.defs.begin(), host.defs.end());
  auto w = make<TsmdimMain>();
  conf(*w);
  layout();
  EXPECT_EQ(order(*w), (std::vector<int>{100, 104, 106, 107, 109, 110, 113}));
  // Definitions moved around by the settings: the same bars, rebound by id.
  std::rotate(host.defs.begin(), host.defs.begin() + 5, host.defs.end());
  const size_t forms = w->LedForms().size();
  conf(*w);
  layout();
  EXPECT_EQ(order(*w), (std::vector<int>{100, 104, 106, 107, 109, 110, 113}));
  EXPECT_EQ(w->LedForms().size(), forms);
}

TEST_F(MiniReadingsTest, AMeterWithoutDefinitionGetsNoBarAndHiddenFlagsDoNotHideOne) {
  std::erase_if(host.defs, [](const TVisualValueB& d) { return d.ID == 107; });
  def(109).LedVisible = 0;
  auto w = make<TsmdimMain>();
  conf(*w);
  layout();
  EXPECT_EQ(w->FindLedFormByID(107), nullptr);
  EXPECT_EQ(order(*w), (std::vector<int>{100, 104, 106, 109, 110, 113}));
  w->UpdateSignals(true);  // the missing id is skipped
}

TEST_F(MiniReadingsTest, PilotInPercentScalesUnitsRangeAndValue) {
  host.cfg.APP_PILOTUnits = TMPXUnit::mpxuPERC;
  host.cfg.APP_RDSUnits = TMPXUnit::mpxuPERC;
  put(106, 6.0);
  put(104, 60.0);
  put(107, 3.0);
  auto w = make<TsmdimMain>();
  conf(*w);
  TLedSignalFormMini* pilot = w->FindLedFormByID(106);
  ASSERT_NE(pilot, nullptr);
  EXPECT_EQ(label(pilot, "lbSignalUnits"), "[%]");
  EXPECT_DOUBLE_EQ(pilot->Bar()->Min(), def(106).MinValue * 4.0 / 3.0);
  EXPECT_DOUBLE_EQ(pilot->Bar()->Max(), def(106).MaxValue * 4.0 / 3.0);
  EXPECT_DOUBLE_EQ(pilot->Bar()->Value(), 8.0);
  EXPECT_EQ(label(pilot, "lbNow"), "8.0");
  // The MPX bar follows its own setting.
  TLedSignalFormMini* mpx = w->FindLedFormByID(104);
  EXPECT_EQ(label(mpx, "lbSignalUnits"), "[kHz]");
  EXPECT_EQ(label(mpx, "lbNow"), "60.0");
  EXPECT_EQ(label(w->FindLedFormByID(107), "lbNow"), "4.0");
  layout();
  saveSnapshot(*w, "mini", "strip_percent");
  host.cfg.APP_PILOTUnits = host.cfg.APP_RDSUnits = TMPXUnit::mpxuKHZ;
  conf(*w);
  EXPECT_EQ(label(pilot, "lbSignalUnits"), "[kHz]");
  EXPECT_EQ(label(pilot, "lbNow"), "6.0");
  for (int id : {100, 107, 109, 110, 113})
    put(id, id == 100 ? 54.0 : id == 113 ? 12.0 : id == 107 ? 3.5 : -9.0);
  w->UpdateSignals(true);
  layout();
  saveSnapshot(*w, "mini", "strip_khz");
}

TEST_F(MiniReadingsTest, MPXInputShowsZerosGreyAndIgnoresSignalQuality) {
  put(100, 54.0);
  put(113, 12.0);
  put(104, 60.0);
  auto w = make<TsmdimMain>();
  conf(*w);
  TLedSignalFormMini* rf = w->FindLedFormByID(100);
  EXPECT_EQ(label(rf, "lbNow"), "54.0");
  EXPECT_TRUE(rf->IndicatorsEnabled());
  host.cfg.TUNER_Source = TTunerSource::tsrcMPX;
  w->UpdateSignals(true);
  for (int id : {100, 113}) {
    TLedSignalFormMini* f = w->FindLedFormByID(id);
    EXPECT_EQ(label(f, "lbNow"), "0.0") << id;
    EXPECT_DOUBLE_EQ(f->Bar()->Value(), 0.0) << id;
    EXPECT_FALSE(f->IndicatorsEnabled()) << id;
  }
  EXPECT_TRUE(w->FindLedFormByID(104)->IndicatorsEnabled());
  layout();
  saveSnapshot(*w, "mini", "strip_mpx_input");
  put(104, 70.0);
  clock.advanceMs(10000);
  w->Do_RSQ(TZK2_RSQ{}, 0);
  EXPECT_EQ(label(w->FindLedFormByID(104), "lbNow"), "60.0");
  host.cfg.TUNER_Source = TTunerSource::tsrcAntenna;
  w->Do_RSQ(TZK2_RSQ{}, 0);
  const double ema = host.store.FindAP(104)->GetAverage(TAverageType::avgEMA);
  ASSERT_GT(ema, 60.0);
  EXPECT_EQ(label(w->FindLedFormByID(104), "lbNow"), QString::number(ema, 'f', 1));
}

TEST_F(MiniReadingsTest, ANaNAverageGreysItsBar) {
  auto w = make<TsmdimMain>();
  conf(*w);
  EXPECT_FALSE(w->FindLedFormByID(109)->IndicatorsEnabled());
  put(109, -6.0);
  w->UpdateSignals(true);
  EXPECT_TRUE(w->FindLedFormByID(109)->IndicatorsEnabled());
}

// When the measurement starts anew (a retune, a new input, a scan, a
// recording opened) the store is emptied, and the strip shows none at once
// ("-", an empty bar), not the last station's numbers greyed, through the
// settle until this station's first values.
TEST_F(MiniReadingsTest, EveryBarReadsNoneOnceTheMeasurementStartsAnew) {
  auto w = make<TsmdimMain>();
  conf(*w);
  layout();
  const TAlertFlag starts[] = {afgFreqChange, afgInputChange, afgBandScan, afgBandAnalyze, afgReplayStart};
  for (TAlertFlag flag : starts) {
    for (int id : views::kMainStripIds) put(id, 6.0);
    w->UpdateSignals(true);
    ASSERT_EQ(label(w->FindLedFormByID(100), "lbNow"), "6.0") << int(flag);
    host.store.ClearSignals();
    w->AlertForm(TAlertFlagSet{flag});
    for (int id : views::kMainStripIds) {
      TLedSignalFormMini* f = w->FindLedFormByID(id);
      EXPECT_EQ(label(f, "lbNow"), "-") << "flag " << int(flag) << ", meter " << id;
      EXPECT_FALSE(f->Bar()->HasValue()) << "flag " << int(flag) << ", meter " << id;
      EXPECT_FALSE(f->IndicatorsEnabled()) << "flag " << int(flag) << ", meter " << id;
    }
  }
  // The station's own first value lights its bar again.
  put(104, 42.0);
  w->UpdateSignals(true);
  EXPECT_EQ(label(w->FindLedFormByID(104), "lbNow"), "42.0");
  EXPECT_TRUE(w->FindLedFormByID(104)->Bar()->HasValue());
  saveSnapshot(*w, "mini", "strip_measurement_started_anew");
}

TEST_F(MiniReadingsTest, FourClicksBringTheThemeBackWithOneBroadcastEach) {
  put(104, 60.0);  // a grey bar takes no clicks
  auto w = make<TsmdimMain>();
  conf(*w);
  layout();
  TLedSignalFormMini* f = w->FindLedFormByID(104);
  const TLedTheme first = def(104).LedTheme;
  const std::string conf = "AlertForm(0,0," + std::to_string(TAlertFlagSet{afgConfChange}.bits()) + ")";
  for (int i = 1; i <= 4; ++i) {
    QTest::mouseClick(f->Bar(), Qt::LeftButton, {}, f->Bar()->rect().center());
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), conf), i);
    EXPECT_EQ(def(104).LedTheme == first, i == 4) << i;
  }
}

TEST_F(MiniReadingsTest, StripRedrawsAtMostOncePerMinimumTimeUnlessInstant) {
  put(104, 60.0);
  auto w = make<TsmdimMain>();
  conf(*w);
  put(104, 70.0);
  w->UpdateSignals(false);
  EXPECT_EQ(label(w->FindLedFormByID(104), "lbNow"), "60.0");
  clock.advanceMs(101);
  w->UpdateSignals(false);
  EXPECT_NE(label(w->FindLedFormByID(104), "lbNow"), "60.0");
}

// --- the history windows -----------------------------------------------------------------

TEST_F(MiniReadingsTest, FeedsAtFiftyHertzAreThrottled) {
  auto hist = make<TsmdimMPXHist>();
  auto hidden = make<TsmdimMPXHist>();
  auto power = make<TsmdimMPXPower>();
  hidden->hide();
  for (int i = 0; i < 500; ++i) {  // 10 s
    sample(104, i * 0.02, 40.0 + i % 7);
    sample(105, i * 0.02, -3.0);
    for (TMiniHistoryWindow* w :
         {static_cast<TMiniHistoryWindow*>(hist.get()), static_cast<TMiniHistoryWindow*>(hidden.get()),
          static_cast<TMiniHistoryWindow*>(power.get())})
      w->UpdateSignal(false);
    clock.advanceMs(20);
  }
  // Every 120 ms at a 20 ms pace: strictly more than 100 ms must pass.
  EXPECT_LE(hist->Fetches(), 101);
  EXPECT_GE(hist->Fetches(), 80);
  EXPECT_LE(hidden->Fetches(), 3);
  EXPECT_GE(hidden->Fetches(), 1);
  EXPECT_LE(power->Fetches(), 2);
  EXPECT_GT(hist->Series()->count(), 400u);
}

TEST_F(MiniReadingsTest, MultipathFollowsOnlyTheAntennaInput) {
  auto w = make<TsmdimMultipath>();
  conf(*w);
  for (int i = 0; i < 50; ++i) sample(113, i * 0.2, 10.0 + (i % 10));
  host.cfg.TUNER_Source = TTunerSource::tsrcMPX;
  w->AlertForm(TAlertFlagSet{afgInputChange});
  w->UpdateSignal(true);
  EXPECT_EQ(w->Fetches(), 0);
  EXPECT_EQ(w->Series()->count(), 0u);
  EXPECT_FALSE(ui::OwnEnabled(w->Chart()));
  snapChart(*w, "multipath_mpx_input");
  host.cfg.TUNER_Source = TTunerSource::tsrcAntenna;
  w->AlertForm(TAlertFlagSet{afgInputChange});
  w->UpdateSignal(false);
  EXPECT_EQ(w->Fetches(), 1);
  EXPECT_EQ(w->Series()->count(), 50u);
  EXPECT_TRUE(ui::OwnEnabled(w->Chart()));
  EXPECT_EQ(w->Chart()->leftAxis().title(), QString::fromStdString(def(113).UnitsText()));
  snapChart(*w, "multipath_antenna");
  w->AlertForm(TAlertFlagSet{afgFreqChange});
  EXPECT_EQ(w->Series()->count(), 0u);
}

TEST_F(MiniReadingsTest, MPXHistoryInPercentIsFourThirdsWithItsTitle) {
  auto w = make<TsmdimMPXHist>();
  for (int i = 0; i < 100; ++i) sample(104, i * 0.1, 60.0);
  conf(*w);
  w->UpdateSignal(true);
  EXPECT_EQ(w->UnitsModY(), "kHz");
  EXPECT_DOUBLE_EQ(w->Series()->yValue(0), 60.0);
  snapChart(*w, "mpx_history_khz");
  host.cfg.APP_MPXUnits = TMPXUnit::mpxuPERC;
  conf(*w);
  w->UpdateSignal(true);
  EXPECT_EQ(w->UnitsModY(), "%");
  EXPECT_EQ(w->Chart()->leftAxis().title(), "%");
  EXPECT_NEAR(w->Series()->yValue(0), 80.0, 1e-4);
  EXPECT_DOUBLE_EQ(w->Chart()->leftAxis().maximum(), def(104).MaxValue * 4.0 / 3.0);
  EXPECT_DOUBLE_EQ(w->Chart()->leftAxis().minimum(), def(104).MinValue * 4.0 / 3.0);
  snapChart(*w, "mpx_history_percent");
}

TEST(MiniPowerTexts, StatusLine) {
  const double first = kDay0, s = kSecond;
  struct Case {
    double firstEntry, firstValid, last;
    const char* text;
  } cases[] = {
      {0, 0, first + 5 * s, ""},
      {first, 0, first, "Reliable MPX measurement after 60 seconds"},
      {first, 0, first + 12.6 * s, "Reliable MPX measurement after 48 seconds"},
      {first, 0, first + 95 * s, "Reliable MPX measurement after 0 seconds"},
      {first, first + 60 * s, first + 60 * s + 192 * s, "Measure Duration:00:03:12 [under 15 minutes]"},
      {first, first + 60 * s, first + 60 * s + 899 * s, "Measure Duration:00:14:59 [under 15 minutes]"},
      {first, first + 60 * s, first + 60 * s + 900 * s, "Measure Duration:00:15:00"},
      {first, first + 60 * s, first + 60 * s + (26 * 3600 + 190) * s, "Measure Duration:26:03:10"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(views::PowerStatusLine(c.firstEntry, c.firstValid, c.last), c.text) << c.text;
}

TEST(MiniPowerTexts, AFixedAxisGrowsToHoldTheDrawnValues) {
  using R = std::pair<double, double>;
  EXPECT_EQ(views::AxisHolding({-12, 12}, -3.2, 5.5), R(-12, 12));  // inside: as fixed
  EXPECT_EQ(views::AxisHolding({-12, 12}, NAN, NAN), R(-12, 12));   // nothing drawn
  EXPECT_EQ(views::AxisHolding({-12, 12}, 13.1, 13.1), R(-12, 15));  // an empty channel's noise
  EXPECT_EQ(views::AxisHolding({-12, 12}, -100, 2), R(-100, 12));    // silence at the floor
  EXPECT_EQ(views::AxisHolding({0, 50}, 0, 73.4), R(0, 75));
}

TEST(MiniPowerTexts, StatisticsLineAndCalloutSides) {
  EXPECT_EQ(views::PowerStatsLine("dBr", 1.23, -2.54, 3.46, 0.51),
            "Inst.:1.2, Min:-2.5, Max:3.5, Avg.:0.5dBr ");
  EXPECT_EQ(views::PowerStatsLine("", -1, -1, -1, -1), "Inst.:-1.0, Min:-1.0, Max:-1.0, Avg.:-1.0 ");
  struct Case {
    double x, y;
    views::TCalloutSide side;
  } cases[] = {
      {9, 9, {true, false}},   // upper right: left of it and below
      {1, 9, {false, false}},  // upper left
      {9, 1, {true, true}},    // lower right
      {1, 1, {false, true}},   // lower left
      {5, 5, {false, false}},  // the middle itself
  };
  for (const Case& c : cases)
    EXPECT_EQ(views::CalloutSide(c.x, c.y, 0, 10, 0, 10), c.side) << c.x << "," << c.y;
}

TEST_F(MiniReadingsTest, PowerOverlayMakesRoomForItsLines) {
  auto w = make<TsmdimMPXPower>();
  conf(*w);
  TAvgPeak* ap = host.store.FindAP(105);
  for (int i = 0; i < 60; ++i) sample(105, i, -2.0 + 0.05 * i);
  auto paint = [&] {
    w->Chart()->replotNow();
    return w->Chart()->grab();
  };
  // A line that comes or goes is never drawn over the plot's top labels:
  // the first drawing after the value already has the room the lines take
  // (not the next one, nor the next value a second later).
  std::vector<int> marginsDrawn;
  QObject::connect(w->Chart(), &ui::ChartWidget::afterDraw,
                   [&] { marginsDrawn.push_back(w->Chart()->plotTopMargin()); });
  auto firstDrawnMargin = [&] {
    marginsDrawn.clear();
    w->UpdateSignal(true);
    for (int round = 0; round < 4; ++round) QCoreApplication::processEvents();
    return marginsDrawn.empty() ? -1 : marginsDrawn.front();
  };
  EXPECT_EQ(firstDrawnMargin(), 0) << "the drawing that takes the room away";
  EXPECT_EQ(w->Chart()->plotTopMargin(), 0);
  ap->FirstEntry = kDay0;
  ap->LastEntry = kDay0 + 20 * kSecond;
  EXPECT_EQ(firstDrawnMargin(), 15) << "the drawing that makes room for the countdown";
  EXPECT_EQ(w->Chart()->plotTopMargin(), 15);
  paint();
  saveSnapshot(*w, "mini", "mpx_power_countdown");
  ap->FirstValidEntry = kDay0 + 60 * kSecond;
  ap->LastEntry = kDay0 + 252 * kSecond;
  firstDrawnMargin();
  EXPECT_EQ(w->Chart()->plotTopMargin(), 15) << "no statistics without a power value";
  for (int i = 0; i < 20; ++i) ap->PutValueA(-1.5 + 0.1 * i);
  EXPECT_EQ(firstDrawnMargin(), 30) << "the drawing that makes room for the statistics";
  EXPECT_EQ(w->Chart()->plotTopMargin(), 30);
  paint();
  saveSnapshot(*w, "mini", "mpx_power_statistics");
  // A drawing that no new value starts (a resize, a show) draws the lines
  // as they stand then, with their room.
  marginsDrawn.clear();
  ap->FirstValidEntry = 0.0;
  w->Chart()->replotNow();
  ASSERT_FALSE(marginsDrawn.empty());
  EXPECT_EQ(marginsDrawn.front(), 15) << "a drawing that a resize starts";
}

// The power window's axes follow the trace it shows: at start a window
// that ends now; on an empty channel the level axis grows to its noise; a
// retune takes that range with the values at once, and the first update of
// the new station (inside the throttle's ten seconds) moves the time axis to
// the statistics' time though the history is still empty; the first power
// value, a lone sample, is drawn; a replay's start moves the window to the
// recording's time.
TEST_F(MiniReadingsTest, PowerAxesFollowTheTraceThroughARetuneAndAReplay) {
  auto w = make<TsmdimMPXPower>();
  conf(*w);
  const ui::ChartAxis& time = w->Chart()->bottomAxis();
  const ui::ChartAxis& level = w->Chart()->leftAxis();
  const double span = 60 * kSecond;
  auto at = [](double second) { return kDay0 + second * kSecond; };
  // The window ends at the given second: the time axis reads that window.
  auto windowEndsAt = [&](double end, const char* when) {
    EXPECT_NEAR(time.maximum(), end, 0.01 * kSecond) << when;
    EXPECT_NEAR(time.maximum() - time.minimum(), span, 0.01 * kSecond) << when;
  };
  // A date-time of this day, not the day count 0 (midnight of 1899).
  EXPECT_GT(time.minimum(), 40000.0) << "the window at start";
  EXPECT_NEAR(time.maximum() - time.minimum(), span, 0.01 * kSecond);

  // Two minutes of an empty channel: a power value every ten seconds, the
  // statistics five seconds after the last one.
  TAvgPeak* ap = host.store.FindAP(105);
  for (int i = 0; i <= 12; ++i) sample(105, 10.0 * i, 16.1);
  ap->FirstEntry = at(-60);
  ap->FirstValidEntry = at(0);
  ap->LastEntry = at(125);
  w->UpdateSignal(true);
  EXPECT_EQ(level.maximum(), 20.0);
  EXPECT_EQ(level.minimum(), -12.0);
  windowEndsAt(at(125), "the empty channel");
  snapChart(*w, "mpx_power_axes_empty_channel");

  // The retune: the store forgets, the views are told.
  clock.advanceMs(1000);
  host.store.ClearSignals();
  w->AlertForm(TAlertFlagSet{afgFreqChange});
  EXPECT_EQ(w->Series()->count(), 0u);
  EXPECT_EQ(level.minimum(), -12.0) << "the level axis after the retune";
  EXPECT_EQ(level.maximum(), 12.0) << "the level axis after the retune";
  // The new station's first statistics, two seconds on: no power value
  // for a minute, the time goes on.
  clock.advanceMs(2000);
  ap->FirstEntry = ap->LastEntry = at(128);
  w->UpdateSignal(false);
  windowEndsAt(at(128), "the first statistics after the retune");
  snapChart(*w, "mpx_power_axes_after_retune");

  // A minute on, the first power value: one sample, drawn, at the window's end.
  clock.advanceMs(60000);
  sample(105, 188, -2.4);
  ap->FirstValidEntry = ap->LastEntry = at(188);
  ap->PutValueA(-2.4);
  w->UpdateSignal(false);
  ASSERT_EQ(w->Series()->count(), 1u) << "the first power value";
  EXPECT_DOUBLE_EQ(w->Series()->yValue(0), -2.4);
  windowEndsAt(at(188), "the first power value");
  EXPECT_EQ(level.minimum(), -12.0);
  EXPECT_EQ(level.maximum(), 12.0);
  snapChart(*w, "mpx_power_axes_first_value");

  // A replay starts: its recording was made two days earlier.
  clock.advanceMs(1000);
  host.store.ClearSignals();
  w->AlertForm(TAlertFlagSet{afgReplayStart});
  clock.advanceMs(500);
  const double recorded = at(-2 * 86400.0 + 30);
  ap->FirstEntry = ap->LastEntry = recorded;
  w->UpdateSignal(false);
  windowEndsAt(recorded, "the replay");
}

TEST_F(MiniReadingsTest, TheStoreReachesTheFiveWindowsInThePushOrder) {
  app::TViewFactories factories;
  app::AddMiniViews(factories);
  app::TViewSet set(app::TViewParts{&host, nullptr, nullptr, nullptr, &host.store, nullptr, nullptr});
  std::vector<ISignalPushTarget*> made;
  for (const app::TMiniCreation& c : app::kMiniCreationOrder)
    if (const auto& f = factories[static_cast<size_t>(c.slot)]) set.Adopt(c.slot, f(surface, host));
  set.AddPushTargets();
  std::vector<ISignalPushTarget*> want;
  for (app::TViewSlot s : app::kSignalPushOrder)
    if (auto* t = set.RoleOf<ISignalPushTarget>(s)) want.push_back(t);
  ASSERT_EQ(want.size(), 5u);
  EXPECT_EQ(want[0], set.RoleOf<ISignalPushTarget>(app::smMain));
  EXPECT_EQ(want[1], set.RoleOf<ISignalPushTarget>(app::smMPXPower));
  EXPECT_EQ(want[2], set.RoleOf<ISignalPushTarget>(app::smMPXHist));
  EXPECT_EQ(want[3], set.RoleOf<ISignalPushTarget>(app::smLoudness));
  EXPECT_EQ(want[4], set.RoleOf<ISignalPushTarget>(app::smMultipath));
  EXPECT_EQ(host.store.PushTargets(), want);
  for (app::TViewSlot s : {app::smMPXHist, app::smMPXPower, app::smMultipath, app::smMain, app::smLoudness})
    set.Free(s);
  EXPECT_TRUE(host.store.PushTargets().empty());
}

}  // namespace
}  // namespace zk::test
