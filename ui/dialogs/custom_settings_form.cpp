/*
 * Turns a designed settings form built around a QTabWidget into a dialog. A page list sits on the
 * left, the tab pages on the right, and a Cancel/Default/OK row below them. Init must run once the
 * heir's controls exist: it takes the first direct QTabWidget child, rebuilds the layout, fills
 * the list from the visible tabs, and calls FormCreate last. Each list item carries its page in
 * Qt::UserRole, and the list and the page control keep each other in step.
 */
#include "ui/dialogs/custom_settings_form.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace zk::ui {

namespace {
constexpr int kMargin = 3;      // the margins controls keep around them
constexpr int kButtonRow = 25;  // height of the button row
constexpr int kListMin = 100;   // the page list is at least this wide, plus 20

// A null item, or an item without a page, gives null.
QWidget* PageOf(const QListWidgetItem* item) {
  return item ? qobject_cast<QWidget*>(item->data(Qt::UserRole).value<QObject*>()) : nullptr;
}
}  // namespace

TSettingsDialogFrame::TSettingsDialogFrame(QWidget* parent) : TBaseForm<QDialog>(parent) {}

void TSettingsDialogFrame::Init() {
  // System menu only: no minimise, maximise or help buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  // The designed size is recorded before the list and button row are added, so the dialog can grow
  // from it.
  const QSize designed = size();

  // Only direct children count; a tab widget nested inside a page is not taken.
  const auto tabs = findChildren<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly);
  if (!tabs.isEmpty()) {
    Fpc = tabs.first();
    // The page list follows the page control; any handler the heir wired
    // to the page change is replaced.
    QObject::disconnect(Fpc, &QTabWidget::currentChanged, nullptr, nullptr);
    connect(Fpc, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });
  }

  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  Flb = new QListWidget(this);
  Flb->setObjectName("Flb");
  Flb->setSelectionMode(QAbstractItemView::SingleSelection);
  // A click and the keyboard both move the selection; the page follows it.
  connect(Flb, &QListWidget::currentRowChanged, this, [this] { PageListClick(); });
  connect(Flb, &QListWidget::itemClicked, this, [this] { PageListClick(); });

  panel = new QWidget(this);
  panel->setObjectName("panel");
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (Fpc) {
    // Reparenting moves the page control into the right-hand panel.
    Fpc->setParent(panel);
    auto* pcBox = new QVBoxLayout;
    pcBox->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    pcBox->addWidget(Fpc);
    column->addLayout(pcBox, 1);
  } else {
    column->addStretch(1);
  }
  panelBtn = new QWidget(panel);
  panelBtn->setObjectName("panelBtn");
  panelBtn->setFixedHeight(kButtonRow);
  auto* row = new QHBoxLayout(panelBtn);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kMargin);
  auto* rowBox = new QVBoxLayout;
  rowBox->setContentsMargins(kMargin, 0, kMargin, kMargin);
  rowBox->addWidget(panelBtn);
  column->addLayout(rowBox);

  auto* listBox = new QVBoxLayout;
  listBox->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  listBox->addWidget(Flb);
  outer->addLayout(listBox);
  outer->addWidget(panel, 1);

  // ArrangeButtons reverses the order they were added in. Cancel, Default, OK therefore read OK,
  // Default, Cancel from the left, right-aligned.
  btnC = AddButton("Cancel", 75);
  btnC->setObjectName("btnC");
  connect(btnC, &QPushButton::clicked, this, &QDialog::reject);
  btnD = AddButton("Default", 85);
  btnD->setObjectName("btnD");
  connect(btnD, &QPushButton::clicked, this, [this] { DefaultButtonClick(); });
  btnO = AddButton("OK", 75);
  btnO->setObjectName("btnO");
  connect(btnO, &QPushButton::clicked, this, &QDialog::accept);

  FillPageList();

  // For example, entries 80 and 130 px wide give a list 150 px wide. Short entries still give at
  // least 120.
  int widest = kListMin;
  const QFontMetrics fm(Flb->font());
  for (int i = 0; i < Flb->count(); ++i)
    widest = std::max(widest, fm.horizontalAdvance(Flb->item(i)->text()));
  Flb->setFixedWidth(widest + 20);

  setTabOrder(Flb, Fpc ? static_cast<QWidget*>(Fpc) : panelBtn);
  if (Fpc && Fpc->count() > 0) Fpc->setCurrentIndex(0);
  // Setting row 0 triggers PageListClick, which shows that entry's page.
  if (Flb->count() > 0) Flb->setCurrentRow(0);

  // The client area grows by the list and by the button row.
  resize(designed.width() + Flb->width() + 2 * kMargin, designed.height() + kButtonRow + kMargin);

  // FormCreate runs after the list and buttons exist.
  FormCreate();
}

QPushButton* TSettingsDialogFrame::AddButton(const QString& cap, int w) {
  auto* b = new QPushButton(cap, panelBtn);
  b->setFixedSize(w, kButtonRow);
  FButtons.push_back(b);
  ArrangeButtons();
  return b;
}

void TSettingsDialogFrame::ArrangeButtons() {
  auto* row = static_cast<QHBoxLayout*>(panelBtn->layout());
  while (row->count() > 0) delete row->takeAt(0);
  row->addStretch(1);
  // Right-aligned, the first button added rightmost.
  for (auto it = FButtons.rbegin(); it != FButtons.rend(); ++it) row->addWidget(*it);
}

void TSettingsDialogFrame::FillPageList() {
  if (!Fpc) return;
  // Hidden tabs get no entry, so row numbers can differ from tab indexes. EntryOf matches entries
  // by page pointer instead.
  for (int i = 0; i < Fpc->count(); ++i) {
    if (!Fpc->isTabVisible(i)) continue;
    auto* item = new QListWidgetItem(Fpc->tabText(i), Flb);
    item->setData(Qt::UserRole, QVariant::fromValue(static_cast<QObject*>(Fpc->widget(i))));
  }
}

int TSettingsDialogFrame::EntryOf(const QWidget* page) const {
  for (int i = 0; i < Flb->count(); ++i)
    if (PageOf(Flb->item(i)) == page) return i;
  return -1;
}

void TSettingsDialogFrame::PageListClick() {
  if (!Fpc) return;
  if (QWidget* page = PageOf(Flb->currentItem())) Fpc->setCurrentWidget(page);
}

void TSettingsDialogFrame::PageControlChange() {
  const int entry = EntryOf(Fpc->currentWidget());
  // Rows are changed only when they differ, so the list and page signals settle after one round.
  if (entry >= 0 && entry != Flb->currentRow()) Flb->setCurrentRow(entry);
}

// A dialog without a page control passes -1.
void TSettingsDialogFrame::DefaultButtonClick() { DefaultSettings(Fpc ? Fpc->currentIndex() : -1); }

void TSettingsDialogFrame::SetPage(int pageIndex) {
  if (!Fpc) return;
  Fpc->setCurrentIndex(pageIndex);
  // The explicit sync keeps the list in step even when the index did not change.
  PageControlChange();
}

void TSettingsDialogFrame::HidePage(int pageIndex) {
  if (!Fpc || pageIndex < 0 || pageIndex >= Fpc->count()) return;
  QWidget* page = Fpc->widget(pageIndex);
  Fpc->setTabVisible(pageIndex, false);
  // takeItem hands the item over to the caller, so it is deleted here.
  if (const int entry = EntryOf(page); entry >= 0) delete Flb->takeItem(entry);
}

}  // namespace zk::ui
