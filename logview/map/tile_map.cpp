// The map object: life, providers, view, layers, elements, painting, mouse.
#include "logview/map/tile_map.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "logview/map/paint.h"

namespace zk::map {

using Lock = std::lock_guard<std::recursive_mutex>;

namespace {
// The engine's background under the tiles.
constexpr uint32_t kBackA = 0xFFFFFFFF;
// kBackA, kBackB and kBackCell are passed together to FillCells in Redraw to paint the background
// under the tiles, and only while the map is active.
constexpr uint32_t kBackB = 0xFFE7E7E7;
constexpr int kBackCell = 8;
// Zoom range while no provider is active.
constexpr int kNoProviderMinZoom = 3;
// ActiveProvider(nullptr) clamps FZoom into this range; with a provider, that provider's own
// limits apply instead.
constexpr int kNoProviderMaxZoom = 20;
}  // namespace

// The lambda gets its stop token before the thread starts, so the request_stop in Terminate
// reaches it. With startThread false no thread exists, and the join in Terminate is skipped.
TCustomTileMap::TCustomTileMap(int AID, IGuiInvoker& invoker, Clock& clock, bool startThread)
    : invoker_(invoker), clock_(clock), FID(AID) {
  FZoom = 3;
  if (startThread) thread_ = std::thread([this, stop = stopSource_.get_token()] { Execute(stop); });
}

// The steps run in order. The thread is stopped first, so it stops touching tiles and providers.
// Next, every handler is removed. Then the active provider is cleared under the lock, so the
// thread state read later sees no provider.
TCustomTileMap::~TCustomTileMap() {
  Terminate();
  // After this no provider calls into the map: removing the handler waits
  // for a delivery in progress.
  for (TCustomTileProvider* tp : FTileProviders) tp->SetOnTileReady(false, this);
  {
    Lock lk(FCS);
    FActiveTileProvider = nullptr;
  }
  ClearMap();
  // Layers still attached are popped from the back, so the newest goes first. Each is detached
  // (FOwner cleared) before it is deleted.
  while (!FLayers.empty()) {
    TCustomMapLayer* layer = FLayers.back();
    FLayers.pop_back();
    layer->FOwner = nullptr;
    delete layer;
  }
}

void TCustomTileMap::Terminate() {
  // The empty critical section on wakeM_ puts the stop request before the notify. A waiter that
  // tested the token under wakeM_ and is about to wait on wakeCv_ therefore cannot miss the
  // wake-up.
  stopSource_.request_stop();
  {
    std::lock_guard lk(wakeM_);
  }
  wakeCv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

// Providers ----------------------------------------------------------------

void TCustomTileMap::RegisterTileProvider(TCustomTileProvider* TP) {
  // Null and duplicate registrations are ignored, so each provider is in the list and has the
  // handler attached once.
  if (!TP || std::find(FTileProviders.begin(), FTileProviders.end(), TP) != FTileProviders.end()) return;
  FTileProviders.push_back(TP);
  TP->SetOnTileReady(true, this);
}

void TCustomTileMap::UnRegisterTileProvider(TCustomTileProvider* TP) {
  auto it = std::find(FTileProviders.begin(), FTileProviders.end(), TP);
  if (it == FTileProviders.end()) return;
  TP->SetOnTileReady(false, this);
  // Unregistering the active provider first switches to no provider. That drops the tiles and the
  // queue and clamps the zoom into the no-provider range.
  if (TP == FActiveTileProvider) ActiveProvider(nullptr);
  FTileProviders.erase(std::find(FTileProviders.begin(), FTileProviders.end(), TP));
}

void TCustomTileMap::ActiveProvider(TCustomTileProvider* TP) {
  if (TP == FActiveTileProvider) return;
  // ClearMap runs while the old provider is still active. Loaded tiles are therefore saved to the
  // cache under the old provider's ID before the switch.
  ClearMap();
  {
    Lock lk(FCS);
    FActiveTileProvider = TP;
  }
  if (TP) {
    // The zoom is clamped through SetZoom, which, with a provider set, keeps the geographic
    // centre. Example: a provider range of 5..18 and FZoom 3 gives SetZoom(5).
    if (FZoom < TP->MinZoomLevel()) SetZoom(TP->MinZoomLevel());
    if (FZoom > TP->MaxZoomLevel()) SetZoom(TP->MaxZoomLevel());
  } else {
    if (FZoom < kNoProviderMinZoom) SetZoom(kNoProviderMinZoom);
    if (FZoom > kNoProviderMaxZoom) SetZoom(kNoProviderMaxZoom);
  }
  Invalidate();
}

void TCustomTileMap::ClearMap() {
  // The recursive lock lets Invalidate and callers already holding FCS re-enter. Tiles are saved
  // only when both a cache and an active provider exist; queued requests are dropped without
  // saving.
  Lock lk(FCS);
  if (FTileCache && FActiveTileProvider)
    for (const auto& t : FTiles.items()) FTileCache->SaveTile(t.get(), FActiveTileProvider->ProviderID());
  FTiles.Clear();
  FRequestQueue.Clear();
  Invalidate();
}

// Without a provider both return 0, not the kNoProvider limits that ActiveProvider uses.
int TCustomTileMap::MaxZoomLevel() const { return FActiveTileProvider ? FActiveTileProvider->MaxZoomLevel() : 0; }
int TCustomTileMap::MinZoomLevel() const { return FActiveTileProvider ? FActiveTileProvider->MinZoomLevel() : 0; }

// View ---------------------------------------------------------------------

TPointF TCustomTileMap::WorldToLL(double x, double y) const {
  // The projection takes the world y before the x. The result has longitude in X and latitude in
  // Y, matching Center(const TPointF&). Every caller in this file checks FActiveTileProvider
  // first.
  return FActiveTileProvider->CMPJ()->fromPointToLatLng(y, x, FZoom);
}

void TCustomTileMap::Center(double lat, double lon) {
  if (!FActiveTileProvider) return;
  const TPointF P = FActiveTileProvider->CMPJ()->fromLatLngToPoint(lat, lon, FZoom);
  // This offset puts the world pixel of lat/lon at the middle of the view. Example: an 800x600
  // view and P=(1000,700) give an offset of (600,400).
  SetVPOffset({P.X - FViewPort.Width() / 2.0, P.Y - FViewPort.Height() / 2.0});
  // The centre cell and the four corner cells are requested, so the queue covers the whole extent
  // of the view.
  RequestTile(lat, lon);
  const TRectF ll = ViewPortLL();
  RequestTile(ll.Top, ll.Left);
  RequestTile(ll.Top, ll.Right);
  RequestTile(ll.Bottom, ll.Right);
  RequestTile(ll.Bottom, ll.Left);
  Invalidate();
}

void TCustomTileMap::SetZoom(int Value) {
  // Without a provider the value is stored unchecked. With one, out-of-range values are ignored,
  // and the centre is read at the old zoom and re-centred at the new one.
  if (Value == FZoom) return;
  if (!FActiveTileProvider) {
    Lock lk(FCS);
    FZoom = Value;
    Invalidate();
    return;
  }
  if (Value < FActiveTileProvider->MinZoomLevel() || Value > FActiveTileProvider->MaxZoomLevel()) return;
  const TPointF C = ViewPortLLCenter();
  {
    Lock lk(FCS);
    FZoom = Value;
  }
  Center(C);
}

void TCustomTileMap::SetVPOffset(const TPointF& v) {
  {
    Lock lk(FCS);
    FVPOffset = v;
  }
  Invalidate();
}

void TCustomTileMap::SetViewPort(const TRect& Value) {
  if (!FActiveTileProvider) return;
  // The centre is read with the old viewport size and re-centred with the new one.
  const TPointF C = ViewPortLLCenter();
  {
    Lock lk(FCS);
    FViewPort = Value;
  }
  Center(C);
  Invalidate();
}

TRectF TCustomTileMap::ViewPortLL() const {
  if (!FActiveTileProvider) return {};
  const TPointF a = WorldToLL(FVPOffset.X, FVPOffset.Y);
  const TPointF b = WorldToLL(FVPOffset.X + static_cast<double>(FViewPort.Width()),
                              FVPOffset.Y + static_cast<double>(FViewPort.Height()));
  // Left and Top come from the top-left screen corner, Right and Bottom from the bottom-right. Top
  // and Bottom are latitudes, which Center's corner requests rely on.
  return {a.X, a.Y, b.X, b.Y};
}

TPointF TCustomTileMap::ViewPortLLCenter() const {
  if (!FActiveTileProvider) return {};
  return WorldToLL(FVPOffset.X + FViewPort.Width() / 2.0, FVPOffset.Y + FViewPort.Height() / 2.0);
}

void TCustomTileMap::Fit(TRectF R, const TRect& Margins) {
  if (R.HasNaN() || !FActiveTileProvider) return;
  R = R.Normalized();
  const TCustomMapProjection& pj = *FActiveTileProvider->CMPJ();
  const TPointF a = pj.fromLatLngToPoint(R.Top, R.Left, FZoom);
  const TPointF b = pj.fromLatLngToPoint(R.Bottom, R.Right, FZoom);
  // The target centre is the midpoint of the world pixels at the current zoom, not the midpoint of
  // the latitudes and longitudes.
  const TPointF C = pj.fromPointToLatLng((a.Y + b.Y) / 2, (a.X + b.X) / 2, FZoom);
  const int minZ = FActiveTileProvider->MinZoomLevel();
  int Z = FActiveTileProvider->MaxZoomLevel();
  const double w = static_cast<double>(FViewPort.Width()), h = static_cast<double>(FViewPort.Height());
  // The loop steps from the maximum zoom downward and stops at the first zoom where span plus
  // margins fits. If none fits, it stops at minZ. Example: an 800x600 view with margins of 10 on
  // each side. A span of 900x400 needs 920 pixels of width and fails; 450x200 needs 470x220 and
  // fits.
  for (; Z > minZ; --Z) {
    const TPointF p = pj.fromLatLngToPoint(R.Bottom, R.Left, Z);
    const TPointF q = pj.fromLatLngToPoint(R.Top, R.Right, Z);
    const double qw = std::fabs(q.X - p.X) + static_cast<double>(Margins.Left + Margins.Right);
    const double qh = std::fabs(q.Y - p.Y) + static_cast<double>(Margins.Top + Margins.Bottom);
    if (w >= qw && h >= qh) break;
  }
  {
    Lock lk(FCS);
    FZoom = Z;
  }
  Center(C);
  Invalidate();
}

void TCustomTileMap::Fit(const TPointF& PT1, const TPointF& PT2, const TRect& Margins) {
  Fit(TRectF{PT1.X, PT1.Y, PT2.X, PT2.Y}, Margins);
}

void TCustomTileMap::Fit(const std::vector<TPointF>& RF, const TRect& Margins) {
  if (RF.empty()) return;
  // This builds the bounding box of the points, with X into Left/Right and Y into Top/Bottom. The
  // rectangle Fit then normalizes it.
  TRectF r{RF[0].X, RF[0].Y, RF[0].X, RF[0].Y};
  for (const TPointF& p : RF) {
    r.Left = std::min(r.Left, p.X);
    r.Right = std::max(r.Right, p.X);
    r.Top = std::min(r.Top, p.Y);
    r.Bottom = std::max(r.Bottom, p.Y);
  }
  Fit(r, Margins);
}

bool TCustomTileMap::InViewPort(double lat, double lon) const {
  if (!FActiveTileProvider) return false;
  const TPointF P = FActiveTileProvider->CMPJ()->fromLatLngToPoint(lat, lon, FZoom);
  // The world pixel is turned into view-relative screen coordinates before it is tested against
  // FViewPort.
  return FViewPort.Contains(TruncScreen(P.X - FVPOffset.X), TruncScreen(P.Y - FVPOffset.Y));
}

bool TCustomTileMap::InViewPort(const TCustomTile& Tile) const {
  // Tile bounds are in world pixels; shifting them by the offset makes them comparable with
  // FViewPort. No provider is needed.
  const TRect& b = Tile.Bounds();
  const TRect a{TruncScreen(static_cast<double>(b.Left) - FVPOffset.X),
                TruncScreen(static_cast<double>(b.Top) - FVPOffset.Y),
                TruncScreen(static_cast<double>(b.Right) - FVPOffset.X),
                TruncScreen(static_cast<double>(b.Bottom) - FVPOffset.Y)};
  return a.Intersects(FViewPort);
}

bool TCustomTileMap::InViewPort(const TRect& R) const {
  // The rectangle is normalized after shifting, so world rectangles given with swapped edges still
  // intersect correctly.
  const TRect a = TRect{TruncScreen(static_cast<double>(R.Left) - FVPOffset.X),
                        TruncScreen(static_cast<double>(R.Top) - FVPOffset.Y),
                        TruncScreen(static_cast<double>(R.Right) - FVPOffset.X),
                        TruncScreen(static_cast<double>(R.Bottom) - FVPOffset.Y)}
                      .Normalized();
  return a.Intersects(FViewPort);
}

// Layers and elements ------------------------------------------------------

TBaseMapLayer* TCustomTileMap::AddLayer(TBaseMapLayer* ALayer) {
  // Only TCustomMapLayer is accepted; other layers return nullptr. Adding an attached layer again
  // adds no duplicate but still sets the owner.
  auto* layer = dynamic_cast<TCustomMapLayer*>(ALayer);
  if (!layer) return nullptr;
  if (std::find(FLayers.begin(), FLayers.end(), layer) == FLayers.end()) {
    FLayers.push_back(layer);
    Invalidate();
  }
  layer->FOwner = this;
  return layer;
}

void TCustomTileMap::RemoveLayer(TBaseMapLayer* ALayer) {
  // Only the pointer is dropped, so the destructor no longer deletes this layer.
  std::erase(FLayers, ALayer);
  Invalidate();
}

void TCustomTileMap::ClearLayers() {
  for (TCustomMapLayer* l : FLayers) l->Clear();
  Invalidate();
}

TCustomMapLayer* TCustomTileMap::GetLayer(int index) const {
  if (index < 0 || index >= LayerCount()) return nullptr;
  return FLayers[static_cast<size_t>(index)];
}

TCustomMapLayer* TCustomTileMap::GetLayerID(int ID) const {
  for (TCustomMapLayer* l : FLayers)
    if (l->ID() == ID) return l;
  return nullptr;
}

void TCustomTileMap::AddElement(std::unique_ptr<TCustomMapElement> El) {
  if (!El) return;
  // Owned marks the element as this map's. RemoveElement erases every element with a matching ID
  // and owner.
  El->Owned = this;
  FElements.push_back(std::move(El));
  Invalidate();
}

void TCustomTileMap::RemoveElement(int ID) {
  std::erase_if(FElements, [&](const auto& e) { return e->ID() == ID && e->Owned == this; });
  Invalidate();
}

bool TCustomTileMap::ElementActive(const TCustomMapElement& El) const {
  // Invisible elements are never active. Elements flagged mepoDrawOnMapActive are active only
  // while the tile layer is on.
  return El.Visible() && (!(El.DrawOptions() & mepoDrawOnMapActive) || FMapActive);
}

TCustomMapElement* TCustomTileMap::ElementUnderMouse(int X, int Y) const {
  auto hit = [&](const TCustomMapElement& e) { return ElementActive(e) && e.ClipRect().Contains(X, Y); };
  // Provider elements are drawn after the map's own and so lie on top. They are hit-tested first,
  // each list in reverse drawing order, so the topmost element wins.
  if (FActiveTileProvider) {
    std::vector<TCustomMapElement*> els;
    FActiveTileProvider->ForEachElement([&](TCustomMapElement& e) { els.push_back(&e); });
    for (auto it = els.rbegin(); it != els.rend(); ++it)
      if (hit(**it)) return *it;
  }
  for (auto it = FElements.rbegin(); it != FElements.rend(); ++it)
    if (hit(**it)) return it->get();
  return nullptr;
}

int TCustomTileMap::Count() const {
  Lock lk(FCS);
  return static_cast<int>(FTiles.size());
}

size_t TCustomTileMap::QueueCount() const {
  Lock lk(FCS);
  return FRequestQueue.size();
}

namespace {
TCellInfo InfoOf(const TCustomTile& t) {
  // The snapshot is taken under the caller's lock; HasBitmap records only whether a bitmap exists.
  return {t.X(), t.Y(), t.Zoom(), t.SubType(), t.Requested, t.RequestRetries, t.LastRequested, t.LastDrawn,
          t.Bitmap() != nullptr};
}
}  // namespace

std::vector<TCellInfo> TCustomTileMap::LoadedCells() const {
  Lock lk(FCS);
  std::vector<TCellInfo> out;
  for (const auto& t : FTiles.items()) out.push_back(InfoOf(*t));
  return out;
}

std::vector<TCellInfo> TCustomTileMap::QueuedCells() const {
  Lock lk(FCS);
  std::vector<TCellInfo> out;
  for (const auto& t : FRequestQueue.items()) out.push_back(InfoOf(*t));
  return out;
}

// Display ------------------------------------------------------------------

void TCustomTileMap::Invalidate() {
  // This touches only atomics and takes no lock. Painting happens later, in DoPaint or on the
  // thread's repaint request.
  invalidations_.fetch_add(1);
  FMustRedraw.store(true);
}

void TCustomTileMap::SetOnTileReady(std::function<void()> fn) {
  Lock lk(FCS);
  FOnTileReady = std::move(fn);
}

void TCustomTileMap::SetTileCache(TCustomTileCache* cache) {
  Lock lk(FCS);
  FTileCache = cache;
}

void TCustomTileMap::SetMapActive(bool v) {
  if (v == FMapActive) return;
  {
    Lock lk(FCS);
    FMapActive = v;
  }
  // Turning the tile layer on requests the centre cell; turning it off requests nothing.
  if (v) RequestTile(ViewPortLLCenter());
  Invalidate();
}

void TCustomTileMap::SetSubType(TMapSubType v) {
  if (v == FSubType) return;
  {
    Lock lk(FCS);
    FSubType = v;
  }
  // Tiles of the old subtype stay in the list, but Redraw draws only those matching FSubType.
  RequestTile(ViewPortLLCenter());
  Invalidate();
}

void TCustomTileMap::SetGrayScale(bool v) {
  if (v == FGrayScale) return;
  FGrayScale = v;
  Invalidate();
}

void TCustomTileMap::SetShowCenter(bool v) {
  if (v == FShowCenter) return;
  FShowCenter = v;
  Invalidate();
}

TCustomCopyRight* TCustomTileMap::NearestCopyRight(const TPointF& PT, int Zoom, TMapSubType SubType) {
  if (!FActiveTileProvider) return nullptr;
  const TCustomMapProjection& pj = *FActiveTileProvider->CMPJ();
  TCustomCopyRight* best = nullptr;
  double bestDist = std::numeric_limits<double>::infinity();
  FActiveTileProvider->ForEachElement([&](TCustomMapElement& e) {
    auto* cr = dynamic_cast<TCustomCopyRight*>(&e);
    if (!cr) return;
    // Every attribution note is hidden first. Redraw then shows only the returned one, and only if
    // its text is non-empty.
    cr->SetVisible(false);
    if (cr->Zoom != Zoom || cr->SubType != SubType) return;
    const double cx = cr->Area.Left + (cr->Area.Right - cr->Area.Left) / 2;
    const double cy = cr->Area.Top + (cr->Area.Bottom - cr->Area.Top) / 2;
    const double d = pj.DistanceBetween(PT.X, PT.Y, cx, cy);
    // Strictly nearer only: with equal distances the first in the list wins.
    if (!best || d < bestDist) {
      best = cr;
      bestDist = d;
    }
  });
  return best;
}

void TCustomTileMap::DrawTile(TCustomTile& tile) {
  const TRect& b = tile.Bounds();
  // The tile's screen position is its world bounds minus the view offset. The cache is touched on
  // each draw, keyed by provider ID.
  tile.Draw(TruncScreen(static_cast<double>(b.Left) - FVPOffset.X),
            TruncScreen(static_cast<double>(b.Top) - FVPOffset.Y), FInnerBitmap, FViewPort, FGrayScale);
  if (FTileCache && FActiveTileProvider) FTileCache->TouchTile(tile, FActiveTileProvider->ProviderID());
}

void TCustomTileMap::DrawElements(std::array<TRect, kMapElementPositions>& rects, QImage& B,
                                  TCustomMapElement& El) {
  if (!ElementActive(El)) return;
  // Each element draws into the rectangle for its Position. One array serves the whole redraw, and
  // each slot starts as FViewPort.
  El.Draw(rects[static_cast<size_t>(El.Position())], B, FZoom, FTileWidth, FTileHeight);
}

void TCustomTileMap::Redraw() {
  // The exchange makes a nested or concurrent Redraw return at once instead of drawing twice.
  if (FPaintStarted.exchange(true)) return;
  // Out of date again as soon as anyone invalidates during this redraw.
  FMustRedraw.store(false);
  bool completed = false;
  try {
    std::lock_guard bl(bitmapCS_);
    // Negative viewport sizes clamp to 0. A 0x0 image is null, so nothing is drawn, yet the redraw
    // still counts as completed.
    const int w = static_cast<int>(std::max<int64_t>(0, FViewPort.Width()));
    const int h = static_cast<int>(std::max<int64_t>(0, FViewPort.Height()));
    // The image is reallocated only when the size changes; otherwise the fill or FillCells below
    // overwrites it.
    if (FInnerBitmap.width() != w || FInnerBitmap.height() != h)
      FInnerBitmap = QImage(w, h, QImage::Format_ARGB32);
    if (!FInnerBitmap.isNull()) {
      const TRect all{0, 0, w, h};
      if (FMapActive) {
        FillCells(FInnerBitmap, all, 0, 0, kBackCell, kBackA, kBackB);
        bool anyTile;
        {
          Lock lk(FCS);
          for (const auto& t : FTiles.items())
            if (t->Zoom() == FZoom && t->SubType() == FSubType && InViewPort(*t)) DrawTile(*t);
          anyTile = !FTiles.empty();
        }
        // An empty tile list starts filling from the centre cell. The request is made after the
        // lock is released.
        if (!anyTile) RequestTile(ViewPortLLCenter());
      } else {
        FInnerBitmap.fill(0xFFFFFFFFu);
      }
      const TRectF ll = ViewPortLL();
      // Layers are drawn in list order, so later ones end up on top; AskLayers asks them in the
      // reverse order.
      for (size_t i = 0; i < FLayers.size(); ++i) FLayers[i]->Draw(FInnerBitmap, FZoom, FViewPort, ll);
      if (FShowCenter) {
        TStippleLine cross({0xFF0000FF, 0xFF00FFFF, 0x00FFFFFF, 0x00FFFFFF}, 0.5);
        cross.Line(FInnerBitmap, w / 2, 0, w / 2, h);
        cross.Line(FInnerBitmap, 0, h / 2, w, h / 2);
      }
      if (TCustomCopyRight* cr = NearestCopyRight(ViewPortLLCenter(), FZoom, FSubType))
        if (!cr->CopyRight.empty()) cr->SetVisible(true);
      std::array<TRect, kMapElementPositions> rects;
      rects.fill(FViewPort);
      for (const auto& e : FElements) DrawElements(rects, FInnerBitmap, *e);
      if (FActiveTileProvider)
        FActiveTileProvider->ForEachElement([&](TCustomMapElement& e) { DrawElements(rects, FInnerBitmap, e); });
    }
    completed = true;
  } catch (...) {
    // A failing layer or element must not leave the painting blocked; the
    // picture stays as far as it got.
  }
  // Only completed redraws count toward redraws_. FPaintStarted is reset even after an exception,
  // so painting never stays blocked.
  if (completed) redraws_.fetch_add(1);
  FPaintStarted.store(false);
}

void TCustomTileMap::DoPaint(QImage& B, const TRect& R) {
  // Redraw runs before bitmapCS_ is taken, because Redraw takes that non-recursive mutex itself.
  if (FMustRedraw.load()) Redraw();
  std::lock_guard bl(bitmapCS_);
  // The copy area is R clipped to both images. Example: R=(-10,0,500,300), a 400x300 picture and a
  // 640x480 target give columns 0..400 and rows 0..300.
  const int64_t x0 = std::max<int64_t>({R.Left, 0}), y0 = std::max<int64_t>({R.Top, 0});
  const int64_t x1 = std::min<int64_t>({R.Right, FInnerBitmap.width(), B.width()});
  const int64_t y1 = std::min<int64_t>({R.Bottom, FInnerBitmap.height(), B.height()});
  if (x0 >= x1 || y0 >= y1) return;
  // With matching formats, rows are copied raw at 4 bytes per pixel. Otherwise QPainter's Source
  // mode replaces the target pixels instead of blending alpha.
  if (B.format() == FInnerBitmap.format()) {
    for (int64_t y = y0; y < y1; ++y)
      std::memcpy(reinterpret_cast<uint32_t*>(B.scanLine(static_cast<int>(y))) + x0,
                  reinterpret_cast<const uint32_t*>(FInnerBitmap.constScanLine(static_cast<int>(y))) + x0,
                  size_t(x1 - x0) * 4);
    return;
  }
  QPainter p(&B);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  const QRect r(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0));
  p.drawImage(r, FInnerBitmap, r);
}

QImage TCustomTileMap::Picture() const {
  std::lock_guard bl(bitmapCS_);
  // The copy is taken under the lock, so the caller's image stays apart from later redraws.
  return FInnerBitmap.copy();
}

// Mouse --------------------------------------------------------------------

bool TCustomTileMap::AskLayers(const std::function<void(TCustomMapLayer&, bool&)>& ask) {
  // The last-added layer is asked first. The first layer that sets handled stops the round and
  // causes an invalidate.
  for (size_t i = FLayers.size(); i-- > 0;) {
    bool handled = false;
    ask(*FLayers[i], handled);
    if (handled) {
      Invalidate();
      return true;
    }
  }
  return false;
}

void TCustomTileMap::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // A press on a cursor-changing element is left to that element. Otherwise the layers are asked,
  // and only then is a drag prepared from the current offset.
  if (TCustomMapElement* el = ElementUnderMouse(X, Y); el && (el->DrawOptions() & mepoAlterCursor)) return;
  if (AskLayers([&](TCustomMapLayer& l, bool& h) { l.MouseDown(Button, Shift, X, Y, h); })) return;
  FMouseIsDown = true;
  FMouseDownX = X;
  FMouseDownY = Y;
  FMO = FVPOffset;
}

void TCustomTileMap::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomMapElement* el = ElementUnderMouse(X, Y);
  if (el && (el->DrawOptions() & mepoAlterCursor))
    el->MouseEnter(OnCursor);
  else if (OnCursor)
    OnCursor(TMapCursor::crDefault);
  if (AskLayers([&](TCustomMapLayer& l, bool& h) { l.MouseMove(Shift, X, Y, h); })) return;
  if (FMouseIsDown && (Shift & ssLeft)) {
    FMouseIsDrag = true;
    // Only the offset moves while dragging; tiles are asked for at the end.
    SetVPOffset({FMO.X + (FMouseDownX - X), FMO.Y + (FMouseDownY - Y)});
  }
}

void TCustomTileMap::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Any element under the mouse takes the release as its click, and the layers are not asked.
  if (TCustomMapElement* el = ElementUnderMouse(X, Y)) {
    el->MouseClick(Button, Shift, X, Y);
    return;
  }
  if (AskLayers([&](TCustomMapLayer& l, bool& h) { l.MouseUp(Button, Shift, X, Y, h); })) return;
  FMouseIsDown = false;
  FMouseIsDrag = false;
  // Re-centring on the current centre leaves the view where it is but requests the centre and
  // corner cells the drag skipped.
  Center(ViewPortLLCenter());
}

void TCustomTileMap::MouseClick(int X, int Y) {
  FMouseIsDown = false;
  FMouseIsDrag = false;
  if (ElementUnderMouse(X, Y)) return;
  AskLayers([&](TCustomMapLayer& l, bool& h) { l.MouseClick(X, Y, h); });
}

void TCustomTileMap::MouseDblClick(int X, int Y) {
  if (!FActiveTileProvider) return;
  FMouseIsDown = false;
  FMouseIsDrag = false;
  if (ElementUnderMouse(X, Y)) return;
  if (AskLayers([&](TCustomMapLayer& l, bool& h) { l.MouseDblClick(X, Y, h); })) return;
  // The clicked point becomes the centre, then the zoom steps in around it. At the maximum zoom
  // SetZoom ignores the step, so only the re-centring happens.
  const TPointF G = WorldToLL(FVPOffset.X + X, FVPOffset.Y + Y);
  Center(G);
  SetZoom(FZoom + 1);
}

}  // namespace zk::map
