#pragma once
// Chart styling from the settings, series lookup by tag, and the framed
// value labels the views draw on their charts from the drawing hooks.
#include <QColor>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ui/chart/chart_widget.h"

namespace zk::ui {

// Applies one stored setting to the chart: 0 background colour, 1 axis
// colours (line, ticks, labels, title), 2 grid colour, 3 tool colour (a
// band's own colour, every other tool's pen), 4 series line width, 5 tool
// line width (bands have none). Colours are stored colour words.
void SetChartElementColor(ChartWidget& chart, int kind, int value);

// The first series with the tag; without one, a new fast line with that tag
// when create is set (NaN Y a gap, points kept in insertion order), else none.
ChartSeries* GetSeriesByTag(ChartWidget& chart, int tag, bool create);

// The lowest and highest value the chart's shown series hold, the values an
// automatic value axis must keep on the plot; NaN, NaN when none holds one.
// A gap (NaN) is no value, nor is minus infinity (silence in decibels),
// which no axis can show.
std::pair<double, double> ShownValueRange(ChartWidget& chart);

// The label routines work only inside the chart's drawing hooks; elsewhere
// they do nothing. Every label is a framed box: border in the element's
// colour, fill $DDFFFF, black text (black on white when monochrome). The
// boxes are drawn at the end of the drawing, over the traces, lines and
// logo, whole inside the plot (clear of the axes' own labels) and clear of
// the boxes placed before them (ChartLabel).

// A 4 x 4 mark at (x, y) of the series' axes and, with a text, a line 30 px
// to the label's corner (left or right, up or down).
void DrawChartPointLabel(ChartWidget& chart, const ChartSeries& series, double x, double y,
                         const QString& text, bool labelLeft, bool labelUp);
// The same callout for a tool, in the tool's pen colour unless given; with
// traces, its box stands above them where the plot has room (ChartLabel).
void DrawChartMarker(const ChartTool& tool, double x, double y, const QString& text, bool labelLeft,
                     bool labelUp, std::optional<QColor> border = {}, std::optional<QColor> textColor = {},
                     std::optional<QColor> fill = {}, std::shared_ptr<const chart::TraceTops> traces = {});
// A cursor's value label at the plot's edge: for a vertical line centred on
// it at the top (plus offset) or bottom (minus offset); for a horizontal line
// at the left edge plus offset.
void DrawCursorToolLabel(ChartWidget& chart, const QString& text, const CursorTool& cursor, bool vertical,
                         bool top, int offset);
void DrawChartToolLabel(ChartWidget& chart, const ColorLineTool& tool, const QString& text, bool vertical,
                        bool top, int offset);
// The labels a drawing adds after something it draws first (the station
// balloons of a band chart): cursor lines' labels (DrawCursorToolLabel)
// and markers' readings (DrawChartMarker). Where one of them would find no
// place clear of the first drawing's boxes (balloons, chart pixels) and the
// chart's other texts (kept, which stay), Reserve gives the places they all
// take with only the kept ones in the way, for the first drawing to be laid
// out again clear of them; empty where each finds a place. A reading counts
// only where such a place lies at its leader's length and above its traces.
struct TLaterLabels {
  struct Edge {
    const CursorTool* cursor;
    QString text;
    bool vertical, top;
    int offset;
  };
  struct Reading {
    double x, y;
    QString text;
    bool left, up;
    std::shared_ptr<const chart::TraceTops> traces = {};  // as DrawChartMarker's
  };
  std::vector<Edge> edges;
  std::vector<Reading> readings;
  std::vector<chart::Rect> Reserve(ChartWidget& chart, const std::vector<chart::Rect>& kept,
                                   const std::vector<chart::Rect>& balloons) const;
};

// The left (true) or bottom axis title boxed in the plot's top-left or
// bottom-right corner, drawn at once; the labels stay clear of it. Nothing
// when the title is empty.
void DrawAxisTitleBox(ChartWidget& chart, bool leftAxis);
// The corners of the plot an axis title's box may take.
enum class TitleCorner { TopLeft, BottomLeft, TopRight, BottomRight };
// The box an axis title takes in a corner of the plot (in the plot's
// pixels, as the axes place values); empty when the title is.
QRect AxisTitleBox(ChartWidget& chart, bool leftAxis, TitleCorner corner);
// The title boxed in that corner, as DrawAxisTitleBox draws it.
void DrawAxisTitleBox(ChartWidget& chart, bool leftAxis, TitleCorner corner);
// A value on the bottom (horizontal) or left axis: optionally a dashed line
// across the plot, and a framed label at the top/bottom or left edge.
void DrawAxisValueLabel(ChartWidget& chart, const QString& text, double position, const QColor& color,
                        bool horizontal, bool top, bool line);

}  // namespace zk::ui
