#pragma once
// The display skin file: a zlib stream holding a panel background and size,
// the skin's images (surfaces, each an id and a PNG file), rectangles cut out
// of them (parts) and the places where parts are drawn (positions).
// Little-endian, fixed-width fields. Qt-free: the PNG bytes are carried, not
// decoded, so the display decodes them and the tools and tests can inspect
// them without a GUI.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "core/colors.h"

namespace zk {

class SkinStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SkinSurfaceRecord {
  int32_t uid = 0;
  std::vector<uint8_t> png;  // a complete PNG file
  friend bool operator==(const SkinSurfaceRecord&, const SkinSurfaceRecord&) = default;
};

struct SkinPartRecord {
  int32_t id = 0, x = 0, y = 0, w = 0, h = 0, sid = 0;
  friend bool operator==(const SkinPartRecord&, const SkinPartRecord&) = default;
};

struct SkinPositionRecord {
  int32_t x = 0, y = 0, pid = 0;
  uint32_t tint = 0;  // ARGB
  TBlendMode blendMode = TBlendMode::bmNormal;
  friend bool operator==(const SkinPositionRecord&, const SkinPositionRecord&) = default;
};

struct SkinData {
  TColor bg = clBlack;
  int32_t width = 0;
  int32_t height = 0;   // the low 24 bits of the height word
  uint8_t version = 1;  // the top byte of the height word
  std::vector<SkinSurfaceRecord> surfaces;
  std::vector<SkinPartRecord> parts;
  std::vector<SkinPositionRecord> positions;
  friend bool operator==(const SkinData&, const SkinData&) = default;
};

constexpr size_t kSkinPartSize = 24;
constexpr size_t kSkinPositionSizeV0 = 12;
constexpr size_t kSkinPositionSizeV1 = 17;
// Limits of a readable skin: the inflated body and the panel and image sides.
constexpr size_t kSkinMaxInflated = 16u << 20;
constexpr int32_t kSkinMaxSide = 4096;
// The surfaces of one skin together decode to at most this many pixels, so a
// small file cannot demand gigabytes of images.
constexpr int64_t kSkinMaxPixels = int64_t{kSkinMaxSide} * kSkinMaxSide;

// Versions 1 to 127 carry tint and blend mode in each position (the height
// word read as a signed number is above $FFFFFF); 0 and 128-255 do not.
constexpr bool SkinHasTints(uint8_t version) { return version >= 1 && version <= 127; }

// The uncompressed body of a skin, always written as version 1.
std::vector<uint8_t> EncodeSkinBody(const SkinData& skin);
// The skin file: the body deflated at the default level.
std::vector<uint8_t> EncodeSkin(const SkinData& skin);

// Reads an uncompressed body. Checks every count, size and record against the
// bytes that remain, the panel and PNG image sides (1 to kSkinMaxSide), the
// PNG signature and header, the surfaces' total pixels and the blend-mode
// ordinals; throws
// SkinStreamError naming the record on the first fault.
SkinData DecodeSkinBody(std::span<const uint8_t> body);
// Inflates (at most kSkinMaxInflated bytes) and reads a skin file.
SkinData DecodeSkin(std::span<const uint8_t> file);

// The width and height in a PNG file's header; throws SkinStreamError when the
// bytes are not a PNG file with a header chunk.
struct PngSize {
  int32_t width = 0, height = 0;
};
PngSize ReadPngSize(std::span<const uint8_t> png);

}  // namespace zk
