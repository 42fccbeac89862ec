/*
 * Shows or hides a side panel while keeping its toggle button's picture and hint in step, and
 * gives a tab's buttons their glyphs.
 */
#include "views/tabs/common/side_panel.h"

#include <QWidget>

#include "ui/artwork/image_lists.h"
#include "ui/control_walk.h"
#include "ui/controls/buttons.h"
#include "ui/controls/control_helpers.h"

namespace zk::views {

TSidePanelSwitch::TSidePanelSwitch(ui::TColorButton* button, QWidget* panel, QObject* parent)
    : QObject(parent), button_(button), panel_(panel) {
  // Each click flips the panel's current visibility.
  if (button_) connect(button_, &QAbstractButton::clicked, this, [this] { Show(!Shown()); });
}

bool TSidePanelSwitch::Shown() const { return panel_ && !panel_->isHidden(); }

void TSidePanelSwitch::Show(bool shown) {
  if (panel_) panel_->setVisible(shown);
  if (button_) {
    const TSidePanelLook look = SidePanelLook(shown);
    button_->SetStartIndex(look.startIndex);
    button_->setToolTip(look.hint);
  }
  // Emitted on every call, even when the visibility did not change.
  emit toggled(shown);
}

void ApplyTabGlyphs(QWidget* tab, ui::TColorButton* hideOpts, ui::TImageLists* lists) {
  ui::ImageList* states = lists ? &lists->ilGlyphs : nullptr;
  // hideOpts is dereferenced, so it must be non-null; a null lists clears its pictures.
  hideOpts->SetStates(states);
  hideOpts->setFixedSize(16, 16);
  if (states) ui::ForEachControl(tab, [states](QWidget* w) { ui::SetupButtonImages(w, *states); });
}

}  // namespace zk::views
