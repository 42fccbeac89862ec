#include "watermark/gui/acrd_grid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>
#include <array>

#include "ui/controls/column_fit.h"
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
  for (int c = 0; c < kACRDColumnCount; ++c) horizontalHeaderItem(c)->setToolTip(titles[c]);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setHighlightSections(false);
  // Elided columns may be narrower than the style's least section.
  horizontalHeader()->setMinimumSectionSize(ui::kNarrowestFittedColumn);
  // A title cut to its column ends in an ellipsis (its hint holds it).
  ui::ElideHeaderTitles(*horizontalHeader());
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
// the mini window's text columns (status, content, technology) shrink and
// elide their texts (each cell's hint holds it whole), while its times,
// frequencies and seconds stay whole; the tab's keep their needs. Where
// the whole columns do not fit, the grid scrolls sideways.
void TACRDGrid::fitColumns() {
  const int avail = viewport()->width();
  if (avail <= 0) return;
  const QFontMetrics fm(font());
  const QFontMetrics hfm(horizontalHeader()->font());
  std::vector<int> need(kACRDColumnCount), title(kACRDColumnCount), weight(kACRDColumnCount);
  std::vector<bool> whole(kACRDColumnCount);
  for (int c = 0; c < kACRDColumnCount; ++c) {
    const size_t i = static_cast<size_t>(c);
    title[i] = hfm.horizontalAdvance(horizontalHeaderItem(c) ? horizontalHeaderItem(c)->text() : QString()) +
               kCellPadding;
    int w = title[i];
    for (int r = 0; r < rowCount(); ++r)
      if (const QTableWidgetItem* it = item(r, c)) w = std::max(w, fm.horizontalAdvance(it->text()) + kCellPadding);
    need[i] = w;
    const TACRDColumn& d = kACRDColumns[i];
    weight[i] = mini_ ? d.miniWidth : d.tabWidth;
    whole[i] = d.values;
  }
  const std::vector<int> widths = ui::FitColumnWidths(need, title, weight, avail, mini_, whole);
  int total = 0;
  for (int w : widths) total += w;
  const Qt::ScrollBarPolicy sideways = total <= avail ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
  if (horizontalScrollBarPolicy() != sideways) setHorizontalScrollBarPolicy(sideways);
  for (int c = 0; c < kACRDColumnCount; ++c) setColumnWidth(c, widths[static_cast<size_t>(c)]);
}

}  // namespace zk::watermark
