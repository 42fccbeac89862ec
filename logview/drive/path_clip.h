#pragma once
// Clipping of line segments to a rectangle in double precision, so that the
// drive-test lines of far-away points reach the painter as short, finite
// segments; and an opaque rectangle fill clipped to the image, for the many
// small point marks where a painter per mark costs more than the mark.
#include <QImage>
#include <cstdint>

namespace zk::drive {

// Fills [left, right) x [top, bottom) of a 32-bit image with argb, clipped.
void FillRectOpaque(QImage& image, int64_t left, int64_t top, int64_t right, int64_t bottom, uint32_t argb);

struct TClipBox {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  // The image of w x h pixels grown by margin on every side.
  static TClipBox Around(int w, int h, double margin) { return {-margin, -margin, w + margin, h + margin}; }
  bool Contains(double x, double y) const { return x >= Left && x <= Right && y >= Top && y <= Bottom; }
};

// Cuts (x1, y1)-(x2, y2) to the part inside box (Liang-Barsky); false when
// nothing of it is inside or a coordinate is not finite.
bool ClipSegment(const TClipBox& box, double& x1, double& y1, double& x2, double& y2);

}  // namespace zk::drive
