#pragma once
// The print preview dialog. TPrintForm1 holds the pages of a printout and
// the dialog's own printer; TPrintPreviewForm1 shows one page at a time as it
// will come out of the printer, lets the user choose the printer, the
// orientation, the margins, header and footer pictures, per-page notes and
// the range of pages, and prints.
//
// Printers: the installed ones and, always last, "PDF File", so that a
// machine without a printer can still print to a file.
#include <QDialog>
#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "ui/print/print_geometry.h"
#include "ui/print/print_plans.h"
#include "ui/frames/base_form.h"
#include "ui/print/print_pages.h"

class QPrinter;
class QLabel;
class QLineEdit;
class QSpinBox;
class QDoubleSpinBox;
class QPushButton;
class QToolButton;
class QRadioButton;
class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QButtonGroup;
class QHBoxLayout;
class QVBoxLayout;

namespace zk {

// The name of the printer that writes a PDF file.
inline const char* const kPdfPrinterName = "PDF File";

// What the dialog needs from outside; tests replace these.
struct TPrintFormHooks {
  // The printer names offered; empty: no printer at all. Default: the
  // installed printers, then "PDF File".
  std::function<QStringList()> ListPrinters;
  // Shows an error (default: a message box with an OK button).
  std::function<void(const QString&)> ShowError;
  // The file a PDF is written to; empty: cancelled (default: the save
  // dialog "Print to File", which gives a name typed without an extension
  // ".pdf" and asks before overwriting that name).
  std::function<QString()> AskPdfFile;
  // The picture file for a header or footer; empty: cancelled.
  std::function<QString()> AskPictureFile;
  // The printer's set-up; true when confirmed (default: the platform's page
  // set-up dialog for its own printers, TPageSetupForm for the PDF printer).
  std::function<bool(QPrinter&)> SetupPrinter;
};

// The installed printers and "PDF File".
QStringList DefaultPrinterNames();

class TPrintForm1 : public ui::TBaseForm<QDialog> {
  Q_OBJECT
 public:
  explicit TPrintForm1(QWidget* parent = nullptr, TPrintFormHooks hooks = {});
  ~TPrintForm1() override;

  void Init() override;
  void CleanUp() override;

  // The dialog's own printer; null when no printer is installed.
  QPrinter* Prn() const { return printer_.get(); }
  // Measured from Prn on every read.
  TPrinterParams PP() const { return GetPrinterParams(printer_.get()); }
  QString PrinterName() const { return printerName_; }

  int32_t PageCount() const { return int32_t(pages_.size()); }
  TPreviewPage1* GetPage(int32_t index) const;
  int32_t ActivePage() const { return activePage_; }
  QString PrintTitle() const { return printTitle_; }
  void SetPrintTitle(const QString& t) { printTitle_ = t; }

  virtual void SetActivePage(int32_t index);
  // True when there is a printer; otherwise, unless silent, says so.
  virtual bool CheckPrinters(bool silent);
  virtual TPreviewPage1* AddPage();
  virtual void UpdatePrintMargins() {}
  virtual void UpdatePagesInfo() {}
  void ClearPages();

 protected:
  // Makes the own printer for a name of the list; false when it fails.
  bool selectPrinter(const QString& name, QPageLayout::Orientation orientation);
  void showError(const QString& text);

  TPrintFormHooks hooks_;
  std::unique_ptr<QPrinter> printer_;
  QString printerName_;
  std::vector<std::unique_ptr<TPreviewPage1>> pages_;
  int32_t activePage_ = -1;
  QString printTitle_;
};

class TPrintPreviewBox;

class TPrintPreviewForm1 : public TPrintForm1 {
  Q_OBJECT
 public:
  explicit TPrintPreviewForm1(QWidget* parent = nullptr, TPrintFormHooks hooks = {});

  void Init() override;
  void SetActivePage(int32_t index) override;
  void UpdatePrintMargins() override;
  void UpdatePagesInfo() override;

  // The margins of the edits in millimetres.
  TPrintMargins Margins() const;
  // Prints the chosen range; false when nothing was printed (no printer,
  // no page, cancelled, or the device failed).
  bool PrintPages();
  // Chooses landscape as a click on "Landscape" does.
  void CheckLandscape();
  // Lays each page's charts out for the room the page gives them with the
  // printer, orientation, margins, header and footer chosen now (see
  // TPreviewPage1::FitChartsToPage). Nothing without a printer.
  void FitChartsToPages();
  // The same for the page shown: the dialog calls it whenever the paper
  // changes (printer, its set-up, orientation, margins, header, footer or
  // notes) and when it shows another page, so the preview shows what that
  // paper offers; printing lays out every page of its range.
  void FitChartsToShownPage();
  // Paints the shown page as the page box does.
  void PaintPreview(QPainter& p, const QRect& box);

 private:
  // The dialog in the order the user sees it: the page box, the column of
  // category panels from the top, the bottom line; then the wiring.
  void buildUi();
  QVBoxLayout* buildCategoryColumn(QHBoxLayout& top);
  void buildPrinterPanel(QVBoxLayout& column);
  void buildRangePanel(QVBoxLayout& column);
  void buildSetupPanel(QVBoxLayout& column);
  // The header's or the footer's panel: alignment buttons, the picture
  // file and "Fit Width".
  struct TPicturePanelNames {
    const char *panel, *caption, *alignPrefix, *edit, *button, *fit;
  };
  void buildPicturePanel(QVBoxLayout& column, const TPicturePanelNames& names, QButtonGroup*& group,
                         QLineEdit*& edit, QCheckBox*& fit);
  void buildNotesPanel(QVBoxLayout& column);
  void buildBottomLine(QVBoxLayout& root);
  void wireControls();
  void loadPictures();
  void applyNotes();
  void showPage(int32_t index);
  void onPrinterChanged(int index);
  void onSetup();
  void onOrientation(bool landscape);
  void chooseFile(QLineEdit* edit);
  void repaintPreview();
  // Lays the shown page's charts out for the paper chosen now, then repaints.
  void relayOut();

  bool populating_ = false;
  TPrintPreviewBox* pbPreview_ = nullptr;
  QPushButton* btnFirst_ = nullptr;
  QPushButton* btnPrev_ = nullptr;
  QPushButton* btnNext_ = nullptr;
  QPushButton* btnLast_ = nullptr;
  QSpinBox* edPage_ = nullptr;
  QLabel* lbPages_ = nullptr;
  QPushButton* btnPrint_ = nullptr;
  QComboBox* cbPrinters_ = nullptr;
  QPushButton* btnSetup_ = nullptr;
  QRadioButton* rbAll_ = nullptr;
  QRadioButton* rbCurrent_ = nullptr;
  QRadioButton* rbPages_ = nullptr;
  QLabel* lbFrom_ = nullptr;
  QLabel* lbTo_ = nullptr;
  QSpinBox* edFrom_ = nullptr;
  QSpinBox* edTo_ = nullptr;
  QRadioButton* rbPortrait_ = nullptr;
  QRadioButton* rbLandscape_ = nullptr;
  QDoubleSpinBox* edLeft_ = nullptr;
  QDoubleSpinBox* edRight_ = nullptr;
  QDoubleSpinBox* edTop_ = nullptr;
  QDoubleSpinBox* edBottom_ = nullptr;
  QCheckBox* cbPreviewMargins_ = nullptr;
  QButtonGroup* headerAlign_ = nullptr;
  QButtonGroup* footerAlign_ = nullptr;
  QButtonGroup* notesAlign_ = nullptr;
  QLineEdit* edHeaderFile_ = nullptr;
  QLineEdit* edFooterFile_ = nullptr;
  QCheckBox* cbHFit_ = nullptr;
  QCheckBox* cbFFit_ = nullptr;
  QPlainTextEdit* memNotes_ = nullptr;
};

}  // namespace zk
