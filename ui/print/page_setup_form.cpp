/*
 * A dialog that offers the paper sizes of kSetupPaperSizes and the two orientations, filled in
 * from a QPageLayout when it is made. After exec() is accepted, the caller reads the choice back
 * through PaperSize() and Orientation(). SetupPaperSizeOf maps any page size onto an entry of the
 * list, so the combo box always has a current item.
 */
#include "ui/print/page_setup_form.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zk {

// Only the size's id is compared, so a custom size or any standard size outside the list, such as
// Tabloid, falls back to A4.
QPageSize::PageSizeId SetupPaperSizeOf(const QPageSize& size) {
  for (const QPageSize::PageSizeId id : kSetupPaperSizes)
    if (id == size.id()) return id;
  return QPageSize::A4;
}

TPageSetupForm::TPageSetupForm(const QPageLayout& layout, QWidget* parent) : QDialog(parent) {
  setObjectName("PageSetupForm");
  setWindowTitle("Page Setup");
  // Wide enough for its title in the window's frame.
  setMinimumWidth(260);
  auto* v = new QVBoxLayout(this);

  auto* paper = new QGroupBox("Paper", this);
  paper->setObjectName("gbPaper");
  auto* pl = new QHBoxLayout(paper);
  cbPaperSize_ = new QComboBox(paper);
  cbPaperSize_->setObjectName("cbPaperSize");
  // Each item carries its id as int data; findData below and PaperSize() both rely on that.
  for (const QPageSize::PageSizeId id : kSetupPaperSizes) cbPaperSize_->addItem(QPageSize::name(id), int(id));
  // SetupPaperSizeOf always returns a listed id, so findData never yields -1 here; a Letter
  // layout, for example, selects the fifth item.
  cbPaperSize_->setCurrentIndex(cbPaperSize_->findData(int(SetupPaperSizeOf(layout.pageSize()))));
  pl->addWidget(cbPaperSize_, 1);
  v->addWidget(paper);

  auto* orient = new QGroupBox("Orientation", this);
  orient->setObjectName("gbSetupOrientation");
  auto* ol = new QHBoxLayout(orient);
  rbPortrait_ = new QRadioButton("Portrait", orient);
  rbPortrait_->setObjectName("rbSetupPortrait");
  rbLandscape_ = new QRadioButton("Landscape", orient);
  rbLandscape_->setObjectName("rbSetupLandscape");
  (layout.orientation() == QPageLayout::Landscape ? rbLandscape_ : rbPortrait_)->setChecked(true);
  ol->addWidget(rbPortrait_);
  ol->addWidget(rbLandscape_);
  v->addWidget(orient);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName("bbSetup");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  v->addWidget(buttons);
}

QPageSize::PageSizeId TPageSetupForm::PaperSize() const {
  // Turns the current item's int data back into the id that the constructor stored.
  return QPageSize::PageSizeId(cbPaperSize_->currentData().toInt());
}

QPageLayout::Orientation TPageSetupForm::Orientation() const {
  return rbLandscape_->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
}

}  // namespace zk
