#pragma once
// Small overlays of the map view (attribution notes and the like), placed at
// one of twelve anchors; elements at the same anchor stack.
#include <QImage>

#include <functional>
#include <string>

#include "logview/map/map_types.h"

namespace zk::map {

enum class TMapElementPosition {
  mepTopLeft = 0,
  mepTopCenter,
  mepTopRight,
  mepLeftTop,
  mepLeftCenter,
  mepLeftBottom,
  mepRightTop,
  mepRightCenter,
  mepRightBottom,
  mepBottomLeft,
  mepBottomCenter,
  mepBottomRight
};
inline constexpr int kMapElementPositions = 12;

// mepoDrawOnMapActive: drawn and hit only while the tile layer is shown;
// mepoAlterCursor: shows the hand cursor and swallows the mouse press.
enum TMapElementDrawOption : unsigned { mepoDrawOnMapActive = 1, mepoAlterCursor = 2 };
using TMapElementDrawOptions = unsigned;

using TSetCursor = std::function<void(TMapCursor)>;

class TCustomMapElement {
 public:
  TCustomMapElement(int AID, int PID);
  virtual ~TCustomMapElement() = default;
  TCustomMapElement(const TCustomMapElement&) = delete;
  TCustomMapElement& operator=(const TCustomMapElement&) = delete;

  // Draws into B inside VP, the rest of its anchor's rectangle, and shrinks VP
  // by what it took.
  virtual void Draw(TRect& VP, QImage& B, int Zoom, int TileW, int TileH) = 0;
  virtual void MouseClick(TMouseButton Button, TShiftState Shift, int X, int Y) {}
  virtual void MouseEnter(const TSetCursor& setCursor);
  virtual void MouseLeave(const TSetCursor& setCursor);

  // Where content W x H goes inside VP for this element's anchor.
  TRect RectFromPosition(const TRect& VP, int64_t W, int64_t H) const;
  // Records ContentRect as the last drawn place and shrinks VP past it.
  void FixRect(TRect& VP, const TRect& ContentRect);

  int ID() const { return FID; }
  int ProviderID() const { return FProviderID; }
  bool MayCache() const { return FMayCache; }
  const TRect& ClipRect() const { return FClipRect; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool v) { FVisible = v; }
  TMapElementPosition Position() const { return FPosition; }
  void SetPosition(TMapElementPosition p) { FPosition = p; }
  // Left, top, right and bottom distances.
  const TRect& Margings() const { return FMargins; }
  void SetMargings(const TRect& m) { FMargins = m; }
  TMapElementDrawOptions DrawOptions() const { return FDrawOptions; }
  void SetDrawOptions(TMapElementDrawOptions o) { FDrawOptions = o; }

  // The provider or map holding the element.
  const void* Owned = nullptr;

 protected:
  TMapElementPosition FPosition = TMapElementPosition::mepTopLeft;
  TRect FMargins;
  bool FVisible = false;
  TMapElementDrawOptions FDrawOptions = mepoDrawOnMapActive;
  TRect FClipRect{-1, -1, -1, -1};
  int FID;
  int FProviderID;
  bool FMayCache = false;
};

// A note on whose map data is shown, for one area, zoom and map type.
class TCustomCopyRight : public TCustomMapElement {
 public:
  TCustomCopyRight(int AID, int PID);
  void Draw(TRect& VP, QImage& B, int Zoom, int TileW, int TileH) override;
  bool isValid() const;

  std::string CopyRight;
  TRectF Area;
  int Zoom = -1;
  TMapSubType SubType = TMapSubType::subtNone;
  std::string Lang;
};

}  // namespace zk::map
