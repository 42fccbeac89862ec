#pragma once
// The pause mark a frozen chart (graphs, oscilloscope) blinks in its plot's
// top left corner: the freeze glyph of the button pictures, or two blue bars
// without them.
#include "ui/chart/chart_widget.h"

namespace zk::ui {
class ImageList;
}

namespace zk::views {

// The drawing of the mark on chart as it blinks now (shown: in its on
// phase), with the glyph taken from states (null: none); it reads nothing of
// the view afterwards, so a printed copy of the chart keeps the mark of its
// moment.
ui::ChartWidget::Drawing FreezeMarkDrawing(ui::ChartWidget& chart, bool shown, const ui::ImageList* states);

}  // namespace zk::views
