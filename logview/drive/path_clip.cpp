/*
 * Cuts line segments to a box in double precision with Liang-Barsky, and fills opaque rectangles
 * by writing straight into the scan lines of a 32-bit image. Neither function keeps any state.
 */
#include "logview/drive/path_clip.h"

#include <algorithm>
#include <cmath>

namespace zk::drive {

void FillRectOpaque(QImage& image, int64_t left, int64_t top, int64_t right, int64_t bottom, uint32_t argb) {
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
  right = std::min<int64_t>(right, image.width());
  bottom = std::min<int64_t>(bottom, image.height());
  // The edges are clamped to the image first. An empty result, or an image that is not 32 bits per
  // pixel, draws nothing.
  if (left >= right || top >= bottom || image.depth() != 32) return;
  for (int64_t y = top; y < bottom; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(int(y)));
    std::fill(row + left, row + right, argb);
  }
}

bool ClipSegment(const TClipBox& box, double& x1, double& y1, double& x2, double& y2) {
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return false;
  const double dx = x2 - x1, dy = y2 - y1;
  double t0 = 0.0, t1 = 1.0;
  // Each edge is the test p·t <= q. A negative p means the segment enters, which raises t0; a
  // positive p means it leaves, which lowers t1. A zero p means it runs parallel, and it is
  // rejected only when q < 0.
  auto edge = [&](double p, double q) {
    if (p == 0) return q >= 0;
    const double r = q / p;
    if (p < 0) {
      if (r > t1) return false;
      if (r > t0) t0 = r;
    } else {
      if (r < t0) return false;
      if (r < t1) t1 = r;
    }
    return true;
  };
  if (!edge(-dx, x1 - box.Left) || !edge(dx, box.Right - x1) || !edge(-dy, y1 - box.Top) ||
      !edge(dy, box.Bottom - y1))
    return false;
  // Both ends are worked out from the unclipped start. For example, with a box from 0 to 10, x
  // going from -5 to 15 gives t0 0.25 and t1 0.75, so x becomes 0 to 10.
  const double ox = x1, oy = y1;
  if (t1 < 1.0) {
    x2 = ox + t1 * dx;
    y2 = oy + t1 * dy;
  }
  if (t0 > 0.0) {
    x1 = ox + t0 * dx;
    y1 = oy + t0 * dy;
  }
  return true;
}

}  // namespace zk::drive
