/*
 * A print dialog and its preview. TPrintForm1 keeps the preview pages, the index of the active
 * page and the chosen QPrinter, and it reaches the system through hooks; each hook the caller
 * leaves empty gets a default built on Qt's dialogs. TPrintPreviewForm1 builds a preview box and a
 * column of collapsible panels, then reacts to their changes: the printer, orientation and margins
 * lead to UpdatePrintMargins, then relayOut (fit the shown page's charts, repaint). PaintPreview
 * draws the active page. PrintPages draws the chosen range to the printer or to a PDF that is
 * written whole or not at all. The flag populating_ is set while code fills controls, so their
 * signals do not act as user edits.
 */
#include "ui/print/print_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "ui/file_writes.h"
#include "ui/print/page_setup_form.h"

namespace zk {

// removeAll followed by append puts the PDF printer at the end exactly once, even if the system
// lists it too. So this list is never empty.
QStringList DefaultPrinterNames() {
  QStringList names = QPrinterInfo::availablePrinterNames();
  names.removeAll(QString::fromLatin1(kPdfPrinterName));
  names.append(QString::fromLatin1(kPdfPrinterName));
  return names;
}

// TPrintForm1

TPrintForm1::TPrintForm1(QWidget* parent, TPrintFormHooks hooks)
    : TBaseForm<QDialog>(parent), hooks_(std::move(hooks)) {
  // After these defaults, every hook is set; chooseFile, PrintPages and showError still check
  // before calling theirs.
  if (!hooks_.ListPrinters) hooks_.ListPrinters = DefaultPrinterNames;
  if (!hooks_.ShowError)
    hooks_.ShowError = [this](const QString& text) {
      QMessageBox::critical(this, windowTitle(), text, QMessageBox::Ok);
    };
  if (!hooks_.AskPdfFile)
    hooks_.AskPdfFile = [this] {
      // A name typed without ".pdf" gets it, and the dialog asks before
      // overwriting that final name.
      QFileDialog dlg(this, tr("Print to File"));
      dlg.setAcceptMode(QFileDialog::AcceptSave);
      ui::WireTypeChange(dlg, QStringLiteral("PDF|*.pdf"));
      // An empty string means cancelled, and every caller treats an empty name as "no file".
      return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                               : QString();
    };
  if (!hooks_.AskPictureFile)
    hooks_.AskPictureFile = [this] {
      QStringList patterns;
      // Each format QImageReader can read becomes a pattern, e.g. "png" gives "*.png".
      for (const QByteArray& f : QImageReader::supportedImageFormats())
        patterns << "*." + QString::fromLatin1(f);
      QFileDialog dlg(this);
      dlg.setFileMode(QFileDialog::ExistingFile);
      dlg.setNameFilter(tr("Pictures") + " (" + patterns.join(' ') + ")");
      return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                               : QString();
    };
  if (!hooks_.SetupPrinter)
    hooks_.SetupPrinter = [this](QPrinter& p) {
      // The platform's page set-up serves only its own printers ("Cannot be
      // used on non-native printers", and nothing shows): the PDF printer
      // gets a page set-up of ours, its paper and orientation.
      if (p.outputFormat() == QPrinter::NativeFormat) {
        QPageSetupDialog dlg(&p, this);
        return dlg.exec() == QDialog::Accepted;
      }
      TPageSetupForm dlg(p.pageLayout(), this);
      if (dlg.exec() != QDialog::Accepted) return false;
      // Each setter returns false when the printer refuses the value. The && means the orientation
      // is not set if the size was refused, and false tells onSetup to change nothing in the form.
      return p.setPageSize(QPageSize(dlg.PaperSize())) && p.setPageOrientation(dlg.Orientation());
    };
}

TPrintForm1::~TPrintForm1() = default;

void TPrintForm1::Init() {
  if (CheckPrinters(false)) {
    const QStringList names = hooks_.ListPrinters();
    QString name = QPrinterInfo::defaultPrinterName();
    // With no default printer, or one the hook does not list, the first listed name is used;
    // CheckPrinters has just ensured there is one.
    if (!names.contains(name)) name = names.first();
    // A printer that cannot take landscape is dropped, as if none were there.
    if (!selectPrinter(name, QPageLayout::Landscape)) printer_.reset();
  }
  activePage_ = -1;
  UpdatePrintMargins();
}

void TPrintForm1::CleanUp() {
  pages_.clear();
  activePage_ = -1;
  printer_.reset();
}

// The new printer is built in a local variable and moved into printer_ only on success, so a
// failure keeps the previous printer and printerName_. The PDF printer gets a fixed 600 dpi and A4
// paper; a system printer is built from its QPrinterInfo.
bool TPrintForm1::selectPrinter(const QString& name, QPageLayout::Orientation orientation) {
  std::unique_ptr<QPrinter> p;
  if (name == QLatin1String(kPdfPrinterName)) {
    p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setResolution(600);
    p->setPageSize(QPageSize(QPageSize::A4));
  } else {
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (info.isNull()) return false;
    p = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    if (!p->isValid()) return false;
  }
  // Orientation is tried before anything is kept, so a printer that refuses it is refused as a
  // whole.
  if (!p->setPageOrientation(orientation)) return false;
  printer_ = std::move(p);
  printerName_ = name;
  return true;
}

void TPrintForm1::showError(const QString& text) {
  if (hooks_.ShowError) hooks_.ShowError(text);
}

bool TPrintForm1::CheckPrinters(bool silent) {
  // The hook is asked on each call, so a printer installed while the dialog is open counts.
  if (!hooks_.ListPrinters().isEmpty()) return true;
  if (!silent) showError(QStringLiteral("Install a Printer first!"));
  return false;
}

TPreviewPage1* TPrintForm1::GetPage(int32_t index) const {
  // Callers use nullptr as "no such page", e.g. GetPage(-1) when no page is active.
  if (index < 0 || index >= PageCount()) return nullptr;
  return pages_[size_t(index)].get();
}

void TPrintForm1::ClearPages() {
  pages_.clear();
  activePage_ = -1;
  UpdatePagesInfo();
}

TPreviewPage1* TPrintForm1::AddPage() {
  TPreviewPage1* page = pages_.emplace_back(std::make_unique<TPreviewPage1>()).get();
  // Only the first page added becomes active (index 0); later pages leave the active page alone.
  if (activePage_ < 0) activePage_ = PageCount() - 1;
  UpdatePagesInfo();
  return page;
}

void TPrintForm1::SetActivePage(int32_t index) {
  // Out-of-range indices are ignored, which is what keeps Previous on the first page and Next on
  // the last from moving.
  if (index < 0 || index >= PageCount()) return;
  activePage_ = index;
  UpdatePagesInfo();
}

// The page box

class TPrintPreviewBox : public QWidget {
 public:
  // The box has no drawing of its own: each paint passes its whole rectangle to the form's
  // PaintPreview.
  explicit TPrintPreviewBox(TPrintPreviewForm1* form) : QWidget(form), form_(form) {
    setObjectName("pbPreview");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(200, 200);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    form_->PaintPreview(p, rect());
  }

 private:
  TPrintPreviewForm1* form_;
};

namespace {

// A category of the right-hand column: a caption that opens and closes its
// panel.
QWidget* categoryPanel(QWidget* parent, QVBoxLayout* column, const char* name, const QString& caption,
                       bool expanded, QLayout* body) {
  // The panel is added to column before it is returned. body becomes the layout of the content
  // widget, so it must not already belong to another widget.
  auto* panel = new QWidget(parent);
  panel->setObjectName(name);
  auto* v = new QVBoxLayout(panel);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  auto* head = new QToolButton(panel);
  head->setObjectName(QString::fromLatin1(name) + "Caption");
  head->setText(caption);
  head->setCheckable(true);
  head->setChecked(expanded);
  head->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  head->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
  head->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  QFont f = head->font();
  f.setBold(true);
  head->setFont(f);
  auto* content = new QWidget(panel);
  content->setObjectName(QString::fromLatin1(name) + "Body");
  content->setLayout(body);
  body->setContentsMargins(6, 2, 2, 4);
  content->setVisible(expanded);
  v->addWidget(head);
  v->addWidget(content);
  // Toggling the caption hides or shows only the content; the caption stays and its arrow follows
  // the state.
  QObject::connect(head, &QToolButton::toggled, content, [head, content](bool on) {
    content->setVisible(on);
    head->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
  });
  column->addWidget(panel);
  return panel;
}

// Button ids 0, 1 and 2 stand for left, center and right and are cast to TppcHAlign later, so
// their order matters. The first button starts checked, and in an exclusive group a click cannot
// uncheck the checked button.
QButtonGroup* alignButtons(QWidget* parent, QHBoxLayout* row, const char* prefix) {
  auto* group = new QButtonGroup(parent);
  group->setExclusive(true);
  const char* names[] = {"L", "C", "R"};
  const char* hints[] = {"Left", "Center", "Right"};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(prefix) + names[i]);
    b->setText(names[i]);
    b->setToolTip(hints[i]);
    b->setCheckable(true);
    b->setChecked(i == 0);
    group->addButton(b, i);
    row->addWidget(b);
  }
  return group;
}

// No range is set here; UpdatePrintMargins sets each edit's range from the printer's limits.
QDoubleSpinBox* marginEdit(QWidget* parent, const char* name) {
  auto* e = new QDoubleSpinBox(parent);
  e->setObjectName(name);
  e->setDecimals(2);
  e->setSuffix(" mm");
  e->setSingleStep(1.0);
  // With keyboard tracking off, valueChanged fires when typing ends or an arrow is used, not on
  // each digit. So typing "12" lays the page out once.
  e->setKeyboardTracking(false);
  return e;
}

// Returns the same pointer, so a widget can be created, named and stored in one expression.
template <typename T>
T* named(T* w, const char* name) {
  w->setObjectName(name);
  return w;
}

}  // namespace

// TPrintPreviewForm1

TPrintPreviewForm1::TPrintPreviewForm1(QWidget* parent, TPrintFormHooks hooks)
    : TPrintForm1(parent, std::move(hooks)) {
  setObjectName("PrintPreviewForm1");
  setWindowTitle("Print Preview");
}

// The builders run in this order and fill the member pointers one by one; wireControls comes last
// because it connects signals of all of them. buildPicturePanel fills the header and footer
// members through its reference parameters.
void TPrintPreviewForm1::buildUi() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(6, 6, 6, 6);
  auto* top = new QHBoxLayout;
  root->addLayout(top, 1);
  pbPreview_ = new TPrintPreviewBox(this);
  top->addWidget(pbPreview_, 1);
  QVBoxLayout* column = buildCategoryColumn(*top);
  buildPrinterPanel(*column);
  buildRangePanel(*column);
  buildSetupPanel(*column);
  buildPicturePanel(*column, {"cpHeader", "Header", "btnH", "edHeaderFile", "btnHeaderFile", "cbHFit"},
                    headerAlign_, edHeaderFile_, cbHFit_);
  buildPicturePanel(*column, {"cpFooter", "Footer", "btnF", "edFooterFile", "btnFooterFile", "cbFFit"},
                    footerAlign_, edFooterFile_, cbFFit_);
  buildNotesPanel(*column);
  column->addStretch(1);
  buildBottomLine(*root);
  wireControls();
  // The client area never gets smaller than its designed size.
  setMinimumSize(692, 512);
  resize(692, 512);
}

QVBoxLayout* TPrintPreviewForm1::buildCategoryColumn(QHBoxLayout& top) {
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("sbCategories");
  // Because the widget is resizable, the column takes the viewport's width; with the horizontal
  // bar off, the panels have 230 pixels less the frame.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFixedWidth(230);
  auto* columnWidget = new QWidget(scroll);
  auto* column = new QVBoxLayout(columnWidget);
  column->setContentsMargins(2, 2, 2, 2);
  column->setSpacing(4);
  // Opened panels make the column longer and let it scroll; they never
  // squeeze each other.
  column->setSizeConstraint(QLayout::SetMinimumSize);
  scroll->setWidget(columnWidget);
  top.addWidget(scroll);
  return column;
}

void TPrintPreviewForm1::buildPrinterPanel(QVBoxLayout& column) {
  // cw is the column's widget inside the scroll area; the widgets made here move into the panel's
  // content when categoryPanel gives that content its layout.
  QWidget* cw = column.parentWidget();
  auto* g = new QGridLayout;
  g->addWidget(new QLabel("Name", cw), 0, 0, 1, 2);
  cbPrinters_ = named(new QComboBox(cw), "cbPrinters");
  g->addWidget(cbPrinters_, 1, 0);
  btnSetup_ = named(new QPushButton("Setup", cw), "btnSetup");
  g->addWidget(btnSetup_, 1, 1);
  g->setColumnStretch(0, 1);
  categoryPanel(cw, &column, "cpPrinter", "Printer", true, g);
}

void TPrintPreviewForm1::buildRangePanel(QVBoxLayout& column) {
  QWidget* cw = column.parentWidget();
  auto* g = new QGridLayout;
  rbAll_ = named(new QRadioButton("All", cw), "rbAll");
  rbAll_->setChecked(true);
  rbCurrent_ = named(new QRadioButton("Current Page", cw), "rbCurrent");
  rbPages_ = named(new QRadioButton("Pages", cw), "rbPages");
  lbFrom_ = named(new QLabel("from", cw), "lbFrom");
  lbTo_ = named(new QLabel("to", cw), "lbTo");
  edFrom_ = named(new QSpinBox(cw), "edFrom");
  edTo_ = named(new QSpinBox(cw), "edTo");
  g->addWidget(rbAll_, 0, 0, 1, 4);
  g->addWidget(rbCurrent_, 1, 0, 1, 4);
  g->addWidget(rbPages_, 2, 0, 1, 4);
  g->addWidget(lbFrom_, 3, 0);
  g->addWidget(edFrom_, 3, 1);
  g->addWidget(lbTo_, 3, 2);
  g->addWidget(edTo_, 3, 3);
  categoryPanel(cw, &column, "cpPrintRange", "Print Range", false, g);
}

void TPrintPreviewForm1::buildSetupPanel(QVBoxLayout& column) {
  QWidget* cw = column.parentWidget();
  auto* v = new QVBoxLayout;
  auto* orient = named(new QGroupBox("Orientation", cw), "gbOrientation");
  auto* ov = new QHBoxLayout(orient);
  rbPortrait_ = named(new QRadioButton("Portrait", orient), "rbPortrait");
  rbLandscape_ = named(new QRadioButton("Landscape", orient), "rbLandscape");
  // Landscape starts checked; Init and onSetup change it to match the printer.
  rbLandscape_->setChecked(true);
  ov->addWidget(rbPortrait_);
  ov->addWidget(rbLandscape_);
  v->addWidget(orient);
  auto* margins = named(new QGroupBox("Margins", cw), "gbMargins");
  auto* mg = new QGridLayout(margins);
  edLeft_ = marginEdit(margins, "edLeft");
  edRight_ = marginEdit(margins, "edRight");
  edTop_ = marginEdit(margins, "edTop");
  edBottom_ = marginEdit(margins, "edBottom");
  mg->addWidget(new QLabel("Left", margins), 0, 0);
  mg->addWidget(edLeft_, 0, 1);
  mg->addWidget(new QLabel("Right", margins), 1, 0);
  mg->addWidget(edRight_, 1, 1);
  mg->addWidget(new QLabel("Top", margins), 2, 0);
  mg->addWidget(edTop_, 2, 1);
  mg->addWidget(new QLabel("Bottom", margins), 3, 0);
  mg->addWidget(edBottom_, 3, 1);
  auto* btnMinimal = named(new QPushButton("Minimal", margins), "btnMinimalMargins");
  mg->addWidget(btnMinimal, 4, 1);
  cbPreviewMargins_ = named(new QCheckBox("Show Margins in Preview", margins), "cbPreviewMargins");
  cbPreviewMargins_->setChecked(true);
  mg->addWidget(cbPreviewMargins_, 5, 0, 1, 2);
  v->addWidget(margins);
  categoryPanel(cw, &column, "cpPrintSetup", "Print Setup", true, v);
  // UpdatePrintMargins sets each margin back to the minimum the printer allows.
  connect(btnMinimal, &QPushButton::clicked, this, [this] {
    UpdatePrintMargins();
    repaintPreview();
  });
}

void TPrintPreviewForm1::buildPicturePanel(QVBoxLayout& column, const TPicturePanelNames& names,
                                           QButtonGroup*& group, QLineEdit*& edit, QCheckBox*& fit) {
  QWidget* cw = column.parentWidget();
  auto* v = new QVBoxLayout;
  auto* row = new QHBoxLayout;
  // group, edit and fit refer to member pointers, so one builder fills the header panel and the
  // footer panel from its names.
  group = alignButtons(cw, row, names.alignPrefix);
  row->addStretch(1);
  v->addLayout(row);
  auto* fileLine = new QHBoxLayout;
  edit = named(new QLineEdit(cw), names.edit);
  edit->setPlaceholderText("Choose File");
  auto* btn = named(new QPushButton("...", cw), names.button);
  btn->setFixedWidth(28);
  fileLine->addWidget(edit, 1);
  fileLine->addWidget(btn);
  v->addLayout(fileLine);
  fit = named(new QCheckBox("Fit Width", cw), names.fit);
  v->addWidget(fit);
  // The lambda takes the pointer's value, not the reference parameter.
  QLineEdit* e = edit;
  connect(btn, &QPushButton::clicked, this, [this, e] { chooseFile(e); });
  categoryPanel(cw, &column, names.panel, names.caption, false, v);
}

void TPrintPreviewForm1::buildNotesPanel(QVBoxLayout& column) {
  QWidget* cw = column.parentWidget();
  auto* v = new QVBoxLayout;
  auto* row = new QHBoxLayout;
  notesAlign_ = alignButtons(cw, row, "btnN");
  row->addStretch(1);
  v->addLayout(row);
  memNotes_ = named(new QPlainTextEdit(cw), "memNotes");
  memNotes_->setFixedHeight(70);
  v->addWidget(memNotes_);
  categoryPanel(cw, &column, "cpPageNotes", "Page Notes", true, v);
}

void TPrintPreviewForm1::buildBottomLine(QVBoxLayout& root) {
  auto* bottom = new QHBoxLayout;
  root.addLayout(bottom);
  auto* btnCancel = named(new QPushButton("Cancel", this), "Button2");
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  bottom->addWidget(btnCancel);
  bottom->addStretch(1);
  auto navButton = [&](const char* name, const char* text, const char* hint) {
    auto* b = named(new QPushButton(text, this), name);
    b->setToolTip(hint);
    b->setFixedWidth(36);
    bottom->addWidget(b);
    return b;
  };
  btnFirst_ = navButton("btnFirst", "|<", "First Group");
  btnPrev_ = navButton("btnPrev", "<", "Previous Group");
  bottom->addWidget(new QLabel("Page", this));
  // The page edit shows numbers from 1; its range is set in UpdatePagesInfo.
  edPage_ = named(new QSpinBox(this), "edPage");
  edPage_->setMinimumWidth(60);
  bottom->addWidget(edPage_);
  lbPages_ = named(new QLabel("/0", this), "lbPages");
  bottom->addWidget(lbPages_);
  btnNext_ = navButton("btnNext", ">", "Next Group");
  btnLast_ = navButton("btnLast", ">|", "Last Group");
  bottom->addStretch(1);
  btnPrint_ = named(new QPushButton("Print", this), "btnPrint");
  bottom->addWidget(btnPrint_);
}

void TPrintPreviewForm1::wireControls() {
  connect(btnFirst_, &QPushButton::clicked, this, [this] { showPage(0); });
  connect(btnPrev_, &QPushButton::clicked, this, [this] { showPage(activePage_ - 1); });
  connect(btnNext_, &QPushButton::clicked, this, [this] { showPage(activePage_ + 1); });
  connect(btnLast_, &QPushButton::clicked, this, [this] { showPage(PageCount() - 1); });
  // The spin box counts from 1 and activePage_ from 0. While UpdatePagesInfo fills the box,
  // populating_ stops it from calling SetActivePage, which would call UpdatePagesInfo again.
  connect(edPage_, &QSpinBox::valueChanged, this, [this](int v) {
    if (!populating_) SetActivePage(v - 1);
  });
  connect(cbPrinters_, &QComboBox::currentIndexChanged, this, &TPrintPreviewForm1::onPrinterChanged);
  connect(btnSetup_, &QPushButton::clicked, this, &TPrintPreviewForm1::onSetup);
  // Only the button turning on reacts, so one switch calls onOrientation once, not twice.
  connect(rbPortrait_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) onOrientation(false);
  });
  connect(rbLandscape_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) onOrientation(true);
  });
  // What changes the room of a page's elements lays its charts out again.
  for (QDoubleSpinBox* e : {edLeft_, edRight_, edTop_, edBottom_})
    connect(e, &QDoubleSpinBox::valueChanged, this, [this] {
      if (!populating_) relayOut();
    });
  // clicked, not toggled, fires only for the user, so the setChecked in UpdatePagesInfo does not
  // start it again.
  for (QAbstractButton* b : {static_cast<QAbstractButton*>(rbAll_), static_cast<QAbstractButton*>(rbCurrent_),
                             static_cast<QAbstractButton*>(rbPages_)})
    connect(b, &QAbstractButton::clicked, this, [this] { UpdatePagesInfo(); });
  connect(cbPreviewMargins_, &QCheckBox::toggled, this, [this] { repaintPreview(); });
  // Fit Width changes a picture's size and so the room left for the charts; alignment only moves
  // the picture, so a repaint is enough.
  for (QCheckBox* c : {cbHFit_, cbFFit_}) connect(c, &QCheckBox::toggled, this, [this] { relayOut(); });
  for (QButtonGroup* g : {headerAlign_, footerAlign_})
    connect(g, &QButtonGroup::idClicked, this, [this] { repaintPreview(); });
  connect(notesAlign_, &QButtonGroup::idClicked, this, [this] {
    applyNotes();
    repaintPreview();
  });
  // textChanged fires on every key, so each typed character of a file name reloads the pictures
  // and lays the page out.
  for (QLineEdit* e : {edHeaderFile_, edFooterFile_})
    connect(e, &QLineEdit::textChanged, this, [this] { relayOut(); });
  // Typed notes go to the shown page at once, so that they stay with it when
  // another page is shown.
  connect(memNotes_, &QPlainTextEdit::textChanged, this, [this] {
    if (populating_) return;
    applyNotes();
    relayOut();
  });
  connect(btnPrint_, &QPushButton::clicked, this, [this] { PrintPages(); });
}

// buildUi must come first: the base Init calls UpdatePrintMargins, which needs the edits.
// populating_ keeps addItems, setCurrentText and the radio buttons from calling onPrinterChanged
// or onOrientation and picking the printer again.
void TPrintPreviewForm1::Init() {
  buildUi();
  populating_ = true;
  TPrintForm1::Init();
  if (printer_) {
    cbPrinters_->addItems(hooks_.ListPrinters());
    cbPrinters_->setCurrentText(printerName_);
    const bool landscape = printer_->pageLayout().orientation() == QPageLayout::Landscape;
    (landscape ? rbLandscape_ : rbPortrait_)->setChecked(true);
  }
  populating_ = false;
  // The margins and page controls are filled once more now that populating_ is off, so the
  // relayOut and repaint they trigger take effect.
  UpdatePrintMargins();
  UpdatePagesInfo();
}

void TPrintPreviewForm1::repaintPreview() {
  if (pbPreview_) pbPreview_->update();
}

void TPrintPreviewForm1::relayOut() {
  FitChartsToShownPage();
  repaintPreview();
}

void TPrintPreviewForm1::showPage(int32_t index) { SetActivePage(index); }

// The base ignores an index out of range; GetPage then returns nullptr and nothing else changes.
void TPrintPreviewForm1::SetActivePage(int32_t index) {
  TPrintForm1::SetActivePage(index);
  TPreviewPage1* page = GetPage(index);
  if (!page) return;
  // Filling the memo and the alignment under populating_ keeps the memo's textChanged from writing
  // back to the page.
  populating_ = true;
  memNotes_->setPlainText(page->Notes().Text);
  // The stored alignment is used as a button id (0 to 2); a value with no button leaves the old
  // choice checked.
  if (QAbstractButton* b = notesAlign_->button(int(page->Notes().HCenter))) b->setChecked(true);
  populating_ = false;
  // The page may have been laid out for the paper chosen before.
  relayOut();
}

void TPrintPreviewForm1::UpdatePrintMargins() {
  // Does nothing before buildUi or without a printer.
  if (!edLeft_ || !printer_) return;
  const TMarginLimits l = PlanMarginLimits(PP());
  // populating_ is saved and restored, not cleared, because Init calls this while it is already
  // set. One relayOut follows all four edits instead of one per edit.
  const bool was = populating_;
  populating_ = true;
  auto set = [](QDoubleSpinBox* e, const TMarginLimit& m) {
    // The maximum is raised to the minimum when the limits cross, e.g. Min 4.2 and Max 3.0 give
    // the range 4.2 to 4.2. Every margin is then set back to its minimum.
    e->setRange(m.Min, std::max(m.Min, m.Max));
    e->setValue(m.Min);
  };
  set(edLeft_, l.Left);
  set(edRight_, l.Right);
  set(edTop_, l.Top);
  set(edBottom_, l.Bottom);
  populating_ = was;
  relayOut();
}

void TPrintPreviewForm1::UpdatePagesInfo() {
  if (!edPage_) return;
  // PlanPagesInfo derives all enable states, ranges and values from the page count, the active
  // page, the range choice and From/To.
  TPagesInfoIn in;
  in.PageCount = PageCount();
  in.ActivePage = activePage_;
  // "Pages" cannot stay chosen once there are too few pages for a range.
  if (rbPages_->isChecked() && PageCount() < 2) rbAll_->setChecked(true);
  in.Range = rbPages_->isChecked()     ? TPrintRange::prPages
             : rbCurrent_->isChecked() ? TPrintRange::prCurrent
                                       : TPrintRange::prAll;
  in.From = edFrom_->value();
  in.To = edTo_->value();
  const TPagesInfoPlan p = PlanPagesInfo(in);
  // The controls are filled under populating_, so edPage_'s valueChanged does not call
  // SetActivePage.
  const bool was = populating_;
  populating_ = true;
  rbAll_->setEnabled(p.AllEnabled);
  rbCurrent_->setEnabled(p.CurrentEnabled);
  rbPages_->setEnabled(p.PagesEnabled);
  lbFrom_->setEnabled(p.FromToLabelsEnabled);
  lbTo_->setEnabled(p.FromToLabelsEnabled);
  edFrom_->setEnabled(p.FromToEditsEnabled);
  edTo_->setEnabled(p.FromToEditsEnabled);
  edPage_->setEnabled(p.PageEditEnabled);
  btnFirst_->setEnabled(p.FirstPrevEnabled);
  btnPrev_->setEnabled(p.FirstPrevEnabled);
  btnNext_->setEnabled(p.NextLastEnabled);
  btnLast_->setEnabled(p.NextLastEnabled);
  lbPages_->setText(QString::fromStdString(p.PagesText));
  // Ranges are set before values, so the new values are not clamped by the old ranges.
  for (QSpinBox* e : {edFrom_, edTo_, edPage_}) e->setRange(p.EditMin, p.EditMax);
  edFrom_->setValue(p.From);
  edTo_->setValue(p.To);
  edPage_->setValue(p.PageNumber);
  populating_ = was;
  repaintPreview();
}

TPrintMargins TPrintPreviewForm1::Margins() const {
  // PrintMargins takes left, top, right, bottom, unlike the order in which the edits are built.
  return PrintMargins(edLeft_->value(), edTop_->value(), edRight_->value(), edBottom_->value());
}

void TPrintPreviewForm1::onPrinterChanged(int index) {
  // index is -1 when the combo is cleared; changes made by code under populating_ are ignored.
  if (populating_ || index < 0) return;
  if (!CheckPrinters(false)) return;
  // The new printer takes the orientation chosen in the form.
  const QPageLayout::Orientation o =
      rbLandscape_->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
  // A printer that cannot be used keeps the previous one.
  if (!selectPrinter(cbPrinters_->itemText(index), o)) {
    showError(QStringLiteral("The printer \"%1\" cannot be used.").arg(cbPrinters_->itemText(index)));
    // The combo goes back to the kept printer under populating_, so the step back does not call
    // this method again. The margins below are recomputed either way.
    populating_ = true;
    cbPrinters_->setCurrentText(printerName_);
    populating_ = false;
  }
  UpdatePrintMargins();
}

void TPrintPreviewForm1::onSetup() {
  if (!CheckPrinters(false) || !printer_) return;
  // The hook may change the paper and the orientation; false (cancelled or refused) leaves the
  // form as it is.
  if (!hooks_.SetupPrinter(*printer_)) return;
  // The radio buttons follow the printer under populating_, so onOrientation does not set the
  // printer again. The margins are recomputed because the paper may have changed.
  populating_ = true;
  cbPrinters_->setCurrentText(printerName_);
  const bool landscape = printer_->pageLayout().orientation() == QPageLayout::Landscape;
  (landscape ? rbLandscape_ : rbPortrait_)->setChecked(true);
  populating_ = false;
  UpdatePrintMargins();
}

// Outside populating_, the toggled signal turns the printer to landscape through onOrientation.
void TPrintPreviewForm1::CheckLandscape() { rbLandscape_->setChecked(true); }

// Lays out every page, unlike FitChartsToShownPage; loadPictures runs first so the header and
// footer pictures take their room.
void TPrintPreviewForm1::FitChartsToPages() {
  if (!printer_) return;
  loadPictures();
  const TPrinterParams pp = PP();
  for (auto& page : pages_) page->FitChartsToPage(pp.PageRect, Margins(), pp);
}

void TPrintPreviewForm1::FitChartsToShownPage() {
  TPreviewPage1* page = GetPage(activePage_);
  if (!printer_ || !page) return;
  loadPictures();
  const TPrinterParams pp = PP();
  page->FitChartsToPage(pp.PageRect, Margins(), pp);
}

void TPrintPreviewForm1::onOrientation(bool landscape) {
  if (populating_ || !printer_) return;
  // The setter's result is not checked; the margins are recomputed for whatever layout the printer
  // now has.
  printer_->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  UpdatePrintMargins();
}

void TPrintPreviewForm1::chooseFile(QLineEdit* edit) {
  const QString file = hooks_.AskPictureFile ? hooks_.AskPictureFile() : QString();
  if (!file.isEmpty()) edit->setText(file);
}

void TPrintPreviewForm1::loadPictures() {
  // Each call loads the named file again, and PaintPreview calls this on each paint. A name that
  // does not load turns the text red; an empty name keeps the normal colour. In both cases every
  // page gets probe's empty picture.
  auto load = [this](QLineEdit* edit, QCheckBox* fit, QButtonGroup* align, bool header) {
    const QString name = edit->text().trimmed();
    TPPCPicture probe;
    const bool ok = !name.isEmpty() && probe.LoadFromFile(name);
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Text, ok || name.isEmpty() ? palette().color(QPalette::Text) : QColor(Qt::red));
    edit->setPalette(pal);
    for (auto& page : pages_) {
      TPPCPicture& pic = header ? page->Header() : page->Footer();
      pic.Fit = fit->isChecked();
      // checkedId() is -1 when no button is checked; max maps that to 0.
      pic.HCenter = TppcHAlign(std::max(0, align->checkedId()));
      pic.Picture = probe.Picture;  // shared, not copied
    }
  };
  load(edHeaderFile_, cbHFit_, headerAlign_, true);
  load(edFooterFile_, cbFFit_, footerAlign_, false);
}

void TPrintPreviewForm1::applyNotes() {
  // Writes the memo and the notes alignment into the active page only; with no active page,
  // nothing is stored.
  TPreviewPage1* page = GetPage(activePage_);
  if (!page) return;
  page->Notes().Text = memNotes_->toPlainText();
  page->Notes().HCenter = TppcHAlign(std::max(0, notesAlign_->checkedId()));
}

// The box is cleared to white even when there is nothing to draw. The paper flag is always set and
// the margin flag follows the check box. Pictures and notes are taken from the controls before
// drawing, so the preview matches them.
void TPrintPreviewForm1::PaintPreview(QPainter& p, const QRect& box) {
  p.fillRect(box, Qt::white);
  TPreviewPage1* page = GetPage(activePage_);
  if (!page || !printer_) return;
  uint32_t flags = kPageFlagPaper;
  if (cbPreviewMargins_->isChecked()) flags |= kPageFlagMargins;
  loadPictures();
  applyNotes();
  const TPrinterParams pp = PP();
  page->Draw(pp.PageRect, FromQRect(box), p, Margins(), pp, flags);
}

bool TPrintPreviewForm1::PrintPages() {
  // Printing needs an active page, which means there is at least one page.
  if (!CheckPrinters(false) || !printer_ || !GetPage(activePage_)) return false;
  // Run first so that edFrom_ and edTo_ are brought into the range the current page count allows.
  UpdatePagesInfo();
  loadPictures();
  applyNotes();
  // Pages not shown since the paper changed are laid out for it now.
  FitChartsToPages();
  // Only the PDF printer uses PdfFormat; it asks for a file instead of printing.
  const bool toFile = printer_->outputFormat() == QPrinter::PdfFormat;
  QString file;
  if (toFile) {
    file = hooks_.AskPdfFile ? hooks_.AskPdfFile() : QString();
    if (file.isEmpty()) return false;
  }
  printer_->setDocName(printTitle_);
  printer_->setCreator(QStringLiteral("Zentrik 2"));
  const TPrinterParams pp = PP();
  // The printer's own border is already outside the printable area.
  const TPrintMargins m =
      PrintMargins(edLeft_->value() - edLeft_->minimum(), edTop_->value() - edTop_->minimum(),
                   edRight_->value() - edRight_->minimum(), edBottom_->value() - edBottom_->minimum());
  const int from = edFrom_->value(), to = edTo_->value();
  auto paintRange = [&](QPainter& p, const std::function<bool()>& newPage) {
    // From and To count from 1. The loop stops at a missing page or a failed newPage; newPage is
    // called only between pages, so no blank page follows the last one.
    for (int i = from; i <= to; ++i) {
      TPreviewPage1* page = GetPage(i - 1);
      if (!page) break;
      p.setBrush(Qt::white);
      // The page is drawn into the visible rectangle with no flags, so neither the paper frame nor
      // the margin lines of the preview are printed.
      page->Draw(pp.VisibleRect, pp.VisibleRect, p, m, pp, 0);
      if (i < to && !newPage()) break;
    }
  };
  if (toFile) {
    // The PDF is painted with the printer's own page layout and resolution,
    // so it is the page the preview shows, and written whole or not at all:
    // a full disk or a folder that cannot be written leaves no file.
    const QString failure = ui::WriteFileAtomically(file, [&](QIODevice& device) {
      QPdfWriter pdf(&device);
      pdf.setTitle(printTitle_);
      pdf.setCreator(QStringLiteral("Zentrik 2"));
      pdf.setResolution(printer_->resolution());
      pdf.setPageLayout(printer_->pageLayout());
      QPainter p;
      if (!p.begin(&pdf)) return QStringLiteral("the PDF could not be started");
      paintRange(p, [&] { return pdf.newPage(); });
      return p.end() ? QString() : QStringLiteral("the PDF could not be finished");
    });
    if (!failure.isEmpty()) showError(failure);
    return failure.isEmpty();
  }
  // begin fails when the printer cannot be opened; nothing is printed then.
  QPainter p;
  if (!p.begin(printer_.get())) {
    showError(QStringLiteral("Printing on \"%1\" failed.").arg(printerName_));
    return false;
  }
  paintRange(p, [&] { return printer_->newPage(); });
  // end() finishes the job; its result is the method's result.
  const bool ok = p.end();
  if (!ok) showError(QStringLiteral("Printing on \"%1\" failed.").arg(printerName_));
  return ok;
}

}  // namespace zk
