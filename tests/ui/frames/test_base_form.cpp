// Form start and end order, ShowUp under a modal dialog, and the file-type
// rename of save dialogs.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/qt_app.h"
#include "support/temp_dir.h"
#include "ui/frames/base_form.h"

namespace zk::ui {
namespace {

// Shared log of lifecycle steps in the order Probe's hooks run; each test that reads it clears it
// first, so expectations always start from an empty list.
std::vector<std::string> journal;

// Logs construction, Init, CleanUp and destruction into journal, so a test can see which of these
// the base runs and in what order; with failInit set, Init throws after logging.
class Probe : public TBaseForm<QMainWindow> {
 public:
  explicit Probe(bool failInit = false, QWidget* parent = nullptr, bool independent = false)
      : TBaseForm(parent, independent), failInit_(failInit) {
    journal.push_back("construct");
  }
  ~Probe() override { journal.push_back("destroy"); }
  void Init() override {
    journal.push_back("init");
    // The throw comes after "init" is logged, so the journal proves Init was reached before the
    // failure.
    if (failInit_) throw std::runtime_error("no receiver settings");
  }
  void CleanUp() override { journal.push_back("cleanup"); }

 private:
  bool failInit_;
};

TEST(BaseForm, InitReachesTheDerivedFormAndCleanUpRunsOnce) {
  test::qtApp();
  journal.clear();
  // makeForm constructs the form and then calls Init before returning, which is why the journal
  // already holds both entries.
  Probe* p = makeForm<Probe>();
  EXPECT_EQ(journal, (std::vector<std::string>{"construct", "init"}));
  // After this early clean-up, shutdown adds only "destroy": the expected journal holds "cleanup"
  // once, so a clean-up already run is not repeated.
  p->RunCleanUp();  // an early clean-up by the owner
  shutdown(p);
  EXPECT_EQ(journal, (std::vector<std::string>{"construct", "init", "cleanup", "destroy"}));
  // A null form is passed to check that shutdown accepts it; nothing is expected of it beyond not
  // failing.
  shutdown(static_cast<Probe*>(nullptr));

  journal.clear();
  { FormPtr<Probe> held = makeFormPtr<Probe>(); }
  EXPECT_EQ(journal, (std::vector<std::string>{"construct", "init", "cleanup", "destroy"}));
}

TEST(BaseForm, ExceptionInInitCleansUpDeletesAndReachesTheCreator) {
  test::qtApp();
  journal.clear();
  try {
    // The exception leaves makeForm and reaches this caller, but only after the half-built form
    // has been cleaned up and deleted, per the journal checked after the catch.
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
  // independent=true drops the owner as parent even though one is passed, so the form becomes a
  // top-level window.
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
  // With a modal dialog active, this call leaves the form hidden; the form only shows on a later
  // call made once no modal widget is active.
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
  // TypeChange counts filter pairs from 1, and 0 or a number past the count leave the name
  // unchanged. Index 1 of two picks "*.xyz", so "scan.bin" becomes "scan.xyz"; index 2 picks
  // "*.*", which leaves "scan.".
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
  // Each description|patterns pair becomes one Qt name filter: a description that already shows
  // its patterns is kept, otherwise the ';'-separated patterns are added in parentheses with
  // spaces.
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
  // setCurrentIndex alone does not emit textActivated, which stands for a user's pick, so the test
  // emits it to trigger the wired rename.
  emit types->textActivated(types->currentText());
  EXPECT_EQ(edit->text().toStdString(), "scan.xyz");
  types->setCurrentIndex(1);
  emit types->textActivated(types->currentText());
  EXPECT_EQ(edit->text().toStdString(), "scan.");
}

// A save dialog wired for a filter, opened on folder, with the type number
// type (0-based) picked and name typed, then confirmed with Return (accept).
struct TypedSave {
  bool accepted = false;
  QString file;  // the one name the dialog answered
};
// Gives a default result (not accepted, no file) when the dialog lacks its own combo or name
// field, so cases fail on their checks instead of dereferencing null.
TypedSave SaveTyped(const std::filesystem::path& folder, const QString& filter, int type, const QString& name,
                    QMessageBox::StandardButton answer = QMessageBox::NoButton) {
  QFileDialog dialog;
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  WireTypeChange(dialog, filter);
  dialog.setDirectory(QString::fromStdString(folder.string()));
  auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
  auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
  if (!types || !edit) return {};
  types->setCurrentIndex(type);
  emit types->textActivated(types->currentText());
  edit->setText(name);
  bool asked = false;
  if (answer != QMessageBox::NoButton)
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
          asked = true;
          box->button(answer)->click();
        }
    });
  // What Return in the name box does.
  QMetaObject::invokeMethod(&dialog, "accept");
  EXPECT_EQ(asked, answer != QMessageBox::NoButton) << name.toStdString();
  TypedSave r;
  r.accepted = dialog.result() == QDialog::Accepted;
  if (!dialog.selectedFiles().isEmpty()) r.file = dialog.selectedFiles().first();
  return r;
}

TEST(BaseForm, ASaveDialogGivesANameTypedWithoutExtensionTheChosenTypes) {
  test::qtApp();
  test::TempDir dir;
  // Trailing slash so each expected path is the folder followed directly by the saved name.
  const QString folder = QString::fromStdString(dir.path().string()) + "/";
  struct Case {
    QString filter;
    int type;
    QString typed, saved;
  };
  const Case cases[] = {
      {"Band Data (*.bnd)|*.bnd", 0, "scan1024", "scan1024.bnd"},
      {"Band Data (*.bnd)|*.bnd|Bitmap (*.bmp)|*.bmp", 1, "scan1024", "scan1024.bmp"},
      // A type without an extension of its own: the dialog's first type's.
      {"CSV-Comma Delimited|*.csv|All files|*.*", 1, "list", "list.csv"},
      {"Pair|*.a;*.b", 0, "scan", "scan.a"},
      {"Band Data (*.bnd)|*.bnd", 0, "scan.old", "scan.old"},  // an extension of its own stays
  };
  for (const Case& c : cases) {
    const TypedSave r = SaveTyped(dir.path(), c.filter, c.type, c.typed);
    EXPECT_TRUE(r.accepted) << c.typed.toStdString();
    EXPECT_EQ(r.file.toStdString(), (folder + c.saved).toStdString()) << c.filter.toStdString();
  }
}

TEST(BaseForm, ASaveDialogAsksBeforeOverwritingTheNameWithItsExtension) {
  test::qtApp();
  test::TempDir dir;
  // The existing "scan1024.bnd" collides with "scan1024" once the type's extension is added, which
  // makes the dialog ask; answering No leaves it unaccepted.
  std::ofstream(dir.path() / "scan1024.bnd") << "kept";
  const QString filter = "Band Data (*.bnd)|*.bnd";
  const TypedSave no = SaveTyped(dir.path(), filter, 0, "scan1024", QMessageBox::No);
  EXPECT_FALSE(no.accepted);
  const TypedSave yes = SaveTyped(dir.path(), filter, 0, "scan1024", QMessageBox::Yes);
  EXPECT_TRUE(yes.accepted);
  EXPECT_EQ(yes.file.toStdString(), (dir.path() / "scan1024.bnd").string());
}

}  // namespace
}  // namespace zk::ui
