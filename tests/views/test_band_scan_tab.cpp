// The band scan tab: the scan command and its progress folded into the
// shared model, the end of a scan, balloons and the band info row from RSQ
// records, the peak analysis in virtual time, the alert modes, the settings
// round trip, saving in every type and printing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "core/agc_index.h"
#include "data/settings/config_data.h"
#include "data/settings/inner_commands.h"
#include "data/signal/signal.h"
#include "link/zk2_commands.h"
#include "link/zk2_records.h"
#include "sim/station_table.h"
#include "storage/files/band_data_file.h"
#include "support/balloon_bounds.h"
#include "support/band_chart_squeeze.h"
#include "support/clipped_texts.h"
#include "support/fake_main_form.h"
#include "support/low_controls.h"
#include "support/mini_feeds.h"
#include "support/printed_pages.h"
#include "support/python_runner.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "support/squeezed_controls.h"
#include "support/synthetic_scan.h"
#include "support/temp_dir.h"
#include "tab_host.h"
#include "ui/chart/chart_widget.h"
#include "ui/control_walk.h"
#include "ui/controls/category_panels.h"
#include "ui/dialogs/chooser.h"
#include "ui/frames/form_life.h"
#include "ui/qcolor.h"
#include "views/tabs/band/band_info_form.h"
#include "views/tabs/band/band_rules.h"
#include "views/tabs/band/band_scan_rules.h"
#include "views/tabs/band/tab_band_compare.h"
#include "views/tabs/band/tab_band_scan.h"

namespace zk::test {
namespace {

using views::TPeakAnalysis;
using views::TtbBandScan;

// ------------------------------------------------------------------- rules

TEST(BandScanTabRules, SweepsAndStepItems) {
  struct Case {
    int item, sent, stored;
  };
  for (const Case c : {Case{0, 1, 1}, Case{1, 10, 10}, Case{2, 20, 20}, Case{3, 65535, 1000}}) {
    EXPECT_EQ(views::SweepsToSend(c.item), c.sent) << c.item;
    EXPECT_EQ(views::SweepsToStore(c.item), c.stored) << c.item;
    EXPECT_EQ(views::SweepsItemFor(c.stored), c.item) << c.item;
  }
  EXPECT_EQ(views::SweepsItemFor(25), 3);  // a stored 25 shows "Infinite"
  EXPECT_EQ(views::SweepsItemFor(0), 0);
  EXPECT_EQ(views::SweepsItemFor(15), 2);
  struct Step {
    int khz, item;
  };
  for (const Step s :
       {Step{5, 0}, Step{10, 0}, Step{11, 1}, Step{15, 1}, Step{20, 1}, Step{50, 2}, Step{51, -1}})
    EXPECT_EQ(views::StepItemFor(s.khz), s.item) << s.khz;
}

TEST(BandScanTabRules, ProgressTintScrollShiftAndInfoHeight) {
  // 255 + (c - 255) * 48 / 256, truncated toward zero, per channel.
  EXPECT_EQ(views::ProgressTint(0x000000), 0xD0D0D0u);
  EXPECT_EQ(views::ProgressTint(0xFFFFFF), 0xFFFFFFu);
  EXPECT_EQ(views::ProgressTint(0xFF0000), 0xFFD0D0u);  // blue keeps 255, red and green pale
  EXPECT_EQ(views::ProgressTint(0x000064), 0xD0D0E2u);  // (100 - 255) * 48 / 256 = -29.06 -> -29

  // Half of the 0-80 bar is one span: the curve follows the thumb.
  EXPECT_DOUBLE_EQ(views::ScrollAxisShift(20.0, 30, 40, 0, 80, true), -5.0);
  EXPECT_DOUBLE_EQ(views::ScrollAxisShift(20.0, 30, 40, 0, 80, false), 5.0);
  EXPECT_DOUBLE_EQ(views::ScrollAxisShift(20.0, 30, 30, 0, 80, true), 0.0);
  EXPECT_EQ(views::ScrollRestPosition(0, 80, 20), 30);

  struct Case {
    int tab;
    double ratio;
    int control, want;
  };
  for (const Case c : {Case{600, 3, 40, 200}, Case{600, 0, 40, 200}, Case{600, -1, 40, 200},
                       Case{600, NAN, 40, 200}, Case{600, 1.2, 40, 460}, Case{100, 2, 40, 0}})
    EXPECT_EQ(views::BandInfoPanelHeight(c.tab, c.ratio, c.control), c.want) << c.tab << " " << c.ratio;
  // A chart that needs more than the splitter's minimum keeps it; less
  // never lowers the minimum.
  EXPECT_EQ(views::BandInfoPanelHeight(600, 1.2, 40, 240), 320);
  EXPECT_EQ(views::BandInfoPanelHeight(600, 1.2, 40, 60), 460);
}

// The least height of a band chart: the rows around its plot and a plot
// that holds the tallest of what it must show, with a balloon line above
// the traces where the chart's room allows it.
TEST(BandScanTabRules, TheChartKeepsItsAxesTitlesAndABalloonLine) {
  struct Case {
    const char* name;
    views::TBandChartRoom room;
    int want;
  };
  const Case cases[] = {
      {"the balloon line is the tallest", {80, 30, 37, 41, NAN, 1000}, 121},
      {"the level axis' title is longer", {80, 60, 37, 41, NAN, 1000}, 140},
      {"the logo with its padding is taller", {80, 30, 50, 41, NAN, 1000}, 130},
      {"the whole plot above the traces", {80, 30, 37, 41, 1.0, 1000}, 80 + 42},
      {"a quarter of the plot above the traces", {80, 30, 37, 41, 0.25, 1000}, 80 + 168},
      {"the band info list's room first", {80, 30, 37, 41, 0.25, 200}, 200},
      {"never below the least", {80, 30, 37, 41, 0.25, 100}, 121},
      {"traces up to the top: beside their stations", {80, 30, 37, 41, 0.0, 1000}, 121},
      {"traces above the top", {80, 30, 37, 41, -0.1, 1000}, 121},
  };
  for (const Case& c : cases) EXPECT_EQ(views::BandChartMinimumHeight(c.room), c.want) << c.name;
}

TEST(BandScanTabRules, FoldSkipsFrequenciesWithoutMeasurement) {
  TZK2BandScanBlock b;
  b.Start10k = 8750;
  b.Step10k = 2;
  b.Levels = {10.f, NAN, 30.f};
  const views::TFoldedBlock f = views::FoldBandScanBlock(b);
  ASSERT_EQ(f.points.size(), 2u);
  EXPECT_DOUBLE_EQ(f.points[1].x, 87540);
  EXPECT_DOUBLE_EQ(f.fromKHz, 87500);
  EXPECT_DOUBLE_EQ(f.toKHz, 87540);
}

TEST(BandScanTabRules, AnalysisHoldsEachFrequencyAndPassesOverVanishedOnes) {
  TPeakAnalysis a;
  a.Start({88800, 95700, 98500});
  std::set<double> gone;
  auto exists = [&gone](double f) { return !gone.count(f); };
  std::vector<std::pair<TPeakAnalysis::TAction, double>> got;
  // Ticks every 1000 ms; dwell 4000 ms (observation 3 s + 1 s).
  for (int64_t t = 1000; t <= 14000; t += 1000) {
    if (t == 6000) gone.insert(98500);  // the third peak vanishes while the second is visited
    const auto s = a.Tick(t, 4000, exists);
    got.emplace_back(s.action, s.freqKHz);
    if (s.action == TPeakAnalysis::TAction::Done) break;
  }
  using A = TPeakAnalysis::TAction;
  const std::vector<std::pair<A, double>> want = {{A::Tune, 88800},  {A::Blank, 88800}, {A::Read, 88800},
                                                  {A::Read, 88800},  {A::Read, 88800},  {A::Tune, 95700},
                                                  {A::Blank, 95700}, {A::Read, 95700},  {A::Read, 95700},
                                                  {A::Read, 95700},  {A::Done, 0}};
  EXPECT_EQ(got, want);
}

// ------------------------------------------------------------------- the tab

// A payload of the later layout: m pairs (AGC index, level) per frequency.
std::vector<uint8_t> scanBlock6(uint16_t start10k, uint8_t step10k,
                                const std::vector<std::vector<int8_t>>& levels, uint8_t agc = 0) {
  const size_t m = levels.empty() ? 0 : levels[0].size();
  std::vector<uint8_t> b = {
      uint8_t(start10k & 0xFF), uint8_t(start10k >> 8), step10k, uint8_t(levels.size()), uint8_t(m), 0, 0, 0};
  for (const auto& f : levels)
    for (int8_t l : f) {
      b.push_back(agc);
      b.push_back(static_cast<uint8_t>(l));
    }
  return b;
}

std::vector<uint8_t> scanBlock2(uint16_t start10k, uint8_t step10k, const std::vector<int8_t>& levels) {
  std::vector<uint8_t> b = {
      uint8_t(start10k & 0xFF), uint8_t(start10k >> 8), step10k, uint8_t(levels.size()), 0, 0, 0, 0};
  for (int8_t l : levels) b.push_back(static_cast<uint8_t>(l));
  return b;
}

// Tunes as the program does (the last frequency follows), with an RDS
// collector the test can fill.
class ScanMainForm : public FakeMainForm {
 public:
  void SetFreq(uint16_t f) override {
    FakeMainForm::SetFreq(f);
    lastFreq = f;
    tunes.push_back(f);
  }
  TRDSDataCollector* GetRDSC() override { return rdsc; }
  // The logo as a box of its size in the plot's top-right corner, so that
  // pictures show the curves under it.
  void DrawLogo(QPainter& painter, const QRect& target, int32_t logoType, int32_t a, int32_t s,
                const QRect& padding, const QRect& stretch) override {
    const QRect box(target.right() - stretch.width() - padding.right(), target.top() + padding.top(),
                    stretch.width(), stretch.height());
    FakeMainForm::DrawLogo(painter, box, logoType, a, s, padding, stretch);
  }
  std::vector<int> tunes;
  TRDSDataCollector* rdsc = nullptr;
};

class ScanChooser : public ui::IChooser {
 public:
  std::optional<TColor> ChooseColor(QWidget*, TColor) override { return color; }
  std::optional<QString> ChooseOpenFile(QWidget*, const QString&, const QString&) override { return {}; }
  QStringList ChooseOpenFiles(QWidget*, const QString&, const QString&) override { return open; }
  std::optional<ui::TSaveChoice> ChooseSaveFileTyped(QWidget*, const QString&, const QString& f,
                                                     const QString& name) override {
    filter = f;
    proposed = name;
    return save;
  }
  QStringList open;
  std::optional<TColor> color;
  std::optional<ui::TSaveChoice> save;
  QString filter, proposed;
};

class BandScanTabTest : public ::testing::Test {
 protected:
  BandScanTabTest() {
    cfg = TConfigData{};
    cfg.TUNER_FREQ_MIN = 87500;
    cfg.TUNER_FREQ_MAX = 108000;
    cfg.TUNER_Space = 100;
    cfg.GRAPH_SeriesColorA = 0xFF0000;  // blue
    cfg.GRAPH_SeriesColorB = 0x0000FF;  // red
    cfg.GRAPH_Background = 0xFFFFFF;
    cfg.BLN_InactiveBGColor = 0xFFFFE0;
    cfg.APP_RDSMode = TRDSMode::modeRDS;
    host.appConfig = &cfg;
    host.appVisConfig = &vis;
    host.lastFreq = 9850;
    host.resize(1200, 760);
    tab = ui::makeFormPtr<TtbBandScan>(&host, &host, clock);
    tab->setGeometry(0, 0, 1200, 760);
    tab->SetChooser(&chooser);
    host.GetSigBandScan()->SetPredefinedBounds({87500, 108000, 0, 100});
    alert({afgConfChange});
    host.bandScanCommands.clear();
  }
  void alert(TAlertFlagSet flags) {
    int32_t resE = 0;
    tab->AlertForm(flags, resE, false);
  }
  template <typename T>
  T* find(const char* name) {
    return tab->findChild<T*>(name);
  }
  void command(int id, const std::vector<uint8_t>* data = nullptr, int performed = 0) {
    TBandScanInnerCommand c{};
    c.CmdID = id;
    c.Start = 87500;
    c.Stop = 108000;
    c.Step = 10;
    c.SweepsPerformed = performed;
    if (data) {
      c.Data = data->data();
      c.DataSize = static_cast<int32_t>(data->size());
    }
    tab->CheckBSCommand(c);
  }
  // A scan of 87.5-108 MHz in 100 kHz steps with three stations on a noise floor.
  void scanWithStations() {
    scanBand([](double f, int i) {
      double y = 12 + (i % 3);
      for (auto [sf, sl] : {std::pair{88800.0, 55.0}, std::pair{95700.0, 62.0}, std::pair{103200.0, 48.0}})
        y = std::max(y, sl - std::abs(f - sf) / 25.0);
      return y;
    });
  }
  // A scan of 87.5-108 MHz in 100 kHz steps with the level of each
  // frequency (kHz) and step number.
  void scanBand(const std::function<double(double, int)>& level) {
    command(0);
    std::vector<int8_t> levels;
    for (int i = 0; i <= 205; ++i) levels.push_back(static_cast<int8_t>(std::lround(level(87500 + 100.0 * i, i))));
    for (size_t s = 0; s < levels.size(); s += 16) {
      const std::vector<int8_t> part(levels.begin() + s, levels.begin() + std::min(levels.size(), s + 16));
      const auto b = scanBlock2(static_cast<uint16_t>(8750 + 10 * s), 10, part);
      command(2, &b);
    }
    command(4, nullptr, 1);
  }
  // Every peak named by the analysis (PI D3C2, PS "ZK TEST", observed 1 s),
  // run to its end on the test's clock.
  void analyseNamedBand() {
    named_ = std::make_unique<TRdsFeed>(clock);
    for (int i = 0; i < 2; ++i) named_->PS(0xD3C2, 10, "ZK TEST ");
    host.rdsc = &named_->rdsc;
    find<QSpinBox>("edBSAnTime")->setValue(1);
    find<QPushButton>("btnBSAnalyze")->click();
    for (int i = 0; i < 100 && tab->Analysis().Running(); ++i) {
      clock.advanceMs(1000);
      tab->AnalysisTick();
    }
  }
  std::unique_ptr<TRdsFeed> named_;
  std::vector<double> peakFreqs() {
    std::vector<double> out;
    TCustomPeakFinder& pf = host.GetSigBandScan()->PeakFinder();
    for (int i = 0; i < pf.PeakCount(); ++i) out.push_back(pf.GetPeak(i)->Value.X);
    return out;
  }

  bool app_ = (qtApp(), true);
  ManualClock clock{100000};
  TConfigData cfg;
  TVisualConfigData vis{};
  ScanMainForm host;
  ScanChooser chooser;
  ui::FormPtr<TtbBandScan> tab;
};

// The scan controls at the tab's width in a window of 1024 and of 1600
// pixels: where one row is too short for them they go on in a second row,
// so no caption is cut and no control lies over another; the chart keeps
// the rest of the tab.
TEST_F(BandScanTabTest, ScanControlsShowWholeInNarrowAndWideWindows) {
  for (const int width : {1018, 1594}) {
    SCOPED_TRACE(width);
    host.resize(width, 560);
    tab->setGeometry(0, 0, width, 560);
    host.show();
    QCoreApplication::processEvents();
    QWidget* row = find<QWidget>("pnScanControl");
    ASSERT_NE(row, nullptr);
    const std::vector<std::string> squeezed = test::SqueezedControls(*row);
    EXPECT_TRUE(squeezed.empty()) << ::testing::PrintToString(squeezed);
    EXPECT_LE(row->geometry().right(), tab->width());
    EXPECT_GE(find<QWidget>("Splitter1")->geometry().top(), row->geometry().bottom());
  }
}

TEST_F(BandScanTabTest, StartAndStopSendTheScanCommand) {
  find<QComboBox>("cbSweeps")->setCurrentIndex(3);
  find<QComboBox>("cbScanStep")->setCurrentIndex(2);
  find<QDoubleSpinBox>("edStartFreq")->setValue(88.1);
  find<QPushButton>("btnScanStart")->click();
  ASSERT_EQ(host.bandScanCommands.size(), 1u);
  const TBandScanInnerCommand c = host.bandScanCommands[0];
  EXPECT_EQ(c.CmdID, 0);
  EXPECT_EQ(c.Start, 88100);
  EXPECT_EQ(c.Stop, 108000);
  EXPECT_EQ(c.Step, 50);
  EXPECT_EQ(c.SweepsRemaining, 65535);  // "Infinite"
  EXPECT_EQ(c.SweepsPerformed, 0);
  EXPECT_EQ(c.FreqCount, 16);
  EXPECT_EQ(c.MeasCount, 6);
  EXPECT_FALSE(c.Wide);
  EXPECT_TRUE(c.Fast);
  EXPECT_EQ(find<QPushButton>("btnScanStart")->text(), "Stop Scan");
  find<QPushButton>("btnScanStart")->click();
  ASSERT_EQ(host.bandScanCommands.size(), 2u);
  EXPECT_EQ(host.bandScanCommands[1].CmdID, 3);
  EXPECT_EQ(find<QPushButton>("btnScanStart")->text(), "Start Scan");

  // The stored setting differs from what is sent.
  alert({afgCollectVisuals});
  EXPECT_EQ(vis.BS_SWEEPS, 1000);
}

TEST_F(BandScanTabTest, ProgressCommandsShowTheScan) {
  TBandScanInnerCommand c{};
  c.CmdID = 0;
  c.Start = 90000;
  c.Stop = 100000;
  struct Step {
    int step, item;
  };
  for (const Step s : {Step{10, 0}, Step{15, 1}, Step{50, 2}, Step{100, 2}}) {  // 100 leaves the item
    c.Step = s.step;
    tab->CheckBSCommand(c);
    EXPECT_EQ(find<QComboBox>("cbScanStep")->currentIndex(), s.item) << s.step;
  }
  EXPECT_DOUBLE_EQ(find<QDoubleSpinBox>("edStartFreq")->value(), 90.0);
  EXPECT_DOUBLE_EQ(find<QDoubleSpinBox>("edEndFreq")->value(), 100.0);
  EXPECT_EQ(find<QPushButton>("btnScanStart")->text(), "Stop Scan");
  EXPECT_EQ(tab->ScanInfo().Start, 90000);
  c.CmdID = 1;
  c.SweepsPerformed = 3;
  tab->CheckBSCommand(c);
  EXPECT_EQ(find<QLabel>("lbSweeps")->text(), "3");
  c.CmdID = 3;
  tab->CheckBSCommand(c);
  EXPECT_EQ(find<QPushButton>("btnScanStart")->text(), "Start Scan");
  EXPECT_EQ(ui::TagOf(find<QPushButton>("btnScanStart")), 0);
}

TEST_F(BandScanTabTest, LaterFirmwareBlocksAverageTheSettledMeasurements) {
  command(0);
  // m = 3: all three pairs; m = 6: the first three are left out.
  const auto three = scanBlock6(8750, 1, {{10, 20, 30}, {40, 40, 40}}, 0);
  command(6, &three);
  const auto six = scanBlock6(8760, 1, {{-100, -100, -100, 30, 33, 36}}, 0);
  command(6, &six);
  const double agc = AGCIndexToDB(0);
  TCustomSignalHistory& h = host.GetSigBandScan()->History();
  ASSERT_EQ(h.GetSamplesCount(TSignalType::stAverage), 3);
  EXPECT_NEAR(h.GetSample(0, TSignalType::stAverage)->Y, 20 + agc, 1e-4);
  EXPECT_NEAR(h.GetSample(1, TSignalType::stAverage)->X, 87510, 1e-6);
  EXPECT_NEAR(h.GetSample(2, TSignalType::stAverage)->Y, 33 + agc, 1e-4);
  // Drawn in MHz on the raw curve; the progress band covers the last block in
  // the raw curve's pale tint.
  ASSERT_EQ(tab->RawSeries().count(), 3u);
  EXPECT_NEAR(tab->RawSeries().xValue(2), 87.6, 1e-5);
  EXPECT_TRUE(tab->RawSeries().active());
  EXPECT_FALSE(tab->SmoothSeries().active());
  EXPECT_TRUE(tab->Progress().active());
  EXPECT_NEAR(tab->Progress().start(), 87.6, 1e-9);
  EXPECT_NEAR(tab->Progress().end(), 87.6, 1e-9);
  EXPECT_EQ(ui::FromQColor(tab->Progress().color()), views::ProgressTint(cfg.GRAPH_SeriesColorA));

  // A truncated block is dropped and the scan goes on.
  auto cut = six;
  cut.resize(cut.size() - 1);
  command(6, &cut);
  EXPECT_EQ(tab->DroppedBlocks(), 1);
  EXPECT_EQ(h.GetSamplesCount(TSignalType::stAverage), 3);
  // A second sweep over the same frequencies averages.
  const auto again = scanBlock6(8750, 1, {{30, 30, 30}}, 0);
  command(6, &again);
  EXPECT_GT(h.GetSample(0, TSignalType::stAverage)->Y, 20 + agc + 1);
  EXPECT_LT(h.GetSample(0, TSignalType::stAverage)->Y, 30 + agc);
}

TEST_F(BandScanTabTest, EndOfScanFindsPeaksOrCentresTheLines) {
  // Without samples: the lines go to the middle of the axes.
  tab->Chart()->leftAxis().setMinMax(0, 80);
  tab->Chart()->bottomAxis().setMinMax(90, 100);
  command(0);
  command(4, nullptr, 1);
  EXPECT_DOUBLE_EQ(tab->Ref().yValue(), 40);
  EXPECT_DOUBLE_EQ(tab->Mkr().xValue(), 95);
  EXPECT_EQ(host.GetSigBandScan()->PeakFinder().PeakCount(), 0);
  EXPECT_EQ(find<QLabel>("lbSweeps")->text(), "1");

  scanWithStations();
  EXPECT_FALSE(tab->Progress().active());
  EXPECT_TRUE(tab->SmoothSeries().active());
  const std::vector<double> peaks = peakFreqs();
  for (double f : {88800.0, 95700.0, 103200.0})
    EXPECT_TRUE(std::any_of(peaks.begin(), peaks.end(), [f](double p) { return std::abs(p - f) <= 100; }))
        << f;
  EXPECT_NEAR(tab->Mkr().xValue(), (87500 + 108000) / 2 * 0.001, 1e-6);
  const double mal = host.GetSigBandScan()->PeakFinder().MALRef();
  EXPECT_DOUBLE_EQ(tab->Ref().yValue(), std::isfinite(mal) ? mal : (12 + 62) / 2.0);
  find<QCheckBox>("cbShowRaw")->setChecked(false);
  EXPECT_FALSE(tab->RawSeries().active());
}

TEST_F(BandScanTabTest, BalloonTextsFollowTheBoxes) {
  TPeakInfo id;
  id.PI = 0xD3C2;
  id.PS = "ZK TEST ";
  TPeak p;
  p.Value = {98500.f, 61.3f};
  struct Case {
    bool pi, ps, level, identity;
    std::string want;
  };
  for (const Case& c : {Case{true, true, false, true, "98.50 MHz\r\nD3C2\r\nZK TEST "},
                        Case{true, true, true, false, "98.50 MHz\r\n61.3 dBµV"},
                        Case{false, true, true, true, "98.50 MHz\r\nZK TEST \r\n61.3 dBµV"},
                        Case{true, false, false, true, "98.50 MHz\r\nD3C2"}}) {
    find<QCheckBox>("cbBSPICALL")->setChecked(c.pi);
    find<QCheckBox>("cbBSPS")->setChecked(c.ps);
    find<QCheckBox>("cbBSLevel")->setChecked(c.level);
    p.Info = c.identity ? &id : nullptr;
    EXPECT_EQ(tab->GetPeakBalloonText(p), c.want);
  }
}

TEST_F(BandScanTabTest, RsqOffEveryPeakUpdatesOnlyTheBandInfoRow) {
  scanWithStations();
  TPeak row;
  row.Value = {99000.f, 20.f};
  tab->BIF()->AddPeak(&row);
  TRDSDataCollector rdsc(clock);
  host.rdsc = &rdsc;
  host.stereo = 1;
  const std::vector<double> before = peakFreqs();
  TZK2_RSQ rsq{};
  rsq.RSQ.FREQ = 9900;
  rsq.RSQ.RSSI = 33;
  tab->Do_RSQ(rsq, 0);
  TCustomPeakFinder& pf = host.GetSigBandScan()->PeakFinder();
  EXPECT_EQ(pf.CurrXRef(), 99000);
  for (int i = 0; i < pf.PeakCount(); ++i) EXPECT_EQ(pf.GetPeak(i)->Info, nullptr);
  EXPECT_EQ(peakFreqs(), before);
  const int r = tab->BIF()->FindRow(99000);
  ASSERT_GE(r, 0);
  EXPECT_EQ(tab->BIF()->HighlightedRow(), r);
  ASSERT_NE(tab->BIF()->RowInfo(r), nullptr);
  EXPECT_EQ(tab->BIF()->RowInfo(r)->Stereo, 1);
  EXPECT_FLOAT_EQ(tab->BIF()->RowValue(r).Y, 20.f);  // the level of a row stays

  // On a peak the peak gets the identity.
  rsq.RSQ.FREQ = static_cast<uint16_t>(before.front() / 10);
  tab->Do_RSQ(rsq, 0);
  EXPECT_NE(pf.FindNearestX(before.front(), 0)->Info, nullptr);
}

TEST_F(BandScanTabTest, AnalysisVisitsEachPeakInVirtualTime) {
  scanWithStations();
  const std::vector<double> peaks = peakFreqs();
  ASSERT_GE(peaks.size(), 3u);
  host.calls.clear();
  find<QSpinBox>("edBSAnTime")->setValue(2);  // dwell 3 s
  find<QPushButton>("btnBSAnalyze")->click();
  EXPECT_EQ(find<QPushButton>("btnBSAnalyze")->text(), "Stop Analyze");
  EXPECT_TRUE(host.heldFlags.contains(afgBandAnalyze));
  EXPECT_TRUE(tab->AnalysisTimerActive());
  EXPECT_EQ(tab->BIF()->RowCount(), static_cast<int>(peaks.size()));
  EXPECT_TRUE(std::any_of(host.calls.begin(), host.calls.end(), [](const std::string& c) {
    return c.find("AlertForm") != std::string::npos &&
           c.find(std::to_string(TAlertFlagSet{afgBandAnalyzeStart}.bits())) != std::string::npos;
  }));

  TCustomPeakFinder& pf = host.GetSigBandScan()->PeakFinder();
  // An identity from an earlier visit is blanked in the first second.
  TPeakInfo& old = pf.EnsureInfo(*pf.FindNearestX(peaks[0], 0));
  old.PI = 0x1234;
  old.PS = "OLD";
  auto tick = [&] {
    clock.advanceMs(1000);
    tab->AnalysisTick();
  };
  tick();  // tunes the first peak
  ASSERT_EQ(host.tunes.size(), 1u);
  EXPECT_EQ(host.tunes[0], static_cast<int>(peaks[0] / 10));
  tick();  // first second: blank
  EXPECT_EQ(pf.FindNearestX(peaks[0], 0)->Info->PI, -1);
  EXPECT_EQ(pf.FindNearestX(peaks[0], 0)->Info->PS, "");
  tick();  // reads (no collector: an empty identity)
  tick();
  EXPECT_EQ(host.tunes.size(), 1u);  // held for observation + 1 s
  // Moving REF midway re-finds the peaks: neither a crash nor a skipped station.
  tab->Ref().setPosition(tab->Ref().xValue(), tab->Ref().yValue() - 1);
  tab->Chart()->replotNow();
  tick();
  ASSERT_EQ(host.tunes.size(), 2u);
  EXPECT_EQ(host.tunes[1], static_cast<int>(peaks[1] / 10));
  for (int i = 0; i < 40 && tab->Analysis().Running(); ++i) tick();
  EXPECT_FALSE(tab->Analysis().Running());
  EXPECT_FALSE(tab->AnalysisTimerActive());
  ASSERT_GE(host.tunes.size(), peaks.size() + 1);
  EXPECT_EQ(host.tunes.back(), 9850);  // back to where it started
  EXPECT_FALSE(host.heldFlags.contains(afgBandAnalyze));
  EXPECT_EQ(find<QPushButton>("btnBSAnalyze")->text(), "Start Analyze");
}

TEST_F(BandScanTabTest, DoubleClickTunesTheNearestPeakOutsideReplay) {
  scanWithStations();
  TCustomPeakFinder& pf = host.GetSigBandScan()->PeakFinder();
  const double x = pf.FindNearestX(95600)->Value.X;
  emit tab->Chart()->doubleClicked(95.6, 30);
  ASSERT_EQ(host.tunes.size(), 1u);
  EXPECT_EQ(host.tunes[0], static_cast<int>(x / 10));
  EXPECT_EQ(pf.CurrXRef(), -1);
  host.heldFlags = TAlertFlagSet{afgReplay};
  emit tab->Chart()->doubleClicked(88.7, 30);
  EXPECT_EQ(host.tunes.size(), 1u);
}

TEST_F(BandScanTabTest, PositionFollowsEveryGpsUpdate) {
  command(0);
  const TGPSCoord lat{0, 48, 7, 2, 2800, 'N', {0, 0}}, lon{0, 11, 30, 15, 0, 'E', {0, 0}};
  tab->SetLat(lat);
  tab->SetLon(lon);
  EXPECT_EQ(tab->ScanInfo().Lat.Coord(), lat.Coord());
  EXPECT_EQ(tab->ScanInfo().Lon.Coord(), lon.Coord());
  tab->Chart()->replotNow();
  EXPECT_TRUE(tab->LegendTexts().join(" ").contains("Lat: 48")) << tab->LegendTexts().join(" ").toStdString();
}

TEST_F(BandScanTabTest, ConfChangeStopsScanAndAnalysis) {
  scanWithStations();
  find<QPushButton>("btnBSAnalyze")->click();
  clock.advanceMs(1000);
  tab->AnalysisTick();  // tuned away
  host.bandScanCommands.clear();
  host.calls.clear();
  // The broadcast as the main window sends it: the tab must not broadcast inside it.
  alert({afgConfChange});
  ASSERT_EQ(host.bandScanCommands.size(), 1u);
  EXPECT_EQ(host.bandScanCommands[0].CmdID, 3);
  EXPECT_FALSE(tab->AnalysisTimerActive());
  EXPECT_TRUE(host.heldFlags.contains(afgBandAnalyze));
  QCoreApplication::processEvents();
  EXPECT_FALSE(tab->Analysis().Running());
  EXPECT_FALSE(host.heldFlags.contains(afgBandAnalyze));
  EXPECT_EQ(host.tunes.back(), 9850);
  EXPECT_TRUE(std::any_of(host.calls.begin(), host.calls.end(), [](const std::string& c) {
    return c.find(std::to_string(TAlertFlagSet{afgBandAnalyzeStop}.bits())) != std::string::npos;
  }));
  EXPECT_EQ(find<QPushButton>("btnBSAnalyze")->text(), "Start Analyze");
}

TEST_F(BandScanTabTest, ModesEnableWhatTheyNeed) {
  // The MPX input disables everything; the antenna enables it again.
  cfg.TUNER_Source = TTunerSource::tsrcMPX;
  alert({afgInputChange});
  for (const char* name : {"btnScanStart", "btnSave", "btnPrint", "chBand", "cbBSMkr", "edStartFreq"})
    EXPECT_FALSE(find<QWidget>(name)->isEnabled()) << name;
  EXPECT_FALSE(tab->BIF()->isEnabled());
  EXPECT_FALSE(saveSnapshot(*tab, "views", "bandscan_mpx_input").empty());
  cfg.TUNER_Source = TTunerSource::tsrcAntenna;
  alert({afgInputChange});
  EXPECT_TRUE(find<QWidget>("btnScanStart")->isEnabled());

  // A running scan keeps its stop button and the chart.
  alert({afgBandScan});
  EXPECT_TRUE(find<QWidget>("btnScanStart")->isEnabled());
  EXPECT_TRUE(find<QWidget>("chBand")->isEnabled());
  EXPECT_FALSE(find<QWidget>("btnBSAnalyze")->isEnabled());
  EXPECT_FALSE(find<QWidget>("btnSave")->isEnabled());
  alert({afgBandScanStop});
  EXPECT_TRUE(find<QWidget>("btnSave")->isEnabled());

  // A replay: the scan controls and the band info are off, saving and printing stay.
  host.heldFlags = TAlertFlagSet{afgReplay};
  alert({afgReplay, afgReplayStart});
  EXPECT_FALSE(find<QWidget>("btnScanStart")->isEnabled());
  EXPECT_FALSE(find<QWidget>("btnBSAnalyze")->isEnabled());
  EXPECT_FALSE(tab->BIF()->Tree()->isEnabled());
  EXPECT_TRUE(find<QWidget>("btnSave")->isEnabled());
  EXPECT_TRUE(find<QWidget>("btnPrint")->isEnabled());
  EXPECT_TRUE(find<QWidget>("chBand")->isEnabled());
}

TEST_F(BandScanTabTest, SettingsRoundTripWithClamping) {
  host.show();
  vis.BS_START = 80000;  // below the tuner's band
  vis.BS_END = 120000;
  vis.BS_STEP = 15;
  vis.BS_SWEEPS = 25;
  vis.BS_Observation = 7;
  vis.BS_PeakMode = TPeakFindMode::pfmCustomRef;
  vis.BS_MinPeakHeight = 12;
  vis.BS_ShowRaw = false;
  vis.BS_BLN_PI = false;
  vis.BS_BLN_PS = true;
  vis.BS_BLN_LEVEL = true;
  vis.BS_MKR_Visible = false;
  vis.BS_MKR_Color = 0x00FF00;
  vis.BS_REF_Visible = true;
  vis.BS_REF_Color = 0x123456;
  vis.BS_ZOOM_AutoFit = false;
  vis.BS_ZOOM_Mode = 1;
  vis.BS_Sections = 0b1111111;
  vis.BS_InfoHeight = 4;
  vis.BS_RAW_BAND_ISFILL = true;
  vis.BS_RAW_BAND_FILL = 30;
  vis.BS_SMOOTH_BAND_ISFILL = false;
  vis.BS_SMOOTH_BAND_FILL = 70;
  alert({afgPopulateVisuals});
  EXPECT_DOUBLE_EQ(find<QDoubleSpinBox>("edStartFreq")->value(), 87.5);
  EXPECT_DOUBLE_EQ(find<QDoubleSpinBox>("edEndFreq")->value(), 108.0);
  EXPECT_EQ(find<QComboBox>("cbSweeps")->currentText(), "Infinite");
  EXPECT_EQ(find<QComboBox>("cbScanStep")->currentText(), "20 kHz");
  EXPECT_EQ(tab->RawSeries().transparency(), 70);
  EXPECT_FALSE(tab->Mkr().active());
  EXPECT_TRUE(find<QWidget>("pnBandInfo")->isVisible());

  const TVisualConfigData stored = vis;
  vis = TVisualConfigData{};
  alert({afgCollectVisuals});
  EXPECT_EQ(vis.BS_START, 87500);
  EXPECT_EQ(vis.BS_END, 108000);
  EXPECT_EQ(vis.BS_STEP, 20);
  EXPECT_EQ(vis.BS_SWEEPS, 1000);
  EXPECT_EQ(vis.BS_Observation, 7);
  EXPECT_EQ(vis.BS_PeakMode, stored.BS_PeakMode);
  EXPECT_EQ(vis.BS_MinPeakHeight, 12);
  EXPECT_EQ(vis.BS_ShowRaw, false);
  EXPECT_EQ(vis.BS_BLN_PI, false);
  EXPECT_EQ(vis.BS_BLN_LEVEL, true);
  EXPECT_EQ(vis.BS_MKR_Visible, false);
  EXPECT_EQ(vis.BS_MKR_Color, 0x00FF00u);
  EXPECT_EQ(vis.BS_REF_Color, 0x123456u);
  EXPECT_EQ(vis.BS_ZOOM_AutoFit, false);
  EXPECT_EQ(vis.BS_ZOOM_Mode, 1);
  EXPECT_EQ(vis.BS_Sections, 0b1111111u);
  EXPECT_NEAR(vis.BS_InfoHeight, 4.0, 0.1);
  EXPECT_EQ(vis.BS_RAW_BAND_ISFILL, true);
  EXPECT_EQ(vis.BS_RAW_BAND_FILL, 30);
  EXPECT_EQ(vis.BS_SMOOTH_BAND_FILL, 70);

  // A stored height of 0 or -1 counts as a third; a hidden panel stores none.
  for (double h : {0.0, -1.0}) {
    vis.BS_InfoHeight = h;
    alert({afgPopulateVisuals});
    EXPECT_NEAR(static_cast<double>(tab->height()) / find<QWidget>("pnBandInfo")->height(), 3.0, 0.1) << h;
  }
  vis.BS_Sections = 0;
  alert({afgPopulateVisuals});
  vis.BS_InfoHeight = -7;
  alert({afgCollectVisuals});
  EXPECT_EQ(vis.BS_InfoHeight, -7);
  EXPECT_FALSE(find<QWidget>("pnBandInfo")->isVisible());
}

TEST_F(BandScanTabTest, FillChangeReachesTheOtherBandScanViews) {
  host.calls.clear();
  find<QSpinBox>("edRawBandFill")->setValue(40);
  EXPECT_EQ(vis.BS_RAW_BAND_FILL, 40);
  EXPECT_TRUE(std::any_of(host.calls.begin(), host.calls.end(), [](const std::string& c) {
    return c.find(std::to_string(TAlertFlagSet{afgPopulateVisualsBS}.bits())) != std::string::npos;
  }));
  chooser.color = 0x00AA00;
  find<QPushButton>("sbREF")->click();
  EXPECT_EQ(vis.BS_REF_Color, 0x00AA00u);
  EXPECT_EQ(ui::FromQColor(tab->Ref().pen().color()), 0x00AA00u);
}

TEST_F(BandScanTabTest, ScrollBarsMoveTheAxesByTheSpan) {
  command(0);
  tab->Chart()->bottomAxis().setMinMax(90, 100);
  tab->Chart()->leftAxis().setMinMax(0, 80);
  find<QCheckBox>("cbBSAutoFit")->setChecked(true);
  QScrollBar* h = tab->HorizontalBar();
  h->setValue(h->value() + 10);  // a quarter of the bar: 10 / 40 of the span
  EXPECT_NEAR(tab->Chart()->bottomAxis().minimum(), 87.5, 1e-9);
  EXPECT_NEAR(tab->Chart()->bottomAxis().maximum(), 97.5, 1e-9);
  EXPECT_EQ(h->value(), 30);  // back to rest
  QScrollBar* v = tab->VerticalBar();
  v->setValue(v->value() - 20);
  EXPECT_NEAR(tab->Chart()->leftAxis().minimum(), -40, 1e-9);
  EXPECT_FALSE(find<QCheckBox>("cbBSAutoFit")->isChecked());
}

TEST_F(BandScanTabTest, SavesEveryTypeAndReportsFailures) {
  TempDir dir;
  scanWithStations();
  host.show();
  tab->Chart()->replotNow();
  const QSize size = tab->Chart()->size();
  const char* names[] = {"scan.bmp", "scan.jpg", "scan.png", "scan.svg", "scan.pdf", "scan.bnd"};
  for (int i = 0; i < 6; ++i) {
    chooser.save = ui::TSaveChoice{QString::fromStdString(dir.str(names[i])), i};
    EXPECT_TRUE(tab->SaveClick()) << names[i];
  }
  EXPECT_TRUE(chooser.filter.startsWith("Bitmap Image (*.bmp)|*.bmp|JPEG Image (*.jpg)|*.jpg|PNG Image"));
  EXPECT_TRUE(
      chooser.filter.contains("SVG Image (*.svg)|*.svg|PDF Document (*.pdf)|*.pdf|Band Data (*.bnd)"));
  EXPECT_TRUE(chooser.proposed.startsWith("BandScan_") && chooser.proposed.endsWith(".bmp"));
  EXPECT_TRUE(host.failures.empty()) << host.failures.front();
  auto run = [](const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[512];
      while (fgets(buf, sizeof buf, p)) out += buf;
      if (pclose(p) != 0) out += "FAILED";
    }
    return out;
  };
  const std::string wh = std::to_string(size.width()) + "x" + std::to_string(size.height());
  for (const char* n : {"scan.bmp", "scan.jpg", "scan.png"})
    EXPECT_EQ(run("identify -format '%wx%h' '" + dir.str(n) + "' 2>&1"), wh) << n;
  EXPECT_EQ(run("xmllint --noout '" + dir.str("scan.svg") + "' 2>&1"), "");
  const std::string info = run("pdfinfo '" + dir.str("scan.pdf") + "' 2>&1");
  const size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  EXPECT_EQ(std::stoi(info.substr(pages + 6)), 1) << info;

  files::TBandDataFile back;
  ASSERT_TRUE(back.LoadFromFile(dir.str("scan.bnd")));
  EXPECT_EQ(back.Points(files::brScanPoint).size(), 206u);
  EXPECT_EQ(back.Peaks().scanInfos.at(0).Start, 87500);
  const char* script = R"PY(
import struct, sys, zlib
raw = open(sys.argv[1], 'rb').read()
sig = b'BANDANALYZE4'
body = zlib.decompress(raw[len(sig):])
count, = struct.unpack_from('<I', body, len(sig))
pos = len(sig) + 4
ids = {}
for _ in range(count):
    rid, size = struct.unpack_from('<ii', body, pos)
    pos += 8 + size
    ids[rid] = ids.get(rid, 0) + 1
assert pos == len(body)
print(ids[10], ids[15])
)PY";
  int rc = 0;
  EXPECT_EQ(RunPython(dir.path(), script, {dir.str("scan.bnd")}, rc), "206 1\n");
  EXPECT_EQ(rc, 0);

  // A file that cannot be written is reported and nothing is left behind.
  const std::string bad = dir.str("missing/dir/scan.png");
  for (int i : {2, 5}) {
    chooser.save = ui::TSaveChoice{QString::fromStdString(bad), i};
    EXPECT_FALSE(tab->SaveClick());
  }
  // Through the main window: message form, status bar and system log.
  ASSERT_EQ(host.failures.size(), 2u);
  EXPECT_NE(host.failures[0].find("missing/dir/scan.png"), std::string::npos) << host.failures[0];
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
  chooser.save.reset();
  EXPECT_FALSE(tab->SaveClick());  // cancelled
  EXPECT_EQ(host.failures.size(), 2u);
}

// A station whose PS and RadioText hold characters above 0x7F: the peak
// and its band info row keep the characters as the station sent them, the
// band file holds exactly those bytes, and the list and the balloon show
// them through the code table.
TEST_F(BandScanTabTest, StationTextsAreKeptAsSentAndShownConverted) {
  TempDir dir;
  scanWithStations();
  TRdsFeed feed(clock);
  const std::string ps = "Z\xD9RICH 1";                    // "ZÜRICH 1"
  const std::string rt = "Gr\x99\x8D" "e aus Z\x99rich";  // "Grüße aus Zürich"
  for (int i = 0; i < 2; ++i) feed.PS(0xD3C2, 10, ps);
  feed.RadioText(0xD3C2, 10, rt);
  host.rdsc = &feed.rdsc;
  const float x = 95700.f;
  ASSERT_NE(host.GetSigBandScan()->PeakFinder().FindNearestX(x, 0), nullptr);
  host.lastFreq = static_cast<int>(x / 10);
  TZK2_RSQ rsq{};
  rsq.RSQ.FREQ = static_cast<uint16_t>(x / 10);
  tab->Do_RSQ(rsq, 0);
  find<QPushButton>("btnAdd")->click();  // "Add Tuned Freq"
  const int row = tab->BIF()->FindRow(x);
  ASSERT_GE(row, 0);
  EXPECT_EQ(tab->BIF()->RowInfo(row)->PS, ps);
  EXPECT_EQ(tab->BIF()->RowInfo(row)->RTA, rt);
  const QAbstractItemModel* m = tab->BIF()->Tree()->model();
  EXPECT_EQ(m->index(row, 5).data().toString(), QString::fromUtf8("ZÜRICH 1"));
  EXPECT_EQ(m->index(row, 6).data().toString(), QString::fromUtf8("[A] Grüße aus Zürich "));
  find<QCheckBox>("cbBSPS")->setChecked(true);
  EXPECT_NE(tab->GetPeakBalloonText(*host.GetSigBandScan()->PeakFinder().FindNearestX(x, 0))
                .find("\r\nZÜRICH 1"),
            std::string::npos);

  chooser.save = ui::TSaveChoice{QString::fromStdString(dir.str("station.bnd")), 5};
  ASSERT_TRUE(tab->SaveClick());
  // An outside reader: the PS and RadioText A of every identity, as bytes.
  const char* script = R"PY(
import struct, sys, zlib
raw = open(sys.argv[1], 'rb').read()
body = zlib.decompress(raw[12:])
count, = struct.unpack_from('<I', body, 12)
pos = 16
for _ in range(count):
    rid, size = struct.unpack_from('<ii', body, pos)
    rec = body[pos + 8:pos + 8 + size]
    pos += 8 + size
    if rid != 14:
        continue
    texts, at = [], 7
    for _ in range(3):
        n, = struct.unpack_from('<i', rec, at)
        texts.append(rec[at + 4:at + 4 + n].hex())
        at += 4 + n
    print(texts[0], texts[1])
)PY";
  int rc = 0;
  const std::string out = RunPython(dir.path(), script, {dir.str("station.bnd")}, rc);
  EXPECT_EQ(rc, 0) << out;
  auto hex = [](const std::string& s) {
    std::string h;
    for (unsigned char c : s) h += QString::asprintf("%02x", c).toStdString();
    return h;
  };
  const std::string line = hex(ps) + " " + hex(rt) + "\n";
  EXPECT_EQ(out, line + line);  // the scan peak's and the band info row's
  files::TBandDataFile back;
  ASSERT_TRUE(back.LoadFromFile(dir.str("station.bnd")));
  const auto merged = back.Peaks();
  ASSERT_FALSE(merged.infos.empty());
  for (const auto& info : merged.infos) {
    EXPECT_EQ(info->PS, ps);
    EXPECT_EQ(info->RTA, rt);
  }
}

TEST_F(BandScanTabTest, Snapshots) {
  host.show();
  command(0);
  std::vector<int8_t> levels;
  for (int i = 0; i < 100; ++i)
    levels.push_back(static_cast<int8_t>(15 + (i % 7) + (i > 40 && i < 50 ? 30 : 0)));
  for (size_t s = 0; s < levels.size(); s += 16) {
    const std::vector<int8_t> part(levels.begin() + s, levels.begin() + std::min(levels.size(), s + 16));
    const auto b = scanBlock2(static_cast<uint16_t>(8750 + 10 * s), 10, part);
    command(2, &b);
  }
  tab->Chart()->replotNow();
  EXPECT_FALSE(saveSnapshot(*tab, "views", "bandscan_progress").empty());
  scanWithStations();
  tab->Chart()->replotNow();
  EXPECT_FALSE(tab->LegendTexts().isEmpty());
  EXPECT_TRUE(tab->LegendTexts().front().startsWith("MKR: X="));
  EXPECT_FALSE(saveSnapshot(*tab, "views", "bandscan_done").empty());
  TCustomPeakFinder& pf = host.GetSigBandScan()->PeakFinder();
  const char* names[] = {"ZK ONE  ", "ZK TWO  ", "ZK TEST "};
  for (int i = 0; i < std::min(3, pf.PeakCount()); ++i) {
    TPeakInfo& id = pf.EnsureInfo(*pf.GetPeak(i));
    id.PI = 0xD311 + i;
    id.PS = names[i];
  }
  find<QPushButton>("btnBSAnalyze")->click();
  tab->ShowInfo(true);
  tab->Chart()->replotNow();
  EXPECT_FALSE(saveSnapshot(*tab, "views", "bandscan_analysis").empty());
  find<QPushButton>("btnBSAnalyze")->click();
}

// Stations that reach the top of the chart, stations on the ends of the band
// and stations crowded together, named by the analysis so that each balloon
// carries its frequency, PI, PS and level: every balloon lies inside the
// plot and stands above its own station at the tab's usual size and at
// smaller ones, with the band info shown under the chart; where the room
// above a station is too low its balloon shows fewer lines or none. No
// balloon lies over the trace (a neighbour's peak, its flanks), and none
// shows fewer lines than its room holds, nor a station none beside room
// for its first.
TEST_F(BandScanTabTest, BalloonsAfterTheAnalysisStayInsideThePlot) {
  scanBand([](double f, int) { return StationsLevel(kBalloonStations, f); });
  TCustomPeakFinder& pf = host.GetSigBandScan()->PeakFinder();
  // The strongest stations and those on the ends of the band, and at least
  // two of the crowded ones.
  for (const double khz : {87500.0, 101300.0, 104600.0, 108000.0}) {
    const PPeak p = pf.FindNearestX(khz);
    ASSERT_NE(p, nullptr) << khz;
    EXPECT_EQ(p->Value.X, khz);
  }
  EXPECT_GE(pf.PeakCount(), 6);
  TRdsFeed feed(clock);
  for (int i = 0; i < 2; ++i) feed.PS(0xD3C2, 10, "ZK TEST ");
  host.rdsc = &feed.rdsc;
  for (const char* box : {"cbBSPICALL", "cbBSPS", "cbBSLevel"}) find<QCheckBox>(box)->setChecked(true);
  find<QSpinBox>("edBSAnTime")->setValue(1);
  find<QPushButton>("btnBSAnalyze")->click();
  for (int i = 0; i < 100 && tab->Analysis().Running(); ++i) {
    clock.advanceMs(1000);
    tab->AnalysisTick();
  }
  ASSERT_FALSE(tab->Analysis().Running());
  for (int i = 0; i < pf.PeakCount(); ++i) {
    ASSERT_NE(pf.GetPeak(i)->Info, nullptr) << i;
    EXPECT_EQ(pf.GetPeak(i)->Info->PS, "ZK TEST ") << i;
  }
  tab->ShowInfo(true);
  host.show();
  for (const QSize size : {QSize(1200, 760), QSize(1024, 700), QSize(760, 520)}) {
    SCOPED_TRACE(size.width());
    host.resize(size);
    tab->setGeometry(QRect(QPoint(0, 0), size));
    SettleChart(*tab->Chart());
    if (size.width() > 1000) {
      EXPECT_GE(pf.BalloonBoxes().size() * 3, static_cast<size_t>(pf.PeakCount()) * 2);
    }
    EXPECT_FALSE(pf.BalloonBoxes().empty());
    EXPECT_EQ(BalloonsOutsidePlot(pf, *tab->Chart()), "");
    EXPECT_EQ(BalloonsOverStations(pf), "");
    EXPECT_EQ(BalloonsOverTraces(pf, *tab->Chart()), "");
    EXPECT_EQ(BalloonsShortOfTheirRoom(pf, *tab->Chart()), "");
    EXPECT_EQ(StationsWithoutBalloon(pf, *tab->Chart()), "");
    EXPECT_EQ(BalloonsAcrossStems(pf), "");
    EXPECT_EQ(BalloonsShortenedWithoutSign(pf, *tab->Chart()), "");
  }
  EXPECT_FALSE(saveSnapshot(*tab, "balloons", "band_scan_analysed").empty());
  host.hide();
}

// The band info list dragged up over the chart at 1024 x 700, as far as it
// goes and 50 pixels less, MKR and REF shown: the plot is too low for every
// balloon whole; every station shows at least its frequency where a place
// is left for it (over its peak or beside it), a shortened balloon says
// so, no box lies across a stem or the trace, and the labels of the MKR
// and REF lines and the MKR reading keep their places, clear of the
// balloons.
TEST_F(BandScanTabTest, BalloonsOfALowPlotUnderTheDraggedUpBandInfo) {
  scanBand([](double f, int) { return StationsLevel(kBalloonStations, f); });
  TCustomPeakFinder& pf = host.GetSigBandScan()->PeakFinder();
  analyseNamedBand();
  ASSERT_FALSE(tab->Analysis().Running());
  for (const char* box : {"cbBSMkr", "cbBSRef"}) find<QCheckBox>(box)->setChecked(true);
  tab->ShowInfo(true);
  host.show();
  host.resize(1024, 560);
  tab->setGeometry(0, 0, 1024, 560);
  auto* splitter = find<QSplitter>("Splitter1");
  ASSERT_NE(splitter, nullptr);
  const int top = DragChartPane(*splitter, *tab->Chart());
  for (const int chart : {top, top + 50}) {
    SCOPED_TRACE(chart);
    EXPECT_EQ(DragChartPane(*splitter, *tab->Chart(), chart), chart);
    EXPECT_NE(BalloonsShortened(pf), "");
    EXPECT_FALSE(pf.BalloonBoxes().empty());
    EXPECT_EQ(StationsWithoutBalloon(pf, *tab->Chart()), "");
    EXPECT_EQ(BalloonsShortenedWithoutSign(pf, *tab->Chart()), "");
    EXPECT_EQ(BalloonsAcrossStems(pf), "");
    EXPECT_EQ(BalloonsOverTraces(pf, *tab->Chart()), "");
    EXPECT_EQ(BalloonsOverStations(pf), "");
    EXPECT_EQ(BalloonsOutsidePlot(pf, *tab->Chart()), "");
    // What lies over a box (a balloon, a line's label, the reading); the
    // legend's row against the axis' labels is the axis' matter.
    std::string faults;
    for (const std::string& f : ChartFaults(*tab->Chart()))
      if (f.find("box ") != std::string::npos) faults += f + "\n";
    EXPECT_EQ(faults, "");
  }
  EXPECT_FALSE(saveSnapshot(*tab, "balloons", "band_scan_low_plot").empty());
  host.hide();
}

// The band info list dragged up as far as it goes in the tab of a window
// of 1024 x 700 and of 1600 x 1000, every balloon named by the analysis,
// MKR and REF shown: the splitter stops where the chart keeps its axes, its
// titles and a balloon line above the peaks, where every station shows at
// least its frequency. Nothing lies over the axes' titles and numbers there
// nor further down, and no station is left out beside room for it.
TEST_F(BandScanTabTest, TheBandInfoListDraggedUpStopsWhereTheChartKeepsItsRoom) {
  scanBand([](double f, int) { return StationsLevel(kBalloonStations, f); });
  const TCustomPeakFinder& pf = host.GetSigBandScan()->PeakFinder();
  analyseNamedBand();
  ASSERT_FALSE(tab->Analysis().Running());
  for (const char* box : {"cbBSMkr", "cbBSRef"}) find<QCheckBox>(box)->setChecked(true);
  tab->ShowInfo(true);
  host.show();
  auto* splitter = find<QSplitter>("Splitter1");
  ASSERT_NE(splitter, nullptr);
  ui::ChartWidget& chart = *tab->Chart();
  AtEachBandTabSize(host, *tab, [&](const QSize& size) {
    LookAtTheChartDraggedUp(*splitter, chart, pf, false);
    EXPECT_FALSE(
        saveSnapshot(*tab, "balloons", "band_scan_dragged_up_" + std::to_string(size.width())).empty());
  });
  host.hide();
}

// The MKR reading on the simulated band at 1024 x 700 and 1600 x 1000, the
// band info list open, with the MKR line on the floor between two stations
// (97.50 MHz, between 98.50 and 100.60, between 100.60 and 101.30) or on a
// peak: its box stands clear of the peaks and of the balloons.
TEST_F(BandScanTabTest, TheMkrReadingStandsClearOfPeaksAndBalloons) {
  host.GetSigBandScan()->SetPredefinedBounds({87500, 108000, 0, 90});
  scanBand([](double f, int) { return NarrowStationsLevel(kSimulatedStations, f); });
  find<QCheckBox>("cbBSMkr")->setChecked(true);
  tab->ShowInfo(true);
  host.show();
  AtEachBandTabSize(host, *tab, [&](const QSize& size) {
    LookAtTheMkrReading(tab->Mkr(), *tab->Chart());
    EXPECT_FALSE(saveSnapshot(*tab, "balloons", "band_scan_reading_" + std::to_string(size.width())).empty());
  });
  host.hide();
}

// A band info row the user added for a frequency where the scan found no
// peak (the tuned frequency between stations) has no balloon on the tab;
// saved, it has none in the band comparison either, which lists it all the
// same: the comparison shows the band's balloons as the tab did.
TEST_F(BandScanTabTest, ARowWithoutAPeakHasNoBalloonInTheComparisonEither) {
  scanBand([](double f, int) { return StationsLevel(kBalloonStations, f); });
  TCustomPeakFinder& pf = host.GetSigBandScan()->PeakFinder();
  ASSERT_GE(pf.PeakCount(), 6);
  host.lastFreq = 9120;  // 91.20 MHz: between stations
  ASSERT_EQ(pf.FindNearestX(91200.0, 0), nullptr);
  find<QPushButton>("btnAdd")->click();  // "Add Tuned Freq"
  find<QPushButton>("btnAddPF")->click();  // "Add All from Peak Finder"
  ASSERT_EQ(tab->BIF()->RowCount(), pf.PeakCount() + 1);
  TempDir dir;
  const QString file = QString::fromStdString(dir.str("row.bnd"));
  chooser.save = ui::TSaveChoice{file, 5};
  ASSERT_TRUE(tab->SaveClick());
  auto compare = ui::makeFormPtr<views::TtbBandCompare>(&host, &host);
  int32_t resE = 0;
  compare->AlertForm(TAlertFlagSet{afgConfChange}, resE, false);
  chooser.open = QStringList{file};
  compare->SetChooser(&chooser);
  compare->findChild<QWidget*>("gbBands")->findChild<QPushButton*>("btnAdd")->click();
  ASSERT_EQ(compare->BandCount(), 1);
  EXPECT_EQ(compare->BIF()->RowCount(), pf.PeakCount() + 1) << "the row is listed";
  EXPECT_GE(compare->BIF()->FindRow(91200.f), 0);
  const TCustomPeakFinder& shown = compare->PeakFinder();
  ASSERT_EQ(shown.PeakCount(), pf.PeakCount()) << "a balloon for the row";
  for (int i = 0; i < pf.PeakCount(); ++i) EXPECT_EQ(shown.GetPeak(i)->Value.X, pf.GetPeak(i)->Value.X) << i;
}

// A band saved after the analysis reads alike on the tab and in the band
// comparison: shown with plots of one size, every station shows as many
// lines in the same place on both charts, with the receiver tuned to any
// of its stations (which the file does not know) or to none. The plots are
// low, lower than at 1024 x 700 with the band info list open, so that some
// balloons are shortened.
TEST_F(BandScanTabTest, ABandFileReadsAlikeInTheComparison) {
  scanBand([](double f, int) { return StationsLevel(kBalloonStations, f); });
  TCustomPeakFinder& pf = host.GetSigBandScan()->PeakFinder();
  ASSERT_GE(pf.PeakCount(), 6);
  TRdsFeed feed(clock);
  for (int i = 0; i < 2; ++i) feed.PS(0xD3C2, 10, "ZK TEST ");
  host.rdsc = &feed.rdsc;
  find<QSpinBox>("edBSAnTime")->setValue(1);
  find<QPushButton>("btnBSAnalyze")->click();
  for (int i = 0; i < 100 && tab->Analysis().Running(); ++i) {
    clock.advanceMs(1000);
    tab->AnalysisTick();
    // The receiver's records of the tuned station fill its band info row.
    TZK2_RSQ rsq{};
    rsq.RSQ.FREQ = static_cast<uint16_t>(host.lastFreq);
    tab->Do_RSQ(rsq, 0);
  }
  ASSERT_FALSE(tab->Analysis().Running());
  TempDir dir;
  const QString file = QString::fromStdString(dir.str("alike.bnd"));
  chooser.save = ui::TSaveChoice{file, 5};
  ASSERT_TRUE(tab->SaveClick());
  auto compare = ui::makeFormPtr<views::TtbBandCompare>(&host, &host);
  int32_t resE = 0;
  compare->AlertForm(TAlertFlagSet{afgConfChange}, resE, false);
  chooser.open = QStringList{file};
  compare->SetChooser(&chooser);
  compare->findChild<QWidget*>("gbBands")->findChild<QPushButton*>("btnAdd")->click();
  ASSERT_EQ(compare->BandCount(), 1);
  TCustomPeakFinder& shown = compare->PeakFinder();
  ASSERT_EQ(shown.PeakCount(), pf.PeakCount());

  tab->ShowInfo(true);
  host.show();
  const auto plotOf = [](ui::ChartWidget& c) { return c.plotQRect(); };
  for (int tuned = -1; tuned < pf.PeakCount(); ++tuned) {
    SCOPED_TRACE(tuned);
    // The station tuned to, as the receiver's records mark it.
    pf.SetCurrXRef(tuned < 0 ? -1 : static_cast<int>(pf.GetPeak(tuned)->Value.X));
    tab->setGeometry(0, 0, 1024, 470);
    compare->setGeometry(0, 0, 1024, 470);
    SettleChart(*tab->Chart());
    // The comparison's chart sized so that its plot is the tab's.
    for (int i = 0; i < 4 && plotOf(*compare->Chart()).size() != plotOf(*tab->Chart()).size(); ++i) {
      SettleChart(*compare->Chart());
      const QSize d = plotOf(*tab->Chart()).size() - plotOf(*compare->Chart()).size();
      compare->setGeometry(QRect(QPoint(0, 0), compare->size() + d));
    }
    SettleChart(*compare->Chart());
    SettleChart(*tab->Chart());
    const QRect a = plotOf(*tab->Chart()), b = plotOf(*compare->Chart());
    ASSERT_EQ(a.size(), b.size());
    const auto& here = pf.DrawnBalloons();
    const auto& there = shown.DrawnBalloons();
    ASSERT_EQ(here.size(), there.size());
    int shortened = 0;
    for (size_t i = 0; i < here.size(); ++i) {
      SCOPED_TRACE(here[i].text);
      EXPECT_EQ(there[i].text, here[i].text);
      EXPECT_EQ(there[i].fit.lines, here[i].fit.lines);
      if (here[i].fit.lines < static_cast<int>(here[i].wish.lineWidths.size())) ++shortened;
      if (here[i].fit.lines == 0 || there[i].fit.lines == 0) continue;
      const chart::Rect& h = here[i].fit.box;
      const chart::Rect& t = there[i].fit.box;
      EXPECT_EQ(QRect(h.left - a.left(), h.top - a.top(), h.width(), h.height()),
                QRect(t.left - b.left(), t.top - b.top(), t.width(), t.height()));
    }
    EXPECT_GT(shortened, 0) << "a plot with room for every balloon whole shows no difference";
  }
  host.hide();
}

// The tab in a window of 700 pixels (some 530 high), every category of the
// side panel open, with and without the band info list below: the panel
// scrolls, and each of its controls keeps the height it asks for.
TEST_F(BandScanTabTest, SidePanelScrollsInALowWindowAndKeepsItsControlsHeights) {
  auto* cpg1 = find<ui::TCategoryPanelGroup>("cpg1");
  ASSERT_NE(cpg1, nullptr);
  for (ui::TCategoryPanel* p : cpg1->Panels()) p->SetCollapsed(false);
  host.show();
  for (const bool info : {false, true}) {
    SCOPED_TRACE(info ? "with band info" : "without band info");
    tab->ShowInfo(info);
    host.resize(1018, 530);
    tab->setGeometry(0, 0, 1018, 530);
    QCoreApplication::processEvents();
    EXPECT_EQ(LowControls(*cpg1), std::vector<std::string>{});
    EXPECT_EQ(CutControlTexts(*cpg1), std::vector<std::string>{});
  }
  host.hide();
}

// ------------------------------------------------------------------- with the simulated receiver

std::string runTool(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

class BandScanTabLive : public ::testing::Test {
 protected:
  void SetUp() override {
    h = std::make_unique<TabHost>();
    h->resize(1200, 760);
    tab = ui::makeFormPtr<TtbBandScan>(h.get(), h.get(), h->clock());
    tab->setGeometry(0, 0, 1200, 760);
    h->Host(app::tbBandScan, tab.get());
    h->Start();
    for (int64_t t = 0; t < 10000 && !h->GetAppReady(); t += 50) h->RunFor(50);
    ASSERT_TRUE(h->GetAppReady());
  }
  void TearDown() override {
    if (h) h->Stop();
  }
  bool app_ = (qtApp(), true);
  std::unique_ptr<TabHost> h;
  ui::FormPtr<TtbBandScan> tab;
};

TEST_F(BandScanTabLive, ScanFindsTheStationsAndTheAnalysisNamesThem) {
  tab->findChild<QDoubleSpinBox*>("edStartFreq")->setValue(87.5);
  tab->findChild<QDoubleSpinBox*>("edEndFreq")->setValue(108.0);
  tab->findChild<QComboBox*>("cbScanStep")->setCurrentIndex(0);
  tab->findChild<QComboBox*>("cbSweeps")->setCurrentIndex(0);
  auto* start = tab->findChild<QPushButton*>("btnScanStart");
  start->click();
  EXPECT_EQ(start->text(), "Stop Scan");
  for (int t = 0; t < 600 && start->text() != "Start Scan"; ++t) h->RunFor(100);
  ASSERT_EQ(start->text(), "Start Scan");
  TsigBandScan& sig = *h->GetSigBandScan();
  EXPECT_EQ(sig.History().GetSamplesCount(TSignalType::stAverage), 2051);
  EXPECT_EQ(tab->findChild<QLabel*>("lbSweeps")->text(), "1");
  const int step = std::abs(h->GetAppConfig()->TUNER_Space);

  const std::vector<sim::SignalParams> all = sim::StationTable::Default().All();
  const auto* stations = &all;
  TCustomPeakFinder& pf = sig.PeakFinder();
  std::map<double, const sim::SignalParams*> expected;  // peak frequency -> station
  for (const sim::SignalParams& s : *stations) {
    const double f = s.station.frequencyKHz, level = s.station.levelDbuV;
    const bool shadowed = std::any_of(stations->begin(), stations->end(), [&](const sim::SignalParams& o) {
      return o.station.levelDbuV > level && std::abs(double(o.station.frequencyKHz) - f) < 300;
    });
    if (level < 30 || shadowed) continue;
    PPeak p = pf.FindNearestX(f);
    ASSERT_NE(p, nullptr) << f;
    EXPECT_LE(std::abs(p->Value.X - f), step) << f << " found at " << p->Value.X;
    if (level >= 45) expected[p->Value.X] = &s;
  }
  tab->Chart()->replotNow();
  saveSnapshot(*tab, "views", "bandscan_live_done");

  // The analysis: 5 s of observation per peak (the test station sends its
  // PS among many other groups), ticks of the analysis timer
  // on the chain's clock.
  tab->findChild<QSpinBox*>("edBSAnTime")->setValue(5);
  const int32_t before = h->GetLastFreq();
  tab->findChild<QPushButton*>("btnBSAnalyze")->click();
  ASSERT_TRUE(tab->Analysis().Running());
  for (int i = 0; i < 400 && tab->Analysis().Running(); ++i) {
    h->RunFor(1000);
    tab->AnalysisTick();
  }
  EXPECT_FALSE(tab->Analysis().Running());
  // Back on the frequency tuned before; the RSQ records keep filling the
  // row of that station, with its PS complete again after a few seconds.
  h->RunFor(5000);
  EXPECT_EQ(h->GetLastFreq(), before);
  views::TBandInfoForm& bif = *tab->BIF();
  for (const auto& [x, s] : expected) {
    const int row = bif.FindRow(static_cast<float>(x));
    ASSERT_GE(row, 0) << x;
    ASSERT_NE(bif.RowInfo(row), nullptr) << x;
    EXPECT_EQ(bif.RowInfo(row)->PI, s->station.pi) << x;
    EXPECT_EQ(bif.RowInfo(row)->PS, s->station.ps) << x;
  }
  // The named stations' balloons, with every line they can have, inside the plot.
  for (const char* box : {"cbBSPICALL", "cbBSPS", "cbBSLevel"}) tab->findChild<QCheckBox*>(box)->setChecked(true);
  h->show();
  SettleChart(*tab->Chart());
  EXPECT_EQ(pf.BalloonBoxes().size(), static_cast<size_t>(pf.PeakCount()));
  EXPECT_EQ(BalloonsOutsidePlot(pf, *tab->Chart()), "");
  EXPECT_EQ(BalloonsOverStations(pf), "");
  EXPECT_EQ(BalloonsOverTraces(pf, *tab->Chart()), "");
  EXPECT_EQ(BalloonsShortOfTheirRoom(pf, *tab->Chart()), "");

  std::vector<std::string> balloons;
  for (int i = 0; i < pf.PeakCount(); ++i) balloons.push_back(tab->GetPeakBalloonText(*pf.GetPeak(i)));

  // Saved as band data and added to a band comparison: its list reads as
  // the tab's, row by row and column by column, and its balloons are given
  // the texts the tab's had (PI, PS and level).
  TempDir dir;
  const QString bnd = QString::fromStdString(dir.str("analysed.bnd"));
  QString error;
  ASSERT_TRUE(tab->SaveAs(bnd, 5, &error)) << error.toStdString();
  {
    auto compare = ui::makeFormPtr<views::TtbBandCompare>(h.get(), h.get());
    int32_t resE = 0;
    compare->AlertForm(TAlertFlagSet{afgConfChange}, resE, false);
    ScanChooser open;
    open.open = QStringList{bnd};
    compare->SetChooser(&open);
    compare->findChild<QWidget*>("gbBands")->findChild<QPushButton*>("btnAdd")->click();
    ASSERT_EQ(compare->BandCount(), 1);
    views::TBandInfoForm& loaded = *compare->BIF();
    const auto cells = [](views::TBandInfoForm& list, int row) {
      QStringList t;
      const QAbstractItemModel* m = list.Tree()->model();
      for (int c = 0; c < m->columnCount(); ++c) t << m->index(row, c).data().toString();
      return t.join(" | ").toStdString();
    };
    ASSERT_EQ(loaded.RowCount(), bif.RowCount());
    for (int row = 0; row < bif.RowCount(); ++row) {
      const int there = loaded.FindRow(bif.RowValue(row).X);
      ASSERT_GE(there, 0) << bif.RowValue(row).X;
      EXPECT_EQ(cells(loaded, there), cells(bif, row));
    }
    compare->findChild<QCheckBox*>("cbBlnLevel")->setChecked(true);
    TCustomPeakFinder& shown = compare->PeakFinder();
    ASSERT_EQ(shown.PeakCount(), pf.PeakCount());
    for (int i = 0; i < shown.PeakCount(); ++i) {
      const TPeak* p = shown.GetPeak(i);
      const TPeak* own = pf.FindNearestX(p->Value.X, 0);
      ASSERT_TRUE(own && own->Value.X == p->Value.X) << p->Value.X;
      EXPECT_EQ(compare->GetPeakBalloonText(*p), tab->GetPeakBalloonText(*own));
    }
  }

  // Printed from the tab of a window of 1024 x 700 with its band info list
  // open, where the chart has some 780 x 340 pixels and its balloons lack
  // the room for every line: paper, which no hint can show more on, has
  // the chart laid out for the page, every station's balloon whole, and
  // every element of every page right below the one before it.
  tab->ShowInfo(true);
  h->resize(1018, 515);
  tab->setGeometry(0, 0, 1018, 515);
  SettleChart(*tab->Chart());
  h->Print();
  TPrintPreviewForm1& ppf = *h->GetPPF();
  ASSERT_GE(ppf.PageCount(), 2);
  const auto* printed = dynamic_cast<const TPPCChart*>(ppf.GetPage(0)->GetComp(2));
  ASSERT_NE(printed, nullptr);
  EXPECT_EQ(BalloonTextsLeftOut(SnapshotMarks(*printed), balloons), "");
  for (int page = 0; page < ppf.PageCount(); ++page) {
    const TPageFrame f = DrawPrintedPage(ppf, page);
    EXPECT_EQ(ElementsBelowTheirPlace(*ppf.GetPage(page), f, "page " + std::to_string(page + 1)), "");
  }

  // Into a PDF: the scan page, then the band info pages.
  if (runTool("command -v pdftotext").empty()) GTEST_SKIP() << "pdftotext missing";
  h->pdfFile = QString::fromStdString(dir.str("scan.pdf"));
  h->Print();
  EXPECT_TRUE(h->printed);
  EXPECT_TRUE(h->printErrors.isEmpty()) << h->printErrors.join('\n').toStdString();
  const std::string text = runTool("pdftotext -layout '" + dir.str("scan.pdf") + "' - 2>&1");
  for (const char* want :
       {"BandScan", "Scan at:", "87.50 MHz - 108.00 MHz", "Step:", "10 kHz", "Band Info - page 1"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

// The band info's mode of a station is its own: the receiver's stereo state
// is taken once the tuned station's pilot has been measured, never the state
// left from the station tuned before (a mono station after the analysis
// made the tuned stereo one read "Mono" for the first seconds back on it).
TEST_F(BandScanTabLive, TheModeOfEachStationIsItsOwnThroughTheAnalysisAndAfter) {
  tab->findChild<QDoubleSpinBox*>("edStartFreq")->setValue(98.0);
  tab->findChild<QDoubleSpinBox*>("edEndFreq")->setValue(107.5);
  auto* start = tab->findChild<QPushButton*>("btnScanStart");
  start->click();
  for (int t = 0; t < 600 && start->text() != "Start Scan"; ++t) h->RunFor(100);
  ASSERT_EQ(start->text(), "Start Scan");
  // Back on 98.5 with its own measurement before the analysis starts.
  h->RunFor(4000);
  ASSERT_EQ(h->GetLastFreq(), 9850);
  views::TBandInfoForm& bif = *tab->BIF();
  const sim::StationTable& stations = *h->Chain().Device().Stations();
  auto mode = [&](int row) { return bif.Tree()->model()->index(row, 2).data().toString().toStdString(); };
  // Once a row has read its station's mode it never reads another; a mono
  // station never reads "Stereo".
  std::set<int> measured;
  std::string wrong;
  auto check = [&](const char* when) {
    for (int row = 0; row < bif.RowCount(); ++row) {
      const auto st = stations.At(uint32_t(bif.RowValue(row).X));
      if (!st || !bif.RowInfo(row)) continue;
      const int kHz = int(st->station.frequencyKHz);
      const std::string own = st->station.stereo ? "Stereo" : "Mono";
      const std::string now = mode(row);
      if (now == own) measured.insert(kHz);
      const std::string fault = std::to_string(kHz) + " kHz read " + now + " " + when + "; ";
      if (now != own && (measured.count(kHz) || now == "Stereo") && wrong.find(fault) == std::string::npos)
        wrong += fault;
    }
  };
  tab->findChild<QPushButton*>("btnBSAnalyze")->click();
  ASSERT_TRUE(tab->Analysis().Running());
  for (int i = 0; i < 400 && tab->Analysis().Running(); ++i) {
    for (int step = 0; step < 10; ++step) {
      h->RunFor(100);
      check("in the analysis");
    }
    tab->AnalysisTick();
  }
  ASSERT_FALSE(tab->Analysis().Running());
  EXPECT_GE(measured.size(), 5u);
  EXPECT_TRUE(measured.count(106900)) << "the mono station";
  // Back on 98.5, also while its data settle.
  for (int step = 0; step < 50; ++step) {
    h->RunFor(100);
    check("back on the tuned station");
  }
  EXPECT_EQ(h->GetLastFreq(), 9850);
  EXPECT_EQ(wrong, "");
  EXPECT_EQ(mode(bif.FindRow(98500.f)), "Stereo");
}

TEST_F(BandScanTabLive, AnEmptyScanPrintsOnlyTheBandInfo) {
  if (runTool("command -v pdftotext").empty()) GTEST_SKIP() << "pdftotext missing";
  TPeak p;
  p.Value = {98500.f, 40.f};
  tab->BIF()->AddPeak(&p);
  TempDir dir;
  h->pdfFile = QString::fromStdString(dir.str("empty.pdf"));
  h->Print();
  EXPECT_TRUE(h->printed);
  const std::string text = runTool("pdftotext -layout '" + dir.str("empty.pdf") + "' - 2>&1");
  EXPECT_NE(text.find("Band Info - page 1"), std::string::npos) << text;
  EXPECT_EQ(text.find("Scan at:"), std::string::npos) << text;
}

}  // namespace
}  // namespace zk::test
