#pragma once
// The base of the mini windows on the layout surface: their minimum size, the
// "more" button, the redraw throttle and the common order of their alert
// handling. A window fills in the hooks it needs; the order in which they run
// is fixed here, so every window reacts to a broadcast the same way.
#include <QObject>

class QLayout;
#include <optional>

#include "core/alert_flags.h"
#include "core/clock.h"
#include "ui/frames/sub_smdi_form.h"

namespace zk {
struct TVisualConfigData;
}

namespace zk::ui {

// What empties a window's display on a broadcast.
enum class TMiniClearRule : uint8_t {
  ClearFlags,     // frequency, input, band scan or analysis started, replay started
  GlobalDisable,  // only afgGlobalDisable
  None,           // the display is kept
};

// The flags that empty a window under the rule.
TAlertFlagSet MiniClearSet(TMiniClearRule rule);

// The client area's minimum widths: the wide windows (band scan, GPS, RDS,
// FFT) and all others; every window is at least 156 pixels high.
inline constexpr int kMiniWideClientWidth = 495;
inline constexpr int kMiniClientWidth = 245;
inline constexpr int kMiniClientHeight = 156;

struct TMiniWindowOptions {
  int clientWidth = kMiniClientWidth;
  TMiniClearRule clearRule = TMiniClearRule::ClearFlags;
  bool throttled = true;
  // The populate flag of the settings group the window shares with a tab
  // (afgPopulateVisualsBS, ...); none: it shares no settings.
  std::optional<TAlertFlag> settingsGroup;
};

// The mini windows' form font (11 px) for the controls of a row, so that a
// row of edits and buttons fits the minimum width.
void ApplyFormFont(QLayout& row);

class TMiniWindow : public TZK2SubSMDIForm {
  Q_OBJECT
 public:
  // The clock times the throttle; it must outlive the window.
  TMiniWindow(QWidget* surface, ICustomZK2MainForm* mainForm, const TMiniWindowOptions& options,
              Clock& clock = systemClock());

  // Minimum size and the title-bar handler. A subclass that builds controls
  // in its own Init calls this one first.
  void Init() override;

  // Throttled windows: the frame's answer, and strictly more than
  // MinVisualTime ms since the last redraw (any time before the first).
  bool GetMayUpdateVisuals() override;
  // Whether a feed may redraw now: always when instant (or forced), and
  // while the window waits to draw a new measurement's first values.
  bool MayRedraw(bool instant) { return instant || refit_ || MayUpdateVisuals(); }
  // Notes a redraw now, for the throttle.
  void MarkRedrawn();

  using TZK2SubFormBase::AlertForm;
  // The common order: the frame's rule (passive), then ModeFlags, ClearDisplay,
  // InputChanged, ConfigChanged, ReplayStep, the campaign-or-replay
  // enabling, CollectVisuals/PopulateVisuals, and the control update.
  void AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) final;

  const TMiniWindowOptions& Options() const { return opt_; }
  Clock& clock() const { return clock_; }

 protected:
  // The hooks of the alert order; each does nothing by default.
  // Right after the frame's rule filed the controls by the mode flags.
  virtual void ModeFlags(TAlertFlagSet flags) {}
  virtual void ClearDisplay() {}
  virtual void InputChanged() {}
  virtual void ConfigChanged() {}
  virtual void ReplayStep() {}
  // After every control was filed as enabled in a campaign or replay.
  virtual void SchedulerOrReplay() {}
  virtual void CollectVisuals(TVisualConfigData& vis) {}
  // Control changes made here emit no signals.
  virtual void PopulateVisuals(const TVisualConfigData& vis) {}
  // Last of all, once the controls are updated: a window whose own greying
  // follows its readings shows them here, where the control update (which
  // restores the states it collected first) cannot undo it.
  virtual void ControlsUpdated(TAlertFlagSet flags) {}

  // A user change of a shared setting: stores the window's settings, then
  // asks the main window to have the whole group reload them.
  void ShareSettings();

  // The measurement started anew (a clear, a reset): every feed may draw,
  // whatever the throttle says, until the window has drawn the new
  // measurement's time (Refitted). Otherwise the first values after a clear
  // could fall within the throttle's time of the clear's own redraw and wait
  // for the next feed, which a replay that is opened but not yet played
  // never sends; the window would go on showing the old measurement's time.
  void RefitAtNextUpdate() { refit_ = true; }
  void Refitted() { refit_ = false; }

 private:
  void onButton(TButtonType bt);

  TMiniWindowOptions opt_;
  Clock& clock_;
  std::optional<int64_t> lastVisUpdate_;
  bool refit_ = false;
  bool populating_ = false;
};

}  // namespace zk::ui
