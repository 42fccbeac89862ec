// The program's chooser drives Qt's own file dialogs: several files to open,
// a file to save with the type picked, and a cancel that gives nothing.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>

#include "support/qt_app.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"
#include "ui/dialogs/chooser.h"

namespace zk::ui {
namespace {

// Acts on the chooser's file dialog once the dialog's own event loop runs,
// as a user would. A dialog still open at the deadline is cancelled, so a
// step that fails shows up as a failed test, not a hung one.
class ChooserDialogDriver {
 public:
  explicit ChooserDialogDriver(std::function<void(QFileDialog&)> act) : act_(std::move(act)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start(10);
  }
  bool acted() const { return acted_; }
  bool timedOut() const { return timedOut_; }

 private:
  static QFileDialog* openDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
  }
  void poll() {
    QFileDialog* dialog = openDialog();
    if (deadline_.hasExpired()) {
      timedOut_ = true;
      timer_.stop();
      if (dialog) dialog->reject();
      return;
    }
    if (dialog && !acted_) {
      acted_ = true;
      act_(*dialog);
    }
  }

  std::function<void(QFileDialog&)> act_;
  QTimer timer_;
  QDeadlineTimer deadline_{30000};
  bool acted_ = false, timedOut_ = false;
};

const QString kImageTypes = "Bitmap|*.bmp|JPEG|*.jpg;*.jpeg|Portable Network Graphics|*.png";

// Picks type index of the dialog with the keyboard: End, then Up. Every
// step is a user's choice, which renames the proposed file.
void PickType(QFileDialog& dialog, int index) {
  auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
  ASSERT_NE(types, nullptr);
  QTest::keyClick(types, Qt::Key_End);
  for (int i = types->count() - 1; i > index; --i) QTest::keyClick(types, Qt::Key_Up);
  ASSERT_EQ(types->currentIndex(), index);
}

// Goes to folder and waits until the dialog lists the entries of the chosen
// type: the dialog accepts only names it has listed, and a user types after
// seeing them.
void ShowFolder(QFileDialog& dialog, const test::TempDir& folder, int entries) {
  dialog.setDirectory(QString::fromStdString(folder.str()));
  auto* list = dialog.findChild<QListView*>("listView");
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == entries; }, 30000));
}

void TypeName(QFileDialog& dialog, const QString& text) {
  auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(edit, nullptr);
  edit->setText(text);
}

void PressAccept(QFileDialog& dialog) {
  auto* box = dialog.findChild<QDialogButtonBox*>("buttonBox");
  ASSERT_NE(box, nullptr);
  QPushButton* ok = box->button(dialog.acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                               : QDialogButtonBox::Open);
  ASSERT_NE(ok, nullptr);
  ASSERT_TRUE(ok->isEnabled());
  QTest::mouseClick(ok, Qt::LeftButton);
}

QString InDir(const test::TempDir& dir, const char* name) { return QString::fromStdString(dir.str(name)); }

TEST(QtChooser, OpenDialogsReturnTheFilesChosen) {
  test::qtApp();
  test::TempDir dir;
  for (const char* name : {"a.xyz", "b.xyz", "c.txt"}) std::ofstream(dir.str(name)) << "x";
  const QString filter = "Stream|*.xyz|Text|*.txt";
  TQtChooser chooser;

  ChooserDialogDriver several([&](QFileDialog& d) {
    ShowFolder(d, dir, 2);  // the first type's files
    TypeName(d, "\"b.xyz\" \"a.xyz\"");
    PressAccept(d);
  });
  QStringList files = chooser.ChooseOpenFiles(nullptr, "Open Streams", filter);
  ASSERT_FALSE(several.timedOut());
  files.sort();
  EXPECT_EQ(files, QStringList({InDir(dir, "a.xyz"), InDir(dir, "b.xyz")}));

  ChooserDialogDriver one([&](QFileDialog& d) {
    PickType(d, 1);
    ShowFolder(d, dir, 1);
    TypeName(d, "c.txt");
    PressAccept(d);
  });
  const auto file = chooser.ChooseOpenFile(nullptr, "Open Text", filter);
  ASSERT_FALSE(one.timedOut());
  EXPECT_EQ(file, InDir(dir, "c.txt"));
}

TEST(QtChooser, SaveDialogReturnsTheNameAndTheTypePicked) {
  test::qtApp();
  test::TempDir dir;
  TQtChooser chooser;
  struct Case {
    int pick;  // -1: the type the dialog starts with
    const char* name;
    int index;
  };
  const Case cases[] = {
      {-1, "chart.bin", 0},  // nothing picked: the first type, the name as proposed
      {0, "chart.bmp", 0},
      {1, "chart.jpg", 1},
      {2, "chart.png", 2},
  };
  for (const Case& c : cases) {
    ChooserDialogDriver driver([&](QFileDialog& d) {
      d.setDirectory(QString::fromStdString(dir.str()));
      if (c.pick >= 0) PickType(d, c.pick);
      PressAccept(d);
    });
    const auto choice = chooser.ChooseSaveFileTyped(nullptr, "Save Chart", kImageTypes, "chart.bin");
    ASSERT_FALSE(driver.timedOut()) << c.pick;
    ASSERT_TRUE(choice.has_value()) << c.pick;
    EXPECT_EQ(choice->fileName, InDir(dir, c.name)) << c.pick;
    EXPECT_EQ(choice->filterIndex, c.index) << c.pick;
  }

  // A filter without a pair leaves no type to report.
  ChooserDialogDriver untyped([&](QFileDialog& d) {
    d.setDirectory(QString::fromStdString(dir.str()));
    PressAccept(d);
  });
  const auto plain = chooser.ChooseSaveFileTyped(nullptr, "Save Chart", "", "chart.bin");
  ASSERT_FALSE(untyped.timedOut());
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->fileName, InDir(dir, "chart.bin"));
  EXPECT_EQ(plain->filterIndex, -1);

  // The name-only form is the same dialog.
  ChooserDialogDriver driver([&](QFileDialog& d) {
    d.setDirectory(QString::fromStdString(dir.str()));
    PickType(d, 2);
    EXPECT_FALSE(test::saveSnapshot(d, "dialogs", "save_chart_png").empty());
    PressAccept(d);
  });
  EXPECT_EQ(chooser.ChooseSaveFile(nullptr, "Save Chart", kImageTypes, "chart.bin"), InDir(dir, "chart.png"));
  EXPECT_FALSE(driver.timedOut());
}

TEST(QtChooser, CancelGivesNothing) {
  test::qtApp();
  TQtChooser chooser;
  const std::function<bool()> dialogs[] = {
      [&] { return !chooser.ChooseOpenFile(nullptr, "Open", kImageTypes).has_value(); },
      [&] { return chooser.ChooseOpenFiles(nullptr, "Open", kImageTypes).isEmpty(); },
      [&] { return !chooser.ChooseSaveFileTyped(nullptr, "Save", kImageTypes, "chart.bmp").has_value(); },
      [&] { return !chooser.ChooseSaveFile(nullptr, "Save", kImageTypes, "chart.bmp").has_value(); },
  };
  for (size_t i = 0; i < std::size(dialogs); ++i) {
    ChooserDialogDriver driver([](QFileDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    EXPECT_TRUE(dialogs[i]()) << i;
    EXPECT_TRUE(driver.acted()) << i;
    EXPECT_FALSE(driver.timedOut()) << i;
  }
}

}  // namespace
}  // namespace zk::ui
