#include "views/tabs/common/chart_markers.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>
#include <cstdio>

#include "data/chart/chart_ops.h"
#include "ui/chart/chart_routines.h"
#include "ui/chart/chart_widget.h"
#include "views/tabs/common/legend_rows.h"
#include "core/text_format.h"

namespace zk::views {

namespace {

constexpr int kMarginWithBalloon = 25;
constexpr int kMarginPlain = 10;
constexpr int kRowsDown = 2;   // the reading rows from the chart's top
constexpr int kBelowRows = 2;  // free pixels between them and the plot
constexpr int kBalloonOffset = kMarkerBalloonLeader;  // the callout's line, sideways

// " kHz", or nothing without units.
std::string unit(const std::string& u) { return u.empty() ? std::string() : " " + u; }

// A marker beside the trace's points reads nothing: no level made up by
// extending the trace's end.
double valueAt(const TChartMarker& m) {
  if (!m.series || !m.tool) return std::nan("");
  return chart::LevelInside(*m.series, m.tool->xValue());
}

}  // namespace

std::string FormatAxisNumber(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  std::string s = buf;
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

std::string MarkerBalloonText(double x, const std::string& unitsX, double y, const std::string& unitsY) {
  return Fmt("X:%.3f%s, Y:%.3f%s", x, unit(unitsX).c_str(), y, unit(unitsY).c_str());
}

std::string MarkerInfoText(int marker, double x, const std::string& unitsX, double y,
                           const std::string& unitsY) {
  return Fmt("Marker%d: X=%.3f%s, Y=%.3f%s", marker, x, unit(unitsX).c_str(), y, unit(unitsY).c_str());
}

std::string MarkerDeltaText(double x1, double y1, double x2, double y2, const std::string& unitsX,
                            const std::string& unitsY) {
  return Fmt("Delta X:%.3f%s, Delta Y:%.3f%s", std::abs(x1 - x2), unit(unitsX).c_str(), std::abs(y1 - y2),
             unit(unitsY).c_str());
}

QStringList DrawChartMarkers(ui::ChartWidget& chart, const TChartMarker& m1, const TChartMarker& m2,
                             const TMarkerLook& look) {
  QStringList info;
  QPainter* p = chart.hookPainter();
  if (!p) return info;
  int top = kMarginPlain;
  const bool left = MarkerBalloonsLeft(m1.tool ? m1.tool->xValue() : 0, m2.tool ? m2.tool->xValue() : 0,
                                       m1.shown && m2.shown);
  double y[2] = {std::nan(""), std::nan("")};
  const TChartMarker* ms[2] = {&m1, &m2};
  for (int i = 0; i < 2; ++i) {
    const TChartMarker& m = *ms[i];
    if (!m.shown || !m.tool) continue;
    ui::DrawCursorToolLabel(chart, i == 0 ? "MKR 1" : "MKR 2", *m.tool, true, i == 0, 0);
    y[i] = valueAt(m);
    if (std::isnan(y[i])) continue;
    const double x = m.tool->xValue();
    // Marker 1's balloon goes left on the left side, marker 2's on the other;
    // a balloon that would leave the plot turns to the other side.
    const QString text = QString::fromStdString(MarkerBalloonText(x, look.unitsX, y[i], look.unitsY));
    const int px = chart.bottomAxis().calcPosValue(x);
    const int reach = kBalloonOffset + QFontMetrics(chart.font()).horizontalAdvance(text) + 8;
    const QRect plot = chart.plotQRect();
    bool balloonLeft = i == 0 ? left : !left;
    if (balloonLeft && px - reach < plot.left())
      balloonLeft = false;
    else if (!balloonLeft && px + reach > plot.right())
      balloonLeft = true;
    // The box: the text's height grown by the frame (4 px each side).
    const int boxHeight = QFontMetrics(chart.font()).height() + 8;
    const bool up = MarkerBalloonUp(chart.leftAxis().calcPosValue(y[i]), boxHeight, plot.top(), plot.bottom());
    ui::DrawChartMarker(*m.tool, x, y[i], text, balloonLeft, up, look.border, look.text, look.fill);
    top = kMarginWithBalloon;
    info << QString::fromStdString(MarkerInfoText(i + 1, x, look.unitsX, y[i], look.unitsY));
  }
  if (m1.shown && m2.shown && !std::isnan(y[0]) && !std::isnan(y[1]))
    info << QString::fromStdString(
        MarkerDeltaText(m1.tool->xValue(), y[0], m2.tool->xValue(), y[1], look.unitsX, look.unitsY));
  p->save();
  p->translate(0, kRowsDown);
  const TLegendRowsPlan rows = DrawLegendRows(*p, info, chart.leftAxis().axisColor());
  p->restore();
  // The plot (and the labels at its top edge) starts below the rows, as
  // high as the painter's font makes them.
  const int rowsBottom = rows.items.empty() ? 0 : kRowsDown + rows.items.back().at.y() + p->fontMetrics().height();
  const int plotTop = rows.items.empty() ? 0 : rowsBottom + kBelowRows;
  if (chart.plotTopMargin() != plotTop) chart.requestPlotTopMargin(plotTop);
  QMargins margins = chart.chartMargins();
  if (margins.top() != top) {
    margins.setTop(top);
    chart.setChartMargins(margins);
  }
  return info;
}

void MarkersIntoView(ui::ChartWidget& chart, ui::CursorTool& tool1, ui::CursorTool& tool2) {
  const double x0 = chart.bottomAxis().minimum(), x1 = chart.bottomAxis().maximum();
  const double y0 = chart.leftAxis().minimum(), y1 = chart.leftAxis().maximum();
  tool1.setPosition(MarkerAt(x0, x1, kMarker1Share), MarkerAt(y0, y1, kMarker1Share));
  tool2.setPosition(MarkerAt(x0, x1, kMarker2Share), MarkerAt(y0, y1, kMarker2Share));
}

}  // namespace zk::views
