// The FFT and oscilloscope tabs live over the simulated receiver: the tuned
// station's IF spectrum, the MPX spectrum with pilot and RDS, the scope
// triggered on the programme's 1 kHz tone, the debug rows of both signals
// and both printed pages read back by an outside PDF reader.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "support/qt_app.h"
#include "support/shell_run.h"
#include "support/snapshot.h"
#include "tab_host.h"
#include "ui/chart/chart_widget.h"
#include "views/tabs/fft/tab_fft.h"
#include "views/tabs/scope/tab_scope.h"

namespace zk::test {
namespace {

// The raw sample count of a debug row "<name>.SAMPLES", or -1 without one.
int debugRaw(TabHost& host, const std::string& name) {
  for (const auto& [key, value] : host.Core().DebugSignals().Rows()) {
    int raw = -1;
    if (key == name + ".SAMPLES" && std::sscanf(value.c_str(), "Raw=%d", &raw) == 1) return raw;
  }
  return -1;
}

// Highest and median level of the spectrum between two frequencies (kHz).
struct Band {
  double peak = -1e300, median = NAN;
};
Band band(const TCustomSignalHistory& h, double lo, double hi) {
  Band b;
  std::vector<double> ys;
  for (int i = 0; i < h.GetSamplesCount(TSignalType::stRAW); ++i) {
    const auto* s = h.GetSample(i, TSignalType::stRAW);
    if (s->X < lo || s->X > hi || std::isnan(s->Y)) continue;
    ys.push_back(s->Y);
    b.peak = std::max(b.peak, s->Y);
  }
  if (!ys.empty()) {
    std::nth_element(ys.begin(), ys.begin() + ys.size() / 2, ys.end());
    b.median = ys[ys.size() / 2];
  }
  return b;
}

// The rising zero crossings of a trace: indexes where it goes from below 0 to 0 or above.
std::vector<size_t> risingCrossings(const std::vector<double>& y) {
  std::vector<size_t> out;
  for (size_t i = 1; i < y.size(); ++i)
    if (y[i - 1] < 0 && y[i] >= 0) out.push_back(i);
  return out;
}

struct LiveTabs : ::testing::Test {
  LiveTabs() {
    host.resize(1200, 560);
    fft = ui::makeFormPtr<views::TtbFFT>(&host, &host, host.clock());
    scope = ui::makeFormPtr<views::TtbScope>(&host, &host, host.clock());
    for (QWidget* w : {static_cast<QWidget*>(fft.get()), static_cast<QWidget*>(scope.get())})
      w->setGeometry(0, 0, 1200, 560);
    host.Host(app::tbFFT, fft.get());
    host.Host(app::tbScope, scope.get());
    // Shown, so that both redraw at the visible rate.
    host.show();
    host.Start();
    for (int64_t t = 0; t < 5000 && !host.GetAppReady(); t += 50) host.RunFor(50);
    host.RunFor(4000);
  }
  bool app = (qtApp(), true);
  TabHost host;
  ui::FormPtr<views::TtbFFT> fft;
  ui::FormPtr<views::TtbScope> scope;
};

TEST_F(LiveTabs, SpectraScopeDebugRowsAndPrint) {
  ASSERT_TRUE(host.GetDataSettled());
  TsigFFT& sig = host.Models().SigFFT();

  // The IF spectrum of the tuned station: its energy lies within ±100 kHz of 0.
  host.RunFor(1500);
  ASSERT_GT(fft->Spectra(), 3);
  EXPECT_EQ(fft->FFTSource(), dbANT_PCM2f);
  double inside = 0, all = 0;
  const TCustomSignalHistory& h = sig.History();
  for (int i = 0; i < h.GetSamplesCount(TSignalType::stRAW); ++i) {
    const auto* s = h.GetSample(i, TSignalType::stRAW);
    if (std::isnan(s->Y)) continue;
    const double p = std::pow(10.0, s->Y / 10);
    all += p;
    if (std::abs(s->X) <= 100) inside += p;
  }
  EXPECT_GT(inside, 0.95 * all);
  fft->RefreshChart(true);
  fft->Chart()->replotNow();
  EXPECT_TRUE(fft->Chart()->bottomAxis().tickLabels().contains("98.50 MHz"))
      << fft->Chart()->bottomAxis().tickLabels().join("|").toStdString();
  EXPECT_EQ(fft->Chart()->leftAxis().title(), "dBµV");
  saveSnapshot(*fft, "views", "fft_if");

  // The MPX spectrum: the 19 kHz pilot and the 57 kHz RDS subcarrier.
  fft->findChild<QComboBox*>("cbFFTSource")->setCurrentIndex(1);
  EXPECT_EQ(fft->FFTSource(), dbStereoDecoderIN);
  const int before = fft->Spectra();
  host.RunFor(2000);
  ASSERT_GT(fft->Spectra(), before + 3);
  const Band pilot = band(h, 18.9, 19.1), pilotFloor = band(h, 20.5, 22.5);
  EXPECT_GT(pilot.peak, pilotFloor.median + 20) << pilot.peak << " " << pilotFloor.median;
  const Band rds = band(h, 55.5, 58.5), rdsFloor = band(h, 62, 70);
  EXPECT_GT(rds.peak, rdsFloor.median + 10) << rds.peak << " " << rdsFloor.median;
  EXPECT_LT(h.MaxX(), 100.0);
  auto* e1 = fft->findChild<QDoubleSpinBox*>("edMkr1Val");
  auto* e2 = fft->findChild<QDoubleSpinBox*>("edMkr2Val");
  e1->setValue(19.0);
  fft->findChild<QPushButton*>("btnMkr1Set")->click();
  e2->setValue(57.0);
  fft->findChild<QPushButton*>("btnMkr2Set")->click();
  fft->RefreshChart(true);
  fft->Chart()->replotNow();
  ASSERT_EQ(fft->InfoTexts().size(), 3);
  EXPECT_TRUE(fft->InfoTexts()[0].startsWith("Marker1: X=19.000 kHz, Y="))
      << fft->InfoTexts()[0].toStdString();
  EXPECT_TRUE(fft->InfoTexts()[2].startsWith("Delta X:38.000 kHz")) << fft->InfoTexts()[2].toStdString();
  saveSnapshot(*fft, "views", "fft_mpx_markers");
  EXPECT_EQ(debugRaw(host, "FFT"), h.GetSamplesCount(TSignalType::stRAW));

  // The scope on "Left", triggered on the rise of the 1 kHz tone: one period
  // between the markers.
  scope->findChild<QComboBox*>("cbScopeSource")->setCurrentIndex(3);
  scope->findChild<QComboBox*>("cbScopeTrig")->setCurrentIndex(1);
  host.RunFor(1000);
  const views::TScopeTraces& t = scope->LastTraces();
  ASSERT_GT(t.samples, 100);
  EXPECT_EQ(scope->ScopeSource(), dbDmphL);
  EXPECT_GT(t.trigger, 0);
  const std::vector<size_t> up = risingCrossings(t.y1);
  ASSERT_GE(up.size(), 2u);
  scope->findChild<QDoubleSpinBox*>("edMkr1Val")->setValue(0.0);
  scope->findChild<QPushButton*>("btnMkr1Set")->click();
  scope->findChild<QDoubleSpinBox*>("edMkr2Val")->setValue(t.x1[up[0]]);
  scope->findChild<QPushButton*>("btnMkr2Set")->click();
  scope->Chart()->replotNow();
  ASSERT_EQ(scope->InfoTexts().size(), 3);
  double dx = 0, dy = 0;
  ASSERT_EQ(std::sscanf(scope->InfoTexts()[2].toUtf8().constData(), "Delta X:%lf, Delta Y:%lf", &dx, &dy), 2)
      << scope->InfoTexts()[2].toStdString();
  EXPECT_NEAR(dx, 1.0, 1.0 / t.perMs + 0.0005);
  EXPECT_EQ(debugRaw(host, "Scope"), scope->Sig.History().GetSamplesCount(TSignalType::stRAW));

  // The MPX triggered at a level, and the two stereo traces.
  scope->findChild<QComboBox*>("cbScopeSource")->setCurrentIndex(0);
  scope->findChild<QDoubleSpinBox*>("edTrigVal")->setValue(20.0);
  scope->findChild<QPushButton*>("btnTrigSet")->click();
  EXPECT_EQ(scope->TriggerLine()->yValue(), 20.0);
  host.RunFor(1000);
  EXPECT_GE(scope->Trace(1)->yValue(0), 20.0 - 1e-9);
  scope->Chart()->replotNow();
  saveSnapshot(*scope, "views", "scope_mpx_trigger");
  scope->SetScopeSource(dbLRdi);
  scope->findChild<QComboBox*>("cbScopeTrig")->setCurrentIndex(0);
  host.RunFor(1000);
  EXPECT_GT(scope->Trace(2)->count(), 100u);
  scope->Chart()->replotNow();
  saveSnapshot(*scope, "views", "scope_stereo");

  // Frozen: the traces stay while the mark blinks.
  scope->findChild<QPushButton*>("btnFreeze")->click();
  const std::vector<double> kept = scope->Trace(1)->ys();
  std::vector<bool> marks;
  for (int i = 0; i < 15; ++i) {
    host.RunFor(100);
    if (marks.empty() || marks.back() != scope->FreezeMarkShown()) marks.push_back(scope->FreezeMarkShown());
  }
  EXPECT_GE(marks.size(), 3u);
  EXPECT_EQ(scope->Trace(1)->ys(), kept);
  for (int i = 0; i < 10 && !scope->FreezeMarkShown(); ++i) host.RunFor(100);
  scope->Chart()->replotNow();
  saveSnapshot(*scope, "views", "scope_frozen");
  scope->findChild<QPushButton*>("btnFreeze")->click();

  // Both pages printed.
  const std::string file = (snapshotDir("views") / "fft_scope_print.pdf").string();
  host.pdfFile = QString::fromStdString(file);
  host.Print();
  EXPECT_TRUE(host.printed);
  EXPECT_TRUE(host.printErrors.isEmpty()) << host.printErrors.join('\n').toStdString();
  ASSERT_EQ(host.GetPPF()->PageCount(), 2);
  host.Stop();
  if (!haveTool("pdftotext")) GTEST_SKIP() << "poppler-utils not installed";
  const std::string text = run("pdftotext -layout '" + file + "' - 2>&1");
  for (const char* want : {"FFT", "FFT Source:", "Window:", "Average:", "Oscilloscope", "Scope Source:"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

}  // namespace
}  // namespace zk::test
