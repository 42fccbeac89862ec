/*
 * Implements the skin display. Surfaces hold the skin images, parts cut rectangles out of them by
 * surface id, and positions place parts on the display. Render fills the container with BG and
 * draws every position in list order. Each change ends in Invalidate, which either renders and
 * copies the container onto every bound area at once, or, for a display that draws on paint, marks
 * it stale and queues it on its areas. An area's paint or Picture, or a read of Container, then
 * runs DrawPending, which renders once and copies the result out. Loading decodes the whole record
 * before it clears anything.
 */
#include "ui/display/custom_display.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cstdint>

#include "core/skin_stream.h"
#include "ui/qcolor.h"

namespace zk::ui {

// ---------------------------------------------------------------- surfaces

void TDispSurface::Assign(const QImage& src, int x, int y) {
  // Both images are created on the first assignment only. tint_ shares image_'s pixels until
  // scanLine detaches them, so the two end up as separate buffers.
  if (image_.isNull()) {
    image_ = QImage(w_, h_, QImage::Format_ARGB32);
    image_.fill(0);
    tint_ = image_;
  }
  // The raw row copies below need 32-bit ARGB pixels, so any other format is converted first.
  const QImage s = src.format() == QImage::Format_ARGB32 ? src : src.convertToFormat(QImage::Format_ARGB32);
  // The copy is clipped to the source and to the surface, and pixels land at their own
  // coordinates: x=4, y=0 on a 10x10 surface from a 12x12 image copies columns 4..9 of rows 0..9.
  const QRect r = QRect(x, y, w_, h_).intersected(s.rect()).intersected(image_.rect());
  for (int yy = r.top(); yy <= r.bottom(); ++yy) {
    const auto* from = reinterpret_cast<const QRgb*>(s.constScanLine(yy)) + r.left();
    std::copy(from, from + r.width(), reinterpret_cast<QRgb*>(image_.scanLine(yy)) + r.left());
    std::copy(from, from + r.width(), reinterpret_cast<QRgb*>(tint_.scanLine(yy)) + r.left());
  }
}

void TDispSurface::Draw(const QRect& src, QPoint dst, QPainter& p, uint32_t tint, TBlendMode bm) {
  if (image_.isNull()) return;
  // A source rectangle wholly outside the surface draws nothing.
  const QRect r = src.intersected(image_.rect());
  if (r.isEmpty()) return;
  const BlendChannelFunc f = BlendFunction(bm);
  // Only the piece at the scratch image's corner is drawn, so the rest of it
  // needs no clearing.
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const auto* s = reinterpret_cast<const QRgb*>(image_.constScanLine(y)) + r.left();
    // Row y of the piece goes to row y-top of tint_, from column 0: a src of (10,5,4,3) fills rows
    // 0..2 and columns 0..3.
    auto* d = reinterpret_cast<QRgb*>(tint_.scanLine(y - r.top()));
    for (int x = 0; x < r.width(); ++x) {
      const uint32_t px = s[x];
      const uint32_t a = px & 0xFF000000u;
      // Fully transparent pixels become 0 without blending; the others keep their alpha byte and
      // take only the low 24 bits of the blend.
      d[x] = a ? ((BlendColors(tint, px & 0xFFFFFFu, f) & 0xFFFFFFu) | a) : 0;
    }
  }
  p.drawImage(dst, tint_, QRect(0, 0, r.width(), r.height()));
}

std::vector<uint8_t> TDispSurface::PngBytes() const {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  QImage img = image_;
  // A surface that was never assigned is saved as a fully transparent image of its own size.
  if (img.isNull()) {
    img = QImage(w_, h_, QImage::Format_ARGB32);
    img.fill(0);
  }
  img.save(&buf, "PNG");
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::unique_ptr<TDispSurface> TDispSurface::FromPng(int uid, std::span<const uint8_t> png) {
  QImage img = QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG");
  if (img.isNull()) throw DisplaySkinError("PNG image does not decode");
  // The surface takes the decoded size, and Assign at (0,0) copies the whole image into it.
  auto s = std::make_unique<TDispSurface>(img.width(), img.height(), uid);
  s->Assign(img, 0, 0);
  return s;
}

// ------------------------------------------------------------------- areas

const QImage& TDisplayArea::Picture() {
  drawPending();
  return picture_;
}

void TDisplayArea::drawPending() {
  // Drawing removes a display from the list: take the list first.
  std::vector<TCustomDisplay*> pending;
  pending.swap(pending_);
  // Passing this area tells each display not to call update on it again, since it is being painted
  // or read right now.
  for (TCustomDisplay* d : pending) d->DrawPending(this);
}

void TDisplayArea::CopyFrom(const QImage& image, int x, int y, bool repaint) {
  // The picture follows the widget size, extended to fit the image: a 100x20 widget that receives
  // a 50x10 image at (80,5) gets a 130x20 picture. A picture larger than the need is cut down to
  // it, and old pixels stay at the origin.
  const QSize need = size().expandedTo(QSize(x + image.width(), y + image.height()));
  if (picture_.size() != need) {
    QImage grown(need, QImage::Format_ARGB32_Premultiplied);
    grown.fill(Qt::transparent);
    if (!picture_.isNull()) {
      QPainter p(&grown);
      p.drawImage(0, 0, picture_);
    }
    picture_ = std::move(grown);
  }
  {
    QPainter p(&picture_);
    // Source mode replaces the covered pixels, alpha included, instead of blending over what an
    // earlier copy left there.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(x, y, image);
  }
  if (repaint) update();
}

void TDisplayArea::paintEvent(QPaintEvent*) {
  // Pending displays draw first, with repaint off for this area, so this paint shows current
  // content without queuing another paint.
  drawPending();
  QPainter p(this);
  p.drawImage(0, 0, picture_);
}

// ----------------------------------------------------------------- display

TCustomDisplay::TCustomDisplay() {
  // The timer repeats each second, but TimerTick stops it, so it fires once, about a second after
  // construction; Clear also stops it.
  timer_.setInterval(1000);
  QObject::connect(&timer_, &QTimer::timeout, [this] { TimerTick(); });
  timer_.start();
}

// Clear takes this display off every area's pending list, so no area calls back into a destroyed
// display.
TCustomDisplay::~TCustomDisplay() { Clear(); }

const QImage& TCustomDisplay::Container() const {
  // Passing nullptr makes the copy repaint every bound area.
  const_cast<TCustomDisplay*>(this)->DrawPending(nullptr);
  return cont_;
}

void TCustomDisplay::ForgetPending() {
  // Deleted areas show up as null QPointers and are skipped.
  for (const auto& a : areas_)
    if (a.widget) std::erase(a.widget->pending_, this);
}

void TCustomDisplay::DrawPending(TDisplayArea* painting) {
  if (!stale_) return;
  // stale_ is reset and the display is taken off every queue before it draws, so a display listed
  // on several areas draws once per change.
  stale_ = false;
  ForgetPending();
  Render();
  CopyToAreas(painting);
}

void TCustomDisplay::CopyToAreas(TDisplayArea* painting) {
  // A display of zero width or height has no container and copies nothing.
  if (cont_.isNull()) return;
  for (const auto& a : areas_)
    if (a.widget) a.widget->CopyFrom(cont_, a.x, a.y, a.widget != painting);
}

void TCustomDisplay::ResizeContainer() {
  // A new container starts black and Render then fills it with BG. A zero or negative size leaves
  // it null, which Render, DrawPositions and CopyToAreas all treat as nothing to draw.
  if (w_ > 0 && h_ > 0) {
    cont_ = QImage(w_, h_, QImage::Format_ARGB32_Premultiplied);
    cont_.fill(Qt::black);
  } else {
    cont_ = QImage();
  }
}

void TCustomDisplay::SetWidth(int w) {
  // Setting the current value does nothing; any change redraws through Invalidate.
  if (w == w_) return;
  w_ = w;
  ResizeContainer();
  Invalidate();
}

void TCustomDisplay::SetHeight(int h) {
  if (h == h_) return;
  h_ = h;
  ResizeContainer();
  Invalidate();
}

void TCustomDisplay::SetFG(TColor c) {
  if (c == fg_) return;
  fg_ = c;
  Invalidate();
}

void TCustomDisplay::SetBG(TColor c) {
  if (c == bg_) return;
  bg_ = c;
  Invalidate();
}

void TCustomDisplay::SetEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  Invalidate();
}

int TCustomDisplay::LastSID() const {
  if (surfaces_.empty()) return 0;
  // Ids are compared in 64 bits so that one past INT32_MAX can be formed and then clamped; ids 3
  // and 7 give 8.
  int64_t last = surfaces_.front()->UID();
  for (const auto& s : surfaces_) last = std::max<int64_t>(last, s->UID());
  return static_cast<int>(std::min<int64_t>(last + 1, INT32_MAX));
}

int TCustomDisplay::LastPID() const {
  if (parts_.empty()) return 0;
  int64_t last = parts_.front()->ID;
  for (const auto& p : parts_) last = std::max<int64_t>(last, p->ID);
  return static_cast<int>(std::min<int64_t>(last + 1, INT32_MAX));
}

void TCustomDisplay::Clear() {
  // ForgetPending must run while areas_ still lists the areas. Size, BG, FG and the version are
  // kept.
  ForgetPending();
  areas_.clear();
  surfaces_.clear();
  parts_.clear();
  positions_.clear();
  colors_.clear();
  timer_.stop();
  timerCounter_ = 0;
}

void TCustomDisplay::AddArea(TDisplayArea* area, int x, int y) {
  if (!area) return;
  areas_.push_back({area, x, y});
  // Only a display that waits for a paint queues itself on the new area here; otherwise the area
  // gets the container at the next Invalidate.
  if (stale_) Invalidate();
}

void TCustomDisplay::Invalidate() {
  // In immediate mode the display renders now and copies to every area, repainting each one.
  if (!drawOnPaint_) {
    Render();
    CopyToAreas(nullptr);
    return;
  }
  stale_ = true;
  // Each area is asked once, even where the display is bound to it twice.
  for (const auto& a : areas_) {
    if (!a.widget) continue;
    if (std::find(a.widget->pending_.begin(), a.widget->pending_.end(), this) == a.widget->pending_.end())
      a.widget->pending_.push_back(this);
    // update only schedules a paint; the drawing happens in that area's paintEvent.
    a.widget->update();
  }
}

void TCustomDisplay::Render() {
  if (cont_.isNull()) return;
  cont_.fill(ToQColor(bg_));
  DrawPositions();
}

void TCustomDisplay::DrawPositions() {
  if (cont_.isNull() || positions_.empty()) return;
  QPainter p(&cont_);
  for (const auto& pos : positions_) {
    // A position whose part or surface id is missing is skipped silently. Later positions draw
    // over earlier ones.
    const TDispPart* part = FindPart(pos->PID);
    if (!part) continue;
    TDispSurface* s = FindSurface(part->SID);
    if (!s) continue;
    // Rectangles come from skin files: clip them in 64 bits before they
    // become QRects, whose edges would overflow near the int limits.
    const int64_t x0 = std::max<int64_t>(part->X, 0), y0 = std::max<int64_t>(part->Y, 0);
    // A part at X=-5 with W=20 on a surface 10 pixels wide clips to x0=0 and x1=10.
    const int64_t x1 = std::min<int64_t>(int64_t{part->X} + part->W, s->Width());
    const int64_t y1 = std::min<int64_t>(int64_t{part->Y} + part->H, s->Height());
    if (x1 <= x0 || y1 <= y0) continue;
    // A piece that starts at or beyond the container's right or bottom edge, or ends at or before
    // its origin, is skipped.
    if (pos->X >= w_ || pos->Y >= h_ || int64_t{pos->X} + (x1 - x0) <= 0 || int64_t{pos->Y} + (y1 - y0) <= 0)
      continue;
    s->Draw(QRect(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)),
            QPoint(pos->X, pos->Y), p, pos->Tint, pos->BlendMode);
  }
}

void TCustomDisplay::TimerTick() {
  timer_.stop();
  ++timerCounter_;
  Invalidate();
}

TDispSurface* TCustomDisplay::AddSurface(std::unique_ptr<TDispSurface> s) {
  if (!s) return nullptr;
  // A duplicate uid returns the existing surface, and the argument is destroyed when this returns.
  if (TDispSurface* old = FindSurface(s->UID())) return old;
  surfaces_.push_back(std::move(s));
  return surfaces_.back().get();
}

TDispSurface* TCustomDisplay::AddSurface(int w, int h, int uid) {
  return AddSurface(std::make_unique<TDispSurface>(w, h, uid));
}

TDispSurface* TCustomDisplay::AddSurface(const QImage& image, int uid) {
  // If the uid is already present, the image is assigned onto the existing surface, clipped to
  // that surface's size.
  TDispSurface* s = AddSurface(image.width(), image.height(), uid);
  s->Assign(image, 0, 0);
  return s;
}

bool TCustomDisplay::DelSurface(TDispSurface* s) {
  const int i = IndexOf(s);
  if (i < 0) return false;
  // Refused while any part's SID names this surface.
  for (const auto& p : parts_)
    if (p->SID == s->UID()) return false;
  // No redraw is requested here; the change shows at the next Invalidate.
  surfaces_.erase(surfaces_.begin() + i);
  return true;
}

TDispPart* TCustomDisplay::AddPart(std::unique_ptr<TDispPart> p) {
  if (!p) return nullptr;
  if (TDispPart* old = FindPart(p->ID)) return old;
  // Owner is set here for parts handed in from outside.
  p->Owner = this;
  parts_.push_back(std::move(p));
  return parts_.back().get();
}

TDispPart* TCustomDisplay::AddPart(int x, int y, int w, int h, int id, int sid) {
  auto p = std::make_unique<TDispPart>();
  *p = TDispPart{id, x, y, w, h, sid, this};
  return AddPart(std::move(p));
}

bool TCustomDisplay::DelPart(TDispPart* p) {
  const int i = IndexOf(p);
  if (i < 0) return false;
  for (const auto& pos : positions_)
    if (pos->PID == p->ID) return false;
  parts_.erase(parts_.begin() + i);
  return true;
}

TDispPosition* TCustomDisplay::AddPosition(std::unique_ptr<TDispPosition> p) {
  // Positions are not deduplicated: the same part may be placed any number of times.
  if (!p) return nullptr;
  p->Owner = this;
  positions_.push_back(std::move(p));
  return positions_.back().get();
}

TDispPosition* TCustomDisplay::AddPosition(int x, int y, uint32_t tint, TBlendMode bm, int pid) {
  auto p = std::make_unique<TDispPosition>();
  *p = TDispPosition{x, y, pid, tint, bm, this};
  return AddPosition(std::move(p));
}

bool TCustomDisplay::DelPosition(TDispPosition* p) {
  const int i = IndexOf(p);
  if (i < 0) return false;
  positions_.erase(positions_.begin() + i);
  return true;
}

bool TCustomDisplay::ExchangePosition(TDispPosition* p1, TDispPosition* p2) {
  const int i = IndexOf(p1), j = IndexOf(p2);
  if (i < 0 || j < 0) return false;
  // The order of positions_ is the drawing order; swapping an entry with itself is allowed.
  std::swap(positions_[static_cast<size_t>(i)], positions_[static_cast<size_t>(j)]);
  return true;
}

TDispSurface* TCustomDisplay::FindSurface(int id) const {
  // A linear scan; since AddSurface refuses duplicate uids, the first match is the only one.
  for (const auto& s : surfaces_)
    if (s->UID() == id) return s.get();
  return nullptr;
}

TDispPart* TCustomDisplay::FindPart(int id) const {
  for (const auto& p : parts_)
    if (p->ID == id) return p.get();
  return nullptr;
}

namespace {
template <typename T>
int IndexIn(const std::vector<std::unique_ptr<T>>& list, const T* item) {
  // Lookup is by pointer identity; null, or an object that isn't listed, gives -1.
  if (!item) return -1;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == item) return static_cast<int>(i);
  return -1;
}
template <typename T>
T* At(const std::vector<std::unique_ptr<T>>& list, int index) {
  // An index out of range, negative ones included, gives nullptr.
  return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)].get() : nullptr;
}
}  // namespace

int TCustomDisplay::IndexOf(const TDispSurface* s) const { return IndexIn(surfaces_, s); }
int TCustomDisplay::IndexOf(const TDispPart* p) const { return IndexIn(parts_, p); }
int TCustomDisplay::IndexOf(const TDispPosition* p) const { return IndexIn(positions_, p); }
TDispSurface* TCustomDisplay::GetSurface(int index) const { return At(surfaces_, index); }
TDispPart* TCustomDisplay::GetPart(int index) const { return At(parts_, index); }
TDispPosition* TCustomDisplay::GetPosition(int index) const { return At(positions_, index); }

void TCustomDisplay::SetColor(int index, TColor value) {
  // Setting an index again replaces its override instead of adding a second one.
  auto it = std::find_if(colors_.begin(), colors_.end(), [&](const ColorOverride& c) { return c.index == index; });
  if (it == colors_.end())
    colors_.push_back({index, value});
  else
    it->color = value;
  Invalidate();
}

TColor TCustomDisplay::GetColor(int index) const {
  for (const auto& c : colors_)
    if (c.index == index) return c.color;
  return fg_;
}

std::vector<uint8_t> TCustomDisplay::SaveToStream() {
  // Saving always writes version 1, which is 0x01000000 in Ver's top byte.
  ver_ = 0x01000000u;
  SkinData d;
  d.bg = bg_;
  d.width = w_;
  d.height = h_;
  d.version = 1;
  // Only BG, size, surfaces (as PNG), parts and positions are written; FG, Enabled, colour
  // overrides and areas are not.
  for (const auto& s : surfaces_) d.surfaces.push_back({s->UID(), s->PngBytes()});
  for (const auto& p : parts_) d.parts.push_back({p->ID, p->X, p->Y, p->W, p->H, p->SID});
  for (const auto& p : positions_) d.positions.push_back({p->X, p->Y, p->PID, p->Tint, p->BlendMode});
  return EncodeSkin(d);
}

void TCustomDisplay::Fail(const std::string& what) const {
  // Messages read "display: ..." or "display <name>: ...".
  const std::string who = name_.isEmpty() ? std::string("display") : "display " + name_.toStdString();
  throw DisplaySkinError(who + ": " + what);
}

void TCustomDisplay::LoadFromStream(std::span<const uint8_t> bytes) {
  SkinData d;
  try {
    d = DecodeSkin(bytes);
  } catch (const SkinStreamError& e) {
    // Decoder faults are rethrown as DisplaySkinError carrying the display's name; Fail does not
    // return.
    Fail(e.what());
  }
  std::vector<std::unique_ptr<TDispSurface>> surfaces;
  // Surfaces are decoded into a local list first, so a bad PNG fails with its index while the
  // display is still untouched.
  for (size_t i = 0; i < d.surfaces.size(); ++i) {
    try {
      surfaces.push_back(TDispSurface::FromPng(d.surfaces[i].uid, d.surfaces[i].png));
    } catch (const DisplaySkinError& e) {
      Fail("display skin: surface " + std::to_string(i) + ": " + e.what());
    }
  }
  // Everything decoded: only now does the skin replace the display's state.
  Clear();
  bg_ = d.bg;
  // The record's version goes into the top byte: version 1 gives 0x01000000.
  ver_ = static_cast<uint32_t>(d.version) << 24;
  // The container is rebuilt only when the size changes; Invalidate below redraws it in either
  // case.
  if (w_ != d.width || h_ != d.height) {
    w_ = d.width;
    h_ = d.height;
    ResizeContainer();
  }
  // Duplicate uids or ids in the file keep the first entry. Parts and positions that name absent
  // ids load anyway and are skipped when drawing.
  for (auto& s : surfaces) AddSurface(std::move(s));
  for (const auto& p : d.parts) AddPart(p.x, p.y, p.w, p.h, p.id, p.sid);
  for (const auto& p : d.positions) AddPosition(p.x, p.y, p.tint, p.blendMode, p.pid);
  Invalidate();
}

void TCustomDisplay::LoadFromFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) Fail("cannot open the skin " + path.toStdString());
  // Reading one byte past the limit tells an oversized file from one of exactly kSkinMaxInflated
  // bytes without reading the rest: a file 5 bytes over the limit returns limit+1 bytes and fails.
  const QByteArray bytes = f.read(static_cast<qint64>(kSkinMaxInflated) + 1);
  if (bytes.size() > static_cast<qsizetype>(kSkinMaxInflated)) Fail("skin " + path.toStdString() + " is too large");
  LoadFromStream(std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())));
}

}  // namespace zk::ui
