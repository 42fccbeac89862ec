// The MPX tab against a recording main window: its rules (zoom per
// representation, info lines, thresholds, the power page's span and
// countdown), the distributions it keeps, the deviation window's role, the
// debug rows and pictures of both pages.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <cmath>

#include "data/meters/visual_value.h"
#include "data/settings/config_data.h"
#include "data/signal/avg_peak.h"
#include "data/signal/debug_signals.h"
#include "data/signal/deviation.h"
#include "store_main_form.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "ui/chart/chart_routines.h"
#include "ui/chart/chart_widget.h"
#include "views/tabs/mpx/mpx_rules.h"
#include "views/tabs/mpx/tab_mpx.h"

namespace zk::test {
namespace mpx_tab_tests {

// The recording main window without its stand-in logo, which covers the
// whole plot: the pictures show the chart itself.
struct PlainMainForm : StoreMainForm {
  using StoreMainForm::StoreMainForm;
  void DrawLogo(QPainter&, const QRect&, int32_t logoType, int32_t, int32_t, const QRect&,
                const QRect&) override {
    calls.push_back("DrawLogo(" + std::to_string(logoType) + ")");
  }
};

using views::TtbMPX;
constexpr double kDay = 45800.5;
constexpr double kSec = 1.0 / 86400.0;

TEST(MPXTabRules, AutoFitPerRepresentation) {
  TDeviation sig, pos, neg;
  for (double v : {20.0, 40.0, 40.0, 140.0}) sig.CalculateDeviation(v, kDay);  // 140: a bin of its own
  for (double v : {30.0, 50.0}) pos.CalculateDeviation(v, kDay);
  for (double v : {10.0, 45.0, 45.0}) neg.CalculateDeviation(v, kDay);
  TVisualValueB m104, m102, m103;
  m104.MinValue = 0, m104.MaxValue = 100;
  m102.MaxValue = 80, m103.MaxValue = 70;
  const views::TDevInputs with{&sig, &pos, &neg, 1.0, &m104, &m102, &m103};
  const views::TDevInputs without{&sig, &pos, &neg, 1.0, nullptr, nullptr, nullptr};
  struct Case {
    int represent, mode;
    const views::TDevInputs* in;
    views::TZoomRect want;
  } cases[] = {
      {views::mrTotal, 0, &with, {0, 100, 0, 110}},     {views::mrTotal, 0, &without, {0, 130, 0, 110}},
      {views::mrTotal, 1, &with, {0, 140, 25, 100}},  // the 140 kHz bin is reached by 1 of 4
      {views::mrPosNeg, 0, &with, {-70, 80, 0, 110}},   {views::mrPosNeg, 0, &without, {-130, 130, 0, 110}},
      {views::mrPosNeg, 1, &with, {-130, 130, 0, 100}}, {views::mrHistAbs, 0, &with, {0, 100, 0, 100}},
      {views::mrHistAbs, 1, &with, {0, 140, 0, 2}},  // counts: empty bins 0 .. the 40 kHz bin 2
      {views::mrHistPct, 1, &with, {0, 140, 0, 50}},
  };
  for (const Case& c : cases) {
    const auto z = views::DeviationAutoFit(c.represent, c.mode, *c.in);
    ASSERT_TRUE(z) << c.represent << "/" << c.mode;
    EXPECT_NEAR(z->MinX, c.want.MinX, 1e-9) << c.represent << "/" << c.mode;
    EXPECT_NEAR(z->MaxX, c.want.MaxX, 1e-9) << c.represent << "/" << c.mode;
    EXPECT_NEAR(z->MinY, c.want.MinY, 1e-9) << c.represent << "/" << c.mode;
    EXPECT_NEAR(z->MaxY, c.want.MaxY, 1e-9) << c.represent << "/" << c.mode;
  }
  // Percent units scale X; empty distributions give nothing to fit or centre.
  const views::TDevInputs pct{&sig, &pos, &neg, 4.0 / 3.0, &m104, &m102, &m103};
  EXPECT_NEAR(views::DeviationAutoFit(views::mrTotal, 1, pct)->MaxX, 140.0 * 4 / 3, 1e-9);
  TDeviation empty;
  const views::TDevInputs none{&empty, &empty, &empty, 1.0, &m104, &m102, &m103};
  for (int r = 0; r < 4; ++r) EXPECT_FALSE(views::DeviationAutoFit(r, 0, none)) << r;
  EXPECT_FALSE(views::DeviationCenterRange(views::mrTotal, none));
  EXPECT_FALSE(views::DeviationCenterRange(views::mrHistAbs, with));
}

// The power marker stays on the trace: pulled into the window, and into the
// part of it a young trace covers; without a trace, into the window.
TEST(MPXTabRules, ThePowerMarkerStandsOnTheTrace) {
  struct Case {
    const char* what;
    double x, traceFirst, traceLast, want;
  } cases[] = {
      {"inside", 30, 0, 60, 30},
      {"left of the window", -20, -15, 60, 0},  // the trace enters from the left
      {"right of the window", 80, 0, 60, 60},
      {"left of a young trace", 0, 42, 58, 42},
      {"right of a young trace", 59.5, 42, 58, 58},
      {"on a lone value", 3, 50, 50, 50},
      {"no trace", -5, NAN, NAN, 0},
      {"a trace outside the window", 30, -90, -70, 30},
  };
  for (const Case& c : cases)
    EXPECT_EQ(views::PowerMarkerX(c.x, 0, 60, c.traceFirst, c.traceLast), c.want) << c.what;
}

TEST(MPXTabRules, DurationsSpansAndCountdown) {
  const double t0 = kDay;
  EXPECT_EQ(views::DeviationDurationLine(t0, t0 + (14 * 60 + 59) * kSec, true, 89900),
            "Measure Duration:00:14:59 (" + FormatSize(89900) + " samples) [under 15 minutes]");
  EXPECT_EQ(views::DeviationDurationLine(t0, t0 + 15 * 60 * kSec, false, 0), "Measure Duration:00:15:00");
  EXPECT_EQ(views::PowerDurationLine(t0, t0 + (14 * 60 + 59) * kSec),
            "Measure Duration:00:14:59 [under 15 minutes]");
  EXPECT_EQ(views::PowerDurationLine(t0, t0 + 900 * kSec), "Measure Duration:00:15:00");
  struct Span {
    int position;
    const char* label;
  } spans[] = {{1, "10 sec"}, {6, "1 min"}, {9, "1 min 30 sec"}, {18, "3 min"}};
  for (const Span& s : spans) EXPECT_EQ(views::PowerSpanLabel(s.position), s.label);
  EXPECT_EQ(views::PowerCountdown(t0, t0 + 45 * kSec), 15);
  EXPECT_EQ(views::PowerCountdownLine(t0, t0 + 45 * kSec), "Reliable MPX measurement after 15 seconds");
  EXPECT_EQ(views::PowerCountdown(t0, t0 + 70 * kSec), 0);  // never negative
  EXPECT_EQ(views::PowerCountdown(t0, t0 - 5 * kSec), 60);  // never above a minute
  const auto pre = views::PowerAutoFit(0, {t0, t0 + 60 * kSec, 3.0, 4.0});
  ASSERT_TRUE(pre);
  EXPECT_EQ(pre->MinY, -12.0);
  EXPECT_EQ(pre->MaxY, 12.0);
  // Beyond the limit's range the predefined one widens to whole fives.
  struct Held {
    double lo, hi, bottom, top;
  } held[] = {{16.1, 16.1, -12.0, 20.0}, {-100.0, 2.0, -100.0, 12.0}, {-13.0, 12.5, -15.0, 15.0}};
  for (const Held& h : held) {
    const auto z = views::PowerAutoFit(0, {t0, t0 + 60 * kSec, h.lo, h.hi});
    ASSERT_TRUE(z);
    EXPECT_EQ(z->MinY, h.bottom) << h.lo;
    EXPECT_EQ(z->MaxY, h.top) << h.hi;
  }
  EXPECT_FALSE(views::PowerAutoFit(1, {t0, t0 + 1, INFINITY, -INFINITY}));
  // "Extremes": the drawn window and the history's extremes, 5 % wider at
  // both ends.
  const auto ext = views::PowerAutoFit(1, {t0, t0 + 100 * kSec, -2.0, 8.0});
  ASSERT_TRUE(ext);
  EXPECT_NEAR(ext->MinX, t0 - 5 * kSec, 1e-9);
  EXPECT_NEAR(ext->MaxX, t0 + 105 * kSec, 1e-9);
  EXPECT_DOUBLE_EQ(ext->MinY, -2.5);
  EXPECT_DOUBLE_EQ(ext->MaxY, 8.5);
  EXPECT_EQ(views::PowerValuesLine("dBr", 0.04, -1.25, 2.0, 0.5),
            "Instantaneous:0.0, Minimum:-1.2, Maximum:2.0, Average:0.5dBr ");
}

// What the deviation window's role was handed.
struct DeviationSpy : ui::IMPXDeviationView {
  int calls = 0, total = -1;
  bool lastInstant = false;
  const TDeviation* last = nullptr;
  void UpdateSignal(const TDeviation& d, bool instant) override {
    ++calls;
    total = d.TotalCount();
    last = &d;
    lastInstant = instant;
  }
};

class MPXTabTest : public ::testing::Test {
 protected:
  MPXTabTest() {
    host.resize(1000, 600);
    tab = ui::makeFormPtr<TtbMPX>(&host, nullptr, clock);
    tab->setGeometry(0, 0, 1000, 600);
    host.show();
  }
  void conf() { tab->AlertForm(TAlertFlagSet{afgConfChange}); }
  // One statistics header of the stereo decoder's input (full scale 1.0 =
  // 75 kHz with the host's calibration), seconds after the start.
  void header(double vmin, double vmax, double seconds) {
    TDataBuffer b{};
    b.Dest = dbStereoDecoderIN;
    b.VMin = static_cast<float>(vmin);
    b.VMax = static_cast<float>(vmax);
    b.TimeStamp = kDay + seconds * kSec;
    tab->AddDSPStatData(b);
  }
  const TDeviation& total() { return tab->Dist(tab->Sig()); }
  template <typename T>
  T* child(const char* name) {
    return tab->findChild<T*>(name);
  }
  void select(const char* radio) { child<QRadioButton>(radio)->click(); }

  bool app_ = (qtApp(), true);
  ManualClock clock{1000};
  PlainMainForm host{clock};
  ui::FormPtr<TtbMPX> tab;
};

TEST_F(MPXTabTest, ControlsAndStart) {
  for (const char* name : {"pcMPX",
                           "tabDev",
                           "tabPower",
                           "chMPXDev",
                           "chMPXPower",
                           "rbTotalMPXDev",
                           "rbPosNegMPXDev",
                           "rbHAMPXDev",
                           "rbHPMPXDev",
                           "cbMPXDevMarkers",
                           "cbMPXDevMkrBalloon",
                           "cbMPXDevToolSnap",
                           "cbMPXDevThresholds",
                           "cbMPXDevLogScale",
                           "cbMPXDevZoomMode",
                           "btnPrintMPX",
                           "cbMPXPwrMarkers",
                           "cbMPXPwrAutoFit",
                           "cbMPXPwrZoomMode",
                           "lbMPXPowerSpan",
                           "tbMPXPowerSpan",
                           "btnPrintMPXPower",
                           "btnHideOpts",
                           "btnHideOpts1"})
    EXPECT_NE(child<QWidget>(name), nullptr) << name;
  EXPECT_TRUE(child<QRadioButton>("rbTotalMPXDev")->isChecked());
  EXPECT_EQ(child<QSlider>("tbMPXPowerSpan")->value(), 6);
  EXPECT_EQ(child<QComboBox>("cbMPXPwrZoomMode")->currentIndex(), 1);
  EXPECT_EQ(total().DevCount(), 0);
  EXPECT_TRUE(tab->FirstDSPStatBuffers().test(dbStereoDecoderIN));
  tab->ShowSubPage("tabPower");
  EXPECT_EQ(child<QTabWidget>("pcMPX")->currentWidget()->objectName(), "tabPower");
  tab->ShowSubPage("tabDev");
  EXPECT_EQ(child<QTabWidget>("pcMPX")->currentWidget()->objectName(), "tabDev");
}

TEST_F(MPXTabTest, PercentUnitsCountInKHzAndShowInPercent) {
  host.cfg.APP_MPXUnits = TMPXUnit::mpxuPERC;
  conf();
  header(-1.0, 1.0, 0);  // 75 kHz
  tab->UpdateDeviationView(true);
  ASSERT_EQ(total().TotalCount(), 1);
  const int at = total().PosNextV(750);
  ASSERT_GE(at, 0);
  EXPECT_EQ(total().GetDev(at)->Count, 1u);
  const ui::ChartSeries& s = *ui::GetSeriesByTag(*tab->DevChart(), views::kSigId, false);
  ASSERT_EQ(s.count(), size_t(total().DevCount()));
  EXPECT_NEAR(s.xValue(size_t(at)), 100.0, 1e-9);
  tab->DevChart()->replotNow();
  const QStringList labels = tab->DevChart()->bottomAxis().tickLabels();
  ASSERT_FALSE(labels.isEmpty());
  for (const QString& l : labels) EXPECT_TRUE(l.endsWith("%")) << l.toStdString();
  EXPECT_EQ(tab->UnitsMod(), "%");
}

TEST_F(MPXTabTest, FirstSampleMakesEveryLowerBinOvershootFully) {
  conf();
  header(-2.0 / 3, 2.0 / 3, 0);  // 50 kHz
  for (int i = 0; i < total().DevCount(); ++i) {
    const TDevPart* p = total().GetDev(i);
    EXPECT_EQ(p->Overshoot, p->tenths <= 500 ? 100.0 : 0.0) << p->ValueUnmodified;
  }
  // Positive and negative peaks go to their own distributions.
  header(-0.2, 0.4, 1);
  EXPECT_EQ(tab->Dist(tab->SigP()).MaxDev()->ValueUnmodified, 130.0);
  EXPECT_EQ(tab->Dist(tab->SigN()).TotalCount(), 2);
  EXPECT_NE(tab->Dist(tab->SigN()).PosNextV(150), -1);  // 0.2 x 75
  EXPECT_NE(tab->Dist(tab->SigP()).PosNextV(300), -1);  // 0.4 x 75
  // Unsettled headers are dropped.
  host.dataSettled = false;
  header(-1, 1, 2);
  EXPECT_EQ(total().TotalCount(), 2);
}

TEST_F(MPXTabTest, DurationNoteEndsAtFifteenMinutes) {
  conf();
  header(-0.5, 0.5, 0);
  header(-0.5, 0.5, 14 * 60 + 59);
  tab->UpdateDeviationView(true);
  EXPECT_TRUE(tab->BuildDevInfoLines().join("|").contains("Measure Duration:00:14:59"));
  EXPECT_TRUE(tab->BuildDevInfoLines().join("|").contains(" [under 15 minutes]"));
  header(-0.5, 0.5, 15 * 60);
  tab->UpdateDeviationView(true);
  EXPECT_FALSE(tab->BuildDevInfoLines().join("|").contains("under 15 minutes"));
}

// The three signals are fed with every header whether or not the tab is
// shown: their samples stop growing at the hour they keep, while the
// distributions go on counting every header.
TEST_F(MPXTabTest, SamplesStopAtTheKeptHourWhileTheDistributionsCountOn) {
  conf();
  constexpr int kPerSecond = 10;
  constexpr int kHour = 3600 * kPerSecond;
  const TCustomSignal* sigs[] = {&tab->Sig(), &tab->SigP(), &tab->SigN()};
  size_t bytesAtBound = 0;
  int headers = 0;
  for (int i = 0; i < kHour * 3 / 2; ++i, ++headers) {
    header(-0.5, 0.5, double(i) / kPerSecond);
    if (i == kHour + kHour / 10) {
      bytesAtBound = 0;
      for (const TCustomSignal* s : sigs) bytesAtBound += s->History().AllocatedBytes();
    }
  }
  size_t bytesAtEnd = 0;
  for (const TCustomSignal* s : sigs) {
    const TCustomSignalHistory& h = s->History();
    bytesAtEnd += h.AllocatedBytes();
    EXPECT_LE(h.GetSamplesCount(TSignalType::stRAW), kHour + TCustomSignalHistory::kTrimBlock + 1);
    EXPECT_GE(h.GetSamplesCount(TSignalType::stRAW), kHour);
    EXPECT_EQ(h.Deviation()->TotalCount(), headers);
  }
  EXPECT_GT(bytesAtBound, 0u);
  EXPECT_EQ(bytesAtEnd, bytesAtBound);
}

TEST_F(MPXTabTest, LogScaleUnchecksAutoFitAndLinearLeavesIt) {
  auto* autoFit = child<QCheckBox>("cbMPXDevAutoFit");
  auto* scale = child<QComboBox>("cbMPXDevLogScale");
  ASSERT_TRUE(autoFit->isChecked());
  scale->setCurrentIndex(1);
  EXPECT_FALSE(autoFit->isChecked());
  EXPECT_TRUE(tab->DevChart()->leftAxis().logarithmic());
  EXPECT_EQ(tab->DevChart()->leftAxis().itemCount(), 7);
  EXPECT_EQ(tab->DevChart()->leftAxis().minimum(), 0.0001);
  scale->setCurrentIndex(0);
  EXPECT_FALSE(autoFit->isChecked());
  EXPECT_FALSE(tab->DevChart()->leftAxis().logarithmic());
  EXPECT_EQ(tab->DevChart()->leftAxis().itemCount(), 0);
}

TEST_F(MPXTabTest, ThresholdsFollowTheMeterMarks) {
  TVisualValueB* m = FindVisualValue(&host.defs, 104);
  m->MarkCount = 2;
  m->ValMark = {};
  m->ValMark[0] = 75.0;
  m->ValMark[1] = 0.0;  // a zero mark is no threshold
  m->ColMark[0] = 0x0000FF;
  conf();
  for (int i = 0; i < 4; ++i) header(-1.2, 1.2, i);  // 90 kHz
  header(-0.4, 0.4, 4);                              // 30 kHz
  tab->UpdateDeviationView(true);
  const QStringList lines = tab->BuildDevInfoLines();
  const QString want = QString::fromUtf8(
      "Total: \xC2\xB1"
      "75.00kHz = 80.0000%, ");
  EXPECT_TRUE(lines.contains(want)) << lines.join("|").toStdString();
  auto row = views::PrintThresholdRow(views::mrTotal, total(), tab->Dist(tab->SigP()), tab->Dist(tab->SigN()),
                                      1.0, "kHz", [](int, double) { return 80.0; });
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0].color, 0x0000FFu);
  // "Pos / Neg": negative then positive per mark; a side without the mark is left out.
  FindVisualValue(&host.defs, 103)->MarkCount = 0;
  conf();
  row = views::PrintThresholdRow(views::mrPosNeg, total(), tab->Dist(tab->SigP()), tab->Dist(tab->SigN()),
                                 1.0, "kHz", [](int, double) { return 1.0; });
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0].text.substr(0, 1), "+");
  EXPECT_EQ(row[0].color, 0x0000FFu);  // in the total marker's colour
  EXPECT_TRUE(views::PrintThresholdRow(views::mrHistAbs, total(), total(), total(), 1.0, "", {}).empty());
  // No marks on the MPX meter: a bare "Total: " line and an empty print row.
  m->MarkCount = 0;
  conf();
  tab->UpdateDeviationView(true);
  EXPECT_TRUE(tab->BuildDevInfoLines().contains("Total: "));
  EXPECT_TRUE(
      views::PrintThresholdRow(views::mrTotal, total(), total(), total(), 1.0, "kHz", [](int, double) {
        return 0.0;
      }).empty());
}

TEST_F(MPXTabTest, TheDeviationWindowGetsTheTotalEveryBatch) {
  DeviationSpy spy;
  tab->SetMPXDeviationView(&spy);
  conf();
  const int before = spy.calls;
  header(-0.5, 0.5, 0);
  header(-0.6, 0.6, 1);
  tab->UpdateDeviationView(false);
  EXPECT_EQ(spy.calls, before + 1);
  EXPECT_EQ(spy.total, 2);
  EXPECT_EQ(spy.last, &total());
  EXPECT_FALSE(spy.lastInstant);
  tab->SetMPXDeviationView(nullptr);
  tab->UpdateDeviationView(true);
  EXPECT_EQ(spy.calls, before + 1);
}

TEST_F(MPXTabTest, DebugRowsNameTheThreeDistributions) {
  TDebugSignals reg;
  tab->SetDebugSignals(&reg);
  header(-0.5, 0.5, 0);
  const TDebugRows rows = reg.Rows();
  std::vector<std::string> names;
  for (const auto& r : rows) names.push_back(r.first);
  EXPECT_EQ(names, (std::vector<std::string>{"MPX_.SAMPLES", "MPX_.DEV.SAMPLES", "MPX_P.SAMPLES",
                                             "MPX_P.DEV.SAMPLES", "MPX_N.SAMPLES", "MPX_N.DEV.SAMPLES"}));
  tab->SetDebugSignals(nullptr);
  EXPECT_EQ(reg.Count(), 0u);
}

TEST_F(MPXTabTest, PowerPageRedrawsOnceASecondAndFitsPredefined) {
  conf();
  TCustomSignal* s = host.FindSig(105);
  TAvgPeak* ap = host.FindAP(105);
  ASSERT_TRUE(s && ap);
  for (int i = 0; i < 120; ++i) {
    s->History().AddValue(kDay + i * kSec, std::sin(i / 10.0) * 3.0);
    ap->PutValue(std::sin(i / 10.0) * 3.0);
  }
  tab->UpdateMPXPowerSignal(false);
  tab->UpdateMPXPowerSignal(false);
  EXPECT_EQ(tab->PowerRedraws(), 1);
  clock.advanceMs(1001);
  tab->UpdateMPXPowerSignal(false);
  EXPECT_EQ(tab->PowerRedraws(), 2);
  // The drawn window is the span (60 s) at the end of the history.
  EXPECT_NEAR((tab->MM().MaxX - tab->MM().MinX) / kSec, 60.0, 1.01);
  child<QComboBox>("cbMPXPwrZoomMode")->setCurrentIndex(0);
  EXPECT_EQ(tab->PowerChart()->leftAxis().minimum(), -12.0);
  EXPECT_EQ(tab->PowerChart()->leftAxis().maximum(), 12.0);
  child<QSlider>("tbMPXPowerSpan")->setValue(9);
  EXPECT_EQ(child<QLabel>("lbMPXPowerSpan")->text(), "1 min 30 sec");
  EXPECT_NEAR((tab->MM().MaxX - tab->MM().MinX) / kSec, 90.0, 1.01);
  // The countdown until valid, then the duration, the marker and the averages.
  ap->FirstEntry = kDay;
  ap->LastEntry = kDay + 45 * kSec;
  ap->FirstValidEntry = 0;
  EXPECT_EQ(tab->BuildPowerInfoLines(), (QStringList{"Reliable MPX measurement after 15 seconds", "#"}));
  ap->FirstValidEntry = kDay + 60 * kSec;
  ap->LastEntry = kDay + 119 * kSec;
  const QStringList valid = tab->BuildPowerInfoLines();
  ASSERT_GE(valid.size(), 4);
  EXPECT_EQ(valid[0], "Measure Duration:00:00:59 [under 15 minutes]");
  EXPECT_TRUE(valid.join("|").contains("Instantaneous:"));
}

// A flat power (5.568 dBr within a few millionths) fitted by its extremes:
// each label of the level axis reads its own number. A retune empties the
// power history: with "Auto Fit" the empty chart shows its own range again,
// not the extremes of the station before.
TEST_F(MPXTabTest, FlatPowerReadsApartAndAnEmptiedHistoryShowsTheOwnRange) {
  conf();
  TCustomSignal* s = host.FindSig(105);
  ASSERT_TRUE(s);
  for (int i = 0; i < 120; ++i) s->History().AddValue(kDay + i * kSec, 5.568131 + 4e-6 * std::sin(i / 7.0));
  tab->UpdateMPXPowerSignal(true);
  auto* mode = child<QComboBox>("cbMPXPwrZoomMode");
  ASSERT_TRUE(child<QCheckBox>("cbMPXPwrAutoFit")->isChecked());
  mode->setCurrentIndex(0);
  mode->setCurrentIndex(1);  // "Extremes"
  ui::ChartWidget& chart = *tab->PowerChart();
  ui::ChartAxis& left = chart.leftAxis();
  EXPECT_LT(left.maximum() - left.minimum(), 1e-4);
  chart.replotNow();
  const QStringList labels = left.tickLabels();
  ASSERT_GT(labels.size(), 2);
  for (int i = 1; i < labels.size(); ++i) EXPECT_NE(labels[i], labels[i - 1]) << labels.join(" | ").toStdString();

  // The retune: the store empties the history, the tab its own signals.
  s->Clear();
  tab->AlertForm(TAlertFlagSet{afgFreqChange});
  clock.advanceMs(1001);
  tab->UpdateMPXPowerSignal(false);
  EXPECT_EQ(ui::GetSeriesByTag(chart, 105, false)->count(), 0u);
  EXPECT_EQ(left.minimum(), -12.0);
  EXPECT_EQ(left.maximum(), 12.0);
  // Without "Auto Fit" the range stays the user's.
  left.setMinMax(3, 4);
  child<QCheckBox>("cbMPXPwrAutoFit")->setChecked(false);
  left.setMinMax(3, 4);
  clock.advanceMs(1001);
  tab->UpdateMPXPowerSignal(false);
  EXPECT_EQ(left.minimum(), 3.0);
  EXPECT_EQ(left.maximum(), 4.0);
}

// The broadcast that starts the measurement anew (a retune, a new input, a
// scan, a recording opened) takes the last station's power off the page at
// once: no statistics come during the settle that follows, and a recording
// not yet played sends none at all.
TEST_F(MPXTabTest, ThePowerOfTheLastStationGoesWithTheBroadcast) {
  conf();
  TCustomSignal* s = host.FindSig(105);
  TAvgPeak* ap = host.FindAP(105);
  for (TAlertFlag flag : {afgFreqChange, afgInputChange, afgBandScan, afgReplayStart}) {
    for (int i = 0; i < 90; ++i) {
      s->History().AddValue(kDay + i * kSec, 16.1);
      ap->PutValueA(16.1);
    }
    ap->FirstEntry = kDay;
    ap->FirstValidEntry = kDay + 60 * kSec;
    ap->LastEntry = kDay + 89 * kSec;
    tab->UpdateMPXPowerSignal(true);
    ui::ChartSeries* trace = ui::GetSeriesByTag(*tab->PowerChart(), 105, false);
    ASSERT_GT(trace->count(), 0u) << int(flag);
    ASSERT_FALSE(tab->BuildPowerInfoLines().isEmpty()) << int(flag);
    host.store.ClearSignals();
    tab->AlertForm(TAlertFlagSet{flag});
    EXPECT_EQ(trace->count(), 0u) << int(flag);
    EXPECT_EQ(tab->BuildPowerInfoLines(), QStringList()) << int(flag);
  }
}

// The power chart's time axis follows its trace as the mini window's does
// (one rule for both): at start a window that ends now; with the store's
// power values every ten seconds the window ends at the newest statistics;
// after a retune, while the history is empty, too; the first value of the
// new station, one sample, is drawn; a replay's window lies at the
// recording's time.
TEST_F(MPXTabTest, ThePowerTimeAxisEndsAtTheNewestMomentOfItsTrace) {
  conf();
  tab->ShowSubPage("tabPower");
  child<QComboBox>("cbMPXPwrZoomMode")->setCurrentIndex(0);  // "Predefined": the window as drawn
  TCustomSignal* s = host.FindSig(105);
  TAvgPeak* ap = host.FindAP(105);
  ui::ChartAxis& time = tab->PowerChart()->bottomAxis();
  ui::ChartSeries* trace = ui::GetSeriesByTag(*tab->PowerChart(), 105, false);
  const double span = 60 * kSec;
  auto windowEndsAt = [&](double end, const char* when) {
    EXPECT_NEAR(time.maximum(), end, 0.01 * kSec) << when;
    EXPECT_NEAR(time.maximum() - time.minimum(), span, 0.01 * kSec) << when;
    EXPECT_NEAR(tab->MM().MaxX, end, 0.01 * kSec) << when;
  };
  EXPECT_GT(time.minimum(), 40000.0) << "the window at start";
  EXPECT_NEAR(time.maximum() - time.minimum(), span, 0.01 * kSec) << "the window at start";

  for (int i = 0; i <= 12; ++i) s->History().AddValue(kDay + 10 * i * kSec, 16.1);
  ap->FirstEntry = kDay - 60 * kSec;
  ap->FirstValidEntry = kDay;
  ap->LastEntry = kDay + 125 * kSec;
  tab->UpdateMPXPowerSignal(true);
  windowEndsAt(kDay + 125 * kSec, "five seconds after the last value");

  host.store.ClearSignals();
  tab->AlertForm(TAlertFlagSet{afgFreqChange});
  ap->FirstEntry = ap->LastEntry = kDay + 128 * kSec;
  clock.advanceMs(1001);
  tab->UpdateMPXPowerSignal(false);
  windowEndsAt(kDay + 128 * kSec, "the first statistics after the retune");
  EXPECT_EQ(trace->count(), 0u);

  s->History().AddValue(kDay + 188 * kSec, -2.4);
  ap->FirstValidEntry = ap->LastEntry = kDay + 188 * kSec;
  ap->PutValueA(-2.4);
  clock.advanceMs(1001);
  tab->UpdateMPXPowerSignal(false);
  ASSERT_EQ(trace->count(), 1u) << "the first power value";
  EXPECT_DOUBLE_EQ(trace->yValue(0), -2.4);
  windowEndsAt(kDay + 188 * kSec, "the first power value");
  // The marker stands on it, not at the window's start where nothing was measured.
  ASSERT_EQ(tab->PowerChart()->toolCount(), 1u);
  EXPECT_EQ(static_cast<ui::CursorTool&>(tab->PowerChart()->tool(0)).xValue(), kDay + 188 * kSec);

  host.store.ClearSignals();
  tab->AlertForm(TAlertFlagSet{afgReplayStart});
  const double recorded = kDay - 2.0 + 30 * kSec;
  ap->FirstEntry = ap->LastEntry = recorded;
  clock.advanceMs(1001);
  tab->UpdateMPXPowerSignal(false);
  windowEndsAt(recorded, "the replay");
}

// A main window whose store has no MPX power meter.
struct NoPowerMainForm : StoreMainForm {
  using StoreMainForm::StoreMainForm;
  TCustomSignal* FindSig(int32_t id) override { return id == 105 ? nullptr : StoreMainForm::FindSig(id); }
  TAvgPeak* FindAP(int32_t id) override { return id == 105 ? nullptr : StoreMainForm::FindAP(id); }
};

TEST(MPXPower, NoMeterDrawsNothingAndShowsNoInfoLines) {
  qtApp();
  ManualClock clock{1000};
  NoPowerMainForm host{clock};
  auto tab = ui::makeFormPtr<TtbMPX>(&host, nullptr, clock);
  tab->AlertForm(TAlertFlagSet{afgConfChange});
  tab->UpdateMPXPowerSignal(true);
  EXPECT_TRUE(tab->BuildPowerInfoLines().isEmpty());
  EXPECT_EQ(ui::GetSeriesByTag(*tab->PowerChart(), 105, false)->count(), 0u);
}

TEST_F(MPXTabTest, Snapshots) {
  TVisualValueB* m = FindVisualValue(&host.defs, 104);
  if (m->MarkCount == 0) {
    m->MarkCount = 2;
    m->ValMark[0] = 75.0, m->ColMark[0] = 0x0000FF;
    m->ValMark[1] = 80.0, m->ColMark[1] = 0x00A5FF;
  }
  for (int id : {102, 103}) {
    TVisualValueB* d = FindVisualValue(&host.defs, id);
    d->MarkCount = m->MarkCount;
    d->ValMark = m->ValMark;
    d->ColMark = m->ColMark;
  }
  conf();
  // A programme whose peaks spread between 25 and 90 kHz, a few past both thresholds.
  for (int i = 0; i < 3000; ++i) {
    const double a = 0.35 + 0.8 * std::pow(std::fabs(std::sin(i * 0.37)), 3.0) + 0.02 * std::sin(i * 1.7);
    header(-a * (0.9 + 0.1 * std::cos(i * 0.11)), a, i * 0.01);
  }
  tab->UpdateDeviationView(true);
  auto shot = [&](const char* name) {
    tab->DevChart()->replotNow();
    QApplication::processEvents();
    tab->DevChart()->replotNow();
    EXPECT_FALSE(saveSnapshot(*tab, "views", name).empty()) << name;
  };
  shot("mpx_total_linear");
  child<QComboBox>("cbMPXDevLogScale")->setCurrentIndex(1);
  shot("mpx_total_log");
  child<QComboBox>("cbMPXDevLogScale")->setCurrentIndex(0);
  child<QCheckBox>("cbMPXDevAutoFit")->setChecked(true);
  select("rbPosNegMPXDev");
  shot("mpx_posneg_thresholds");
  select("rbHPMPXDev");
  shot("mpx_histogram_pct");

  tab->ShowSubPage("tabPower");
  TCustomSignal* s = host.FindSig(105);
  TAvgPeak* ap = host.FindAP(105);
  for (int i = 0; i < 45; ++i) {
    const double v = 1.5 * std::sin(i / 7.0) - 0.5;
    s->History().AddValue(kDay + i * kSec, v);
    ap->PutValue(v);
  }
  ap->FirstEntry = kDay;
  ap->LastEntry = kDay + 45 * kSec;
  tab->UpdateMPXPowerSignal(true);
  tab->ApplyPowerAutoFit();
  auto powerShot = [&](const char* name) {
    tab->PowerChart()->replotNow();
    QApplication::processEvents();
    tab->PowerChart()->replotNow();
    EXPECT_FALSE(saveSnapshot(*tab, "views", name).empty()) << name;
  };
  powerShot("mpx_power_countdown");
  for (int i = 45; i < 200; ++i) {
    const double v = 1.5 * std::sin(i / 7.0) - 0.5;
    s->History().AddValue(kDay + i * kSec, v);
    ap->PutValue(v);
  }
  ap->FirstValidEntry = kDay + 60 * kSec;
  ap->LastEntry = kDay + 199 * kSec;
  tab->UpdateMPXPowerSignal(true);
  tab->ApplyPowerAutoFit();
  powerShot("mpx_power_valid");
}

}  // namespace mpx_tab_tests
}  // namespace zk::test
