#include "watermark/gui/acrd_grid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>
#include <array>

#include "ui/qcolor.h"

namespace zk::watermark {

namespace {
constexpr TColor kSecondRowColor = 15728639;
// Room beside a cell's text.
constexpr int kCellPadding = 12;
}  // namespace

TACRDGrid::TACRDGrid(QWidget* parent, bool mini) : QTableWidget(parent), mini_(mini) {
  setObjectName("ngACRD");
  setColumnCount(kACRDColumnCount);
  QStringList titles;
  for (const TACRDColumn& c : kACRDColumns) titles << QString::fromUtf8(mini ? c.miniTitle : c.tabTitle);
  setHorizontalHeaderLabels(titles);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setHighlightSections(false);
  verticalHeader()->hide();
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setShowGrid(true);
  setAlternatingRowColors(true);
  QPalette p = palette();
  p.setColor(QPalette::AlternateBase, ui::ToQColor(kSecondRowColor));
  setPalette(p);
  // Rows as tight as a report grid's, so that a small window shows some.
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWordWrap(false);
  setRowCount(0);
  fitColumns();
}

int TACRDGrid::PageRows() const {
  const int rowHeight = verticalHeader()->defaultSectionSize();
  return rowHeight > 0 ? std::max(1, viewport()->height() / rowHeight) : 1;
}

int TACRDGrid::mostPageRows() const {
  const int rowHeight = verticalHeader()->defaultSectionSize();
  int height = window()->height();
  if (const QScreen* s = screen()) height = std::max(height, s->geometry().height());
  return rowHeight > 0 ? std::max(1, height / rowHeight) : 1;
}

void TACRDGrid::trimTo(int rows) {
  while (rowCount() > rows) removeRow(0);
}

void TACRDGrid::trimHeldRows() {
  if (!holding_ || !isVisible()) return;
  holding_ = false;
  // The columns first: whether a sideways scroll bar takes room from the
  // page depends on them.
  fitColumns();
  trimTo(PageRows());
}

void TACRDGrid::AddRow(const TACRDRowTexts& texts) {
  const int row = rowCount();
  insertRow(row);
  for (int c = 0; c < kACRDColumnCount; ++c) {
    auto* item = new QTableWidgetItem(QString::fromStdString(texts[static_cast<size_t>(c)]));
    item->setToolTip(item->text());
    setItem(row, c, item);
  }
  // A hidden grid's size is not the size of its page (a tab that was never
  // opened has not been laid out at all): trimming by it would drop rows
  // the page shows once it is opened.
  if (!isVisible()) {
    holding_ = true;
    trimTo(mostPageRows());
    return;
  }
  trimTo(PageRows());
  fitColumns();
}

void TACRDGrid::resizeEvent(QResizeEvent* e) {
  QTableWidget::resizeEvent(e);
  trimHeldRows();
  fitColumns();
}

void TACRDGrid::showEvent(QShowEvent* e) {
  QTableWidget::showEvent(e);
  trimHeldRows();
  fitColumns();
}

// The columns fill the width: each gets what its widest text needs, and the
// rest is shared by the designed widths. When even the texts do not fit,
// they keep their needs and the grid scrolls sideways.
void TACRDGrid::fitColumns() {
  const int avail = viewport()->width();
  if (avail <= 0) return;
  const QFontMetrics fm(font());
  const QFontMetrics hfm(horizontalHeader()->font());
  std::array<int, kACRDColumnCount> need{};
  int needed = 0, weights = 0;
  for (int c = 0; c < kACRDColumnCount; ++c) {
    int w = hfm.horizontalAdvance(horizontalHeaderItem(c) ? horizontalHeaderItem(c)->text() : QString());
    for (int r = 0; r < rowCount(); ++r)
      if (const QTableWidgetItem* it = item(r, c)) w = std::max(w, fm.horizontalAdvance(it->text()));
    need[static_cast<size_t>(c)] = w + kCellPadding;
    needed += need[static_cast<size_t>(c)];
    const TACRDColumn& d = kACRDColumns[static_cast<size_t>(c)];
    weights += mini_ ? d.miniWidth : d.tabWidth;
  }
  const int spare = std::max(0, avail - needed);
  const Qt::ScrollBarPolicy sideways = needed <= avail ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
  if (horizontalScrollBarPolicy() != sideways) setHorizontalScrollBarPolicy(sideways);
  int used = 0;
  for (int c = 0; c < kACRDColumnCount; ++c) {
    const TACRDColumn& d = kACRDColumns[static_cast<size_t>(c)];
    int w = need[static_cast<size_t>(c)] + spare * (mini_ ? d.miniWidth : d.tabWidth) / weights;
    if (c + 1 == kACRDColumnCount && spare > 0) w = avail - used;  // the rounding goes to the last
    setColumnWidth(c, w);
    used += w;
  }
}

}  // namespace zk::watermark
