/*
 * Three standalone helpers: a ring-buffer running average, a linear interpolation over ascending X
 * values, and an integer greyscale conversion of a colour word.
 */
#include "data/signal/signal_detail.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zk::signal_detail {

void CoefAvgBuffer::Add(float v) {
  if (BufSize <= 0) return;
  if (static_cast<int32_t>(Buf.size()) != BufSize) Buf.resize(static_cast<size_t>(BufSize), 0.0f);
  if (Idx >= static_cast<int32_t>(Buf.size()) || Idx < 0) Idx = 0;
  Buf[static_cast<size_t>(Idx)] = v;
  ++Idx;
  if (Cnt < static_cast<int32_t>(Buf.size())) ++Cnt;
  double sum = 0.0;
  for (float b : Buf) sum += b;
  // Unfilled slots hold 0, so summing the whole ring and dividing by Cnt still gives the mean of
  // the values added. For example, BufSize 3 after adding 3 and 6 holds {3, 6, 0} with Cnt 2, so
  // Avg is 4.5.
  Avg = sum / Cnt;
}

void CoefAvgBuffer::Reset() {
  if (BufSize <= 0) return;
  Buf.assign(static_cast<size_t>(BufSize), 0.0f);
  Idx = 0;
  Avg = 0.0;
  Cnt = 0;
}

double InterpolateArrays(const double* xs, const double* ys, int count, int first, int last, double x) {
  if (first < 0 || last < 0) return std::numeric_limits<double>::quiet_NaN();
  if (count < 2) return 0.0;
  // i becomes the first index in the searched range whose X exceeds x, or one past the range when
  // none does. Clamping then picks the segment, so an x outside the table extends the first or
  // last segment. Example: xs {0, 2, 3} with x = 2.5 gives i = 2.
  int i = first;
  if (last >= first) {
    const int end = std::min(last, count - 1);
    i = end + 1;
    for (int j = first; j <= end; ++j) {
      if (xs[j] > x) {
        i = j;
        break;
      }
    }
  }
  i = std::clamp(i, 1, count - 1);
  const double x0 = xs[i - 1], x1 = xs[i];
  if (x1 == x0) return 0.0;
  return ys[i - 1] + (ys[i] - ys[i - 1]) * (x - x0) / (x1 - x0);
}

uint32_t Desaturate(uint32_t color) {
  const int r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  // Luminance on the 0-240 scale, rounded as the classic HLS routine does.
  const int l = ((mx + mn) * 240 + 255) / (2 * 255);
  // Example, pure red: mx is 255 and mn is 0, so l = 61455 / 510 = 120 and grey = 30720 / 240 =
  // 128. The result is 0x808080 plus the original top byte.
  const uint32_t grey = static_cast<uint32_t>((l * 255 + 120) / 240);
  return (color & 0xFF000000u) | grey | (grey << 8) | (grey << 16);
}

}  // namespace zk::signal_detail
