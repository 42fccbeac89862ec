#pragma once
// Small helpers shared by the DSP tests: frequency responses and test tones.
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "dsp/audio_decoder.h"

namespace zk::dsptest {

inline constexpr double kPi = 3.14159265358979323846;

inline std::complex<double> response(const std::vector<float>& h, double f, double fs) {
  // Horner's scheme in z^-1: one complex multiply per tap, no trigonometry.
  const std::complex<double> zinv = std::polar(1.0, -2 * kPi * f / fs);
  std::complex<double> acc = 0;
  for (size_t n = h.size(); n-- > 0;) acc = acc * zinv + static_cast<double>(h[n]);
  return acc;
}

inline double dbOf(std::complex<double> v) { return 20 * std::log10(std::max(std::abs(v), 1e-30)); }

inline std::vector<float> tone(int n, double f, double fs, double amp, double phase0 = 0, int start = 0) {
  std::vector<float> x(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = static_cast<float>(amp * std::sin(2 * kPi * f * (i + start) / fs + phase0));
  return x;
}

// Fills a buffer of the engine with float samples.
inline void setSamples(TDataBuffer& b, const std::vector<float>& x, int channels = 1) {
  ReallocBuffer(&b, static_cast<int32_t>(x.size() * 4));
  std::copy(x.begin(), x.end(), floats(b));
  b.SamplesType = ndtSingle;
  b.Channels = channels;
}

inline std::vector<float> samplesOf(const TDataBuffer& b) {
  return std::vector<float>(floats(b), floats(b) + sampleCount(b));
}

// Root mean square of x[from, to).
inline double rms(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX) {
  to = std::min(to, x.size());
  double s = 0;
  for (size_t i = from; i < to; ++i) s += static_cast<double>(x[i]) * x[i];
  return to > from ? std::sqrt(s / static_cast<double>(to - from)) : 0.0;
}

}  // namespace zk::dsptest
