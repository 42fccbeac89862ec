/*
 * Lays out, hit-tests and draws a two-thumb range slider. Free functions map values to pixels and
 * build a RangeGeometry (track, selected block, both thumbs) from the widget size and values.
 * TRangeSelector caches that geometry in geo_ together with the size it was built for, and
 * rebuilds it on every value change, on resize, or when Geometry() sees a new size. Mouse events
 * turn hit-test results into states, and drags turn pixel moves back into value changes. Painting
 * goes into a back buffer pixmap, which paintEvent then copies to the widget.
 */
#include "ui/controls/range_selector.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <cmath>

namespace zk::ui {

namespace {

// Halves round to even, as the stored layouts were computed.
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

// A NaN or infinite span fails isfinite, and a widget no wider than one thumb leaves no room.
// Either way the divisions below would be by zero or meaningless.
bool RangeMappable(double min, double max, int width, int thumbWidth) {
  return max != min && std::isfinite(max - min) && width > thumbWidth;
}

double RangeValueToPixel(double v, double min, double max, int width, int thumbWidth) {
  // thumbWidth / 2 is integer division, so a 12 or 13 pixel thumb both put the left end at 6.
  const double left = thumbWidth / 2;
  if (!RangeMappable(min, max, width, thumbWidth)) return left;
  // Values are not clamped, so v outside min..max maps beyond the track. Example: min 0, max 100,
  // width 212, thumb 12, v 20 gives 6 + 200*20/100 = 46.
  return left + (width - thumbWidth) * (v - min) / (max - min);
}

double RangePixelToDelta(int dx, double min, double max, int width, int thumbWidth) {
  if (!RangeMappable(min, max, width, thumbWidth)) return 0;
  // The inverse scale of RangeValueToPixel: with the numbers above, a 10 pixel move is 10*100/200
  // = 5.
  return dx * (max - min) / (width - thumbWidth);
}

RangeGeometry RangeSelectorGeometry(QSize size, QSize thumb, double min, double max, double selStart,
                                    double selEnd) {
  const int W = size.width(), H = size.height(), tw = thumb.width(), th = thumb.height();
  const double x1 = RangeValueToPixel(selStart, min, max, W, tw);
  const double x2 = RangeValueToPixel(selEnd, min, max, W, tw);
  RangeGeometry g;
  // The track runs from thumb centre to thumb centre and leaves th+2 rows above and below for the
  // thumbs. With a height of 48 and th 20, it spans rows 22 to 26.
  g.track = {tw / 2, th + 2, W - tw / 2, H - th - 2};
  g.sel = {RoundEven(x1), g.track.top, RoundEven(x2), g.track.bottom};
  // tw / 2.0 is floating here, unlike the track, so an odd thumb width gives a half that rounds to
  // even. With x1 46 and tw 12, l1 is 40 and thumb1 spans 40..52.
  const int l1 = RoundEven(x1 - tw / 2.0), l2 = RoundEven(x2 - tw / 2.0);
  g.thumb1 = {l1, 0, l1 + tw, th};
  g.thumb2 = {l2, H - th, l2 + tw, H};
  return g;
}

// Thumbs are tested before the block, since the block reaches the thumb centres and edges count as
// inside; thumb1 wins over thumb2 where they overlap.
TRangeSelectorState RangeHitTest(const RangeGeometry& g, QPoint p, bool enabled, bool leftDown) {
  if (!enabled) return rssDisabled;
  if (g.thumb1.contains(p.x(), p.y())) return leftDown ? rssThumb1Down : rssThumb1Hover;
  if (g.thumb2.contains(p.x(), p.y())) return leftDown ? rssThumb2Down : rssThumb2Hover;
  if (g.sel.contains(p.x(), p.y())) return leftDown ? rssBlockDown : rssBlockHover;
  return rssNormal;
}

// Example: with thumb right 52 and text width 30 in 200, the label goes at 56. With thumb right
// 180, 184+30 passes 200, so it goes at thumb.left-34.
int RangeLabelLeft(const RangeRect& thumb, int textWidth, int clientWidth) {
  const int right = thumb.right + 4;
  if (right + textWidth > clientWidth) return thumb.left - textWidth - 4;
  return right;
}

TRangeSelector::TRangeSelector(QWidget* parent) : QWidget(parent) {
  // Mouse tracking delivers moves with no button held, which the hover states need.
  setMouseTracking(true);
  // PaintBuffer fills the whole buffer with the window colour, so Qt need not clear the background
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  Recompute();
}

// The geometry is rebuilt before repainting and before OnChange, so a handler that reads
// Geometry() sees the new positions.
void TRangeSelector::Changed() {
  Recompute();
  update();
  if (OnChange) OnChange(this);
}

void TRangeSelector::SetMin(double v) {
  // Equal values return early so OnChange fires only for real changes.
  if (v == min_) return;
  min_ = v;
  Changed();
}

void TRangeSelector::SetMax(double v) {
  if (v == max_) return;
  max_ = v;
  Changed();
}

void TRangeSelector::SetSelStart(double v) {
  // NaN fails every comparison, so without isnan it would pass the range checks. Example: with
  // 20..80, SetSelStart(90) sets both ends to 90.
  if (v == selStart_ || v < min_ || v > max_ || std::isnan(v)) return;
  selStart_ = v;
  if (v > selEnd_) selEnd_ = v;
  Changed();
}

void TRangeSelector::SetSelEnd(double v) {
  // Setting below selStart_ pulls the start down too, so the selection never inverts.
  if (v == selEnd_ || v < min_ || v > max_ || std::isnan(v)) return;
  selEnd_ = v;
  if (v < selStart_) selStart_ = v;
  Changed();
}

void TRangeSelector::SetStartOn(bool on) {
  if (on == startOn_) return;
  startOn_ = on;
  Changed();
}

void TRangeSelector::SetEndOn(bool on) {
  if (on == endOn_) return;
  endOn_ = on;
  Changed();
}

void TRangeSelector::SetShowLabels(bool on) {
  if (on == showLabels_) return;
  showLabels_ = on;
  // Labels are not part of the selection or limits, so no OnChange is fired.
  Recompute();
  update();
}

void TRangeSelector::SetLabel(int i, const QString& s) {
  // i indexes labels_ as start on, start off, end on, end off; only the four named setters call
  // this, with 0 to 3.
  if (labels_[i] == s) return;
  labels_[i] = s;
  Recompute();
  update();
}

void TRangeSelector::Recompute() {
  geo_ = RangeSelectorGeometry(size(), kRangeThumbSize, min_, max_, selStart_, selEnd_);
  // geoSize_ records which size geo_ belongs to, so Geometry() can tell when it is stale.
  geoSize_ = size();
}

const RangeGeometry& TRangeSelector::Geometry() const {
  // Recompute is not const, hence the cast; it only refreshes the cached geometry.
  if (geoSize_ != size()) const_cast<TRangeSelector*>(this)->Recompute();
  return geo_;
}

void TRangeSelector::SetState(TRangeSelectorState s) {
  // An unchanged state causes no repaint, so mouse moves within one region do not redraw.
  if (s == state_) return;
  state_ = s;
  update();
}

void TRangeSelector::resizeEvent(QResizeEvent* e) {
  Recompute();
  QWidget::resizeEvent(e);
}

void TRangeSelector::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) {
    // Enabling or disabling drops any hover or drag state.
    state_ = isEnabled() ? rssNormal : rssDisabled;
    update();
  }
  QWidget::changeEvent(e);
}

void TRangeSelector::mousePressEvent(QMouseEvent* e) {
  // Only the call from mouseDoubleClickEvent finds the flag set. It clears it and returns, so the
  // double click sets neither down_ nor a Down state.
  if (dblClicked_) {
    dblClicked_ = false;
    return;
  }
  // Only the left button counts as held; other buttons hit-test as hover.
  down_ = e->button() == Qt::LeftButton;
  const QPoint p = e->position().toPoint();
  SetState(RangeHitTest(Geometry(), p, isEnabled(), down_));
  prevX_ = p.x();
  prevY_ = p.y();
}

void TRangeSelector::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  // prevX_ is -1 only before the first press or move, so that event moves nothing.
  const double d =
      prevX_ < 0 ? 0 : RangePixelToDelta(p.x() - prevX_, min_, max_, width(), kRangeThumbSize.width());
  switch (state_) {
    case rssThumb1Down:
      // SetSelStart rejects values outside Min..Max, so a drag past an end leaves the thumb at its
      // last accepted value. Example: selStart 95, max 100, d 10 gives 105, which is ignored.
      if (d != 0) SetSelStart(selStart_ + d);
      break;
    case rssThumb2Down:
      if (d != 0) SetSelEnd(selEnd_ + d);
      break;
    case rssBlockDown: {
      // The block moves whole or not at all.
      const double a = selStart_ + d, b = selEnd_ + d;
      // Both ends are assigned directly rather than through the setters: a setter could drag the
      // other end along, and this way OnChange fires once.
      if (d != 0 && a >= min_ && a <= max_ && b >= min_ && b <= max_) {
        selStart_ = a;
        selEnd_ = b;
        Changed();
      }
      break;
    }
    default:
      // Not dragging: the hover state follows the mouse.
      SetState(RangeHitTest(Geometry(), p, isEnabled(), down_));
  }
  // The last position advances even when a move was rejected, so rejected pixels are dropped, not
  // saved up.
  prevX_ = p.x();
  prevY_ = p.y();
}

void TRangeSelector::mouseReleaseEvent(QMouseEvent* e) {
  down_ = false;
  // Ends any drag; the state falls back to the hover state under the pointer.
  SetState(RangeHitTest(Geometry(), e->position().toPoint(), isEnabled(), false));
}

void TRangeSelector::mouseDoubleClickEvent(QMouseEvent* e) {
  dblClicked_ = true;
  // After the first click's release the state is normally a hover state; a held thumb is toggled
  // as well.
  if (state_ == rssThumb1Hover || state_ == rssThumb1Down) {
    startOn_ = !startOn_;
    Changed();
  } else if (state_ == rssThumb2Hover || state_ == rssThumb2Down) {
    endOn_ = !endOn_;
    Changed();
  }
  // The press that comes with the double click starts no drag.
  mousePressEvent(e);
}

void TRangeSelector::leaveEvent(QEvent* e) {
  // While the button is held, Qt keeps sending moves to this widget, so the Down state is kept and
  // the drag continues outside.
  if (!down_) SetState(isEnabled() ? rssNormal : rssDisabled);
  QWidget::leaveEvent(e);
}

QRect TRangeSelector::LabelRect(bool start) const {
  if (!showLabels_) return {};
  // The shown text depends on the end's switch: its on label or its off label.
  const QString& text = start ? (startOn_ ? labels_[0] : labels_[1]) : (endOn_ ? labels_[2] : labels_[3]);
  const QFontMetrics fm(font());
  const int w = fm.horizontalAdvance(text), h = fm.height();
  const RangeRect& thumb = start ? Geometry().thumb1 : Geometry().thumb2;
  const int left = RangeLabelLeft(thumb, w, width());
  // The start label lines up with the top of the upper thumb, the end label with the bottom of the
  // lower one.
  const int top = start ? thumb.top : thumb.bottom - h;
  return QRect(left, top, w, h);
}

QRect TRangeSelector::StartLabelRect() const { return LabelRect(true); }
QRect TRangeSelector::EndLabelRect() const { return LabelRect(false); }

void TRangeSelector::PaintBuffer() {
  // Called for its refresh of geo_, which the code below reads directly.
  Geometry();
  // The buffer is sized in device pixels and reallocated only when the size or pixel ratio
  // changes.
  if (buffer_.size() != size() * devicePixelRatioF()) {
    buffer_ = QPixmap(size() * devicePixelRatioF());
    buffer_.setDevicePixelRatio(devicePixelRatioF());
  }
  const QPalette& pal = palette();
  buffer_.fill(pal.color(QPalette::Window));
  QPainter p(&buffer_);
  QStyle* st = style();
  const bool enabled = isEnabled();

  QStyleOptionFrame track;
  track.initFrom(this);
  track.rect = geo_.track.toQRect();
  track.state |= QStyle::State_Sunken;
  track.lineWidth = 1;
  track.midLineWidth = 0;
  st->drawPrimitive(QStyle::PE_Frame, &track, &p, this);

  // The style's button panel with its arrow; hover gets a frame in the
  // highlight colour, since not every style shows hover on a bare panel.
  auto thumb = [&](const RangeRect& r, bool hover, bool down, QStyle::PrimitiveElement arrow) {
    QStyleOptionButton b;
    b.initFrom(this);
    b.rect = r.toQRect();
    // initFrom copies the widget's hover and focus; these are cleared so each thumb shows only its
    // own state.
    b.state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus);
    if (!enabled) b.state &= ~QStyle::State_Enabled;
    if (enabled && hover) b.state |= QStyle::State_MouseOver;
    b.state |= down && enabled ? QStyle::State_Sunken : QStyle::State_Raised;
    st->drawPrimitive(QStyle::PE_PanelButtonCommand, &b, &p, this);
    if (enabled && hover) {
      p.setPen(pal.color(QPalette::Highlight));
      p.setBrush(Qt::NoBrush);
      p.drawRect(b.rect.adjusted(0, 0, -1, -1));
    }
    QStyleOption a = b;
    a.rect = b.rect.adjusted(2, 3, -2, -3);
    // The arrow shifts a pixel down and right while pressed, following the sunken panel.
    if (down && enabled) a.rect.translate(1, 1);
    st->drawPrimitive(arrow, &a, &p, this);
  };
  // The block: the selection in the highlight colour, lighter under the
  // mouse, darker while held, grey when disabled.
  if (geo_.sel.width() > 0) {
    const QRect block = geo_.sel.toQRect();
    QColor fill = pal.color(QPalette::Highlight);
    if (!enabled)
      fill = pal.color(QPalette::Disabled, QPalette::Mid);
    else if (state_ == rssBlockDown)
      fill = fill.darker(130);
    else if (state_ == rssBlockHover)
      fill = fill.lighter(130);
    p.fillRect(block, fill);
    p.setPen(enabled ? pal.color(QPalette::Shadow) : pal.color(QPalette::Disabled, QPalette::Dark));
    p.setBrush(Qt::NoBrush);
    // The -1 keeps the 1-pixel outline inside the block, since drawRect extends one pixel right
    // and down.
    p.drawRect(block.adjusted(0, 0, -1, -1));
  }
  thumb(geo_.thumb1, state_ == rssThumb1Hover, state_ == rssThumb1Down, QStyle::PE_IndicatorArrowDown);
  thumb(geo_.thumb2, state_ == rssThumb2Hover, state_ == rssThumb2Down, QStyle::PE_IndicatorArrowUp);

  if (showLabels_) {
    p.setFont(font());
    const QColor off = pal.color(QPalette::WindowText);
    const QColor green(0x00, 0x80, 0x00), red(0xFF, 0x00, 0x00);
    // Green for on, red for off, the plain text colour when disabled.
    p.setPen(!enabled ? off : startOn_ ? green : red);
    p.drawText(StartLabelRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
               startOn_ ? labels_[0] : labels_[1]);
    p.setPen(!enabled ? off : endOn_ ? green : red);
    p.drawText(EndLabelRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
               endOn_ ? labels_[2] : labels_[3]);
  }
}

void TRangeSelector::paintEvent(QPaintEvent*) {
  PaintBuffer();
  QPainter p(this);
  // The buffer carries the device pixel ratio, so drawing it at 0,0 covers the widget in logical
  // pixels.
  p.drawPixmap(0, 0, buffer_);
}

}  // namespace zk::ui
