/*
 * Pixel work on 32-bit ARGB images. BlendPixel puts one unpremultiplied colour over another.
 * FillCells paints a two-colour cell pattern anchored at a chosen origin. TStippleLine walks a
 * line pixel by pixel, takes each colour from its pattern through a fractional counter and blends
 * it in with BlendPixel. The counter is object state, so successive Line calls on one TStippleLine
 * continue the dash rhythm until Reset.
 */
#include "logview/map/paint.h"

#include <algorithm>
#include <cmath>

namespace zk::map {

uint32_t BlendPixel(uint32_t dst, uint32_t src) {
  const uint32_t sa = src >> 24;
  if (sa == 255) return src;
  if (sa == 0) return dst;
  const uint32_t da = dst >> 24;
  // Result alpha and colour of "over" for unpremultiplied values, in 0..255.
  const uint32_t inv = 255 - sa;
  // Rounded result alpha sa + da*(255-sa)/255; e.g. sa 128 over da 255 gives 128 + (32385+127)/255
  // = 128 + 127 = 255.
  const uint32_t oa = sa + (da * inv + 127) / 255;
  if (oa == 0) return 0;
  auto channel = [&](int shift) {
    const uint32_t sc = (src >> shift) & 0xFF;
    const uint32_t dc = (dst >> shift) & 0xFF;
    // Each channel is weighted by its alpha and divided by oa*255 with rounding; e.g. white at sa
    // 128 over opaque black gives (8323200+32512)/65025 = 128. The min keeps rounding from passing
    // 255.
    const uint32_t num = sc * sa * 255 + dc * da * inv;
    return std::min<uint32_t>(255, (num + oa * 255 / 2) / (oa * 255));
  };
  return (oa << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
}

void FillCells(QImage& image, const TRect& clip, int64_t originX, int64_t originY, int cell, uint32_t a,
               uint32_t b) {
  const int64_t x0 = std::max<int64_t>(clip.Left, 0), x1 = std::min<int64_t>(clip.Right, image.width());
  const int64_t y0 = std::max<int64_t>(clip.Top, 0), y1 = std::min<int64_t>(clip.Bottom, image.height());
  if (x0 >= x1 || y0 >= y1 || cell <= 0) return;
  // Rounds toward minus infinity so cells left of or above the origin keep full width;
  // floorDiv(-1, 8) is -1, where -1/8 would give 0.
  auto floorDiv = [](int64_t v, int64_t d) { return v >= 0 ? v / d : -((-v + d - 1) / d); };
  for (int64_t y = y0; y < y1; ++y) {
    auto* line = reinterpret_cast<uint32_t*>(image.scanLine(static_cast<int>(y)));
    const int64_t rowParity = floorDiv(y - originY, cell) & 1;
    int64_t x = x0;
    while (x < x1) {
      const int64_t k = floorDiv(x - originX, cell);
      // One fill per cell run, ending at the cell's edge or at the clip edge, whichever comes
      // first.
      const int64_t cellEnd = std::min<int64_t>(x1, originX + (k + 1) * cell);
      const uint32_t c = (k & 1) == rowParity ? a : b;
      std::fill(line + x, line + cellEnd, c);
      x = cellEnd;
    }
  }
}

uint32_t TStippleLine::Next() {
  // An empty pattern yields alpha 0, which BlendPixel treats as leaving the pixel unchanged.
  if (pattern_.empty()) return 0;
  const double n = static_cast<double>(pattern_.size());
  // Wrapping keeps the counter small over long runs; with 4 entries and step 0.5, counter 3.5
  // picks entry 3, and the next counter 4.0 wraps to 0.
  counter_ = std::fmod(counter_, n);
  const auto idx = static_cast<size_t>(std::floor(counter_)) % pattern_.size();
  counter_ += step_;
  return pattern_[idx];
}

void TStippleLine::Line(QImage& image, double x1, double y1, double x2, double y2) {
  // Screen coordinates only: anything beyond a billion pixels is a caller's
  // fault and is not drawn rather than overflowing the rounding.
  constexpr double kFar = 1e9;
  for (double v : {x1, y1, x2, y2})
    if (!(std::fabs(v) < kFar)) return;
  const double dx = x2 - x1, dy = y2 - y1;
  // Pixel i sits at t = i/steps for i in 0..steps-1, so the end point itself is never reached.
  const int64_t steps = static_cast<int64_t>(std::round(std::max(std::fabs(dx), std::fabs(dy))));
  if (steps <= 0) return;
  const int w = image.width(), h = image.height();
  // Only the pixels that can land on the image are visited; the counter still
  // moves over the others so the dashes do not depend on the clipping.
  int64_t first = 0, last = steps - 1;
  auto clipAxis = [&](double p0, double d, int size) {
    if (d == 0) {
      // With no movement on this axis the whole line lies on one row or column; outside the image
      // nothing is drawn.
      if (p0 < -1 || p0 > size) last = -1;
      return;
    }
    // a and b are the step indices where this coordinate crosses -1 and size, widened by one step
    // each way for lround. E.g. x1 -100, dx 200, steps 200, width 50: a 99, b 150, so first 98 and
    // last 151.
    double a = (-1 - p0) / d * static_cast<double>(steps), b = (size - p0) / d * static_cast<double>(steps);
    if (a > b) std::swap(a, b);
    first = std::max<int64_t>(first, static_cast<int64_t>(std::floor(a)) - 1);
    last = std::min<int64_t>(last, static_cast<int64_t>(std::ceil(b)) + 1);
  };
  clipAxis(x1, dx, w);
  clipAxis(y1, dy, h);
  if (first > last) {
    // A line entirely off the image still advances the counter by all its steps.
    counter_ += step_ * static_cast<double>(steps);
    return;
  }
  // The skipped prefix and, below, the skipped suffix advance the counter too, so the total
  // advance is steps.
  counter_ += step_ * static_cast<double>(first);
  for (int64_t i = first; i <= last; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(steps);
    const auto x = static_cast<int64_t>(std::lround(x1 + dx * t));
    const auto y = static_cast<int64_t>(std::lround(y1 + dy * t));
    const uint32_t c = Next();
    if (x < 0 || y < 0 || x >= w || y >= h) continue;
    auto* p = reinterpret_cast<uint32_t*>(image.scanLine(static_cast<int>(y))) + x;
    *p = BlendPixel(*p, c);
  }
  counter_ += step_ * static_cast<double>(steps - 1 - last);
}

}  // namespace zk::map
