// The print preview's own dialogs as the user meets them: "Print to File"
// gives a name typed without an extension ".pdf" and asks before
// overwriting that name; "Setup" with the PDF printer offers its paper and
// orientation, where the platform's page set-up showed nothing and warned.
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
#include "ui/print/page_setup_form.h"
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

TEST(PageSetup, ShowsAndTakesThePaperAndOrientation) {
  test::qtApp();
  struct Case {
    QPageSize::PageSizeId size;
    QPageLayout::Orientation orientation;
    QPageSize::PageSizeId shown;
  };
  // A sheet the list does not hold shows A4.
  for (const Case& c : {Case{QPageSize::A4, QPageLayout::Landscape, QPageSize::A4},
                        Case{QPageSize::Letter, QPageLayout::Portrait, QPageSize::Letter},
                        Case{QPageSize::A6, QPageLayout::Portrait, QPageSize::A4}}) {
    TPageSetupForm f(QPageLayout(QPageSize(c.size), c.orientation, QMarginsF()));
    EXPECT_EQ(f.PaperSize(), c.shown) << QPageSize::name(c.size).toStdString();
    EXPECT_EQ(f.findChild<QComboBox*>("cbPaperSize")->currentText(), QPageSize::name(c.shown));
    EXPECT_EQ(f.findChild<QRadioButton*>("rbSetupLandscape")->isChecked(),
              c.orientation == QPageLayout::Landscape);
    EXPECT_EQ(f.Orientation(), c.orientation);
  }
  TPageSetupForm f(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()));
  auto* sizes = f.findChild<QComboBox*>("cbPaperSize");
  EXPECT_EQ(sizes->count(), int(kSetupPaperSizes.size()));
  sizes->setCurrentIndex(sizes->findData(int(QPageSize::A5)));
  f.findChild<QRadioButton*>("rbSetupPortrait")->click();
  EXPECT_EQ(f.PaperSize(), QPageSize::A5);
  EXPECT_EQ(f.Orientation(), QPageLayout::Portrait);
  f.show();
  test::saveSnapshot(f, "print", "page_setup");
}

// "Setup" with the PDF printer: the page set-up of ours; its choice goes to
// the printer, the orientation buttons and the margins, and a cancel
// changes nothing. Qt says nothing meanwhile.
TEST(PageSetup, TheSetupOfThePdfPrinterChangesItsPaper) {
  test::TQtMessages messages;
  Preview p;
  TPrintPreviewForm1& f = *p.form;
  ASSERT_NE(f.Prn(), nullptr);
  const TPrinterParams before = f.PP();
  auto* setup = f.findChild<QPushButton*>("btnSetup");
  WhenShown<TPageSetupForm>([](TPageSetupForm& d) { d.reject(); });
  setup->click();
  EXPECT_EQ(f.PP().PageRect, before.PageRect);

  WhenShown<TPageSetupForm>([](TPageSetupForm& d) {
    auto* sizes = d.findChild<QComboBox*>("cbPaperSize");
    sizes->setCurrentIndex(sizes->findData(int(QPageSize::A5)));
    d.findChild<QRadioButton*>("rbSetupPortrait")->click();
    d.findChild<QDialogButtonBox*>("bbSetup")->button(QDialogButtonBox::Ok)->click();
  });
  setup->click();
  EXPECT_EQ(f.Prn()->pageLayout().pageSize().id(), QPageSize::A5);
  EXPECT_TRUE(f.findChild<QRadioButton*>("rbPortrait")->isChecked());
  EXPECT_NEAR(f.PP().PageRect.Width(), 420.0 / 72 * 600, 2);  // A5 portrait: 420 pt at 600 dpi
  EXPECT_NEAR(f.PP().PageRect.Height(), 595.0 / 72 * 600, 2);
  // The margins start again at the smallest the sheet allows.
  auto* left = f.findChild<QDoubleSpinBox*>("edLeft");
  EXPECT_DOUBLE_EQ(left->value(), left->minimum());
  EXPECT_TRUE(p.errors.isEmpty()) << p.errors.join('\n').toStdString();
  // (The offscreen platform notes each dialog it shows; a run under X shows
  // no message at all.)
  std::vector<std::string> said = messages.Take();
  std::erase(said, "This plugin does not support propagateSizeHints()");
  EXPECT_EQ(said, std::vector<std::string>{});
}

}  // namespace
}  // namespace zk
