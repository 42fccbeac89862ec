#pragma once
// The map engine behind the drive-test view: which part of the world shows in
// which screen rectangle at which zoom, its providers, layers and elements,
// the painting of all of it into an inner image that the GUI copies, mouse
// handling, and a thread ("CustomTileMap") that requests, retries and frees
// tiles.
//
// Threads. Every drawing runs on the GUI thread (DoPaint redraws when the
// picture is out of date). The map thread works through the request queue,
// hands arrived tiles to the GUI thread, asks the GUI thread to repaint
// (OnTileReady) when the picture is out of date, and cleans up after each
// completed redraw it sees. Both calls onto the GUI thread go through an
// IGuiInvoker whose stop request breaks a pending call, so stopping the thread
// never waits on the GUI.
//
// Locks, in this order: a provider's unclaimed-tile lock, the inner image's
// lock, the map's lock, the cache's lock. The map's lock guards the tile list,
// the request queue and the view state the thread reads; no lock is held
// across a call onto the GUI thread.
#include <QImage>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/clock.h"
#include "logview/map/map_element.h"
#include "logview/map/map_layer.h"
#include "logview/map/tile.h"
#include "logview/map/tile_cache.h"
#include "logview/map/tile_provider.h"
#include "core/gui_invoker.h"

namespace zk::map {

// What tests and tools may see of a loaded tile or a queued request.
struct TCellInfo {
  int64_t X = 0;
  int64_t Y = 0;
  int Zoom = 0;
  TMapSubType SubType = TMapSubType::subtNone;
  bool Requested = false;
  int RequestRetries = 0;
  int64_t LastRequested = 0;
  int64_t LastDrawn = 0;
  bool HasBitmap = false;
};

// The map's tiles or requests, with a count per cell so that looking for a
// cell that is not there (most lookups while a view fills) needs no search.
class TTileList {
 public:
  using Ptr = std::unique_ptr<TCustomTile>;
  void Add(Ptr t);
  TCustomTile* Find(int64_t x, int64_t y, int zoom, TMapSubType type) const;
  template <typename Pred>
  void RemoveIf(Pred pred) {
    std::erase_if(items_, [&](const Ptr& t) {
      if (!pred(t)) return false;
      Forget(*t);
      return true;
    });
  }
  void Clear() {
    items_.clear();
    cells_.clear();
  }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  // The tiles themselves; reordering is fine, adding or removing is not.
  std::vector<Ptr>& items() { return items_; }
  const std::vector<Ptr>& items() const { return items_; }

 private:
  struct Key {
    int64_t x, y;
    int zoom;
    TMapSubType type;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      uint64_t h = static_cast<uint64_t>(k.x) * 0x9E3779B97F4A7C15ull;
      h ^= static_cast<uint64_t>(k.y) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
      h ^= static_cast<uint64_t>(k.zoom) * 31 + static_cast<uint64_t>(k.type);
      return static_cast<size_t>(h);
    }
  };
  static Key KeyOf(const TCustomTile& t) { return {t.X(), t.Y(), t.Zoom(), t.SubType()}; }
  void Forget(const TCustomTile& t);
  // Per cell: how many tiles, and the first of them when known.
  struct Cell {
    int count = 0;
    TCustomTile* first = nullptr;
  };
  std::vector<Ptr> items_;
  mutable std::unordered_map<Key, Cell, KeyHash> cells_;
};

class TCustomTileMap final : public TBaseTileMap, private ITileReadyHandler {
 public:
  // Zoom 3, 256-pixel tiles, no provider, no cache, tile layer off. The
  // thread starts unless startThread is false (tests then call Step()).
  explicit TCustomTileMap(int AID, IGuiInvoker& invoker, Clock& clock = systemClock(),
                          bool startThread = true);
  // Stops the thread, leaves every provider, clears the map (into the cache)
  // and deletes the layers still attached. Providers and cache must outlive
  // the map.
  ~TCustomTileMap() override;
  TCustomTileMap(const TCustomTileMap&) = delete;
  TCustomTileMap& operator=(const TCustomTileMap&) = delete;

  // Stops the thread and waits for it; breaks a pending GUI-thread call.
  void Terminate();
  // One round of the thread's loop: a pass over the queue, delivery of what
  // it got, a repaint request and the clean-up after a completed redraw.
  // True when it saw a completed redraw (the loop then sleeps only 1 ms).
  bool Step(std::stop_token stop = {});

  // Providers (not owned).
  void RegisterTileProvider(TCustomTileProvider* TP);
  void UnRegisterTileProvider(TCustomTileProvider* TP);
  void ActiveProvider(TCustomTileProvider* TP);
  // Saves the loaded tiles into the cache, frees them and the queue.
  void ClearMap();

  // View.
  void Center(double lat, double lon);
  void Center(const TPointF& P) { Center(P.Y, P.X); }
  void SetZoom(int Value) override;
  void SetVPOffset(const TPointF& v) override;
  const TRect& ViewPort() const { return FViewPort; }
  // Ignored without an active provider; keeps the view's centre.
  void SetViewPort(const TRect& Value);
  TRectF ViewPortLL() const;
  TPointF ViewPortLLCenter() const;
  void Fit(TRectF R, const TRect& Margins);
  void Fit(const TPointF& PT1, const TPointF& PT2, const TRect& Margins);
  void Fit(const std::vector<TPointF>& RF, const TRect& Margins);
  bool InViewPort(double lat, double lon) const;
  bool InViewPort(const TPointF& P) const { return InViewPort(P.Y, P.X); }
  bool InViewPort(const TCustomTile& Tile) const;
  // A world rectangle.
  bool InViewPort(const TRect& R) const;
  int MaxZoomLevel() const;
  int MinZoomLevel() const;

  // Layers (deleted by the map if still attached when it goes) and elements.
  TBaseMapLayer* AddLayer(TBaseMapLayer* ALayer) override;
  void RemoveLayer(TBaseMapLayer* ALayer) override;
  void ClearLayers();
  TCustomMapLayer* GetLayer(int index) const;
  TCustomMapLayer* GetLayerID(int ID) const;
  int LayerCount() const { return static_cast<int>(FLayers.size()); }
  void AddElement(std::unique_ptr<TCustomMapElement> El);
  void RemoveElement(int ID);
  TCustomMapElement* ElementUnderMouse(int X, int Y) const;
  int ElementCount() const { return static_cast<int>(FElements.size()); }

  // Tiles: counts and copies of their state, taken under the map's lock.
  int Count() const;
  size_t QueueCount() const;
  std::vector<TCellInfo> LoadedCells() const;
  std::vector<TCellInfo> QueuedCells() const;

  // Display.
  void Invalidate() override;
  bool MustRedraw() const { return FMustRedraw.load(); }
  // Redraws when out of date, then copies R of the picture to R of B.
  void DoPaint(QImage& B, const TRect& R);
  // A copy of the picture as last drawn.
  QImage Picture() const;
  // Called on the GUI thread when the picture is out of date and the showing
  // widget should repaint (its paint calls DoPaint).
  void SetOnTileReady(std::function<void()> fn);
  // The cursor the showing widget should show.
  TSetCursor OnCursor;
  TCustomTileCache* TileCache() const { return FTileCache; }
  void SetTileCache(TCustomTileCache* cache);
  bool MapActive() const { return FMapActive; }
  void SetMapActive(bool v);
  TMapSubType SubType() const { return FSubType; }
  void SetSubType(TMapSubType v);
  bool GrayScale() const { return FGrayScale; }
  void SetGrayScale(bool v);
  bool ShowCenter() const { return FShowCenter; }
  void SetShowCenter(bool v);
  int TileWidth() const { return FTileWidth; }
  int TileHeight() const { return FTileHeight; }
  bool MouseIsDrag() const { return FMouseIsDrag; }
  int ID() const { return FID; }
  void SetID(int v) { FID = v; }
  // Makes every attribution note of the active provider invisible and returns
  // the one for Zoom and SubType whose area's centre is nearest to PT.
  TCustomCopyRight* NearestCopyRight(const TPointF& PT, int Zoom, TMapSubType SubType);

  // Mouse, on the GUI thread, in paint-box coordinates.
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  void MouseMove(TShiftState Shift, int X, int Y);
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  void MouseClick(int X, int Y);
  void MouseDblClick(int X, int Y);

  // Requests: makes sure the cell under a geographic point is loaded or
  // queued, and spreads over the neighbouring cells in view.
  void RequestTile(double lat, double lon);
  void RequestTile(const TPointF& P) { RequestTile(P.Y, P.X); }
  // Requests the unknown cells in view next to the world rectangle bounds:
  // right, below, left, above, above right, below right, below left, above left.
  void RequestNeighbours(const TRect& bounds);
  // The cell of a world pixel: rounded half to even, divided by the tile
  // size and truncated toward zero. False for a pixel no cell can hold.
  bool SnapToCell(const TPointF& P, int64_t& x, int64_t& y) const;
  // Queue order: fewer retries, then nearer to C (the view centre), then
  // requested later. Negative when A goes first.
  static int CompareRequests(const TCustomTile& A, const TCustomTile& B, const TPointF& C);
  // The tile-ready handler; also run on the GUI thread for tiles that the
  // thread got from the cache or directly from the provider.
  bool TileReady(TCustomTileProvider* Sender, TCustomTile* ATile) override;

 private:
  void Execute(std::stop_token stop);
  void Sleep(int64_t ms, const std::stop_token& stop);
  void RunPass(TCustomTileProvider& provider, int64_t now);
  void Deliver(const std::stop_token& stop);
  void CleanUp();
  void Redraw();
  void DrawTile(TCustomTile& tile);
  void DrawElements(std::array<TRect, kMapElementPositions>& rects, QImage& B, TCustomMapElement& El);
  bool ElementActive(const TCustomMapElement& El) const;
  bool AskLayers(const std::function<void(TCustomMapLayer&, bool&)>& ask);
  TCustomTile* FindLoaded(int64_t x, int64_t y, int zoom, TMapSubType type) const;
  TCustomTile* FindQueued(int64_t x, int64_t y, int zoom, TMapSubType type) const;
  TCustomTile* LookupTile(int64_t x, int64_t y, int zoom, TMapSubType type) const;
  TCustomTile* LookupTileLL(const TPointF& G, int zoom, TMapSubType type) const;
  TPointF WorldToLL(double x, double y) const;

  IGuiInvoker& invoker_;
  Clock& clock_;
  int FID;
  mutable std::recursive_mutex FCS;
  int FTileWidth = 256;
  int FTileHeight = 256;
  bool FMapActive = false;
  TMapSubType FSubType = TMapSubType::subtNone;
  bool FGrayScale = false;
  bool FShowCenter = false;
  std::vector<TCustomTileProvider*> FTileProviders;
  TTileList FTiles;
  TCustomTileCache* FTileCache = nullptr;
  TTileList FRequestQueue;
  TRect FViewPort;
  std::atomic<bool> FMustRedraw{true};
  std::atomic<bool> FPaintStarted{false};
  // Bumped by every Invalidate and every completed redraw; the thread asks
  // for one repaint per invalidation and cleans up once per redraw.
  std::atomic<uint64_t> invalidations_{0};
  std::atomic<uint64_t> redraws_{0};
  mutable std::mutex bitmapCS_;
  QImage FInnerBitmap;
  std::vector<TCustomMapLayer*> FLayers;
  std::vector<std::unique_ptr<TCustomMapElement>> FElements;
  bool FMouseIsDown = false;
  bool FMouseIsDrag = false;
  int FMouseDownX = 0;
  int FMouseDownY = 0;
  TPointF FMO;
  std::function<void()> FOnTileReady;

  // The thread's own state.
  std::vector<std::unique_ptr<TCustomTile>> rdTl_;
  int64_t passClock_ = 0;
  uint64_t askedAt_ = UINT64_MAX;
  uint64_t seenRedraws_ = 0;
  std::mutex wakeM_;
  std::condition_variable wakeCv_;
  std::stop_source stopSource_;
  std::thread thread_;
};

}  // namespace zk::map
