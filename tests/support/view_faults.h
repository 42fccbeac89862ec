#pragma once
// What a user finds wrong in the views a window shows now: texts cut,
// elided to a stub or beside free room, controls over each other
// (clipped_texts.h), texts of the view over each other or run together
// whatever their parents, texts and item views cut by what holds them or
// by the screen's work area (window_texts.h), texts the program's own
// painted controls cut at their edge or at the edge of what holds them,
// meter scales whose numbers skip or whose labels touch, balloons over
// the controls of their window, and charts whose texts, balloons and
// reading boxes lie over each other, over their own peaks or under lines
// and pictures, whose axes read a label twice or whose axis labels touch,
// and traces that hardly show on their background or lie off their axis
// (chart_marks.h); and station balloons over a chart's traces or missing
// beside room for their first line (balloon_bounds.h); controls that run
// past the room of a scroll area that does not scroll sideways, under its
// scroll bar (past_the_viewport.h). Each view is named by the caller; each fault
// comes as "VIEW: WHAT".
#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QRegion>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/balloon_bounds.h"
#include "support/chart_marks.h"
#include "support/clipped_texts.h"
#include "support/paint_marks.h"
#include "support/past_the_viewport.h"
#include "support/shown_widgets.h"
#include "support/window_texts.h"
#include "ui/chart/chart_widget.h"
#include "ui/controls/balloon.h"
#include "ui/controls/led_matrix.h"

namespace zk::test {

struct TViewRoot {
  std::string name;
  QWidget* widget = nullptr;
};

namespace view_faults_detail {

// A control of the program's own that paints itself (not one of Qt's,
// whose texts the other finders measure, and no chart).
inline bool PaintsItself(const QWidget* w) {
  const QMetaObject* m = w->metaObject();
  if (QByteArray(m->className()).startsWith('Q')) return false;
  if (qobject_cast<const ui::ChartWidget*>(w)) return false;
  while (m && !QByteArray(m->className()).startsWith('Q')) m = m->superClass();
  const QByteArray base = m ? QByteArray(m->className()) : QByteArray();
  return base == "QWidget" || base == "QFrame" || base == "QAbstractButton";
}

inline bool InChart(const QWidget* w) {
  for (const QWidget* p = w; p; p = p->parentWidget())
    if (qobject_cast<const ui::ChartWidget*>(p)) return true;
  return false;
}

// Where a text a control paints at r (its own pixels) is cut: by its own
// edge, or by the edge of a parent that shows only part of the control; ""
// when it shows whole. A scroll area's viewport cuts nothing: its content
// scrolls into view. A control that lies wholly beyond its parent's edge
// shows nothing, so nothing of it is cut (a row of meters kept for a
// taller window).
inline std::string CutBy(const QWidget* w, const QRectF& r) {
  QPoint at(0, 0);  // w's origin in the parent's pixels
  std::string by;
  for (const QWidget* c = w; !c->isWindow() && c->parentWidget(); c = c->parentWidget()) {
    const QWidget* p = c->parentWidget();
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()); area && area->viewport() == p)
      break;
    at += c->pos();
    if (!QRect(at, w->size()).intersects(p->rect())) return {};
    if (by.empty() && !chart_marks_detail::Inside(r.translated(at), QRectF(p->rect()), 1))
      by = "the edge of " + Name(p);
  }
  if (!chart_marks_detail::Inside(r, QRectF(w->rect()), 1)) return "its edge";
  return by;
}

}  // namespace view_faults_detail


// The texts a control of the program's own paints beyond its edge, its
// clip or the edge of a parent that shows only part of it, by more than a
// pixel.
inline std::vector<std::string> PaintedTextFaults(QWidget& top, const TPictureTexts& pictureTexts = {}) {
  using namespace view_faults_detail;
  std::vector<std::string> out;
  QList<QWidget*> all = top.findChildren<QWidget*>();
  all.prepend(&top);
  for (QWidget* w : all) {
    if (!Shown(w, &top) || w->width() <= 0 || w->height() <= 0 || InChart(w)) continue;
    const auto say = [&](const QString& text, const std::string& by) {
      out.push_back(Name(w) + " paints \"" + text.toStdString() + "\" cut by " + by);
    };
    if (pictureTexts) {
      const std::vector<std::pair<QRectF, QString>> texts = pictureTexts(*w);
      for (const auto& [r, text] : texts)
        if (const std::string by = CutBy(w, r); !by.empty()) say(text, by);
      if (!texts.empty()) continue;
    }
    if (!PaintsItself(w)) continue;
    // A LED meter paints from a picture of itself; its scale says where its
    // texts go.
    if (auto* led = qobject_cast<ui::TLedMatrix32*>(w)) {
      for (const auto& [r, text] : led->ScaleTexts())
        if (const std::string by = CutBy(w, QRectF(r)); !by.empty()) say(text, by);
      continue;
    }
    TPaintRecorder rec(w->size(), w->logicalDpiX(), w->logicalDpiY());
    w->render(&rec, QPoint(), QRegion(), QWidget::RenderFlags());
    for (const TPaintMark& m : rec.marks()) {
      if (m.kind != TPaintMark::Text) continue;
      if (const std::string by = CutBy(w, m.rect); !by.empty())
        say(m.text, by);
      else if (m.clip && !chart_marks_detail::Inside(m.rect, *m.clip, 1))
        say(m.text, "its clip");
    }
  }
  return out;
}

// Balloons shown over the controls of the window they belong to: a balloon
// points at a control and covers none.
inline std::vector<std::string> BalloonFaults(QWidget& window) {
  using namespace view_faults_detail;
  std::vector<std::string> out;
  for (ui::TBalloon* b : window.findChildren<ui::TBalloon*>()) {
    if (!b->isVisible()) continue;
    QStringList said;
    for (const QPointer<QWidget>& c : b->AdoptedControls())
      if (auto* l = qobject_cast<QLabel*>(c.data()); l && !l->text().isEmpty()) said << l->text();
    const QRegion shape = QRegion(b->Shape().toFillPolygon().toPolygon()).translated(b->mapToGlobal(QPoint(0, 0)));
    for (QWidget* w : window.findChildren<QWidget*>()) {
      if (!Shown(w, &window) || w->isWindow() || !clipped_detail::IsControl(w)) continue;
      bool inBalloon = false;
      for (const QWidget* p = w; p && !inBalloon; p = p->parentWidget()) inBalloon = p == b;
      if (inBalloon) continue;
      const QRect over = shape.intersected(QRect(w->mapToGlobal(QPoint(0, 0)), w->size())).boundingRect();
      if (over.width() >= 3 && over.height() >= 3)
        out.push_back("balloon \"" + said.join(' ').toStdString() + "\" lies over " + NameAndText(w) + " (" +
                      std::to_string(over.width()) + "x" + std::to_string(over.height()) + ")");
    }
  }
  return out;
}

// workArea: where the views' window should lie whole on the screen, the
// screen's work area (texts it cuts are faults); none where the window may
// run off the screen.
// A label of a meter's scale: its text, where its glyphs lie, and the line
// it takes (as high as the font's lines), in the meter's pixels.
struct TScaleLabel {
  QRectF ink, line;
  QString text;
};

// The meter a scale belongs to: its name, which way its bar runs, its width
// and its length along the bar, whether a step makes its marks, and a blank
// of its font. Where it is known, the step the user set (0: none), the
// meter's range and where its step's labels would stand: the middle of a
// value's cell along the bar (y on a vertical meter, x on a horizontal one),
// where the meter puts the tick and the label of a mark, and the width of
// the label a mark of a value shows.
struct TScaleMeter {
  TScaleMeter(std::string n, bool v, double w, double l, bool s, double b)
      : name(std::move(n)), vertical(v), width(w), length(l), stepped(s), blank(b) {}
  std::string name;
  bool vertical = true;
  double width = 0, length = 0;
  bool stepped = false;
  double blank = 0;
  double step = 0, min = 0, max = 0;
  std::function<double(double)> centreOf, widthOf;
  // A scale with neither a step nor marks of its own: only its ends.
  bool unmarked = false;
};

namespace view_faults_detail {

// Where a label lies along the bar: from .. to.
struct TAlong {
  double from = 0, to = 0;
};

// The room between two labels along the bar (below 0: they overlap).
inline double Apart(const TAlong& a, const TAlong& b) { return std::max(a.from, b.from) - std::min(a.to, b.to); }

// A scale made by a step, read against where the labels of that step would
// stand: it counts up from its minimum in the step the user set, leaving
// out only a label that would touch an end label; a coarser step only where
// the step's labels would not stand apart. numbers: the labels that read as
// numbers, lowest first.
inline void SteppedScaleFaults(const TScaleMeter& m, const std::vector<std::pair<double, const TScaleLabel*>>& numbers,
                               std::vector<std::string>& out) {
  const double s = m.step;
  if (numbers.size() < 2 || !(m.max > m.min)) return;
  const auto& lo = numbers.front();
  const auto& hi = numbers.back();
  // A meter too short for both ends shows its maximum alone.
  if (std::fabs(lo.first - m.min) > s / 2 || std::fabs(hi.first - m.max) > s / 2) return;
  const std::vector<std::pair<double, const TScaleLabel*>> inner(numbers.begin() + 1, numbers.end() - 1);
  const auto quoted = [](const TScaleLabel* l) { return "\"" + l->text.toStdString() + "\""; };
  const auto num = [](double v) { return QString::number(v).toStdString(); };
  const auto along = [&](const TScaleLabel* l) {
    return m.vertical ? TAlong{l->line.top(), l->line.bottom()} : TAlong{l->line.left(), l->line.right()};
  };
  const double lineHeight = lo.second->line.height();
  double textLeft = m.width;
  for (const auto& [v, l] : numbers) textLeft = std::min(textLeft, l->line.left());
  // Where the label of a mark of v would stand.
  const auto would = [&](double v) {
    const double c = m.centreOf(v), e = m.vertical ? lineHeight : m.widthOf(v);
    return TAlong{c - e / 2, c + e / 2};
  };
  const auto fits = [&](double v) {
    if (m.vertical) return textLeft + m.widthOf(v) <= m.width - 2;
    const TAlong a = would(v);
    return a.from >= 0 && a.to <= m.width - 1;
  };
  // Labels stand clear of each other by the gutter (a blank beside each
  // other); two pixels more say that they would, whatever the rounding of
  // a label's place and width.
  const double need = (m.vertical ? 1 : m.blank + 1) + 2;
  const auto clear = [&](const TAlong& a, const TAlong& b) { return Apart(a, b) >= need; };
  // A label that touches an end label (lines that overlap, less than a
  // blank beside it), two pixels short of that whatever the rounding: it
  // surely goes.
  const auto touches = [&](const TAlong& a, const TAlong& b) { return Apart(a, b) < (m.vertical ? 0 : m.blank) - 2; };
  const double slack = 1e-6 * s;

  // The numbers between the ends: evenly, and a whole number of their steps
  // above the minimum.
  const double d = inner.size() >= 2 ? inner[1].first - inner[0].first : s;
  if (!(d > 0)) return;
  const std::string by = " (its labels step by " + num(d) + ")";
  for (size_t k = 0; k + 1 < inner.size(); ++k) {
    const double gap = inner[k + 1].first - inner[k].first;
    const std::string between = " between " + quoted(inner[k].second) + " and " + quoted(inner[k + 1].second);
    if (gap > d + slack)
      out.push_back(m.name + "'s scale leaves out a label" + between + by);
    else if (gap < d - slack)
      out.push_back(m.name + "'s scale steps unevenly" + between + by);
  }
  if (!inner.empty()) {
    const double r = (inner[0].first - m.min) / d;
    if (std::fabs(r - std::round(r)) > 1e-3)
      out.push_back(m.name + "'s scale steps unevenly between " + quoted(lo.second) + " and " +
                    quoted(inner[0].second) + by);
  }
  // Beside an end, a number of the step left out where its label would
  // have stood clear of the end label and of its neighbour.
  if (inner.size() >= 2) {
    const auto besideEnd = [&](const auto& end, const auto& last, double dir) {
      for (double v = last.first + dir * d; dir > 0 ? v < m.max - slack : v > m.min + slack; v += dir * d)
        if (clear(would(v), along(end.second)) && clear(would(v), along(last.second)) && fits(v)) {
          const bool up = dir > 0;
          out.push_back(m.name + "'s scale leaves out a label between " + quoted((up ? last : end).second) +
                        " and " + quoted((up ? end : last).second) + by);
          return;
        }
    };
    besideEnd(lo, inner.front(), -1);
    besideEnd(hi, inner.back(), 1);
  }

  // The labels of a step where they would stand apart from each other and
  // whole: how many stand clear of the end labels; none where they would
  // not all stand, or where one of them stands so near an end label that
  // it may stay or go.
  const auto room = [&](double step) -> std::optional<size_t> {
    std::optional<double> last;
    size_t n = 0;
    for (int j = 1;; ++j) {
      const double v = m.min + j * step;
      if (!(v < m.max - slack)) break;
      if (!fits(v)) return std::nullopt;
      if (!clear(would(v), along(lo.second)) || !clear(would(v), along(hi.second))) {
        if (touches(would(v), along(lo.second)) || touches(would(v), along(hi.second))) continue;
        return std::nullopt;
      }
      if (last && !clear(would(*last), would(v))) return std::nullopt;
      last = v;
      ++n;
    }
    return n;
  };
  // The step the user set, or where its labels would not stand apart the
  // finest of 2, 3, 4, 5, 6 and 8 times it (then ten times those) whose
  // labels would: a scale that shows a coarser one leaves numbers out.
  const double span = m.max - m.min;
  constexpr double kLadder[] = {1, 2, 3, 4, 5, 6, 8};
  for (double decade = 1; s * decade < span; decade *= 10)
    for (double k : kLadder) {
      const double step = s * k * decade;
      if (inner.size() >= 2 ? step > d - slack : step >= span) return;
      const std::optional<size_t> stands = room(step);
      if (!stands || *stands < std::max<size_t>(2, inner.size())) continue;
      const double perStep = step * std::fabs(m.centreOf(m.max) - m.centreOf(m.min)) / span;
      const std::string has = (k * decade == 1 ? " where its step of " + num(s) : " where every " + num(step)) +
                              " has room (" + num(std::floor(perStep)) + " px a step" +
                              (k * decade == 1 ? "" : "; its step is " + num(s)) + ")";
      if (inner.size() >= 2)
        out.push_back(m.name + "'s scale labels every " + num(d) + has);
      else
        out.push_back(m.name + "'s scale shows " + std::to_string(inner.size()) + " of the " + std::to_string(*stands) +
                      " numbers between its ends" + has);
      return;
    }
}

}  // namespace view_faults_detail

// A meter's scale that a user misreads: labels that touch or lie over each
// other along the bar (on a vertical meter lines that overlap: digits whose
// lines overlap by a pixel or two read as touching, though their glyphs
// stay a pixel or two apart; on a horizontal one glyphs less than half a
// blank apart), and numbers that do not step evenly. A scale counts up
// from its minimum: its first label above the end says the step, every
// label after it comes one step on, and the maximum at most one step after
// the last ("0 15 ... 120 125" reads whole; "0 10 20 40" leaves out 30, and
// "-25 -20 -10 0" leaves out -15 and -5); a scale made by a step, or with
// no step and no marks at all, that shows no number between its ends on a
// bar four of its end labels long. Where
// the meter says its step and where that step's labels would stand, the
// scale counts in that step, leaving out only a label that would touch an
// end label ("0 15 ... 105 125" reads whole where 120 would touch 125), and
// shows a coarser step only where the step's labels would not stand apart
// ("0 45 90 125" where every 15 has room leaves numbers out; where the
// step's labels would touch, the finest of 2, 3, 4, 5, 6 and 8 times it,
// then ten times those, whose labels stand apart). And
// labels whose glyphs end less than a pixel short of the meter's right
// edge: their soft edge reaches past the glyph box, and the edge shaves the
// last digit.
inline std::vector<std::string> LedScaleFaults(const TScaleMeter& m, std::vector<TScaleLabel> labels) {
  std::vector<std::string> out;
  const std::string& meter = m.name;
  const bool vertical = m.vertical;
  const auto quoted = [](const QString& t) { return "\"" + t.toStdString() + "\""; };
  for (const TScaleLabel& l : labels)
    if (l.ink.right() > m.width - 1) out.push_back(meter + "'s scale label " + quoted(l.text) + " is cut by its right edge");
  if ((m.stepped || m.unmarked) && labels.size() == 2) {
    double along = 0;
    for (const TScaleLabel& l : labels) along = std::max(along, vertical ? l.line.height() : l.line.width());
    if (m.length >= 4 * along)
      out.push_back(meter + "'s scale shows no number between its ends" + (m.unmarked ? " (it has no step)" : ""));
  }
  // Along the bar, each label with the one next to it.
  std::sort(labels.begin(), labels.end(), [&](const TScaleLabel& a, const TScaleLabel& b) {
    return vertical ? a.line.top() < b.line.top() : a.ink.left() < b.ink.left();
  });
  for (size_t k = 0; k + 1 < labels.size(); ++k) {
    const TScaleLabel &a = labels[k], &b = labels[k + 1];
    const double inkApart = vertical ? b.ink.top() - a.ink.bottom() : b.ink.left() - a.ink.right();
    const bool touch = vertical ? b.line.top() < a.line.bottom() : inkApart < m.blank / 2;
    if (touch)
      out.push_back(meter + "'s scale labels " + quoted(a.text) + " and " + quoted(b.text) +
                    (inkApart < 0 ? " lie over each other" : " touch"));
  }
  std::vector<std::pair<double, const TScaleLabel*>> read;
  for (const TScaleLabel& l : labels) {
    bool number = false;
    const double v = l.text.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).toDouble(&number);
    if (number) read.emplace_back(v, &l);
  }
  std::sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (m.stepped && m.step > 0 && m.centreOf && m.widthOf) {
    view_faults_detail::SteppedScaleFaults(m, read, out);
    return out;
  }
  std::vector<std::pair<double, QString>> numbers;
  for (const auto& [v, l] : read) numbers.emplace_back(v, l->text);
  // The two ends and at least one label between them.
  const size_t n = numbers.size();
  if (n < 3) return out;
  const double step = numbers[1].first - numbers[0].first, slack = 1e-6 * std::fabs(step);
  if (!(step > 0)) return out;
  const std::string by = " (its labels step by " + QString::number(step).toStdString() + ")";
  for (size_t k = 1; k + 1 < n; ++k) {
    const double d = numbers[k + 1].first - numbers[k].first;
    const std::string between = " between " + quoted(numbers[k].second) + " and " + quoted(numbers[k + 1].second);
    if (d > step + slack)
      out.push_back(meter + "'s scale leaves out a label" + between + by);
    else if (k + 2 < n && d < step - slack)
      out.push_back(meter + "'s scale steps unevenly" + between + by);
  }
  return out;
}

// The scale faults of every meter shown in top.
inline std::vector<std::string> LedScaleGaps(QWidget& top) {
  std::vector<std::string> out;
  for (ui::TLedMatrix32* m : top.findChildren<ui::TLedMatrix32*>()) {
    if (!Shown(m, &top) || !m->ShowScale() || m->visibleRegion().isEmpty()) continue;
    const QFontMetricsF fm(m->font(), m);
    std::vector<TScaleLabel> labels;
    for (const auto& [r, text] : m->ScaleTexts())
      labels.push_back({fm.tightBoundingRect(text).translated(r.left(), r.top() + fm.ascent()), QRectF(r), text});
    // Meters of one kind share a name: the range tells them apart.
    TScaleMeter meter{Name(m) + " (" + QString::number(m->Min()).toStdString() + " to " +
                          QString::number(m->Max()).toStdString() + ")",
                      m->Vertical(),
                      double(m->width()),
                      double(m->Vertical() ? m->height() : m->width()),
                      m->ScaleStep() > 0 && m->ShowMiddle(),
                      fm.horizontalAdvance(QLatin1Char(' '))};
    meter.unmarked = m->ShowMiddle() && !(m->ScaleStep() > 0) && m->ScalesAt().empty();
    // Where the step's labels would stand: at the middle of their values'
    // cells (where the meter draws their ticks), which count up from the
    // bottom (the left) past the gutter, in whole pixels as the meter
    // draws them.
    if (meter.stepped && m->NumCells() > 0) {
      const double cell = m->ExactSize() ? meter.length / m->NumCells() : std::floor(meter.length / m->NumCells());
      const double gutter = m->Gutter(), height = m->height();
      meter.step = m->ScaleStep();
      meter.min = m->Min();
      meter.max = m->Max();
      const bool vertical = m->Vertical();
      meter.centreOf = [=](double v) {
        const double along = std::floor(m->CellOf(v) * cell) + gutter + std::floor(cell / 2);
        return vertical ? height - along : along;
      };
      // As wide as the meter takes it: its advance, or as far as its last
      // glyph reaches.
      const QFontMetrics whole(m->font(), m);
      meter.widthOf = [m, whole](double v) {
        const QString t = m->MarkText(v);
        return std::max(whole.horizontalAdvance(t), whole.boundingRect(t).right() + 1);
      };
    }
    for (std::string& f : LedScaleFaults(meter, std::move(labels))) out.push_back(std::move(f));
  }
  return out;
}

// The finder of the station balloons a chart shows; none for a chart
// without them.
using TBalloonFinderOf = std::function<const TCustomPeakFinder*(const ui::ChartWidget&)>;

// On every chart shown with station balloons: balloons over the chart's
// traces (a neighbour's peak or its flanks, their own), stations without a
// balloon where their first line would stand free or in a plot that could
// hold one, balloons short of a line that would stand free with them,
// balloons across another station's stem and shortened balloons without
// the sign of it (balloon_bounds.h).
// Each chart is drawn first, so that its finder's last drawing is the
// chart's own (one finder may serve several charts); one that then draws
// no balloons is passed by. As "VIEW: CHART: WHAT".
inline std::vector<std::string> StationBalloonFaults(const std::vector<TViewRoot>& roots,
                                                     const TBalloonFinderOf& finderOf) {
  std::vector<std::string> out;
  for (const TViewRoot& r : roots) {
    if (!r.widget || !r.widget->isVisible()) continue;
    for (ui::ChartWidget* c : r.widget->findChildren<ui::ChartWidget*>()) {
      if (!c->isVisible() || c->width() <= 0 || c->height() <= 0) continue;
      const TCustomPeakFinder* pf = finderOf(*c);
      if (!pf) continue;
      c->replotNow();
      // A chart that draws no balloons now (all their lines switched off).
      if (pf->BalloonChart() != static_cast<const chart::IChart*>(c)) continue;
      const std::string chart = c->objectName().isEmpty() ? std::string("chart") : c->objectName().toStdString();
      for (const std::string& found :
           {BalloonsOverTraces(*pf, *c), BalloonsShortOfTheirRoom(*pf, *c), StationsWithoutBalloon(*pf, *c),
            BalloonsAcrossStems(*pf), BalloonsShortenedWithoutSign(*pf, *c)}) {
        std::istringstream lines(found);
        for (std::string l; std::getline(lines, l);) out.push_back(r.name + ": " + chart + ": " + l);
      }
    }
  }
  return out;
}

inline std::vector<std::string> ViewFaults(const std::vector<TViewRoot>& roots,
                                           const TPictureTexts& pictureTexts = {},
                                           const std::optional<QRect>& workArea = std::nullopt) {
  std::vector<std::string> out;
  for (const TViewRoot& r : roots) {
    if (!r.widget || !r.widget->isVisible()) continue;
    QWidget& w = *r.widget;
    const std::vector<TShownText> texts = ShownTexts(w, pictureTexts);
    for (const std::string& s : TextsOverTexts(texts)) out.push_back(r.name + ": " + s);
    for (const std::string& s : TextsCutByEdges(texts, workArea)) out.push_back(r.name + ": " + s);
    for (const std::string& s : ViewsCutByEdges(w)) out.push_back(r.name + ": " + s);
    for (const std::string& s : ClippedTexts(w, true)) out.push_back(r.name + ": cut " + s);
    for (const std::string& s : CutControlTexts(w)) out.push_back(r.name + ": cut " + s);
    for (const std::string& s : OverlappingControls(w)) out.push_back(r.name + ": " + s);
    for (const std::string& s : ControlsPastTheViewport(w)) out.push_back(r.name + ": " + s);
    for (const std::string& s : OverElidedTexts(w)) out.push_back(r.name + ": " + s);
    for (const std::string& s : PaintedTextFaults(w, pictureTexts)) out.push_back(r.name + ": " + s);
    for (const std::string& s : BalloonFaults(w)) out.push_back(r.name + ": " + s);
    for (const std::string& s : LedScaleGaps(w)) out.push_back(r.name + ": " + s);
    for (ui::ChartWidget* c : w.findChildren<ui::ChartWidget*>()) {
      if (!c->isVisible() || c->width() <= 0 || c->height() <= 0) continue;
      const std::string chart = c->objectName().isEmpty() ? std::string("chart") : c->objectName().toStdString();
      for (const std::string& f : ChartFaults(*c)) out.push_back(r.name + ": " + chart + ": " + f);
    }
  }
  return out;
}

}  // namespace zk::test
