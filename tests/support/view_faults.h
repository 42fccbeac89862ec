#pragma once
// What a user finds wrong in the views a window shows now: texts cut,
// elided to a stub or beside free room, controls over each other
// (clipped_texts.h), texts the program's own painted controls cut at their
// edge or at the edge of what holds them, balloons over the controls of
// their window, and charts whose texts, balloons and reading boxes lie over
// each other or under lines and pictures, and traces that hardly show on
// their background (chart_marks.h). Each view is
// named by the caller; each fault comes as "VIEW: WHAT".
#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QRegion>
#include <QWidget>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/chart_marks.h"
#include "support/clipped_texts.h"
#include "support/paint_marks.h"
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

inline std::string Name(const QWidget* w) {
  return w->objectName().isEmpty() ? std::string(w->metaObject()->className()) : w->objectName().toStdString();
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

// The texts a control draws into a picture of its own before it paints the
// picture (a recording of its drawing sees only the picture): where they go
// in its pixels, and what they say. The caller knows such controls; none
// for any other.
using TPictureTexts = std::function<std::vector<std::pair<QRectF, QString>>(const QWidget&)>;

// The texts a control of the program's own paints beyond its edge, its
// clip or the edge of a parent that shows only part of it, by more than a
// pixel.
inline std::vector<std::string> PaintedTextFaults(QWidget& top, const TPictureTexts& pictureTexts = {}) {
  using namespace view_faults_detail;
  std::vector<std::string> out;
  QList<QWidget*> all = top.findChildren<QWidget*>();
  all.prepend(&top);
  for (QWidget* w : all) {
    if (!clipped_detail::Shown(w, &top) || w->width() <= 0 || w->height() <= 0 || InChart(w)) continue;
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
      if (!clipped_detail::Shown(w, &window) || w->isWindow() || !clipped_detail::IsControl(w)) continue;
      bool inBalloon = false;
      for (const QWidget* p = w; p && !inBalloon; p = p->parentWidget()) inBalloon = p == b;
      if (inBalloon) continue;
      const QRect over = shape.intersected(QRect(w->mapToGlobal(QPoint(0, 0)), w->size())).boundingRect();
      if (over.width() >= 3 && over.height() >= 3)
        out.push_back("balloon \"" + said.join(' ').toStdString() + "\" lies over " + clipped_detail::Name(w) + " (" +
                      std::to_string(over.width()) + "x" + std::to_string(over.height()) + ")");
    }
  }
  return out;
}

inline std::vector<std::string> ViewFaults(const std::vector<TViewRoot>& roots,
                                           const TPictureTexts& pictureTexts = {}) {
  std::vector<std::string> out;
  for (const TViewRoot& r : roots) {
    if (!r.widget || !r.widget->isVisible()) continue;
    QWidget& w = *r.widget;
    for (const std::string& s : ClippedTexts(w, true)) out.push_back(r.name + ": cut " + s);
    for (const std::string& s : CutControlTexts(w)) out.push_back(r.name + ": cut " + s);
    for (const std::string& s : OverlappingControls(w)) out.push_back(r.name + ": " + s);
    for (const std::string& s : OverElidedTexts(w)) out.push_back(r.name + ": " + s);
    for (const std::string& s : PaintedTextFaults(w, pictureTexts)) out.push_back(r.name + ": " + s);
    for (const std::string& s : BalloonFaults(w)) out.push_back(r.name + ": " + s);
    for (ui::ChartWidget* c : w.findChildren<ui::ChartWidget*>()) {
      if (!c->isVisible() || c->width() <= 0 || c->height() <= 0) continue;
      const std::string chart = c->objectName().isEmpty() ? std::string("chart") : c->objectName().toStdString();
      for (const std::string& f : ChartFaults(*c)) out.push_back(r.name + ": " + chart + ": " + f);
    }
  }
  return out;
}

}  // namespace zk::test
