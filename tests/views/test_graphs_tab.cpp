// The graphs tab against a recording main window: its rules, the signal
// list, what a redraw draws, freeze, clearing, and its view settings.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <cmath>

#include "data/settings/config_data.h"
#include "link/zk2_records.h"
#include "store_main_form.h"
#include "support/qt_app.h"
#include "ui/chart/chart_routines.h"
#include "ui/chart/chart_widget.h"
#include "ui/controls/category_panels.h"
#include "ui/qcolor.h"
#include "views/tabs/graphs/graphs_rules.h"
#include "views/tabs/graphs/tab_graphs.h"

namespace zk::test {
namespace {

using views::TtbGraphs;

// Each position counts ten seconds, and whole days drop out of the label: 7 is 70 s, " 1 min 10
// sec"; 366 is 3660 s, " 1 hour 1 min"; 8640 is exactly 86400 s and prints nothing, so 8647 reads
// like 7.
TEST(GraphsTabRules, XSpanLabels) {
  struct Case {
    int position;
    const char* text;
  } cases[] = {{6, " 1 min"},
               {7, " 1 min 10 sec"},
               {360, " 1 hour"},
               {1, " 10 sec"},
               {720, " 2 hours"},
               {366, " 1 hour 1 min"},
               {8640, ""},  // a day wraps to nothing
               {8647, " 1 min 10 sec"},
               {0, ""}};
  for (const Case& c : cases) EXPECT_EQ(views::XSpanLabel(c.position), c.text) << c.position;
}

// The period moves in 100 ms steps: up when the last draw took more than a twentieth of it, down
// otherwise, never under 100. With 300 ms and a 16 ms draw, 16 > 15, so it becomes 400.
TEST(GraphsTabRules, DrawPeriodFollowsTheTwentiethBudget) {
  EXPECT_EQ(views::NextDrawPeriod(100, 6), 200);  // 6 ms > 100 / 20
  EXPECT_EQ(views::NextDrawPeriod(200, 5), 100);  // 5 ms <= 200 / 20
  EXPECT_EQ(views::NextDrawPeriod(100, 5), 100);  // never below 100
  EXPECT_EQ(views::NextDrawPeriod(100, 0), 100);
  EXPECT_EQ(views::NextDrawPeriod(300, 16), 400);
}

TEST(GraphsTabRules, AutoFitZoom) {
  const double inf = INFINITY;
  // The bounds are MinX, MaxX, MinY, MaxY; an empty window gives no zoom.
  EXPECT_FALSE(views::AutoFitZoom(0, views::EmptyMinMax()));
  EXPECT_FALSE(views::AutoFitZoom(1, {1.0, 2.0, inf, -inf}));  // extremes unknown
  // Mode 0 needs only a known X range: it sets a fixed Y range although both Y extremes here are
  // unknown.
  const auto p = views::AutoFitZoom(0, {1.0, 2.0, inf, -inf});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->MinY, -50.0);
  EXPECT_EQ(p->MaxY, 130.0);
  const auto e = views::AutoFitZoom(1, {10.0, 30.0, -5.0, 15.0});
  ASSERT_TRUE(e);
  // Mode 1 widens each axis by 5 % of its span: X 10..30 spans 20, so 1 at each end gives 9..31; Y
  // -5..15 likewise gives -6..16.
  EXPECT_DOUBLE_EQ(e->MinX, 9.0);
  EXPECT_DOUBLE_EQ(e->MaxX, 31.0);
  EXPECT_DOUBLE_EQ(e->MinY, -6.0);
  EXPECT_DOUBLE_EQ(e->MaxY, 16.0);
  // A NaN bound gives no zoom even in mode 0.
  EXPECT_FALSE(views::AutoFitZoom(0, {NAN, 2.0, 0, 1}));
}

// A tab shown in a recording main window, wired to its signal store, with a manual clock so that
// the throttling can be stepped exactly.
class GraphsTabTest : public ::testing::Test {
 protected:
  GraphsTabTest() {
    host.resize(900, 500);
    tab = ui::makeFormPtr<TtbGraphs>(&host, nullptr, clock);
    tab->setGeometry(0, 0, 900, 500);
    tab->SetSignalStore(&host.store);
    // Registering the tab as a push target is what lets DSP data added to the store reach the
    // tab's averagers, as the unchecking test checks.
    host.store.AddPushTarget(tab.get());
    host.show();  // a hidden tab redraws only at the hidden rate
  }
  // The shell's configuration broadcast: the store gets its histories, then the tab hears of it.
  void conf() {
    host.store.ApplyDefinitions(host.defs);
    tab->AlertForm(TAlertFlagSet{afgConfChange});
  }
  QListWidget* list() { return tab->findChild<QListWidget*>("clbSigs"); }
  // Linear search by the id kept in UserRole; null when the definition has no item, such as one
  // that is not Visible.
  QListWidgetItem* item(int id) {
    for (int i = 0; i < list()->count(); ++i)
      if (list()->item(i)->data(Qt::UserRole).toInt() == id) return list()->item(i);
    return nullptr;
  }
  // n samples, one a second, ending now, in the history and the averager of id.
  void feed(int id, int n, double y0 = 10.0) {
    // FindSig is null until conf() has run, so feed needs conf() first.
    TCustomSignal* s = tab->FindSig(id);
    for (int i = 0; i < n; ++i) {
      // The values cycle through y0..y0+6, which is why the window's Y extremes come out as 10 and
      // 16 for the default y0.
      tab->FindAP(id)->PutValue(y0 + i % 7);
      // X is a date-time in days, one second being 1/86400; t_ carries over between calls, so a
      // second feed continues after the first instead of overlapping it.
      s->History().AddValue(kDay + (t_ + i) / 86400.0, y0 + i % 7);
    }
    t_ += n;
  }
  ui::ChartSeries* series(int id) { return ui::GetSeriesByTag(*tab->Chart(), id, false); }

  static constexpr double kDay = 45800.5;
  // Members are built in declaration order, so this comma expression runs qtApp() before the clock
  // and the widget host are constructed.
  bool app_ = (qtApp(), true);
  ManualClock clock{1000};
  StoreMainForm host{clock, false};
  ui::FormPtr<TtbGraphs> tab;
  int t_ = 0;
};

TEST_F(GraphsTabTest, ControlsCarryTheirNamesAndStartAsTheFormSays) {
  for (const char* name :
       {"chGraphs", "cpg1", "cpSignal", "cpZoom", "cpPrint", "clbSigs", "cbAutoFit", "cbZoomMode", "tbXSpan",
        "lbXSpan", "btnSpanYM", "btnSpanYP", "btnFreeze", "btnPrint", "btnHideOpts"})
    EXPECT_NE(tab->findChild<QWidget*>(name), nullptr) << name;
  auto* x = tab->findChild<QSlider*>("tbXSpan");
  EXPECT_EQ(x->minimum(), 1);
  // 18 positions of ten seconds make at most three minutes by default.
  EXPECT_EQ(x->maximum(), 18);
  EXPECT_EQ(x->value(), 6);
  EXPECT_EQ(tab->findChild<QComboBox*>("cbZoomMode")->currentIndex(), 1);
  EXPECT_TRUE(tab->findChild<QCheckBox*>("cbAutoFit")->isChecked());
  EXPECT_EQ(tab->Chart()->chartTag(), 5);
  // The draw period starts at its floor of 100 ms.
  EXPECT_EQ(tab->DrawPeriod(), 100);
}

TEST_F(GraphsTabTest, TheSignalListIsBuiltOnTheConfigurationBroadcast) {
  // Before the broadcast the averagers exist but neither the store nor the tab holds histories.
  EXPECT_EQ(tab->FindSig(104), nullptr);
  EXPECT_EQ(host.FindSig(100), nullptr);
  EXPECT_NE(host.FindAP(100), nullptr);
  // Only the MPX unit changes, so MPX reads "[%]" while the pilot keeps kHz.
  host.cfg.APP_MPXUnits = TMPXUnit::mpxuPERC;
  FindVisualValue(&host.defs, 110)->Visible = 0;
  FindVisualValue(&host.defs, 109)->SigVisible = 0;
  conf();
  for (const auto& d : host.defs) EXPECT_NE(host.FindSig(d.ID), nullptr) << d.ID;
  EXPECT_EQ(item(110), nullptr);  // not visible: no item, but a history
  ASSERT_NE(item(104), nullptr);
  EXPECT_EQ(item(104)->text(), "MPX [%]");
  EXPECT_EQ(item(106)->text(), "Pilot [kHz]");
  EXPECT_EQ(item(109)->checkState(), Qt::Unchecked);
  EXPECT_EQ(item(104)->checkState(),
            FindVisualValue(&host.defs, 104)->SigVisible ? Qt::Checked : Qt::Unchecked);
  EXPECT_EQ(series(104)->color(), ui::ToQColor(FindVisualValue(&host.defs, 104)->Color));
  // The list's order is the definitions' order.
  int last = -1;
  for (int i = 0; i < list()->count(); ++i) {
    const int id = list()->item(i)->data(Qt::UserRole).toInt();
    // The definition's index, from its pointer's distance to the start of the definitions.
    const int at = int(FindVisualValue(&host.defs, id) - host.defs.data());
    EXPECT_GT(at, last);
    last = at;
  }
}

TEST_F(GraphsTabTest, UncheckingHidesTheSeriesAndStoresSigVisible) {
  conf();
  item(104)->setCheckState(Qt::Checked);
  feed(104, 30);
  clock.advanceMs(1000);
  tab->RefreshGraphs(true);
  EXPECT_TRUE(series(104)->active());
  EXPECT_EQ(FindVisualValue(&host.defs, 104)->SigVisible, 1);
  // Unchecking writes SigVisible at once, without waiting for a redraw.
  item(104)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(FindVisualValue(&host.defs, 104)->SigVisible, 0);
  clock.advanceMs(1000);
  // One second is past the 100 ms draw period, so this unforced refresh runs.
  tab->RefreshGraphs(false);
  EXPECT_FALSE(series(104)->active());
  // The averager goes on being fed.
  TDataBuffer b{};
  // A stereo decoder buffer goes through the store to the 104 averager although its series is
  // hidden.
  initDataBuffer(b, dbStereoDecoderIN);
  b.VMax = 0.5f;
  const int before = tab->FindAP(104)->AvgCount();
  host.store.AddDSPStatData(b);
  EXPECT_EQ(tab->FindAP(104)->AvgCount(), before + 1);
}

TEST_F(GraphsTabTest, ARedrawDrawsOnlyTheWindowAndIsThrottled) {
  conf();
  item(104)->setCheckState(Qt::Checked);
  feed(104, 180);  // three minutes, one sample a second
  clock.advanceMs(1000);
  const int before = tab->RedrawCount();
  tab->RefreshGraphs(false);
  EXPECT_EQ(tab->RedrawCount(), before + 1);
  // Position 6: the last minute (and the sample just before it).
  EXPECT_GE(series(104)->count(), 60u);
  EXPECT_LE(series(104)->count(), 62u);
  EXPECT_NEAR((tab->MM().MaxX - tab->MM().MinX) * 86400.0, 60.0, 1.01);
  EXPECT_EQ(tab->MM().MinY, 10.0);
  EXPECT_EQ(tab->MM().MaxY, 16.0);
  // Extremes auto-fit: 5 % beyond the data at both ends.
  EXPECT_NEAR(tab->Chart()->leftAxis().minimum(), 10.0 - 0.3, 1e-9);
  EXPECT_NEAR(tab->Chart()->leftAxis().maximum(), 16.0 + 0.3, 1e-9);
  // The clock has not moved, so the throttle skips this one.
  tab->RefreshGraphs(false);  // within drawPeriod of the last
  EXPECT_EQ(tab->RedrawCount(), before + 1);
  clock.advanceMs(tab->DrawPeriod() + 1);
  // Moving the slider redraws by itself once the period has passed; 18 positions keep at least 179
  // of the 180 samples.
  tab->findChild<QSlider*>("tbXSpan")->setValue(18);  // three minutes
  EXPECT_EQ(tab->RedrawCount(), before + 2);
  EXPECT_GE(series(104)->count(), 179u);
  EXPECT_EQ(tab->findChild<QLabel*>("lbXSpan")->text(), " 3 min");
}

TEST_F(GraphsTabTest, FreezeStopsDrawingAndBlinksOnTheClock) {
  conf();
  item(104)->setCheckState(Qt::Checked);
  feed(104, 30);
  clock.advanceMs(1000);
  tab->RefreshGraphs(true);
  const size_t drawn = series(104)->count();
  auto* freeze = tab->findChild<QPushButton*>("btnFreeze");
  freeze->click();
  EXPECT_TRUE(tab->Frozen());
  EXPECT_EQ(freeze->text(), "Liquify");
  feed(104, 20);
  // 200 ms is past the draw period, so only the freeze keeps the drawing unchanged.
  clock.advanceMs(200);
  tab->RefreshGraphs(true);
  EXPECT_EQ(series(104)->count(), drawn);  // the history grew, the drawing did not
  EXPECT_EQ(tab->FindSig(104)->History().GetSamplesCount(TSignalType::stRAW), 50);
  freeze->click();
  EXPECT_EQ(freeze->text(), "Freeze");
  tab->RefreshGraphs(true);
  EXPECT_GT(series(104)->count(), drawn);
}

TEST_F(GraphsTabTest, ALiveRedrawHandsOverWhatShowsAndAFrozenOneEverySample) {
  conf();
  item(104)->setCheckState(Qt::Checked);
  tab->findChild<QSlider*>("tbXSpan")->setValue(18);  // three minutes
  // Three minutes at 100 samples a second: many samples per pixel column.
  constexpr int kSamples = 18000;
  TCustomSignalHistory& h = tab->FindSig(104)->History();
  // i / 8640000 days is i / 100 seconds: 18000 samples over 180 s.
  for (int i = 0; i < kSamples; ++i) h.AddValue(kDay + i / 8640000.0, 10 + i % 7);
  clock.advanceMs(1000);
  tab->RefreshGraphs(true);
  const size_t live = series(104)->count();
  EXPECT_GT(live, 100u);
  // Live, the drawing is thinned to fewer than a quarter of the samples.
  EXPECT_LT(live, static_cast<size_t>(kSamples / 4));
  EXPECT_EQ(tab->MM().MinY, 10.0);
  EXPECT_EQ(tab->MM().MaxY, 16.0);
  // Zooming into a frozen picture shows every sample of its window.
  tab->findChild<QPushButton*>("btnFreeze")->click();
  ASSERT_TRUE(tab->Frozen());
  // Freezing redraws at once, with every sample of the window and no refresh call.
  EXPECT_EQ(series(104)->count(), static_cast<size_t>(kSamples));
  h.AddValue(kDay + kSamples / 8640000.0, 12);
  clock.advanceMs(1000);
  tab->RefreshGraphs(true);
  EXPECT_EQ(series(104)->count(), static_cast<size_t>(kSamples));
}

TEST_F(GraphsTabTest, FrequencyInputScanAnalysisAndReplayStartForgetTheDrawnExtremes) {
  // The shell clears the store itself; the tab forgets what it drew.
  conf();
  item(100)->setCheckState(Qt::Checked);
  const TAlertFlag clearing[] = {afgFreqChange, afgInputChange, afgBandScan, afgBandAnalyze, afgReplayStart};
  for (TAlertFlag f : clearing) {
    // Three more samples each round make the window finite again after the previous flag cleared
    // it.
    feed(100, 3);
    clock.advanceMs(1000);
    tab->RefreshGraphs(true);
    ASSERT_TRUE(std::isfinite(tab->MM().MinX));
    tab->AlertForm(TAlertFlagSet{f});
    EXPECT_TRUE(std::isinf(tab->MM().MinX)) << f;
  }
  // One refresh restores finite extremes before the flags that must keep them are sent.
  tab->RefreshGraphs(true);
  for (TAlertFlag f : {afgConfChange, afgReplayStep, afgFreqSeek, afgRecordStart, afgModeA}) {
    tab->AlertForm(TAlertFlagSet{f});
    EXPECT_TRUE(std::isfinite(tab->MM().MinX)) << f;
  }
}

TEST_F(GraphsTabTest, ViewSettingsRoundTrip) {
  conf();
  // Bit 0 shows the controls and bit 2 expands Zoom; on collecting, hiding the controls leaves
  // only bit 2.
  host.vis.GR_Sections = 0b0101;  // shown; Signals collapsed, Zoom expanded, Print collapsed
  host.vis.GR_ZOOM_AutoFit = false;
  host.vis.GR_ZOOM_Mode = 0;
  host.vis.GR_X_SPAN = 360;
  tab->AlertForm(TAlertFlagSet{afgPopulateVisuals});
  auto* cpg1 = tab->findChild<ui::TCategoryPanelGroup*>("cpg1");
  EXPECT_FALSE(cpg1->isHidden());
  EXPECT_TRUE(tab->findChild<ui::TCategoryPanel*>("cpSignal")->Collapsed());
  EXPECT_FALSE(tab->findChild<ui::TCategoryPanel*>("cpZoom")->Collapsed());
  EXPECT_TRUE(tab->findChild<ui::TCategoryPanel*>("cpPrint")->Collapsed());
  EXPECT_FALSE(tab->findChild<QCheckBox*>("cbAutoFit")->isChecked());
  EXPECT_EQ(tab->findChild<QComboBox*>("cbZoomMode")->currentIndex(), 0);
  // The slider's maximum grows to hold the stored span of 360 positions.
  EXPECT_EQ(tab->findChild<QSlider*>("tbXSpan")->maximum(), 360);
  EXPECT_EQ(tab->findChild<QSlider*>("tbXSpan")->value(), 360);
  EXPECT_EQ(tab->findChild<QLabel*>("lbXSpan")->text(), " 1 hour");

  tab->ShowControls(false);
  tab->findChild<QSlider*>("tbXSpan")->setValue(7);
  // Resetting the settings makes every checked value come from the tab itself.
  host.vis = kDefaultVisualConfigData;
  tab->AlertForm(TAlertFlagSet{afgCollectVisuals});
  EXPECT_EQ(host.vis.GR_Sections, 0b0100u);
  EXPECT_FALSE(host.vis.GR_ZOOM_AutoFit);
  EXPECT_EQ(host.vis.GR_ZOOM_Mode, 0);
  EXPECT_EQ(host.vis.GR_X_SPAN, 7);
  // With the controls hidden the button offers to show them.
  EXPECT_EQ(tab->findChild<QWidget*>("btnHideOpts")->toolTip(), "Show Controls");
}

TEST_F(GraphsTabTest, AHiddenTabRedrawsOnlyAtTheHiddenRate) {
  conf();
  host.hide();
  // One second is under the hidden rate, so the unforced refresh below draws nothing.
  clock.advanceMs(1000);
  const int before = tab->RedrawCount();
  tab->RefreshGraphs(false);
  EXPECT_EQ(tab->RedrawCount(), before);
  // After a full hidden interval an unforced refresh runs again.
  clock.advanceMs(ui::kHiddenMinVisualTimeMs);
  tab->RefreshGraphs(false);
  EXPECT_EQ(tab->RedrawCount(), before + 1);
  tab->RefreshGraphs(true);  // a forced redraw (print, configuration) always runs
  EXPECT_EQ(tab->RedrawCount(), before + 2);
}

TEST_F(GraphsTabTest, PrintButtonAsksTheMainWindow) {
  // Cleared first so that only the click's calls are compared.
  host.calls.clear();
  tab->findChild<QPushButton*>("btnPrint")->click();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"Print"}));
}

}  // namespace
}  // namespace zk::test
