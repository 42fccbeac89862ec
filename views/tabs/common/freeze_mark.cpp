/*
 * FreezeMarkDrawing returns an empty drawing when the mark is not shown. Otherwise the drawing
 * puts the freeze glyph 10 px right of the plot's top-left corner, or two dark blue bars when no
 * glyph is available.
 */
#include "views/tabs/common/freeze_mark.h"

#include <QImage>
#include <QPainter>

#include "ui/artwork/artwork_cells.h"
#include "ui/image_list.h"

namespace zk::views {

ui::ChartWidget::Drawing FreezeMarkDrawing(ui::ChartWidget& chart, bool shown, const ui::ImageList* states) {
  if (!shown) return {};
  QImage glyph;
  if (states && states->count() > artwork::kGlyphFreeze) glyph = states->image(artwork::kGlyphFreeze);
  // The glyph is captured by copy and the chart by reference, so the chart must outlive the
  // drawing. The plot's rectangle is read at each paint, so the mark follows resizes.
  return [&chart, glyph](QPainter& p) {
    const QRect plot = chart.plotQRect();
    const QPoint at(plot.left() + 10, plot.top());
    if (!glyph.isNull()) {
      p.drawImage(at, glyph);
      return;
    }
    // The fallback is two 4 x 12 bars at x + 2 and x + 9, leaving a 3 px gap between them.
    p.fillRect(QRect(at + QPoint(2, 2), QSize(4, 12)), QColor(0, 0, 160));
    p.fillRect(QRect(at + QPoint(9, 2), QSize(4, 12)), QColor(0, 0, 160));
  };
}

}  // namespace zk::views
