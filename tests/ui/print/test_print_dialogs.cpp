// The print preview's own dialogs as the user meets them: "Print to File"
// gives a name typed without an extension ".pdf" and asks before
// overwriting that name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/qt_app.h"
#include "support/qt_messages.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"
#include "ui/print/print_form.h"

namespace zk {
namespace {

// Acts on the next shown top-level dialog of type T once it is shown (a
// modal one runs its own loop meanwhile); gives up after two seconds.
template <typename T>
void WhenShown(std::function<void(T&)> act) {
  auto* timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) {
        timer->stop();
        timer->deleteLater();
        act(*d);
        return;
      }
    if (++*tries > 200) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(10);
}

// The dialog with the PDF printer and its own Print to File and Setup.
struct Preview {
  QStringList errors;
  ui::FormPtr<TPrintPreviewForm1> form;
  Preview() {
    test::qtApp();
    TPrintFormHooks hooks;
    hooks.ListPrinters = [] { return QStringList{QString::fromLatin1(kPdfPrinterName)}; };
    hooks.ShowError = [this](const QString& e) { errors << e; };
    form = ui::makeFormPtr<TPrintPreviewForm1>(nullptr, hooks);
    form->AddPage()->AddComp(std::make_unique<TPPCText>("A page"));
  }
};

std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// "report" typed into Print to File in folder, Return; answer is given to
// the question about overwriting, when one comes.
bool PrintTyped(Preview& p, const std::filesystem::path& folder, const QString& typed,
                QMessageBox::StandardButton answer = QMessageBox::NoButton) {
  bool asked = false;
  WhenShown<QFileDialog>([&](QFileDialog& dlg) {
    EXPECT_EQ(dlg.windowTitle(), "Print to File");
    dlg.setDirectory(QString::fromStdString(folder.string()));
    dlg.findChild<QLineEdit*>("fileNameEdit")->setText(typed);
    if (answer != QMessageBox::NoButton)
      WhenShown<QMessageBox>([&](QMessageBox& box) {
        asked = true;
        box.button(answer)->click();
      });
    QMetaObject::invokeMethod(&dlg, "accept");
    // Refused to overwrite, the dialog stays for another name: cancelled.
    if (dlg.isVisible()) dlg.reject();
  });
  const bool printed = p.form->PrintPages();
  EXPECT_EQ(asked, answer != QMessageBox::NoButton) << typed.toStdString();
  return printed;
}

TEST(PrintToFile, ANameTypedWithoutExtensionIsWrittenAsAPdfFile) {
  Preview p;
  test::TempDir dir;
  struct Case {
    QString typed;
    const char* written;
  };
  for (const Case& c : {Case{"report", "report.pdf"}, Case{"kept.pdf", "kept.pdf"}}) {
    ASSERT_TRUE(PrintTyped(p, dir.path(), c.typed)) << c.typed.toStdString();
    EXPECT_EQ(contents(dir.path() / c.written).rfind("%PDF", 0), 0u) << c.written;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / c.typed.toStdString()) &&
                 c.typed.toStdString() != c.written)
        << c.typed.toStdString();
  }
  EXPECT_TRUE(p.errors.isEmpty()) << p.errors.join('\n').toStdString();
}

TEST(PrintToFile, AsksBeforeOverwritingTheNameWithItsExtension) {
  Preview p;
  test::TempDir dir;
  std::ofstream(dir.path() / "report.pdf") << "kept";
  EXPECT_FALSE(PrintTyped(p, dir.path(), "report", QMessageBox::No));
  EXPECT_EQ(contents(dir.path() / "report.pdf"), "kept");
  EXPECT_TRUE(PrintTyped(p, dir.path(), "report", QMessageBox::Yes));
  EXPECT_EQ(contents(dir.path() / "report.pdf").rfind("%PDF", 0), 0u);
}

}  // namespace
}  // namespace zk
