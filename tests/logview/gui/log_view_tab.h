#pragma once
// The log viewer tab as its tests hold it, beside the fixture's own
// database: made with the messages it would show kept in `errors`, bound to
// a database module, and let go of that module and shut down before the
// module goes; its controls found by object name.
#include <gtest/gtest.h>

#include <QStringList>

#include "logview/gui/tab_log_view.h"
#include "storage/db/dbm_fb.h"
#include "support/fake_main_form.h"
#include "ui/frames/form_life.h"

namespace zk::test {

class TLogViewTab {
 protected:
  // A new tab over dm (the one before shut down first), the main form and
  // the tab at the size given, if any.
  void makeView(db::ICustomDataBaseModule* dm, QSize size = {}) {
    closeView();
    view = ui::makeForm<logview::TtbLogView>(&main, &main);
    view->ShowError = [this](const QString& t) { errors << t; };
    if (!size.isEmpty()) {
      main.resize(size);
      view->resize(size);
    }
    view->SetDM(dm);
  }
  void closeView() {
    if (!view) return;
    view->SetDM(nullptr);
    ui::shutdown(view);
    view = nullptr;
  }

  template <typename T>
  T* find(const char* name) {
    T* w = view->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  FakeMainForm main;
  logview::TtbLogView* view = nullptr;
  QStringList errors;
};

}  // namespace zk::test
