/*
 * Turns provider bytes into tile bitmaps and draws them. The TCustomTile constructor fixes the
 * tile's world-pixel placement and, through the projection, its geographic bounds. SetData keeps
 * the raw bytes and decodes WebP, PNG, JPEG or the native BMP-like form, chosen by FMime, into an
 * ARGB32 bitmap. Draw copies that bitmap, or a cell placeholder, into the clipped target.
 * WriteNativeImage and ReadNativeImage convert between QImage and the native form, with sides
 * limited by kMaxTileSide.
 */
#include "logview/map/tile.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <webp/decode.h>

#include <algorithm>
#include <cstring>

#include "core/endian.h"
#include "logview/map/paint.h"

namespace zk::map {

namespace {

// Colours of the placeholder pattern of a tile without an image.
constexpr uint32_t kPlaceholderA = 0xFFF7F7F7;
constexpr uint32_t kPlaceholderB = 0xFFE7E7FF;
constexpr int kPlaceholderCell = 8;

bool SideOk(int64_t v) { return v > 0 && v <= kMaxTileSide; }

// PNG and JPEG through Qt's readers; the size is checked before any pixel is
// decoded.
bool DecodeQtImage(const std::vector<uint8_t>& data, const char* format, QImage& out) {
  // Wraps the bytes without copying them; data stays alive for this whole call.
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()),
                                             static_cast<qsizetype>(data.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  reader.setAutoTransform(false);
  // size() reads only the header, so oversized images are rejected before any pixels are decoded.
  const QSize size = reader.size();
  if (!size.isValid() || !SideOk(size.width()) || !SideOk(size.height())) return false;
  QImage img;
  if (!reader.read(&img) || img.isNull()) return false;
  out = std::move(img);
  return true;
}

}  // namespace

uint32_t GrayscaleCombine(uint32_t src) {
  const uint32_t r = (src >> 16) & 0xFF, g = (src >> 8) & 0xFF, b = src & 0xFF;
  // The weights sum to 256, so white stays white: 255*256/256 = 255.
  const uint32_t grey = (r * 61 + g * 174 + b * 21) / 256;
  return 0xFF000000u + grey * 0x010101u;
}

void WriteNativeImage(const QImage& image, std::vector<uint8_t>& out) {
  const QImage img = image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
  const uint32_t w = static_cast<uint32_t>(img.width()), h = static_cast<uint32_t>(img.height());
  const uint32_t pixelBytes = w * h * 4;
  const size_t start = out.size();
  out.resize(start + kNativeHeaderSize + pixelBytes);
  uint8_t* p = out.data() + start;
  std::memset(p, 0, kNativeHeaderSize);
  p[0] = 'B';
  p[1] = 'M';
  // Header fields by offset: 2 file size, 10 pixel offset, 14 info-header size 40, 18 width, 22
  // height, 26 planes, 28 bits per pixel, 34 image size; the rest stays zero, including
  // compression.
  writeLE<uint32_t>(p + 2, static_cast<uint32_t>(kNativeHeaderSize) + pixelBytes);
  writeLE<uint32_t>(p + 10, static_cast<uint32_t>(kNativeHeaderSize));
  writeLE<uint32_t>(p + 14, 40);
  writeLE<uint32_t>(p + 18, w);
  // A negative height marks the rows as stored top first.
  writeLE<uint32_t>(p + 22, static_cast<uint32_t>(-static_cast<int32_t>(h)));
  writeLE<uint16_t>(p + 26, 1);
  writeLE<uint16_t>(p + 28, 32);
  writeLE<uint32_t>(p + 34, pixelBytes);
  uint8_t* px = p + kNativeHeaderSize;
  for (uint32_t y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const uint32_t*>(img.constScanLine(static_cast<int>(y)));
    // A little-endian 0xAARRGGBB word is written as the bytes B, G, R, A.
    for (uint32_t x = 0; x < w; ++x, px += 4) writeLE<uint32_t>(px, line[x]);
  }
}

bool ReadNativeImage(std::span<const uint8_t> data, QImage& out) {
  if (data.size() < kNativeHeaderSize || data[0] != 'B' || data[1] != 'M') return false;
  const uint8_t* p = data.data();
  const uint32_t offset = readLE<uint32_t>(p + 10);
  const auto w = static_cast<int32_t>(readLE<uint32_t>(p + 18));
  const auto hSigned = static_cast<int32_t>(readLE<uint32_t>(p + 22));
  // Requires an info header of at least 40 bytes, 32 bits per pixel and a zero compression field
  // at offset 30.
  if (readLE<uint32_t>(p + 14) < 40 || readLE<uint16_t>(p + 28) != 32 || readLE<uint32_t>(p + 30) != 0) return false;
  // INT32_MIN is rejected because negating it would overflow.
  if (!SideOk(w) || hSigned == 0 || hSigned == INT32_MIN) return false;
  const int32_t h = hSigned < 0 ? -hSigned : hSigned;
  if (!SideOk(h) || offset < kNativeHeaderSize) return false;
  // Computed in 64 bits so the bound check cannot wrap; the largest image is 4096*4096*4 =
  // 67108864 bytes plus the offset.
  const uint64_t need = uint64_t(offset) + uint64_t(w) * uint64_t(h) * 4;
  if (need > data.size()) return false;
  QImage img(w, h, QImage::Format_ARGB32);
  if (img.isNull()) return false;
  const uint8_t* px = p + offset;
  for (int32_t row = 0; row < h; ++row) {
    // A positive height stores the bottom row first.
    const int32_t y = hSigned < 0 ? row : h - 1 - row;
    auto* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int32_t x = 0; x < w; ++x, px += 4) line[x] = readLE<uint32_t>(px);
  }
  out = std::move(img);
  return true;
}

TCustomTile::TCustomTile(int64_t AX, int64_t AY, int AZoom, TMapSubType AType, int AWidth, int AHeight,
                         const TCustomMapProjection* CMPJ, Clock& clock)
    : FZoom(AZoom), FWidth(AWidth), FHeight(AHeight), FSubType(AType), FMPJ(CMPJ), clock_(&clock) {
  const int64_t ts = CMPJ ? CMPJ->TileSize() : 256;
  if (AWidth == ts && AHeight == ts) {
    FX = AX;
    FY = AY;
  } else {
    // Integer division truncates toward zero, as the placement always has.
    FX = ts * (AX / ts + 1);
    FY = ts * (AY / ts + 1);
  }
  FdX = FX - AX;
  FdY = FY - AY;
  FBounds = {FX, FY, FX + FWidth, FY + FHeight};
  if (CMPJ) {
    // The y comes first and the x second, matching the projection's argument order.
    const TPointF corner = CMPJ->fromPointToLatLng(static_cast<double>(FY), static_cast<double>(FX), FZoom);
    FLat = corner.Y;
    FLon = corner.X;
    const TPointF far = CMPJ->fromPointToLatLng(static_cast<double>(FBounds.Bottom),
                                                static_cast<double>(FBounds.Right), FZoom);
    // Top holds the lower edge's latitude: the smaller number.
    FBoundsF = {FLon, far.Y, far.X, FLat};
    FCenter = {FBoundsF.Left + (FBoundsF.Right - FBoundsF.Left) / 2,
               FBoundsF.Top + (FBoundsF.Bottom - FBoundsF.Top) / 2};
  }
  // A new tile's age counts from its creation.
  LastDrawn = clock_->nowMs();
}

void TCustomTile::SetData(const void* AData, int64_t ADataSize) {
  // The byte copy is replaced on every call, while FBitmap changes only on a successful decode.
  FMS.clear();
  if (ADataSize <= 0 || AData == nullptr) return;
  if (static_cast<uint64_t>(ADataSize) > kMaxTileData) return;
  const auto* bytes = static_cast<const uint8_t*>(AData);
  FMS.assign(bytes, bytes + ADataSize);

  if (FMime == kMimeWebp) {
    int w = 0, h = 0;
    // WebPGetInfo reads only the header, so sizes are checked before decoding.
    if (!WebPGetInfo(FMS.data(), FMS.size(), &w, &h) || !SideOk(w) || !SideOk(h)) return;
    uint8_t* px = WebPDecodeBGRA(FMS.data(), FMS.size(), &w, &h);
    if (!px) return;
    auto img = std::make_unique<QImage>(w, h, QImage::Format_ARGB32);
    const size_t rowBytes = size_t(w) * 4;
    // From here on FMS holds the decoded BGRA pixels, not the compressed bytes.
    FMS.assign(px, px + rowBytes * size_t(h));
    // BGRA bytes are the little-endian form of 0xAARRGGBB words.
    for (int y = 0; y < h; ++y) {
      auto* line = reinterpret_cast<uint32_t*>(img->scanLine(y));
      for (int x = 0; x < w; ++x) line[x] = readLE<uint32_t>(px + y * rowBytes + size_t(x) * 4);
    }
    // The decoder's buffer is released once it has been copied into both FMS and the image.
    WebPFree(px);
    FBitmap = std::move(img);
    return;
  }

  QImage loaded;
  bool fromImage = false;
  if (FMime == kMimePng || FMime == kMimeJpeg) {
    fromImage = DecodeQtImage(FMS, FMime == kMimePng ? "png" : "jpeg", loaded);
    if (!fromImage) return;
  } else if (FMime == kMimeNative) {
    QImage native;
    if (ReadNativeImage(FMS, native)) FBitmap = std::make_unique<QImage>(std::move(native));
    return;
  } else {
    return;
  }
  if (fromImage) {
    // The bitmap takes the tile's own size, whatever the decoded image's size; a missing
    // rectangle, or FWidth or FHeight outside 1..kMaxTileSide, leaves the earlier bitmap.
    if (!SideOk(FWidth) || !SideOk(FHeight)) return;
    auto img = std::make_unique<QImage>(FWidth, FHeight, QImage::Format_ARGB32);
    // Source composition copies the decoded pixels, alpha included, over the white fill; any part
    // the decoded image does not cover stays opaque white.
    img->fill(0xFFFFFFFFu);
    QPainter painter(img.get());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, loaded);
    painter.end();
    FBitmap = std::move(img);
  }
}

void TCustomTile::SaveToStream(std::vector<uint8_t>& S) const {
  if (FBitmap) WriteNativeImage(*FBitmap, S);
}

void TCustomTile::Draw(int64_t X, int64_t Y, QImage& B, const TRect& ClipRect, bool Grayscale) {
  const TRect r{X, Y, X + FWidth, Y + FHeight};
  // A tile outside the clip is not counted as drawn.
  if (!r.Intersects(ClipRect)) return;
  LastDrawn = clock_->nowMs();
  // Clipping to the target image keeps every write in bounds.
  const TRect clip{std::max<int64_t>(ClipRect.Left, 0), std::max<int64_t>(ClipRect.Top, 0),
                   std::min<int64_t>(ClipRect.Right, B.width()), std::min<int64_t>(ClipRect.Bottom, B.height())};
  if (!FBitmap) {
    const TRect area{std::max(r.Left, clip.Left), std::max(r.Top, clip.Top), std::min(r.Right, clip.Right),
                     std::min(r.Bottom, clip.Bottom)};
    // Anchoring the pattern at the tile corner keeps the cells fixed however the tile is clipped.
    FillCells(B, area, X, Y, kPlaceholderCell, kPlaceholderA, kPlaceholderB);
    return;
  }
  // The bitmap starts FdX, FdY pixels before the tile's grid corner.
  const int64_t left = X - FdX, top = Y - FdY;
  const int64_t x0 = std::max(left, clip.Left), x1 = std::min(left + FBitmap->width(), clip.Right);
  const int64_t y0 = std::max(top, clip.Top), y1 = std::min(top + FBitmap->height(), clip.Bottom);
  if (x0 >= x1 || y0 >= y1) return;
  for (int64_t y = y0; y < y1; ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(FBitmap->constScanLine(static_cast<int>(y - top))) + (x0 - left);
    auto* dst = reinterpret_cast<uint32_t*>(B.scanLine(static_cast<int>(y))) + x0;
    if (Grayscale) {
      for (int64_t x = x0; x < x1; ++x) *dst++ = GrayscaleCombine(*src++);
    } else {
      // A plain copy, alpha included, with no blending.
      std::memcpy(dst, src, size_t(x1 - x0) * 4);
    }
  }
}

}  // namespace zk::map
