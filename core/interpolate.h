#pragma once
// Linear interpolation over paired arrays and a fixed-length running average.
#include <cstdint>
#include <span>
#include <vector>

namespace zk {

// Interpolates y at x over the points first..last of (xs, ys), which are
// sorted by x. Values outside extend the first or last segment. Indices are
// clamped to the shorter array; the result is NaN for a negative index or
// fewer than two points, and 0 when the bracketing points share their x.
double InterpolateArrays(std::span<const double> xs, std::span<const double> ys, int first, int last,
                         double x);

// Running average of the last BufSize values. BufSize is set by the owner;
// with BufSize 0 or less Add and Reset do nothing.
struct TCoefAvgBuffer {
  int32_t Idx = 0;
  int32_t Cnt = 0;
  std::vector<float> Buf;
  int32_t BufSize = 0;
  double Avg = 0;

  void Add(float value);
  void Reset();
};

}  // namespace zk
