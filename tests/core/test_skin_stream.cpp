// Display skin files: round trip, the version-0 layout, and bodies that lie
// about their counts and sizes.
#include <gtest/gtest.h>

#include "core/byte_reader.h"
#include "core/skin_stream.h"
#include "core/zlib_stream.h"

namespace {

using namespace zk;

// A PNG signature and header chunk: all the codec looks at.
std::vector<uint8_t> PngStub(uint32_t w, uint32_t h, size_t extra = 5) {
  // An 8-byte signature, the big-endian chunk length 13 and "IHDR", then big-endian width and
  // height. The extra zero bytes let callers vary the stored surface size.
  ByteWriter b;
  const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  b.bytes(sig, 8).be<uint32_t>(13).bytes("IHDR", 4).be<uint32_t>(w).be<uint32_t>(h);
  b.le<uint8_t>(8).le<uint8_t>(6).zeros(3).zeros(4);  // depth, RGBA, methods, CRC
  b.zeros(extra);
  return b.take();
}

SkinData Sample() {
  SkinData s;
  s.bg = 0x00123456;
  s.width = 180;
  s.height = 52;
  // Surface ids 0 and 7 are not consecutive, and the second PNG is longer.
  s.surfaces = {{0, PngStub(312, 39)}, {7, PngStub(128, 128, 40)}};
  // Negative coordinates and an odd last field check that every int field survives the round trip
  // unchanged.
  s.parts = {{0, 0, 0, 26, 39, 0}, {12, 1, 2, 30, 19, 7}, {-3, -1, 5, 4, 7, 99}};
  s.positions = {{83, 2, 11, 0xFF00FF00u, TBlendMode::bmMultiply},
                 {-5, 43, 12, 0x12345678u, TBlendMode::bmHeat},
                 {5, 2, 0, 0, TBlendMode::bmNormal}};
  return s;
}

TEST(SkinStream, RoundTripKeepsEveryField) {
  const SkinData s = Sample();
  const auto file = EncodeSkin(s);
  // The file is nothing but a zlib stream.
  const auto body = DecompressStream(file);
  EXPECT_EQ(body, EncodeSkinBody(s));
  const SkinData back = DecodeSkin(file);
  EXPECT_EQ(back, s);
  EXPECT_EQ(back.version, 1);
  // Layout: height word with the version in its top byte, 24-byte parts,
  // 17-byte positions.
  ByteReader r(body);
  // Skips the background and width words to reach the height word: 0x01000034 is version 1 in the
  // top byte and height 52.
  r.skip(8);
  EXPECT_EQ(r.le<uint32_t>(), 0x01000034u);
  size_t surfaces = 0;
  for (const auto& x : s.surfaces) surfaces += 8 + 4 + x.png.size();
  // Sixteen header bytes cover background, width, height and surface count. Each surface has an
  // 8-byte size, 4 more bytes and its PNG. Then come a count with 24 bytes per part and a count
  // with 17 bytes per position.
  EXPECT_EQ(body.size(), 16 + surfaces + 4 + 3 * 24 + 4 + 3 * 17);
}

TEST(SkinStream, VersionZeroHasShortPositionsAndSavesAsVersionOne) {
  ByteWriter b;
  // Background, width 20, height 10 with top byte 0 (version 0), and no surfaces.
  b.le<uint32_t>(0xFF).le<int32_t>(20).le<uint32_t>(10).le<int32_t>(0);
  // One part of six ints.
  b.le<int32_t>(1).le<int32_t>(5).le<int32_t>(1).le<int32_t>(2).le<int32_t>(3).le<int32_t>(4).le<int32_t>(0);
  // Two positions of three ints each: version 0 stores no tint or blend byte.
  b.le<int32_t>(2).le<int32_t>(1).le<int32_t>(2).le<int32_t>(5).le<int32_t>(3).le<int32_t>(4).le<int32_t>(5);
  const SkinData v0 = DecodeSkinBody(b.data());
  EXPECT_EQ(v0.version, 0);
  EXPECT_EQ(v0.height, 10);
  ASSERT_EQ(v0.positions.size(), 2u);
  // Version 0 positions read with tint 0 and normal blending.
  EXPECT_EQ(v0.positions[1], (SkinPositionRecord{3, 4, 5, 0, TBlendMode::bmNormal}));
  const SkinData again = DecodeSkin(EncodeSkin(v0));
  EXPECT_EQ(again.version, 1);
  EXPECT_EQ(again.positions, v0.positions);
  EXPECT_EQ(again.parts, v0.parts);
  // Re-encoding adds a 4-byte tint and a 1-byte blend mode to each of the two positions.
  EXPECT_EQ(EncodeSkinBody(v0).size(), b.size() + 2 * 5);
  // Version bytes 128-255 are negative words: short positions too.
  EXPECT_FALSE(SkinHasTints(0));
  EXPECT_TRUE(SkinHasTints(1));
  EXPECT_TRUE(SkinHasTints(127));
  EXPECT_FALSE(SkinHasTints(128));
}

// Patches a body and expects the reader to refuse it with a reason.
struct BadCase {
  const char* name;
  std::vector<uint8_t> body;
  const char* reason;
};

// The offset plus the patch length must stay within the sample body.
std::vector<uint8_t> Patched(size_t offset, std::vector<uint8_t> bytes) {
  auto body = EncodeSkinBody(Sample());
  std::copy(bytes.begin(), bytes.end(), body.begin() + static_cast<std::ptrdiff_t>(offset));
  return body;
}

std::vector<uint8_t> Le32(int32_t v) {
  ByteWriter w;
  w.le<int32_t>(v);
  return w.take();
}
std::vector<uint8_t> Le64(int64_t v) {
  ByteWriter w;
  w.le<int64_t>(v);
  return w.take();
}

TEST(SkinStream, RejectsBodiesThatLie) {
  const auto good = EncodeSkinBody(Sample());
  // surf1 is the offset of the second surface, partCount follows both surfaces, and posCount
  // follows the part count and three 24-byte parts.
  const size_t surf1 = 16 + 8 + 4 + Sample().surfaces[0].png.size();
  const size_t partCount = surf1 + 8 + 4 + Sample().surfaces[1].png.size();
  const size_t posCount = partCount + 4 + 3 * 24;
  auto truncated = good;
  truncated.resize(good.size() - 1);
  // Offset 28 is the first PNG byte of surface 0, after its 8-byte size and 4 more bytes.
  auto noPng = Patched(16 + 12, {'X'});
  auto badBlend = good;
  // The last body byte is the last position's blend mode.
  badBlend.back() = 22;
  auto bigImage = EncodeSkinBody(SkinData{0, 10, 10, 1, {{1, PngStub(4097, 1)}}, {}, {}});
  auto zeroImage = EncodeSkinBody(SkinData{0, 10, 10, 1, {{1, PngStub(5, 0)}}, {}, {}});
  SkinData many{0, 10, 10, 1, {}, {}, {}};
  // Two 4096 x 4096 surfaces fail at surface 1 while one alone passes, so the pixel budget is at
  // least 4096 * 4096 and below twice that.
  for (int i = 0; i < 2; ++i) many.surfaces.push_back({i, PngStub(4096, 4096)});
  many.surfaces.push_back({2, PngStub(1, 1)});
  const auto tooManyPixels = EncodeSkinBody(many);
  many.surfaces.resize(1);
  EXPECT_NO_THROW(DecodeSkinBody(EncodeSkinBody(many)));  // one image of the largest size fits
  // Each reason must appear as a substring of the error message.
  const std::vector<BadCase> cases = {
      {"empty", {}, "truncated"},
      {"truncated last position", truncated, "position count 3 needs more"},
      {"zero width", Patched(4, Le32(0)), "panel size 0 x 52"},
      {"huge width", Patched(4, Le32(4097)), "panel size 4097"},
      {"zero height", Patched(8, Le32(0x01000000)), "panel size 180 x 0"},
      {"negative surface count", Patched(12, Le32(-1)), "surface count -1 is negative"},
      {"surface count beyond the body", Patched(12, Le32(1000000)), "surface count 1000000 needs more"},
      {"surface size below 4", Patched(16, Le64(3)), "surface 0: size 3"},
      {"surface size beyond the body", Patched(16, Le64(int64_t{1} << 40)), "surface 0: size"},
      {"negative surface size", Patched(16, Le64(-8)), "surface 0: size -8"},
      {"surface without a PNG", noPng, "surface 0: not a PNG"},
      {"surface image too large", bigImage, "surface 0: image size 4097 x 1"},
      {"surface image empty", zeroImage, "surface 0: image size 5 x 0"},
      {"surfaces beyond the pixel budget", tooManyPixels, "surface 1: the surfaces hold more than"},
      {"negative part count", Patched(partCount, Le32(-2)), "part count -2 is negative"},
      {"part count beyond the body", Patched(partCount, Le32(40)), "part count 40 needs more"},
      {"position count beyond the body", Patched(posCount, Le32(4)), "position count 4 needs more"},
      {"unknown blend mode", badBlend, "position 2: blend mode 22 unknown"},
  };
  // Only SkinStreamError is caught, so any other exception type fails the test.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      DecodeSkinBody(c.body);
      ADD_FAILURE() << "accepted";
    } catch (const SkinStreamError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST(SkinStream, RejectsBadCompressionAndOversizeBodies) {
  // Three bytes are no valid compressed stream.
  EXPECT_THROW(DecodeSkin(std::vector<uint8_t>{1, 2, 3}), SkinStreamError);
  auto file = EncodeSkin(Sample());
  file.resize(file.size() / 2);
  EXPECT_THROW(DecodeSkin(file), SkinStreamError);
  // A body that inflates beyond the cap is refused before it is read.
  std::vector<uint8_t> huge(kSkinMaxInflated + 1, 0);
  try {
    DecodeSkin(CompressStream(huge));
    ADD_FAILURE() << "accepted";
  } catch (const SkinStreamError& e) {
    EXPECT_NE(std::string(e.what()).find("limit"), std::string::npos) << e.what();
  }
}

TEST(SkinStream, PngSizeFromHeader) {
  const auto png = PngStub(312, 39);
  EXPECT_EQ(ReadPngSize(png).width, 312);
  EXPECT_EQ(ReadPngSize(png).height, 39);
  auto bad = png;
  // Byte 12 starts the chunk type, so changing it breaks the IHDR match.
  bad[12] = 'J';
  EXPECT_THROW(ReadPngSize(bad), SkinStreamError);
  // Twenty bytes end before width and height are complete.
  EXPECT_THROW(ReadPngSize(std::span(png).first(20)), SkinStreamError);
}

}  // namespace
