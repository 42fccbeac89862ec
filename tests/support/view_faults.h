#pragma once
// What a user finds wrong in the views a window shows now: texts cut,
// elided to a stub or beside free room, controls over each other
// (clipped_texts.h), texts the program's own painted controls cut at their
// edge, and charts whose texts, balloons and reading boxes lie over each
// other or under lines and pictures (chart_marks.h). Each view is named by
// the caller; each fault comes as "VIEW: WHAT".
#include <QFontMetricsF>
#include <QWidget>
#include <string>
#include <vector>

#include "support/chart_marks.h"
#include "support/clipped_texts.h"
#include "support/paint_marks.h"
#include "ui/chart/chart_widget.h"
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

}  // namespace view_faults_detail

// The texts a control of the program's own paints beyond its edge or its
// clip, by more than a pixel.
inline std::vector<std::string> PaintedTextFaults(QWidget& top) {
  using namespace view_faults_detail;
  std::vector<std::string> out;
  QList<QWidget*> all = top.findChildren<QWidget*>();
  all.prepend(&top);
  for (QWidget* w : all) {
    if (!clipped_detail::Shown(w, &top) || w->width() <= 0 || w->height() <= 0 || !PaintsItself(w) || InChart(w))
      continue;
    const auto name = [w] {
      return w->objectName().isEmpty() ? std::string(w->metaObject()->className()) : w->objectName().toStdString();
    };
    // A LED meter paints from a picture of itself; its scale says where its
    // texts go.
    if (auto* led = qobject_cast<ui::TLedMatrix32*>(w)) {
      for (const auto& [r, text] : led->ScaleTexts())
        if (r.left() < -1 || r.right() > w->width())
          out.push_back(name() + " paints \"" + text.toStdString() + "\" cut by its edge");
      continue;
    }
    TPaintRecorder rec(w->size(), w->logicalDpiX(), w->logicalDpiY());
    w->render(&rec, QPoint(), QRegion(), QWidget::RenderFlags());
    const QRectF own(w->rect());
    for (const TPaintMark& m : rec.marks()) {
      if (m.kind != TPaintMark::Text) continue;
      const bool edge = !chart_marks_detail::Inside(m.rect, own, 1);
      if (!edge && !(m.clip && !chart_marks_detail::Inside(m.rect, *m.clip, 1))) continue;
      out.push_back(name() + " paints \"" + m.text.toStdString() + "\" cut by its " + (edge ? "edge" : "clip"));
    }
  }
  return out;
}

inline std::vector<std::string> ViewFaults(const std::vector<TViewRoot>& roots) {
  std::vector<std::string> out;
  for (const TViewRoot& r : roots) {
    if (!r.widget || !r.widget->isVisible()) continue;
    QWidget& w = *r.widget;
    for (const std::string& s : ClippedTexts(w, true)) out.push_back(r.name + ": cut " + s);
    for (const std::string& s : CutControlTexts(w)) out.push_back(r.name + ": cut " + s);
    for (const std::string& s : OverlappingControls(w)) out.push_back(r.name + ": " + s);
    for (const std::string& s : OverElidedTexts(w)) out.push_back(r.name + ": " + s);
    for (const std::string& s : PaintedTextFaults(w)) out.push_back(r.name + ": " + s);
    for (ui::ChartWidget* c : w.findChildren<ui::ChartWidget*>()) {
      if (!c->isVisible() || c->width() <= 0 || c->height() <= 0) continue;
      const std::string chart = c->objectName().isEmpty() ? std::string("chart") : c->objectName().toStdString();
      for (const std::string& f : ChartFaults(*c)) out.push_back(r.name + ": " + chart + ": " + f);
    }
  }
  return out;
}

}  // namespace zk::test
