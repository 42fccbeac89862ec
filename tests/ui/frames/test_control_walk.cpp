// Control walks and the control aggregator over a small form with the
// awkward members: nested panels, a spin box and a combo box (whose insides
// are part of them), a scroll area (whose viewport is Qt's own), a dialog
// that has the form as parent but is a window of its own.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStringList>
#include <memory>

#include "support/qt_app.h"
#include "ui/control_walk.h"
#include "ui/frames/control_aggregator.h"

namespace zk::ui {
namespace {

template <typename W>
W* make(QWidget* parent, const char* name) {
  auto* w = new W(parent);
  w->setObjectName(name);
  return w;
}

struct Form {
  Form() {
    test::qtApp();
    root = std::make_unique<QWidget>();
    root->setObjectName("root");
    panel = make<QWidget>(root.get(), "panel");
    edit = make<QLineEdit>(panel, "edit");
    check = make<QCheckBox>(panel, "check");
    spin = make<QSpinBox>(root.get(), "spin");
    combo = make<QComboBox>(root.get(), "combo");
    combo->setEditable(true);
    scroll = make<QScrollArea>(root.get(), "scroll");
    inner = new QLabel;
    inner->setObjectName("inner");
    scroll->setWidget(inner);
    button = make<QPushButton>(root.get(), "button");
    dialog = make<QDialog>(root.get(), "dialog");
    make<QPushButton>(dialog, "dialogButton");
  }
  std::string walk(QWidget* from) const {
    QStringList names;
    ForEachControl(from, [&](QWidget* w) { names << w->objectName(); });
    return names.join(',').toStdString();
  }
  std::unique_ptr<QWidget> root;
  QWidget* panel;
  QLineEdit* edit;
  QCheckBox* check;
  QSpinBox* spin;
  QComboBox* combo;
  QScrollArea* scroll;
  QLabel* inner;
  QPushButton* button;
  QDialog* dialog;
};

std::string names(const TControlAggregator::List& l) {
  QStringList n;
  for (const auto& p : l) n << (p ? p->objectName() : QStringLiteral("<gone>"));
  return n.join(',').toStdString();
}

TEST(ControlWalk, DescendantsFirstRootLastInternalsPassedThrough) {
  Form f;
  EXPECT_EQ(f.walk(f.root.get()), "edit,check,panel,spin,combo,inner,scroll,button,root");
  // A root without children gets only its own call.
  EXPECT_EQ(f.walk(f.button), "button");
  QStringList below;
  ForEachChildControl(f.panel, [&](QWidget* w) { below << w->objectName(); });
  EXPECT_EQ(below.join(',').toStdString(), "edit,check");
}

TEST(ControlWalk, EnableControlsSetsOwnFlagsAndTheContainerOnlyWhenAsked) {
  Form f;
  EnableControls(f.root.get(), false, false);
  for (QWidget* w :
       std::initializer_list<QWidget*>{f.panel, f.edit, f.check, f.spin, f.combo, f.inner, f.button})
    EXPECT_FALSE(OwnEnabled(w)) << w->objectName().toStdString();
  EXPECT_TRUE(OwnEnabled(f.root.get()));
  // The spin box's own line edit is greyed with it but not set as a control of its own.
  auto* spinEdit = f.spin->findChild<QLineEdit*>();
  ASSERT_NE(spinEdit, nullptr);
  EXPECT_TRUE(OwnEnabled(spinEdit));
  EXPECT_FALSE(spinEdit->isEnabled());
  EnableControls(f.panel, true, true);
  EXPECT_TRUE(OwnEnabled(f.panel));
  EXPECT_TRUE(f.edit->isEnabled());
  EXPECT_FALSE(OwnEnabled(f.button));
  // The dialog is a window of its own, never a control of the form.
  EXPECT_TRUE(OwnEnabled(f.dialog->findChild<QPushButton*>("dialogButton")));
}

TEST(ControlWalk, FindControlByTagPrefersDescendantsAndSkipsSpinAndComboInsides) {
  Form f;
  SetTag(f.panel, 7);
  SetTag(f.check, 7);
  EXPECT_EQ(TagOf(f.check), 7);
  EXPECT_EQ(TagOf(f.button), 0);
  EXPECT_EQ(FindControlByTag(7, f.root.get()), f.check);
  SetTag(f.check, 0);
  EXPECT_EQ(FindControlByTag(7, f.root.get()), f.panel);
  // Tagged parts inside a spin box or an editable combo box are never found.
  SetTag(f.spin->findChild<QLineEdit*>(), 9);
  SetTag(f.combo->lineEdit(), 9);
  EXPECT_EQ(FindControlByTag(9, f.root.get()), nullptr);
  SetTag(f.combo, 9);
  EXPECT_EQ(FindControlByTag(9, f.root.get()), f.combo);
  // Through the scroll area's viewport; not the root itself.
  SetTag(f.inner, 11);
  EXPECT_EQ(FindControlByTag(11, f.root.get()), f.inner);
  SetTag(f.root.get(), 12);
  EXPECT_EQ(FindControlByTag(12, f.root.get()), nullptr);
  EXPECT_EQ(FindControlByTag(1, nullptr), nullptr);
}

TEST(ControlAggregator, FilesByOwnFlagAndKeepsEachEntryInOneList) {
  Form f;
  f.panel->setEnabled(false);  // greys edit and check, but their own flags stay set
  f.button->setEnabled(false);
  TControlAggregator cag;
  cag.CollectControls(f.root.get(), false);
  EXPECT_EQ(names(cag.EControls()), "edit,check,spin,combo,inner,scroll");
  EXPECT_EQ(names(cag.DControls()), "panel,button");
  cag.Enable(f.button);
  cag.Enable(f.button);
  cag.Disable(f.edit);
  EXPECT_TRUE(cag.isEnabled(f.button));
  EXPECT_FALSE(cag.isEnabled(f.edit));
  EXPECT_EQ(names(cag.EControls()), "check,spin,combo,inner,scroll,button");
  EXPECT_EQ(names(cag.DControls()), "panel,edit");
  cag.EnableAll();
  EXPECT_EQ(names(cag.EControls()), "check,spin,combo,inner,scroll,button,panel,edit");
  EXPECT_TRUE(cag.DControls().empty());
  cag.DisableAll();
  EXPECT_EQ(cag.DControls().size(), 8u);
  EXPECT_TRUE(cag.EControls().empty());
  cag.AddSpecial(f.combo);
  cag.AddSpecial(f.combo);
  cag.Clear();
  EXPECT_TRUE(cag.EControls().empty() && cag.DControls().empty());
  EXPECT_EQ(names(cag.SControls()), "combo");
  cag.ProcessControl(f.panel, false, true);
  EXPECT_EQ(names(cag.DControls()), "edit,check,panel");
}

TEST(ControlAggregator, UpdateControlsEnablesFirstThenDisablesAndReportsOthers) {
  Form f;
  TControlAggregator cag;
  QAction action(nullptr);
  action.setObjectName("action");
  QObject plain;
  plain.setObjectName("plain");
  QStringList calls;
  cag.setOnUnknown([&](QObject* o, bool on) { calls << o->objectName() + (on ? "+" : "-"); });
  cag.AddControl(&action);  // an enabled action
  cag.AddControl(&plain);
  cag.Enable(f.edit);
  cag.Disable(f.combo);
  cag.AddSpecial(f.combo);
  cag.Disable(f.button);
  // Disabling the panel after enabling its child leaves the child greyed,
  // which is what the order (enable entries first) is for.
  cag.Enable(f.check);
  cag.Disable(f.panel);
  cag.UpdateControls();
  EXPECT_EQ(calls.join(',').toStdString(), "action+,plain+,combo-");
  EXPECT_TRUE(OwnEnabled(f.edit));
  EXPECT_TRUE(OwnEnabled(f.check));
  EXPECT_FALSE(f.check->isEnabled());
  EXPECT_FALSE(OwnEnabled(f.combo));
  EXPECT_FALSE(OwnEnabled(f.button));
  // Actions are filed by their flag; entries that are gone are skipped.
  action.setEnabled(false);
  cag.AddControl(&action);
  EXPECT_FALSE(cag.isEnabled(&action));
  delete f.button;
  f.button = nullptr;
  calls.clear();
  cag.UpdateControls();
  EXPECT_EQ(calls.join(',').toStdString(), "plain+,combo-,action-");
}

}  // namespace
}  // namespace zk::ui
