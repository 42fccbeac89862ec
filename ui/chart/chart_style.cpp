/*
 * Applies the settings record's chart colours and line widths to a chart, and gives compact
 * windows' charts a small font and a view the mouse cannot move.
 */
#include "ui/chart/chart_style.h"

#include <iterator>

#include "ui/chart/chart_routines.h"

namespace zk::ui {

void StyleChart(ChartWidget& chart, const TConfigData& cfg) {
  // Element kinds 0..5 of SetChartElementColor, in their order.
  const int values[] = {static_cast<int>(cfg.GRAPH_Background),
                        static_cast<int>(cfg.GRAPH_AxisColor),
                        static_cast<int>(cfg.GRAPH_GridColor),
                        static_cast<int>(cfg.GRAPH_ToolsColor),
                        cfg.GRAPH_SeriesLineWidth,
                        cfg.GRAPH_ToolsLineWidth};
  // The array index is the element kind, so reordering the values would send each setting to a
  // different chart element.
  for (int kind = 0; kind < static_cast<int>(std::size(values)); ++kind)
    SetChartElementColor(chart, kind, values[kind]);
}

QFont CompactChartFont() {
  QFont f("Tahoma");
  f.setPixelSize(9);
  return f;
}

void SetCompactLook(ChartWidget& chart, int topMargin) {
  chart.setChartFont(CompactChartFont());
  // With zoom and pan both off, mouse drags on the chart leave the axis ranges as the code sets
  // them.
  chart.setZoomEnabled(false);
  chart.setPanMode(ChartWidget::PanNone);
  chart.setChartMargins(QMargins(2, topMargin, 2, 2));
}

}  // namespace zk::ui
