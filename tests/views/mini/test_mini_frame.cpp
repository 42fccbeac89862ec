// The mini window base: the windows AddMiniViews makes, the title-bar
// button, the redraw throttle on a manual clock, the common alert order with
// its clear rules and enabling, and the shared-settings round trip.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSpinBox>
#include <string>
#include <vector>

#include "app/core/view_slots.h"
#include "app/mini_views.h"
#include "support/qt_app.h"
#include "ui/control_walk.h"
#include "ui/frames/mini_window.h"
#include "views/mini/mini_history.h"
#include "views/store_main_form.h"

namespace zk::test {
namespace {

using ui::TMiniClearRule;
using ui::TMiniWindow;
using ui::TMiniWindowOptions;

// A window that writes down which of its hooks ran, in order.
class ProbeMini : public TMiniWindow {
 public:
  // The window gets the test's manual clock, so throttle checks move time by hand. The spin box's
  // valueChanged calls ShareSettings on every change, including one made by PopulateVisuals; the
  // shared-setting test depends on that second change not starting another round.
  ProbeMini(QWidget* surface, ui::ICustomZK2MainForm* mf, const TMiniWindowOptions& o, Clock& clock)
      : TMiniWindow(surface, mf, o, clock) {
    button = new QPushButton("Go", this);
    button->setObjectName("btnGo");
    spin = new QSpinBox(this);
    spin->setObjectName("spStep");
    spin->setRange(0, 1000);
    connect(spin, &QSpinBox::valueChanged, this, [this] { ShareSettings(); });
  }
  // Hook names in the order the hooks ran; tests clear it before each probe they compare.
  std::vector<std::string> steps;
  QPushButton* button;
  QSpinBox* spin;

 protected:
  void ClearDisplay() override { steps.push_back("clear"); }
  void InputChanged() override { steps.push_back("input"); }
  void ConfigChanged() override { steps.push_back("conf"); }
  void ReplayStep() override { steps.push_back("replay"); }
  void SchedulerOrReplay() override { steps.push_back("campaign"); }
  // Collect and populate both go through BS_STEP, so a value set in the spin box, changed in the
  // record and loaded back shows up again in the spin box.
  void CollectVisuals(TVisualConfigData& vis) override {
    steps.push_back("collect");
    vis.BS_STEP = spin->value();
  }
  void PopulateVisuals(const TVisualConfigData& vis) override {
    steps.push_back("populate");
    spin->setValue(vis.BS_STEP);
  }
};

// The host is the main form; each window is made on a surface child that covers it.
class MiniFrameTest : public ::testing::Test {
 protected:
  MiniFrameTest() {
    host.resize(800, 600);
    surface = new QWidget(&host);
    surface->setGeometry(0, 0, 800, 600);
  }
  // Options default to {}; each window is placed at 10,10 with size 300x200.
  ui::FormPtr<ProbeMini> probe(TMiniWindowOptions o = {}) {
    auto w = ui::makeFormPtr<ProbeMini>(surface, &host, o, clock);
    w->setGeometry(10, 10, 300, 200);
    return w;
  }
  std::string bits(TAlertFlagSet s) { return std::to_string(s.bits()); }

  // The comma expression runs qtApp() before the later members are built, as members start in
  // declaration order; clock must also come before host, which takes it.
  bool app_ = (qtApp(), true);
  ManualClock clock{1000};
  StoreMainForm host{clock};
  QWidget* surface;
};

TEST_F(MiniFrameTest, AddMiniViewsMakesEachWindowWithItsCaptionClassAndSize) {
  app::TViewFactories factories;
  app::AddMiniViews(factories);
  const std::vector<app::TViewSlot> made = {app::smBandScan,  app::smFFT,        app::smRDS,       app::smGPS,
                                            app::smMPXHist,   app::smMPXPower,   app::smMultipath, app::smMain,
                                            app::smWatermark, app::smMPXCumul,   app::smStereoQual, app::smStereoMon,
                                            app::smMPXMon,    app::smLoudness};
  // Band scan, GPS, RDS and FFT are the wide windows.
  const std::vector<app::TViewSlot> wide = {app::smBandScan, app::smGPS, app::smRDS, app::smFFT};
  // Every slot in the creation order is checked: a factory must exist exactly for the slots in
  // made, and an empty one is skipped.
  for (const app::TMiniCreation& c : app::kMiniCreationOrder) {
    const auto& f = factories[static_cast<size_t>(c.slot)];
    const bool ours = std::find(made.begin(), made.end(), c.slot) != made.end();
    ASSERT_EQ(static_cast<bool>(f), ours) << app::ViewSlotName(c.slot);
    if (!f) continue;
    QWidget* w = f(surface, host);
    auto* mini = qobject_cast<TMiniWindow*>(w);
    ASSERT_NE(mini, nullptr);
    const std::string cls = w->metaObject()->className();
    // The class name is the slot's name in either the views or the watermark namespace.
    EXPECT_TRUE(cls == "zk::views::" + std::string(app::ViewSlotName(c.slot)) ||
                cls == "zk::watermark::" + std::string(app::ViewSlotName(c.slot)))
        << cls;
    EXPECT_EQ(w->windowTitle().toStdString(), c.caption);
    const QMargins m = w->contentsMargins();
    // The client area is 495 wide for the wide windows and 245 otherwise, 156 high for all, plus
    // the content margins; with 2 px margins on each side, a wide window's minimum is 499x160.
    const int width = std::find(wide.begin(), wide.end(), c.slot) != wide.end() ? 495 : 245;
    EXPECT_EQ(w->minimumSize(), QSize(m.left() + m.right() + width, m.top() + m.bottom() + 156));
    EXPECT_EQ(mini->MainForm(), &host);
    // Each window is shut down before the next one is made.
    ui::shutdown(mini);
  }
}

TEST_F(MiniFrameTest, MoreShowsTheTabAndCloseOnlyHides) {
  auto w = probe();
  w->setObjectName("smdimProbe");
  host.show();
  w->show();
  // Lock reaches the host as no call; only More records ActivateTab with the window's object name.
  emit w->OnButton(ui::btntLock);
  emit w->OnButton(ui::btntMore);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"ActivateTab(smdimProbe)"}));
  // close succeeds, yet the window is only hidden and stays a child of the surface.
  EXPECT_TRUE(w->close());
  EXPECT_TRUE(w->isHidden());
  EXPECT_EQ(surface->findChild<ProbeMini*>(), w.get());
}

TEST_F(MiniFrameTest, ThrottleAllowsARedrawOnlyStrictlyAfterTheMinimumTime) {
  auto w = probe();
  auto power = ui::makeFormPtr<views::TsmdimMPXPower>(surface, &host, clock);
  host.show();
  w->show();
  power->show();
  struct Case {
    TMiniWindow* win;
    bool shown;
    int ms;
  } cases[] = {{w.get(), true, 100}, {w.get(), false, 5000}, {power.get(), true, 10000}};
  EXPECT_TRUE(w->MayUpdateVisuals()) << "nothing drawn yet";
  EXPECT_TRUE(power->MayUpdateVisuals()) << "nothing drawn yet";
  for (const Case& c : cases) {
    c.win->setVisible(c.shown);
    // MarkRedrawn starts the wait from the clock's current time.
    c.win->MarkRedrawn();
    clock.advanceMs(c.ms);
    EXPECT_FALSE(c.win->MayUpdateVisuals()) << c.ms;
    EXPECT_TRUE(c.win->MayRedraw(true)) << "instant bypasses it";
    clock.advanceMs(1);
    EXPECT_TRUE(c.win->MayUpdateVisuals()) << c.ms + 1;
  }
}

TEST_F(MiniFrameTest, AlertHooksRunInOneOrderAndEachRuleClearsOnItsOwnFlags) {
  auto w = probe();
  host.heldFlags = TAlertFlagSet{afgReplay};
  // The flags are listed in a different order than the hooks run; because afgReplay is held, the
  // "campaign" hook also runs, between replay and collect.
  w->AlertForm(TAlertFlagSet{afgPopulateVisuals, afgCollectVisuals, afgReplayStep, afgConfChange,
                             afgInputChange, afgFreqChange});
  EXPECT_EQ(w->steps, (std::vector<std::string>{"clear", "input", "conf", "replay", "campaign", "collect",
                                                "populate"}));

  // Nothing is held from here on, so the campaign hook does not add steps.
  host.heldFlags = {};
  const TAlertFlag probes[] = {afgFreqChange,  afgInputChange,   afgBandScan,  afgBandAnalyze,
                               afgReplayStart, afgGlobalDisable, afgConfChange};
  // ClearFlags clears on five of the seven probes but not on global disable or a config change;
  // GlobalDisable clears only on global disable; None never clears.
  struct Rule {
    TMiniClearRule rule;
    TAlertFlagSet clears;
  } rules[] = {
      {TMiniClearRule::ClearFlags,
       {afgFreqChange, afgInputChange, afgBandScan, afgBandAnalyze, afgReplayStart}},
      {TMiniClearRule::GlobalDisable, {afgGlobalDisable}},
      {TMiniClearRule::None, {}},
  };
  for (const Rule& r : rules) {
    auto v = probe({ui::kMiniClientWidth, r.rule, true, std::nullopt});
    for (TAlertFlag f : probes) {
      v->steps.clear();
      v->AlertForm(TAlertFlagSet{f});
      // A probe counts as cleared only when "clear" is the first hook recorded.
      const bool cleared = !v->steps.empty() && v->steps.front() == "clear";
      EXPECT_EQ(cleared, r.clears.contains(f)) << static_cast<int>(r.rule) << " flag " << static_cast<int>(f);
    }
  }
}

TEST_F(MiniFrameTest, ModeFlagsSwitchTheControlsAndACampaignOrReplayEnablesAll) {
  auto w = probe();
  struct Case {
    TAlertFlagSet held, flags;
    bool enabled;
  } cases[] = {
      {{}, {afgBandScan}, false},
      {{}, {afgBandScan, afgBandScanStop}, true},
      {{}, {afgGlobalDisable}, false},
      {{afgScheduler}, {afgBandScan}, true},
      {{afgReplay}, {afgGlobalDisable}, true},
      {{}, {afgModeA}, true},
  };
  // The cases run in turn on one window, so each starts from the state the previous one left; the
  // second case re-enables what the first disabled.
  for (const Case& c : cases) {
    host.heldFlags = c.held;
    w->AlertForm(c.flags);
    EXPECT_EQ(ui::OwnEnabled(w->button), c.enabled) << c.flags.bits() << " held " << c.held.bits();
  }
}

// The main window's side of a shared setting: another view of the group
// changes the record, and the group's reload reaches the window again.
class EchoMainForm : public StoreMainForm {
 public:
  using StoreMainForm::StoreMainForm;
  // After the base handling, a one-shot populate flag for the band-scan group is answered as if
  // another view had changed the record: the step becomes 50 and the same one-shot set goes back
  // to the window.
  void AlertForm(TAlertFlagSet inc, TAlertFlagSet ex, TAlertFlagSet oneShot) override {
    StoreMainForm::AlertForm(inc, ex, oneShot);
    if (!window || !oneShot.contains(afgPopulateVisualsBS)) return;
    ++populates;
    vis.BS_STEP = 50;
    window->AlertForm(oneShot);
  }
  TMiniWindow* window = nullptr;
  int populates = 0;
};

TEST_F(MiniFrameTest, ASharedSettingIsCollectedOnceAndItsReloadDoesNotLoop) {
  EchoMainForm echo{clock};
  // The echo form is both surface and main form, and the window shares the band-scan setting
  // without clearing.
  auto w = ui::makeFormPtr<ProbeMini>(
      &echo, &echo,
      TMiniWindowOptions{ui::kMiniWideClientWidth, TMiniClearRule::None, false, afgPopulateVisualsBS}, clock);
  echo.window = w.get();
  // 20 is collected and shared; the echo sets 50 and alerts back; populate writes 50 into the spin
  // box, whose new valueChanged must not share again: one collect, one populate, one echo.
  w->spin->setValue(20);
  EXPECT_EQ(w->steps, (std::vector<std::string>{"collect", "populate"}));
  EXPECT_EQ(echo.populates, 1);
  EXPECT_EQ(w->spin->value(), 50);
  EXPECT_EQ(echo.vis.BS_STEP, 50);
  const QMargins m = w->contentsMargins();
  EXPECT_EQ(w->minimumWidth(), m.left() + m.right() + 495);
}

}  // namespace
}  // namespace zk::test
