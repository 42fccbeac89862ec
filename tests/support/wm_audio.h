#pragma once
// 48 kHz 16-bit stereo programme with the audio watermark, as the watermark
// kit receives it. Header only: users link zk_wmcode.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "platform/wmkit/wm_code.h"

namespace zk::test {

struct MarkedAudio {
  wm::CodeParams code;
  bool marked = true;
  double toneHz = 1000.0;
  double tonePeak = 0.5;     // of full scale
  double markDb = -20.0;     // mark peak relative to the tone's
  double fromSeconds = 0.3;  // joins the broadcast here (signal time)
  double seconds = 4.2;
};

// Interleaved stereo, both channels alike.
inline std::vector<int16_t> MakeMarkedPcm(const MarkedAudio& a) {
  constexpr uint32_t kRate = 48000;
  const auto skip = size_t(a.fromSeconds * kRate);
  const auto n = size_t(a.seconds * kRate);
  std::vector<double> mark(skip + n, 0.0);
  if (a.marked) wm::Encoder(a.code, kRate).generate(mark.data(), mark.size());
  const double markPeak = a.tonePeak * std::pow(10.0, a.markDb / 20.0);
  std::vector<int16_t> out(2 * n);
  for (size_t k = 0; k < n; ++k) {
    const double t = double(skip + k) / kRate;
    const double v = a.tonePeak * std::sin(2.0 * std::numbers::pi * a.toneHz * t) + markPeak * mark[skip + k];
    const auto s = int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
    out[2 * k] = out[2 * k + 1] = s;
  }
  return out;
}

}  // namespace zk::test
