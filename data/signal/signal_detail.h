#pragma once
// Small numeric and colour helpers the signal store needs. They stand in for
// the shared common routines until those are available to this folder; keep
// the behaviour identical when switching over.
#include <cstdint>
#include <vector>

namespace zk::signal_detail {

// Fixed-length running average over the last BufSize values (ring of floats).
struct CoefAvgBuffer {
  int32_t Idx = 0;
  int32_t Cnt = 0;
  std::vector<float> Buf;
  int32_t BufSize = 0;
  double Avg = 0.0;

  void Add(float v);
  void Reset();
};

// Straight line through the two points around x (end segments extended).
// NaN for a negative index, 0 when the bracketing points share their X.
double InterpolateArrays(const double* xs, const double* ys, int count, int first, int last, double x);

// Same hue and luminance, saturation 0 (HLS on the 0-240 scale). Colour word
// with red in the low byte; the top byte is kept.
uint32_t Desaturate(uint32_t color);

}  // namespace zk::signal_detail
