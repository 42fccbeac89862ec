/*
 * Writes and reads the skin format. Encoding lays out the header, surfaces, parts and positions
 * with ByteWriter and deflates the result. DecodeSkin inflates up to a cap, and DecodeSkinBody
 * reads the same order back with ByteReader. Each count and size is checked against the bytes left
 * before anything is reserved or resized. Each PNG header's size is read to bound the total
 * pixels, and reader and zlib errors are rethrown as SkinStreamError with the "display skin: "
 * prefix.
 */
#include "core/skin_stream.h"

#include <algorithm>
#include <string>

#include "core/byte_reader.h"
#include "core/zlib_stream.h"

namespace zk {

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

[[noreturn]] void Fail(const std::string& what) { throw SkinStreamError("display skin: " + what); }

// Rejects a count when n records of at least minRecord bytes cannot fit in what remains, so a
// forged count cannot drive reserve or resize. Example: 1000 parts of 24 bytes need 24000 bytes;
// with 500 left it fails.
int32_t ReadCount(ByteReader& r, const char* what, size_t minRecord) {
  const int32_t n = r.le<int32_t>(what);
  if (n < 0) Fail(std::string(what) + " " + std::to_string(n) + " is negative");
  if (static_cast<uint64_t>(n) * minRecord > r.remaining())
    Fail(std::string(what) + " " + std::to_string(n) + " needs more than the " +
         std::to_string(r.remaining()) + " bytes left");
  return n;
}

}  // namespace

PngSize ReadPngSize(std::span<const uint8_t> png) {
  // Signature, then the IHDR chunk: length 13, type, width, height (big-endian).
  if (png.size() < 8 + 8 + 13 || !std::equal(kPngSignature, kPngSignature + 8, png.begin()))
    throw SkinStreamError("not a PNG file");
  ByteReader r(png);
  r.skip(8);
  const uint32_t len = r.be<uint32_t>();
  const auto type = r.bytes(4);
  if (len != 13 || std::string(type.begin(), type.end()) != "IHDR")
    throw SkinStreamError("PNG file without its header chunk");
  PngSize s;
  // A width above INT32_MAX turns negative here, which DecodeSkinBody's 1 to kSkinMaxSide check
  // rejects.
  s.width = static_cast<int32_t>(r.be<uint32_t>());
  s.height = static_cast<int32_t>(r.be<uint32_t>());
  return s;
}

std::vector<uint8_t> EncodeSkinBody(const SkinData& skin) {
  ByteWriter w;
  w.le<uint32_t>(skin.bg);
  w.le<int32_t>(skin.width);
  // Only the low 24 bits of the height are kept and the top byte is set to 1, so every encoded
  // skin is version 1 with tints, whatever skin.version says.
  w.le<uint32_t>((static_cast<uint32_t>(skin.height) & 0xFFFFFFu) | 0x01000000u);
  w.le<int32_t>(static_cast<int32_t>(skin.surfaces.size()));
  for (const auto& s : skin.surfaces) {
    // The size counts the 4-byte uid plus the PNG bytes; the decoder subtracts 4 again.
    w.le<int64_t>(static_cast<int64_t>(s.png.size()) + 4);
    w.le<int32_t>(s.uid);
    w.bytes(s.png.data(), s.png.size());
  }
  w.le<int32_t>(static_cast<int32_t>(skin.parts.size()));
  for (const auto& p : skin.parts) w.le<int32_t>(p.id).le<int32_t>(p.x).le<int32_t>(p.y).le<int32_t>(p.w).le<int32_t>(p.h).le<int32_t>(p.sid);
  w.le<int32_t>(static_cast<int32_t>(skin.positions.size()));
  for (const auto& p : skin.positions)
    w.le<int32_t>(p.x).le<int32_t>(p.y).le<int32_t>(p.pid).le<uint32_t>(p.tint).le<uint8_t>(static_cast<uint8_t>(p.blendMode));
  return w.take();
}

std::vector<uint8_t> EncodeSkin(const SkinData& skin) { return CompressStream(EncodeSkinBody(skin)); }

SkinData DecodeSkinBody(std::span<const uint8_t> body) {
  ByteReader r(body);
  SkinData skin;
  try {
    skin.bg = r.le<uint32_t>("background");
    skin.width = r.le<int32_t>("width");
    const uint32_t hv = r.le<uint32_t>("height");
    skin.height = static_cast<int32_t>(hv & 0xFFFFFFu);
    skin.version = static_cast<uint8_t>(hv >> 24);
    if (skin.width < 1 || skin.width > kSkinMaxSide || skin.height < 1 || skin.height > kSkinMaxSide)
      Fail("panel size " + std::to_string(skin.width) + " x " + std::to_string(skin.height) +
           " outside 1 to " + std::to_string(kSkinMaxSide));

    // Each surface takes at least its 8-byte size and 4-byte uid.
    const int32_t ns = ReadCount(r, "surface count", 8 + 4);
    skin.surfaces.reserve(static_cast<size_t>(ns));
    int64_t pixels = 0;
    for (int32_t i = 0; i < ns; ++i) {
      const std::string name = "surface " + std::to_string(i);
      const int64_t size = r.le<int64_t>("surface size");
      if (size < 4 || static_cast<uint64_t>(size) > r.remaining())
        Fail(name + ": size " + std::to_string(size) + " outside 4 to the " +
             std::to_string(r.remaining()) + " bytes left");
      SkinSurfaceRecord s;
      s.uid = r.le<int32_t>("surface id");
      const auto png = r.bytes(static_cast<size_t>(size - 4), "surface image");
      PngSize ps;
      try {
        ps = ReadPngSize(png);
      } catch (const SkinStreamError& e) {
        Fail(name + ": " + e.what());
      }
      if (ps.width < 1 || ps.width > kSkinMaxSide || ps.height < 1 || ps.height > kSkinMaxSide)
        Fail(name + ": image size " + std::to_string(ps.width) + " x " + std::to_string(ps.height) +
             " outside 1 to " + std::to_string(kSkinMaxSide));
      // Example: two 4096 x 2048 surfaces total exactly kSkinMaxPixels and pass; one more pixel
      // fails.
      pixels += int64_t{ps.width} * ps.height;
      if (pixels > kSkinMaxPixels)
        Fail(name + ": the surfaces hold more than " + std::to_string(kSkinMaxPixels) + " pixels");
      s.png.assign(png.begin(), png.end());
      skin.surfaces.push_back(std::move(s));
    }

    const int32_t np = ReadCount(r, "part count", kSkinPartSize);
    skin.parts.resize(static_cast<size_t>(np));
    for (auto& p : skin.parts) {
      p.id = r.le<int32_t>();
      p.x = r.le<int32_t>();
      p.y = r.le<int32_t>();
      p.w = r.le<int32_t>();
      p.h = r.le<int32_t>();
      p.sid = r.le<int32_t>();
    }

    // The top byte of the height word selects the position record size: 17 bytes with tint and
    // blend mode, or 12 without.
    const bool tints = SkinHasTints(skin.version);
    const int32_t nq = ReadCount(r, "position count", tints ? kSkinPositionSizeV1 : kSkinPositionSizeV0);
    skin.positions.resize(static_cast<size_t>(nq));
    for (size_t i = 0; i < skin.positions.size(); ++i) {
      auto& p = skin.positions[i];
      p.x = r.le<int32_t>();
      p.y = r.le<int32_t>();
      p.pid = r.le<int32_t>();
      if (tints) {
        p.tint = r.le<uint32_t>();
        const uint8_t bm = r.u8();
        // The ordinal is checked before the cast, so no value outside the enumeration is stored.
        if (bm >= kBlendModeCount)
          Fail("position " + std::to_string(i) + ": blend mode " + std::to_string(bm) + " unknown");
        p.blendMode = static_cast<TBlendMode>(bm);
      }
    }
  } catch (const ByteReaderError& e) {
    // Running out of bytes in any field lands here and becomes a SkinStreamError carrying the
    // reader's message.
    Fail(e.what());
  }
  return skin;
}

SkinData DecodeSkin(std::span<const uint8_t> file) {
  std::vector<uint8_t> body;
  try {
    // Capping the inflated size bounds memory before the body's own checks run.
    body = DecompressStream(file, kSkinMaxInflated);
  } catch (const ZlibError& e) {
    Fail(std::string("compressed body: ") + e.what());
  }
  return DecodeSkinBody(body);
}

}  // namespace zk
