#pragma once
// What a user finds wrong in a chart's drawing: texts over texts, balloons
// and reading boxes over each other or over texts, lines, areas and
// pictures drawn over a box, a station's balloon over its own point or the
// flanks of its own peak, texts under a picture, texts that the chart's
// edge or their clip cuts, traces in a colour the background swallows or
// wholly off the value axis, an axis that reads one label twice, axis
// labels that touch each other and texts that run into an axis label; and
// (TDrawnWhileMoved) a plot moved while its chart drew, whose frame then
// shows cut until the next drawing. The chart is drawn once more at its size
// into a recording device (its own renderTo, as printing does), so the
// marks are exactly those of its drawing now, in drawing order.
//
// A box is a filled rectangle smaller than half the plot that holds a text
// drawn after it: a balloon, a reading box, a boxed axis title. What its
// drawing puts inside it right after it (its inner fill, its texts) is its
// own; anything else that lies over it is a fault.
#include <QColor>
#include <QEvent>
#include <QFontMetrics>
#include <QMoveEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QStringList>
#include <algorithm>
#include <array>
#include <map>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/paint_marks.h"
#include "ui/chart/chart_widget.h"

namespace zk::test {

// The marks of the chart's drawing, in the chart widget's pixels.
inline std::vector<TPaintMark> ChartMarks(ui::ChartWidget& chart) {
  TPaintRecorder rec(chart.size(), chart.logicalDpiX(), chart.logicalDpiY());
  {
    QPainter p(&rec);
    chart.renderTo(p, chart.plotWidget()->geometry());
  }
  return rec.marks();
}

namespace chart_marks_detail {

// How far two rectangles lie over each other on the axis where they do
// least (0 when they only touch or are apart).
inline double Overlap(const QRectF& a, const QRectF& b) {
  const double w = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
  const double h = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
  return std::max(0.0, std::min(w, h));
}

inline bool Inside(const QRectF& inner, const QRectF& outer, double tolerance) {
  return outer.adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(inner);
}

// Whether a segment passes through the rectangle's inside.
inline bool Crosses(const QLineF& l, const QRectF& r) {
  if (r.isEmpty()) return false;
  if (r.contains(l.p1()) || r.contains(l.p2())) return true;
  const QPointF c[4] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
  for (int i = 0; i < 4; ++i)
    if (l.intersects(QLineF(c[i], c[(i + 1) % 4]), nullptr) == QLineF::BoundedIntersection) return true;
  return false;
}

inline std::string Q(const QString& s) { return "\"" + s.simplified().toStdString() + "\""; }

struct TBox {
  size_t first = 0, end = 0;  // its marks: [first, end)
  QRectF rect;
  QStringList texts;
  std::optional<size_t> anchor;  // a balloon's mark of the point it names
  std::string name() const { return "box " + Q(texts.join(' ')); }
};

// How far a point lies from a segment.
inline double Distance(const QPointF& p, const QLineF& l) {
  const QPointF d = l.p2() - l.p1();
  const double len2 = d.x() * d.x() + d.y() * d.y();
  const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - l.p1(), d) / len2, 0.0, 1.0) : 0.0;
  const QPointF q = l.p1() + t * d - p;
  return std::hypot(q.x(), q.y());
}

// A mark as small as a balloon's anchor (a 4 x 4 square on its point).
inline bool Small(const TPaintMark& m) { return m.rect.width() < 6 && m.rect.height() < 6; }

}  // namespace chart_marks_detail

// The faults in a chart's drawing, one line each (without the chart's
// name); empty when there is none.
inline std::vector<std::string> ChartFaults(const std::vector<TPaintMark>& marks, const QRectF& chartRect,
                                            const QRectF& plot) {
  using namespace chart_marks_detail;
  std::vector<TBox> boxes;
  std::vector<int> ownerOf(marks.size(), -1);  // the box a mark belongs to
  const double plotArea = plot.width() * plot.height();
  for (size_t i = 0; i < marks.size(); ++i) {
    const TPaintMark& m = marks[i];
    if (ownerOf[i] >= 0 || m.kind != TPaintMark::Fill) continue;
    const QRectF r = m.rect;
    if (r.width() < 6 || r.height() < 6 || r.width() * r.height() >= plotArea / 2) continue;
    // Its run: what follows inside it, past small marks and lines beside it
    // (a balloon's anchor), up to the next text or box elsewhere.
    TBox b{i, i + 1, r, {}, std::nullopt};
    std::vector<size_t> own{i};
    for (size_t j = i + 1; j < marks.size(); ++j) {
      const TPaintMark& n = marks[j];
      // A balloon draws the mark of its point after its box, before its
      // texts: the mark is no part of the box, wherever it lies.
      if (n.kind == TPaintMark::Fill && Small(n) && b.texts.isEmpty() && !b.anchor) {
        b.anchor = j;
        continue;
      }
      const bool inside = Inside(n.rect, r, 1.5);
      if (inside) {
        own.push_back(j);
        if (n.kind == TPaintMark::Text) b.texts << n.text;
        b.end = j + 1;
        continue;
      }
      if (n.kind == TPaintMark::Text || (n.kind == TPaintMark::Fill && !Small(n)) ||
          (n.kind == TPaintMark::Stroke && Crosses(n.line, r.adjusted(1, 1, -1, -1))) ||
          n.kind == TPaintMark::Area || n.kind == TPaintMark::Picture)
        break;
    }
    if (b.texts.isEmpty()) continue;
    for (size_t j : own) ownerOf[j] = static_cast<int>(boxes.size());
    boxes.push_back(b);
  }
  std::vector<int> anchorOf(marks.size(), -1);  // the balloon whose point a mark marks
  for (size_t bi = 0; bi < boxes.size(); ++bi)
    if (boxes[bi].anchor) anchorOf[*boxes[bi].anchor] = static_cast<int>(bi);

  std::vector<std::string> out;
  std::set<std::string> said;
  auto say = [&](std::string s) {
    if (said.insert(s).second) out.push_back(std::move(s));
  };
  // Boxes over each other.
  for (size_t a = 0; a < boxes.size(); ++a)
    for (size_t b = a + 1; b < boxes.size(); ++b)
      if (Overlap(boxes[a].rect, boxes[b].rect) >= 1)
        say(boxes[b].name() + " lies over " + boxes[a].name());
  for (size_t bi = 0; bi < boxes.size(); ++bi) {
    const TBox& b = boxes[bi];
    const QRectF inner = b.rect.adjusted(1, 1, -1, -1);
    for (size_t i = 0; i < marks.size(); ++i) {
      const TPaintMark& m = marks[i];
      if (ownerOf[i] == static_cast<int>(bi)) continue;
      // A text of another box that lies over this one was said with the boxes.
      const bool ofOverlappingBox =
          ownerOf[i] >= 0 && Overlap(boxes[size_t(ownerOf[i])].rect, b.rect) >= 1;
      switch (m.kind) {
        case TPaintMark::Text:
          if (!ofOverlappingBox && Overlap(m.rect, b.rect) >= 1)
            say(i < b.first ? b.name() + " lies over " + Q(m.text) : Q(m.text) + " lies over " + b.name());
          break;
        case TPaintMark::Stroke:
          if (i > b.first && ownerOf[i] < 0 && Crosses(m.line, inner)) say("a line is drawn over " + b.name());
          break;
        case TPaintMark::Area:
          if (i > b.first && ownerOf[i] < 0 && m.area.intersects(QPolygonF(inner)))
            say("an area is drawn over " + b.name());
          break;
        case TPaintMark::Fill:
          if (anchorOf[i] >= 0) break;  // said with the balloons below
          if (i > b.first && ownerOf[i] < 0 && Overlap(m.rect, inner) >= 1) say("a fill is drawn over " + b.name());
          break;
        case TPaintMark::Picture:
          if (Overlap(m.rect, b.rect) >= 1)
            say(i > b.first ? "a picture is drawn over " + b.name() : b.name() + " lies over a picture");
          break;
      }
    }
  }
  // The polylines drawn (a trace, not a grid line or a marker's line, which
  // are drawn a segment at a time): per drawing call of three segments or
  // more, each joined to the one before, its points in order and where its
  // first segment lies among the marks.
  struct TPolyline {
    size_t first = 0;
    std::vector<QPointF> points;
    bool joined = true;
  };
  std::map<int, TPolyline> polylines;
  for (size_t i = 0; i < marks.size(); ++i) {
    const TPaintMark& m = marks[i];
    if (m.kind != TPaintMark::Stroke) continue;
    auto [it, first] = polylines.try_emplace(m.call);
    TPolyline& l = it->second;
    if (first) {
      l.first = i;
      l.points.push_back(m.line.p1());
    } else if (l.points.back() != m.line.p1()) {
      l.joined = false;
    }
    l.points.push_back(m.line.p2());
  }
  std::erase_if(polylines, [](const auto& l) { return !l.second.joined || l.second.points.size() < 4; });
  // A balloon stands clear of the point it names, of every other station's
  // mark and of its own peak: a box over its point or over the flanks of
  // its peak (its trace from the top down either side to the valley or
  // the floor) hides what it names.
  for (size_t i = 0; i < marks.size(); ++i) {
    if (anchorOf[i] < 0) continue;
    const TBox& own = boxes[size_t(anchorOf[i])];
    for (const TBox& b : boxes) {
      if (Overlap(marks[i].rect, b.rect) < 1) continue;
      if (&b == &own)
        say(b.name() + " lies over its own anchor");
      else
        say(i > b.first ? "the anchor of " + own.name() + " is drawn over " + b.name()
                        : b.name() + " lies over the anchor of " + own.name());
    }
    const QPointF point = marks[i].rect.center();
    const QRectF inner = own.rect.adjusted(1, 1, -1, -1);
    bool over = false;
    for (const auto& [call, l] : polylines) {
      if (over || l.first >= own.first) continue;
      const std::vector<QPointF>& p = l.points;
      // The point of the trace at the anchor, then up to the top of its peak.
      size_t k = 0;
      double nearest = INFINITY;
      for (size_t j = 0; j < p.size(); ++j)
        if (const double d = std::hypot(p[j].x() - point.x(), p[j].y() - point.y()); d < nearest) nearest = d, k = j;
      if (nearest > 3) continue;
      for (bool climbed = true; climbed;) {
        climbed = false;
        for (const size_t n : {k - 1, k + 1})  // k - 1 wraps past the end at the first point
          if (n < p.size() && p[n].y() < p[k].y() && std::fabs(p[n].x() - point.x()) <= 6) k = n, climbed = true;
      }
      // Down each flank while the trace does not rise again by more than
      // two pixels, up to where it has run level for ten pixels.
      const auto flank = [&](std::ptrdiff_t step) {
        double deepest = p[k].y(), levelFrom = p[k].x();
        const auto end = static_cast<std::ptrdiff_t>(p.size());
        for (auto j = static_cast<std::ptrdiff_t>(k); j + step >= 0 && j + step < end; j += step) {
          const QPointF &at = p[size_t(j)], &n = p[size_t(j + step)];
          if (n.y() < deepest - 2) return;
          if (n.y() > deepest + 2) levelFrom = n.x();
          if (std::fabs(n.x() - levelFrom) > 10) return;
          deepest = std::max(deepest, n.y());
          if (Crosses(QLineF(at, n), inner)) over = true;
        }
      };
      flank(-1);
      flank(1);
    }
    if (over) say(own.name() + " lies over its own peak");
  }
  // Texts over texts and pictures, and texts cut.
  for (size_t i = 0; i < marks.size(); ++i) {
    const TPaintMark& t = marks[i];
    if (t.kind != TPaintMark::Text) continue;
    for (size_t j = i + 1; j < marks.size(); ++j) {
      const TPaintMark& u = marks[j];
      if (u.kind == TPaintMark::Picture && Overlap(t.rect, u.rect) >= 1) say("a picture is drawn over " + Q(t.text));
      if (u.kind != TPaintMark::Text || Overlap(t.rect, u.rect) < 1) continue;
      if (u.text == t.text && u.rect == t.rect) continue;  // drawn twice in place
      // A text of a box that lies over the other text was said with the box.
      const int a = ownerOf[i], b = ownerOf[j];
      if (a != b && ((a >= 0 && Overlap(boxes[size_t(a)].rect, u.rect) >= 1) ||
                     (b >= 0 && Overlap(boxes[size_t(b)].rect, t.rect) >= 1)))
        continue;
      say(Q(u.text) + " lies over " + Q(t.text));
    }
    for (size_t j = 0; j < i; ++j)
      if (marks[j].kind == TPaintMark::Picture && Overlap(t.rect, marks[j].rect) >= 1)
        say(Q(t.text) + " lies over a picture");
    if (!Inside(t.rect, chartRect, 1))
      say(Q(t.text) + " is cut by the chart's edge");
    else if (t.clip && !Inside(t.rect, *t.clip, 1))
      say(Q(t.text) + " is cut by its clip");
  }
  return out;
}

namespace chart_marks_detail {

// An sRGB colour in CIELAB (D65): lightness 0..100 and the two colour axes.
inline std::array<double, 3> Lab(const QColor& c) {
  const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  const double r = linear(c.redF()), g = linear(c.greenF()), b = linear(c.blueF());
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047, y = 0.2126 * r + 0.7152 * g + 0.0722 * b,
               z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

inline std::string Hex(const QColor& c) { return c.name().toUpper().toStdString(); }

}  // namespace chart_marks_detail

// How far apart two colours stand to the eye: their distance in CIELAB, in
// lightness and in hue alike (0 the same colour, 100 black and white). A
// pure green reads on a light grey by its hue though their lightness is
// close; a pale pink does not.
inline double ColourDistance(const QColor& a, const QColor& b) {
  const std::array<double, 3> p = chart_marks_detail::Lab(a), q = chart_marks_detail::Lab(b);
  return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
}

// Below this a trace melts into the background: a pale pink on white or on
// the light grey of the charts stands at 24 to 27, a mid grey at 41 to 46,
// black at 94 to 100.
constexpr double kLeastTraceDistance = 35;

// The traces shown that a user can hardly tell from the chart's background.
inline std::vector<std::string> FaintTraces(ui::ChartWidget& chart) {
  using namespace chart_marks_detail;
  std::vector<std::string> out;
  const QColor background = chart.monochrome() ? QColor(Qt::white) : chart.backgroundColor();
  std::set<std::string> said;
  for (size_t i = 0; i < chart.seriesCount(); ++i) {
    const ui::ChartSeries& s = chart.series(i);
    if (!s.active() || s.count() == 0 || s.pen().style() == Qt::NoPen) continue;
    // A chart printed in black and white draws every trace black.
    const QColor c = chart.monochrome() ? QColor(Qt::black) : s.color();
    const double apart = ColourDistance(c, background);
    if (apart >= kLeastTraceDistance || !said.insert(Hex(c)).second) continue;
    out.push_back("a trace in " + Hex(c) + " hardly shows on the background " + Hex(background) + " (" +
                  std::to_string(std::lround(apart)) + " apart)");
  }
  return out;
}

// The labels of an axis that read the same: ticks a user cannot tell apart
// (a range too narrow for the decimals shown). The labels the axis drew:
// its texts below the plot or left of it.
inline std::vector<std::string> RepeatedAxisLabels(ui::ChartWidget& chart, const std::vector<TPaintMark>& marks) {
  const QRectF plot(chart.plotQRect().translated(chart.plotWidget()->pos()));
  std::vector<std::string> out;
  for (const auto& [axis, name] : {std::pair{&chart.leftAxis(), "left"}, std::pair{&chart.bottomAxis(), "bottom"}}) {
    if (!axis->labelsVisible()) continue;
    const bool bottom = axis == &chart.bottomAxis();
    const QStringList ticks = axis->tickLabels();
    std::vector<std::pair<double, QString>> drawn;  // along the axis
    for (const TPaintMark& m : marks) {
      if (m.kind != TPaintMark::Text || !ticks.contains(m.text.trimmed())) continue;
      const QPointF c = m.rect.center();
      const bool along = bottom ? m.rect.top() >= plot.bottom() - 2 && c.x() >= plot.left() - 1 && c.x() <= plot.right() + 1
                                : m.rect.right() <= plot.left() + 2 && c.y() >= plot.top() - 1 && c.y() <= plot.bottom() + 1;
      if (along) drawn.emplace_back(bottom ? c.x() : -c.y(), m.text.trimmed());
    }
    std::sort(drawn.begin(), drawn.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList read;
    std::map<QString, int> seen;
    for (const auto& [at, text] : drawn) read << text, ++seen[text];
    for (const auto& [label, times] : seen)
      if (times > 1)
        out.push_back(std::string("the ") + name + " axis reads " + chart_marks_detail::Q(label) + " " +
                      std::to_string(times) + " times (" + read.join(", ").toStdString() + ")");
  }
  return out;
}

// A chart whose traces have points along its bottom axis's range, none of
// them within its value axis's range: an empty plot under a range the
// readings have left.
inline std::vector<std::string> TracesOffTheirAxis(ui::ChartWidget& chart) {
  const ui::ChartAxis &bottom = chart.bottomAxis(), &left = chart.leftAxis();
  const double x0 = std::min(bottom.minimum(), bottom.maximum()), x1 = std::max(bottom.minimum(), bottom.maximum());
  const double y0 = std::min(left.minimum(), left.maximum()), y1 = std::max(left.minimum(), left.maximum());
  size_t along = 0;
  double lo = INFINITY, hi = -INFINITY;
  for (size_t i = 0; i < chart.seriesCount(); ++i) {
    const ui::ChartSeries& s = chart.series(i);
    if (!s.active()) continue;
    size_t n = 0;
    double slo = INFINITY, shi = -INFINITY;
    for (size_t k = 0; k < s.count(); ++k) {
      const double x = s.xValue(k), y = s.yValue(k);
      if (!(x >= x0 && x <= x1) || !std::isfinite(y)) continue;
      if (y >= y0 && y <= y1) return {};
      ++n;
      slo = std::min(slo, y), shi = std::max(shi, y);
    }
    // A line across the plot (a marker's, a reference's) has two points.
    if (n < 3) continue;
    along += n;
    lo = std::min(lo, slo), hi = std::max(hi, shi);
  }
  if (along == 0) return {};
  const auto num = [](double v) { return QString::number(v, 'g', 6).toStdString(); };
  return {"shows none of its " + std::to_string(along) + " points: they lie at " + num(lo) + "…" + num(hi) +
          ", its left axis shows " + num(y0) + "…" + num(y1)};
}

// Texts that run into an axis label: on its line (their rows overlap by at
// least half the lower one) and less than a line of the label's text apart,
// so that the two read as one ("110 87.00": a tuned frequency's label at the
// axis, a chart's own text up against a label). The axes' labels and titles
// are no such text, nor a text in a box, whose frame parts it from the
// label; a text over a label by a pixel or more each way is named with the
// texts over texts.
// The tick labels an axis of the chart drew: its texts below the plot (the
// bottom axis) or left of it (the left axis), each centred on its tick. As
// the marks they are, with the axis's name.
struct TAxisLabel {
  size_t mark;
  const char* axis;
};
inline std::vector<TAxisLabel> DrawnAxisLabels(ui::ChartWidget& chart, const std::vector<TPaintMark>& marks) {
  const QRectF plot(chart.plotQRect().translated(chart.plotWidget()->pos()));
  std::vector<TAxisLabel> labels;
  for (const auto& [axis, name] : {std::pair{&chart.leftAxis(), "left"}, std::pair{&chart.bottomAxis(), "bottom"}}) {
    if (!axis->labelsVisible()) continue;
    const bool bottom = axis == &chart.bottomAxis();
    const QStringList ticks = axis->tickLabels();
    for (size_t i = 0; i < marks.size(); ++i) {
      const TPaintMark& m = marks[i];
      if (m.kind != TPaintMark::Text || !ticks.contains(m.text.trimmed())) continue;
      // Centred on its tick: the ink of digits sits above the middle of
      // their line, so the top label's ink may centre above the plot's top.
      const QPointF c = m.rect.center();
      const double w = m.rect.width() / 2, h = m.rect.height() / 2;
      if (bottom ? m.rect.top() >= plot.bottom() - 2 && c.x() >= plot.left() - w && c.x() <= plot.right() + w
                 : m.rect.right() <= plot.left() + 2 && c.y() >= plot.top() - h && c.y() <= plot.bottom() + h)
        labels.push_back({i, name});
    }
  }
  return labels;
}

// Tick labels of one axis that touch or lie over each other: down a value
// axis, labels whose lines overlap (digits whose lines overlap by a pixel or
// two read as touching, though their glyphs stay a pixel or two apart: "110"
// on "100" down a short level axis); along the bottom axis, labels whose
// glyphs come less than half a blank apart ("95 MHz100 MHz").
inline std::vector<std::string> TouchingAxisLabels(ui::ChartWidget& chart, const std::vector<TPaintMark>& marks) {
  using chart_marks_detail::Q;
  std::map<std::string, std::vector<const TPaintMark*>> along;  // by axis
  for (const TAxisLabel& l : DrawnAxisLabels(chart, marks)) along[l.axis].push_back(&marks[l.mark]);
  std::vector<std::string> out;
  for (auto& [axis, labels] : along) {
    const bool bottom = axis == "bottom";
    std::sort(labels.begin(), labels.end(), [&](const TPaintMark* a, const TPaintMark* b) {
      return bottom ? a->rect.center().x() < b->rect.center().x() : a->rect.center().y() < b->rect.center().y();
    });
    for (size_t k = 0; k + 1 < labels.size(); ++k) {
      const TPaintMark &a = *labels[k], &b = *labels[k + 1];
      const QFontMetricsF fm(a.font);
      // Labels of one axis share a font and a line: their ink's middles lie
      // a line's pitch apart.
      const double inkApart = bottom ? b.rect.left() - a.rect.right() : b.rect.top() - a.rect.bottom();
      const bool touch = bottom ? inkApart < fm.horizontalAdvance(QLatin1Char(' ')) / 2
                                : b.rect.center().y() - a.rect.center().y() < fm.height();
      if (touch)
        out.push_back("the " + axis + " axis's labels " + Q(a.text) + " and " + Q(b.text) +
                      (inkApart < 0 ? " lie over each other" : " touch"));
    }
  }
  return out;
}

inline std::vector<std::string> TextsIntoAxisLabels(ui::ChartWidget& chart, const std::vector<TPaintMark>& marks) {
  using namespace chart_marks_detail;
  const QRectF plot(chart.plotQRect().translated(chart.plotWidget()->pos()));
  const double plotArea = plot.width() * plot.height();
  const std::vector<TAxisLabel> labels = DrawnAxisLabels(chart, marks);
  QStringList titles;
  for (const ui::ChartAxis* axis : {&chart.leftAxis(), &chart.bottomAxis()})
    if (!axis->title().trimmed().isEmpty()) titles << axis->title().trimmed();
  const auto isLabel = [&](size_t i) {
    return std::any_of(labels.begin(), labels.end(), [&](const TAxisLabel& l) { return l.mark == i; });
  };
  const auto boxed = [&](size_t i) {
    for (size_t j = 0; j < i; ++j) {
      const QRectF& r = marks[j].rect;
      const bool box = marks[j].kind == TPaintMark::Fill && r.width() >= 6 && r.height() >= 6 &&
                       r.width() * r.height() < plotArea / 2;
      if (box && Inside(marks[i].rect, r, 0)) return true;
    }
    return false;
  };
  std::vector<std::string> out;
  for (size_t i = 0; i < marks.size(); ++i) {
    const TPaintMark& t = marks[i];
    if (t.kind != TPaintMark::Text || isLabel(i) || titles.contains(t.text.trimmed()) || boxed(i)) continue;
    for (const TAxisLabel& l : labels) {
      const TPaintMark& a = marks[l.mark];
      if (Overlap(t.rect, a.rect) >= 1) continue;
      const double high = std::min(t.rect.height(), a.rect.height());
      const double rows = std::min(t.rect.bottom(), a.rect.bottom()) - std::max(t.rect.top(), a.rect.top());
      if (rows < high / 2) continue;
      const double gap = std::max({t.rect.left() - a.rect.right(), a.rect.left() - t.rect.right(), 0.0});
      if (gap < QFontMetricsF(a.font).height())
        out.push_back(Q(t.text) + " runs into the " + l.axis + " axis's label " + Q(a.text) + " (" +
                      std::to_string(std::lround(gap)) + " pixels apart)");
    }
  }
  return out;
}

// The faults of a chart as it is drawn now.
inline std::vector<std::string> ChartFaults(ui::ChartWidget& chart) {
  const QRect plot = chart.plotQRect().translated(chart.plotWidget()->pos());
  const std::vector<TPaintMark> marks = ChartMarks(chart);
  std::vector<std::string> out = ChartFaults(marks, QRectF(chart.rect()), QRectF(plot));
  for (std::string& f : FaintTraces(chart)) out.push_back(std::move(f));
  for (std::string& f : RepeatedAxisLabels(chart, marks)) out.push_back(std::move(f));
  for (std::string& f : TracesOffTheirAxis(chart)) out.push_back(std::move(f));
  for (std::string& f : TextsIntoAxisLabels(chart, marks)) out.push_back(std::move(f));
  for (std::string& f : TouchingAxisLabels(chart, marks)) out.push_back(std::move(f));
  return out;
}

// Watches charts for a plot that changes its size or place while the chart
// draws (a drawing hook that asks for room at once): the frame then shows
// laid out for the old plot, its bottom axis pushed under what lies below
// the chart until the next drawing. Each such change is a fault, named by
// its chart and what the frame cuts; taken() hands them over once.
class TDrawnWhileMoved final : public QObject {
 public:
  void Watch(ui::ChartWidget& chart) {
    QWidget* plot = chart.plotWidget();
    for (const auto& w : watched_)
      if (w == plot) return;
    watched_.emplace_back(plot);
    plot->installEventFilter(this);
  }
  struct TFound {
    QPointer<ui::ChartWidget> chart;
    std::string what;  // "CHART: WHAT"
  };
  std::vector<TFound> taken() { return std::exchange(found_, {}); }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Resize && e->type() != QEvent::Move) return false;
    auto* plot = qobject_cast<QWidget*>(o);
    auto* chart = plot ? qobject_cast<ui::ChartWidget*>(plot->parentWidget()) : nullptr;
    if (!chart || !chart->hookPainter()) return false;
    std::string what = "the plot ";
    if (e->type() == QEvent::Resize) {
      const QSize was = static_cast<QResizeEvent*>(e)->oldSize(), now = static_cast<QResizeEvent*>(e)->size();
      what += "went from " + std::to_string(was.width()) + "x" + std::to_string(was.height()) + " to " +
              std::to_string(now.width()) + "x" + std::to_string(now.height());
      if (now.height() < was.height() && !chart->bottomAxis().title().isEmpty())
        what += " while the chart drew: its frame shows the bottom axis's title \"" +
                chart->bottomAxis().title().toStdString() + "\" " + std::to_string(was.height() - now.height()) +
                " pixels low, cut by the chart's edge";
      else
        what += " while the chart drew";
    } else {
      const QPoint was = static_cast<QMoveEvent*>(e)->oldPos(), now = static_cast<QMoveEvent*>(e)->pos();
      what += "moved by " + std::to_string(now.x() - was.x()) + "," + std::to_string(now.y() - was.y()) +
              " while the chart drew";
    }
    const std::string name = chart->objectName().isEmpty() ? std::string("chart") : chart->objectName().toStdString();
    const std::string fault = name + ": " + what;
    if (std::none_of(found_.begin(), found_.end(), [&](const TFound& f) { return f.what == fault; }))
      found_.push_back({chart, fault});
    return false;
  }

 private:
  std::vector<QPointer<QWidget>> watched_;
  std::vector<TFound> found_;
};

}  // namespace zk::test
