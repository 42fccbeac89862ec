#pragma once
// The main window as the program makes it, without a receiver, over a
// fresh data folder: the caller adds views (tab views, mini windows) and
// other options; its start-up is done.
#include <QApplication>
#include <functional>

#include "app/main_form.h"
#include "support/temp_dir.h"
#include "ui/frames/form_life.h"

namespace zk::test {

struct TOfflineWindow {
  TempDir dir;
  ui::FormPtr<app::TMainForm> form;
  // more: what the caller adds to the options; sized: what happens between
  // the window's making and its start-up (a size of its own).
  explicit TOfflineWindow(const std::function<void(app::TMainFormOptions&)>& more = {},
                          const std::function<void(app::TMainForm&)>& sized = {}) {
    app::TMainFormOptions o;
    o.dataFolder = dir.path();
    o.connectDevice = false;
    o.errorBox = [](const QString&, const QString&) {};
    if (more) more(o);
    form.reset(ui::makeForm<app::TMainForm>(std::move(o)));
    if (sized) sized(*form);
    form->PostInit();
    QApplication::processEvents();
  }
};

}  // namespace zk::test
