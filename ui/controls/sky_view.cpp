/*
 * Draws the satellite sky plot into a QImage and keeps the list of satellites it shows. Satellite
 * and view setters call Invalidate only when their value changes, and Invalidate passes the view
 * to OnChange so the owner can redraw. Draw fills the background, strokes the rings and spokes,
 * draws the text that Labels gets from LayoutSkyLabels, and then paints the marks. MarkRects,
 * Labels and Draw all derive the same centre and radius from the image size and edge distance, so
 * the labels keep clear of the marks that are actually painted.
 */
#include "ui/controls/sky_view.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/controls/pixel_round.h"
#include "ui/controls/sky_labels.h"

namespace zk::ui {

namespace {


// Zero keeps the default font size, a negative size is pixels and a positive one is points; for
// example, -11 gives an 11 px font.
QFont LabelFont(int size) {
  QFont f;
  if (size < 0)
    f.setPixelSize(-size);
  else if (size > 0)
    f.setPointSize(size);
  return f;
}

// The text centred on an anchor.
void Centred(QPainter& p, const QFontMetrics& fm, QPoint at, const QString& s) {
  const int w = fm.horizontalAdvance(s), h = fm.height();
  // drawText takes a baseline. The text box's top is at.y minus half the height, and adding the
  // ascent to it turns that top into the baseline.
  p.drawText(at.x() - w / 2, at.y() - h / 2 + fm.ascent(), s);
}

QPainterPath Circle(QPoint c, int e) {
  QPainterPath path;
  path.addEllipse(QRectF(c.x() - e, c.y() - e, 2.0 * e, 2.0 * e));
  return path;
}

}  // namespace

// With a null owner_ the change goes unreported.
void TSkySatA::Changed() {
  if (owner_) owner_->Invalidate();
}

// The equality test keeps an unchanged value from triggering a redraw notification.
#define ZK_SAT_SETTER(Name, field) \
  void TSkySatA::Set##Name(int v) { \
    if (field == v) return;         \
    field = v;                      \
    Changed();                      \
  }
ZK_SAT_SETTER(Elevation, elevation_)
ZK_SAT_SETTER(Azimuth, azimuth_)
ZK_SAT_SETTER(SN, sn_)
ZK_SAT_SETTER(Used, used_)
#undef ZK_SAT_SETTER

TSkyViewA::~TSkyViewA() {
  // Clear calls Invalidate, so emptying OnChange first means the destructor calls nobody back.
  OnChange = nullptr;
  Clear();
}

void TSkyViewA::Invalidate() {
  if (OnChange) OnChange(this);
}

void TSkyViewA::Sort() {
  // Used is sorted descending and then number ascending. For example, (used 0, #3), (1, #7) and
  // (1, #2) sort as #2, #7, #3.
  std::stable_sort(sats_.begin(), sats_.end(), [](const auto& a, const auto& b) {
    if (a->Used() != b->Used()) return a->Used() > b->Used();
    return a->Number() < b->Number();
  });
}

TSkySatA* TSkyViewA::AddSat(int number, int azimuth, int elevation, int sn, int used) {
  TSkySatA* s = FindSat(number);
  if (!s) {
    // Sorting moves only the unique_ptrs, so the returned pointer stays valid until DelSat, Clear
    // or destruction.
    sats_.push_back(std::make_unique<TSkySatA>(this, number));
    s = sats_.back().get();
  }
  s->SetAzimuth(azimuth);
  s->SetElevation(elevation);
  s->SetSN(sn);
  s->SetUsed(used);
  Sort();
  Invalidate();
  return s;
}

void TSkyViewA::DelSat(int number) {
  // AddSat reuses a known number, so there is at most one match.
  auto it = std::find_if(sats_.begin(), sats_.end(), [&](const auto& s) { return s->Number() == number; });
  if (it == sats_.end()) return;
  sats_.erase(it);
  Invalidate();
}

void TSkyViewA::Clear() {
  sats_.clear();
  Invalidate();
}

TSkySatA* TSkyViewA::FindSat(int number) const {
  for (const auto& s : sats_)
    if (s->Number() == number) return s.get();
  return nullptr;
}

TSkySatA* TSkyViewA::GetSat(int index) const {
  return index >= 0 && index < Count() ? sats_[static_cast<size_t>(index)].get() : nullptr;
}

#define ZK_SKY_SETTER(Name, type, field) \
  void TSkyViewA::Set##Name(type v) {     \
    if (field == v) return;               \
    field = v;                            \
    Invalidate();                         \
  }
ZK_SKY_SETTER(EdgeDistance, int, edgeDistance_)
ZK_SKY_SETTER(Grid, bool, grid_)
ZK_SKY_SETTER(Scale, bool, scale_)
ZK_SKY_SETTER(GridColor, uint32_t, gridColor_)
ZK_SKY_SETTER(BgColor, uint32_t, bgColor_)
ZK_SKY_SETTER(FontSize, int, fontSize_)
#undef ZK_SKY_SETTER

int TSkyViewA::GetDiameter(const QImage& b) const { return std::min(b.width(), b.height()) - 2 * edgeDistance_; }

// The plot sits in the top-left square. For example, a 200x150 image with an edge distance of 10
// gives d=130, r=65 and a centre at (75,75).
QPoint TSkyViewA::GetCenter(const QImage& b) const {
  const int r = GetRadius(b);
  return {r + edgeDistance_, r + edgeDistance_};
}

QPoint TSkyViewA::PolarPoint(QPoint c, double t, double d) {
  // Callers pass azimuth-90 so that 0 points up: with screen y down, sin(-90°) = -1.
  const double rad = t * std::numbers::pi / 180.0;
  return {TruncToInt(c.x() + d * std::cos(rad)), TruncToInt(c.y() + d * std::sin(rad))};
}

uint32_t TSkyViewA::MarkColor(int used, int sn) {
  // Used==1 picks from the first three fills and any other value from the last three. Within each
  // set, a negative SN, an SN below 25, and 25 or more choose the fill in that order.
  if (used == 1) return sn < 0 ? 0xFF7F0000u : sn < 25 ? 0xFFFF0000u : 0xFF00FF00u;
  return sn < 0 ? 0xFFC0C0C0u : sn < 25 ? 0xFF552323u : 0xFF235523u;
}

bool TSkyViewA::LightFill(uint32_t argb) {
  const uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  // The weights add up to 256, so the shift gives a 0..255 brightness. White gives 255 and counts
  // as light.
  return ((61 * r + 174 * g + 21 * b) >> 8) > 128;
}

int TSkyViewA::MarkHalfSize() const {
  const QFontMetrics fm(LabelFont(fontSize_));
  // The mark fits two digits or a line height, whichever is larger, plus 7 px.
  return (std::max(fm.horizontalAdvance("99"), fm.height()) + 7) / 2;
}

QPoint TSkyViewA::MarkCentre(const TSkySatA& sat, QPoint c, int r) {
  // Elevation 90 lands on the centre and 0 on the rim. For example, with r=100 and elevation 45
  // the mark sits 50 from the centre.
  return PolarPoint(c, sat.Azimuth() - 90, r - TruncToInt(static_cast<double>(r) / 90 * sat.Elevation()));
}

std::vector<QRect> TSkyViewA::MarkRects(QSize b) const {
  const int r = (std::min(b.width(), b.height()) - 2 * edgeDistance_) / 2, s = MarkHalfSize();
  const QPoint c(r + edgeDistance_, r + edgeDistance_);
  std::vector<QRect> marks;
  for (const auto& sat : sats_) {
    const QPoint at = MarkCentre(*sat, c, r);
    // Side 2s+1 covers the circle of radius s that Draw paints.
    marks.emplace_back(at.x() - s, at.y() - s, 2 * s + 1, 2 * s + 1);
  }
  return marks;
}

std::vector<TSkyLabel> TSkyViewA::Labels(QSize b) const {
  const int d = std::min(b.width(), b.height()) - 2 * edgeDistance_, r = d / 2;
  const std::vector<QRect> marks = MarkRects(b);
  const QFontMetrics fm(LabelFont(fontSize_));
  TSkyLabelInput in;
  in.Bitmap = b;
  in.Centre = QPoint(r + edgeDistance_, r + edgeDistance_);
  in.Radius = r;
  in.Diameter = d;
  in.Scale = scale_;
  // The Extent lambda holds fm by reference and in.Marks views the local marks vector. Both are
  // valid only during this call.
  in.Extent = [&fm](const QString& t) { return QSize(fm.horizontalAdvance(t), fm.height()); };
  in.Marks = marks;
  return LayoutSkyLabels(in);
}

void TSkyViewA::Draw(QImage& b) const {
  if (b.isNull()) return;
  const int r = GetRadius(b), d = GetDiameter(b);
  const QPoint c = GetCenter(b);
  // The background is filled even when the plot has no room (d <= 0).
  b.fill(QColor::fromRgba(bgColor_));
  if (d <= 0) return;
  QPainter p(&b);
  p.setRenderHint(QPainter::Antialiasing);
  // Ring k has radius d*k/9 halved. For example, with d=180, ring(9)=90=r.
  auto ring = [&](int k) { return TruncToInt(static_cast<double>(d) / 9 * k) / 2; };
  // Grid lines use the grid RGB with a fixed faint alpha. Outlines and text use the same RGB
  // opaque.
  const QColor grid = QColor::fromRgba((gridColor_ & 0x00FFFFFFu) | 0x20000000u);
  const QColor solid = QColor::fromRgb(gridColor_ & 0x00FFFFFFu);

  QPainterPath rings;
  p.setPen(QPen(grid, 1));
  p.setBrush(Qt::NoBrush);
  // The grid option gives nine rings and a spoke every 15 degrees. Without it, only the innermost
  // and outermost rings are drawn.
  if (grid_) {
    for (int k = 1; k <= 9; ++k) rings.addPath(Circle(c, ring(k)));
    p.drawPath(rings);
    for (int az = 0; az < 360; az += 15) p.drawLine(c, PolarPoint(c, az - 90, r));
  } else {
    rings.addPath(Circle(c, ring(1)));
    rings.addPath(Circle(c, ring(9)));
    p.drawPath(rings);
  }

  const QFont font = LabelFont(fontSize_);
  p.setFont(font);
  const QFontMetrics fm(font);
  p.setPen(solid);
  // The label rects are fm.height tall, so top plus ascent is the baseline.
  for (const TSkyLabel& l : Labels(b.size()))
    p.drawText(l.Rect.left(), l.Rect.top() + fm.ascent(), l.Text);

  const int s = MarkHalfSize();
  // Last to first, so that used satellites with low numbers end on top.
  for (auto it = sats_.rbegin(); it != sats_.rend(); ++it) {
    const TSkySatA& sat = **it;
    const QPoint at = MarkCentre(sat, c, r);
    const uint32_t fill = MarkColor(sat.Used(), sat.SN());
    p.setPen(QPen(solid, 1));
    p.setBrush(QColor::fromRgba(fill));
    p.drawPath(Circle(at, s));
    p.setPen(LightFill(fill) ? solid : QColor::fromRgb(bgColor_ & 0x00FFFFFFu));
    Centred(p, fm, at, QString::number(sat.Number()));
  }
}

}  // namespace zk::ui
