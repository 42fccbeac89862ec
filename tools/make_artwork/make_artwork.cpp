// Draws the program's built-in pictures and writes them for embedding as
// resources: the tuner display skin "DPL_DISPLAY", the image sheet
// "PNG_IDATA" that the image lists are cut from, and the balloon icons
// "BLN_ERROR", "BLN_INFO" and "BLN_WARNING".
//
// Everything is drawn here from shapes and the built-in pixel font, without
// antialiasing, so that the output is the same on every machine.
//
// usage: make_artwork <output folder>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "core/skin_stream.h"
#include "tools/make_artwork/pixel_font.h"
#include "ui/artwork/artwork_cells.h"

namespace {

using namespace zk::artwork;

// kFuchsia fills the image sheet wherever no cell draws, kUnlit colours the segments of a digit
// that are off, and kInk is the stroke colour of the icons.
constexpr QRgb kFuchsia = 0xFFFF00FFu;
constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kUnlit = 0xFF3C3C3Cu;
constexpr QRgb kInk = 0xFF202020u;

// The default fill 0 is fully transparent black in ARGB32.
QImage Blank(int w, int h, QRgb fill = 0) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(fill);
  return img;
}

// Encodes the image as PNG into a memory buffer and returns its bytes.
std::vector<uint8_t> Png(const QImage& img) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Text scaled up by a whole factor (each font pixel becomes a square).
void DrawBigText(QImage& img, int x, int y, const QString& text, QColor c, int scale) {
  // The pixel font is 5 pixels tall, so the strip is exactly as big as the text;
  // FastTransformation scales without blending, e.g. "RDS" at scale 2 comes out 10 pixels tall.
  QImage small = Blank(PixelTextWidth(text), 5);
  DrawPixelText(small, 0, 0, text, c);
  QPainter p(&img);
  p.drawImage(x, y, small.scaled(small.width() * scale, small.height() * scale, Qt::IgnoreAspectRatio,
                                 Qt::FastTransformation));
}

// ------------------------------------------------------------ display skin

// Segments a..g of a seven-segment digit.
constexpr uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// Draws one digit in a 26 x 39 cell that starts at x0: segments run between xl and xr and through
// rows yt, ym and yb, each a 5-pixel-thick hexagon with pointed ends; bit i of lit selects
// segs[i], and off segments are drawn in kUnlit, not left out.
void DrawSevenSegment(QPainter& p, int x0, uint8_t lit) {
  const int xl = x0 + 2, xr = x0 + 23, yt = 2, ym = 19, yb = 36;
  auto hseg = [&](int y) {
    return QPolygon({QPoint(xl + 1, y), QPoint(xl + 3, y - 2), QPoint(xr - 3, y - 2), QPoint(xr - 1, y),
                     QPoint(xr - 3, y + 2), QPoint(xl + 3, y + 2)});
  };
  auto vseg = [&](int x, int y0, int y1) {
    return QPolygon({QPoint(x, y0 + 1), QPoint(x + 2, y0 + 3), QPoint(x + 2, y1 - 3), QPoint(x, y1 - 1),
                     QPoint(x - 2, y1 - 3), QPoint(x - 2, y0 + 3)});
  };
  // Order a..g: top, upper right, lower right, bottom, lower left, upper left, middle, matching
  // bits 0 to 6 of lit.
  const QPolygon segs[7] = {hseg(yt), vseg(xr, yt, ym), vseg(xr, ym, yb), hseg(yb),
                            vseg(xl, ym, yb), vseg(xl, yt, ym), hseg(ym)};
  for (int i = 0; i < 7; ++i) {
    const QColor c = QColor::fromRgba((lit >> i) & 1 ? kWhite : kUnlit);
    p.setPen(c);
    p.setBrush(c);
    p.drawPolygon(segs[i]);
  }
}

// 312 x 39: digits 0 to 9 at a 28-pixel pitch (26 wide plus a 2-pixel gap) fill x 0 to 279, a
// digit with every segment off sits at 280, and the 6-pixel column at 306 holds the 4 x 4 dot.
QImage DigitStrip() {
  QImage img = Blank(312, 39);
  QPainter p(&img);
  for (int d = 0; d <= 9; ++d) DrawSevenSegment(p, 28 * d, kSegments[d]);
  DrawSevenSegment(p, 280, 0);
  p.fillRect(QRect(306 + 1, 33, 4, 4), QColor::fromRgba(kWhite));
  return img;
}

// The painter is scoped so that it has ended before DrawBigText and DrawPixelText draw on the same
// image.
QImage IconSheet() {
  QImage img = Blank(128, 128);
  {
    QPainter p(&img);
    // RDS badge: a rounded frame around the letters.
    p.setPen(QColor::fromRgba(kWhite));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRect(0, 0, 29, 18), 3, 3);
    // stereo symbol: two overlapping rings
    p.setPen(QPen(QColor::fromRgba(kWhite), 2));
    p.drawEllipse(QRect(34, 1, 16, 16));
    p.drawEllipse(QRect(44, 1, 16, 16));
    // one bar of the quality gauge
    p.fillRect(QRect(62, 52, 4, 7), QColor::fromRgba(kWhite));
  }
  // The letters come out 10 pixels tall at (4, 4), inside the 29 x 18 frame drawn above.
  DrawBigText(img, 4, 4, QStringLiteral("RDS"), Qt::white, 2);
  struct Word {
    int x, y;
    const char16_t* text;
  };
  // Each word sits at the top left of a part rectangle in DisplaySkin, e.g. DEEMPH at (0, 36) is
  // part 14; the y + 1 below puts the 5-pixel font one row into the 7-pixel-tall part.
  const Word words[] = {{0, 36, u"DEEMPH"}, {62, 36, u"FLAT"}, {28, 36, u"50\u00B5"}, {45, 36, u"75\u00B5"},
                        {0, 76, u"IFBW"},   {62, 76, u"WIDE"}, {21, 76, u"100"},      {42, 76, u"200"},
                        {62, 44, u"QUALITY"}};
  for (const auto& w : words) DrawPixelText(img, w.x, w.y + 1, QString::fromUtf16(w.text), Qt::white);
  return img;
}

// Parts are {id, x, y, w, h, surface}: ids 0 to 9 are the digits, 10 the dark digit and 11 the dot
// column, all on surface 0, and 12 to 23 are cut from the icon sheet on surface 1; positions place
// parts on the 180 x 52 display.
zk::SkinData DisplaySkin() {
  zk::SkinData s;
  s.bg = 0;
  s.width = 180;
  s.height = 52;
  s.version = 1;
  s.surfaces = {{0, Png(DigitStrip())}, {1, Png(IconSheet())}};
  for (int d = 0; d <= 9; ++d) s.parts.push_back({d, 28 * d, 0, 26, 39, 0});
  s.parts.push_back({10, 280, 0, 26, 39, 0});
  s.parts.push_back({11, 306, 0, 6, 39, 0});
  const zk::SkinPartRecord sheet[] = {
      {12, 0, 0, 30, 19, 1},  {13, 32, 0, 30, 19, 1}, {14, 0, 36, 27, 7, 1}, {15, 62, 36, 16, 7, 1},
      {16, 28, 36, 16, 7, 1}, {17, 45, 36, 16, 7, 1}, {18, 0, 76, 20, 7, 1}, {19, 62, 76, 19, 7, 1},
      {20, 21, 76, 19, 7, 1}, {21, 42, 76, 19, 7, 1}, {22, 62, 44, 26, 7, 1}, {23, 62, 52, 4, 7, 1}};
  s.parts.insert(s.parts.end(), std::begin(sheet), std::end(sheet));
  // Each row is x, y and the part drawn there.
  const int pos[13][3] = {{83, 2, 11}, {5, 2, 0},   {31, 2, 0},  {57, 2, 0},  {90, 2, 0},  {116, 2, 0}, {145, 1, 12},
                          {145, 22, 13}, {5, 43, 14}, {33, 43, 15}, {54, 43, 18}, {75, 43, 19}, {99, 43, 22}};
  constexpr uint32_t kTint = 0xFF00FF00u;
  // The artwork is white or grey, so multiplying by the green tint shows lit marks in full green
  // and unlit segments as a dark green.
  for (const auto& q : pos) s.positions.push_back({q[0], q[1], q[2], kTint, zk::TBlendMode::bmMultiply});
  // Ten copies of the gauge bar, part 23, at a 5-pixel pitch: i = 13 gives x 126 and i = 22 gives
  // x 171.
  for (int i = 13; i <= 22; ++i)
    s.positions.push_back({126 + 5 * (i - 13), 43, 23, kTint, zk::TBlendMode::bmMultiply});
  return s;
}

// ------------------------------------------------------------- image sheet

enum class State { Normal, Disabled, Hot, Pressed };

// Pen and brush are the same colour, so the outline does not change the filled shape's colour.
void Triangle(QPainter& p, QPoint a, QPoint b, QPoint c, QColor col) {
  p.setPen(col);
  p.setBrush(col);
  p.drawPolygon(QPolygon({a, b, c}));
}

// Punches a hole through what is drawn: the greyed state turns every drawn
// pixel grey, so inner marks must be holes, not white, to stay visible.
void Clear(QPainter& p, int x, int y, int w, int h) {
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  p.fillRect(x, y, w, h, Qt::transparent);
  // Source-over is restored so that whatever is drawn next blends normally again.
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// A small window: a frame of w x h pixels with a title bar, empty inside,
// so that it hides what an earlier window drew beneath it.
void SmallWindow(QPainter& p, int x, int y, int w, int h, QColor frame, QColor title) {
  Clear(p, x, y, w, h);
  p.setPen(frame);
  p.setBrush(Qt::NoBrush);
  p.drawRect(x, y, w - 1, h - 1);
  p.fillRect(x + 1, y + 1, w - 2, 2, title);
}

// One picture in a 16 x 16 (or 10 x 10) cell, on a transparent image.
void DrawIcon(QPainter& p, Icon icon, int size) {
  const QColor ink = QColor::fromRgba(kInk);
  const QColor green(0x20, 0x90, 0x20), red(0xD0, 0x20, 0x20), blue(0x20, 0x60, 0xC0);
  const QColor yellow(0xE0, 0xB0, 0x40);
  p.setBrush(Qt::NoBrush);
  p.setPen(ink);
  switch (icon) {
    case Icon::SysMenu:
      p.setBrush(Qt::white);
      p.drawRect(3, 6, 9, 3);
      break;
    case Icon::Maximize:
      p.drawRect(3, 3, 9, 9);
      p.drawLine(3, 4, 12, 4);
      break;
    case Icon::Maximized:
      p.drawRect(5, 2, 8, 7);
      p.drawLine(5, 3, 13, 3);
      p.setBrush(Qt::white);
      p.drawRect(2, 6, 8, 7);
      p.drawLine(2, 7, 10, 7);
      break;
    case Icon::Minimize:
      p.fillRect(3, 11, 9, 2, ink);
      break;
    case Icon::Close:
      p.setPen(QColor(0x90, 0x90, 0x90));
      p.drawLine(4, 3, 12, 11);
      p.drawLine(12, 3, 4, 11);
      p.setPen(ink);
      p.drawLine(3, 3, 11, 11);
      p.drawLine(11, 3, 3, 11);
      break;
    // Both share the body: the 10 x 7 fill and an outline over the same area; the closed shackle
    // is a rectangle, while the open one's left leg stops at y 4, leaving a gap above the body at
    // y 7.
    case Icon::Locked:
    case Icon::Unlocked:
      p.fillRect(3, 7, 10, 7, QColor(0xC0, 0x90, 0x20));
      p.drawRect(3, 7, 9, 6);
      if (icon == Icon::Locked) {
        p.drawRect(5, 2, 5, 5);
      } else {
        p.drawLine(5, 2, 5, 4);
        p.drawLine(5, 2, 10, 2);
        p.drawLine(10, 2, 10, 6);
      }
      break;
    case Icon::More:
      for (int x : {3, 7, 11}) p.fillRect(x, 7, 2, 2, ink);
      break;
    case Icon::MoveRight:
      Triangle(p, QPoint(11, 7), QPoint(5, 1), QPoint(5, 13), ink);
      break;
    case Icon::MoveLeft:
      Triangle(p, QPoint(4, 7), QPoint(10, 1), QPoint(10, 13), ink);
      break;
    case Icon::Freeze:
      p.setPen(QPen(blue, 1));
      p.drawLine(7, 1, 7, 14);
      p.drawLine(1, 7, 14, 7);
      p.drawLine(3, 3, 12, 12);
      p.drawLine(12, 3, 3, 12);
      break;
    case Icon::Liquify: {
      p.setPen(blue);
      p.setBrush(blue);
      p.drawPolygon(QPolygon({QPoint(7, 1), QPoint(12, 9), QPoint(10, 13), QPoint(5, 13), QPoint(3, 9)}));
      break;
    }
    case Icon::HideControls:
      Triangle(p, QPoint(3, 7), QPoint(10, 2), QPoint(10, 12), ink);
      p.fillRect(12, 2, 2, 11, ink);
      break;
    case Icon::ShowControls:
      Triangle(p, QPoint(12, 7), QPoint(5, 2), QPoint(5, 12), ink);
      p.fillRect(2, 2, 2, 11, ink);
      break;
    case Icon::Add:
      p.fillRect(7, 2, 2, 12, green);
      p.fillRect(2, 7, 12, 2, green);
      break;
    case Icon::Delete:
      p.fillRect(2, 7, 12, 2, red);
      break;
    case Icon::OpenFile:
      p.setBrush(yellow);
      p.drawPolygon(QPolygon({QPoint(1, 3), QPoint(6, 3), QPoint(7, 5), QPoint(14, 5), QPoint(14, 13), QPoint(1, 13)}));
      break;
    case Icon::First:
      p.fillRect(3, 3, 2, 10, ink);
      Triangle(p, QPoint(5, 7), QPoint(12, 3), QPoint(12, 11), ink);
      break;
    case Icon::Prev:
      Triangle(p, QPoint(1, 7), QPoint(7, 3), QPoint(7, 11), ink);
      Triangle(p, QPoint(7, 7), QPoint(13, 3), QPoint(13, 11), ink);
      break;
    case Icon::Play:
      Triangle(p, QPoint(12, 7), QPoint(4, 2), QPoint(4, 12), green);
      break;
    case Icon::Pause:
      p.fillRect(4, 3, 3, 10, ink);
      p.fillRect(9, 3, 3, 10, ink);
      break;
    case Icon::Next:
      Triangle(p, QPoint(8, 7), QPoint(2, 3), QPoint(2, 11), ink);
      Triangle(p, QPoint(14, 7), QPoint(8, 3), QPoint(8, 11), ink);
      break;
    case Icon::Last:
      Triangle(p, QPoint(10, 7), QPoint(3, 3), QPoint(3, 11), ink);
      p.fillRect(11, 3, 2, 10, ink);
      break;
    case Icon::Stop:
      p.fillRect(3, 3, 10, 10, red);
      break;
    case Icon::Start:
      p.setPen(green);
      p.setBrush(green);
      p.drawEllipse(1, 1, 13, 13);
      Triangle(p, QPoint(11, 7), QPoint(6, 4), QPoint(6, 10), Qt::white);
      break;
    case Icon::Swap:
      Triangle(p, QPoint(4, 1), QPoint(1, 5), QPoint(7, 5), ink);
      p.fillRect(3, 5, 2, 9, ink);
      Triangle(p, QPoint(11, 14), QPoint(8, 10), QPoint(14, 10), ink);
      p.fillRect(10, 1, 2, 9, ink);
      break;
    case Icon::SaveLayout:  // a diskette
      p.setBrush(blue);
      p.drawPolygon(QPolygon({QPoint(1, 1), QPoint(12, 1), QPoint(14, 3), QPoint(14, 14), QPoint(1, 14)}));
      Clear(p, 4, 2, 7, 4);
      p.fillRect(8, 3, 2, 2, ink);
      Clear(p, 3, 9, 10, 5);
      p.drawLine(4, 11, 11, 11);
      break;
    // A disc covering pixels 3 to 12 with eight 2 x 2 teeth; the centre is cleared as a hole so
    // that it stays visible in the greyed state.
    case Icon::Settings: {  // a cog
      p.setBrush(ink);
      p.drawEllipse(3, 3, 9, 9);
      for (const QPoint t : {QPoint(7, 1), QPoint(7, 13), QPoint(1, 7), QPoint(13, 7), QPoint(3, 3),
                             QPoint(11, 3), QPoint(3, 11), QPoint(11, 11)})
        p.fillRect(t.x(), t.y(), 2, 2, ink);
      Clear(p, 6, 6, 4, 4);
      break;
    }
    case Icon::RecordIdle:
    case Icon::RecordLit:
    case Icon::RecordDim:
    case Icon::RecordDisabled: {
      // A lamp: dark and unlit, bright red with a glint, or a dimmer red.
      const QColor fill = icon == Icon::RecordLit        ? QColor(0xFF, 0x18, 0x18)
                          : icon == Icon::RecordDim      ? QColor(0x98, 0x18, 0x18)
                          : icon == Icon::RecordDisabled ? QColor(0xB8, 0xB8, 0xB8)
                                                         : QColor(0x50, 0x40, 0x40);
      // RecordIdle is the one case that the chained conditional above leaves to its last branch.
      p.setPen(icon == Icon::RecordDisabled ? QColor(0x90, 0x90, 0x90) : QColor(0x30, 0x20, 0x20));
      p.setBrush(fill);
      p.drawEllipse(3, 3, 9, 9);
      if (icon == Icon::RecordLit) p.fillRect(5, 5, 2, 2, QColor(0xFF, 0xC0, 0xC0));
      break;
    }
    case Icon::About:
      p.setPen(blue);
      p.setBrush(blue);
      p.drawEllipse(1, 1, 13, 13);
      Clear(p, 7, 3, 2, 2);
      Clear(p, 7, 6, 2, 6);
      break;
    case Icon::Help:  // a question mark cut out of a blue disc
      p.setPen(blue);
      p.setBrush(blue);
      p.drawEllipse(1, 1, 13, 13);
      Clear(p, 6, 3, 4, 2);
      Clear(p, 4, 4, 2, 2);
      Clear(p, 9, 4, 2, 3);
      Clear(p, 8, 6, 2, 2);
      Clear(p, 7, 7, 2, 2);
      Clear(p, 7, 10, 2, 2);
      break;
    case Icon::EditLayout:  // a pencil on a window
      SmallWindow(p, 1, 3, 11, 10, ink, blue);
      p.setPen(ink);
      p.setBrush(yellow);
      p.drawPolygon(QPolygon({QPoint(12, 1), QPoint(14, 3), QPoint(8, 9), QPoint(5, 10), QPoint(6, 7)}));
      break;
    case Icon::Exit:  // a door with an arrow out of it
      p.drawRect(2, 1, 7, 13);
      p.fillRect(3, 2, 6, 12, QColor(0xA0, 0x68, 0x30));
      p.fillRect(7, 8, 1, 1, ink);
      p.fillRect(6, 7, 6, 2, red);
      Triangle(p, QPoint(14, 7), QPoint(11, 4), QPoint(11, 11), red);
      break;
    case Icon::Speaker:
      p.setBrush(ink);
      p.drawPolygon(
          QPolygon({QPoint(1, 5), QPoint(4, 5), QPoint(8, 1), QPoint(8, 14), QPoint(4, 10), QPoint(1, 10)}));
      // Qt angles are in sixteenths of a degree: starting at -70 and spanning 140 degrees gives
      // arcs that open to the right, away from the cone.
      p.drawArc(QRect(7, 5, 4, 5), -70 * 16, 140 * 16);
      p.drawArc(QRect(7, 2, 7, 11), -70 * 16, 140 * 16);
      break;
    case Icon::Cascade:
      SmallWindow(p, 1, 1, 8, 7, ink, blue);
      SmallWindow(p, 4, 4, 8, 7, ink, blue);
      SmallWindow(p, 7, 7, 8, 7, ink, blue);
      break;
    case Icon::Tile:
      for (const QPoint w : {QPoint(1, 1), QPoint(8, 1), QPoint(1, 8), QPoint(8, 8)})
        SmallWindow(p, w.x(), w.y(), 7, 7, ink, blue);
      break;
    case Icon::ShowAll:  // an open eye
      p.drawPolygon(QPolygon({QPoint(0, 7), QPoint(4, 3), QPoint(11, 3), QPoint(15, 7), QPoint(15, 8),
                              QPoint(11, 12), QPoint(4, 12), QPoint(0, 8)}));
      p.setPen(blue);
      p.setBrush(blue);
      p.drawEllipse(5, 4, 5, 7);
      p.fillRect(7, 6, 2, 3, ink);
      break;
    case Icon::MatchScreen:  // a window stretched to the corners of a monitor
      p.drawRect(1, 1, 13, 10);
      p.fillRect(2, 2, 12, 2, blue);
      for (const QPoint c : {QPoint(3, 5), QPoint(12, 5), QPoint(3, 9), QPoint(12, 9)}) {
        // Each corner point gets a short tick along x and one along y, both pointing inward, e.g.
        // (3, 5) gets a line to x 5 and one to y 6.
        p.drawLine(c.x(), c.y(), c.x() == 3 ? 5 : 10, c.y());
        p.drawLine(c.x(), c.y(), c.x(), c.y() == 5 ? 6 : 8);
      }
      p.fillRect(6, 12, 4, 1, ink);
      p.fillRect(4, 13, 8, 2, ink);
      break;
    case Icon::TrayMast:
    case Icon::TrayWaves:  // a transmitter mast, sending in the second frame
      p.drawLine(7, 4, 3, 15);
      p.drawLine(8, 4, 12, 15);
      p.drawLine(5, 10, 10, 10);
      p.fillRect(6, 2, 4, 3, red);
      p.setPen(blue);
      p.drawArc(QRect(3, 0, 10, 8), 120 * 16, 120 * 16);
      p.drawArc(QRect(3, 0, 10, 8), -60 * 16, 120 * 16);
      // The waves frame adds one outer pair of arcs to the mast frame.
      if (icon == Icon::TrayWaves) {
        p.drawArc(QRect(0, -2, 16, 12), 125 * 16, 110 * 16);
        p.drawArc(QRect(0, -2, 16, 12), -55 * 16, 110 * 16);
      }
      break;
    case Icon::LightGrey:
    case Icon::LightGreen:
    case Icon::LightRed: {
      const QColor c = icon == Icon::LightGrey ? QColor(0x90, 0x90, 0x90)
                       : icon == Icon::LightGreen ? QColor(0x20, 0xD0, 0x20)
                                                  : QColor(0xE8, 0x20, 0x20);
      p.setPen(QColor(0x40, 0x40, 0x40));
      p.setBrush(c);
      p.drawEllipse(2, 2, 11, 11);
      p.fillRect(5, 5, 2, 2, Qt::white);
      break;
    }
    case Icon::ArrowUp:
      // With a size of 10 the apex is at (5, 1) and the base runs from (1, 7) to (8, 7).
      Triangle(p, QPoint(size / 2, 1), QPoint(1, size - 3), QPoint(size - 2, size - 3), ink);
      break;
    case Icon::ArrowDown:
      Triangle(p, QPoint(size / 2, size - 2), QPoint(1, 2), QPoint(size - 2, 2), ink);
      break;
    case Icon::Remove:
      p.setPen(red);
      // Each diagonal is drawn as two adjacent lines, so the cross is 2 pixels thick.
      p.drawLine(1, 1, size - 2, size - 2);
      p.drawLine(2, 1, size - 2, size - 3);
      p.drawLine(size - 2, 1, 1, size - 2);
      p.drawLine(size - 3, 1, 1, size - 3);
      break;
  }
}

// Hot and Pressed draw a framed highlight over the whole cell; the glyph is drawn on its own
// transparent image so that Disabled can turn its pixels grey without touching the highlight, and
// Pressed shifts it by one pixel down and right.
QImage IconCell(Icon icon, State state, int w, int h) {
  QImage cell = Blank(w, h);
  QPainter p(&cell);
  if (state == State::Hot || state == State::Pressed) {
    const bool pressed = state == State::Pressed;
    p.setPen(QColor(pressed ? 0x4A6A9A : 0x6A8AC0));
    p.setBrush(QColor(pressed ? 0xA8BEDD : 0xD8E6F8));
    p.drawRect(0, 0, w - 1, h - 1);
  }
  QImage glyph = Blank(w, h);
  {
    QPainter g(&glyph);
    DrawIcon(g, icon, w);
  }
  if (state == State::Disabled) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const QRgb px = glyph.pixel(x, y);
        // Any pixel with alpha above zero becomes opaque grey; holes punched by Clear stay
        // transparent and so remain visible.
        if (qAlpha(px)) glyph.setPixel(x, y, qRgba(0xA0, 0xA0, 0xA0, 255));
      }
  }
  p.drawImage(state == State::Pressed ? QPoint(1, 1) : QPoint(0, 0), glyph);
  return cell;
}

// A numbered frame: shows which index an unnamed cell has.
QImage PlaceholderCell(int index, int w, int h, bool opaque) {
  QImage cell = Blank(w, h, opaque ? qRgb(0xD4, 0xD0, 0xC8) : 0);
  {
    QPainter p(&cell);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(0, 0, w - 1, h - 1);
  }
  QString text = QString::number(index);
  while (PixelTextWidth(text) > w - 2 && text.size() > 1) text.remove(0, 1);
  DrawPixelText(cell, (w - PixelTextWidth(text)) / 2, (h - 5) / 2, text, QColor(0x30, 0x30, 0x30));
  return cell;
}

// The lettering of the RDS group lights: digits and the row letters seven
// pixels tall, as the window's texts read (the sheet's own lettering is
// five). The one is narrow, so that the two digits of 10 to 15 keep to
// their column.
struct TallGlyph {
  char ch;
  std::array<const char*, 7> rows;  // '#' lit
};
constexpr TallGlyph kTallGlyphs[] = {
    {'0', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'1', {".#.", "##.", ".#.", ".#.", ".#.", ".#.", "###"}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
};

// A character not in the table is drawn with the glyph for 0.
const TallGlyph& TallGlyphOf(char c) {
  for (const TallGlyph& g : kTallGlyphs)
    if (g.ch == c) return g;
  return kTallGlyphs[0];
}

// A glyph's width is the length of its first row: 3 for 1 and 5 for the rest.
int TallWidth(const TallGlyph& g) { return static_cast<int>(std::char_traits<char>::length(g.rows[0])); }

// Starts at -1 so the last glyph adds no trailing gap: "10" gives -1 + (3 + 1) + (5 + 1) = 9.
int TallTextWidth(const std::string& text) {
  int w = -1;
  for (const char c : text) w += TallWidth(TallGlyphOf(c)) + 1;
  return w;
}

// Sets pixels directly, without a painter, and skips those outside the image; each glyph advances
// x by its width plus a 1-pixel gap.
void DrawTallText(QImage& img, int x, int y, const std::string& text, QColor color) {
  for (const char c : text) {
    const TallGlyph& g = TallGlyphOf(c);
    const int w = TallWidth(g);
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < w; ++col)
        if (g.rows[static_cast<size_t>(row)][col] == '#' && img.rect().contains(x + col, y + row))
          img.setPixel(x + col, y + row, color.rgba());
    x += w + 1;
  }
}

// Each cell of each list is either a drawn icon in its state or a numbered placeholder; the state
// value is cast into State, so it must follow the order Normal, Disabled, Hot, Pressed.
QImage ImageSheet() {
  QImage sheet = Blank(kSheetWidth, kSheetHeight, kFuchsia);
  QPainter p(&sheet);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  for (const auto& l : kLists) {
    const int n = ListCount(l.id);
    for (int i = 0; i < n; ++i) {
      const Rect r = CellRect(l.id, i);
      const CellDrawing d = DrawingAt(l.id, i);
      const bool opaque = l.id == ListId::RadioButtons;
      // Radio button cells get an opaque grey base first, so what the cell leaves transparent
      // shows grey instead of fuchsia.
      if (opaque) p.fillRect(r.x, r.y, r.w, r.h, QColor(0xD4, 0xD0, 0xC8));
      p.drawImage(r.x, r.y,
                  d.cell ? IconCell(d.cell->icon, static_cast<State>(d.state), r.w, r.h)
                         : PlaceholderCell(i, r.w, r.h, opaque));
    }
  }
  // The background of the sixteen RDS group lights: numbers in a header
  // row, the letters A and B at the left of their rows, a frame round each
  // light's square (and none round the picture: the last column's frames
  // reach its right edge).
  const Rect g = kGroupLightBackground;
  p.fillRect(g.x, g.y, g.w, g.h, QColor(0xD4, 0xD0, 0xC8));
  p.setPen(QColor(0x80, 0x80, 0x80));
  for (int v = 0; v < 2; ++v)
    for (int i = 0; i < 16; ++i) {
      const Rect q = GroupLightSquare(v, i);
      // The outline is drawn one pixel outside the square on every side, so it runs from q.x - 1
      // to q.x + q.w.
      p.drawRect(g.x + q.x - 1, g.y + q.y - 1, q.w + 1, q.h + 1);
    }
  // The painter is ended before DrawTallText writes pixels directly into the same image.
  p.end();
  const QColor ink(0x30, 0x30, 0x30);
  for (int i = 0; i < 16; ++i) {
    // Centred over its column's lights (half a pixel to the left where it
    // cannot be exactly, so the last one keeps clear of the picture's edge),
    // in the line of its room.
    const std::string n = std::to_string(i);
    const int w = TallTextWidth(n);
    const Rect q = GroupLightSquare(0, i);
    // When the space left over is odd, floor moves the text half a pixel left: with q.w 12 and w 9
    // the offset is 1; std::min then makes sure the text never reaches past g.w - 1.
    const int x = std::min(q.x + static_cast<int>(std::floor((q.w - w) / 2.0)), g.w - 1 - w);
    DrawTallText(sheet, g.x + x, g.y + GroupLightNumberRoom(i).y, n, ink);
  }
  for (int v = 0; v < 2; ++v) {
    const Rect room = GroupLightLetterRoom(v);
    const std::string t = v ? "B" : "A";
    // Each letter is centred in its room, rounding down by integer division.
    DrawTallText(sheet, g.x + room.x + (room.w - TallTextWidth(t)) / 2, g.y + room.y, t, ink);
  }
  return sheet;
}

// --------------------------------------------------------------- balloons

QImage Balloon(int kind) {
  QImage img = Blank(16, 16);
  QPainter p(&img);
  if (kind == 2) {  // warning
    Triangle(p, QPoint(7, 0), QPoint(0, 14), QPoint(15, 14), QColor(0xF0, 0xC0, 0x20));
    // The painter is ended before DrawPixelText draws on the same image.
    p.end();
    DrawPixelText(img, 7, 5, QStringLiteral("!"), Qt::black);
    return img;
  }
  const QColor c = kind == 0 ? QColor(0xD0, 0x20, 0x20) : QColor(0x20, 0x60, 0xD0);
  p.setPen(c);
  p.setBrush(c);
  p.drawEllipse(0, 0, 15, 15);
  if (kind == 0) {
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(4, 4, 11, 11);
    p.drawLine(11, 4, 4, 11);
  } else {
    p.fillRect(7, 3, 2, 2, Qt::white);
    p.fillRect(7, 6, 2, 7, Qt::white);
  }
  return img;
}

// ------------------------------------------------------ globe viewer marks

// The program's badge shown in an exported document's description: a
// receiver display with a signal curve and the program's name.
QImage LogoBadge() {
  QImage img = Blank(160, 48, kWhite);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x20, 0x40, 0x80), 2));
  p.setBrush(QColor(0x10, 0x20, 0x40));
  p.drawRoundedRect(QRectF(1, 1, 158, 46), 6, 6);
  p.setPen(QPen(QColor(0x40, 0xE0, 0x60), 2));
  QPainterPath wave;
  wave.moveTo(8, 30);
  // The zigzag runs from x 8 to 44 in steps of 4, alternating below and above y 24 with a swing
  // that shrinks to nothing at x 44: x 8 gives y 32, and x 12 gives 24 - 10 * 32 / 36, about 15.1.
  for (int x = 8; x <= 44; x += 4) wave.lineTo(x, 24 + ((x / 4) % 2 ? -10 : 8) * (44 - x) / 36.0);
  p.drawPath(wave);
  p.end();
  DrawBigText(img, 54, 10, QStringLiteral("ZENTRIK"), QColor(0xF0, 0xF0, 0xF0), 2);
  DrawBigText(img, 54, 26, QStringLiteral("2"), QColor(0x40, 0xE0, 0x60), 2);
  return img;
}

// A round point mark in white, so the viewer can tint it by the icon colour.
QImage Dot() {
  QImage img = Blank(32, 32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(5, 5, 22, 22));
  return img;
}

// A flag on a pole, white cloth for tinting, the pole's foot at the bottom left.
QImage Flag() {
  QImage img = Blank(32, 32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2));
  p.drawLine(QPointF(6, 30), QPointF(6, 3));
  QPainterPath cloth;
  // The cloth runs from the pole at x 7 to x 27, between a wavy top edge and a wavy bottom edge.
  cloth.moveTo(7, 4);
  cloth.cubicTo(13, 1, 19, 8, 27, 5);
  cloth.lineTo(27, 17);
  cloth.cubicTo(19, 20, 13, 13, 7, 16);
  cloth.closeSubpath();
  p.setBrush(Qt::white);
  p.drawPath(cloth);
  return img;
}

// Succeeds only when the file opens and every byte is written; a short write counts as a failure.
bool Write(const QString& path, const std::vector<uint8_t>& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  return f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
         static_cast<qint64>(bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_artwork <output folder>\n");
    return 2;
  }
  // The offscreen platform is set before QGuiApplication is created, so the tool runs without a
  // display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(out.path())) {
    std::fprintf(stderr, "make_artwork: cannot create %s\n", argv[1]);
    return 1;
  }
  // The skin is written in its own encoding, with no extension, while every other output is a PNG;
  // the chain of && stops at the first failed write, so no file after it is written.
  bool ok = Write(out.filePath("DPL_DISPLAY"), zk::EncodeSkin(DisplaySkin()));
  ok = ok && Write(out.filePath("PNG_IDATA.png"), Png(ImageSheet()));
  ok = ok && Write(out.filePath("BLN_ERROR.png"), Png(Balloon(0)));
  ok = ok && Write(out.filePath("BLN_INFO.png"), Png(Balloon(1)));
  ok = ok && Write(out.filePath("BLN_WARNING.png"), Png(Balloon(2)));
  ok = ok && Write(out.filePath("PNG_LOGO0.png"), Png(LogoBadge()));
  ok = ok && Write(out.filePath("KMZ_DOT.png"), Png(Dot()));
  ok = ok && Write(out.filePath("KMZ_FLAG.png"), Png(Flag()));
  if (!ok) {
    std::fprintf(stderr, "make_artwork: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
