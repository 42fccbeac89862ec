/*
 * Checks tiles and the memory tile cache. For a tile it covers the world rectangle and geographic
 * extent computed from position, zoom and size, the grey conversion, and drawing onto a QImage
 * within a clip, with a checkerboard when the tile has no image. It also covers decoding of the
 * native BMP layout and of PNG, JPEG and WebP data under size limits, keeping the earlier image
 * when new data fails. For the cache it covers keys made of tile fields and provider ID, use times
 * that only TouchTile refreshes, age-based cleaning, clearing by provider, and an entry format
 * that Python reads back. Tests marked Outside compare against external tools and are skipped when
 * those tools are missing.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <fstream>
#include <sstream>

#include "core/clock.h"
#include "core/endian.h"
#include "logview/map/tile.h"
#include "logview/map/tile_cache.h"
#include "map_test_util.h"
#include "support/fake_tile_provider.h"
#include "support/python_runner.h"
#include "support/temp_dir.h"

using namespace zk::map;
using zk::ManualClock;

namespace {

// One projection shared by every tile built here, so the cache can be checked to hand the same
// projection back.
const TGMapProjection kTileProj;

TEST(MapTile, Geometry) {
  ManualClock clock(1234);
  // The clock stands at 1234, and a new tile takes that time as LastDrawn.
  const TCustomTile std(512, 256, 3, TMapSubType::subtRoadMap, 256, 256, &kTileProj, clock);
  EXPECT_EQ(std.X(), 512);
  EXPECT_EQ(std.Y(), 256);
  // 512 and 256 lie on the 256-pixel grid, so the tile needs no offset.
  EXPECT_EQ(std.dX(), 0);
  EXPECT_EQ(std.dY(), 0);
  EXPECT_EQ(std.Bounds(), (TRect{512, 256, 768, 512}));
  EXPECT_EQ(std.LastDrawn, 1234);
  EXPECT_FALSE(std.Requested);
  // Top of the geographic extent is the lower edge: the smaller latitude.
  EXPECT_LT(std.BoundsF().Top, std.BoundsF().Bottom);
  EXPECT_DOUBLE_EQ(std.BoundsF().Bottom, std.Lat());
  EXPECT_DOUBLE_EQ(std.BoundsF().Left, std.Lon());
  // x = 512 at zoom 3 (world 2048 wide) gives 512 / 2048 · 360 - 180 = -90 degrees.
  EXPECT_NEAR(std.Lon(), -90, 1e-9);
  EXPECT_NEAR(std.Center().X, (std.BoundsF().Left + std.BoundsF().Right) / 2, 1e-12);

  // Other sizes go to the next grid corner beyond the requested position.
  const TCustomTile odd(300, 0, 3, TMapSubType::subtNone, 100, 100, &kTileProj, clock);
  // Corner 512 is the next grid corner past 300, and y 0 moves on to 256, so the offsets are 512 -
  // 300 = 212 and 256 - 0 = 256.
  EXPECT_EQ(odd.X(), 512);
  EXPECT_EQ(odd.Y(), 256);
  EXPECT_EQ(odd.dX(), 212);
  EXPECT_EQ(odd.dY(), 256);
  // Zoom 25 positions do not overflow.
  const int64_t far = int64_t(1) << 32;
  const TCustomTile deep(far, far, 25, TMapSubType::subtNone, 256, 256, &kTileProj, clock);
  // The bounds are built in 64-bit, so 2^32 + 256 does not wrap.
  EXPECT_EQ(deep.Bounds().Right, far + 256);
  // 2^32 is half of the 2^33-pixel world at zoom 25, so the expected longitude works out to -180 +
  // 180 = 0.
  EXPECT_NEAR(deep.Lon(), -180 + 360.0 * far / (256.0 * (int64_t(1) << 25)), 1e-9);
}

TEST(MapTile, GreyOfColours) {
  // The result is opaque with three equal channels; pure red gives 0x3C and pure green 0xAD.
  EXPECT_EQ(GrayscaleCombine(0xFFFF0000), 0xFF3C3C3Cu);
  EXPECT_EQ(GrayscaleCombine(0xFF00FF00), 0xFFADADADu);
  EXPECT_EQ(GrayscaleCombine(0xFFFFFFFF), 0xFFFFFFFFu);
  // The source alpha plays no part.
  EXPECT_EQ(GrayscaleCombine(0x00FF0000), 0xFF3C3C3Cu);
}

// A tile at (0, 0), zoom 1, holding native bytes of one solid colour; the clock is passed so tests
// control LastDrawn.
std::unique_ptr<TCustomTile> ColouredTile(ManualClock& clock, uint32_t argb, int w = 256, int h = 256) {
  auto t = std::make_unique<TCustomTile>(0, 0, 1, TMapSubType::subtNone, w, h, &kTileProj, clock);
  t->SetMime(kMimeNative);
  const auto bytes = zk::test::NativeTileBytes(w, h, argb);
  t->SetData(bytes.data(), static_cast<int64_t>(bytes.size()));
  return t;
}

TEST(MapTile, DrawOpaqueGreyAndPlaceholder) {
  ManualClock clock(100);
  QImage target(300, 300, QImage::Format_ARGB32);
  target.fill(0xFF000000u);
  const TRect clip{0, 0, 300, 300};

  auto red = ColouredTile(clock, 0xFFFF0000);
  clock.setMs(200);
  // The arguments are the screen position, the target, the clip and the grey flag; drawing sets
  // LastDrawn to the clock's 200.
  red->Draw(10, 20, target, clip, false);
  EXPECT_EQ(red->LastDrawn, 200);
  EXPECT_EQ(target.pixel(10, 20), 0xFFFF0000u);
  // The 256-pixel tile covers x 10..265 and y 20..275, and nothing outside.
  EXPECT_EQ(target.pixel(9, 20), 0xFF000000u);
  EXPECT_EQ(target.pixel(265, 275), 0xFFFF0000u);
  EXPECT_EQ(target.pixel(266, 20), 0xFF000000u);
  red->Draw(10, 20, target, clip, true);
  EXPECT_EQ(target.pixel(100, 100), 0xFF3C3C3Cu);

  // Entirely outside the clip: nothing drawn, LastDrawn kept.
  clock.setMs(300);
  // Position 300 starts at the clip's exclusive right edge and -256 ends at 0, so neither overlaps
  // the clip.
  red->Draw(300, 0, target, clip, false);
  red->Draw(-256, 0, target, clip, false);
  EXPECT_EQ(red->LastDrawn, 200);

  // Without an image: 8-pixel cells, the top-left one in the first colour.
  TCustomTile empty(0, 0, 1, TMapSubType::subtNone, 256, 256, &kTileProj, clock);
  // With no image the tile still paints a placeholder and updates LastDrawn.
  empty.Draw(0, 0, target, clip, false);
  EXPECT_EQ(target.pixel(0, 0), 0xFFF7F7F7u);
  EXPECT_EQ(target.pixel(7, 7), 0xFFF7F7F7u);
  // The cells alternate, so one step of 8 pixels in either direction changes colour.
  EXPECT_EQ(target.pixel(8, 0), 0xFFE7E7FFu);
  EXPECT_EQ(target.pixel(0, 8), 0xFFE7E7FFu);
  EXPECT_EQ(target.pixel(8, 8), 0xFFF7F7F7u);
  // x = 256 lies outside the empty tile's 0..255, so the grey left there by the red tile stays.
  EXPECT_EQ(target.pixel(256, 30), 0xFF3C3C3Cu);  // the tile's own rectangle only
  EXPECT_EQ(empty.LastDrawn, 300);
}

TEST(MapTile, OddSizedTileDrawsAtItsRequestedPlace) {
  ManualClock clock;
  // This gives the same corner and offsets as in Geometry: corner (512, 256), offsets 212 and 256.
  auto t = std::make_unique<TCustomTile>(300, 0, 1, TMapSubType::subtNone, 100, 100, &kTileProj, clock);
  t->SetMime(kMimeNative);
  const auto bytes = zk::test::NativeTileBytes(100, 100, 0xFF00FF00);
  t->SetData(bytes.data(), static_cast<int64_t>(bytes.size()));
  QImage target(400, 400, QImage::Format_ARGB32);
  target.fill(0xFF000000u);
  // Drawn for its grid corner (512, 256) at screen (250, 300): the image sits
  // FdX, FdY back, at its requested place.
  t->Draw(250, 300, target, {0, 0, 400, 400}, false);
  EXPECT_EQ(target.pixel(250 - 212, 300 - 256), 0xFF00FF00u);
  EXPECT_EQ(target.pixel(250 - 212 + 99, 300 - 256 + 99), 0xFF00FF00u);
  // The image is 100 pixels wide, so its column 100 is still background.
  EXPECT_EQ(target.pixel(250 - 212 + 100, 300 - 256), 0xFF000000u);
}

TEST(MapTile, NativeRoundTripAndRejects) {
  ManualClock clock;
  QImage img(3, 2, QImage::Format_ARGB32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) img.setPixel(x, y, 0x80000000u | uint32_t(y * 16 + x));
  std::vector<uint8_t> bytes;
  WriteNativeImage(img, bytes);
  // A 54-byte header followed by 4 bytes for each of the 6 pixels.
  ASSERT_EQ(bytes.size(), 54u + 3 * 2 * 4);
  QImage back;
  ASSERT_TRUE(ReadNativeImage(bytes, back));
  EXPECT_EQ(back, img);

  // Bottom-up rows (positive height) read the other way round.
  auto up = bytes;
  // Offset 22 holds the height; the writer stores a negative one, and writing +2 marks the rows as
  // bottom-up.
  zk::writeLE<int32_t>(up.data() + 22, 2);
  ASSERT_TRUE(ReadNativeImage(up, back));
  EXPECT_EQ(back.pixel(0, 0), img.pixel(0, 1));

  struct Case {
    const char* what;
    size_t at;
    int32_t value;
  };
  // Header offsets: 18 width, 22 height, 28 bit count, 30 compression and 10 start of the pixels.
  // Pixels starting at 60 would need 84 bytes, but only 78 exist.
  const Case bad[] = {{"width 0", 18, 0},          {"width -3", 18, -3},         {"huge width", 18, 5000},
                      {"height 0", 22, 0},         {"huge height", 22, -5000},   {"16 bits", 28, 16 | (0 << 16)},
                      {"compressed", 30, 3},       {"pixels past end", 10, 60}};
  for (const Case& c : bad) {
    auto b = bytes;
    // The bit count is a 2-byte field, so only those two bytes are written and the neighbouring
    // field is kept.
    if (c.at == 28)
      zk::writeLE<uint16_t>(b.data() + c.at, static_cast<uint16_t>(c.value));
    else
      zk::writeLE<int32_t>(b.data() + c.at, c.value);
    EXPECT_FALSE(ReadNativeImage(b, back)) << c.what;
  }
  // One byte short of the full pixel data is rejected, and so are the first 10 bytes, which are
  // not even a whole header.
  EXPECT_FALSE(ReadNativeImage(std::span<const uint8_t>(bytes.data(), bytes.size() - 1), back));
  EXPECT_FALSE(ReadNativeImage(std::span<const uint8_t>(bytes.data(), 10), back));

  // A tile keeps its earlier image when new data fails, and keeps nothing for
  // empty data.
  auto tile = ColouredTile(clock, 0xFF112233, 4, 4);
  ASSERT_NE(tile->Bitmap(), nullptr);
  // The bytes begin with the signature that the Python check below also prints, but they are far
  // too short to be an image.
  const std::vector<uint8_t> junk{'B', 'M', 1, 2, 3};
  tile->SetData(junk.data(), static_cast<int64_t>(junk.size()));
  ASSERT_NE(tile->Bitmap(), nullptr);
  EXPECT_EQ(tile->Bitmap()->pixel(0, 0), 0xFF112233u);
  // The raw bytes are stored even when decoding fails.
  EXPECT_EQ(tile->Data(), junk);
  tile->SetData(junk.data(), 0);
  EXPECT_EQ(tile->Bitmap()->pixel(0, 0), 0xFF112233u);
  // Unknown types keep the bytes and make no image.
  TCustomTile other(0, 0, 1, TMapSubType::subtNone, 4, 4, &kTileProj, clock);
  // An unknown type is never decoded.
  other.SetMime("image/gif");
  other.SetData(junk.data(), static_cast<int64_t>(junk.size()));
  EXPECT_EQ(other.Bitmap(), nullptr);
  EXPECT_EQ(other.Data(), junk);
}

TEST(MapTile, OversizedDataIsNotDecoded) {
  ManualClock clock;
  TCustomTile t(0, 0, 1, TMapSubType::subtNone, 256, 256, &kTileProj, clock);
  t.SetMime(kMimeNative);
  auto bytes = zk::test::NativeTileBytes(256, 256, 0xFF000000);
  // One byte over kMaxTileData prevents decoding even though the bytes start with a valid image.
  bytes.resize(kMaxTileData + 1);
  t.SetData(bytes.data(), static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(t.Bitmap(), nullptr);
}

QByteArray Encode(const QImage& img, const char* format) {
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  // Quality 100 keeps JPEG close enough for a small tolerance.
  img.save(&buf, format, 100);
  return out;
}

TEST(MapTile, PngAndJpegRoundTrip) {
  ManualClock clock;
  QImage src(64, 32, QImage::Format_ARGB32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) src.setPixel(x, y, 0xFF000000u | uint32_t((x * 4) << 16) | uint32_t((y * 8) << 8) | 0x40);
  for (const char* fmt : {"png", "jpeg"}) {
    SCOPED_TRACE(fmt);
    const QByteArray data = Encode(src, fmt);
    ASSERT_FALSE(data.isEmpty());
    // The image sits at the top-left of a tile-sized white picture.
    TCustomTile t(0, 0, 1, TMapSubType::subtNone, 80, 40, &kTileProj, clock);
    t.SetMime(std::string("image/") + fmt);
    t.SetData(data.constData(), data.size());
    ASSERT_NE(t.Bitmap(), nullptr);
    EXPECT_EQ(t.Bitmap()->size(), QSize(80, 40));
    // (79, 39) lies outside the 64 × 32 source and so shows the white fill.
    EXPECT_EQ(t.Bitmap()->pixel(79, 39), 0xFFFFFFFFu);
    // PNG is lossless; JPEG may differ by up to 6 per channel.
    const int tol = std::string(fmt) == "png" ? 0 : 6;
    for (auto [x, y] : {std::pair{0, 0}, {10, 5}, {63, 31}, {40, 20}}) {
      const QColor a = QColor::fromRgba(t.Bitmap()->pixel(x, y)), b = QColor::fromRgba(src.pixel(x, y));
      EXPECT_NEAR(a.red(), b.red(), tol) << x << ',' << y;
      EXPECT_NEAR(a.green(), b.green(), tol) << x << ',' << y;
      EXPECT_NEAR(a.blue(), b.blue(), tol) << x << ',' << y;
    }
    // A damaged stream keeps the picture decoded before.
    QByteArray cut = data.left(data.size() / 3);
    t.SetData(cut.constData(), cut.size());
    ASSERT_NE(t.Bitmap(), nullptr);
  }
  // An image beyond the side limit counts as undecodable.
  const QByteArray big = Encode(QImage(kMaxTileSide + 1, 1, QImage::Format_RGB32), "png");
  TCustomTile t(0, 0, 1, TMapSubType::subtNone, 256, 256, &kTileProj, clock);
  t.SetMime(kMimePng);
  t.SetData(big.constData(), big.size());
  EXPECT_EQ(t.Bitmap(), nullptr);
}

TEST(MapTileOutside, WebpMatchesDwebp) {
  if (!zk::test::HaveTool("cwebp") || !zk::test::HaveTool("dwebp")) GTEST_SKIP() << "webp tools missing";
  zk::test::TempDir dir;
  QImage src(37, 21, QImage::Format_ARGB32);
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 37; ++x)
      src.setPixel(x, y, (uint32_t(200 + (x % 50)) << 24) | uint32_t((x * 7) << 16) | uint32_t((y * 11) << 8) | 99);
  ASSERT_TRUE(src.save(QString::fromStdString(dir.str("in.png"))));
  // Encode losslessly with cwebp, then decode with dwebp into PAM, whose raw RGBA serves as the
  // reference.
  const std::string cmd = "cwebp -quiet -lossless '" + dir.str("in.png") + "' -o '" + dir.str("t.webp") +
                          "' && dwebp -quiet '" + dir.str("t.webp") + "' -pam -o '" + dir.str("t.pam") + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream wf(dir.str("t.webp"), std::ios::binary);
  const std::vector<uint8_t> webp((std::istreambuf_iterator<char>(wf)), {});
  std::ifstream pf(dir.str("t.pam"), std::ios::binary);
  const std::string pam((std::istreambuf_iterator<char>(pf)), {});
  // The PAM header ends with the 7 characters of ENDHDR and a newline, and the pixels follow
  // directly.
  const size_t end = pam.find("ENDHDR\n");
  ASSERT_NE(end, std::string::npos);
  const std::string header = pam.substr(0, end);
  ASSERT_NE(header.find("WIDTH 37"), std::string::npos);
  ASSERT_NE(header.find("HEIGHT 21"), std::string::npos);
  ASSERT_NE(header.find("DEPTH 4"), std::string::npos);
  const auto* rgba = reinterpret_cast<const uint8_t*>(pam.data() + end + 7);
  // 37 · 21 pixels of 4 bytes each.
  ASSERT_EQ(pam.size() - end - 7, 37u * 21 * 4);

  ManualClock clock;
  TCustomTile t(0, 0, 1, TMapSubType::subtNone, 256, 256, &kTileProj, clock);
  t.SetMime(kMimeWebp);
  t.SetData(webp.data(), static_cast<int64_t>(webp.size()));
  ASSERT_NE(t.Bitmap(), nullptr);
  ASSERT_EQ(t.Bitmap()->size(), QSize(37, 21));
  EXPECT_EQ(t.Data().size(), 37u * 21 * 4);  // the data becomes the pixels
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 37; ++x) {
      const uint8_t* p = rgba + (y * 37 + x) * 4;
      // PAM stores R, G, B, A; the tile's pixel is ARGB.
      const uint32_t want = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
      ASSERT_EQ(t.Bitmap()->pixel(x, y), want) << x << ',' << y;
    }
  // Garbage under the WebP type keeps the picture.
  const std::vector<uint8_t> junk(100, 0x42);
  t.SetData(junk.data(), static_cast<int64_t>(junk.size()));
  // The size shows the 37 × 21 image survived the bad data.
  EXPECT_EQ(t.Bitmap()->size(), QSize(37, 21));
}

// Cache ---------------------------------------------------------------------

TEST(MapTileCache, KeepsFirstCopyAndOnlyTouchesRefresh) {
  // The clock starts at 1000, which becomes the first copy's use time.
  ManualClock clock(1000);
  TMemoryTileCache cache(clock);
  auto red = ColouredTile(clock, 0xFFFF0000, 8, 8);
  // 4 is the provider ID, part of the key.
  cache.SaveTile(red.get(), 4);
  clock.setMs(2000);
  auto blue = ColouredTile(clock, 0xFF0000FF, 8, 8);
  cache.SaveTile(blue.get(), 4);  // same key: ignored
  EXPECT_EQ(cache.Count(), 1u);
  int64_t used = 0;
  const TTileKey key = TTileKey::Of(*red, 4);
  ASSERT_TRUE(cache.FindTile(key, &used));
  // The use time is the clock at the first save, not at the ignored second one.
  EXPECT_EQ(used, 1000);
  auto loaded = cache.LoadTile(key);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Mime(), kMimeNative);
  ASSERT_NE(loaded->Bitmap(), nullptr);
  EXPECT_EQ(loaded->Bitmap()->pixel(3, 3), 0xFFFF0000u);
  EXPECT_EQ(loaded->Zoom(), 1);
  EXPECT_EQ(loaded->CMPJ(), &kTileProj);
  cache.FindTile(key, &used);
  EXPECT_EQ(used, 1000);  // loading is not a use
  // Only TouchTile moves the use time, here to the clock's 2000.
  cache.TouchTile(*red, 4);
  cache.FindTile(key, &used);
  EXPECT_EQ(used, 2000);
  // Every key field counts.
  EXPECT_FALSE(cache.FindTile({0, 0, 1, TMapSubType::subtNone, 8, 8, 5}));
  EXPECT_FALSE(cache.FindTile({0, 0, 2, TMapSubType::subtNone, 8, 8, 4}));
  EXPECT_FALSE(cache.FindTile({0, 0, 1, TMapSubType::subtHybrid, 8, 8, 4}));
  EXPECT_EQ(cache.LoadTile({0, 0, 1, TMapSubType::subtNone, 8, 9, 4}), nullptr);
  // A null tile is a programming error and throws.
  EXPECT_THROW(cache.SaveTile(nullptr, 4), std::logic_error);
}

TEST(MapTileCache, CleanClearAndEmptyTiles) {
  ManualClock clock(0);
  TMemoryTileCache cache(clock);
  TCustomTile bare(256, 0, 2, TMapSubType::subtNone, 256, 256, &kTileProj, clock);
  // A tile without data can be cached; it comes back without a bitmap.
  cache.SaveTile(&bare, 4);
  auto back = cache.LoadTile(TTileKey::Of(bare, 4));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Bitmap(), nullptr);

  clock.setMs(1);
  auto other = ColouredTile(clock, 0xFF00FF00, 4, 4);
  cache.SaveTile(other.get(), 4);
  // The same tile under two providers makes two entries.
  cache.SaveTile(other.get(), 9);
  clock.setMs(10000);
  cache.CleanCache(10000);  // exactly 10000 ms: kept
  EXPECT_EQ(cache.Count(), 3u);
  clock.setMs(10001);
  // Only entries older than the limit go; the one saved at 0 is 10001 ms old, and the two saved at
  // 1 are exactly 10000 ms old.
  cache.CleanCache(10000);  // the first is now 10001 ms old
  EXPECT_EQ(cache.Count(), 2u);
  EXPECT_FALSE(cache.FindTile(TTileKey::Of(bare, 4)));
  // Only provider 4's entry goes; the one under provider 9 stays.
  cache.ClearCache(4);
  EXPECT_EQ(cache.Count(), 1u);
  EXPECT_TRUE(cache.FindTile(TTileKey::Of(*other, 9)));
  cache.SaveTile(other.get(), 4);
  // -1 clears the entries of every provider.
  cache.ClearCache(-1);
  EXPECT_EQ(cache.Count(), 0u);
}

// Python's zlib and struct read an entry as the documented BMP.
TEST(MapTileCacheOutside, EntryIsZlibBmp) {
  // The tile is 3 × 2 and matches the image, so the stored entry holds exactly these pixels.
  zk::test::TempDir dir;
  ManualClock clock;
  TCustomTile t(0, 0, 1, TMapSubType::subtNone, 3, 2, &kTileProj, clock);
  QImage img(3, 2, QImage::Format_ARGB32);
  // Alpha values from 0 to 0xFF check that every pixel's alpha is stored unchanged.
  const uint32_t px[6] = {0xFF102030, 0x80405060, 0x00000000, 0xFFFFFFFF, 0x01020304, 0xFEDCBA98};
  for (int i = 0; i < 6; ++i) img.setPixel(i % 3, i / 3, px[i]);
  std::vector<uint8_t> native;
  WriteNativeImage(img, native);
  t.SetMime(kMimeNative);
  t.SetData(native.data(), static_cast<int64_t>(native.size()));
  TMemoryTileCache cache(clock);
  cache.SaveTile(&t, 4);
  std::vector<uint8_t> stored;
  // EntryData gives the stored bytes, which the Python script below reads with zlib.
  ASSERT_TRUE(cache.EntryData(TTileKey::Of(t, 4), stored));
  std::ofstream(dir.str("entry.z"), std::ios::binary).write(reinterpret_cast<const char*>(stored.data()),
                                                           static_cast<std::streamsize>(stored.size()));
  // The script decompresses the entry, unpacks the 14-byte file header and the first fields of the
  // 40-byte info header, sums the last four fields, and prints each pixel, stored as B, G, R, A,
  // as AARRGGBB hex.
  const char* script = R"PY(
import sys, zlib, struct
raw = zlib.decompress(open(sys.argv[1], 'rb').read())
sig, size, r1, off, hs, w, h, planes, bpp, comp, isz = struct.unpack_from('<2sIIIIiiHHII', raw, 0)
rest = struct.unpack_from('<4I', raw, 38)
print(sig.decode(), size, r1, off, hs, w, h, planes, bpp, comp, isz, sum(rest), len(raw))
for i in range(w * -h):
    b, g, r, a = raw[54 + 4 * i: 58 + 4 * i]
    print('%02X%02X%02X%02X' % (a, r, g, b))
)PY";
  int rc = -1;
  const std::string out = zk::test::RunPython(dir.path(), script, {dir.str("entry.z")}, rc);
  // A return code of -1 or no output means Python could not run, so the test is skipped.
  if (rc == -1 || out.empty()) GTEST_SKIP() << "python3 missing";
  ASSERT_EQ(rc, 0) << out;
  std::istringstream is(out);
  std::string line;
  std::getline(is, line);
  // File size 78 = 54 + 24, pixels at 54, a 40-byte info header, width 3, height -2 for top-down
  // rows, one plane, 32 bits, no compression, 24 bytes of pixels, and zeros in the four remaining
  // fields.
  EXPECT_EQ(line, "BM 78 0 54 40 3 -2 1 32 0 24 0 78");
  // Each pixel must come back exactly as set, alpha included.
  for (uint32_t p : px) {
    std::getline(is, line);
    char want[9];
    std::snprintf(want, sizeof want, "%08X", p);
    EXPECT_EQ(line, want);
  }
}

}  // namespace
