// Painting of the colour gradient scale: cells at their places, labels,
// grid, legend; the legend PNG read back by an outside PNG reader.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>

#include "support/python_runner.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"
#include "ui/controls/gradient_paint.h"
#include "ui/qcolor.h"

namespace {

using namespace zk;
using namespace zk::ui;

constexpr TColor kRed = 0x0000FF, kGreen = 0x008000, kBlue = 0xFF0000, kYellow = 0x00FFFF;

// Magenta is neither white nor a scale colour, so a white pixel proves the drawing wrote it.
QImage Blank(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::magenta);
  return img;
}

// Reads a pixel back as a TColor so it compares directly with the constants and the gradient's
// colour matrix.
TColor At(const QImage& img, int x, int y) { return FromQColor(QColor(img.pixel(x, y))); }

// Four points from 0 to 60 over 64 steps; striped chooses one band per point instead of the
// stepped cells.
TGradient MapScale(bool striped) {
  TGradient g;
  const double vs[] = {0, 20, 40, 60};
  const TColor cs[] = {kRed, kYellow, kGreen, kBlue};
  g.AddPoints(vs, cs);
  g.SetSteps(64);
  g.SetStriped(striped);
  g.SetUnits("dBuV");
  g.SetUnitsOnValue(3);
  g.SetValueFormat("%.1f");
  return g;
}

class GradientPaint : public ::testing::Test {
 protected:
  void SetUp() override { test::qtApp(); }
};

TEST_F(GradientPaint, CellsFillTheirStepsAndEmptyIsWhite) {
  TGradient g = MapScale(false);
  QImage img = Blank(256, 20);
  {
    QPainter p(&img);
    DrawGradientA(g, p, img.rect());
  }
  // 256 px over 64 steps gives cells 4 px wide; x = i * 4 + 2 samples the middle of cell i.
  for (int i = 0; i < 64; ++i) EXPECT_EQ(At(img, i * 4 + 2, 10), g.CMatrix()[static_cast<size_t>(i)]) << i;

  g.SetStriped(true);
  img = Blank(200, 20);
  {
    QPainter p(&img);
    DrawGradientA(g, p, img.rect());
  }
  // Four bands over 200 px are 50 wide each: x = 25 is the first, 75 the second, 175 the fourth,
  // and y = 19 shows that the bands reach the bottom row.
  EXPECT_EQ(At(img, 25, 10), kRed);
  EXPECT_EQ(At(img, 75, 10), kYellow);
  EXPECT_EQ(At(img, 175, 19), kBlue);

  // The grid is drawn over the previous image, so the black lines lie over the bands painted
  // before.
  g.SetShowGrid(true);
  {
    QPainter p(&img);
    DrawGradientA(g, p, img.rect());
  }
  EXPECT_EQ(At(img, 25, 0), clBlack);    // top edge
  EXPECT_EQ(At(img, 50, 10), clBlack);   // left edge of the second band
  EXPECT_EQ(At(img, 199, 10), clBlack);  // the last band closes on the right
  EXPECT_EQ(At(img, 25, 10), kRed);

  TGradient none;
  img = Blank(64, 10);
  // An empty gradient fills its whole area with white; every seventh column is sampled.
  DrawGradient(none, img, QMargins(0, 0, 0, 0));
  for (int x = 0; x < 64; x += 7) EXPECT_EQ(At(img, x, 5), clWhite);

  // Inset: the margins stay white, the bar fills the rest.
  g.SetShowGrid(false);
  img = Blank(220, 40);
  // With margins of 10 and 5, the bar covers x 10 to 209 and y 5 to 34, in bands of 50: x = 12 is
  // the first band, 207 the last, and x = 5 and y = 37 fall in the margins.
  DrawGradient(g, img, QMargins(10, 5, 10, 5));
  EXPECT_EQ(At(img, 5, 20), clWhite);
  EXPECT_EQ(At(img, 12, 20), kRed);
  EXPECT_EQ(At(img, 207, 20), kBlue);
  EXPECT_EQ(At(img, 100, 37), clWhite);
}

TEST_F(GradientPaint, ValuesAboveTheBar) {
  TGradient g = MapScale(true);
  g.SetShowValues(true);
  QImage img = Blank(400, 40);
  {
    QPainter p(&img);
    DrawGradientA(g, p, img.rect());
  }
  // Labels take the top h rows, so the cells start below and y = h + 4 lies in a cell.
  const int h = QFontMetrics(QPainter(&img).font()).height();
  // Cells start below the labels; something dark is written above them.
  EXPECT_EQ(At(img, 50, h + 4), kRed);
  int dark = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 400; ++x) dark += qGray(img.pixel(x, y)) < 128;
  // More than 20 dark pixels in the label rows only shows that some text was written there.
  EXPECT_GT(dark, 20);
  test::saveSnapshot(img, "meters", "gradient_values");
}

TEST_F(GradientPaint, LegendPngIsValid) {
  // command -v returns nonzero when python3 is not on the path, and std::system passes that status
  // back.
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 missing";
  TGradient g = MapScale(true);
  QImage img = Blank(360, 18);
  {
    QPainter p(&img);
    DrawGradientLegend(g, p, img.rect());
  }
  EXPECT_EQ(At(img, 5, 9), kRed);     // first swatch
  EXPECT_EQ(At(img, 0, 9), clBlack);  // its outline
  const auto file = test::saveSnapshot(img, "meters", "gradient_legend");
  ASSERT_FALSE(file.empty());
  test::TempDir dir;
  int rc = -1;
  // The script checks the signature and each chunk's CRC, then joins the IDAT data and inflates
  // it; its length must be one filter byte plus w pixels per row, 3 bytes for colour type 2 and 4
  // for type 6.
  const std::string out = test::RunPython(dir.path(), R"PY(
import struct, sys, zlib
d = open(sys.argv[1], 'rb').read()
assert d[:8] == b'\x89PNG\r\n\x1a\n', 'signature'
pos, chunks, idat = 8, [], b''
while pos < len(d):
    n, kind = struct.unpack('>I4s', d[pos:pos + 8])
    body = d[pos + 8:pos + 8 + n]
    (crc,) = struct.unpack('>I', d[pos + 8 + n:pos + 12 + n])
    assert zlib.crc32(kind + body) & 0xffffffff == crc, 'crc of ' + kind.decode()
    chunks.append(kind.decode())
    if kind == b'IHDR': w, h, depth, ctype = struct.unpack('>IIBB', body[:10])
    if kind == b'IDAT': idat += body
    pos += 12 + n
raw = zlib.decompress(idat)
bpp = {2: 3, 6: 4}[ctype]
assert len(raw) == h * (1 + w * bpp), 'size'
print(w, h, chunks[0], chunks[-1])
)PY", {file.string()}, rc);
  EXPECT_EQ(rc, 0) << out;
  // The image is 360 by 18, with IHDR first and IEND last.
  EXPECT_EQ(out, "360 18 IHDR IEND\n");
}

// Saves the smooth, striped and gridded bars with values and margins; only a saved file is
// checked.
TEST_F(GradientPaint, Snapshots) {
  const struct {
    const char* name;
    bool striped, grid;
  } bars[] = {{"gradient_smooth", false, false}, {"gradient_striped", true, false}, {"gradient_grid", true, true}};
  for (const auto& b : bars) {
    TGradient g = MapScale(b.striped);
    g.SetShowGrid(b.grid);
    g.SetShowValues(true);
    QImage img = Blank(320, 40);
    DrawGradient(g, img, QMargins(6, 2, 6, 2));
    EXPECT_FALSE(test::saveSnapshot(img, "meters", b.name).empty());
  }
}

}  // namespace
