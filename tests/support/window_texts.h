#pragma once
// Every text a window shows, wherever in it and whoever draws it: each
// shown widget is drawn on its own into a recording device (its texts
// where their glyphs' ink lies), then placed on the screen and cut by what
// holds it. Texts of charts are left to the chart's own finder
// (chart_marks.h). Over these the finders ask what no single control
// knows: texts of one window that lie over each other or run together
// whatever their parents, texts a parent's edge cuts, and texts the
// screen's work area cuts.
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QHeaderView>
#include <QFontMetricsF>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/chart_marks.h"
#include "support/clipped_texts.h"
#include "support/paint_marks.h"
#include "support/shown_widgets.h"
#include "ui/chart/chart_widget.h"
#include "ui/controls/led_matrix.h"

namespace zk::test {

// The texts a control draws into a picture of its own before it paints the
// picture (a recording of its drawing sees only the picture): where they go
// in its pixels, and what they say. The caller knows such controls; none
// for any other.
using TPictureTexts = std::function<std::vector<std::pair<QRectF, QString>>(const QWidget&)>;

struct TShownText {
  const QWidget* widget = nullptr;
  QString text;
  QFont font;
  QRectF ink;     // screen pixels: the glyphs as the widget draws them, inside its own rect and clip
  QRectF shown;   // the part of ink that what holds the widget shows
  std::string cutBy;  // the holder whose edge cuts it, below any scrolling view; "" for none
};

namespace window_texts_detail {

inline bool InChart(const QWidget* w) {
  for (const QWidget* p = w; p; p = p->parentWidget())
    if (qobject_cast<const ui::ChartWidget*>(p)) return true;
  return false;
}

// A control of the program's own that paints itself (not one of Qt's).
inline bool OwnControl(const QWidget* w) { return !QByteArray(w->metaObject()->className()).startsWith('Q'); }

// An item view draws its cells in its viewport: the view names them.
inline std::string Owner(const QWidget* w) {
  if (auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget()); area && area->viewport() == w)
    return Name(area);
  return Name(w);
}

}  // namespace window_texts_detail

// The texts root and the widgets in it show now, in drawing order per
// widget.
inline std::vector<TShownText> ShownTexts(QWidget& root, const TPictureTexts& pictureTexts = {}) {
  using namespace window_texts_detail;
  std::vector<TShownText> out;
  QList<QWidget*> all = root.findChildren<QWidget*>();
  all.prepend(&root);
  for (QWidget* w : all) {
    if (!Shown(w, &root) || w->width() <= 0 || w->height() <= 0 || InChart(w)) continue;
    if (w != &root && w->isWindow()) continue;
    // What w draws, in its own pixels, with the clip it drew under.
    std::vector<std::pair<QRectF, QString>> drawn;
    std::vector<QFont> fonts;
    const QRectF own(w->rect());
    if (std::vector<std::pair<QRectF, QString>> p = pictureTexts ? pictureTexts(*w)
                                                                   : std::vector<std::pair<QRectF, QString>>{};
        !p.empty()) {
      for (auto& [r, t] : p) drawn.emplace_back(r & own, t), fonts.push_back(w->font());
    } else if (auto* led = qobject_cast<ui::TLedMatrix32*>(w)) {
      // Its scale says where each line of text goes; the glyphs' ink lies
      // on its baseline.
      const QFontMetricsF fm(w->font(), w);
      for (const auto& [r, t] : led->ScaleTexts()) {
        drawn.emplace_back(fm.tightBoundingRect(t).translated(r.left(), r.top() + fm.ascent()) & own, t);
        fonts.push_back(w->font());
      }
    } else {
      TPaintRecorder rec(w->size(), w->logicalDpiX(), w->logicalDpiY());
      w->render(&rec, QPoint(), QRegion(), QWidget::RenderFlags());
      for (const TPaintMark& m : rec.marks()) {
        if (m.kind != TPaintMark::Text) continue;
        QRectF r = m.rect & own;
        if (m.clip) r &= *m.clip;
        drawn.emplace_back(r, m.text);
        fonts.push_back(m.font);
      }
    }
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    for (size_t k = 0; k < drawn.size(); ++k) {
      const auto& [r, text] = drawn[k];
      if (r.isEmpty() || text.trimmed().isEmpty()) continue;
      TShownText t{w, text, fonts[k], r.translated(at), r.translated(at), {}};
      // Up through what holds w: each edge cuts what lies beyond it; past a
      // scrolling view's viewport its content scrolls into view, so no edge
      // above cuts it for good.
      bool scrolls = false;
      for (const QWidget* c = w; !c->isWindow() && c->parentWidget(); c = c->parentWidget()) {
        const QWidget* p = c->parentWidget();
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()); area && area->viewport() == p)
          scrolls = true;
        const QRectF edge(QRect(p->mapToGlobal(QPoint(0, 0)), p->size()));
        if (!scrolls && t.cutBy.empty() && !chart_marks_detail::Inside(t.shown, edge, 1) && t.shown.intersects(edge))
          t.cutBy = Owner(p);
        t.shown &= edge;
      }
      if (!t.shown.isEmpty()) out.push_back(std::move(t));
    }
  }
  return out;
}

namespace window_texts_detail {

inline std::string Said(const TShownText& t) { return Owner(t.widget) + " \"" + t.text.simplified().toStdString() + "\""; }

}  // namespace window_texts_detail

// Texts of one window over each other by a pixel or more each way, whoever
// draws them (one of Qt's controls draws its own texts apart); and texts of
// different widgets on one line so close that they read as one word (less
// than half a space between their glyphs).
inline std::vector<std::string> TextsOverTexts(const std::vector<TShownText>& texts) {
  using namespace window_texts_detail;
  std::vector<std::string> out;
  std::set<std::string> said;
  const auto say = [&](std::string s) {
    if (said.insert(s).second) out.push_back(std::move(s));
  };
  for (size_t a = 0; a < texts.size(); ++a)
    for (size_t b = a + 1; b < texts.size(); ++b) {
      const TShownText &s = texts[a], &t = texts[b];
      if (s.widget == t.widget && !OwnControl(s.widget)) continue;
      if (s.text == t.text && s.ink == t.ink) continue;  // drawn twice in place
      if (chart_marks_detail::Overlap(s.shown, t.shown) >= 1) {
        // Two controls of one parent over each other: OverlappingControls
        // names them.
        const bool siblings = s.widget->parentWidget() == t.widget->parentWidget() &&
                              clipped_detail::IsControl(s.widget) && clipped_detail::IsControl(t.widget);
        if (!siblings) say(Said(t) + " lies over " + Said(s));
        continue;
      }
      if (s.widget == t.widget) continue;
      const double high = std::min(s.shown.height(), t.shown.height());
      const double rows = std::min(s.shown.bottom(), t.shown.bottom()) - std::max(s.shown.top(), t.shown.top());
      if (rows < high / 2) continue;
      const double gap = std::max(t.shown.left() - s.shown.right(), s.shown.left() - t.shown.right());
      const double space = std::min(QFontMetricsF(s.font).horizontalAdvance(QLatin1Char(' ')),
                                    QFontMetricsF(t.font).horizontalAdvance(QLatin1Char(' ')));
      // Only where the glyphs end: a text cut by its holder's edge ends there.
      // A caption's colon parts it from its value however close they stand.
      const TShownText &first = s.shown.left() < t.shown.left() ? s : t, &then = &first == &s ? t : s;
      if (gap >= 0 && gap < space / 2 && s.shown == s.ink && t.shown == t.ink &&
          !first.text.trimmed().endsWith(QLatin1Char(':')))
        say(Said(first) + " runs into " + Said(then) + " (" + std::to_string(static_cast<int>(std::lround(gap))) +
            " pixels apart)");
    }
  return out;
}

// Texts of Qt's controls that the edge of what holds them cuts (the
// program's own controls: PaintedTextFaults), and, where the window should
// lie whole on the screen, texts the screen's work area cuts or leaves
// out.
inline std::vector<std::string> TextsCutByEdges(const std::vector<TShownText>& texts,
                                                const std::optional<QRect>& workArea) {
  using namespace window_texts_detail;
  std::vector<std::string> out;
  std::set<std::string> said;
  for (const TShownText& t : texts) {
    std::string line;
    if (workArea && !chart_marks_detail::Inside(t.shown, QRectF(*workArea), 1)) {
      // By the widget and the edges: the texts of a clock or a reading
      // change while the window stays where it is.
      const QRectF work(*workArea);
      std::string edges;
      for (const auto& [beyond, edge] : {std::pair{t.shown.top() < work.top() - 1, "top"},
                                      std::pair{t.shown.left() < work.left() - 1, "left"},
                                      std::pair{t.shown.right() > work.right() + 1, "right"},
                                      std::pair{t.shown.bottom() > work.bottom() + 1, "bottom"}})
        if (beyond) edges += std::string(edges.empty() ? "" : ", ") + edge;
      line = Owner(t.widget) + (t.shown.intersects(work) ? " has texts cut by" : " has texts beyond") +
             " the screen's work area (" + edges + ")";
    } else if (!t.cutBy.empty() && !OwnControl(t.widget)) {
      line = Said(t) + " is cut by the edge of " + t.cutBy;
    }
    if (!line.empty() && said.insert(line).second) out.push_back(line);
  }
  return out;
}

// Item views that the edge of what holds them cuts (a panel laid out wider
// than the window that shows it): their columns and frame end in mid air.
// A view inside a scrolling area scrolls into sight instead; one wholly
// beyond the edge is not shown at all.
inline std::vector<std::string> ViewsCutByEdges(QWidget& top) {
  std::vector<std::string> out;
  for (QAbstractItemView* v : top.findChildren<QAbstractItemView*>()) {
    if (qobject_cast<QHeaderView*>(v) || !Shown(v, &top) || v->width() <= 0 || v->height() <= 0) continue;
    QRect r(v->mapToGlobal(QPoint(0, 0)), v->size());
    for (const QWidget* c = v; !c->isWindow() && c->parentWidget(); c = c->parentWidget()) {
      const QWidget* p = c->parentWidget();
      if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()); area && area->viewport() == p)
        break;
      const QRect edge(p->mapToGlobal(QPoint(0, 0)), p->size());
      const QRect kept = r & edge;
      if (kept.isEmpty()) break;
      if (r.width() - kept.width() > 1 || r.height() - kept.height() > 1) {
        out.push_back(Name(v) + " is cut by the edge of " + window_texts_detail::Owner(p) + " (it reaches " +
                      std::to_string(std::max(r.width() - kept.width(), r.height() - kept.height())) +
                      " pixels past it)");
        break;
      }
      r = kept;
    }
  }
  return out;
}

}  // namespace zk::test
