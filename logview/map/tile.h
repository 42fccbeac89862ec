#pragma once
// One square image of the map at one zoom and map type. The same object is
// the record of a pending request in the map's queue, without data.
#include <QImage>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/clock.h"
#include "logview/map/map_types.h"
#include "logview/map/projection.h"

namespace zk::map {

// Provider bytes are outside input: more data than this, or an image larger
// than kMaxTileSide on a side, counts as undecodable.
inline constexpr size_t kMaxTileData = 4u << 20;
inline constexpr int kMaxTileSide = 4096;
// Size of the header of the native image form (a 32-bit top-down BMP).
inline constexpr size_t kNativeHeaderSize = 54;

inline constexpr const char* kMimeWebp = "image/webp";
inline constexpr const char* kMimePng = "image/png";
inline constexpr const char* kMimeJpeg = "image/jpeg";
inline constexpr const char* kMimeNative = "image/native";

// The engine's grey of one pixel: (R*61 + G*174 + B*21) div 256, opaque; the
// source alpha is ignored.
uint32_t GrayscaleCombine(uint32_t src);

// Writes image (converted to 32-bit ARGB) in the native form: BMP header,
// negative height, rows top first, bytes B, G, R, A.
void WriteNativeImage(const QImage& image, std::vector<uint8_t>& out);
// Reads the native form; false (and out untouched) for anything else, for a
// truncated file and for sides beyond kMaxTileSide.
bool ReadNativeImage(std::span<const uint8_t> data, QImage& out);

class TCustomTile {
 public:
  // AX, AY: the requested world pixel. A tile of the projection's tile size
  // sits there; any other size is placed at the next grid corner beyond it
  // (FdX, FdY keep the distance). Ages come from clock.
  TCustomTile(int64_t AX, int64_t AY, int AZoom, TMapSubType AType, int AWidth, int AHeight,
              const TCustomMapProjection* CMPJ, Clock& clock = systemClock());
  TCustomTile(const TCustomTile&) = delete;
  TCustomTile& operator=(const TCustomTile&) = delete;

  // Stores the bytes and decodes them according to Mime (set it first).
  // Empty data changes nothing; data that fails to decode leaves any earlier
  // bitmap in place.
  void SetData(const void* AData, int64_t ADataSize);
  // Appends the bitmap in the native form; nothing without a bitmap.
  void SaveToStream(std::vector<uint8_t>& S) const;
  // Draws the tile with its top-left corner at (X, Y) of B, unless its
  // rectangle misses ClipRect (then LastDrawn stays as it was).
  void Draw(int64_t X, int64_t Y, QImage& B, const TRect& ClipRect, bool Grayscale);

  int64_t X() const { return FX; }
  int64_t Y() const { return FY; }
  int64_t dX() const { return FdX; }
  int64_t dY() const { return FdY; }
  double Lat() const { return FLat; }
  double Lon() const { return FLon; }
  const TRect& Bounds() const { return FBounds; }
  const TRectF& BoundsF() const { return FBoundsF; }
  const TPointF& Center() const { return FCenter; }
  int Zoom() const { return FZoom; }
  TMapSubType SubType() const { return FSubType; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  const TCustomMapProjection* CMPJ() const { return FMPJ; }
  const std::string& Mime() const { return FMime; }
  void SetMime(std::string m) { FMime = std::move(m); }
  const QImage* Bitmap() const { return FBitmap.get(); }
  const std::vector<uint8_t>& Data() const { return FMS; }

  // Request bookkeeping of the map's queue; guarded by the map's lock.
  bool Requested = false;
  int64_t LastRequested = 0;  // clock ms
  int RequestRetries = 0;
  // The map that took the tile, or null while nobody has claimed it.
  const void* Owned = nullptr;
  int64_t LastDrawn = 0;  // clock ms

 private:
  int64_t FX, FY;
  double FLat = 0, FLon = 0;
  int FZoom;
  int64_t FdX, FdY;
  int FWidth, FHeight;
  TMapSubType FSubType;
  TRect FBounds;
  TRectF FBoundsF;
  TPointF FCenter;
  std::string FMime;
  std::vector<uint8_t> FMS;
  std::unique_ptr<QImage> FBitmap;
  const TCustomMapProjection* FMPJ;
  Clock* clock_;
};

}  // namespace zk::map
