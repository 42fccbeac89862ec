/*
 * Serves the action list from the main window's parts. Most methods do nothing, or return an empty
 * value, when the part they use is missing. The settings dialog edits the record GetAppConfig
 * returns, and the layout methods translate between the scroll area's scroll bars and the
 * surface's coordinates, which ShowLayoutArea reads back through LayoutView.
 */
#include "app/main_actions_host.h"

#include <QCoreApplication>
#include <QScrollBar>

#include "app/layout_windows.h"
#include "app/settings/settings_form.h"
#include "data/settings/config_data.h"
#include "ui/smdi/layout_surface.h"

namespace zk::app {

void TMainActionsHost::CollectSettings() {
  if (p_.mainForm) p_.mainForm->CollectSettings();
}

void TMainActionsHost::PopulateSettings() {
  if (p_.mainForm) p_.mainForm->PopulateSettings();
}

bool TMainActionsHost::RunSettingsDialog(int page) {
  TConfigData* cfg = p_.mainForm ? p_.mainForm->GetAppConfig() : nullptr;
  // Without a settings record no dialog opens and the command reports false.
  if (!cfg) return false;
  ui::FormPtr<TSettingsForm> dlg = ui::makeFormPtr<TSettingsForm>(p_.window);
  if (p_.outputDevices) dlg->SetOutputDevices(p_.outputDevices());
  dlg->CurrentPresetManager = cfg->PresetManager;
  dlg->CurrentAntennaManager = cfg->AntennaManager;
  if (p_.buttonImages) dlg->SetupPageButtonImages(*p_.buttonImages);
  if (p_.mainForm) dlg->SetMainForm(p_.mainForm);
  dlg->PopulateSettings(*cfg);
  dlg->SetPage(page);
  // execSettings lets tests answer the dialog without a modal loop.
  const int r = execSettings ? execSettings(*dlg) : dlg->exec();
  if (r != QDialog::Accepted) return false;
  dlg->CollectSettings(*cfg);
  return true;
}

std::string TMainActionsHost::ActiveTabCaption() {
  if (!p_.pages || p_.pages->currentIndex() < 0) return {};
  QString t = p_.pages->tabText(p_.pages->currentIndex());
  // Strips mnemonic ampersands but keeps a doubled one as one: "&Band && Scan" becomes "Band &
  // Scan".
  t.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return t.toStdString();
}

void TMainActionsHost::About() {
  if (p_.mainForm) p_.mainForm->_ac_AboutExecute(nullptr);
}

void TMainActionsHost::Restore() {
  if (p_.restore) {
    p_.restore();
    return;
  }
  if (!p_.window) return;
  p_.window->showNormal();
  p_.window->raise();
  p_.window->activateWindow();
}

void TMainActionsHost::CloseOwner() {
  if (p_.window) p_.window->close();
}

int TMainActionsHost::LayoutClientWidth() {
  return p_.scrollBox ? p_.scrollBox->viewport()->width() : 0;
}

void TMainActionsHost::SetAutoScroll(bool on) {
  // The surface follows its windows' extent; while a layout is applied the
  // scroll bars stay put, and the extent is read once at the end.
  if (!p_.scrollBox) return;
  QWidget* surface = p_.scrollBox->widget();
  if (surface) surface->setUpdatesEnabled(on);
  // Only re-enabling reads the extent, once for the whole layout.
  if (on)
    if (auto* s = qobject_cast<ui::TLayoutSurface*>(surface)) s->UpdateExtent();
}

TLayoutRect TMainActionsHost::ScreenWorkArea() { return zk::app::ScreenWorkArea(p_.window); }

TLayoutRect TMainActionsHost::LayoutView() {
  if (!p_.scrollBox || !p_.scrollBox->widget()) return {};
  const QWidget* surface = p_.scrollBox->widget();
  const QWidget* port = p_.scrollBox->viewport();
  // A scrolled surface sits at negative offsets: at -120, -40 in an 800 x 600 viewport the view is
  // 120, 40, 800, 600.
  return {-surface->x(), -surface->y(), port->width(), port->height()};
}

void TMainActionsHost::ShowLayoutArea(const TLayoutRect& area) {
  if (!p_.scrollBox) return;
  // The surface grows to the windows first, so that the scroll bars reach
  // the area.
  if (auto* s = qobject_cast<ui::TLayoutSurface*>(p_.scrollBox->widget())) {
    s->UpdateExtent();
    // Flushing the pending layout requests lets the scroll bars take their new range before
    // setValue, which would otherwise clamp to the old maximum.
    QCoreApplication::sendPostedEvents(p_.scrollBox->viewport(), QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(p_.scrollBox, QEvent::LayoutRequest);
  }
  const TLayoutRect view = LayoutView();
  // Scrolled only as far as needed; the area's top left corner shows first.
  auto bring = [](QScrollBar* bar, int from, int size, int viewFrom, int viewSize) {
    if (from >= viewFrom && from + size <= viewFrom + viewSize) return;
    // Example: view 100 to 600 and an area at 550, 100 wide, ending past 600; it fits the view, so
    // the value becomes 550 + 100 - 500 = 150.
    bar->setValue(size > viewSize || from < viewFrom ? from : from + size - viewSize);
  };
  bring(p_.scrollBox->horizontalScrollBar(), area.x, area.width, view.x, view.width);
  bring(p_.scrollBox->verticalScrollBar(), area.y, area.height, view.y, view.height);
}

}  // namespace zk::app
