#pragma once
// Pixel helpers of the map's 32-bit ARGB images (QImage::Format_ARGB32, one
// 0xAARRGGBB word per pixel): blending, cell patterns and stippled lines.
#include <QImage>

#include <cstdint>
#include <vector>

#include "logview/map/map_types.h"

namespace zk::map {

// Source-over blend of an unpremultiplied colour onto an unpremultiplied
// pixel. Alpha 0 leaves the pixel, alpha 255 replaces it.
uint32_t BlendPixel(uint32_t dst, uint32_t src);

// Fills image with cells of cell pixels: colour a where the column and row
// parities are equal (so the top-left cell is a), b elsewhere. The pattern is
// anchored at (originX, originY) and drawn only inside clip.
void FillCells(QImage& image, const TRect& clip, int64_t originX, int64_t originY, int cell, uint32_t a,
               uint32_t b);

// A dashed line: each pixel takes the pattern entry at the running counter,
// which advances by step per pixel (0.5: every entry covers two pixels). The
// counter carries over from one line to the next, so connected lines keep
// the rhythm; entries with alpha 0 leave the pixel alone.
class TStippleLine {
 public:
  TStippleLine(std::vector<uint32_t> pattern, double step) : pattern_(std::move(pattern)), step_(step) {}
  void Reset() { counter_ = 0; }
  // Draws from (x1, y1) towards (x2, y2); the end pixel itself is left out so
  // joined segments do not draw their shared point twice.
  void Line(QImage& image, double x1, double y1, double x2, double y2);

 private:
  uint32_t Next();
  std::vector<uint32_t> pattern_;
  double step_;
  double counter_ = 0;
};

}  // namespace zk::map
