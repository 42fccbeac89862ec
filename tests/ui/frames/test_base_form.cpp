// Form start and end order, ShowUp under a modal dialog, and the file-type
// rename of save dialogs.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/qt_app.h"
#include "ui/frames/base_form.h"

namespace zk::ui {
namespace {

std::vector<std::string> journal;

class Probe : public TBaseForm<QMainWindow> {
 public:
  explicit Probe(bool failInit = false, QWidget* parent = nullptr, bool independent = false)
      : TBaseForm(parent, independent), failInit_(failInit) {
    journal.push_back("construct");
  }
  ~Probe() override { journal.push_back("destroy"); }
  void Init() override {
    journal.push_back("init");
    if (failInit_) throw std::runtime_error("no receiver settings");
  }
  void CleanUp() override { journal.push_back("cleanup"); }

 private:
  bool failInit_;
};

TEST(BaseForm, InitReachesTheDerivedFormAndCleanUpRunsOnce) {
  test::qtApp();
  journal.clear();
  Probe* p = makeForm<Probe>();
  EXPECT_EQ(journal, (std::vector<std::string>{"construct", "init"}));
  p->RunCleanUp();  // an early clean-up by the owner
  shutdown(p);
  EXPECT_EQ(journal, (std::vector<std::string>{"construct", "init", "cleanup", "destroy"}));
  shutdown(static_cast<Probe*>(nullptr));

  journal.clear();
  { FormPtr<Probe> held = makeFormPtr<Probe>(); }
  EXPECT_EQ(journal, (std::vector<std::string>{"construct", "init", "cleanup", "destroy"}));
}

TEST(BaseForm, ExceptionInInitCleansUpDeletesAndReachesTheCreator) {
  test::qtApp();
  journal.clear();
  try {
    makeForm<Probe>(true);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "no receiver settings");
  }
  EXPECT_EQ(journal, (std::vector<std::string>{"construct", "init", "cleanup", "destroy"}));
}

TEST(BaseForm, IndependentFormHasNoParent) {
  test::qtApp();
  QWidget owner;
  FormPtr<Probe> dependent = makeFormPtr<Probe>(false, &owner, false);
  FormPtr<Probe> independent = makeFormPtr<Probe>(false, &owner, true);
  EXPECT_FALSE(dependent->Independent());
  EXPECT_EQ(dependent->parentWidget(), &owner);
  EXPECT_TRUE(independent->Independent());
  EXPECT_EQ(independent->parentWidget(), nullptr);
  EXPECT_TRUE(independent->isWindow());
  // Dialogs and plain widgets take the same base.
  TBaseForm<QDialog> dialog(&owner, true);
  TBaseForm<QWidget> widget(&owner);
  EXPECT_EQ(dialog.parentWidget(), nullptr);
  EXPECT_EQ(widget.parentWidget(), &owner);
}

TEST(BaseForm, ShowUpWaitsForTheModalDialogToClose) {
  test::qtApp();
  FormPtr<Probe> form = makeFormPtr<Probe>();
  QDialog modal;
  modal.setModal(true);
  modal.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &modal);
  form->ShowUp();
  EXPECT_FALSE(form->isVisible());
  modal.hide();
  ASSERT_EQ(QApplication::activeModalWidget(), nullptr);
  form->ShowUp();
  EXPECT_TRUE(form->isVisible());
}

TEST(BaseForm, TypeChangeKeepsTheExtensionInStepWithTheFilter) {
  const QString two = "Stream (*.xyz)|*.xyz|All|*.*";
  struct Case {
    QString filter;
    int index;
    QString name, expected;
  };
  const Case cases[] = {
      {two, 1, "scan.bin", "scan.xyz"},
      {two, 2, "scan.bin", "scan."},               // "*.*" leaves a lone dot
      {two, 1, "/data/rec/scan.bin", "scan.xyz"},  // the folder is dropped
      {two, 1, "scan", "scan.xyz"},                // added when there was none
      {two, 1, "scan.tar.gz", "scan.tar.xyz"},     // only the last extension
      {"Pair|*.a;*.b", 1, "scan.bin", "scan.a"},
      {"Any|", 1, "scan.bin", "scan"},   // an empty pattern removes it
      {two, 3, "scan.bin", "scan.bin"},  // outside the filter: unchanged
      {two, 0, "scan.bin", "scan.bin"},
      {"", 1, "scan.bin", "scan.bin"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TypeChange(c.filter, c.index, c.name).toStdString(), c.expected.toStdString())
        << c.filter.toStdString() << " #" << c.index << " " << c.name.toStdString();
  EXPECT_EQ(QtNameFilters("Zentrik Replay Stream (*.zrs)|*.zrs|Pair|*.a;*.b"),
            QStringList({"Zentrik Replay Stream (*.zrs)", "Pair (*.a *.b)"}));
}

TEST(BaseForm, FileDialogRenamesTheTypedNameWhenAnotherTypeIsPicked) {
  test::qtApp();
  QFileDialog dialog;
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  WireTypeChange(dialog, "Stream (*.xyz)|*.xyz|All|*.*");
  dialog.selectFile("scan.bin");
  auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
  auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
  ASSERT_TRUE(types && edit);
  types->setCurrentIndex(0);
  emit types->textActivated(types->currentText());
  EXPECT_EQ(edit->text().toStdString(), "scan.xyz");
  types->setCurrentIndex(1);
  emit types->textActivated(types->currentText());
  EXPECT_EQ(edit->text().toStdString(), "scan.");
}

}  // namespace
}  // namespace zk::ui
