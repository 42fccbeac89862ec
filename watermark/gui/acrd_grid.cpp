#include "watermark/gui/acrd_grid.h"

#include <QHeaderView>
#include <QResizeEvent>

#include "ui/qcolor.h"

namespace zk::watermark {

namespace {
constexpr TColor kSecondRowColor = 15728639;
}

TACRDGrid::TACRDGrid(QWidget* parent, bool mini) : QTableWidget(parent), mini_(mini) {
  setObjectName("ngACRD");
  setColumnCount(kACRDColumnCount);
  QStringList titles;
  for (const TACRDColumn& c : kACRDColumns) titles << QString::fromUtf8(mini ? c.miniTitle : c.tabTitle);
  setHorizontalHeaderLabels(titles);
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
  p.setColor(QPalette::AlternateBase, ToQColor(kSecondRowColor));
  setPalette(p);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWordWrap(false);
  setRowCount(0);
  fitColumns();
}

int TACRDGrid::PageRows() const {
  const int rowHeight = verticalHeader()->defaultSectionSize();
  return rowHeight > 0 ? std::max(1, viewport()->height() / rowHeight) : 1;
}

void TACRDGrid::AddRow(const TACRDRowTexts& texts) {
  const int row = rowCount();
  insertRow(row);
  for (int c = 0; c < kACRDColumnCount; ++c) {
    auto* item = new QTableWidgetItem(QString::fromStdString(texts[static_cast<size_t>(c)]));
    item->setToolTip(item->text());
    setItem(row, c, item);
  }
  const int page = PageRows();
  while (rowCount() > page) removeRow(0);
}

void TACRDGrid::resizeEvent(QResizeEvent* e) {
  QTableWidget::resizeEvent(e);
  fitColumns();
}

// The designed widths, scaled together to fill the width.
void TACRDGrid::fitColumns() {
  int total = 0;
  for (const TACRDColumn& c : kACRDColumns) total += mini_ ? c.miniWidth : c.tabWidth;
  const int avail = viewport()->width();
  if (avail <= 0 || total <= 0) return;
  int used = 0;
  for (int i = 0; i < kACRDColumnCount; ++i) {
    const TACRDColumn& c = kACRDColumns[static_cast<size_t>(i)];
    const int w =
        i + 1 == kACRDColumnCount ? avail - used : (mini_ ? c.miniWidth : c.tabWidth) * avail / total;
    setColumnWidth(i, std::max(1, w));
    used += w;
  }
}

}  // namespace zk::watermark
