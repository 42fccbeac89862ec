#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <chrono>
#include <string>
#include <vector>

#include "app/core/view_slots.h"
#include "app/main_form.h"
#include "app/mini_views.h"
#include "app/splash.h"
#include "app/tab_views.h"
#include "data/signal/signal_store.h"
#include "dsp/audio_player.h"
#include "storage/db/db_records.h"
#include "storage/db/dbm_fb.h"
#include "support/database_reader.h"
#include "support/probe_view.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"
#include "ui/frames/sub_form.h"
#include "ui/frames/view_roles.h"

namespace {

using namespace zk;
using namespace zk::app;

// A tab or mini view that only says when it is made, hears a broadcast and ends.
class FakeView : public ui::TZK2SubForm {
 public:
  FakeView(QWidget* parent, std::string name, std::vector<std::string>& log)
      : ui::TZK2SubForm(parent), name_(std::move(name)), log_(log) {
    setObjectName(QString::fromStdString(name_));
    auto* l = new QLabel(QString::fromStdString(name_), this);
    l->move(4, 4);
  }
  void AlertForm(TAlertFlagSet flags, int32_t&, bool) override {
    log_.push_back("alert " + name_ + " " + std::to_string(flags.bits()));
  }
  void CleanUp() override { log_.push_back("cleanup " + name_); }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

struct Rig {
  zk::test::TempDir dir;
  std::vector<std::string> log;
  std::vector<QString> errors;

  TMainFormOptions options(bool withViews) {
    TMainFormOptions o;
    o.dataFolder = dir.path();
    o.connectDevice = false;
    o.trace = [this](const std::string& s) { log.push_back(s); };
    o.errorBox = [this](const QString&, const QString& text) { errors.push_back(text); };
    if (withViews)
      for (int i = 0; i < kViewSlotCount; ++i) {
        const auto slot = static_cast<TViewSlot>(i);
        o.views[static_cast<size_t>(i)] = [this, slot](QWidget* parent, ui::ICustomZK2MainForm&) -> QWidget* {
          return new FakeView(parent, std::string(ViewSlotName(slot)), log);
        };
      }
    return o;
  }
  // The entries of the log that start with prefix, without it.
  std::vector<std::string> with(const std::string& prefix) const {
    std::vector<std::string> r;
    for (const auto& s : log)
      if (s.rfind(prefix, 0) == 0) r.push_back(s.substr(prefix.size()));
    return r;
  }
};

std::vector<std::string> Names(auto const& list) {
  std::vector<std::string> r;
  for (auto s : list) r.emplace_back(ViewSlotName(s));
  return r;
}

std::vector<std::string> MiniNames() {
  std::vector<std::string> r;
  for (const auto& m : kMiniCreationOrder) r.emplace_back(ViewSlotName(m.slot));
  return r;
}

std::vector<std::string> TabNames() {
  std::vector<std::string> r;
  for (const auto& t : kTabCreationOrder) r.emplace_back(ViewSlotName(t.slot));
  return r;
}

TEST(MainWindowLifecycle, CreatesBroadcastsAndFreesViewsInTheFixedOrders) {
  zk::test::qtApp();
  Rig rig;
  {
    ui::FormPtr<TMainForm> form(ui::makeForm<TMainForm>(rig.options(true)));
    ASSERT_TRUE(form->Compatible());
    // Every mini window first, then the tabs, each in its table's order.
    std::vector<std::string> want = MiniNames();
    for (auto& t : TabNames()) want.push_back(t);
    EXPECT_EQ(rig.with("create "), want);
    // The splash's progress texts: the modules, the mini windows, the
    // actions, then each tab with its own text.
    std::vector<std::string> steps = {" [Database]",       " [Preset Manager]", " [Antenna Manager]",
                                      " [Layout Manager]", " [Visual Values]",  " [Status Bar]",
                                      " [Peak Finder]",    " [FFT Processor]",  " [Audio Player]",
                                      " [Watermarking]",   " [DSP Engine]",     " [Compact Components]",
                                      " [Actions]"};
    for (const auto& t : kTabCreationOrder)
      if (!t.splash.empty()) steps.emplace_back(t.splash);
    std::vector<std::string> shown;
    for (const auto& s : rig.with(" [")) shown.push_back(" [" + s);
    EXPECT_EQ(shown, steps);
    // Init's one broadcast asks every view to show its settings, tabs first.
    const auto alerts = rig.with("alert ");
    ASSERT_EQ(alerts.size(), kAlertBroadcastOrder.size());
    for (size_t i = 0; i < alerts.size(); ++i)
      EXPECT_EQ(alerts[i].substr(0, alerts[i].find(' ')), ViewSlotName(kAlertBroadcastOrder[i]));
    rig.log.clear();
    form->PostInit();
    // The last broadcast of PostInit holds every view disabled until the device is ready.
    const auto post = rig.with("alert ");
    ASSERT_GE(post.size(), kAlertBroadcastOrder.size());
    const std::string disabled = " " + std::to_string(TAlertFlagSet{afgGlobalDisable}.bits());
    for (size_t i = 0; i < kAlertBroadcastOrder.size(); ++i)
      EXPECT_EQ(post[post.size() - kAlertBroadcastOrder.size() + i],
                std::string(ViewSlotName(kAlertBroadcastOrder[i])) + disabled);
    rig.log.clear();
  }
  // The fourteen tabs go in the shutdown order; the rest follow, the
  // watermark tab among them, before the database closes.
  const auto freed = rig.with("free ");
  ASSERT_GE(freed.size(), kTabShutdownOrder.size());
  EXPECT_EQ(std::vector<std::string>(freed.begin(), freed.begin() + kTabShutdownOrder.size()),
            Names(kTabShutdownOrder));
  const auto cleaned = rig.with("cleanup ");
  EXPECT_EQ(cleaned.size(), static_cast<size_t>(kViewSlotCount));
  // The collect broadcast, then the tabs go, then the data modules, then the database.
  auto pos = [&](const std::string& s) {
    return std::find(rig.log.begin(), rig.log.end(), s) - rig.log.begin();
  };
  EXPECT_LT(pos("Store Settings"), pos("Unload Layout"));
  EXPECT_LT(pos("Unload Layout"), pos("Close Data Modules"));
  EXPECT_LT(pos("Close Data Modules"), pos("Close Database"));
}

// Every slot holds a probe; the main window hands the probes their roles.
TEST(MainWindowLifecycle, EveryViewGetsItsRolesInTheCreationOrderAndLetsTheDatabaseGoFirst) {
  zk::test::qtApp();
  Rig rig;
  TMainFormOptions o = rig.options(false);
  o.connectDevice = true;  // the simulated receiver: listeners get handles (the link is not started)
  std::vector<zk::test::ProbeView*> probes(kViewSlotCount, nullptr);
  for (int i = 0; i < kViewSlotCount; ++i) {
    const auto slot = static_cast<TViewSlot>(i);
    o.views[size_t(i)] = [&rig, &probes, slot](QWidget* parent, ui::ICustomZK2MainForm& mf) -> QWidget* {
      auto* p = ui::makeForm<zk::test::ProbeView>(parent, &mf, std::string(ViewSlotName(slot)), rig.log);
      if (slot == TViewSlot::tbFFT) p->buffers.set(dbStereoDecoderIN);
      probes[size_t(slot)] = p;
      return p;
    };
  }
  {
    ui::FormPtr<TMainForm> form(ui::makeForm<TMainForm>(std::move(o)));
    ASSERT_TRUE(form->Compatible());
    // In the creation order (mini windows, then tabs), each view gets its
    // listener handle when its slot listens, then the database, the image
    // lists and the signal store.
    std::vector<std::string> want;
    auto roles = [&](TViewSlot slot, const TListenSpec& listen) {
      const std::string n(ViewSlotName(slot));
      if (listen.Listens()) want.push_back(n + " SetListenerHandle");
      for (const char* r : {" SetDM(db)", " SetImageLists", " SetSignalStore"}) want.push_back(n + r);
    };
    for (const TMiniCreation& m : kMiniCreationOrder) roles(m.slot, m.listen);
    for (const TTabCreation& t : kTabCreationOrder) roles(t.slot, t.listen);
    std::vector<std::string> got;
    for (const std::string& l : rig.log)
      if (l.find(" Set") != std::string::npos) got.push_back(l);
    EXPECT_EQ(got, want);
    EXPECT_EQ(probes[size_t(tbDeviceInfo)]->handle, form->Views().ListenerOf(tbDeviceInfo));
    EXPECT_NE(probes[size_t(tbDeviceInfo)]->handle, 0u);
    EXPECT_EQ(probes[size_t(tbMain)]->dm, form->Database());
    EXPECT_EQ(probes[size_t(tbMain)]->store, &form->Core()->SignalStore());
    // The FFT view's first request stands with the connection.
    EXPECT_TRUE(form->Connection()->GetRequestDSPBuffers().test(dbStereoDecoderIN));
    // The store pushes in the program's order.
    std::vector<ISignalPushTarget*> order;
    for (TViewSlot s : kSignalPushOrder) order.push_back(probes[size_t(s)]);
    EXPECT_EQ(form->Core()->SignalStore().PushTargets(), order);
    rig.log.clear();
  }
  // Every database view let the module go before it closed, and no view
  // stayed a push target or a listener.
  auto pos = [&](const std::string& s) {
    return std::find(rig.log.begin(), rig.log.end(), s) - rig.log.begin();
  };
  const auto closed = pos("Close Database");
  ASSERT_LT(closed, std::ssize(rig.log));
  for (int i = 0; i < kViewSlotCount; ++i) {
    const std::string n(ViewSlotName(static_cast<TViewSlot>(i)));
    EXPECT_LT(pos(n + " SetDM(null)"), closed) << n;
  }
  EXPECT_LT(pos("TtbDeviceInfo SetListenerHandle(0)"), closed);
}

// The debug panel lists the connection's rows, then the signals' rows.
TEST(MainWindowLifecycle, TheDebugPanelListsTheSignalRowsAfterTheConnectionRows) {
  zk::test::qtApp();
  Rig rig;
  TMainFormOptions o = rig.options(false);
  o.connectDevice = true;
  AddTabViews(o.views);
  ui::FormPtr<TMainForm> form(ui::makeForm<TMainForm>(std::move(o)));
  form->PostInit();
  form->DebugPanel()->show();
  auto* vle = form->DebugPanel()->findChild<QTableWidget*>("VLE1");
  ASSERT_NE(vle, nullptr);
  auto keys = [vle] {
    std::vector<std::string> k;
    for (int i = 0; i < vle->rowCount(); ++i) k.push_back(vle->item(i, 0)->text().toStdString());
    return k;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline &&
         std::find(keys().begin(), keys().end(), "BSSMOOTH.SAMPLES") == keys().end())
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  const auto k = keys();
  auto pos = [&k](const std::string& s) { return std::find(k.begin(), k.end(), s) - k.begin(); };
  ASSERT_LT(pos("BSSMOOTH.SAMPLES"), std::ssize(k));
  EXPECT_LT(pos("CONN.BUFF"), pos("RF.SAMPLES"));
  EXPECT_LT(pos("DSRA.OUTSR"), pos("RF.SAMPLES"));
  EXPECT_LT(pos("RF.SAMPLES"), pos("BSRAW.SAMPLES"));
  EXPECT_EQ(pos("BSRAW.SAMPLES") + 1, pos("BSSMOOTH.SAMPLES"));
}

// The models the main window owns and the shell's commands act on.
TEST(MainWindowLifecycle, TheBandScanAndFFTModelsAreAnsweredAndCleared) {
  zk::test::qtApp();
  Rig rig;
  ui::FormPtr<TMainForm> form(ui::makeForm<TMainForm>(rig.options(false)));
  TsigBandScan* bs = form->GetSigBandScan();
  ASSERT_NE(bs, nullptr);
  EXPECT_EQ(bs->ID(), 1);
  EXPECT_EQ(bs->OnSignal(), TSignalType::stAverage);
  const chart::Color finder[] = {0x000000, 0x000000, 0xDDFFFF, 0x00FF00};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bs->PeakFinder().GetColor(i), finder[i]) << i;
  TsigFFT* fft = form->GetSigFFT();
  ASSERT_NE(fft, nullptr);
  EXPECT_EQ(fft->ID(), 2);
  EXPECT_EQ(form->GetFFTP(), form->Core()->GetFFTP());
  EXPECT_EQ(form->GetFFTWindows().size(), 6u);

  // Band limits from the settings, a clear before a scan, FFT averaging.
  form->Core()->_AppConfig.TUNER_FREQ_MIN = 87500;
  form->Core()->_AppConfig.TUNER_FREQ_MAX = 108000;
  form->PopulateSettings();
  EXPECT_EQ(bs->PredefinedBounds().MinX, 87500.0);
  EXPECT_EQ(bs->PredefinedBounds().MaxX, 108000.0);
  bs->GetHistoryEx(0)->UpdateValue(98000, 40, true, true);
  TBandScanInnerCommand clear{};
  clear.CmdID = 7;
  form->BandScan(clear);
  EXPECT_EQ(bs->GetHistoryEx(0)->GetSamplesCount(TSignalType::stRAW), 0);
  fft->History().UpdateValue(1, 2, true, true);
  TFFTInnerCommand avg{};
  avg.CmdID = 2;
  avg.Average = 4;
  form->FFTCommand(avg);
  EXPECT_EQ(fft->Average(), 4);
  EXPECT_EQ(fft->History().GetSamplesCount(TSignalType::stRAW), 0);
}

TEST(MainWindowLifecycle, FirstStartOnAnEmptyDatabaseLogsStartAndCloseAndKeepsTheSettings) {
  zk::test::qtApp();
  Rig rig;
  const auto before = NowLocal();
  {
    ui::FormPtr<TMainForm> form(ui::makeForm<TMainForm>(rig.options(false)));
    ASSERT_TRUE(form->Compatible());
    EXPECT_TRUE(rig.errors.empty());
    // A first start takes the defaults and starts the clean interval now.
    EXPECT_GE(form->Core()->_AppConfig.MAINT_LastClean, before - 1.0 / 86400);
    EXPECT_EQ(form->windowTitle().toStdString(), std::string("Zentrik 2 - ") + "Example Measurement Systems");
    // A dialog's title is its own caption ("New Task"): the windowing system
    // adds the application's display name to every title that lacks it.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
    EXPECT_EQ(form->Pages()->count(), 15);
    EXPECT_EQ(form->StatusBar()->PanelCount(), 7);
    EXPECT_EQ(form->StatusBar()->PanelText(1), "00:00:00");
    EXPECT_EQ(form->StatusBar()->PanelText(6), "Cal: ??");
    form->PostInit();
  }
  const auto texts = zk::test::SystemLogTexts(rig.dir.path() / "conf" / "zk2.fdb");
  if (texts) {
    ASSERT_GE(texts->size(), 3u);
    EXPECT_EQ(texts->front(), "Program Started");
    EXPECT_EQ(texts->at(1), "Settings Populated");
    EXPECT_EQ(texts->back(), "Program Closed");
  }
  db::TDBMFB check(rig.dir.path());
  check.OpenDB();
  ASSERT_TRUE(check.Compatible());
  // The settings records were written at their exact sizes and the meter
  // definitions stored, so the next start reads them back.
  EXPECT_FALSE(check.ReadList(db::LIST_VISUALVALUES, nullptr).empty());
  check.CloseDB();
}

}  // namespace

namespace {

class FakeMpx : public ui::TZK2SubForm, public ui::ISubPageHost {
 public:
  using ui::TZK2SubForm::TZK2SubForm;
  void ShowSubPage(const QString& p) override { shown = p; }
  QString shown;
};
class FakeScope : public ui::TZK2SubForm, public ui::IScopeSource {
 public:
  using ui::TZK2SubForm::TZK2SubForm;
  void SetScopeSource(int32_t s) override { source = s; }
  int32_t source = -1;
};

TEST(MainWindowLifecycle, ActivateTabShowsTheTabBehindEachMiniWindow) {
  zk::test::qtApp();
  Rig rig;
  TMainFormOptions o = rig.options(true);
  FakeMpx* mpx = nullptr;
  FakeScope* scope = nullptr;
  o.views[size_t(TViewSlot::tbMPX)] = [&](QWidget* p, ui::ICustomZK2MainForm&) {
    return mpx = new FakeMpx(p);
  };
  o.views[size_t(TViewSlot::tbScope)] = [&](QWidget* p, ui::ICustomZK2MainForm&) {
    return scope = new FakeScope(p);
  };
  ui::FormPtr<TMainForm> form(ui::makeForm<TMainForm>(std::move(o)));
  form->resize(1100, 760);
  form->show();
  auto* box = form->findChild<QWidget*>("MainScrollBox");
  for (const TActivateTab& row : kActivateTabTable) {
    form->Pages()->setCurrentIndex(0);
    form->ActivateTab(form->ViewOf(row.mini));
    EXPECT_EQ(form->Pages()->currentWidget()->objectName().toStdString(), row.page) << ViewSlotName(row.mini);
    EXPECT_FALSE(box->isVisible());
    if (!row.subPage.empty()) {
      EXPECT_EQ(mpx->shown.toStdString(), row.subPage);
    }
    if (row.scopeSource >= 0) {
      EXPECT_EQ(scope->source, row.scopeSource);
    }
  }
  // Something that is no mini window changes no page, but the surface follows the page.
  form->Pages()->setCurrentIndex(0);
  box->hide();
  form->ActivateTab(form->ViewOf(TViewSlot::tbMain));
  form->ActivateTab(nullptr);
  EXPECT_EQ(form->Pages()->currentIndex(), 0);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(form->ActiveTab(), 0);
}

}  // namespace

namespace {

class FakeStrip : public ui::TZK2SubForm, public ui::ITunerStrip {
 public:
  using ui::TZK2SubForm::TZK2SubForm;
  void SetQuality(int32_t v) override { quality = v; }
  int32_t GetStereo() override { return stereo; }
  void SetStereo(int32_t v) override { stereo = v; }
  void SetSoundDevices(const QStringList& n) override { devices = n; }
  void BlinkRecordButton() override { ++blinks; }
  void SetReplayReader(replay::TReplayStreamReader*) override {}
  void SetReplayTrackBar(uint32_t) override {}
  void SetReplayPositionLabel(const QString& t) override { label = t; }
  void StopPlay() override { ++stops; }
  void PausePlay() override {}
  void DoStopReplay() override {}
  int32_t quality = -1, stereo = 0;
  int blinks = 0, stops = 0;
  QStringList devices;
  QString label;
};

TEST(MainWindowLifecycle, TheTunerStripGetsTheSoundDevicesAndTheReadOuts) {
  zk::test::qtApp();
  Rig rig;
  TMainFormOptions o = rig.options(false);
  FakeStrip* strip = nullptr;
  o.views[size_t(TViewSlot::tbControl)] = [&](QWidget* p, ui::ICustomZK2MainForm&) {
    return strip = new FakeStrip(p);
  };
  ui::FormPtr<TMainForm> form(ui::makeForm<TMainForm>(std::move(o)));
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->parentWidget()->objectName(), "pnControl");
  form->PostInit();
  EXPECT_EQ(strip->devices.size(), form->Player()->DeviceCount());
  EXPECT_FALSE(strip->devices.isEmpty());
  form->SetQuality(57.9);  // the strip shows the whole part
  EXPECT_EQ(strip->quality, 57);
  form->SetStereo(2);
  EXPECT_EQ(form->GetStereo(), 2);
  form->Views().BlinkRecordButton();
  form->Views().SetReplayPositionLabel("00:01:02");
  EXPECT_EQ(strip->blinks, 1);
  EXPECT_EQ(strip->label, "00:01:02");
}

TEST(MainWindowLifecycle, TheProgramsTabsTheActionListAndThePrintDialogAreJoined) {
  zk::test::qtApp();
  Rig rig;
  TMainFormOptions o = rig.options(false);
  AddTabViews(o.views);
  ui::FormPtr<TMainForm> form(ui::makeForm<TMainForm>(std::move(o)));
  ASSERT_TRUE(form->Compatible());
  form->PostInit();
  // Each tab on its page, in the role the main window dispatches through.
  const std::vector<std::pair<TViewSlot, const char*>> pages = {
      {tbControl, "pnControl"}, {tbGraphs, "tabGraphs"}, {tbMain, "tabMain"}, {tbGPS, "tabGPS"}};
  for (const auto& [slot, page] : pages) {
    ASSERT_NE(form->ViewOf(slot), nullptr) << page;
    EXPECT_EQ(form->ViewOf(slot)->parentWidget()->objectName(), page);
  }
  EXPECT_NE(dynamic_cast<ui::ISignalStore*>(form->ViewOf(tbGraphs)), nullptr);
  EXPECT_NE(dynamic_cast<ui::IRSQSink*>(form->ViewOf(tbMain)), nullptr);
  EXPECT_NE(dynamic_cast<ui::IGPSSink*>(form->ViewOf(tbGPS)), nullptr);
  EXPECT_NE(dynamic_cast<ui::IReplayGPSSink*>(form->ViewOf(tbGPS)), nullptr);
  // The real strip answers the tuner-strip calls.
  form->SetStereo(2);
  EXPECT_EQ(form->GetStereo(), 2);
  form->SetStereo(0);
  EXPECT_EQ(form->GetStereo(), 0);
  // The action list heads the window, with its menu bar.
  auto* col = qobject_cast<QVBoxLayout*>(form->centralWidget()->layout());
  ASSERT_NE(col, nullptr);
  ASSERT_NE(col->itemAt(0)->widget(), nullptr);
  EXPECT_EQ(col->itemAt(0)->widget()->objectName(), "ActionsForm");
  EXPECT_NE(form->findChild<QWidget*>("ammb1"), nullptr);
  EXPECT_NE(form->GetAppConfig()->LayoutManager, nullptr);
  // One print preview dialog for the whole run.
  TPrintPreviewForm1* ppf = form->GetPPF();
  ASSERT_NE(ppf, nullptr);
  EXPECT_EQ(form->GetPPF(), ppf);
  form->resize(1100, 720);
  zk::test::saveSnapshot(*form, "app", "main_window_joined_tabs");
}

}  // namespace

namespace {

TEST(MainWindowLifecycle, ThePanelsMenuListsEveryMiniWindowAndFollowsItsVisibility) {
  zk::test::qtApp();
  Rig rig;
  TMainFormOptions o = rig.options(false);
  AddMiniViews(o.views);
  ui::FormPtr<TMainForm> form(ui::makeForm<TMainForm>(std::move(o)));
  ASSERT_TRUE(form->Compatible());
  form->PostInit();
  auto* panels = form->findChild<QMenu*>("mnPanels");
  ASSERT_NE(panels, nullptr);
  // The action list is made before the windows are registered; the entries
  // come all the same, in the menu's fixed order.
  std::vector<QAction*> entries;
  QStringList texts;
  for (QAction* a : panels->actions())
    if (a->isCheckable()) {
      entries.push_back(a);
      texts << a->text();
    }
  EXPECT_EQ(texts.join(" | ").toStdString(),
            "Main Readings | BandScan | FFT | Deviation History | MPX Power | Deviation Histogram | "
            "MPX Oscilloscope | Multipath | Loudness | Stereo Quality | L && R Audio Oscilloscope | RDS | GPS | "
            "Watermark");
  auto* surface = form->findChild<QWidget*>("LayoutSurface");
  ASSERT_NE(surface, nullptr);
  for (QAction* a : entries) {
    const QString caption = a->text().replace("&&", "&");
    QWidget* window = nullptr;
    for (QWidget* w : surface->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w->windowTitle() == caption) window = w;
    ASSERT_NE(window, nullptr) << caption.toStdString();
    EXPECT_EQ(a->isChecked(), !window->isHidden()) << caption.toStdString();
    // Each entry turns its window over and back, and its mark follows; so
    // does the mark of a window closed by its own button.
    const bool was = !window->isHidden();
    a->trigger();
    EXPECT_EQ(!window->isHidden(), !was) << caption.toStdString();
    EXPECT_EQ(a->isChecked(), !was) << caption.toStdString();
    a->trigger();
    EXPECT_EQ(!window->isHidden(), was) << caption.toStdString();
    window->setVisible(!was);
    EXPECT_EQ(a->isChecked(), !was) << caption.toStdString();
    window->setVisible(was);
  }
}

}  // namespace
