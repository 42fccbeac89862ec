#pragma once
// Layers draw over the tiles and get the mouse events before the map does.
// TBaseTileMap is what a layer sees of its map.
#include <QImage>

#include "logview/map/map_types.h"

namespace zk::map {

class TCustomTileProvider;
class TBaseMapLayer;

class TBaseTileMap {
 public:
  virtual ~TBaseTileMap() = default;
  int Zoom() const { return FZoom; }
  virtual void SetZoom(int Value) { FZoom = Value; }
  TCustomTileProvider* TileProvider() const { return FActiveTileProvider; }
  const TPointF& VPOffset() const { return FVPOffset; }
  virtual void SetVPOffset(const TPointF& v) { FVPOffset = v; }

  virtual TBaseMapLayer* AddLayer(TBaseMapLayer* ALayer) = 0;
  virtual void RemoveLayer(TBaseMapLayer* ALayer) = 0;
  // Marks the picture out of date; any thread.
  virtual void Invalidate() = 0;

 protected:
  int FZoom = 0;
  TCustomTileProvider* FActiveTileProvider = nullptr;
  TPointF FVPOffset;
};

class TBaseMapLayer {
 public:
  virtual ~TBaseMapLayer() = default;
  TBaseTileMap* Owner() const { return FOwner; }
  // Leaves the old map and joins the new one.
  virtual void SetOwner(TBaseTileMap* Value);

 protected:
  friend class TCustomTileMap;
  TBaseTileMap* FOwner = nullptr;
};

class TCustomMapLayer : public TBaseMapLayer {
 public:
  // Joins AOwner when given.
  explicit TCustomMapLayer(TBaseTileMap* AOwner);
  // Clears (the base way) and leaves the map.
  ~TCustomMapLayer() override;
  TCustomMapLayer(const TCustomMapLayer&) = delete;
  TCustomMapLayer& operator=(const TCustomMapLayer&) = delete;

  virtual void Clear() { Invalidate(); }
  virtual void Draw(QImage& B, int Zoom, const TRect& ViewPort, const TRectF& ViewPortF) = 0;
  // Asks the map for a redraw, or notes one while in update mode.
  virtual void Invalidate();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y, bool& Handled) {}
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y, bool& Handled) {}
  virtual void MouseMove(TShiftState Shift, int X, int Y, bool& Handled) {}
  virtual void MouseClick(int X, int Y, bool& Handled) {}
  virtual void MouseDblClick(int X, int Y, bool& Handled) {}

  void BeginUpdate();
  void EndUpdate();

  int ID() const { return FID; }
  void SetID(int v) { FID = v; }

 protected:
  int FID = 0;
  bool FInUpdateMode = false;
  bool FMustInvalidate = false;
};

}  // namespace zk::map
