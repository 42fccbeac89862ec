// The edit dialogs' error balloon belongs to the dialog: it goes when the
// dialog closes, however it closes.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "support/qt_app.h"
#include "ui/controls/balloon.h"
#include "ui/dialogs/custom_edit_form.h"

namespace zk::ui {
namespace {

// A dialog whose OK is refused with a balloon at its one field until the
// field holds a name.
class NameForm : public TCustomEditForm {
 public:
  NameForm() : TCustomEditForm(nullptr, false) {
    name = new QLineEdit(this);
    name->setGeometry(8, 8, 160, 21);
    SetClientSize(176, 37);
    SetOKCancel(true);
  }
  QLineEdit* name;

 protected:
  bool CanCloseOK() override {
    if (!name->text().isEmpty()) return true;
    ShowBalloon("Error", "Please Specify Task Name!", name);
    return false;
  }
};

TEST(CustomEditForm, TheBalloonGoesWhenTheDialogCloses) {
  test::qtApp();
  struct Case {
    const char* how;
    void (*close)(NameForm&);
  };
  const Case cases[] = {
      {"Cancel", [](NameForm& f) { f.CancelButton()->click(); }},
      {"OK once the name is given",
       [](NameForm& f) {
         f.name->setText("Morning");
         f.OkButton()->click();
       }},
      {"hidden by its owner", [](NameForm& f) { f.hide(); }},
  };
  for (const Case& c : cases) {
    NameForm form;
    form.show();
    form.OkButton()->click();
    ASSERT_TRUE(form.isVisible()) << c.how << ": OK without a name closed the dialog";
    ASSERT_TRUE(form.Balloon()->isVisible()) << c.how;
    c.close(form);
    EXPECT_FALSE(form.isVisible()) << c.how;
    EXPECT_FALSE(form.Balloon()->isVisible()) << c.how << ": the balloon stayed after the dialog closed";
  }
}

}  // namespace
}  // namespace zk::ui
