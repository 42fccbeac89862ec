// The layout dialog: what it lists, its three modes, and the checks that
// keep it open with the error balloon.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "app/core/layout_manager.h"
#include "app/edit_layout_form.h"
#include "support/edit_form_image.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "ui/controls/balloon.h"

namespace zk::app {
namespace {

using ui::TFormEditMode;

// QtAppFirst is a base, so it is built before the members, mgr among them.
struct EditLayoutFixture : ::testing::Test, test::QtAppFirst {
  EditLayoutFixture() {
    // Appends a layout to mgr through AddLayout(-1) and sets its type, flags and name in one step.
    auto add = [&](int type, uint32_t flags, const char* name) {
      TCustomLayout* l = mgr.AddLayout(-1);
      l->LTYPE = type, l->Flags = flags, l->Name = name;
      return l;
    };
    // Six layouts that cover each filter case: only Office and L & R should reach the combo.
    add(1, 17, "1024 x 768");           // read-only built-in
    hiddenBuiltIn = add(2, 0, "Spare");  // hidden
    current = add(kLTypeCurrentLayout, 6, "Current Layout");
    first = add(kLTypeUserLayout, 1, "Office");
    second = add(kLTypeUserLayout, 1, "L & R");
    // A child of Office with type 13; its name must not count as taken, as one edit case shows.
    TCustomLayout* child = add(13, 1, "Child");
    first->AddChild(child);
  }
  // Opens the dialog in a mode, shown but not modal, so a test can press OK.
  std::unique_ptr<TEditLayoutForm> open(TFormEditMode mode) {
    auto f = std::make_unique<TEditLayoutForm>();
    f->SetEditMode(mode);
    f->SetEditContext(TEditLayoutForm::kContextLayoutManager, &mgr);
    // Shown so that isVisible on the dialog and its controls gives real answers.
    f->show();
    return f;
  }
  // Presses OK; true when the dialog closed with OK.
  static bool pressOK(TEditLayoutForm& f) {
    // Stays -1 when a check refuses and the dialog never finishes, which makes the result false.
    int result = -1;
    // The connection must not outlive result: a later press would write into a dead frame.
    const QMetaObject::Connection c = QObject::connect(&f, &QDialog::finished, [&](int r) { result = r; });
    f.OkButton()->click();
    QObject::disconnect(c);
    return result == QDialog::Accepted;
  }
  // An empty string when the balloon is hidden, so accepted cases compare against "".
  static QString balloonText(TEditLayoutForm& f) { return f.Balloon()->isVisible() ? f.InfoLabel()->text() : QString(); }

  TLayoutManager mgr;
  TCustomLayout* hiddenBuiltIn = nullptr;
  TCustomLayout* current = nullptr;
  TCustomLayout* first = nullptr;
  TCustomLayout* second = nullptr;
};

TEST_F(EditLayoutFixture, ListsOnlyVisibleWritableScreenLayouts) {
  auto f = open(TFormEditMode::demEdit);
  // The read-only built-in, the hidden spare, Current Layout and the child are all left out.
  ASSERT_EQ(f->cbLayout->count(), 2);
  EXPECT_EQ(f->cbLayout->itemText(0), "Office");
  EXPECT_EQ(f->cbLayout->itemText(1), "L & R");
  // Nothing is preselected; the name field fills only once an item is chosen.
  EXPECT_EQ(f->cbLayout->currentIndex(), -1);
  f->cbLayout->setCurrentIndex(1);
  EXPECT_EQ(f->edName->text(), "L & R");
  EXPECT_EQ(f->SelectedLayout(), second);
}

// One row per mode: caption, first label, whether the combo takes typed text, and whether the name
// field shows.
TEST_F(EditLayoutFixture, ModesSetCaptionLabelsAndComboStyle) {
  const struct {
    TFormEditMode mode;
    const char* caption;
    const char* label;
    bool editable;
    bool nameShown;
  } cases[] = {
      {TFormEditMode::demNew, "Save Layout", "Layout Name:", true, false},
      {TFormEditMode::demEdit, "Edit Layout", "Layout:", false, true},
      {TFormEditMode::demRemove, "Remove Layout", "Select Layout:", false, false},
  };
  for (const auto& c : cases) {
    auto f = open(c.mode);
    EXPECT_EQ(f->windowTitle(), c.caption);
    EXPECT_EQ(f->Label1->text(), c.label);
    EXPECT_EQ(f->cbLayout->isEditable(), c.editable);
    EXPECT_EQ(f->edName->isVisible(), c.nameShown);
    EXPECT_EQ(f->Label2->isVisible(), c.nameShown);
    // The OK/Cancel strip sits below the designed 65 pixels.
    EXPECT_EQ(f->height(), 65 + 25 + 8);
    // Cancel sits 8 pixels from the right edge of a 426-pixel form: x = 426 - 8 - 75 = 343.
    EXPECT_EQ(f->CancelButton()->geometry(), QRect(426 - 8 - 75, 65, 75, 25));
    // right() is x + width - 1, so this puts OK's last pixel at 334 and leaves an 8-pixel gap
    // before Cancel.
    EXPECT_EQ(f->OkButton()->geometry().right(), f->CancelButton()->x() - 8 - 1);
  }
}

// Each case gets a fresh dialog, so no refusal from an earlier case carries over.
TEST_F(EditLayoutFixture, EditChecksRunInOrderAndStopAtTheFirstRefusal) {
  const struct {
    int item;  // -1: none chosen
    const char* name;
    const char* message;  // empty: accepted
    const char* control;
  } cases[] = {
      {-1, "Anything", "Please Select Layout", "cbLayout"},
      {0, "", "Please Specify Layout Name", "edName"},
      {0, "l & r", "Layout with this Name already exist!", "edName"},
      {0, "CURRENT layout", "Layout with this Name already exist!", "edName"},
      {0, "Spare", "Layout with this Name already exist!", "edName"},  // hidden, still taken
      {0, "Child", "", ""},                                            // a window's title is no layout name
      {0, "OFFICE", "", ""},                                           // its own name in other case
      {1, "New Name", "", ""},
  };
  for (const auto& c : cases) {
    auto f = open(TFormEditMode::demEdit);
    f->cbLayout->setCurrentIndex(c.item);
    f->edName->setText(QString::fromUtf8(c.name));
    const bool closed = pressOK(*f);
    // An empty message means the case expects the dialog to accept and close.
    EXPECT_EQ(closed, *c.message == 0) << c.name;
    EXPECT_EQ(balloonText(*f), QString::fromUtf8(c.message)) << c.name;
    if (*c.message) {
      EXPECT_EQ(f->Balloon()->Caption(), "Error");
      // The balloon is anchored to the control that failed, found by its object name.
      EXPECT_EQ(f->Balloon()->AlignControl()->objectName(), c.control);
      EXPECT_TRUE(f->isVisible());
    }
  }
}

TEST_F(EditLayoutFixture, SaveAndRemoveChecksAndCancelChecksNothing) {
  {
    auto f = open(TFormEditMode::demNew);
    EXPECT_FALSE(pressOK(*f));
    EXPECT_EQ(balloonText(*f), "Please Specify Layout Name");
    // In new mode the combo is editable, so setEditText is how a name is typed.
    f->cbLayout->setEditText("Custom Layout 1");
    EXPECT_TRUE(pressOK(*f));
    EXPECT_EQ(f->SelectedLayout(), nullptr);  // a new name
    EXPECT_EQ(f->LayoutText(), "Custom Layout 1");
  }
  {
    auto f = open(TFormEditMode::demNew);
    f->cbLayout->setCurrentIndex(0);
    EXPECT_EQ(f->SelectedLayout(), first);  // overwriting an existing one
    // A prefix of an existing name matches nothing; the selection follows only an exact name.
    f->cbLayout->setEditText("Offic");
    EXPECT_EQ(f->SelectedLayout(), nullptr);
  }
  {
    auto f = open(TFormEditMode::demRemove);
    EXPECT_FALSE(pressOK(*f));
    EXPECT_EQ(balloonText(*f), "Please Select Layout");
    f->cbLayout->setCurrentIndex(1);
    EXPECT_TRUE(pressOK(*f));
    EXPECT_EQ(f->SelectedLayout(), second);
  }
  {
    auto f = open(TFormEditMode::demEdit);
    int result = -1;
    QObject::connect(f.get(), &QDialog::finished, [&](int r) { result = r; });
    f->CancelButton()->click();
    // Cancel finishes the dialog as Rejected without running any check, so no balloon appears.
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(f->Balloon()->isVisible());
  }
  // Switching the strip off takes the buttons and their strip away.
  auto f = open(TFormEditMode::demRemove);
  f->SetOKCancel(false);
  EXPECT_EQ(f->OkButton(), nullptr);
  // Without the strip the height drops back to the designed 65 pixels.
  EXPECT_EQ(f->height(), 65);
}

TEST_F(EditLayoutFixture, Snapshots) {
  const struct {
    TFormEditMode mode;
    const char* file;
  } cases[] = {{TFormEditMode::demNew, "edit_layout_new"},
               {TFormEditMode::demEdit, "edit_layout_edit"},
               {TFormEditMode::demRemove, "edit_layout_remove"}};
  for (const auto& c : cases) {
    auto f = open(c.mode);
    // A fixed position keeps the captured image the same from run to run.
    f->move(200, 200);
    if (c.mode == TFormEditMode::demEdit) {
      f->cbLayout->setCurrentIndex(0);
      // Current Layout is a taken name, so OK raises the balloon for the image.
      f->edName->setText("Current Layout");
    }
    // In new and remove mode an empty dialog is refused, so all three images show the balloon.
    pressOK(*f);
    ASSERT_TRUE(f->Balloon()->isVisible());
    EXPECT_FALSE(test::saveSnapshot(test::EditFormScreenImage(*f), "layout", c.file).empty());
  }
}

}  // namespace
}  // namespace zk::app
