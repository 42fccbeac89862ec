/*
 * Linear interpolation over paired arrays, and a ring buffer whose average is recomputed from
 * every slot on each Add.
 */
#include "core/interpolate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zk {

double InterpolateArrays(std::span<const double> xs, std::span<const double> ys, int first, int last,
                         double x) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  if (first < 0 || last < 0) return kNaN;
  const int n = static_cast<int>(std::min(xs.size(), ys.size()));
  if (n < 2) return kNaN;
  first = std::min(first, n - 1);
  last = std::min(last, n - 1);

  int i = first;
  if (last >= first) {
    // i becomes the first point in first..last whose x exceeds x, and stays past last when none
    // does; the clamp then picks the last segment. Example: xs {0,1,2}, first 0, last 2, x 5 gives
    // i 3, clamped to 2, so segment 1..2 is extended.
    i = last + 1;
    for (int k = first; k <= last; ++k) {
      if (xs[k] > x) {
        i = k;
        break;
      }
    }
  }
  i = std::clamp(i, 1, n - 1);
  const double dx = xs[i] - xs[i - 1];
  if (dx == 0) return 0;
  return ys[i - 1] + (ys[i] - ys[i - 1]) * (x - xs[i - 1]) / dx;
}

void TCoefAvgBuffer::Add(float value) {
  if (BufSize <= 0) return;
  if (static_cast<int32_t>(Buf.size()) != BufSize) Buf.resize(BufSize, 0.0f);
  if (Idx < 0 || Idx >= static_cast<int32_t>(Buf.size())) Idx = 0;
  Buf[Idx] = value;
  ++Idx;
  if (Cnt < static_cast<int32_t>(Buf.size())) ++Cnt;
  double sum = 0;
  for (float v : Buf) sum += v;
  // Unfilled slots hold 0, so summing all of Buf and dividing by Cnt (at least 1 here) averages
  // only the values added.
  Avg = sum / Cnt;
}

void TCoefAvgBuffer::Reset() {
  if (BufSize <= 0) return;
  Buf.assign(BufSize, 0.0f);
  Idx = 0;
  Cnt = 0;
  Avg = 0;
}

}  // namespace zk
