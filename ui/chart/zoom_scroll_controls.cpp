/*
 * Ties the chart to its zoom and scroll controls: spring-loaded scroll bars along the chart's
 * right and bottom edges that pan the axes, and zoom buttons, an auto-fit check box and a
 * zoom-mode combo found by tag in a container. Every zoom or pan, whether from the mouse, the bars
 * or the buttons, is kept inside the bounds given to SetZoomBounds. A pan that would leave them is
 * refused, or the axes are clamped after the change. Any manual change unticks auto-fit, whose
 * toggled signal then reports it. Each bar rests at kBarRest and pans by how far it has moved
 * since its last value.
 */
#include "ui/chart/zoom_scroll_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>

#include "ui/chart/chart_widget.h"
#include "ui/control_walk.h"

namespace zk::ui {

// The chart is the QObject parent, so this object goes when the chart goes. The bars are made here
// in every case; the controls are wired only when zoomContainer is given.
TCommInter::TCommInter(ChartWidget* chart, QWidget* zoomContainer, bool horizontalBar, bool verticalBar)
    : QObject(chart), chart_(chart) {
  // Auto-fit is turned off before the axes are pulled back inside the bounds, and only then is
  // zoomed emitted.
  connect(chart_, &ChartWidget::userZoomed, this, [this] {
    untick();
    ClampAxes();
    emit zoomed();
  });
  connect(chart_, &ChartWidget::userScrolled, this, [this] {
    untick();
    ClampAxes();
    emit scrolled();
  });
  // Refuses a mouse pan whose new range would cross the bounds on either side; the left axis is
  // checked against Bottom and Top.
  connect(chart_, &ChartWidget::allowScroll, this,
          [this](ChartAxis* axis, double min, double max, bool* allow) {
            if (axis == &chart_->bottomAxis()) {
              if (bounds_.Left > min || max > bounds_.Right) *allow = false;
            } else if (bounds_.Bottom > min || max > bounds_.Top) {
              *allow = false;
            }
          });

  auto makeBar = [this](Qt::Orientation o) {
    auto* bar = new QScrollBar(o, chart_);
    bar->setObjectName(o == Qt::Horizontal ? QStringLiteral("chartScrollH") : QStringLiteral("chartScrollV"));
    // Qt's range counts thumb positions: 0 .. 100 - page.
    bar->setRange(0, kBarRange - kBarPage);
    bar->setPageStep(kBarPage);
    bar->setSingleStep(1);
    bar->setValue(kBarRest);
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int v) { onBarValue(bar, v); });
    connect(bar, &QScrollBar::sliderReleased, this, [this, bar] { restBar(bar); });
    bar->show();
    return bar;
  };
  // The bars are children laid over the chart's edges, so the margins grow by each bar's thickness
  // to keep the plot clear of them.
  QMargins m = chart_->chartMargins();
  if (verticalBar) {
    vbar_ = makeBar(Qt::Vertical);
    m.setRight(m.right() + vbar_->sizeHint().width());
  }
  if (horizontalBar) {
    hbar_ = makeBar(Qt::Horizontal);
    m.setBottom(m.bottom() + hbar_->sizeHint().height());
  }
  if (hbar_ || vbar_) {
    chart_->setChartMargins(m);
    chart_->installEventFilter(this);
    placeBars();
  }

  if (!zoomContainer) return;
  if (auto* box = qobject_cast<QCheckBox*>(FindControlByTag(kAutoFit, zoomContainer))) {
    autoFit_ = box;
    connect(box, &QCheckBox::toggled, this, [this](bool on) { onAutoFit(on); });
  }
  if (auto* combo = qobject_cast<QComboBox*>(FindControlByTag(kZoomMode, zoomContainer))) {
    zoomMode_ = combo;
    connect(combo, &QComboBox::currentIndexChanged, this, [this](int i) { onZoomMode(i); });
  }
  // Each tag from kZoomIn through kSpanYPlus that names a button is wired; onButton ignores any
  // tag it has no case for.
  for (int tag = kZoomIn; tag <= kSpanYPlus; ++tag) {
    QWidget* w = FindControlByTag(tag, zoomContainer);
    // Push and tool buttons only: a check or radio box under a button's tag
    // is something else.
    if (!qobject_cast<QPushButton*>(w) && !qobject_cast<QToolButton*>(w)) continue;
    connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, this,
            [this, tag] { onButton(tag); });
  }
  // setChecked(true) on a box that is already checked emits no toggled, so onAutoFit is called
  // directly here; otherwise the toggle calls it. Either way one initial fit runs.
  if (autoFit_) {
    if (autoFit_->isChecked())
      onAutoFit(true);
    else
      autoFit_->setChecked(true);
  }
}

bool TCommInter::eventFilter(QObject* o, QEvent* e) {
  // The bars are moved to the new edges, and the event is still passed on.
  if (o == chart_ && e->type() == QEvent::Resize) placeBars();
  return QObject::eventFilter(o, e);
}

void TCommInter::placeBars() {
  const int w = chart_->width(), h = chart_->height();
  const int vw = vbar_ ? vbar_->sizeHint().width() : 0, hh = hbar_ ? hbar_->sizeHint().height() : 0;
  // Each bar stops short of the other's thickness so that the two do not overlap in the
  // bottom-right corner.
  if (vbar_) vbar_->setGeometry(w - vw, 0, vw, h - hh);
  if (hbar_) hbar_->setGeometry(0, h - hh, w - vw, hh);
}

void TCommInter::SetZoomBounds(const TZoomBounds& b) {
  bounds_ = b;
  ClampAxes();
}

// Each end is pulled in on its own. setMinMax also turns the axis's automatic range off, but only
// on an axis that was out of bounds.
void TCommInter::ClampAxes() {
  ChartAxis& x = chart_->bottomAxis();
  ChartAxis& y = chart_->leftAxis();
  if (x.minimum() < bounds_.Left) x.setMinMax(bounds_.Left, x.maximum());
  if (x.maximum() > bounds_.Right) x.setMinMax(x.minimum(), bounds_.Right);
  if (y.minimum() < bounds_.Bottom) y.setMinMax(bounds_.Bottom, y.maximum());
  if (y.maximum() > bounds_.Top) y.setMinMax(y.minimum(), bounds_.Top);
}

TMinMaxMode TCommInter::mode() const {
  // Combo index 1 picks extremes; any other index, or no combo at all, picks the predefined range.
  return zoomMode_ && zoomMode_->currentIndex() == 1 ? TMinMaxMode::mmmExtremes : TMinMaxMode::mmmPredefined;
}

void TCommInter::untick() {
  // Its toggled signal carries the change on to onAutoFit and the view.
  if (autoFit_ && autoFit_->isChecked()) autoFit_->setChecked(false);
}

void TCommInter::onAutoFit(bool checked) {
  // The fit runs only when the box is checked and both the signal and the combo exist; unticking
  // only reports the change.
  if (checked && signal_ && zoomMode_) {
    signal_->AutoZoom(*chart_, mode(), 0, 0.1, kNoScale);
    ClampAxes();
  }
  emit autoFitChanged(checked);
}

void TCommInter::onZoomMode(int index) {
  if (autoFit_ && autoFit_->isChecked() && signal_) {
    signal_->AutoZoom(*chart_, mode(), 0, 0.1, kNoScale);
    ClampAxes();
  }
  emit zoomModeChanged(index);
}

void TCommInter::onButton(int tag) {
  switch (tag) {
    case kZoomIn:
      TCustomSignal::Zoom(*chart_, -0.1);
      break;  // stays inside the bounds
    case kCentre:
      if (signal_ && zoomMode_) {
        signal_->AutoCenter(*chart_, mode(), kNoScale);
        ClampAxes();
      }
      break;
    case kZoomOut:
      TCustomSignal::Zoom(*chart_, 0.1);
      ClampAxes();
      break;
    case kSpanXMinus:
      TCustomSignal::Span(*chart_, -0.1, 0);
      break;
    case kSpanXPlus:
      TCustomSignal::Span(*chart_, 0.1, 0);
      break;
    case kSpanYMinus:
      TCustomSignal::Span(*chart_, 0, -0.1);
      break;
    case kSpanYPlus:
      TCustomSignal::Span(*chart_, 0, 0.1);
      break;
    default:
      return;
  }
  // The span tags clamp here, after the switch; zoom-in never clamps.
  if (tag >= kSpanXMinus) ClampAxes();
  untick();
  emit buttonClicked(tag);
}

void TCommInter::onBarValue(QScrollBar* bar, int value) {
  if (resting_) return;
  // Movement is measured from the bar's last value, which restBar resets to kBarRest.
  int& last = bar == hbar_ ? hpos_ : vpos_;
  const int c = last;
  last = value;
  // Half the bar's travel pans by one visible span.
  const double h = (bar->maximum() - bar->minimum() + bar->pageStep()) / 2;
  bool applied = false;
  if (bar == hbar_) {
    ChartAxis& a = chart_->bottomAxis();
    const double s = (a.maximum() - a.minimum()) * (value - c) / h;
    const double lo = a.minimum() - s, hi = a.maximum() - s;
    // A shift that would leave the bounds is dropped whole rather than cut short, but the last
    // value above is still updated.
    if (lo >= bounds_.Left && hi <= bounds_.Right) {
      a.setMinMax(lo, hi);
      applied = true;
    }
  } else {
    ChartAxis& a = chart_->leftAxis();
    const double s = (a.maximum() - a.minimum()) * (value - c) / h;
    const double lo = a.minimum() + s, hi = a.maximum() + s;
    if (lo >= bounds_.Bottom && hi <= bounds_.Top) {
      a.setMinMax(lo, hi);
      applied = true;
    }
  }
  if (applied && value != c) {
    untick();
    emit scrolled();
  }
  // Arrow and page clicks (and values set from code) spring back at once;
  // a dragged thumb springs back when let go.
  if (!bar->isSliderDown()) restBar(bar);
}

void TCommInter::restBar(QScrollBar* bar) {
  // resting_ keeps the valueChanged that setValue fires from panning the axis back.
  resting_ = true;
  bar->setValue(kBarRest);
  resting_ = false;
  (bar == hbar_ ? hpos_ : vpos_) = kBarRest;
}

}  // namespace zk::ui
