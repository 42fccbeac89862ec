// The stereo quality tab against a recording main window: sample blocks in,
// the scatter and hull drawn, the mini window's role fed, reset, auto fit,
// the shared mode setting and the debug row.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "app/view_set.h"
#include "data/settings/config_data.h"
#include "data/signal/debug_signals.h"
#include "store_main_form.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "ui/chart/chart_widget.h"
#include "views/tabs/mpx/tab_mpx.h"
#include "views/tabs/stereo/stereo_rules.h"
#include "views/tabs/stereo/tab_stereo_quality.h"

namespace zk::test {
namespace stereo_tab_tests {

// The recording main window without its stand-in logo, which covers the
// whole plot: the pictures show the chart itself.
struct PlainMainForm : StoreMainForm {
  using StoreMainForm::StoreMainForm;
  void DrawLogo(QPainter&, const QRect&, int32_t logoType, int32_t, int32_t, const QRect&,
                const QRect&) override {
    calls.push_back("DrawLogo(" + std::to_string(logoType) + ")");
  }
};

using views::TtbStereoQuality;

// What the mini window's role was handed, call by call.
struct StereoSpy : ui::IStereoQualityView {
  struct Call {
    chart::TPolygon points;
    size_t hull;
    bool hullComputed, instant;
  };
  std::vector<Call> calls;
  ui::IStereoQualitySource* source = nullptr;
  void UpdateSignal(const chart::TPolygon& points, const chart::THullPoints& hull, bool hullComputed,
                    bool instant) override {
    calls.push_back({points, hull.size(), hullComputed, instant});
  }
  void SetStereoQualitySource(ui::IStereoQualitySource* tab) override { source = tab; }
};

class StereoQualityTest : public ::testing::Test {
 protected:
  StereoQualityTest() {
    host.resize(900, 600);
    tab = ui::makeFormPtr<TtbStereoQuality>(&host, nullptr, clock);
    tab->setGeometry(0, 0, 900, 600);
    host.show();
    tab->AlertForm(TAlertFlagSet{afgConfChange});
  }
  // One block of left/right float pairs (full scale 1.0 = 75 kHz here).
  void block(const std::vector<std::pair<float, float>>& lr, uint8_t type = ndtSingle) {
    std::vector<float> data;
    for (auto [l, r] : lr) data.push_back(l), data.push_back(r);
    TDataBuffer b{};
    b.Dest = dbLRdi;
    b.SamplesType = type;
    b.Data = reinterpret_cast<uint8_t*>(data.data());
    b.DataSize = static_cast<int32_t>(data.size() * sizeof(float));
    tab->AddDSPData(b);
    clock.advanceMs(150);  // past the redraw period
  }
  QComboBox* mode() { return tab->findChild<QComboBox*>("cbShowMode"); }

  bool app_ = (qtApp(), true);
  ManualClock clock{1000};
  PlainMainForm host{clock};
  ui::FormPtr<TtbStereoQuality> tab;
};

TEST_F(StereoQualityTest, ControlsAndStart) {
  for (const char* name :
       {"chStereo", "cpg1", "cpSignal", "cpZoom", "cpPrint", "cbShowMode", "cbHull", "btnReset",
        "cbSQAutoFit", "cbSQZoomMode", "btnSQZoomIn", "btnSQCenter", "btnSQZoomOut", "btnHideOpts"})
    EXPECT_NE(tab->findChild<QWidget*>(name), nullptr) << name;
  EXPECT_EQ(tab->findChild<QComboBox*>("cbSQZoomMode")->currentIndex(), 1);
  EXPECT_TRUE(tab->findChild<QCheckBox*>("cbSQAutoFit")->isChecked());
  EXPECT_TRUE(tab->findChild<QCheckBox*>("cbHull")->isChecked());
  EXPECT_EQ(tab->FirstDSPBuffers().count(), 1u);
  EXPECT_TRUE(tab->FirstDSPBuffers().test(dbLRdi));
}

TEST_F(StereoQualityTest, BlocksAreScaledDrawnAndHandedToTheMiniWindow) {
  StereoSpy spy;
  tab->SetStereoQualityView(&spy);
  block({{0.1f, 0.2f}, {-0.4f, 0.3f}, {0.5f, -0.5f}, {-0.2f, -0.6f}, {0.0f, 0.0f}});
  ASSERT_EQ(tab->Points().size(), 5u);
  EXPECT_FLOAT_EQ(tab->Points()[1].X, -30.0f);  // kLEFT 1 x 75
  EXPECT_FLOAT_EQ(tab->Points()[1].Y, 22.5f);
  EXPECT_EQ(tab->MM().MinX, -30.0);
  EXPECT_EQ(tab->MM().MaxY, 22.5);
  EXPECT_EQ(tab->SourceMarks().count(), 5u);  // Cloud: five separate pixels
  EXPECT_EQ(tab->Hull().size(), 4u);          // the origin lies inside
  EXPECT_EQ(tab->HullSeries().count(), 5u);   // closed outline
  ASSERT_EQ(spy.calls.size(), 1u);
  EXPECT_EQ(spy.calls[0].points.size(), 5u);
  EXPECT_EQ(spy.calls[0].hull, 4u);
  EXPECT_TRUE(spy.calls[0].hullComputed);
  EXPECT_FALSE(spy.calls[0].instant);
  // Another sample type, an empty block: nothing drawn, nothing handed on.
  block({{0.9f, 0.9f}}, ndtSmallInt);
  EXPECT_EQ(tab->Points().size(), 5u);
  block({});
  EXPECT_TRUE(tab->Points().empty());
  EXPECT_EQ(spy.calls.size(), 1u);
  // Without a mini window nothing is called (and nothing breaks).
  tab->SetStereoQualityView(nullptr);
  block({{0.1f, 0.1f}});
  EXPECT_EQ(spy.calls.size(), 1u);
}

TEST_F(StereoQualityTest, UnsettledDataIsDroppedAndTheRedrawIsThrottled) {
  host.dataSettled = false;
  block({{0.1f, 0.2f}});
  EXPECT_TRUE(tab->Points().empty());
  host.dataSettled = true;
  block({{0.1f, 0.2f}});
  tab->UpdateSignal(true);
  const int draws = tab->DrawCount();
  tab->AddDSPData([] {
    static float lr[2] = {0.3f, 0.3f};
    TDataBuffer b{};
    b.Dest = dbLRdi;
    b.SamplesType = ndtSingle;
    b.Data = reinterpret_cast<uint8_t*>(lr);
    b.DataSize = 8;
    return b;
  }());
  EXPECT_EQ(tab->DrawCount(), draws);  // inside 100 ms of the last drawing
  EXPECT_FALSE(tab->HullComputed());   // and no hull work either
  tab->UpdateSignal(true);
  EXPECT_EQ(tab->DrawCount(), draws + 1);
  EXPECT_TRUE(tab->HullComputed());
}

TEST_F(StereoQualityTest, TheHullGrowsUntilResetAndRestartsAfterIt) {
  block({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}});
  block({{0.0f, 0.9f}, {0.1f, 0.1f}});
  std::set<std::pair<float, float>> v;
  for (const TAngledPoint* p : tab->Hull()) v.insert({p->X, p->Y});
  EXPECT_EQ(v.size(), 5u);  // the earlier square plus the new top point
  EXPECT_TRUE(v.count({0.0f, 67.5f}));
  tab->findChild<QPushButton*>("btnReset")->click();
  EXPECT_TRUE(tab->Hull().empty());
  EXPECT_TRUE(tab->Points().empty());
  EXPECT_EQ(tab->HullSeries().count(), 0u);
  block({{0.0f, 0.0f}, {0.1f, 0.0f}, {0.1f, 0.1f}, {0.0f, 0.1f}});
  v.clear();
  for (const TAngledPoint* p : tab->Hull()) v.insert({p->X, p->Y});
  EXPECT_EQ(v, (std::set<std::pair<float, float>>{{0.0f, 0.0f}, {7.5f, 0.0f}, {7.5f, 7.5f}, {0.0f, 7.5f}}));
  // A frequency change clears as the reset does.
  tab->AlertForm(TAlertFlagSet{afgFreqChange});
  EXPECT_TRUE(tab->Hull().empty());
}

TEST_F(StereoQualityTest, AutoFitPredefinedAndExtremes) {
  tab->findChild<QComboBox*>("cbSQZoomMode")->setCurrentIndex(0);
  block({{0.1f, 0.2f}, {-0.2f, 0.1f}});
  const double mpx = FindVisualValue(&host.defs, 104)->MaxValue;
  EXPECT_EQ(tab->Chart()->bottomAxis().maximum(), mpx);
  EXPECT_EQ(tab->Chart()->leftAxis().minimum(), -mpx);
  tab->findChild<QComboBox*>("cbSQZoomMode")->setCurrentIndex(1);
  EXPECT_NEAR(tab->Chart()->bottomAxis().minimum(), -15.0 - 1.125, 1e-4);  // 5 % of 22.5 at each end
  EXPECT_NEAR(tab->Chart()->leftAxis().maximum(), 15.0 + 0.375, 1e-4);     // 7.5 .. 15 widened by 5 %
  // Without the MPX meter "Predefined" shows -120..120.
  const TMinMaxRect mm = tab->MM();
  EXPECT_EQ(views::StereoAutoFit(0, mm, nullptr)->MaxX, 120.0);
  EXPECT_EQ(views::StereoAutoFit(0, mm, nullptr)->MinY, -120.0);
  EXPECT_FALSE(views::StereoAutoFit(1, views::EmptyMinMax(), nullptr));
}

TEST_F(StereoQualityTest, ModeAndHullAreSharedThroughTheOneShotBroadcast) {
  mode()->setCurrentIndex(2);
  EXPECT_EQ(host.vis.SQ_MODE, 2);
  ASSERT_FALSE(host.calls.empty());
  // The broadcast comes back to the tab: populating does not broadcast again.
  const size_t n = host.calls.size();
  host.vis.SQ_MODE = 1;
  host.vis.SQ_HULL = false;
  tab->AlertForm(TAlertFlagSet{afgPopulateVisualsSQ});
  EXPECT_EQ(mode()->currentIndex(), 1);
  EXPECT_FALSE(tab->findChild<QCheckBox*>("cbHull")->isChecked());
  EXPECT_EQ(host.calls.size(), n);
  block({{0.1f, 0.2f}, {-0.4f, 0.3f}, {0.5f, -0.5f}, {-0.2f, -0.6f}});
  EXPECT_EQ(tab->HullSeries().count(), 0u);  // unticked: no outline
  EXPECT_EQ(tab->SourceLine().count(), 4u);  // Lissajous
}

TEST_F(StereoQualityTest, DebugRowShowsTheFiveCounters) {
  TDebugSignals reg;
  tab->SetDebugSignals(&reg);
  block({{0.1f, 0.2f}, {-0.4f, 0.3f}, {0.5f, -0.5f}, {-0.2f, -0.6f}, {0.0f, 0.0f}});
  const views::TStereoStat s = tab->GetStat();
  EXPECT_EQ(s, (views::TStereoStat{5, 5, 5, 0, 4}));
  const TDebugRows rows = reg.Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].first, "TAB.STEREOQ");
  EXPECT_EQ(rows[0].second, "Samples=5, ScatterPlot=5, Coords=5, Unused Coords=0, Hull=4");
  tab->SetDebugSignals(nullptr);
  EXPECT_EQ(reg.Count(), 0u);
}

TEST_F(StereoQualityTest, Snapshots) {
  // A correlated programme: a common part, a little of each side's own and noise.
  std::vector<std::pair<float, float>> lr;
  std::mt19937 rng(7);
  std::normal_distribution<float> noise(0.0f, 0.06f);
  for (int i = 0; i < 1625; ++i) {
    const double t = i / 162.5;
    const double m = 0.45 * std::sin(t * 1.3) * std::cos(t * 0.21);
    lr.push_back(
        {float(m + 0.12 * std::sin(t * 7.1)) + noise(rng), float(m - 0.1 * std::sin(t * 5.3)) + noise(rng)});
  }
  const char* names[] = {"stereo_cloud", "stereo_lissajous", "stereo_star"};
  for (int m = 0; m < 3; ++m) {
    mode()->setCurrentIndex(m);
    block(lr);
    tab->Chart()->replotNow();
    EXPECT_FALSE(saveSnapshot(*tab, "views", names[m]).empty());
  }
}

}  // namespace stereo_tab_tests
}  // namespace zk::test

namespace zk::test {
namespace stereo_tab_tests {

// A mini window for the view set: a widget with the stereo window's role.
struct SpyWindow : QWidget, StereoSpy {};
struct DeviationWindow : QWidget, ui::IMPXDeviationView {
  int calls = 0;
  void UpdateSignal(const TDeviation&, bool) override { ++calls; }
};

TEST(FeedRoles, TheViewSetJoinsEachTabToItsMiniWindowAndPartsThem) {
  qtApp();
  ManualClock clock{1000};
  StoreMainForm host{clock};
  app::TViewSet set(app::TViewParts{&host});
  auto tab = ui::makeFormPtr<TtbStereoQuality>(&host, nullptr, clock);
  auto mpx = ui::makeFormPtr<views::TtbMPX>(&host, nullptr, clock);
  set.Adopt(app::tbStereoQuality, tab.get());
  set.Adopt(app::tbMPX, mpx.get());
  auto* window = new SpyWindow;
  auto* devWindow = new DeviationWindow;
  set.Adopt(app::smStereoQual, window);
  set.Adopt(app::smMPXCumul, devWindow);
  EXPECT_EQ(window->source, static_cast<ui::IStereoQualitySource*>(tab.get()));
  tab->AlertForm(TAlertFlagSet{afgConfChange});
  float lr[8] = {0.1f, 0.2f, -0.4f, 0.3f, 0.5f, -0.5f, -0.2f, -0.6f};
  TDataBuffer b{};
  b.Dest = dbLRdi;
  b.SamplesType = ndtSingle;
  b.Data = reinterpret_cast<uint8_t*>(lr);
  b.DataSize = sizeof lr;
  tab->AddDSPData(b);
  ASSERT_EQ(window->calls.size(), 1u);
  EXPECT_EQ(window->calls[0].points.size(), 4u);
  mpx->UpdateDeviationView(true);
  EXPECT_EQ(devWindow->calls, 1);
  // The window's reset reaches the tab through the source it was handed.
  window->source->Clear();
  EXPECT_TRUE(tab->Points().empty());
  // A window that goes is no longer fed.
  delete window;
  delete devWindow;
  clock.advanceMs(200);
  tab->AddDSPData(b);
  mpx->UpdateDeviationView(true);
  EXPECT_FALSE(tab->Points().empty());
}

}  // namespace stereo_tab_tests
}  // namespace zk::test
