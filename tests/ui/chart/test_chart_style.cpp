/*
 * Checks that StyleChart carries a settings record's graph colours and line widths onto a chart's
 * background, both axes, its cursor and colour-line tools, its colour band and each series.
 */
#include <gtest/gtest.h>

#include "data/settings/config_data.h"
#include "support/qt_app.h"
#include "ui/chart/chart_style.h"
#include "ui/qcolor.h"

namespace zk::ui {
namespace {

// Each setting lands on its own element: the values differ so a swapped
// kind shows, and one is a system colour that resolves through the palette.
TEST(ChartStyle, SettingsLookReachesChartToolsAndSeries) {
  test::qtApp();
  ChartWidget chart;
  ChartSeries& line = chart.addSeries(SeriesKind::FastLine);
  ChartSeries& area = chart.addSeries(SeriesKind::Area);
  CursorTool& cursor = chart.addCursor();
  ColorLineTool& colorLine = chart.addColorLine();
  ColorBandTool& band = chart.addColorBand();
  TConfigData cfg = kDefaultConfigData;
  // Settings colours keep red in the low byte, so 0x00102030 must come out as QColor(0x30, 0x20,
  // 0x10).
  cfg.GRAPH_Background = 0x00102030;
  cfg.GRAPH_AxisColor = 0x00405060;
  // The grid takes a system colour, so its expected value comes from ToQColor, which resolves it
  // through the palette.
  cfg.GRAPH_GridColor = clBtnShadow;
  cfg.GRAPH_ToolsColor = 0x00A0B0C0;
  cfg.GRAPH_SeriesLineWidth = 3;
  cfg.GRAPH_ToolsLineWidth = 2;

  StyleChart(chart, cfg);

  EXPECT_EQ(chart.backgroundColor(), QColor(0x30, 0x20, 0x10));
  // Axis line, labels and title of both axes all take GRAPH_AxisColor.
  for (ChartAxis* a : {&chart.leftAxis(), &chart.bottomAxis()}) {
    EXPECT_EQ(a->axisColor(), QColor(0x60, 0x50, 0x40));
    EXPECT_EQ(a->labelColor(), QColor(0x60, 0x50, 0x40));
    EXPECT_EQ(a->titleColor(), QColor(0x60, 0x50, 0x40));
    EXPECT_EQ(a->gridColor(), ToQColor(clBtnShadow));
  }
  const QColor tools(0xC0, 0xB0, 0xA0);
  for (ChartTool* t : std::initializer_list<ChartTool*>{&cursor, &colorLine}) {
    EXPECT_EQ(t->pen().color(), tools);
    EXPECT_EQ(t->pen().width(), 2);
  }
  // The band's colour, not a pen, is where the tools colour lands.
  EXPECT_EQ(band.color(), tools);
  // GRAPH_SeriesLineWidth reaches a line series and an area series alike.
  EXPECT_EQ(line.pen().width(), 3);
  EXPECT_EQ(area.pen().width(), 3);
}

}  // namespace
}  // namespace zk::ui
