#include "ui/frames/sub_smdi_form.h"

namespace zk::ui {

TZK2SubSMDIForm::TZK2SubSMDIForm(QWidget* surface, ICustomZK2MainForm* mainForm)
    : TSMDIForm(surface), TZK2SubFormBase(this, mainForm) {}

}  // namespace zk::ui
