/*
 * Builds the table widgets of the list pages. A row-drag grid reports drops instead of moving
 * items. Helpers lay out the columns and tag the trailing icon columns through a header data role.
 * They then fill those columns row by row with pictures or glyphs. ColumnTag reads back the tag
 * that Grid stored, so callers can tell which icon column a cell belongs to.
 */
#include "app/settings/list_grid.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QIcon>
#include <QPixmap>

#include "ui/chart/chart_widget.h"
#include "ui/image_list.h"

namespace zk::app {

namespace {

// The tag is stored only on header items; a column without a tag reads back as 0.
constexpr int kTagRole = Qt::UserRole + 1;
// Any tag other than up or down, delete included, gets the cross glyph.
const char* IconGlyph(int tag) { return tag == kIconUp ? "\u25B2" : tag == kIconDown ? "\u25BC" : "\u2715"; }

}  // namespace

RowDragTable::RowDragTable(QWidget* parent) : QTableWidget(parent) {
  setDragEnabled(true);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::InternalMove);
  setDropIndicatorShown(true);
  setDragDropOverwriteMode(false);
}

// The drop is swallowed with IgnoreAction, so the view moves no items itself. A drop below the
// last row counts as a drop onto the last row. Nothing is reported without a current row or a
// listener.
void RowDragTable::dropEvent(QDropEvent* e) {
  const int from = currentRow();
  int to = indexAt(e->position().toPoint()).row();
  if (to < 0) to = rowCount() - 1;
  e->setDropAction(Qt::IgnoreAction);
  e->accept();
  if (from >= 0 && rowDropped) rowDropped(from, to);
}

QTableWidget* Grid(QWidget* parent, const char* name, const QStringList& headers,
                   const std::vector<int>& iconTags, bool draggable) {
  QTableWidget* g = draggable ? new RowDragTable(parent) : new QTableWidget(parent);
  g->setObjectName(name);
  // The icon columns follow the headed columns. Their header text is empty, so the tag is the only
  // thing that marks them.
  g->setColumnCount(static_cast<int>(headers.size() + iconTags.size()));
  QStringList all = headers;
  for (size_t i = 0; i < iconTags.size(); ++i) all << "";
  g->setHorizontalHeaderLabels(all);
  for (size_t i = 0; i < iconTags.size(); ++i) {
    const int col = static_cast<int>(headers.size() + i);
    g->horizontalHeaderItem(col)->setData(kTagRole, iconTags[i]);
    g->setColumnWidth(col, 22);
    g->horizontalHeader()->setSectionResizeMode(col, QHeaderView::Fixed);
  }
  // Column 0 is the running-number column in every grid.
  g->setColumnWidth(0, 34);
  g->verticalHeader()->setVisible(false);
  g->verticalHeader()->setDefaultSectionSize(20);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  g->horizontalHeader()->setSectionsMovable(false);
  g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                     QAbstractItemView::AnyKeyPressed);
  return g;
}

int ColumnTag(const QTableWidget* g, int column) {
  const QTableWidgetItem* h = g->horizontalHeaderItem(column);
  return h ? h->data(kTagRole).toInt() : 0;
}

QTableWidgetItem* ReadOnly(const QString& text) {
  auto* it = new QTableWidgetItem(text);
  it->setFlags(it->flags() & ~Qt::ItemIsEditable);
  return it;
}

void AddIconCells(QTableWidget* g, int row, int firstIcon, const ui::ImageList* images) {
  for (int c = firstIcon; c < g->columnCount(); ++c) {
    const int tag = ColumnTag(g, c);
    // The tags map to image indexes: up 0, down 1, delete 2. When there are fewer images than
    // that, the glyph is shown instead.
    const int picture = tag - kIconUp;
    auto* it = ReadOnly("");
    if (images && picture < images->count())
      it->setIcon(QIcon(QPixmap::fromImage(images->image(picture))));
    else
      it->setText(QString::fromUtf8(IconGlyph(tag)));
    it->setTextAlignment(Qt::AlignCenter);
    g->setItem(row, c, it);
  }
}

void SetupChartLike(ui::ChartWidget* c) {
  c->setZoomEnabled(false);
  c->setPanMode(ui::ChartWidget::PanNone);
}

}  // namespace zk::app
