#pragma once
// The frame of every mini window: a framed child window on the layout surface
// with the view hooks of the tab frame.
#include "ui/frames/sub_form.h"
#include "ui/smdi/smdi_form.h"

namespace zk::ui {

class TZK2SubSMDIForm : public TSMDIForm, public TZK2SubFormBase {
  Q_OBJECT
 public:
  // The main window creates mini windows on the layout surface and hands
  // them the interface.
  explicit TZK2SubSMDIForm(QWidget* surface = nullptr, ICustomZK2MainForm* mainForm = nullptr);

  // Forgets what the window shows (the main window clears the RDS window on
  // a confirmed tune, for example).
  virtual void Clear() {}
};

}  // namespace zk::ui
