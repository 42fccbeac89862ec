#include "ui/chart/chart_routines.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "data/chart/balloon_place.h"
#include "ui/qcolor.h"

namespace zk::ui {

namespace {

const QColor kLabelFill(0xFF, 0xFF, 0xDD);  // $DDFFFF

QSize textSize(const ChartWidget& chart, const QString& text) {
  const QFontMetrics fm(chart.font());
  return QSize(fm.horizontalAdvance(text), fm.height());
}

// A reading beside the point (px, py): a 4 x 4 mark and, with a text, a
// leader to its framed box, which the chart places at the end of the
// drawing, on the side asked for where that is free.
void callout(ChartWidget& chart, int px, int py, const QString& text, bool left, bool up, QColor border,
             QColor ink, QColor fill, std::shared_ptr<const chart::TraceTops> traces = {}) {
  ChartLabel l;
  l.traces = std::move(traces);
  l.callout = true;
  l.anchor = QPoint(px, py);
  l.left = left;
  l.up = up;
  l.text = text;
  l.box = QRect(QPoint(0, 0), textSize(chart, text) + QSize(8, 8));
  l.border = border;
  l.ink = ink;
  l.fill = fill;
  chart.addLabel(l);
}

// Label at the plot's edge for a line at pixel pos (x for vertical lines):
// its framed box where it would stand and the step it moves by along its
// line.
ChartLabel edgeLabelBox(const ChartWidget& chart, const QString& text, int pos, bool vertical, bool top,
                        int offset) {
  const QRect pr = chart.plotQRect();
  const QSize s = textSize(chart, text);
  QRect r;
  ChartLabel l;
  if (vertical) {
    const int y = top ? pr.top() + offset + 4 : pr.bottom() + 1 - offset - 4 - s.height();
    r = QRect(QPoint(pos - s.width() / 2, y), s);
    l.step = QPoint(0, top ? chart::kLabelStep : -chart::kLabelStep);
  } else {
    r = QRect(QPoint(pr.left() + offset + 4, pos - s.height() / 2), s);
    l.step = QPoint(chart::kLabelStep, 0);
  }
  l.box = r.adjusted(-4, -4, 4, 4);
  return l;
}

chart::Rect labelChartRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// Label at the plot's edge for a line at pixel pos (x for vertical lines):
// framed, moved along its line where something was drawn there before.
void edgeLabel(ChartWidget& chart, const QString& text, int pos, bool vertical, bool top, int offset,
               QColor border) {
  if (text.isEmpty()) return;
  ChartLabel l = edgeLabelBox(chart, text, pos, vertical, top, offset);
  l.text = text;
  l.border = border;
  l.fill = kLabelFill;
  l.ink = Qt::black;
  chart.addLabel(l);
}

}  // namespace

void SetChartElementColor(ChartWidget& chart, int kind, int value) {
  const QColor c = ToQColor(static_cast<TColor>(value));
  switch (kind) {
    case 0:
      chart.setBackgroundColor(c);
      break;
    case 1:
      for (ChartAxis* a : {&chart.leftAxis(), &chart.bottomAxis()}) {
        a->setAxisColor(c);
        a->setLabelColor(c);
        a->setTitleColor(c);
      }
      break;
    case 2:
      chart.leftAxis().setGridColor(c);
      chart.bottomAxis().setGridColor(c);
      break;
    case 3:
      for (size_t i = 0; i < chart.toolCount(); ++i) {
        ChartTool& t = chart.tool(i);
        if (t.kind() == ToolKind::ColorBand) {
          static_cast<ColorBandTool&>(t).setColor(c);
        } else {
          QPen p = t.pen();
          p.setColor(c);
          t.setPen(p);
        }
      }
      break;
    case 4:
      for (size_t i = 0; i < chart.seriesCount(); ++i) {
        QPen p = chart.series(i).pen();
        p.setWidth(value);
        chart.series(i).setPen(p);
      }
      break;
    case 5:
      for (size_t i = 0; i < chart.toolCount(); ++i) {
        ChartTool& t = chart.tool(i);
        if (t.kind() == ToolKind::ColorBand) continue;
        QPen p = t.pen();
        p.setWidth(value);
        t.setPen(p);
      }
      break;
    default:
      break;
  }
}

std::pair<double, double> ShownValueRange(ChartWidget& chart) {
  double lo = NAN, hi = NAN;
  for (size_t k = 0; k < chart.seriesCount(); ++k) {
    const ChartSeries& s = chart.series(k);
    if (!s.active()) continue;
    for (size_t i = 0; i < s.count(); ++i) {
      const double y = s.yValue(i);
      if (!std::isfinite(y)) continue;
      if (!(y >= lo)) lo = y;
      if (!(y <= hi)) hi = y;
    }
  }
  return {lo, hi};
}

ChartSeries* GetSeriesByTag(ChartWidget& chart, int tag, bool create) {
  for (size_t i = 0; i < chart.seriesCount(); ++i)
    if (chart.series(i).tag() == tag) return &chart.series(i);
  if (!create) return nullptr;
  return &chart.addSeries(SeriesKind::FastLine, tag);
}

void DrawChartPointLabel(ChartWidget& chart, const ChartSeries& series, double x, double y,
                         const QString& text, bool labelLeft, bool labelUp) {
  if (!chart.hookPainter()) return;
  callout(chart, chart.bottomAxis().calcPosValue(x), chart.leftAxis().calcPosValue(y), text, labelLeft,
          labelUp, series.color(), Qt::black, kLabelFill);
}

void DrawChartMarker(const ChartTool& tool, double x, double y, const QString& text, bool labelLeft,
                     bool labelUp, std::optional<QColor> border, std::optional<QColor> textColor,
                     std::optional<QColor> fill, std::shared_ptr<const chart::TraceTops> traces) {
  ChartWidget& chart = *tool.chart();
  if (!chart.hookPainter()) return;
  // Tools have no vertical axis of their own here: the left axis.
  callout(chart, chart.bottomAxis().calcPosValue(x), chart.leftAxis().calcPosValue(y), text, labelLeft,
          labelUp, border.value_or(tool.pen().color()), textColor.value_or(Qt::black),
          fill.value_or(kLabelFill), std::move(traces));
}

void DrawCursorToolLabel(ChartWidget& chart, const QString& text, const CursorTool& cursor, bool vertical,
                         bool top, int offset) {
  if (!chart.hookPainter()) return;
  const int pos = vertical ? chart.bottomAxis().calcPosValue(cursor.xValue())
                           : chart.leftAxis().calcPosValue(cursor.yValue());
  edgeLabel(chart, text, pos, vertical, top, offset, cursor.pen().color());
}

void DrawChartToolLabel(ChartWidget& chart, const ColorLineTool& tool, const QString& text, bool vertical,
                        bool top, int offset) {
  if (!chart.hookPainter()) return;
  const int pos = tool.onBottomAxis() ? chart.bottomAxis().calcPosValue(tool.value())
                                      : chart.leftAxis().calcPosValue(tool.value());
  edgeLabel(chart, text, pos, vertical, top, offset, tool.pen().color());
}

std::vector<chart::Rect> TLaterLabels::Reserve(ChartWidget& chart, const std::vector<chart::Rect>& kept,
                                               const std::vector<chart::Rect>& balloons) const {
  const chart::Rect plot = labelChartRect(chart.plotQRect());
  // As the chart places them: each label clear of what was there before it
  // and of the labels placed before it, beside the balloons (taken); and
  // with only what stays in the way, the lines' labels and the readings
  // each clear of their own kind (firsts: a view may reserve a line's label
  // it does not show, so that its balloons read as another view's).
  std::vector<chart::Rect> taken = kept, firsts = kept;
  taken.insert(taken.end(), balloons.begin(), balloons.end());
  std::vector<chart::Rect> needed;
  bool short_ = false;
  for (const Edge& e : edges) {
    if (e.text.isEmpty()) continue;
    const int pos = e.vertical ? chart.bottomAxis().calcPosValue(e.cursor->xValue())
                               : chart.leftAxis().calcPosValue(e.cursor->yValue());
    const ChartLabel l = edgeLabelBox(chart, e.text, pos, e.vertical, e.top, e.offset);
    const chart::Rect first =
        chart::PlaceEdgeLabel(labelChartRect(l.box), l.step.x(), l.step.y(), firsts, plot);
    const chart::Rect at = chart::PlaceEdgeLabel(labelChartRect(l.box), l.step.x(), l.step.y(), taken, plot);
    short_ = short_ || std::any_of(taken.begin(), taken.end(), [&](const chart::Rect& t) { return t.intersects(at); });
    needed.push_back(first);
    firsts.push_back(first);
    taken.push_back(at);
  }
  firsts = kept;
  for (const Reading& r : readings) {
    const QSize box = textSize(chart, r.text) + QSize(8, 8);
    const chart::CalloutSpot spot{chart.bottomAxis().calcPosValue(r.x), chart.leftAxis().calcPosValue(r.y),
                                  box.width(), box.height(), r.left, r.up};
    static const chart::TraceTops kNoTraces;
    const chart::TraceTops& traces = r.traces ? *r.traces : kNoTraces;
    const chart::CalloutPlace at = chart::PlaceCallout(spot, taken, plot, traces);
    const bool clearAt = chart::CalloutClear(spot, at, taken, traces);
    taken.push_back(at.box);
    // Its first place with only what stays and the traces in the way: the
    // mark, the box and the leader between them a few pixels at a time (its
    // bounding box would take the room beside it as well). The balloons
    // give way to a reading only at its own leader's length: one further
    // out would take the places of several names; where none is clear so
    // near, it takes what the balloons leave.
    const chart::CalloutPlace c = chart::PlaceCallout(spot, firsts, plot, traces);
    const int length = std::max(std::abs(c.cornerX - spot.anchorX), std::abs(c.cornerY - spot.anchorY));
    if (length > spot.leader || !chart::CalloutClear(spot, c, firsts, traces)) continue;
    short_ = short_ || !clearAt;
    firsts.push_back(c.box);
    needed.push_back(c.box);
    needed.push_back({spot.anchorX - 2, spot.anchorY - 2, spot.anchorX + 2, spot.anchorY + 2});
    const int dx = c.cornerX - spot.anchorX, dy = c.cornerY - spot.anchorY;
    const int steps = std::max(std::abs(dx), std::abs(dy)) / 3 + 1;
    for (int i = 0; i <= steps; ++i) {
      const int x = spot.anchorX + dx * i / steps, y = spot.anchorY + dy * i / steps;
      needed.push_back({x - 1, y - 1, x + 2, y + 2});
    }
  }
  return short_ ? needed : std::vector<chart::Rect>{};
}

void DrawAxisTitleBox(ChartWidget& chart, bool leftAxis) {
  DrawAxisTitleBox(chart, leftAxis, leftAxis ? TitleCorner::TopLeft : TitleCorner::BottomRight);
}

QRect AxisTitleBox(ChartWidget& chart, bool leftAxis, TitleCorner corner) {
  const ChartAxis& a = leftAxis ? chart.leftAxis() : chart.bottomAxis();
  if (a.title().isEmpty()) return {};
  const QRect pr = chart.plotQRect();
  const QSize s = textSize(chart, a.title()) + QSize(6, 6);
  const bool left = corner == TitleCorner::TopLeft || corner == TitleCorner::BottomLeft;
  const bool top = corner == TitleCorner::TopLeft || corner == TitleCorner::TopRight;
  return QRect(QPoint(left ? pr.left() : pr.right() + 1 - s.width(), top ? pr.top() : pr.bottom() + 1 - s.height()),
               s);
}

void DrawAxisTitleBox(ChartWidget& chart, bool leftAxis, TitleCorner corner) {
  QPainter* p = chart.hookPainter();
  const ChartAxis& a = leftAxis ? chart.leftAxis() : chart.bottomAxis();
  if (!p || a.title().isEmpty()) return;
  p->save();
  const QRect outer = AxisTitleBox(chart, leftAxis, corner);
  const QColor line = chart.monochrome() ? QColor(Qt::black) : a.axisColor();
  p->fillRect(outer, line);
  p->fillRect(outer.adjusted(1, 1, -1, -1), chart.monochrome() ? QColor(Qt::white) : chart.backgroundColor());
  p->setPen(line);
  p->setFont(chart.font());
  p->drawText(outer.adjusted(3, 3, -3, -3), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, a.title());
  p->restore();
  chart.keepClear(outer, a.title());
}

void DrawAxisValueLabel(ChartWidget& chart, const QString& text, double position, const QColor& color,
                        bool horizontal, bool top, bool line) {
  QPainter* p = chart.hookPainter();
  if (!p) return;
  p->save();
  const QRect pr = chart.plotQRect();
  const int pos =
      horizontal ? chart.bottomAxis().calcPosValue(position) : chart.leftAxis().calcPosValue(position);
  if (line) {
    p->setPen(QPen(chart.monochrome() ? QColor(Qt::black) : color, 1, Qt::DashLine));
    if (horizontal)
      p->drawLine(pos, pr.top(), pos, pr.bottom());
    else
      p->drawLine(pr.left(), pos, pr.right(), pos);
  }
  p->restore();
  edgeLabel(chart, text, pos, horizontal, top, 0, color);
}

}  // namespace zk::ui
