// The compact band-scan and FFT windows over the recording fake main form:
// the scan's commands and state, the shared settings, the chart's vertical
// range, read-outs and double-click tuning; the FFT window's sources,
// commands, drawing and markers. A synthetic sweep is driven through the
// band-scan model the way the band-scan tab fills it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/nan.h"
#include "data/settings/config_data.h"
#include "data/signal/signal.h"
#include "support/chart_marks.h"
#include "support/fake_main_form.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "support/synthetic_scan.h"
#include "ui/chart/band_chart.h"
#include "ui/control_walk.h"
#include "ui/frames/form_life.h"
#include "views/mini/mini_band_scan.h"
#include "views/mini/mini_fft.h"
#include "views/mini/mini_scan_rules.h"

namespace zk::test {
namespace {

using views::TsmdimBandScan;
using views::TsmdimFFT;

constexpr auto& kStations = kSyntheticStations;

class MiniScanTest : public ::testing::Test {
 protected:
  // The host points at the fixture's own copies of both configs. Windows built from the host
  // therefore see a test's changes to cfg and vis, and the tests can read back what the windows
  // write into them.
  MiniScanTest() {
    host.appConfig = &cfg;
    host.appVisConfig = &vis;
    host.resize(1000, 700);
    // The band-scan tab gives the shared finder its balloon colours.
    ui::SetBalloonColors(model().PeakFinder(), cfg);
  }
  // Each call makes a fresh band-scan window. It is parented to the host and reads time from the
  // shared manual clock, so each test case starts from a window with no earlier state.
  ui::FormPtr<TsmdimBandScan> bandScan() {
    auto w = ui::makeFormPtr<TsmdimBandScan>(&host, &host, clock);
    w->setGeometry(0, 0, 560, 260);
    return w;
  }
  // The FFT window is built the same way and placed below the band-scan one (y 270), so the two
  // never overlap when both are shown.
  ui::FormPtr<TsmdimFFT> fft() {
    auto w = ui::makeFormPtr<TsmdimFFT>(&host, &host, clock);
    w->setGeometry(0, 270, 560, 260);
    return w;
  }
  // Delivers alert flags straight to one window, without going through the host.
  void alert(ui::TMiniWindow& w, TAlertFlagSet flags) { w.AlertForm(flags); }
  // The band-scan model lives in the host, so every window built from it shares the same history
  // and peak finder.
  TsigBandScan& model() { return host.models.SigBandScan(); }
  // Only CmdID is set; every other command field keeps its default value.
  static TBandScanInnerCommand cmd(int id) {
    TBandScanInnerCommand c;
    c.CmdID = id;
    return c;
  }
  // Feeds SyntheticSweep and forwards each command id it emits to the window. With finish false
  // the sweep stops at stopAt and the scan stays running; the default stopAt of 1e9 never cuts a
  // sweep short.
  void sweep(TsmdimBandScan& w, double from, double to, double step, bool finish = true,
             double stopAt = 1e9) {
    SyntheticSweep(
        model(), [&](int id) { w.CheckBSCommand(cmd(id)); }, from, to, step, finish, stopAt);
  }

  // The comma expression runs qtApp() for its side effect. The member is declared before host, so
  // the application exists before any widget is constructed.
  bool app_ = (qtApp(), true);
  // Time moves only when a test advances it, which makes the FFT redraw throttle deterministic.
  ManualClock clock{100000};
  TConfigData cfg = kDefaultConfigData;
  TVisualConfigData vis = kDefaultVisualConfigData;
  FakeMainForm host;
};

// ---- band scan ------------------------------------------------------------

TEST_F(MiniScanTest, StartSendsTheEditsRangeAndStepAndStopSendsCommandThree) {
  // Step is an index into cbScanStep, and -1 means nothing is selected. When sent is empty, the
  // click must send nothing and the scan must stay idle. Worked example: 87.6 to 99.99 MHz with
  // index 1 sends 87600, 99990 and 20.
  struct Case {
    double start, end;
    int step;
    bool emptyStart;
    std::optional<std::array<int32_t, 3>> sent;  // start, stop, step
  } cases[] = {
      {87.5, 108.0, 0, false, {{87500, 108000, 10}}}, {87.6, 99.99, 1, false, {{87600, 99990, 20}}},
      {88.0, 107.9, 2, false, {{88000, 107900, 50}}}, {87.5, 108.0, 0, true, std::nullopt},
      {87.5, 108.0, -1, false, std::nullopt},
  };
  for (const Case& c : cases) {
    auto w = bandScan();
    host.bandScanCommands.clear();
    host.calls.clear();
    auto* start = w->findChild<QDoubleSpinBox*>("edStartFreq");
    w->findChild<QDoubleSpinBox*>("edEndFreq")->setValue(c.end);
    start->setValue(c.start);
    // Clearing the spin box's editor leaves its text empty, and this case expects the start to be
    // refused.
    if (c.emptyStart) start->findChild<QLineEdit*>()->clear();
    w->findChild<QComboBox*>("cbScanStep")->setCurrentIndex(c.step);
    // Setting the edits may log calls, so the log is emptied again to keep only what the click
    // produces.
    host.calls.clear();
    auto* btn = w->findChild<QPushButton*>("btnScanStart");
    btn->click();
    if (!c.sent) {
      EXPECT_TRUE(host.bandScanCommands.empty()) << c.start << " step " << c.step;
      EXPECT_EQ(w->ScanTag(), 0);
      EXPECT_EQ(btn->text(), "Start Scan");
      continue;
    }
    // A start sends exactly one command, with id 0, one sweep to go and the fixed counts and flags
    // checked below.
    ASSERT_EQ(host.bandScanCommands.size(), 1u);
    const TBandScanInnerCommand& s = host.bandScanCommands[0];
    EXPECT_EQ((std::array<int32_t, 3>{s.Start, s.Stop, s.Step}), *c.sent);
    EXPECT_EQ(s.CmdID, 0);
    EXPECT_EQ(s.SweepsRemaining, 1);
    EXPECT_EQ(s.SweepsPerformed, 0);
    EXPECT_EQ(s.FreqCount, 16);
    EXPECT_EQ(s.MeasCount, 6);
    EXPECT_FALSE(s.Wide);
    EXPECT_TRUE(s.Fast);
    EXPECT_EQ(w->ScanTag(), 1);
    EXPECT_EQ(btn->text(), "Stop Scan");
    // The range is shared to the nearest kHz, and the group reloads it.
    EXPECT_EQ(vis.BS_START, (*c.sent)[0]);
    EXPECT_EQ(vis.BS_END, (*c.sent)[1]);
    EXPECT_EQ(vis.BS_STEP, (*c.sent)[2]);
    // The last call the start makes is the share alert asking the group to reload band-scan
    // visuals; the fake host logs the flags as their bit value.
    EXPECT_EQ(host.calls.back(),
              "AlertForm(0,0," + std::to_string(TAlertFlagSet{afgPopulateVisualsBS}.bits()) + ")");
    // A second click on the same button stops the scan with command 3.
    btn->click();
    ASSERT_EQ(host.bandScanCommands.size(), 2u);
    EXPECT_EQ(host.bandScanCommands[1].CmdID, 3);
    EXPECT_EQ(w->ScanTag(), 0);
    EXPECT_EQ(btn->text(), "Start Scan");
  }
}

TEST_F(MiniScanTest, BandScanCommandsSetTheStateAndTheTraces) {
  auto w = bandScan();
  auto* btn = w->findChild<QPushButton*>("btnScanStart");
  ui::TBandChart& ch = *w->Chart();
  // A scan started elsewhere (the tab, a campaign) switches the button too.
  model().History().UpdateValue(90000, 20, false, false);
  // Each row gives a command, the tag and caption expected after it, and whether each trace is
  // visible and empty. Command 0 clears the traces but keeps their visibility, which is why its
  // two rows differ. Command 4 swaps to the smooth trace and ends the scan. Command 7 ends it and
  // leaves both traces empty.
  struct Step {
    int cmd;
    int tag;
    const char* caption;
    bool rawActive, smoothActive;
    bool rawEmpty, smoothEmpty;
  } steps[] = {
      {0, 1, "Stop Scan", true, true, true, true},    {6, 1, "Stop Scan", true, false, false, true},
      {2, 1, "Stop Scan", true, false, false, true},  {4, 0, "Start Scan", false, true, false, false},
      {0, 1, "Stop Scan", false, true, true, true},   {6, 1, "Stop Scan", true, false, false, true},
      {3, 0, "Start Scan", true, false, false, true}, {7, 0, "Start Scan", true, false, true, true},
  };
  for (const Step& s : steps) {
    // Before commands 6 and 2 the history is refilled from 87500 to 90000 in 10 kHz steps (251
    // points), so there is something to draw.
    if (s.cmd == 6 || s.cmd == 2) {
      for (double f = 87500; f <= 90000; f += 10)
        model().History().UpdateValue(f, SyntheticLevel(f), false, false);
    }
    // Peaks are computed before command 4, and after it the smooth trace is expected to hold
    // points.
    if (s.cmd == 4) model().CalcPeaks();
    w->CheckBSCommand(cmd(s.cmd));
    SCOPED_TRACE("command " + std::to_string(s.cmd));
    EXPECT_EQ(w->ScanTag(), s.tag);
    EXPECT_EQ(btn->text(), s.caption);
    EXPECT_EQ(ch.Raw().active(), s.rawActive);
    EXPECT_EQ(ch.Smooth().active(), s.smoothActive);
    EXPECT_EQ(ch.Raw().count() == 0, s.rawEmpty);
    EXPECT_EQ(ch.Smooth().count() == 0, s.smoothEmpty);
    // Command 0 also empties the model itself, not just the drawn traces.
    if (s.cmd == 0) {
      EXPECT_EQ(model().History().GetSamplesCount(TSignalType::stAverage), 0) << "model cleared";
    }
  }
  // Raw points are drawn in MHz.
  w->CheckBSCommand(cmd(0));
  model().History().UpdateValue(98500, 60, false, false);
  model().History().UpdateValue(98510, 61, false, false);
  w->CheckBSCommand(cmd(6));
  ASSERT_EQ(ch.Raw().count(), 2u);
  // 98500 kHz in the history appears as 98.5 on the chart.
  EXPECT_NEAR(ch.Raw().xValue(0), 98.5, 1e-3);
}

// Each case stores a step, starts from a given combo index and checks the index after populating.
// Stored 5 or 10 give index 0, 15 or 20 give index 1 and 50 gives index 2. A stored 100 leaves
// whatever index was selected.
TEST_F(MiniScanTest, PopulateSelectsTheStepAndClampsTheRange) {
  auto w = bandScan();
  auto* step = w->findChild<QComboBox*>("cbScanStep");
  struct Case {
    int32_t stored;
    int before, after;
  } cases[] = {{5, 2, 0}, {10, 2, 0}, {15, 0, 1}, {20, 0, 1}, {50, 0, 2}, {100, 1, 1}, {100, 2, 2}};
  for (const Case& c : cases) {
    step->setCurrentIndex(c.before);
    vis.BS_STEP = c.stored;
    alert(*w, {afgPopulateVisualsBS});
    EXPECT_EQ(step->currentIndex(), c.after) << c.stored;
  }
  // Both ends lie outside the band. After populating they are expected to clamp to 87.0 and 108.0
  // MHz.
  vis.BS_START = 80000;
  vis.BS_END = 110000;
  vis.BS_MKR_Visible = false;
  vis.BS_Mini_Baloons = true;
  vis.BS_Mini_SitDown = false;
  host.calls.clear();
  // The general populate flag reloads the range and the button states, not only the band-scan flag
  // does.
  alert(*w, {afgPopulateVisuals});
  EXPECT_DOUBLE_EQ(w->findChild<QDoubleSpinBox*>("edStartFreq")->value(), 87.0);
  EXPECT_DOUBLE_EQ(w->findChild<QDoubleSpinBox*>("edEndFreq")->value(), 108.0);
  EXPECT_FALSE(w->findChild<QPushButton*>("btnBSMkr")->isChecked());
  EXPECT_FALSE(w->Marker()->active());
  EXPECT_TRUE(w->findChild<QPushButton*>("btnBSBalloons")->isChecked());
  EXPECT_FALSE(w->findChild<QPushButton*>("btnBSBottom")->isChecked());
  EXPECT_TRUE(host.calls.empty()) << "populating shares nothing back";
  // A button the user presses shares its state.
  w->findChild<QPushButton*>("btnBSBottom")->click();
  EXPECT_TRUE(vis.BS_Mini_SitDown);
  EXPECT_EQ(host.calls.back(),
            "AlertForm(0,0," + std::to_string(TAlertFlagSet{afgPopulateVisualsBS}.bits()) + ")");
}

// Sit-down moves the level axis so its bottom is 5 dB under the smallest sample and keeps the 90
// dB span. With a minimum of 12 the axis runs from 7 to 97.
TEST_F(MiniScanTest, SitDownPutsTheSmallestLevelFiveDecibelsAboveTheBottom) {
  auto w = bandScan();
  ui::TBandChart& ch = *w->Chart();
  // No samples: the predefined range.
  w->CheckBSCommand(cmd(0));
  EXPECT_DOUBLE_EQ(ch.leftAxis().minimum(), 0);
  EXPECT_DOUBLE_EQ(ch.leftAxis().maximum(), 90);
  EXPECT_NEAR(ch.bottomAxis().minimum(), 87.0, 1e-4);
  EXPECT_NEAR(ch.bottomAxis().maximum(), 108.0, 1e-4);
  // Three samples, where the middle one is the smallest at 12 and the others are 40.
  for (double f : {90000.0, 90010.0, 90020.0})
    model().History().UpdateValue(f, f == 90010 ? 12 : 40, false, false);
  w->CheckBSCommand(cmd(6));
  EXPECT_DOUBLE_EQ(ch.leftAxis().minimum(), 7);
  EXPECT_DOUBLE_EQ(ch.leftAxis().maximum(), 97) << "the span is kept";
  // Sit-down off: the predefined range again.
  w->findChild<QPushButton*>("btnBSBottom")->click();
  EXPECT_DOUBLE_EQ(ch.leftAxis().minimum(), 0);
  EXPECT_DOUBLE_EQ(ch.leftAxis().maximum(), 90);
}

TEST_F(MiniScanTest, MarkerReadoutAndTopMargin) {
  auto w = bandScan();
  host.show();
  w->show();
  sweep(*w, 87500, 108000, 10);
  ui::TBandChart& ch = *w->Chart();
  struct Case {
    bool mkr;
    double x;
    bool text;
  } cases[] = {{true, 98.5, true}, {false, 98.5, false}, {true, 86.0, false}, {true, 108.5, false}};
  for (const Case& c : cases) {
    // The button toggles, so it is clicked only when its state differs from the case.
    if (w->findChild<QPushButton*>("btnBSMkr")->isChecked() != c.mkr)
      w->findChild<QPushButton*>("btnBSMkr")->click();
    w->Marker()->setPosition(c.x, 0);
    ch.replotNow();
    SCOPED_TRACE(std::to_string(c.mkr) + " at " + std::to_string(c.x));
    EXPECT_EQ(w->Marker()->active(), c.mkr);
    if (c.text) {
      // The expected text uses the smooth trace's value at x, or NaN when ValueInside finds none.
      const double y = views::ValueInside(ch.Smooth(), c.x).value_or(NAN);
      EXPECT_EQ(w->Readout().toStdString(), views::BandMarkerReadout(c.x, y));
      EXPECT_EQ(w->Readout().left(15), "MKR: X=98.50 MH");
      EXPECT_GT(ch.chartMargins().top(), 10);
    } else {
      EXPECT_TRUE(w->Readout().isEmpty());
      EXPECT_EQ(ch.chartMargins().top(), 10);
    }
  }
}

TEST_F(MiniScanTest, DoubleClickTunesToTheNearestPeakOutsideCampaignsAndReplays) {
  auto w = bandScan();
  ui::TBandChart& ch = *w->Chart();
  // No peaks yet.
  emit ch.doubleClicked(98.4, 50);
  EXPECT_TRUE(host.calls.empty());
  sweep(*w, 87500, 108000, 10);
  ASSERT_GT(model().PeakFinder().PeakCount(), 0);
  // The reference is set here so the test can check below that tuning resets it to -1.
  model().PeakFinder().SetCurrXRef(98500);
  // While a campaign or a replay is held, double-clicks tune nothing.
  for (TAlertFlag held : {afgScheduler, afgReplay}) {
    host.heldFlags = {held};
    emit ch.doubleClicked(98.4, 50);
    EXPECT_TRUE(host.calls.empty()) << static_cast<int>(held);
  }
  host.heldFlags = {};
  // 98.44 MHz goes to the finder as 98440 kHz. SetFreq receives the peak's X divided by 10, so a
  // peak at 98500 gives SetFreq(9850).
  emit ch.doubleClicked(98.44, 50);
  const PPeak nearest = model().PeakFinder().FindNearestX(98440);
  ASSERT_NE(nearest, nullptr);
  EXPECT_EQ(
      host.calls,
      (std::vector<std::string>{"SetFreq(" + std::to_string(static_cast<int>(nearest->Value.X / 10)) + ")"}));
  EXPECT_NEAR(nearest->Value.X, 98500, 30);
  EXPECT_EQ(model().PeakFinder().CurrXRef(), -1);
}

TEST_F(MiniScanTest, AlertStepsEnableTheScanControls) {
  auto w = bandScan();
  auto* start = w->findChild<QDoubleSpinBox*>("edStartFreq");
  auto* end = w->findChild<QDoubleSpinBox*>("edEndFreq");
  auto* step = w->findChild<QComboBox*>("cbScanStep");
  auto* btn = w->findChild<QPushButton*>("btnScanStart");
  auto* mkr = w->findChild<QPushButton*>("btnBSMkr");
  // Builds one character per control, in the order start, end, step, button, marker: '1' when
  // ui::OwnEnabled reports it enabled.
  auto state = [&] {
    std::string s;
    for (QWidget* c : std::initializer_list<QWidget*>{start, end, step, btn, mkr})
      s += ui::OwnEnabled(c) ? '1' : '0';
    return s;
  };
  // While a scan runs, only the start/stop button, the fourth character, stays enabled.
  alert(*w, {afgBandScan});
  EXPECT_EQ(state(), "00010") << "only the stop stays";
  alert(*w, {afgBandScanStop});
  EXPECT_EQ(state(), "11111");
  alert(*w, {afgBandAnalyze});
  EXPECT_EQ(state(), "00000");
  // Ending an analysis does not re-enable the controls while the input is MPX. They return only
  // once the input is the antenna again.
  alert(*w, {afgBandAnalyzeStop});
  cfg.TUNER_Source = TTunerSource::tsrcMPX;
  alert(*w, {afgInputChange});
  EXPECT_EQ(state(), "00000");
  cfg.TUNER_Source = TTunerSource::tsrcAntenna;
  alert(*w, {afgInputChange});
  EXPECT_EQ(state(), "11111");
  host.heldFlags = {afgScheduler};
  // During a campaign, a global disable leaves only the marker button enabled.
  alert(*w, {afgGlobalDisable});
  EXPECT_EQ(state(), "00001") << "a campaign keeps the scan controls";
}

TEST_F(MiniScanTest, SyntheticSweepDrawsTracesAxesAndBalloons) {
  auto w = bandScan();
  host.show();
  w->show();
  // The balloon button is clicked so the finished sweep below draws balloons.
  w->findChild<QPushButton*>("btnBSBalloons")->click();
  ui::TBandChart& ch = *w->Chart();
  // Half way: the raw trace grows.
  sweep(*w, 87500, 108000, 10, false, 98000);
  EXPECT_EQ(w->ScanTag(), 1);
  EXPECT_TRUE(ch.Raw().active());
  EXPECT_FALSE(ch.Smooth().active());
  // 87500 to 98000 kHz in 10 kHz steps gives (98000 − 87500) / 10 + 1 = 1051 points.
  EXPECT_EQ(ch.Raw().count(), 1051u);
  w->Marker()->setPosition(94.7, 0);
  ch.replotNow();
  EXPECT_TRUE(model().PeakFinder().BalloonBoxes().empty()) << "no balloons before the smooth trace";
  saveSnapshot(*w, "mini", "band_scan_in_progress");
  // The whole sweep: 2051 points, the smooth trace with a balloon per peak.
  model().Clear();
  sweep(*w, 87500, 108000, 10);
  EXPECT_EQ(w->ScanTag(), 0);
  // The full band gives (108000 − 87500) / 10 + 1 = 2051 raw points.
  EXPECT_EQ(ch.Raw().count(), 2051u);
  EXPECT_FALSE(ch.Raw().active());
  EXPECT_TRUE(ch.Smooth().active());
  EXPECT_GT(ch.Smooth().count(), 0u);
  EXPECT_NEAR(ch.bottomAxis().minimum(), 87.0, 1e-4);
  EXPECT_NEAR(ch.bottomAxis().maximum(), 108.0, 1e-4);
  // The level axis bottom is the smallest level minus 5, the sit-down rule applied at the end of
  // the sweep.
  EXPECT_NEAR(ch.leftAxis().minimum(), model().GetMinY(TMinMaxMode::mmmExtremes) - 5, 1e-4);
  ch.replotNow();
  const int peaks = model().PeakFinder().PeakCount();
  // Each synthetic station is expected to give exactly one peak and one balloon.
  EXPECT_EQ(peaks, static_cast<int>(std::size(kStations)));
  EXPECT_EQ(model().PeakFinder().BalloonBoxes().size(), static_cast<size_t>(peaks));
  EXPECT_FALSE(w->Readout().isEmpty());
  saveSnapshot(*w, "mini", "band_scan_finished");
}

// ---- FFT --------------------------------------------------------------------

std::vector<std::string> items(const QComboBox* c) {
  std::vector<std::string> out;
  for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
  return out;
}

TEST_F(MiniScanTest, FFTSourcesFollowTheInputKeepingTheSelection) {
  auto w = fft();
  auto* src = w->findChild<QComboBox*>("cbFFTSource");
  const std::vector<std::string> all = {"IF", "MPX", "Left", "Right"};
  EXPECT_EQ(items(src), all);
  EXPECT_EQ(src->currentText(), "IF");
  cfg.TUNER_Source = TTunerSource::tsrcMPX;
  // With the MPX input the IF entry is removed, and the selection falls to the first remaining
  // entry.
  alert(*w, {afgInputChange});
  EXPECT_EQ(items(src), (std::vector<std::string>{"MPX", "Left", "Right"}));
  EXPECT_EQ(src->currentText(), "MPX") << "IF went";
  TFFTInnerCommand c;
  c.CmdID = 0;
  // A command selects a source by its buffer id, so dbDmphR selects Right.
  c.Source = dbDmphR;
  w->CheckFFTCommand(c);
  EXPECT_EQ(src->currentText(), "Right");
  cfg.TUNER_Source = TTunerSource::tsrcAntenna;
  alert(*w, {afgInputChange});
  EXPECT_EQ(items(src), all);
  EXPECT_EQ(src->currentText(), "Right") << "kept by its buffer";
  EXPECT_TRUE(host.fftCommands.empty()) << "rebuilding sends nothing";
}

// Each user change sends one command: id 0 carries the source, 1 the window and 2 the average.
// Index 2 of the full list is Left, so dbDmphL is sent.
TEST_F(MiniScanTest, FFTUserChoicesSendCommandsAndTheirReturnAppliesThem) {
  auto w = fft();
  auto* src = w->findChild<QComboBox*>("cbFFTSource");
  auto* win = w->findChild<QComboBox*>("cbFFTWindow");
  auto* avg = w->findChild<QComboBox*>("cbFFTAverage");
  ASSERT_GT(win->count(), 1);
  EXPECT_EQ(avg->currentText(), "Infinity");
  src->setCurrentIndex(2);
  win->setCurrentIndex(1);
  avg->setCurrentIndex(3);
  ASSERT_EQ(host.fftCommands.size(), 3u);
  EXPECT_EQ(host.fftCommands[0].CmdID, 0);
  EXPECT_EQ(host.fftCommands[0].Source, dbDmphL);
  EXPECT_EQ(host.fftCommands[1].CmdID, 1);
  EXPECT_EQ(host.fftCommands[1].Window, 1);
  EXPECT_EQ(host.fftCommands[2].CmdID, 2);
  EXPECT_EQ(host.fftCommands[2].Average, 3);
  // Commands coming back (from the tab, say) select and share.
  const std::string share =
      "AlertForm(0,0," + std::to_string(TAlertFlagSet{afgPopulateVisualsFFT}.bits()) + ")";
  // A returned command applies only its own field: command 0 changes the source and leaves window
  // 1 and average 3 from above. Each command also sets the level title (dB for MPX, dBµV for IF),
  // shares once through AlertForm and writes the visual config.
  struct Case {
    TFFTInnerCommand c;
    const char* source;
    int window, average;
    const char* titleY;
  } cases[] = {{{0, dbStereoDecoderIN, 0, 0}, "MPX", 1, 3, "dB"},
               {{0, dbANT_PCM2f, 0, 0}, "IF", 1, 3, "dBµV"},
               {{1, 0, 0, 0}, "IF", 0, 3, "dBµV"},
               {{2, 0, 0, 1}, "IF", 0, 1, "dBµV"}};
  for (const Case& k : cases) {
    host.calls.clear();
    host.fftCommands.clear();
    w->CheckFFTCommand(k.c);
    SCOPED_TRACE(k.c.CmdID);
    EXPECT_EQ(src->currentText(), k.source);
    EXPECT_EQ(win->currentIndex(), k.window);
    EXPECT_EQ(avg->currentIndex(), k.average);
    EXPECT_EQ(w->Chart()->leftAxis().title(), QString::fromUtf8(k.titleY));
    EXPECT_EQ(host.calls, std::vector<std::string>{share});
    EXPECT_TRUE(host.fftCommands.empty()) << "applying sends nothing";
    EXPECT_EQ(vis.FFT_Source, src->currentData().toInt());
    EXPECT_EQ(vis.FFT_Window, k.window);
    EXPECT_EQ(vis.FFT_Average, k.average);
  }
}

TEST_F(MiniScanTest, FFTDrawsOnlySettledDataAndPlacesItsMarkers) {
  auto w = fft();
  TsigFFT& s = host.models.SigFFT();
  SyntheticSpectrum(s, views::kFFTSources[0]);
  TFFTInnerCommand redraw;
  redraw.CmdID = 3;
  // While the host reports unsettled data, neither showing the window nor command 3 fills the
  // traces.
  host.dataSettled = false;
  host.show();
  w->show();  // redraws itself, but nothing has settled
  EXPECT_EQ(w->MaxSeries()->count(), 0u);
  w->CheckFFTCommand(redraw);
  EXPECT_EQ(w->MaxSeries()->count(), 0u);
  host.dataSettled = true;
  w->CheckFFTCommand(redraw);
  ASSERT_GT(w->MaxSeries()->count(), 0u);
  ASSERT_GT(w->MinSeries()->count(), 0u);
  // Every 50th bin is checked so that the max trace never drops below the min trace.
  for (size_t i = 0; i < std::min(w->MaxSeries()->count(), w->MinSeries()->count()); i += 50)
    EXPECT_GE(w->MaxSeries()->yValue(i), w->MinSeries()->yValue(i)) << i;
  // First drawing: 45 % and 55 % of the predefined X range, the same shares of Y.
  EXPECT_DOUBLE_EQ(w->Marker1()->xValue(), -250 + 0.45 * 500);
  // On the −250 to 250 axis, 45 % is −250 + 225 = −25 and 55 % is −250 + 275 = 25.
  EXPECT_DOUBLE_EQ(w->Marker2()->xValue(), -250 + 0.55 * 500);
  EXPECT_DOUBLE_EQ(w->Chart()->bottomAxis().minimum(), -250);
  EXPECT_DOUBLE_EQ(w->Chart()->leftAxis().minimum(), -20);
  // The predefined level range is −20 to 110, so marker 1 sits at −20 + 0.45 × 130 = 38.5.
  const double y0 = -20, y1 = 110;
  EXPECT_DOUBLE_EQ(w->Marker1()->yValue(), y0 + 0.45 * (y1 - y0));
  // Throttled: a redraw within 100 ms draws nothing.
  SyntheticSpectrum(s, views::kFFTSources[1]);
  w->CheckFFTCommand(redraw);
  // The clock has not moved since the last drawing, so the new source's data is not drawn yet.
  EXPECT_DOUBLE_EQ(w->Chart()->bottomAxis().minimum(), -250);
  // A source change: the next drawing puts marker 1 at 55 %, marker 2 at 45 % of the new view.
  TFFTInnerCommand src{0, dbStereoDecoderIN, 0, 0};
  // A source command sets the flag that moves the markers into the next drawn view.
  w->CheckFFTCommand(src);
  EXPECT_TRUE(w->NeedMarkersIntoView());
  // 101 ms passes the throttle, so this redraw draws and clears the flag.
  clock.advanceMs(101);
  w->CheckFFTCommand(redraw);
  EXPECT_FALSE(w->NeedMarkersIntoView());
  EXPECT_DOUBLE_EQ(w->Chart()->bottomAxis().minimum(), 0);
  EXPECT_DOUBLE_EQ(w->Chart()->bottomAxis().maximum(), 70);
  // On 0 to 70 the markers swap shares: marker 1 at 38.5 and marker 2 at 31.5.
  EXPECT_DOUBLE_EQ(w->Marker1()->xValue(), 0.55 * 70);
  EXPECT_DOUBLE_EQ(w->Marker2()->xValue(), 0.45 * 70);
  // Replay steps draw at once.
  SyntheticSpectrum(s, views::kFFTSources[2]);
  // The min trace is emptied so the replay step can be seen refilling it.
  w->MinSeries()->clear();
  alert(*w, {afgReplayStep});
  EXPECT_GT(w->MinSeries()->count(), 0u);
  // The clear flags empty model and traces.
  alert(*w, {afgFreqChange});
  EXPECT_EQ(w->MinSeries()->count(), 0u);
  EXPECT_EQ(w->MaxSeries()->count(), 0u);
  EXPECT_EQ(s.History().GetSamplesCount(TSignalType::stAverage), 0);
}

// The level axis always fits itself, to the source's usual range; a
// spectrum beyond it is a reading too (an empty channel's IF noise lies
// below -20 dBµV) and widens it to whole fives, so both traces stay on the
// chart. Gaps and minus infinity are no readings: they move no end.
TEST_F(MiniScanTest, FFTLevelAxisHoldsTheSpectrumBeyondItsUsualRange) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    std::function<double(int)> level;  // of bin k of 1024
    double bottom, top;
  };
  // Worked bounds for each case. Noise of −23.2 ± 1.5 reaches −24.7, which widens the bottom to
  // −25. A peak of 20 + 93 = 113 raises the top to 115. Noise of −31 ± 1 reaches −32, giving a
  // bottom of −35, and its NaN and minus-infinity bins are ignored. All NaN keeps −20 to 110.
  const Case cases[] = {
      {"a station inside the range",
       [](int k) { return -12 + 70 * std::exp(-std::pow((k - 512) / 60.0, 2)); }, -20, 110},
      {"an empty channel's noise", [](int k) { return -23.2 + 1.5 * std::sin(k * 0.7); }, -25, 110},
      {"a strong station above it", [](int k) { return 20 + 93 * std::exp(-std::pow((k - 512) / 60.0, 2)); },
       -20, 115},
      {"noise with gaps and bins of minus infinity",
       [&](int k) { return k % 7 == 0 ? kNaN : k % 11 == 0 ? -inf : -31.0 + std::sin(k * 0.7); }, -35, 110},
      {"no reading at all", [](int) { return kNaN; }, -20, 110},
  };
  auto w = fft();
  host.show();
  w->show();
  TsigFFT& s = host.models.SigFFT();
  const views::TFFTSourceDef& def = views::kFFTSources[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.Clear();
    s.SetPredefinedBounds(def.bounds);
    constexpr int n = 1024;
    // The 1024 bins are spread evenly from MinX to MaxX; only the final bin passes true for both
    // flags.
    for (int k = 0; k < n; ++k)
      s.History().UpdateValue(def.bounds.MinX + (def.bounds.MaxX - def.bounds.MinX) * k / (n - 1), c.level(k),
                              k == n - 1, k == n - 1);
    // DrawSpectrum must report that it drew.
    ASSERT_TRUE(w->DrawSpectrum(true));
    w->Chart()->replotNow();
    const ui::ChartAxis& axis = w->Chart()->leftAxis();
    EXPECT_DOUBLE_EQ(axis.minimum(), c.bottom);
    EXPECT_DOUBLE_EQ(axis.maximum(), c.top);
    // Every reading drawn lies on the plot.
    size_t off = 0;
    for (const ui::ChartSeries* trace : {w->MinSeries(), w->MaxSeries()})
      for (size_t i = 0; i < trace->count(); ++i) {
        const double y = trace->yValue(i);
        // Only finite points are counted, so gaps and minus infinity never count as off the plot.
        off += std::isfinite(y) && (y < axis.minimum() || y > axis.maximum());
      }
    EXPECT_EQ(off, 0u) << "of " << w->MinSeries()->count() + w->MaxSeries()->count() << " points";
    EXPECT_EQ(TracesOffTheirAxis(*w->Chart()), std::vector<std::string>{});
    // Only the empty-channel case, the one with the −25 bottom, is saved as a picture.
    if (c.bottom == -25) saveSnapshot(*w, "mini", "fft_if_empty_channel");
  }
}

TEST_F(MiniScanTest, FFTReadoutsAxisLabelAndPictures) {
  auto w = fft();
  // The FFT window draws the IF axis around this tuned frequency, and the tick check below expects
  // a 98.50 MHz label for 9850.
  host.lastFreq = 9850;
  SyntheticSpectrum(host.models.SigFFT(), views::kFFTSources[0]);
  host.show();
  w->show();
  // Advancing 1000 ms moves clear of the redraw throttle.
  clock.advanceMs(1000);
  TFFTInnerCommand redraw;
  redraw.CmdID = 3;
  w->CheckFFTCommand(redraw);
  w->Chart()->replotNow();
  ASSERT_EQ(w->Readouts().size(), 3);
  // First drawing puts the markers at −25 and 25 kHz, so dX is 50 kHz.
  EXPECT_TRUE(w->Readouts()[0].startsWith("M1:-25.000 kHz, ")) << w->Readouts()[0].toStdString();
  EXPECT_TRUE(w->Readouts()[0].endsWith(" dBµV"));
  EXPECT_TRUE(w->Readouts()[1].startsWith("M2:25.000 kHz, "));
  EXPECT_TRUE(w->Readouts()[2].startsWith("dX:50.000 kHz, dY:"));
  // With read-outs shown, the top margin is 20 instead of the plain 10.
  EXPECT_EQ(w->Chart()->chartMargins().top(), 20);
  EXPECT_TRUE(w->Chart()->bottomAxis().tickLabels().contains("98.50 MHz"));
  saveSnapshot(*w, "mini", "fft_if_two_markers");
  // Only marker 2.
  w->findChild<QPushButton*>("btnMKR1")->click();
  EXPECT_FALSE(vis.FFT_MKR1_Visible);
  w->Chart()->replotNow();
  ASSERT_EQ(w->Readouts().size(), 1);
  EXPECT_TRUE(w->Readouts()[0].startsWith("M2:"));
  EXPECT_FALSE(w->Marker1()->active());
  EXPECT_TRUE(w->Marker2()->active());
  // Neither: no text, the plain margin.
  w->findChild<QPushButton*>("btnMKR2")->click();
  w->Chart()->replotNow();
  EXPECT_TRUE(w->Readouts().isEmpty());
  EXPECT_EQ(w->Chart()->chartMargins().top(), 10);
  // The MPX source with both markers.
  for (const char* b : {"btnMKR1", "btnMKR2"}) w->findChild<QPushButton*>(b)->click();
  w->CheckFFTCommand(TFFTInnerCommand{0, dbStereoDecoderIN, 0, 0});
  SyntheticSpectrum(host.models.SigFFT(), views::kFFTSources[1]);
  clock.advanceMs(1000);
  w->CheckFFTCommand(redraw);
  w->Chart()->replotNow();
  // The MPX axis is labelled in kHz from 0, not around the tuned frequency.
  EXPECT_FALSE(w->Chart()->bottomAxis().tickLabels().contains("98.50 MHz"));
  EXPECT_TRUE(w->Chart()->bottomAxis().tickLabels().contains("0 kHz"));
  ASSERT_EQ(w->Readouts().size(), 3);
  EXPECT_TRUE(w->Readouts()[0].endsWith(" dB"));
  saveSnapshot(*w, "mini", "fft_mpx_two_markers");
}

// Each case stores a source, window and average and checks the selection after populating. Sources
// 99, −1 and 30 are not in the list, so IF is selected. Windows 77 and −1 fall to index 0,
// averages −3 and 6 fall to 0, and an average of 5 is kept.
TEST_F(MiniScanTest, FFTStoredValuesOutsideTheListsSelectTheFirstEntry) {
  auto w = fft();
  auto* src = w->findChild<QComboBox*>("cbFFTSource");
  auto* win = w->findChild<QComboBox*>("cbFFTWindow");
  auto* avg = w->findChild<QComboBox*>("cbFFTAverage");
  struct Case {
    int32_t source, window, average;
    const char* srcText;
    int winIndex, avgIndex;
  } cases[] = {{dbDmphL, 1, 2, "Left", 1, 2},
               {99, 77, -3, "IF", 0, 0},
               {-1, -1, 6, "IF", 0, 0},
               {dbStereoDecoderIN, 0, 5, "MPX", 0, 5},
               {30, 0, 5, "IF", 0, 5}};
  for (const Case& c : cases) {
    vis.FFT_Source = c.source;
    vis.FFT_Window = c.window;
    vis.FFT_Average = c.average;
    alert(*w, {afgPopulateVisualsFFT});
    EXPECT_EQ(src->currentText(), c.srcText) << c.source;
    EXPECT_EQ(win->currentIndex(), c.winIndex) << c.window;
    EXPECT_EQ(avg->currentIndex(), c.avgIndex) << c.average;
  }
  // Populating from stored values sends no FFT commands.
  EXPECT_TRUE(host.fftCommands.empty()) << "populating sends nothing";
}

}  // namespace
}  // namespace zk::test
