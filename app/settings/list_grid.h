#pragma once
// The grids of the list pages (presets, antenna factors): a running-number
// column, editable columns and icon columns tagged up, down and delete.
#include <QStringList>
#include <QTableWidget>
#include <functional>
#include <vector>

namespace zk::ui {
class ChartWidget;
class ImageList;
}  // namespace zk::ui

namespace zk::app {

// The icon columns' tags: up, down, delete.
constexpr int kIconUp = 1000, kIconDown = 1001, kIconDelete = 1002;

// A grid whose rows are dragged to a new place: the drop is reported, the
// owner moves the row in its data and refills (the view's own move of items
// would lose the cells' objects).
class RowDragTable : public QTableWidget {
 public:
  std::function<void(int from, int to)> rowDropped;
  explicit RowDragTable(QWidget* parent);

 protected:
  void dropEvent(QDropEvent* e) override;
};

// A RowDragTable when draggable, else a plain grid.
QTableWidget* Grid(QWidget* parent, const char* name, const QStringList& headers,
                   const std::vector<int>& iconTags, bool draggable);
int ColumnTag(const QTableWidget* g, int column);
QTableWidgetItem* ReadOnly(const QString& text);
// The row's icon cells from firstIcon on: pictures 0, 1, 2 of images, or
// glyphs without them.
void AddIconCells(QTableWidget* g, int row, int firstIcon, const ui::ImageList* images);
// The page charts are samples: no zoom, no panning.
void SetupChartLike(ui::ChartWidget* c);

}  // namespace zk::app
