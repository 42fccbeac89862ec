#pragma once
// Whether a chart's station balloons lie whole inside its plot: the boxes
// of the peak finder's last drawing, each with its one-pixel border, against
// the plot the chart has once its layout has settled (a drawing hook may ask
// for more room above the plot, which moves the plot after the balloons were
// placed in it); whether they lie over the chart's traces (a neighbour's
// peak, its flanks, their own); whether a station shows no balloon where
// its first line (or its compact first line) would stand free, or none at
// all in a plot that could hold one; whether a shortened balloon says so;
// whether a balloon lies across another station's stem; and whether two
// charts of one band file lay its balloons out alike.
#include <QCoreApplication>
#include <QString>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "data/signal/peak_finder.h"
#include "support/chart_marks.h"
#include "support/paint_marks.h"
#include "ui/chart/chart_widget.h"

namespace zk::test {

// Draws the chart, once the layouts and resizes asked for have been done,
// until a drawing leaves its layout as it was.
inline void SettleChart(ui::ChartWidget& chart) {
  QCoreApplication::processEvents();
  for (int i = 0; i < 4; ++i) {
    chart.replotNow();
    QCoreApplication::processEvents();
    if (!chart.settleLayout()) return;
  }
}

// The balloons of the finder's last drawing that reach out of the chart's
// plot, one line each with the box and the plot; "" when none does.
inline std::string BalloonsOutsidePlot(const TCustomPeakFinder& pf, const ui::ChartWidget& chart) {
  const QRect p = chart.plotQRect();
  const chart::Rect plot{p.left(), p.top(), p.left() + p.width(), p.top() + p.height()};
  auto text = [](const chart::Rect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
  };
  std::string out;
  const std::vector<chart::Rect>& boxes = pf.BalloonBoxes();
  for (size_t i = 0; i < boxes.size(); ++i) {
    const chart::Rect drawn = boxes[i].grown(1);
    if (drawn.left < plot.left || drawn.top < plot.top || drawn.right > plot.right || drawn.bottom > plot.bottom)
      out += "balloon " + std::to_string(i) + " " + text(drawn) + " leaves the plot " + text(plot) + "\n";
  }
  return out;
}

// The balloons of the finder's last drawing that do not stand above their
// own station (its box over the station's mark or lower, where it covers
// the flanks of the station's peak), that stand beside it over its mark or
// below its point, or that cover another station's mark, one line each; ""
// when none does.
inline std::string BalloonsOverStations(const TCustomPeakFinder& pf) {
  std::string out;
  const std::vector<chart::Rect>& boxes = pf.BalloonBoxes();
  const std::vector<chart::Rect>& marks = pf.BalloonMarks();
  if (marks.size() != boxes.size()) return "the finder names no station for some of its balloons\n";
  for (size_t i = 0; i < boxes.size(); ++i) {
    const chart::Rect drawn = boxes[i].grown(1);
    // The station's point is the middle of its mark.
    const int x = marks[i].left + 2, y = marks[i].top + 2;
    const bool over = boxes[i].left <= x && x < boxes[i].right;
    if (over && drawn.bottom > marks[i].top)
      out += "balloon " + std::to_string(i) + " reaches down to " + std::to_string(drawn.bottom) +
             ", its station's mark starts at " + std::to_string(marks[i].top) + "\n";
    if (!over && (drawn.intersects(marks[i]) || boxes[i].top >= y))
      out += "balloon " + std::to_string(i) + " beside its station, its top at " + std::to_string(boxes[i].top) +
             ", covers its mark or hangs below its point\n";
    for (size_t k = 0; k < marks.size(); ++k)
      if (k != i && drawn.intersects(marks[k]))
        out += "balloon " + std::to_string(i) + " covers the mark of balloon " + std::to_string(k) + "'s station\n";
  }
  return out;
}

// The station balloon texts that a drawing (its marks in drawing order)
// leaves out, in whole or in part: a balloon draws the lines of its text
// (split at CR LF) one after another, the first naming its station by its
// frequency. One line per text left out; "" when every text is there whole.
// On paper, where no hint can show the rest, a shortened balloon loses what
// it leaves out.
inline std::string BalloonTextsLeftOut(const std::vector<TPaintMark>& marks,
                                       const std::vector<std::string>& texts) {
  std::vector<QString> drawn;
  for (const TPaintMark& m : marks)
    if (m.kind == TPaintMark::Text) drawn.push_back(m.text.trimmed());
  std::string out;
  for (const std::string& text : texts) {
    const QStringList lines = QString::fromStdString(text).split(QStringLiteral("\r\n"));
    const QString name = lines.front().trimmed();
    size_t at = 0;
    while (at < drawn.size() && drawn[at] != name) ++at;
    if (at == drawn.size()) {
      out += "the station " + name.toStdString() + " has no balloon\n";
      continue;
    }
    QStringList missing;
    for (qsizetype k = 1; k < lines.size(); ++k)
      if (at + size_t(k) >= drawn.size() || drawn[at + size_t(k)] != lines[k].trimmed())
        missing << lines[k].trimmed();
    if (!missing.isEmpty())
      out += "the balloon of " + name.toStdString() + " leaves out \"" +
             missing.join("\", \"").toStdString() + "\"\n";
  }
  return out;
}

namespace balloon_bounds_detail {

inline std::string RectText(const chart::Rect& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

inline std::string FirstLine(const std::string& text) { return "\"" + text.substr(0, text.find('\n')) + "\""; }

// A balloon's lines in one row, " / " between them.
inline std::string OneRow(std::string text) {
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) text.replace(at, 1, " / ");
  return text;
}

// The traces the chart shows, in its pixels: each active series from point
// to point, a missing value parting it.
inline std::vector<std::vector<QPoint>> Traces(ui::ChartWidget& chart) {
  std::vector<std::vector<QPoint>> out;
  for (size_t s = 0; s < chart.seriesCount(); ++s) {
    const ui::ChartSeries& t = chart.series(s);
    if (!t.active() || t.count() < 2) continue;
    out.emplace_back();
    for (size_t i = 0; i < t.count(); ++i) {
      const double y = t.yValue(i);
      if (!std::isfinite(y)) {
        if (!out.back().empty()) out.emplace_back();
        continue;
      }
      out.back().emplace_back(chart.bottomAxis().calcPosValue(t.xValue(i)), chart.leftAxis().calcPosValue(y));
    }
  }
  return out;
}

// Where the traces run highest over the columns x0 ... x1 (both ends
// included): the least y they take there, between their points as drawn,
// and the column where they first take it; none where no trace runs.
struct TTraceTop {
  double y;
  int x;
};
inline std::optional<TTraceTop> TraceTop(const std::vector<std::vector<QPoint>>& traces, int x0, int x1) {
  std::optional<TTraceTop> top;
  for (const std::vector<QPoint>& t : traces)
    for (size_t i = 1; i < t.size(); ++i) {
      QPoint a = t[i - 1], b = t[i];
      if (a.x() > b.x()) std::swap(a, b);
      for (int x = std::max(a.x(), x0); x <= std::min(b.x(), x1); ++x) {
        const double y = a.x() == b.x() ? std::min(a.y(), b.y())
                                        : a.y() + double(b.y() - a.y()) * (x - a.x()) / (b.x() - a.x());
        if (!top || y < top->y) top = TTraceTop{y, x};
      }
    }
  return top;
}

// The parts of a balloon's stem as drawn (StemOf): up from its station,
// then along a row to a box beside it; one pixel wide.
inline std::vector<chart::Rect> StemParts(const chart::BalloonSpot& spot, const chart::Rect& box) {
  const chart::BalloonStem s = chart::StemOf(spot, box);
  std::vector<chart::Rect> parts;
  if (s.y1 != s.y2) parts.push_back({s.x, std::min(s.y1, s.y2), s.x + 1, std::max(s.y1, s.y2) + 1});
  if (s.x2 != s.x) parts.push_back({std::min(s.x, s.x2), s.y2, std::max(s.x, s.x2) + 1, s.y2 + 1});
  return parts;
}

inline chart::Rect PlotOf(const ui::ChartWidget& chart) {
  const QRect p = chart.plotQRect();
  return {p.left(), p.top(), p.left() + p.width(), p.top() + p.height()};
}

}  // namespace balloon_bounds_detail

// The balloons of the finder's last drawing that lie over a trace of the
// chart: a box over a peak (a neighbour's or its own) or its flanks hides
// the station, and one under the curve between stations hides the trace.
// One line each, naming the station whose point lies nearest to where the
// trace runs under the box; "" when none does.
inline std::string BalloonsOverTraces(const TCustomPeakFinder& pf, ui::ChartWidget& chart) {
  using namespace balloon_bounds_detail;
  const std::vector<std::vector<QPoint>> traces = Traces(chart);
  const auto& drawn = pf.DrawnBalloons();
  std::string out;
  for (size_t i = 0; i < drawn.size(); ++i) {
    if (drawn[i].fit.lines == 0) continue;
    const chart::Rect box = drawn[i].fit.box.grown(drawn[i].wish.spot.border);
    const std::optional<TTraceTop> top = TraceTop(traces, box.left, box.right - 1);
    if (!top || top->y >= box.bottom) continue;
    const int x = top->x;
    size_t nearest = i;
    for (size_t k = 0; k < drawn.size(); ++k)
      if (std::abs(drawn[k].wish.spot.anchorX - x) < std::abs(drawn[nearest].wish.spot.anchorX - x)) nearest = k;
    out += "balloon " + FirstLine(drawn[i].text) + " " + RectText(box) + " lies over the trace at x " +
           std::to_string(x) +
           (nearest == i ? std::string(", on its own peak") : ", by the peak of " + FirstLine(drawn[nearest].text)) +
           "\n";
  }
  return out;
}

// The stations of the finder's last drawing that show fewer lines than
// their text has though a balloon with one more would stand free: none
// though their first line would, or some of them though the next one would
// fit with them. Free is: over the station (its stem a padding or more in
// from either corner), its lower edge the balloons' lift or more above the
// station's point, whole inside the plot with its border, above every trace
// with a pixel of air and the pen between, and kBalloonGap or more from the
// other balloons, every other station's mark and the chart's other texts
// (its logo, labels and readings). One line each with the place found; ""
// when none.
inline std::string BalloonsShortOfTheirRoom(const TCustomPeakFinder& pf, ui::ChartWidget& chart) {
  using namespace balloon_bounds_detail;
  const std::vector<std::vector<QPoint>> traces = Traces(chart);
  const chart::Rect plot = PlotOf(chart);
  const auto& drawn = pf.DrawnBalloons();
  std::vector<chart::Rect> boxes;
  for (const auto& d : drawn)
    if (d.fit.lines > 0) boxes.push_back(d.fit.box);
  std::vector<chart::Rect> texts;
  for (const ui::DrawnLabel& l : chart.drawnLabels()) {
    const chart::Rect r{l.box.left(), l.box.top(), l.box.left() + l.box.width(), l.box.top() + l.box.height()};
    const bool balloon =
        std::any_of(boxes.begin(), boxes.end(), [&](const chart::Rect& b) { return b.grown(1) == r; });
    if (!balloon) texts.push_back(r);
  }
  std::string out;
  for (size_t i = 0; i < drawn.size(); ++i) {
    const chart::BalloonWish& wish = drawn[i].wish;
    const chart::BalloonSpot& spot = wish.spot;
    // The compact first line of a balloon of one line counts as none of the
    // lines: the whole line is the next to stand free; that of a balloon of
    // several lines counts as its first (the one form of a balloon
    // shortened to a line), and a balloon of several lines showing none
    // shows that one next.
    const int all = static_cast<int>(wish.lineWidths.size());
    const int shown = drawn[i].fit.compact && all == 1 ? 0 : drawn[i].fit.lines;
    if (shown >= all || spot.anchorX < plot.left || spot.anchorX > plot.right) continue;
    const int p = spot.padding, b = spot.border;
    const chart::BalloonSpot compact = chart::CompactSpot(wish);
    int w = 0, h = 2 * p;
    for (int k = 0; k <= shown; ++k) w = std::max(w, wish.lineWidths[size_t(k)]), h += wish.lineHeights[size_t(k)];
    // Still short of its lines, the last one carries the sign.
    if (shown + 1 < all) w = std::max(w, wish.lineWidths[size_t(shown)] + wish.signWidth);
    w += 2 * p;
    if (shown == 0 && all > 1 && wish.compactWidth > 0 && compact.width < w)
      w = compact.width, h = compact.height;
    std::vector<chart::Rect> away = texts;  // kBalloonGap from each
    std::vector<chart::Rect> stems;         // a box keeps a pixel of air from them; a stem crosses none of these
    for (size_t k = 0; k < drawn.size(); ++k) {
      if (k == i) continue;
      away.push_back(chart::AnchorMark(drawn[k].wish.spot));
      if (drawn[k].fit.lines == 0) continue;
      away.push_back(drawn[k].fit.box);
      for (const chart::Rect& part : StemParts(drawn[k].wish.spot, drawn[k].fit.box)) stems.push_back(part);
    }
    std::optional<chart::Rect> found;
    const int lowest = std::min(spot.anchorY - (2 * p + chart::kBalloonGap), plot.bottom - b);
    for (int left = std::max(spot.anchorX - w + p, plot.left + b);
         !found && left <= std::min(spot.anchorX - p, plot.right - b - w); ++left) {
      int bottom = lowest;
      // The box's columns with its border, as far as its right edge.
      if (const std::optional<TTraceTop> top = TraceTop(traces, left - b, left + w + b))
        bottom = std::min(bottom, static_cast<int>(std::floor(top->y)) - b - chart::kTraceClearance);
      for (; !found && bottom - h >= plot.top + b; --bottom) {
        const chart::Rect box{left, bottom - h, left + w, bottom};
        const chart::Rect stem{spot.anchorX, bottom, spot.anchorX + 1, spot.anchorY - 2};
        if (std::none_of(away.begin(), away.end(),
                         [&](const chart::Rect& r) {
                           return r.grown(chart::kBalloonGap).intersects(box) || r.grown(1).intersects(stem);
                         }) &&
            std::none_of(stems.begin(), stems.end(), [&](const chart::Rect& r) {
              return r.grown(b + 1).intersects(box) || r.intersects(stem);
            }))
          found = box;
      }
    }
    if (!found) continue;
    if (drawn[i].fit.compact)
      out += "balloon " + FirstLine(drawn[i].text) + " shows its compact first line though the whole stands free at ";
    else if (shown == 0)
      out += "station " + FirstLine(drawn[i].text) + " shows no balloon though its first line stands free at ";
    else
      out += "balloon " + FirstLine(drawn[i].text) + " shows " + std::to_string(shown) + " of its " +
             std::to_string(all) + " lines though " + std::to_string(shown + 1) + " stand free at ";
    out += RectText(*found) + "\n";
  }
  return out;
}

// The sign a balloon shortened for want of room carries after its last
// line.
inline const QString kShortenedSign = QStringLiteral("\u2026");

// The balloons of the chart that show fewer lines than their text has and
// no sign of it: only the hover hint, which paper and a glance lack, tells
// the rest. The chart is drawn once more (ChartMarks): the finder's last
// drawing is then the chart's own, and its texts are what a user sees. One
// line each; "" when every shortened balloon carries the sign.
inline std::string BalloonsShortenedWithoutSign(const TCustomPeakFinder& pf, ui::ChartWidget& chart) {
  using namespace balloon_bounds_detail;
  const std::vector<TPaintMark> marks = ChartMarks(chart);
  const QPoint offset = chart.plotWidget()->pos();
  std::string out;
  for (const auto& d : pf.DrawnBalloons()) {
    const int all = static_cast<int>(d.wish.lineWidths.size());
    if (d.fit.lines == 0 || (d.fit.lines >= all && !d.fit.compact)) continue;
    const QRectF box(d.fit.box.left, d.fit.box.top, d.fit.box.width(), d.fit.box.height());
    const bool signed_ = std::any_of(marks.begin(), marks.end(), [&](const TPaintMark& m) {
      return m.kind == TPaintMark::Text && m.text.trimmed() == kShortenedSign &&
             box.contains(m.rect.translated(-offset).center());
    });
    if (!signed_)
      out += "balloon " + FirstLine(d.text) + " shows " +
             (d.fit.compact ? std::string("its compact first line") : std::to_string(d.fit.lines) + " of its " +
                                                                         std::to_string(all) + " lines") +
             " and no sign that it is shortened\n";
  }
  return out;
}

// The stations of the finder's last drawing, their points inside the plot,
// that show no balloon at all though their first line (with the sign of a
// shortened balloon), or else their compact first line (the frequency
// without its unit, with the sign), finds a place over them or beside
// them, clear of the chart's other texts, the marks, the balloons shown
// and their stems and above the traces: a user finds no name at the peak
// though there is room for it. One line each; "" when every station shows
// at least its frequency or none is left for it.
inline std::string StationsWithoutBalloon(const TCustomPeakFinder& pf, ui::ChartWidget& chart) {
  using namespace balloon_bounds_detail;
  const chart::Rect plot = PlotOf(chart);
  std::vector<std::vector<chart::Point>> traces;
  for (const std::vector<QPoint>& t : Traces(chart)) {
    traces.emplace_back();
    for (const QPoint& p : t) traces.back().push_back({p.x(), p.y()});
  }
  const chart::TraceTops tops(plot, traces);
  const auto& drawn = pf.DrawnBalloons();
  std::vector<chart::Rect> texts;
  for (const ui::DrawnLabel& l : chart.drawnLabels()) {
    const chart::Rect r{l.box.left(), l.box.top(), l.box.left() + l.box.width(), l.box.top() + l.box.height()};
    const bool balloon = std::any_of(drawn.begin(), drawn.end(), [&](const auto& d) {
      return d.fit.lines > 0 && d.fit.box.grown(1) == r;
    });
    if (!balloon) texts.push_back(r);
  }
  std::string out;
  for (size_t i = 0; i < drawn.size(); ++i) {
    const chart::BalloonWish& wish = drawn[i].wish;
    const chart::BalloonSpot& spot = wish.spot;
    if (drawn[i].fit.lines > 0 || wish.lineWidths.empty()) continue;
    if (spot.anchorX < plot.left || spot.anchorX > plot.right || spot.anchorY < plot.top || spot.anchorY > plot.bottom)
      continue;
    std::vector<chart::Rect> placed = texts, stems;
    std::vector<int> stations;
    for (size_t k = 0; k < drawn.size(); ++k) {
      if (k == i) continue;
      stations.push_back(drawn[k].wish.spot.anchorX);
      placed.push_back(chart::AnchorMark(drawn[k].wish.spot));
      if (drawn[k].fit.lines == 0) continue;
      placed.push_back(drawn[k].fit.box);
      for (const chart::Rect& part : StemParts(drawn[k].wish.spot, drawn[k].fit.box)) stems.push_back(part);
    }
    chart::BalloonSpot first = spot;
    first.width = wish.lineWidths[0] + (wish.lineWidths.size() > 1 ? wish.signWidth : 0) + 2 * spot.padding;
    first.height = wish.lineHeights[0] + 2 * spot.padding;
    const chart::BalloonSpot compact = chart::CompactSpot(wish);
    const bool hasCompact = wish.compactWidth > 0 && compact.width < first.width;
    const auto roomFor = [&](const chart::BalloonSpot& s) {
      std::optional<chart::Rect> room = chart::FreeBalloonPlace(s, placed, plot, tops, stems);
      if (!room) room = chart::BesideBalloonPlace(s, placed, stems, plot, tops, stations);
      return room;
    };
    // A balloon of several lines shortened to one shows it compact only.
    if (const std::optional<chart::Rect> room =
            wish.lineWidths.size() > 1 && hasCompact ? std::nullopt : roomFor(first)) {
      out += "station " + FirstLine(drawn[i].text) + " shows no balloon though its first line finds a place at " +
             RectText(*room) + "\n";
      continue;
    }
    if (hasCompact)
      if (const std::optional<chart::Rect> room = roomFor(compact))
        out += "station " + FirstLine(drawn[i].text) +
               " shows no balloon though its compact first line finds a place at " + RectText(*room) + "\n";
  }
  return out;
}

// The balloons of the finder's last drawing that lie across another
// station's stem, stems that run along a row past another station to their
// box beside their own, and boxes beside their own station that stand over
// another: either stem then seems to lead to the wrong box, or the box to
// belong to the other station. One line each; "" when none does.
inline std::string BalloonsAcrossStems(const TCustomPeakFinder& pf) {
  using namespace balloon_bounds_detail;
  const auto& drawn = pf.DrawnBalloons();
  std::string out;
  for (size_t i = 0; i < drawn.size(); ++i) {
    if (drawn[i].fit.lines == 0) continue;
    const chart::Rect box = drawn[i].fit.box.grown(drawn[i].wish.spot.border);
    for (size_t k = 0; k < drawn.size(); ++k) {
      if (k == i || drawn[k].fit.lines == 0) continue;
      for (const chart::Rect& part : StemParts(drawn[k].wish.spot, drawn[k].fit.box))
        if (box.intersects(part)) {
          out += "balloon " + FirstLine(drawn[i].text) + " " + RectText(box) + " lies across the stem of " +
                 FirstLine(drawn[k].text) + "\n";
          break;
        }
      // A stem along a row past another station seems to lead from it.
      const chart::BalloonStem s = chart::StemOf(drawn[i].wish.spot, drawn[i].fit.box);
      const int kx = drawn[k].wish.spot.anchorX;
      if (s.x2 != s.x && kx > std::min(s.x, s.x2) && kx < std::max(s.x, s.x2))
        out += "the stem of " + FirstLine(drawn[i].text) + " runs past the station " + FirstLine(drawn[k].text) +
               " to its box\n";
      if (s.x2 != s.x && kx >= box.left && kx < box.right)
        out += "balloon " + FirstLine(drawn[i].text) + " beside its station stands over the station " +
               FirstLine(drawn[k].text) + "\n";
    }
  }
  return out;
}

// One station's balloon as a drawing laid it out: its text, the lines it
// shows and its box from its station's point (so that two plots of one
// size but in other places compare).
struct TStationBalloon {
  std::string text;
  int lines = 0;
  bool compact = false;
  chart::Rect fromPoint;
};
inline std::vector<TStationBalloon> StationBalloons(const TCustomPeakFinder& pf) {
  std::vector<TStationBalloon> out;
  for (const auto& d : pf.DrawnBalloons()) {
    const int x = d.wish.spot.anchorX, y = d.wish.spot.anchorY;
    const chart::Rect b = d.fit.box;
    out.push_back({d.text, d.fit.lines, d.fit.compact,
                   d.fit.lines > 0 ? chart::Rect{b.left - x, b.top - y, b.right - x, b.bottom - y} : chart::Rect{}});
  }
  return out;
}

// Where two drawings of one band's stations, in plots of one size, lay
// their balloons out differently: a station that shows other lines or
// stands elsewhere. One line each, the first drawing named here and the
// second there; "" when they read alike.
inline std::string BalloonsLaidOutApart(const std::vector<TStationBalloon>& here,
                                        const std::vector<TStationBalloon>& there) {
  using namespace balloon_bounds_detail;
  if (here.size() != there.size())
    return std::to_string(here.size()) + " stations here, " + std::to_string(there.size()) + " there\n";
  std::string out;
  for (size_t i = 0; i < here.size(); ++i) {
    const std::string name = FirstLine(here[i].text);
    if (here[i].text != there[i].text)
      out += "station " + name + " reads \"" + OneRow(here[i].text) + "\" here, \"" + OneRow(there[i].text) +
             "\" there\n";
    else if (here[i].lines != there[i].lines || here[i].compact != there[i].compact) {
      const auto shows = [](const TStationBalloon& b) {
        return b.compact ? std::string("its compact first line") : std::to_string(b.lines) + " lines";
      };
      out += "station " + name + " shows " + shows(here[i]) + " here, " + shows(there[i]) + " there\n";
    }
    else if (here[i].lines > 0 && !(here[i].fromPoint == there[i].fromPoint))
      out += "balloon " + name + " stands at " + RectText(here[i].fromPoint) + " from its point here, at " +
             RectText(there[i].fromPoint) + " there\n";
  }
  return out;
}

}  // namespace zk::test
