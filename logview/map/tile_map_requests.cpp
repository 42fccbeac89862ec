// The map's tile requests, the thread that works through them, and the
// claiming of tiles that arrive.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/thread_name.h"
#include "logview/map/tile_map.h"

namespace zk::map {

using Lock = std::lock_guard<std::recursive_mutex>;

namespace {
// Requests asked this many times over are dropped at the next pass.
constexpr int kMaxRetries = 2;
// After a completed redraw: cache entries unused this long go, and so do
// loaded tiles not drawn for this long.
constexpr int64_t kCacheUnusedMs = 10000;
constexpr int64_t kTileUndrawnMs = 5000;
constexpr int64_t kIdleSleepMs = 100;
constexpr int64_t kBusySleepMs = 1;
// World pixels beyond this cannot be a cell at any zoom the engine knows.
constexpr double kMaxWorldPixel = 4.0e18;
}  // namespace

// The cell index counts tiles per key; only a tile that opens an empty cell becomes the cell's
// cached pointer, so a duplicate added later just raises the count.
void TTileList::Add(Ptr t) {
  Cell& c = cells_[KeyOf(*t)];
  if (c.count++ == 0) c.first = t.get();
  items_.push_back(std::move(t));
}

// Updates only the cell index, and ignores a tile whose key has no cell. Clearing a cached pointer
// that names this tile makes Find scan the list for that cell.
void TTileList::Forget(const TCustomTile& t) {
  auto it = cells_.find(KeyOf(t));
  if (it == cells_.end()) return;
  if (--it->second.count <= 0)
    cells_.erase(it);
  else if (it->second.first == &t)
    it->second.first = nullptr;  // found again by the next search
}

// A single-tile cell with a cached pointer answers at once. Otherwise the list is scanned in its
// current order, which RunPass re-sorts, and the first match wins.
TCustomTile* TTileList::Find(int64_t x, int64_t y, int zoom, TMapSubType type) const {
  auto it = cells_.find({x, y, zoom, type});
  if (it == cells_.end()) return nullptr;
  // Several tiles of one cell are rare; then the first in list order counts,
  // and the list may have been reordered since.
  if (it->second.count == 1 && it->second.first) return it->second.first;
  for (const auto& t : items_)
    if (t->X() == x && t->Y() == y && t->Zoom() == zoom && t->SubType() == type) {
      if (it->second.count == 1) it->second.first = t.get();
      return t.get();
    }
  return nullptr;
}

// Rounds to the nearest pixel, then truncates toward zero to a multiple of the tile size. With
// 256-pixel tiles, 700.4 gives 700, then 2.73, then 2, so 512; -10 gives 0. NaN fails the negated
// test.
bool TCustomTileMap::SnapToCell(const TPointF& P, int64_t& x, int64_t& y) const {
  if (!(std::fabs(P.X) < kMaxWorldPixel) || !(std::fabs(P.Y) < kMaxWorldPixel)) return false;
  // nearbyint rounds halves to even in the default rounding mode.
  x = static_cast<int64_t>(std::trunc(std::nearbyint(P.X) / FTileWidth)) * FTileWidth;
  y = static_cast<int64_t>(std::trunc(std::nearbyint(P.Y) / FTileHeight)) * FTileHeight;
  return true;
}

TCustomTile* TCustomTileMap::FindLoaded(int64_t x, int64_t y, int zoom, TMapSubType type) const {
  Lock lk(FCS);
  return FTiles.Find(x, y, zoom, type);
}

TCustomTile* TCustomTileMap::FindQueued(int64_t x, int64_t y, int zoom, TMapSubType type) const {
  Lock lk(FCS);
  return FRequestQueue.Find(x, y, zoom, type);
}

// Loaded tiles are searched before queued requests. Each search takes the lock on its own, so the
// pair is one step only for a caller already holding FCS.
TCustomTile* TCustomTileMap::LookupTile(int64_t x, int64_t y, int zoom, TMapSubType type) const {
  if (TCustomTile* t = FindLoaded(x, y, zoom, type)) return t;
  return FindQueued(x, y, zoom, type);
}

TCustomTile* TCustomTileMap::LookupTileLL(const TPointF& G, int zoom, TMapSubType type) const {
  int64_t x, y;
  if (!SnapToCell(FActiveTileProvider->CMPJ()->fromLatLngToPoint(G.Y, G.X, zoom), x, y)) return nullptr;
  return LookupTile(x, y, zoom, type);
}

// Adds the cell that holds the point at the current zoom and subtype: from the cache when it has
// the tile, or else as a queued request. A cell already loaded or queued is left alone, and so is
// an inactive map.
void TCustomTileMap::RequestTile(double lat, double lon) {
  Lock lk(FCS);
  if (!FMapActive || !FActiveTileProvider) return;
  TCustomTileProvider& provider = *FActiveTileProvider;
  int64_t x, y;
  if (!SnapToCell(provider.CMPJ()->fromLatLngToPoint(lat, lon, FZoom), x, y)) return;
  if (LookupTile(x, y, FZoom, FSubType)) return;
  std::unique_ptr<TCustomTile> tile;
  if (FTileCache) {
    tile = FTileCache->LoadTile({x, y, FZoom, FSubType, FTileWidth, FTileHeight, provider.ProviderID()});
    // The cached tile is checked at its own key, which may differ from the one asked for; a copy
    // of a loaded tile is dropped and a request is queued instead.
    if (tile && FindLoaded(tile->X(), tile->Y(), tile->Zoom(), tile->SubType())) tile.reset();
  }
  TRect bounds;
  if (tile) {
    tile->Owned = this;
    bounds = tile->Bounds();
    FTiles.Add(std::move(tile));
    Invalidate();
  } else {
    auto request = std::make_unique<TCustomTile>(x, y, FZoom, FSubType, FTileWidth, FTileHeight, provider.CMPJ(),
                                                 clock_);
    bounds = request->Bounds();
    FRequestQueue.Add(std::move(request));
  }
  // Spreads through the view: each missing in-view neighbour calls back into RequestTile, which
  // adds its cell before spreading further. The recursion ends once every visible cell is held,
  // and the recursive mutex lets the nested calls relock.
  RequestNeighbours(bounds);
}

void TCustomTileMap::RequestNeighbours(const TRect& bounds) {
  Lock lk(FCS);
  if (!FActiveTileProvider) return;
  const int64_t W = FTileWidth, H = FTileHeight;
  static constexpr int kDirs[8][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
  for (const auto& d : kDirs) {
    const TRect r = bounds.Offset(d[0] * W, d[1] * H);
    // The cheap view test first: both tests are pure, and most cells that
    // are out of view then need no projection.
    if (!InViewPort(r)) continue;
    const TPointF G = WorldToLL(static_cast<double>(r.Left), static_cast<double>(r.Top));
    if (!LookupTileLL(G, FZoom, FSubType)) RequestTile(G.Y, G.X);
  }
}

// Orders the sort by fewer retries first, then the cell centre nearer C, then the more recent
// LastRequested. A request with 0 retries comes before one with 1, however far away it is.
int TCustomTileMap::CompareRequests(const TCustomTile& A, const TCustomTile& B, const TPointF& C) {
  if (A.RequestRetries != B.RequestRetries) return A.RequestRetries < B.RequestRetries ? -1 : 1;
  auto dist = [&](const TCustomTile& t) {
    const TRect& b = t.Bounds();
    const double cx = static_cast<double>(b.Left + (b.Right - b.Left) / 2);
    const double cy = static_cast<double>(b.Top + (b.Bottom - b.Top) / 2);
    return std::hypot(C.X - cx, C.Y - cy);
  };
  const double da = dist(A), db = dist(B);
  if (da != db) return da < db ? -1 : 1;
  if (A.LastRequested != B.LastRequested) return A.LastRequested > B.LastRequested ? -1 : 1;
  return 0;
}

// Handles tiles a provider delivers. Every tile is saved to the cache, outside the lock. The tile
// is claimed only when a matching request is queued and no equal tile is loaded. On true the map
// owns it, so the caller must let go of it.
bool TCustomTileMap::TileReady(TCustomTileProvider* Sender, TCustomTile* ATile) {
  if (!ATile || !Sender) return false;
  TCustomTileCache* cache;
  {
    Lock lk(FCS);
    cache = FTileCache;
  }
  // Every arriving tile is cached, wanted or not.
  if (cache) cache->SaveTile(ATile, Sender->ProviderID());
  Lock lk(FCS);
  const TCustomTile* loaded = FindLoaded(ATile->X(), ATile->Y(), ATile->Zoom(), ATile->SubType());
  TCustomTile* queued = FindQueued(ATile->X(), ATile->Y(), ATile->Zoom(), ATile->SubType());
  if (!queued) return false;
  if (queued->Requested) RequestNeighbours(queued->Bounds());
  FRequestQueue.RemoveIf([&](const auto& t) { return t.get() == queued; });
  if (loaded) return false;
  ATile->Owned = this;
  ATile->LastDrawn = clock_.nowMs();
  FTiles.Add(TTileList::Ptr(ATile));
  Invalidate();
  return true;
}

// Sends queued requests, nearest the view centre first. An entry that has been out longer than the
// rate limit goes back to unsent with one more retry. Tiles from the cache or at hand join rdTl_
// for Deliver. With kMaxRetries 2, an entry can be sent at retry counts 0 to 3; the next pass that
// reaches it after that drops it.
void TCustomTileMap::RunPass(TCustomTileProvider& provider, int64_t now) {
  // Under the map's lock.
  const int rate = provider.RateLimit();
  const TPointF C{FVPOffset.X + static_cast<double>(FViewPort.Width() / 2),
                  FVPOffset.Y + static_cast<double>(FViewPort.Height() / 2)};
  auto& queue = FRequestQueue.items();
  std::sort(queue.begin(), queue.end(), [&](const auto& a, const auto& b) { return CompareRequests(*a, *b, C) < 0; });
  std::vector<const TCustomTile*> dropped;
  for (auto& e : queue) {
    if (e->Requested) {
      if (e->RequestRetries > kMaxRetries) {
        dropped.push_back(e.get());
      } else if (now - e->LastRequested > rate) {
        e->Requested = false;
        e->LastRequested = 0;
        ++e->RequestRetries;
      }
      continue;
    }
    const TTileKey key = TTileKey::Of(*e, provider.ProviderID());
    if (FTileCache && FTileCache->FindTile(key)) {
      e->Requested = true;
      e->LastRequested = now;
      if (auto t = FTileCache->LoadTile(key)) rdTl_.push_back(std::move(t));
      continue;
    }
    if (provider.Ready()) {
      e->Requested = true;
      e->LastRequested = now;
      if (auto t = provider.RequestTile(*e)) rdTl_.push_back(std::move(t));
      // Entries after this one are not looked at this pass, timeouts and drops included.
      if (rate > 0) break;  // one provider request per pass
    }
  }
  if (!dropped.empty())
    FRequestQueue.RemoveIf(
        [&](const auto& t) { return std::find(dropped.begin(), dropped.end(), t.get()) != dropped.end(); });
  passClock_ = now;
}

// Hands this pass's tiles to TileReady through invoker_; each claimed tile is released from rdTl_.
// The neighbours of every tile are requested only when invoke reports that it ran. Bounds are
// taken first because a released entry is null.
void TCustomTileMap::Deliver(const std::stop_token& stop) {
  std::vector<TRect> bounds;
  for (const auto& t : rdTl_) bounds.push_back(t->Bounds());
  const bool ran = invoker_.invoke(
      [this] {
        TCustomTileProvider* sender;
        {
          Lock lk(FCS);
          sender = FActiveTileProvider;
        }
        for (auto& t : rdTl_)
          if (TileReady(sender, t.get())) (void)t.release();
      },
      stop);
  if (ran) {
    Lock lk(FCS);
    for (const TRect& b : bounds) RequestNeighbours(b);
  }
  // What the map did not take (or never saw, when stopping) goes here.
  rdTl_.clear();
}

// Removes loaded tiles that this map owns, that are not marked requested, and that have gone
// undrawn for more than kTileUndrawnMs. The cache is cleaned outside the lock.
void TCustomTileMap::CleanUp() {
  TCustomTileCache* cache;
  {
    Lock lk(FCS);
    cache = FTileCache;
  }
  if (cache) cache->CleanCache(kCacheUnusedMs);
  Lock lk(FCS);
  const int64_t now = clock_.nowMs();
  FTiles.RemoveIf([&](const auto& t) {
    return now - t->LastDrawn > kTileUndrawnMs && t->Owned == this && !t->Requested;
  });
}

bool TCustomTileMap::Step(std::stop_token stop) {
  const int64_t now = clock_.nowMs();
  std::function<void()> onReady;
  {
    Lock lk(FCS);
    // While the map is inactive, the pass clock follows now, so after activation the first pass
    // waits a full rate limit. llabs also lets a clock that went back count as elapsed.
    if (!FMapActive) passClock_ = now;
    TCustomTileProvider* provider = FActiveTileProvider;
    if (FMapActive && provider && std::llabs(now - passClock_) > provider->RateLimit()) RunPass(*provider, now);
    onReady = FOnTileReady;
  }
  if (!rdTl_.empty()) Deliver(stop);
  // Ask once per invalidation; the widget's paint does the drawing.
  const uint64_t invalidated = invalidations_.load();
  if (FMustRedraw.load() && onReady && invalidated != askedAt_) {
    askedAt_ = invalidated;
    invoker_.invoke(onReady, stop);
  }
  const uint64_t redrawn = redraws_.load();
  // Both values are counters, so a change since the last look is a new event. Each finished redraw
  // triggers one cleanup and a short sleep.
  if (redrawn != seenRedraws_ && !FMustRedraw.load()) {
    seenRedraws_ = redrawn;
    CleanUp();
    return true;
  }
  return false;
}

void TCustomTileMap::Sleep(int64_t ms, const std::stop_token& stop) {
  std::unique_lock lk(wakeM_);
  clock_.waitFor(wakeCv_, lk, ms, [&] { return stop.stop_requested(); });
}

void TCustomTileMap::Execute(std::stop_token stop) {
  SetCurrentThreadName("CustomTileMap");
  while (!stop.stop_requested()) {
    const bool drew = Step(stop);
    Sleep(drew ? kBusySleepMs : kIdleSleepMs, stop);
  }
  rdTl_.clear();
}

}  // namespace zk::map
