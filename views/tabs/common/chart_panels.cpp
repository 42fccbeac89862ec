/*
 * Builds the side-panel sections shared by the spectrum and oscilloscope tabs and wires the marker
 * buttons. BuildZoomPanel and BuildMarkerPanel each lay their widgets out in a grid on the given
 * content widget. BuildMarkerPanel returns pointers to the widgets it creates, and
 * ConnectMarkerButtons needs them, so it must run after BuildMarkerPanel. The zoom buttons are not
 * returned, so they can only be reached through their tags.
 */
#include "views/tabs/common/chart_panels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "ui/chart/chart_widget.h"
#include "ui/chart/zoom_scroll_controls.h"
#include "ui/controls/category_panels.h"
#include "ui/control_walk.h"

namespace zk::views {

namespace {

// The minimum width is 24 px or the caption's width, whichever is larger. A tag is set only when
// it is non-zero, so the marker panel's buttons carry no tag.
QPushButton* button(QWidget* parent, const QString& name, const QString& text, int tag = 0) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setMinimumWidth(std::max(24, ui::ButtonCaptionWidth(*b)));
  if (tag) ui::SetTag(b, tag);
  return b;
}

QDoubleSpinBox* edit(QWidget* parent, const char* name, int decimals, double step, double lo, double hi) {
  auto* e = new QDoubleSpinBox(parent);
  e->setObjectName(name);
  e->setDecimals(decimals);
  e->setSingleStep(step);
  e->setRange(lo, hi);
  return e;
}

}  // namespace

// The grid has "Auto Fit" and the mode combo on rows 0 and 1, each spanning all three columns. Row
// 2 holds the three zoom buttons, and rows 3 and 4 hold the X and Y span labels with their "-" and
// "+" buttons.
TZoomPanel BuildZoomPanel(QWidget* content, const char* autoFitName, const char* modeName) {
  using ui::TCommInter;
  TZoomPanel z;
  auto* l = new QGridLayout(content);
  l->setContentsMargins(2, 0, 2, 2);
  z.autoFit = new QCheckBox("Auto Fit", content);
  z.autoFit->setObjectName(autoFitName);
  ui::SetTag(z.autoFit, TCommInter::kAutoFit);
  z.mode = new QComboBox(content);
  z.mode->setObjectName(modeName);
  z.mode->addItems({"Predefined", "Extremes"});
  ui::SetTag(z.mode, TCommInter::kZoomMode);
  l->addWidget(z.autoFit, 0, 0, 1, 3);
  l->addWidget(z.mode, 1, 0, 1, 3);
  l->addWidget(button(content, "btnZoomIn", "Zoom In", TCommInter::kZoomIn), 2, 0);
  l->addWidget(button(content, "btnCenter", "Center", TCommInter::kCentre), 2, 1);
  l->addWidget(button(content, "btnZoomOut", "Zoom Out", TCommInter::kZoomOut), 2, 2);
  auto* xs = new QLabel("X Span", content);
  xs->setObjectName("lbXSpan");
  l->addWidget(xs, 3, 0);
  l->addWidget(button(content, "btnSpanXM", "-", TCommInter::kSpanXMinus), 3, 1);
  l->addWidget(button(content, "btnSpanXP", "+", TCommInter::kSpanXPlus), 3, 2);
  auto* ys = new QLabel("Y Span", content);
  ys->setObjectName("lbYSpan");
  l->addWidget(ys, 4, 0);
  l->addWidget(button(content, "btnSpanYM", "-", TCommInter::kSpanYMinus), 4, 1);
  l->addWidget(button(content, "btnSpanYP", "+", TCommInter::kSpanYPlus), 4, 2);
  return z;
}

TMarkerPanel BuildMarkerPanel(QWidget* content, const TMarkerPanelSpec& s) {
  TMarkerPanel m;
  auto* l = new QGridLayout(content);
  l->setContentsMargins(2, 0, 2, 2);
  l->setHorizontalSpacing(2);
  int row = 0;
  // Each call fills the caller's out-references and moves the shared row counter on by two: the
  // checkbox row, then the value row. Without spec.snap, no snap combo is made and the snap
  // pointer keeps its null default. The snap index n - 1 preselects "Ch 1" for marker 1 and "Ch 2"
  // for marker 2.
  auto markerRows = [&](int n, const char* boxName, const char* snapName, double lo, double hi,
                        QCheckBox*& box, QComboBox*& snap, QDoubleSpinBox*& val, QPushButton*& minus,
                        QPushButton*& plus, QPushButton*& set) {
    const QString k = QString::number(n);
    box = new QCheckBox(k, content);
    box->setObjectName(boxName);
    box->setChecked(true);
    l->addWidget(box, row, 0);
    if (s.snap) {
      auto* cap = new QLabel("Snap to", content);
      cap->setObjectName("lbSnap" + k);
      snap = new QComboBox(content);
      snap->setObjectName(snapName);
      snap->addItems({"Ch 1", "Ch 2"});
      snap->setCurrentIndex(n - 1);
      l->addWidget(cap, row, 1);
      l->addWidget(snap, row, 2, 1, 2);
    }
    ++row;
    // The value edits' object names are fixed here rather than taken from the spec.
    val = edit(content, n == 1 ? "edMkr1Val" : "edMkr2Val", s.decimals, s.step, lo, hi);
    minus = button(content, "btnMkr" + k + "M", "-");
    plus = button(content, "btnMkr" + k + "P", "+");
    set = button(content, "btnMkr" + k + "Set", "Set");
    l->addWidget(val, row, 0, 1, 2);
    l->addWidget(minus, row, 2);
    l->addWidget(plus, row, 3);
    l->addWidget(set, row, 4);
    ++row;
  };
  markerRows(1, s.box1, s.snap1, s.min1, s.max1, m.box1, m.snap1, m.val1, m.minus1, m.plus1, m.set1);
  markerRows(2, s.box2, s.snap2, s.min2, s.max2, m.box2, m.snap2, m.val2, m.minus2, m.plus2, m.set2);
  // After both markers the row counter is 4, so "Manual Step" sits on row 4 and "Into View" on row
  // 5, spanning all five columns.
  auto* cap = new QLabel("Manual Step", content);
  cap->setObjectName("lbMkrStep");
  m.step = edit(content, "edMkrStep", s.decimals, s.step, s.stepMin, s.stepMax);
  m.step->setSuffix(s.stepSuffix);
  m.step->setValue(s.stepDefault);
  l->addWidget(cap, row, 0, 1, 2);
  l->addWidget(m.step, row, 2, 1, 3);
  ++row;
  m.intoView = button(content, "btnMkrInView", "Into View");
  l->addWidget(m.intoView, row, 0, 1, 5);
  return m;
}

// Every button and edit pointer in the panel must be non-null, as BuildMarkerPanel leaves them.
// The handlers use the chart by reference and the tools and edits by pointer, so all of these must
// outlive the connections. The chart is the connections' context, so they end when the chart is
// destroyed.
void ConnectMarkerButtons(const TMarkerPanel& m, ui::ChartWidget& chart, ui::CursorTool& tool1,
                          ui::CursorTool& tool2) {
  auto wire = [&](QPushButton* b, ui::CursorTool* tool, QDoubleSpinBox* val, int dir) {
    QObject::connect(b, &QPushButton::clicked, &chart, [&chart, tool, val, step = m.step, dir] {
      // When dir is 0 ("Set"), the marker goes to the edit's value. Otherwise it moves by dir
      // steps: at x 10.000 with step 0.5, "+" gives 10.5 and "-" gives 9.5. The y position is
      // kept.
      const double x = dir == 0 ? val->value() : tool->xValue() + dir * step->value();
      tool->setPosition(x, tool->yValue());
      chart.invalidate();
    });
  };
  wire(m.minus1, &tool1, m.val1, -1);
  wire(m.plus1, &tool1, m.val1, 1);
  wire(m.set1, &tool1, m.val1, 0);
  wire(m.minus2, &tool2, m.val2, -1);
  wire(m.plus2, &tool2, m.val2, 1);
  wire(m.set2, &tool2, m.val2, 0);
}

}  // namespace zk::views
