// Skinned display: the built-in skin, list operations, drawing of tinted
// parts, the all-or-nothing skin load, the start-up tick, and an outside
// Python reader of the skin files.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QTest>
#include <fstream>

#include "core/skin_stream.h"
#include "support/python_runner.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"
#include "ui/display/multi_display.h"

namespace {

using namespace zk;
using namespace zk::ui;

class Display : public ::testing::Test {
 protected:
  void SetUp() override { zk::test::qtApp(); }
};

std::vector<uint8_t> ResourceBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray b = f.readAll();
  return std::vector<uint8_t>(b.begin(), b.end());
}

// A display that counts its renders.
class CountingDisplay : public TCustomDisplay {
 public:
  int renders = 0;
  using TCustomDisplay::TimerTick;

 protected:
  void Render() override {
    ++renders;
    TCustomDisplay::Render();
  }
};

QImage Solid(int w, int h, QRgb c) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(c);
  return img;
}

// Loads the skin shipped with the program and checks its sizes, ids and part rectangles, then
// checks that every part crops some non-transparent pixels from its surface and saves both
// surfaces as snapshots.
TEST_F(Display, BuiltInSkinLoads) {
  TCustomDisplay d;
  d.LoadFromFile(kBuiltInDisplaySkin);
  EXPECT_EQ(d.SurfacesCount(), 2);
  EXPECT_EQ(d.PartsCount(), 24);
  EXPECT_EQ(d.PositionsCount(), 23);
  EXPECT_EQ(d.Width(), 180);
  EXPECT_EQ(d.Height(), 52);
  EXPECT_EQ(d.Container().size(), QSize(180, 52));
  // The version sits in the top byte; the Python reader below takes it as hv >> 24 from the field
  // whose low 24 bits hold the height 52.
  EXPECT_EQ(d.Ver(), 0x01000000u);
  // Surfaces 0 and 1 give 2 and parts 0 to 23 give 24: each last id is one more than the largest
  // id present.
  EXPECT_EQ(d.LastSID(), 2);
  EXPECT_EQ(d.LastPID(), 24);
  EXPECT_EQ(d.Bounds(), QRect(0, 0, 180, 52));
  EXPECT_EQ(d.FindSurface(0)->Width(), 312);
  EXPECT_EQ(d.FindSurface(1)->Height(), 128);
  const TDispPart* point = d.FindPart(11);
  ASSERT_NE(point, nullptr);
  // Part 11 is the narrow 6 by 39 piece at the right end of the 312-pixel digit surface.
  EXPECT_EQ(QRect(point->X, point->Y, point->W, point->H), QRect(306, 0, 6, 39));
  for (int i = 0; i < d.PositionsCount(); ++i) {
    EXPECT_EQ(d.GetPosition(i)->Tint, 0xFF00FF00u);
    EXPECT_EQ(d.GetPosition(i)->BlendMode, TBlendMode::bmMultiply);
  }
  // Every part shows something of its surface.
  for (int i = 0; i < d.PartsCount(); ++i) {
    const TDispPart* p = d.GetPart(i);
    // Crops the part's rectangle from its surface's image so that its alpha can be scanned.
    const QImage piece = d.FindSurface(p->SID)->Image().copy(p->X, p->Y, p->W, p->H);
    bool any = false;
    for (int y = 0; y < piece.height() && !any; ++y)
      for (int x = 0; x < piece.width() && !any; ++x) any = qAlpha(piece.pixel(x, y)) > 0;
    EXPECT_TRUE(any) << "part " << p->ID;
  }
  // White artwork on transparency: shown on dark blue to be seen.
  for (int uid : {0, 1}) {
    const QImage& img = d.FindSurface(uid)->Image();
    // Scaled up three times on an opaque RGB32 canvas; the dark fill keeps white on transparent
    // pixels visible.
    QImage shown(img.size() * 3, QImage::Format_RGB32);
    shown.fill(QColor(0x20, 0x20, 0x50));
    QPainter(&shown).drawImage(shown.rect(), img);
    zk::test::saveSnapshot(shown, "display", uid == 0 ? "skin_surface0_digits" : "skin_surface1_icons");
  }
}

TEST_F(Display, ListOperations) {
  TCustomDisplay d;
  EXPECT_EQ(d.LastSID(), 0);
  EXPECT_EQ(d.LastPID(), 0);
  // The arguments are width, height and id, so id 3 makes LastSID 4.
  TDispSurface* s = d.AddSurface(4, 4, 3);
  EXPECT_EQ(d.AddSurface(8, 8, 3), s);  // an id already present keeps the first
  EXPECT_EQ(d.SurfacesCount(), 1);
  EXPECT_EQ(d.LastSID(), 4);
  // The arguments are x, y, w, h, part id 5 and surface id 3; a second part 5 returns the first
  // one unchanged, so X stays 0 and not 1.
  TDispPart* p = d.AddPart(0, 0, 2, 2, 5, 3);
  EXPECT_EQ(d.AddPart(1, 1, 1, 1, 5, 3), p);
  EXPECT_EQ(p->X, 0);
  EXPECT_EQ(d.PartsCount(), 1);
  EXPECT_EQ(p->Owner, &d);
  // The arguments are x, y, tint, blend mode and part id; positions are not keyed by id, so both
  // calls add an entry.
  TDispPosition* a = d.AddPosition(0, 0, 0, TBlendMode::bmNormal, 5);
  TDispPosition* b = d.AddPosition(1, 1, 0, TBlendMode::bmNormal, 5);  // duplicates allowed
  EXPECT_EQ(d.PositionsCount(), 2);

  EXPECT_FALSE(d.DelSurface(s));  // used by part 5
  EXPECT_FALSE(d.DelPart(p));     // used by positions
  TDispPosition stranger;
  // A position that is not in the list is refused rather than deleted.
  EXPECT_FALSE(d.DelPosition(&stranger));
  // Swapping a position with itself succeeds and leaves its index unchanged.
  EXPECT_TRUE(d.ExchangePosition(a, a));
  EXPECT_EQ(d.IndexOf(a), 0);
  // The swap fails when either position is not in the list.
  EXPECT_FALSE(d.ExchangePosition(a, &stranger));
  EXPECT_TRUE(d.ExchangePosition(a, b));
  EXPECT_EQ(d.IndexOf(a), 1);
  EXPECT_EQ(d.GetPosition(0), b);
  // Out-of-range indexes on either side return nullptr instead of failing.
  EXPECT_EQ(d.GetPosition(2), nullptr);
  EXPECT_EQ(d.GetPosition(-1), nullptr);
  EXPECT_EQ(d.FindPart(6), nullptr);

  // Deletes in dependency order (positions, then the part, then the surface), because each delete
  // is refused while something still refers to it.
  EXPECT_TRUE(d.DelPosition(a));
  EXPECT_TRUE(d.DelPosition(b));
  EXPECT_TRUE(d.DelPart(p));
  EXPECT_TRUE(d.DelSurface(s));
  EXPECT_EQ(d.SurfacesCount() + d.PartsCount() + d.PositionsCount(), 0);

  // SetFG supplies the colour for every index that was never set, such as 7 here and 0 below.
  d.SetFG(0x123456);
  EXPECT_EQ(d.GetColor(7), 0x123456u);
  d.SetColor(7, 0x0000FF);
  EXPECT_EQ(d.GetColor(7), 0x0000FFu);
  // Setting the same index again replaces the earlier colour.
  d.SetColor(7, 0x00FF00);
  EXPECT_EQ(d.GetColor(7), 0x00FF00u);
  EXPECT_EQ(d.GetColor(0), 0x123456u);
}

// The part starts at (2,2) and is 4 by 4, but on a 4 by 4 surface only its 2 by 2 corner is drawn.
// Placed at (3,3), that corner covers pixels 3 and 4 in each direction, which is what the inside
// check tests.
TEST_F(Display, PartPartlyOutsideItsSurfaceDrawsOnlyTheInside) {
  TCustomDisplay d;
  d.SetWidth(8);
  d.SetHeight(8);
  d.AddSurface(Solid(4, 4, 0xFFFFFFFF), 0);
  // The part reaches 2 pixels beyond the surface's right and lower edges.
  d.AddPart(2, 2, 4, 4, 1, 0);
  d.AddPosition(3, 3, 0x00FFFFFF, TBlendMode::bmNormal, 1);
  // A white tint at alpha 0 shows the inside white; the rest stays BG.
  d.SetBG(0x000080);
  d.Invalidate();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 3 && x < 5 && y >= 3 && y < 5;
      // The alpha byte is masked off so that only the colour is compared.
      EXPECT_EQ(d.Container().pixel(x, y) & 0xFFFFFF, inside ? 0xFFFFFFu : 0x800000u) << x << "," << y;
    }
}

// Part 1's x + w and position 2's x + part width would pass INT32_MAX, part 3 has a negative
// width, and position 4 starts at INT32_MIN. Each of these must be dropped without wrapping round
// onto the panel.
TEST_F(Display, RectanglesNearTheIntLimitsAreClipped) {
  TCustomDisplay d;
  d.SetWidth(4);
  d.SetHeight(4);
  d.AddSurface(Solid(4, 4, 0xFFFFFFFF), 0);
  d.AddPart(INT32_MAX - 1, 0, 100, 4, 1, 0);
  d.AddPart(0, 0, INT32_MAX, INT32_MAX, 2, 0);
  d.AddPart(INT32_MIN, INT32_MIN, -5, 3, 3, 0);
  d.AddPosition(0, 0, 0x00FFFFFF, TBlendMode::bmNormal, 1);
  d.AddPosition(INT32_MAX, INT32_MAX, 0x00FFFFFF, TBlendMode::bmNormal, 2);
  d.AddPosition(0, 0, 0x00FFFFFF, TBlendMode::bmNormal, 3);
  d.AddPosition(INT32_MIN, 2, 0x00FFFFFF, TBlendMode::bmNormal, 2);
  d.Invalidate();
  // The container keeps its opaque black, so no wrapped-around rectangle reached pixel (0,0).
  EXPECT_EQ(d.Container().pixel(0, 0), 0xFF000000u);  // nothing of those drawn
  // Part 2 is clipped to its 4 by 4 surface. At (-2,2) it covers x from -2 to 1 and y from 2 to 5,
  // so only columns 0 and 1 of rows 2 and 3 turn white.
  d.AddPosition(-2, 2, 0x00FFFFFF, TBlendMode::bmNormal, 2);  // partly on the panel
  d.Invalidate();
  EXPECT_EQ(d.Container().pixel(1, 3), 0xFFFFFFFFu);
  EXPECT_EQ(d.Container().pixel(2, 3), 0xFF000000u);
  // Parts 1, 2 and 3 give 4, even though their rectangles are out of range.
  EXPECT_EQ(d.LastPID(), 4);
  TCustomDisplay n;
  // With a negative id the last id is still that id plus one, here -7 + 1 = -6.
  n.AddSurface(1, 1, -7);
  EXPECT_EQ(n.LastSID(), -6);
}

TEST_F(Display, SixteenBitSurfacesAreRead) {
  QImage deep(3, 2, QImage::Format_RGBA64);
  deep.fill(QColor::fromRgba64(0xFFFF, 0x8000, 0x0000, 0xFFFF));
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  ASSERT_TRUE(deep.save(&buf, "PNG"));
  // Byte 24 is the bit-depth field of IHDR: 8 signature bytes, 4 bytes of length, 4 of type, then
  // 8 bytes of width and height.
  ASSERT_EQ(static_cast<uint8_t>(png[24]), 16);  // bit depth in the header
  // Builds a skin with one 3 by 2 surface of id 4, part 1 covering all of it, and one position
  // that shows part 1.
  SkinData s{0, 3, 2, 1, {{4, std::vector<uint8_t>(png.begin(), png.end())}}, {{1, 0, 0, 3, 2, 4}}, {}};
  s.positions.push_back({0, 0, 1, 0xFF000000u, TBlendMode::bmNormal});
  TCustomDisplay d;
  d.LoadFromStream(EncodeSkin(s));
  ASSERT_EQ(d.SurfacesCount(), 1);
  EXPECT_EQ(d.GetSurface(0)->Width(), 3);
  // The 16-bit samples 0xFFFF and 0x8000 become the 8-bit values 0xFF and 0x80, so red is full and
  // green is half.
  EXPECT_EQ(d.GetSurface(0)->Image().pixel(2, 1), 0xFFFF8000u);
  // Written again as 8 bits per sample.
  const SkinData again = DecodeSkin(d.SaveToStream());
  // After saving, the same IHDR byte reads 8.
  EXPECT_EQ(again.surfaces[0].png[24], 8);
}

TEST_F(Display, TintsOnASyntheticSurface) {
  // 2 x 2: white, grey, mid-blue, and a transparent pixel.
  QImage img(2, 2, QImage::Format_ARGB32);
  img.setPixel(0, 0, 0xFFFFFFFF);
  img.setPixel(1, 0, 0xFF808080);
  img.setPixel(0, 1, 0xFF4080C0);
  img.setPixel(1, 1, 0x00FFFFFF);
  TCustomDisplay d;
  d.SetWidth(2);
  d.SetHeight(2);
  d.SetBG(0x0000FF);  // red background (TColor)
  d.AddSurface(img, 0);
  d.AddPart(0, 0, 2, 2, 0, 0);
  // Multiplies every pixel by opaque pure green.
  TDispPosition* pos = d.AddPosition(0, 0, 0xFF00FF00u, TBlendMode::bmMultiply, 0);
  d.Invalidate();
  // Picks one channel of a container pixel: shift 16 gives red, 8 gives green, 0 gives blue.
  auto ch = [&](int x, int y, int shift) { return static_cast<int>((d.Container().pixel(x, y) >> shift) & 0xFF); };
  // Multiply by pure green: red and blue vanish, green is the pixel's own.
  const int expect[3][3] = {{0, 255, 0}, {0, 128, 0}, {0, 128, 0}};
  const QPoint at[3] = {{0, 0}, {1, 0}, {0, 1}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(ch(at[i].x(), at[i].y(), 16), expect[i][0], 1) << i;
    EXPECT_NEAR(ch(at[i].x(), at[i].y(), 8), expect[i][1], 1) << i;
    EXPECT_NEAR(ch(at[i].x(), at[i].y(), 0), expect[i][2], 1) << i;
  }
  EXPECT_EQ(d.Container().pixel(1, 1), 0xFFFF0000u);  // transparent: background shows
  // Alpha 0: the plain tint colour wherever the surface is opaque.
  pos->Tint = 0x00336699;
  d.Invalidate();
  for (const QPoint p : at) EXPECT_EQ(d.Container().pixel(p) & 0xFFFFFF, 0x336699u);
  EXPECT_EQ(d.Container().pixel(1, 1), 0xFFFF0000u);
}

TEST_F(Display, SaveAndLoadAgainKeepEverything) {
  TCustomDisplay a;
  a.LoadFromFile(kBuiltInDisplaySkin);
  a.SetBG(0x112233);
  // A half-alpha tint and a different blend mode are set to check that both fields survive the
  // round trip.
  a.GetPosition(3)->Tint = 0x80123456;
  a.GetPosition(4)->BlendMode = TBlendMode::bmScreen;
  // The background is saved as well, so b must report 0x112233.
  const auto bytes = a.SaveToStream();
  TCustomDisplay b;
  b.LoadFromStream(bytes);
  EXPECT_EQ(b.BG(), 0x112233u);
  EXPECT_EQ(b.Ver(), 0x01000000u);
  ASSERT_EQ(b.PartsCount(), a.PartsCount());
  ASSERT_EQ(b.PositionsCount(), a.PositionsCount());
  for (int i = 0; i < a.PartsCount(); ++i) {
    const TDispPart *p = a.GetPart(i), *q = b.GetPart(i);
    EXPECT_EQ(std::tie(p->ID, p->X, p->Y, p->W, p->H, p->SID), std::tie(q->ID, q->X, q->Y, q->W, q->H, q->SID));
  }
  for (int i = 0; i < a.PositionsCount(); ++i) {
    const TDispPosition *p = a.GetPosition(i), *q = b.GetPosition(i);
    EXPECT_EQ(std::tie(p->X, p->Y, p->PID, p->Tint, p->BlendMode), std::tie(q->X, q->Y, q->PID, q->Tint, q->BlendMode));
  }
  for (int i = 0; i < 2; ++i) EXPECT_EQ(a.GetSurface(i)->Image(), b.GetSurface(i)->Image());
  a.Invalidate();
  // a is redrawn after its edits and must then give pixels identical to b's container.
  EXPECT_EQ(a.Container(), b.Container());
}

TEST_F(Display, BrokenSkinLeavesALoadedDisplayUnchanged) {
  TCustomDisplay d;
  // The name shows up in the error text as "display tuner".
  d.SetName(QStringLiteral("tuner"));
  d.LoadFromFile(kBuiltInDisplaySkin);
  // An area, a colour and the enabled flag are set up so that any partial apply of the bad skin
  // would show up in the checks below.
  TDisplayArea area;
  d.AddArea(&area, 0, 0);
  d.SetColor(0, 0x0000FF);
  d.SetEnabled(true);
  const QImage before = d.Container();

  SkinData bad = DecodeSkin(ResourceBytes(kBuiltInDisplaySkin));
  // A different width makes a half-applied load visible in Width().
  bad.width = 90;
  bad.surfaces[1].png.resize(bad.surfaces[1].png.size() / 2);  // header intact, image cut
  try {
    d.LoadFromStream(EncodeSkin(bad));
    ADD_FAILURE() << "accepted";
  } catch (const DisplaySkinError& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("display tuner"), std::string::npos) << m;
    EXPECT_NE(m.find("surface 1"), std::string::npos) << m;
  }
  // A few bytes that form no valid skin.
  std::vector<uint8_t> garbage = {0x78, 0x9C, 1, 2, 3};
  EXPECT_THROW(d.LoadFromStream(garbage), DisplaySkinError);
  // After both failed loads, the sizes, lists, areas, colours and drawn pixels are all as they
  // were before.
  EXPECT_EQ(d.Width(), 180);
  EXPECT_EQ(d.SurfacesCount(), 2);
  EXPECT_EQ(d.PositionsCount(), 23);
  EXPECT_EQ(d.AreasCount(), 1);
  EXPECT_EQ(d.GetColor(0), 0x0000FFu);
  EXPECT_EQ(d.Container(), before);
  // A path that cannot be opened also raises DisplaySkinError, and is not read as an empty skin.
  EXPECT_THROW(d.LoadFromFile(QStringLiteral(":/zk/artwork/none")), DisplaySkinError);
}

TEST_F(Display, AreasShowTheContainerAtTheirOffset) {
  TCustomDisplay d;
  d.SetWidth(4);
  d.SetHeight(3);
  d.SetBG(0x00FF00);
  TDisplayArea area;
  area.resize(10, 10);
  // A 4 by 3 container placed at (5,6) fills x 5 to 8 and y 6 to 8 of the area, so (8,8) is its
  // last pixel and (4,6) lies just outside it.
  d.AddArea(&area, 5, 6);
  d.Invalidate();
  EXPECT_EQ(area.Picture().size(), QSize(10, 10));
  EXPECT_EQ(area.Picture().pixel(5, 6), 0xFF00FF00u);
  EXPECT_EQ(area.Picture().pixel(8, 8), 0xFF00FF00u);
  EXPECT_EQ(qAlpha(area.Picture().pixel(4, 6)), 0);
  // grab() renders the widget itself, so this checks painting and not only the stored picture.
  EXPECT_EQ(area.grab().toImage().pixel(6, 7), 0xFF00FF00u);  // and the widget paints it
  {
    TDisplayArea gone;
    d.AddArea(&gone, 0, 0);
  }
  d.Invalidate();  // a destroyed area is skipped
  // Clear removes the areas along with the rest.
  d.Clear();
  EXPECT_EQ(d.AreasCount(), 0);
}

TEST_F(Display, StartUpTickRepaintsOnceAndClearStopsIt) {
  CountingDisplay d;
  d.SetWidth(2);
  d.SetHeight(2);
  // A new display starts its timer with a 1000 ms interval.
  EXPECT_TRUE(d.TimerActive());
  EXPECT_EQ(d.TimerInterval(), 1000);
  const int before = d.renders;
  // Waits up to 3000 ms for the first tick. That tick must render exactly once and then stop the
  // timer.
  EXPECT_TRUE(QTest::qWaitFor([&] { return d.TimerCounter() == 1; }, 3000));
  EXPECT_EQ(d.renders, before + 1);
  EXPECT_FALSE(d.TimerActive());
  // A further wait shows that no second tick follows.
  QTest::qWait(50);
  EXPECT_EQ(d.TimerCounter(), 1);

  CountingDisplay e;
  // Clear before the first tick stops the timer, so the counter stays 0.
  e.Clear();
  EXPECT_FALSE(e.TimerActive());
  EXPECT_EQ(e.TimerCounter(), 0);
}

// An outside reader of the skin files: zlib and struct only.
const char* kSkinReader = R"PY(
import struct, sys, zlib

PARTS = [(d, 0, 28 * d, 0, 26, 39) for d in range(10)] + [
    (10, 0, 280, 0, 26, 39), (11, 0, 306, 0, 6, 39),
    (12, 1, 0, 0, 30, 19), (13, 1, 32, 0, 30, 19), (14, 1, 0, 36, 27, 7),
    (15, 1, 62, 36, 16, 7), (16, 1, 28, 36, 16, 7), (17, 1, 45, 36, 16, 7),
    (18, 1, 0, 76, 20, 7), (19, 1, 62, 76, 19, 7), (20, 1, 21, 76, 19, 7),
    (21, 1, 42, 76, 19, 7), (22, 1, 62, 44, 26, 7), (23, 1, 62, 52, 4, 7)]
POSITIONS = [(83, 2, 11), (5, 2, 0), (31, 2, 0), (57, 2, 0), (90, 2, 0), (116, 2, 0),
    (145, 1, 12), (145, 22, 13), (5, 43, 14), (33, 43, 15), (54, 43, 18), (75, 43, 19),
    (99, 43, 22)] + [(126 + 5 * i, 43, 23) for i in range(10)]
SIZES = {0: (312, 39), 1: (128, 128)}

def check_png(png):
    assert png[:8] == b'\x89PNG\r\n\x1a\n', 'PNG signature'
    pos, ihdr, chunks = 8, None, []
    while pos < len(png):
        n, = struct.unpack('>I', png[pos:pos + 4])
        kind = png[pos + 4:pos + 8]
        data = png[pos + 8:pos + 8 + n]
        crc, = struct.unpack('>I', png[pos + 8 + n:pos + 12 + n])
        assert zlib.crc32(kind + data) & 0xffffffff == crc, 'CRC of ' + kind.decode()
        if kind == b'IHDR':
            ihdr = struct.unpack('>IIBB', data[:10])
        chunks.append(kind)
        pos += 12 + n
    assert chunks[0] == b'IHDR' and chunks[-1] == b'IEND', chunks
    return ihdr

def check(path, tinted):
    body = zlib.decompress(open(path, 'rb').read())
    bg, w, hv, ns = struct.unpack_from('<IiIi', body, 0)
    assert (w, hv & 0xffffff, hv >> 24) == (180, 52, 1), (w, hv)
    pos = 16
    for _ in range(ns):
        size, uid = struct.unpack_from('<qi', body, pos)
        width, height, depth, colour = check_png(body[pos + 12:pos + 8 + size])
        assert (width, height) == SIZES[uid], (uid, width, height)
        assert depth in (8, 16) and colour == 6, (depth, colour)
        pos += 8 + size
    np, = struct.unpack_from('<i', body, pos); pos += 4
    parts = [struct.unpack_from('<6i', body, pos + 24 * i) for i in range(np)]
    pos += 24 * np
    assert [(p[0], p[5], p[1], p[2], p[3], p[4]) for p in parts] == PARTS, parts
    nq, = struct.unpack_from('<i', body, pos); pos += 4
    for i in range(nq):
        x, y, pid, tint, bm = struct.unpack_from('<3iIB', body, pos)
        pos += 17
        assert (x, y, pid) == POSITIONS[i], (i, x, y, pid)
        assert (tint, bm) == tinted, (i, tint, bm)
    assert nq == 23 and pos == len(body), (nq, pos, len(body))
    return bg

for path, tint, bm in zip(sys.argv[1::3], sys.argv[2::3], sys.argv[3::3]):
    print(path.split('/')[-1], check(path, (int(tint), int(bm))))
)PY";

// Writes the built-in skin's bytes unchanged, plus a re-saved copy with a new background and every
// position set to tint 0x80FF8000 with screen blending. The Python reader then checks both files.
// It is passed 1 for the built-in multiply mode and 2 for screen, the byte values it compares
// against, and it prints each file name with its background.
TEST_F(Display, PythonReadsBuiltInAndSavedSkins) {
  zk::test::TempDir dir;
  const auto builtIn = ResourceBytes(kBuiltInDisplaySkin);
  std::ofstream(dir.path() / "builtin.skin", std::ios::binary)
      .write(reinterpret_cast<const char*>(builtIn.data()), static_cast<std::streamsize>(builtIn.size()));
  TCustomDisplay d;
  d.LoadFromStream(builtIn);
  d.SetBG(0x0A0B0C);
  for (int i = 0; i < d.PositionsCount(); ++i) {
    d.GetPosition(i)->Tint = 0x80FF8000u;
    d.GetPosition(i)->BlendMode = TBlendMode::bmScreen;
  }
  const auto saved = d.SaveToStream();
  std::ofstream(dir.path() / "saved.skin", std::ios::binary)
      .write(reinterpret_cast<const char*>(saved.data()), static_cast<std::streamsize>(saved.size()));
  int rc = 0;
  const std::string out = zk::test::RunPython(
      dir.path(), kSkinReader,
      {(dir.path() / "builtin.skin").string(), std::to_string(0xFF00FF00u), "1",
       (dir.path() / "saved.skin").string(), std::to_string(0x80FF8000u), "2"},
      rc);
  // Exit code 127 or -1 from the runner is taken to mean there is no interpreter, so the test is
  // skipped rather than failed.
  if (rc == 127 || rc == -1) GTEST_SKIP() << "python3 is not available";
  ASSERT_EQ(rc, 0) << out;
  // The built-in skin's background reads as 0, and the saved one reads as 0x0A0B0C in decimal.
  EXPECT_EQ(out, "builtin.skin 0\nsaved.skin " + std::to_string(0x0A0B0C) + "\n");
}

}  // namespace
