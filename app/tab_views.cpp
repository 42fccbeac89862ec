/*
 * Fills the view factory table, one slot per tab constant cast to size_t. Most slots take
 * FactoryOf the view class. The band compare slot uses a subclass that, after the base Init, sets
 * the default chooser and a random colour source. The scheduler slot takes a function that, when
 * the main form is a TMainForm, sends the tab's system log to the core's change register and its
 * errors to the message form.
 */
#include "app/tab_views.h"

#include <random>

#include "app/main_form.h"
#include "app/timered_form.h"
#include "campaigns/gui/tab_scheduler.h"
#include "logview/gui/tab_log_view.h"
#include "ui/dialogs/chooser.h"
#include "views/tabs/band/tab_band_compare.h"
#include "views/tabs/band/tab_band_scan.h"
#include "views/tabs/control/tab_control.h"
#include "views/tabs/fft/tab_fft.h"
#include "views/tabs/gps/tab_gps.h"
#include "views/tabs/graphs/tab_graphs.h"
#include "views/tabs/info/tab_device_info.h"
#include "views/tabs/main/tab_main.h"
#include "views/tabs/mpx/tab_mpx.h"
#include "views/tabs/rds/tab_rds.h"
#include "views/tabs/scope/tab_scope.h"
#include "views/tabs/stereo/tab_stereo_quality.h"
#include "watermark/gui/watermark_views.h"

namespace zk::app {

namespace {

// The band compare tab as the program runs it: the program's dialogs, and
// new bands coloured at random.
class TBandCompareTab final : public views::TtbBandCompare {
 public:
  using TtbBandCompare::TtbBandCompare;
  void Init() override {
    TtbBandCompare::Init();
    SetChooser(&ui::DefaultChooser());
    // The generator is seeded once from random_device and lives in the mutable lambda, so each
    // call advances the same sequence; values run from 0 to 0xFFFFFE inclusive.
    SetColorSource([rng = std::mt19937(std::random_device{}())]() mutable {
      return static_cast<TColor>(std::uniform_int_distribution<uint32_t>(0, 0xFFFFFE)(rng));
    });
  }
};

// The campaign tab with the main window's system log and message form.
QWidget* MakeSchedulerTab(QWidget* parent, ui::ICustomZK2MainForm& mainForm) {
  auto* tab = ui::makeForm<campaigns::TtbScheduler>(parent, &mainForm);
  // Any other main form leaves both handlers as they are.
  if (auto* main = dynamic_cast<TMainForm*>(&mainForm)) {
    TMainFormCore* core = main->Core();
    // The core is held by a raw pointer and must stay alive for as long as the tab can log.
    tab->ProgramHost().OnSystemLog = [core](const std::string& text) {
      core->RegisterChange(kChangeText, text);
    };
    // The QPointer turns null if the message form is destroyed, and any later error is then
    // dropped.
    QPointer<TTimeredForm> messages = main->MessageForm();
    tab->ShowError = [messages](const QString& text) {
      if (messages) messages->ShowMessage("Scheduler", text.toStdString());
    };
  }
  return tab;
}

}  // namespace

void AddTabViews(TViewFactories& views) {
  views[static_cast<size_t>(tbControl)] = FactoryOf<views::TtbControl>();
  views[static_cast<size_t>(tbGraphs)] = FactoryOf<views::TtbGraphs>();
  views[static_cast<size_t>(tbFFT)] = FactoryOf<views::TtbFFT>();
  views[static_cast<size_t>(tbScope)] = FactoryOf<views::TtbScope>();
  views[static_cast<size_t>(tbMain)] = FactoryOf<views::TtbMain>();
  views[static_cast<size_t>(tbGPS)] = FactoryOf<views::TtbGPS>();
  views[static_cast<size_t>(tbDeviceInfo)] = FactoryOf<views::TtbDeviceInfo>();
  views[static_cast<size_t>(tbBandCompare)] = FactoryOf<TBandCompareTab>();
  views[static_cast<size_t>(tbBandScan)] = FactoryOf<views::TtbBandScan>();
  views[static_cast<size_t>(tbMPX)] = FactoryOf<views::TtbMPX>();
  views[static_cast<size_t>(tbStereoQuality)] = FactoryOf<views::TtbStereoQuality>();
  views[static_cast<size_t>(tbRDS)] = FactoryOf<views::TtbRDS>();
  views[static_cast<size_t>(tbWatermark)] = FactoryOf<watermark::TtbWatermark>();
  views[static_cast<size_t>(tbLogView)] = FactoryOf<logview::TtbLogView>();
  views[static_cast<size_t>(tbScheduler)] = MakeSchedulerTab;
}

}  // namespace zk::app
