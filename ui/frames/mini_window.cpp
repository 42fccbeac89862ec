/*
 * Provides the base behaviour shared by every mini window, set up by the options given at
 * construction: minimum client width, clear rule, throttling and shared settings group. AlertForm
 * runs the frame's rule passively, then the subclass hooks in a fixed order, and finally the
 * single control update. The throttle compares the injected clock against the time MarkRedrawn
 * last stored. ShareSettings collects this window's values and broadcasts its group's populate
 * flag. While PopulateVisuals runs, signals are blocked and populating_ is set, so filling
 * controls does not share the settings again.
 */
#include "ui/frames/mini_window.h"

#include <QLayout>
#include <QSignalBlocker>
#include <vector>

#include "data/settings/config_data.h"

namespace zk::ui {

// None falls through to an empty set, which intersects no flags, so the display is never cleared.
TAlertFlagSet MiniClearSet(TMiniClearRule rule) {
  switch (rule) {
    case TMiniClearRule::ClearFlags:
      return kMeasurementResetFlags;
    case TMiniClearRule::GlobalDisable:
      return {afgGlobalDisable};
    case TMiniClearRule::None:
      break;
  }
  return {};
}

// Only items that hold a widget are changed; nested layouts and spacers have no widget and are
// skipped.
void ApplyFormFont(QLayout& row) {
  for (int i = 0; i < row.count(); ++i)
    if (QWidget* w = row.itemAt(i)->widget()) {
      QFont f = w->font();
      f.setPixelSize(11);
      w->setFont(f);
    }
}

TMiniWindow::TMiniWindow(QWidget* surface, ICustomZK2MainForm* mainForm, const TMiniWindowOptions& options,
                         Clock& clock)
    : TZK2SubSMDIForm(surface, mainForm), opt_(options), clock_(clock) {
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

void TMiniWindow::Init() {
  const QMargins m = contentsMargins();
  // Margins are added to the client size: with 2-pixel margins on every side and the default
  // width, the minimum is 249 x 160.
  setMinimumSize(m.left() + m.right() + opt_.clientWidth, m.top() + m.bottom() + kMiniClientHeight);
  connect(this, &TSMDIForm::OnButton, this, [this](TButtonType bt) { onButton(bt); });
}

void TMiniWindow::onButton(TButtonType bt) {
  if (bt == btntMore && MainForm()) MainForm()->ActivateTab(this);
}

bool TMiniWindow::GetMayUpdateVisuals() {
  if (!TZK2SubSMDIForm::GetMayUpdateVisuals()) return false;
  // A window that is unthrottled, or has never been redrawn, may update whenever the frame allows
  // it.
  if (!opt_.throttled || !lastVisUpdate_) return true;
  // The comparison is strict: a shown window (100 ms) that was redrawn at 1000 may draw at 1101
  // but not at 1100.
  return clock_.nowMs() - *lastVisUpdate_ > GetMinVisualTime();
}

void TMiniWindow::MarkRedrawn() { lastVisUpdate_ = clock_.nowMs(); }

void TMiniWindow::AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) {
  // Passive, so the frame files and enables or disables the controls but does not apply them; the
  // hooks below may still change CAG() before the update at the end.
  TZK2SubSMDIForm::AlertForm(flags, resE, true);
  ModeFlags(flags);
  if (flags.intersects(MiniClearSet(opt_.clearRule))) ClearDisplay();
  if (flags.contains(afgInputChange)) InputChanged();
  if (flags.contains(afgConfChange)) ConfigChanged();
  if (flags.contains(afgReplayStep)) ReplayStep();
  // In a campaign or replay, every control is filed as enabled, whatever the frame's result was.
  if (MainForm() && MainForm()->GetSchedulerOrReplay()) {
    CAG().EnableAll();
    SchedulerOrReplay();
  }
  if (TVisualConfigData* vis = MainForm() ? MainForm()->GetAppVisConfig() : nullptr) {
    if (flags.contains(afgCollectVisuals)) CollectVisuals(*vis);
    // A window repopulates on the general populate flag or on the populate flag of its own group.
    if (flags.contains(afgPopulateVisuals) || (opt_.settingsGroup && flags.contains(*opt_.settingsGroup))) {
      // Setting the controls must not look like a user change: that would
      // share the settings again, and the group would reload for ever.
      std::vector<QSignalBlocker> quiet;
      const QList<QObject*> children = findChildren<QObject*>();
      quiet.reserve(static_cast<size_t>(children.size()));
      // Each blocker silences one child until the vector goes out of scope at the end of this
      // block.
      for (QObject* c : children) quiet.emplace_back(c);
      populating_ = true;
      PopulateVisuals(*vis);
      populating_ = false;
    }
  }
  CAG().UpdateControls();
  ControlsUpdated(flags);
}

void TMiniWindow::ShareSettings() {
  if (populating_ || !opt_.settingsGroup) return;
  // The one-argument form runs the full order with only the collect flag, which stores this
  // window's controls in the visual config.
  AlertForm(TAlertFlagSet{afgCollectVisuals});
  if (MainForm()) MainForm()->AlertForm({}, {}, TAlertFlagSet{*opt_.settingsGroup});
}

}  // namespace zk::ui
