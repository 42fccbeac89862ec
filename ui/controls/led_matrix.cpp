/*
 * Implements the LED level meter. Every setter raises one of three dirty flags: scale layout,
 * colour shades, or back buffer. Each also asks for a repaint, and Buffer() rebuilds only what is
 * flagged before drawing. A reading flows from SetValue through CellOf into SetPosition, which
 * rewrites the lit flags and keeps the peak hold. The scale itself is laid out by LayoutLedScale,
 * which is given callbacks that map values to cells, format labels and measure text in the
 * widget's font.
 */
#include "ui/controls/led_matrix.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/delphi_format.h"
#include "ui/controls/led_scale.h"
#include "ui/qcolor.h"

namespace zk::ui {

namespace {

// Base colour of cells below the first colour range.
constexpr TColor kLime = 0x00FF00;
// Replaces every cell and peak colour while the control is disabled.
constexpr TColor kDisabled = 0xAAAAAA;

// Only the low 24 bits are converted; the luminance drops by `by`, floored at 0, while hue and
// saturation stay.
TColor LowerLuminance(TColor c, int by) {
  const HLS h = ColorRGBToHLS(c & 0xFFFFFFu);
  return ColorHLSToRGB(h.hue, std::max(0, h.lum - by), h.sat);
}

int Ceil(double v) { return static_cast<int>(std::ceil(v)); }

// How far a text reaches across: its advance, or further where its last
// glyph reaches past it ("LKFS").
int TextWidth(const QFontMetrics& fm, const QString& t) {
  return std::max(fm.horizontalAdvance(t), fm.boundingRect(t).right() + 1);
}

}  // namespace

TLedMatrix32::TLedMatrix32(QWidget* parent) : QWidget(parent), color_(clBtnFace), cells_(64, 0) {
  resize(14, 100);
  peakTimer_ = new QTimer(this);
  peakTimer_->setObjectName(QStringLiteral("PeakHoldTimer"));
  peakTimer_->setTimerType(Qt::PreciseTimer);  // the hold is timed in whole milliseconds
  peakTimer_->setInterval(peakHoldTime_);
  connect(peakTimer_, &QTimer::timeout, this, &TLedMatrix32::PeakHoldExpired);
  SetPosition(-1);  // lights cell 0, as the stored position 0 does on load
}

// Stopping and disconnecting first means no timeout can reach PeakHoldExpired while the widget is
// being torn down.
TLedMatrix32::~TLedMatrix32() {
  peakTimer_->stop();
  disconnect(peakTimer_, nullptr, this, nullptr);
}

bool TLedMatrix32::Enabled() const { return !testAttribute(Qt::WA_Disabled); }

// Three levels of invalidation: InvalidateScale and InvalidateColors each also mark the buffer, so
// one repaint rebuilds everything that is stale.
void TLedMatrix32::Invalidate() {
  bufferDirty_ = true;
  update();
}

void TLedMatrix32::InvalidateScale() {
  scaleDirty_ = true;
  Invalidate();
}

void TLedMatrix32::InvalidateColors() {
  shadesDirty_ = true;
  Invalidate();
}

// Each generated setter returns early on an equal value, so re-setting a property never repaints.
// PeakHoldTime stores its raw value but gives the timer at least 0.
#define ZK_LED_SETTER(Name, field, ...)   \
  void TLedMatrix32::Set##Name(decltype(field) v) { \
    if (field == v) return;               \
    field = v;                            \
    __VA_ARGS__;                          \
  }

ZK_LED_SETTER(Color, color_, Invalidate())
ZK_LED_SETTER(GridColor, gridColor_, Invalidate())
ZK_LED_SETTER(Gutter, gutter_, InvalidateScale())
ZK_LED_SETTER(ShowScale, showScale_, InvalidateScale())
ZK_LED_SETTER(ShowMiddle, showMiddle_, InvalidateScale())
ZK_LED_SETTER(ShowMiddleUnits, showMiddleUnits_, InvalidateScale())
ZK_LED_SETTER(ExactSize, exactSize_, InvalidateScale())
ZK_LED_SETTER(CellWidth, cellWidth_, InvalidateScale())
ZK_LED_SETTER(CellHeight, cellHeight_, InvalidateScale())
ZK_LED_SETTER(Vertical, vertical_, InvalidateScale())
ZK_LED_SETTER(ColorFader, colorFader_, InvalidateColors())
ZK_LED_SETTER(ScaleLineSize, scaleLineSize_, InvalidateScale())
ZK_LED_SETTER(LightOnlyValue, lightOnlyValue_, Invalidate())
ZK_LED_SETTER(IndividualPeakMinColor, indPeakMin_, Invalidate())
ZK_LED_SETTER(IndividualPeakMaxColor, indPeakMax_, Invalidate())
ZK_LED_SETTER(PeakMinColor, peakMinColor_, Invalidate())
ZK_LED_SETTER(PeakMaxColor, peakMaxColor_, Invalidate())
ZK_LED_SETTER(PeakHoldTime, peakHoldTime_, peakTimer_->setInterval(std::max(0, peakHoldTime_)))
#undef ZK_LED_SETTER

void TLedMatrix32::SetValueFormat(const QString& f) {
  if (valueFormat_ == f) return;
  valueFormat_ = f;
  InvalidateScale();
}

// The layout is marked stale either way, but a repaint is requested only while the scale is shown.
void TLedMatrix32::SetUnits(const QString& u) {
  if (units_ == u) return;
  units_ = u;
  scaleDirty_ = true;
  if (showScale_) Invalidate();
}

// Either way the flag switches, any held peak is dropped and the timer stopped, so no stale hold
// survives the change.
void TLedMatrix32::SetPeakHoldCalc(bool on) {
  if (peakHoldCalc_ == on) return;
  peakHoldCalc_ = on;
  PeakHoldExpired();
  Invalidate();
}

TColor TLedMatrix32::PeakMinColor() const { return Enabled() ? peakMinColor_ : kDisabled; }
TColor TLedMatrix32::PeakMaxColor() const { return Enabled() ? peakMaxColor_ : kDisabled; }

// With Max equal to Min, it returns numCells_ instead of dividing by zero.
double TLedMatrix32::VPP() const { return max_ == min_ ? numCells_ : numCells_ / (max_ - min_); }

// Example with 10 cells over 0..9: VPP is 10/9, so 3 maps to 3.33, which is cell 3. The maximum 9
// maps to 10, one past the last cell, and SetPosition clamps it to 9.
int TLedMatrix32::CellOf(double v) const {
  if (std::isnan(v)) return -1;
  double x = (v - min_) * VPP();
  // Far-off peak values must not overflow the cell index.
  x = std::clamp(std::isnan(x) ? 0.0 : x, -1e9, 1e9);
  return TruncToInt(x);
}

void TLedMatrix32::SetNumCells(int n) {
  if (n < 1 || n == numCells_) return;
  numCells_ = n;
  scaleDirty_ = true;
  // Grows to the next multiple of 64 above n: for n = 100 that is (1 + 1) * 64 = 128 flags.
  if (static_cast<size_t>(n) > cells_.size()) cells_.resize(static_cast<size_t>(n / 64 + 1) * 64, 0);
  shadesDirty_ = true;
  // A meter is set up before it is sized: the step's marks were thinned for
  // the cells it had then, and would leave numbers out on the cells it has now.
  if (stepMarks_ > 0) {
    // The step's marks at the front are dropped and the hand-added ones after them kept. The step
    // marks are rebuilt for the new cell count, and the hand-added ones are appended again behind
    // them, so stepMarks_ still splits the list.
    scalesAt_.erase(scalesAt_.begin(), scalesAt_.begin() + static_cast<std::ptrdiff_t>(stepMarks_));
    const std::vector<double> added = std::move(scalesAt_);
    scalesAt_.clear();
    ApplyScaleStep();
    stepMarks_ = scalesAt_.size();
    scalesAt_.insert(scalesAt_.end(), added.begin(), added.end());
  }
  // The same value falls in a different cell once the number of cells changes.
  SetPosition(CellOf(value_));
  Invalidate();
}

void TLedMatrix32::SetMin(double v) {
  if (!std::isfinite(v) || v == min_) return;
  min_ = v;
  shadesDirty_ = scaleDirty_ = true;
  SetPosition(CellOf(value_));
  // Re-applying the step rebuilds its marks for the new range; this also clears any marks added
  // one by one.
  SetScaleStep(scaleStep_);
  Invalidate();
}

void TLedMatrix32::SetMax(double v) {
  if (!std::isfinite(v) || v == max_) return;
  max_ = v;
  shadesDirty_ = scaleDirty_ = true;
  SetPosition(CellOf(value_));
  SetScaleStep(scaleStep_);
  Invalidate();
}

// The meter shows cells, not values: a reading that stays in its cell
// repaints nothing (SetPosition repaints when the lit cells change).
void TLedMatrix32::SetValue(double v) {
  if (std::isnan(v) || v == value_) return;
  value_ = std::max(min_, std::min(v, max_));
  SetPosition(CellOf(value_));
}

void TLedMatrix32::SetNoValue() {
  if (position_ < 0 && std::isnan(peakMin_) && std::isnan(peakMax_)) return;
  value_ = peakMin_ = peakMax_ = std::numeric_limits<double>::quiet_NaN();
  std::fill(cells_.begin(), cells_.end(), 0);
  peak_ = 0;
  peakTimer_->stop();
  position_ = -1;
  Invalidate();
}

// A NaN field never equals v, but both map to cell -1, so re-setting NaN changes nothing visible.
void TLedMatrix32::setPeakMark(double& field, double v) {
  if (field == v) return;
  const bool moved = CellOf(field) != CellOf(v);
  field = v;
  if (moved) Invalidate();
}

void TLedMatrix32::SetPeakMin(double v) { setPeakMark(peakMin_, v); }
void TLedMatrix32::SetPeakMax(double v) { setPeakMark(peakMax_, v); }

// In bar mode this lights cells 0..p; with LightOnlyValue it lights only p. peak_ holds the
// highest position since the last expiry. With hold on, a peak of 7 followed by a value in cell 3
// leaves cells 0..3 and 7 lit until the timer fires.
void TLedMatrix32::SetPosition(int p) {
  if (p == position_) return;
  p = std::clamp(p, 0, numCells_ - 1);
  for (int i = 0; i < numCells_; ++i) cells_[static_cast<size_t>(i)] = lightOnlyValue_ ? i == p : i <= p;
  if (p > peak_) peak_ = p;
  if (peakHoldCalc_) {
    cells_[static_cast<size_t>(std::min(peak_, numCells_ - 1))] = 1;
    // The hold runs from when the timer was armed, not from the latest peak.
    if (!peakTimer_->isActive()) peakTimer_->start();
  }
  position_ = p;
  Invalidate();
}

// The peak cell is cleared only if the bar no longer reaches it, because otherwise it is part of
// the bar. Resetting peak_ to 0 lets the next SetPosition start a new hold.
void TLedMatrix32::PeakHoldExpired() {
  if (position_ < peak_) {
    if (peak_ < numCells_) cells_[static_cast<size_t>(peak_)] = 0;
    Invalidate();
  }
  peak_ = 0;
  peakTimer_->stop();
}

void TLedMatrix32::SetScaleStep(double s) {
  // NaN, zero, negative and infinite steps all end up as 0. Everything in scalesAt_ is cleared,
  // including hand-added marks.
  if (!(s > 0) || !std::isfinite(s)) s = 0;
  scaleStep_ = s;
  scalesAt_.clear();
  stepMarks_ = 0;
  scaleDirty_ = true;
  if (s == 0) return;
  ApplyScaleStep();
  stepMarks_ = scalesAt_.size();
  Invalidate();
}

// Requires scaleStep_ > 0. With 0..9 over 10 cells and step 1, 9 steps fit in 10 cells, so marks
// 1..8 are pushed one by one.
void TLedMatrix32::ApplyScaleStep() {
  const double s = scaleStep_;
  if ((max_ - min_) / s <= numCells_) {
    for (double v = min_ + s; v < max_; v += s) scalesAt_.push_back(v);
    return;
  }
  // More marks than cells: only the first mark of a cell could ever be
  // drawn, so keep just that one, found directly instead of by stepping.
  const double vpp = VPP();
  // For 0..100 over 10 cells with step 1, this yields about one mark per cell (1, 10, 20 … 90)
  // instead of 99 marks. The `v > back()` test keeps the list ascending and free of duplicates.
  for (int c = 0; c < numCells_; ++c) {
    const double k = std::max(1.0, std::ceil((c / vpp) / s));
    const double v = min_ + k * s;
    if (!(v < max_)) break;
    if (CellOf(v) == c && (scalesAt_.empty() || v > scalesAt_.back())) scalesAt_.push_back(v);
  }
}

// The stable sort keeps the given order among equal start values, so RebuildColors ends on the
// later one of them.
void TLedMatrix32::SetColorsAt(const std::vector<double>& ca, const std::vector<TColor>& clr) {
  colors_.clear();
  const size_t n = std::min(ca.size(), clr.size());
  for (size_t i = 0; i < n; ++i) colors_.push_back({clr[i], ca[i]});
  std::stable_sort(colors_.begin(), colors_.end(),
                   [](const TValueColor& a, const TValueColor& b) { return a.Value < b.Value; });
  InvalidateColors();
}

// An equal start value is not replaced; the newer entry sorts after the older one and wins.
void TLedMatrix32::SetColorAt(double value, TColor c) {
  colors_.push_back({c, value});
  std::stable_sort(colors_.begin(), colors_.end(),
                   [](const TValueColor& a, const TValueColor& b) { return a.Value < b.Value; });
  InvalidateColors();
}

// Appended unsorted after the step's marks; the layout shows only the first mark of each cell in
// list order.
void TLedMatrix32::SetScalesAt(double value) {
  scalesAt_.push_back(value);
  InvalidateScale();
}

void TLedMatrix32::Clear() {
  colors_.clear();
  scalesAt_.clear();
  stepMarks_ = 0;
  scaleDirty_ = true;
  InvalidateColors();
}

bool TLedMatrix32::CellLit(int i) const { return i >= 0 && i < numCells_ && cells_[static_cast<size_t>(i)]; }

// Each cell takes the colour of the last range starting at or below it. Over 0..9 with 10 cells,
// ranges at 0 and 6 give cells 0..5 the first colour, since 6 maps to cell 6.66, which is cell 6;
// cells 6..9 get the second.
void TLedMatrix32::RebuildColors() {
  shades_.resize(static_cast<size_t>(numCells_));
  const bool enabled = Enabled();
  size_t k = 0;
  TColor base = kLime;
  for (int i = 0; i < numCells_; ++i) {
    // Ranges are sorted, so each cell continues the walk of the one below.
    while (k < colors_.size() && CellOf(colors_[k].Value) <= i) base = colors_[k++].Color;
    const TColor b = enabled ? base : kDisabled;
    shades_[static_cast<size_t>(i)] = {b, colorFader_ ? LowerLuminance(b, 50) : clWhite, LowerLuminance(b, 75)};
  }
  shadesDirty_ = false;
}

// Precedence: an unlit cell shows its unlit shade, then a lit minimum-peak cell, then the base
// colour. The maximum peak overrides all of these, lit or not, unless peak hold is on. A NaN peak
// maps to -1 and matches no cell.
TColor TLedMatrix32::CellColor(int i) {
  if (shadesDirty_) RebuildColors();
  if (i < 0 || i >= numCells_) return 0;
  const CellShades& s = shades_[static_cast<size_t>(i)];
  TColor c;
  if (!cells_[static_cast<size_t>(i)])
    c = s.unlit;
  else if (i == CellOf(peakMin_))
    c = indPeakMin_ ? PeakMinColor() : s.dim;
  else
    c = s.base;
  if (!peakHoldCalc_ && i == CellOf(peakMax_)) c = indPeakMax_ ? PeakMaxColor() : s.base;
  return c;
}

// The units go in as an extra %s argument, with a separating blank only when units are non-empty.
QString TLedMatrix32::Label(double v, bool withUnits) const {
  std::string fmt = valueFormat_.toStdString();
  const std::string units = units_.toStdString();
  if (withUnits) fmt += units.empty() ? "%s" : " %s";
  try {
    if (withUnits) return QString::fromStdString(DelphiFormat(fmt, {v, units}));
    return QString::fromStdString(DelphiFormat(fmt, {v}));
  } catch (const std::invalid_argument&) {
    // A broken format shows the bare number rather than failing the paint.
    return QString::number(v) + (withUnits && !units.empty() ? " " + units_ : QString());
  }
}

// Without ExactSize, integer division leaves spare pixels: 105 px over 10 cells gives a pitch of
// 10 and 5 px unused, while ExactSize gives 10.5.
double TLedMatrix32::CellPitch() const {
  const int length = vertical_ ? height() : width(), n = numCells_;
  return exactSize_ ? static_cast<double>(length) / n : length / n;
}

void TLedMatrix32::LayoutScale() {
  // The layout changes only with the scale's own properties, not with the value.
  if (!scaleDirty_) return;
  const QFontMetrics fm(font());
  const double pitch = CellPitch();
  TLedScaleInput in;
  in.Geo = {vertical_,     width(),      height(),   numCells_,          vertical_ ? cellWidth_ : pitch,
            vertical_ ? pitch : cellHeight_, gutter_, scaleLineSize_, showMiddle_, showMiddleUnits_};
  in.Min = min_;
  in.Max = max_;
  in.Marks = scalesAt_;
  in.Step = scaleStep_;
  in.CellOf = [this](double v) { return CellOf(v); };
  in.Label = [this](double v) {
    return TLedScaleText{Label(v, false).toStdString(), Label(v, true).toStdString()};
  };
  // fm is captured by reference, which holds only because `in` is used solely within the
  // LayoutLedScale call below.
  in.Extent = [&fm](const std::string& s) {
    const QString t = QString::fromStdString(s);
    return std::pair<int, int>(TextWidth(fm, t), fm.height());
  };
  scaleItems_.clear();
  for (const TLedScaleItem& it : LayoutLedScale(in, &labelledStep_))
    scaleItems_.push_back({it.HasTick, QLine(it.X1, it.Y1, it.X2, it.Y2),
                           QPoint(it.TextX, it.TextY + fm.ascent()), QString::fromStdString(it.Text)});
  scaleDirty_ = false;
}

int TLedMatrix32::ScaleWidth() const {
  const QFontMetrics fm(font());
  const int text = std::max(TextWidth(fm, Label(min_, true)), TextWidth(fm, Label(max_, true)));
  return VerticalScaleWidth(cellWidth_, scaleLineSize_, text);
}

// Example: 5 marks in distinct cells on a scale holding 2 end labels and 3 labels between leaves 5
// - 3 = 2 unlabelled marks.
int TLedMatrix32::UnlabelledMarks() {
  if (!showScale_ || !showMiddle_) return 0;
  LayoutScale();
  // A step labelled as it stands loses no number: only a mark beside an
  // end label went, which is how a stepped scale reads.
  if (scaleStep_ > 0.0 && labelledStep_ == scaleStep_) return 0;
  // A cell shows one mark at most, and the end cells show the end values.
  std::vector<bool> cellTaken(static_cast<size_t>(numCells_), false);
  int marks = 0;
  for (double v : scalesAt_) {
    const int c = CellOf(v);
    if (c < 0 || c >= numCells_ || cellTaken[static_cast<size_t>(c)]) continue;
    cellTaken[static_cast<size_t>(c)] = true;
    ++marks;
  }
  const int endLabels = numCells_ > 1 ? 2 : 1;
  return std::max(0, marks - (static_cast<int>(scaleItems_.size()) - endLabels));
}

void TLedMatrix32::PaintBuffer() {
  // At least 1×1, so a zero-sized widget still yields a valid image.
  if (buffer_.size() != size()) buffer_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  const QPalette& pal = palette();
  buffer_.fill(ToQColor(color_, pal));
  QPainter p(&buffer_);
  const int h = height(), n = numCells_;
  double fcw = cellWidth_, fch = cellHeight_;
  if (vertical_) {
    fch = CellPitch();
    for (int i = 0; i < n; ++i) {
      // Both edges are rounded up, so neighbouring cells share a boundary. With pitch 10.5, cell 0
      // spans h-11..h and cell 1 spans h-21..h-11.
      const int y0 = h - Ceil((i + 1) * fch), y1 = h - Ceil(i * fch);
      p.fillRect(0, y0, cellWidth_, y1 - y0, ToQColor(CellColor(i), pal));
    }
  } else {
    fcw = CellPitch();
    for (int i = 0; i < n; ++i) {
      const int x0 = Ceil(i * fcw), x1 = Ceil((i + 1) * fcw);
      p.fillRect(x0, 0, x1 - x0, cellHeight_, ToQColor(CellColor(i), pal));
    }
  }

  if (showScale_) {
    LayoutScale();
    p.setFont(font());
    const QColor text = ToQColor(gridColor_, pal);
    for (const ScaleItem& it : scaleItems_) {
      if (it.tick) {
        p.setPen(Qt::black);
        p.drawLine(it.line);
      }
      p.setPen(text);
      p.drawText(it.at, it.text);
    }
  }

  // The frame and separators are drawn over the cells with thickness gutter_, at truncated cell
  // boundaries. The frame covers n pitches plus one gutter.
  if (gutter_ > 0) {
    const QColor g = ToQColor(gridColor_, pal);
    const int t = gutter_;
    QRect frame;
    if (vertical_)
      frame = QRect(QPoint(0, h - TruncToInt(n * fch) - t), QPoint(cellWidth_ - 1, h - 1));
    else
      frame = QRect(0, 0, TruncToInt(n * fcw) + t, cellHeight_);
    p.fillRect(frame.left(), frame.top(), frame.width(), t, g);
    p.fillRect(frame.left(), frame.bottom() - t + 1, frame.width(), t, g);
    p.fillRect(frame.left(), frame.top(), t, frame.height(), g);
    p.fillRect(frame.right() - t + 1, frame.top(), t, frame.height(), g);
    for (int b = 1; b < n; ++b) {
      if (vertical_)
        p.fillRect(0, h - TruncToInt(b * fch) - t, cellWidth_, t, g);
      else
        p.fillRect(TruncToInt(b * fcw), 0, t, cellHeight_, g);
    }
  }
  bufferDirty_ = false;
}

const QImage& TLedMatrix32::Buffer() {
  // A resize alone also forces a repaint, since the image must match the widget.
  if (bufferDirty_ || buffer_.size() != size()) PaintBuffer();
  return buffer_;
}

// Buffer() runs first so the layout is current. Each baseline point is turned back into a text
// rectangle by subtracting the ascent.
std::vector<std::pair<QRect, QString>> TLedMatrix32::ScaleTexts() {
  Buffer();
  const QFontMetrics fm(font());
  std::vector<std::pair<QRect, QString>> out;
  for (const ScaleItem& it : scaleItems_)
    out.push_back({QRect(it.at.x(), it.at.y() - fm.ascent(), TextWidth(fm, it.text), fm.height()), it.text});
  return out;
}

void TLedMatrix32::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, Buffer());
}

// Pitch and every label position depend on the size.
void TLedMatrix32::resizeEvent(QResizeEvent*) { InvalidateScale(); }

// Enabling switches cell colours to or from kDisabled, a font change alters the text metrics, and
// a palette change alters the resolved colours.
void TLedMatrix32::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) InvalidateColors();
  if (e->type() == QEvent::FontChange) InvalidateScale();
  if (e->type() == QEvent::PaletteChange) Invalidate();
  QWidget::changeEvent(e);
}

void TLedMatrix32::mouseReleaseEvent(QMouseEvent* e) {
  // A click counts only if the left button is released inside the widget.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
  QWidget::mouseReleaseEvent(e);
}

}  // namespace zk::ui
