#pragma once
// The one chart look of the program's settings, shared by every tab and
// mini window that shows a chart.
#include "data/settings/config_data.h"
#include "ui/chart/chart_widget.h"

namespace zk::ui {

// Background, axis, grid and tool colours, and the series and tool line
// widths of the settings record, applied to the chart's series and tools as
// they are now (a series or tool added later keeps its own look).
void StyleChart(ChartWidget& chart, const TConfigData& cfg);

// The read-out font of the compact windows' charts (Tahoma, 9 px).
QFont CompactChartFont();
// A compact window's chart: that font, no mouse zoom or pan, 2 px margins
// and topMargin above the plot for its read-outs.
void SetCompactLook(ChartWidget& chart, int topMargin);

}  // namespace zk::ui
