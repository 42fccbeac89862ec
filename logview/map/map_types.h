#pragma once
// Value types of the tile map engine.
//
// Geographic points keep X = longitude and Y = latitude in degrees; an extent
// keeps Left/Right longitudes and Top/Bottom latitudes. World pixels are the
// pixel space of the whole map at one zoom (256 * 2^zoom square, x east, y
// south). They are doubles, and tile positions and world rectangles are
// 64-bit, so even zoom 25 neither overflows nor loses pixels.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zk::map {

struct TPointF {
  double X = 0;
  double Y = 0;
  bool operator==(const TPointF&) const = default;
};

struct TRectF {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;
  bool operator==(const TRectF&) const = default;
  bool HasNaN() const { return std::isnan(Left) || std::isnan(Top) || std::isnan(Right) || std::isnan(Bottom); }
  TRectF Normalized() const {
    return {std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right), std::max(Top, Bottom)};
  }
};

// Screen rectangles and world rectangles alike; right and bottom are outside.
struct TRect {
  int64_t Left = 0;
  int64_t Top = 0;
  int64_t Right = 0;
  int64_t Bottom = 0;
  bool operator==(const TRect&) const = default;
  int64_t Width() const { return Right - Left; }
  int64_t Height() const { return Bottom - Top; }
  bool Contains(int64_t x, int64_t y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
  // A non-empty overlap.
  bool Intersects(const TRect& b) const {
    return Left < b.Right && Right > b.Left && Top < b.Bottom && Bottom > b.Top;
  }
  TRect Normalized() const {
    return {std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right), std::max(Top, Bottom)};
  }
  TRect Offset(int64_t dx, int64_t dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
};

// The map type of tiles and view; stored in one byte.
enum class TMapSubType : uint8_t { subtNone = 0, subtRoadMap = 1, subtSatellite = 2, subtHybrid = 3, subtTerrain = 4 };

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Modifier keys and held mouse buttons of a mouse event.
enum TShiftFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32 };
using TShiftState = unsigned;

// The cursor the map asks the showing widget for.
enum class TMapCursor { crDefault, crHandPoint };

// A double truncated toward zero into the range a screen coordinate may take,
// so a far-away world pixel cannot overflow the conversion. NaN gives the low
// end, which is off any screen.
inline int64_t TruncScreen(double v) {
  constexpr double kLimit = 1 << 30;
  if (!(v > -kLimit)) return -static_cast<int64_t>(kLimit);
  if (v > kLimit) return static_cast<int64_t>(kLimit);
  return static_cast<int64_t>(std::trunc(v));
}

}  // namespace zk::map
