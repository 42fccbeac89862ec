#pragma once
// How the shell makes the view of one slot: a factory per slot, filled by
// AddTabViews (and the mini windows' factories beside it). A new view needs
// only its factory entry; everything else it takes by role.
#include <QWidget>
#include <array>
#include <functional>

#include "app/core/view_slots.h"
#include "ui/frames/form_life.h"
#include "ui/frames/main_form_intf.h"

namespace zk::app {

// Makes the view of one slot on parent; null leaves the slot empty.
using TViewFactory = std::function<QWidget*(QWidget* parent, ui::ICustomZK2MainForm& mainForm)>;
using TViewFactories = std::array<TViewFactory, kViewSlotCount>;

// The factory of a view class made with makeForm (constructed, then Init).
template <typename T>
TViewFactory FactoryOf() {
  return [](QWidget* parent, ui::ICustomZK2MainForm& mainForm) -> QWidget* {
    return ui::makeForm<T>(parent, &mainForm);
  };
}

}  // namespace zk::app
