#pragma once
// What a user finds wrong in a chart's drawing: texts over texts, balloons
// and reading boxes over each other or over texts, lines, areas and
// pictures drawn over a box, texts under a picture, and texts that the
// chart's edge or their clip cuts. The chart is drawn once more at its size
// into a recording device (its own renderTo, as printing does), so the
// marks are exactly those of its drawing now, in drawing order.
//
// A box is a filled rectangle smaller than half the plot that holds a text
// drawn after it: a balloon, a reading box, a boxed axis title. What its
// drawing puts inside it right after it (its inner fill, its texts) is its
// own; anything else that lies over it is a fault.
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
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
  std::string name() const { return "box " + Q(texts.join(' ')); }
};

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
    TBox b{i, i + 1, r, {}};
    std::vector<size_t> own{i};
    for (size_t j = i + 1; j < marks.size(); ++j) {
      const TPaintMark& n = marks[j];
      const bool inside = Inside(n.rect, r, 1.5);
      if (inside) {
        own.push_back(j);
        if (n.kind == TPaintMark::Text) b.texts << n.text;
        b.end = j + 1;
        continue;
      }
      const bool small = n.rect.width() < 6 && n.rect.height() < 6;
      if (n.kind == TPaintMark::Text || (n.kind == TPaintMark::Fill && !small) ||
          (n.kind == TPaintMark::Stroke && Crosses(n.line, r.adjusted(1, 1, -1, -1))) ||
          n.kind == TPaintMark::Area || n.kind == TPaintMark::Picture)
        break;
    }
    if (b.texts.isEmpty()) continue;
    for (size_t j : own) ownerOf[j] = static_cast<int>(boxes.size());
    boxes.push_back(b);
  }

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
          if (i > b.first && ownerOf[i] < 0 && Overlap(m.rect, inner) >= 1) say("a fill is drawn over " + b.name());
          break;
        case TPaintMark::Picture:
          if (Overlap(m.rect, b.rect) >= 1)
            say(i > b.first ? "a picture is drawn over " + b.name() : b.name() + " lies over a picture");
          break;
      }
    }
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

// The faults of a chart as it is drawn now.
inline std::vector<std::string> ChartFaults(ui::ChartWidget& chart) {
  const QRect plot = chart.plotQRect().translated(chart.plotWidget()->pos());
  return ChartFaults(ChartMarks(chart), QRectF(chart.rect()), QRectF(plot));
}

}  // namespace zk::test
