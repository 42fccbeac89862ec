#pragma once
// Synthetic data for the band-scan and FFT views: a sweep with stations
// standing well out of a wavy noise floor, fed into the band-scan model the
// way the band-scan tab fills it, and a spectrum over an FFT source's range.
#include <cmath>
#include <functional>

#include "data/signal/signal.h"
#include "views/tabs/fft/fft_rules.h"

namespace zk::test {

// Stations of the synthetic sweep (kHz) above a floor of about 15 dBµV.
inline constexpr double kSyntheticStations[] = {88400, 91200, 94700, 98500, 101800, 104300, 107100};

inline double SyntheticLevel(double khz) {
  double y = 15.0 + 2.0 * std::sin(khz / 37.0);
  for (double s : kSyntheticStations) y += 45.0 * std::exp(-std::pow((khz - s) / 60.0, 2));
  return y;
}

// A sweep from..to (kHz): the raw levels block by block, each block followed
// by a data command (6) to the view; the last point is stopAt at most. With
// finish, the peaks are found and the finished command (4) follows. Command
// 0 (scan started) comes first.
inline void SyntheticSweep(TsigBandScan& model, const std::function<void(int)>& command, double from,
                           double to, double step, bool finish = true, double stopAt = 1e9) {
  command(0);
  int inBlock = 0;
  for (double f = from; f <= to + 1e-6 && f <= stopAt; f += step) {
    model.History().UpdateValue(f, SyntheticLevel(f), false, false);
    if (++inBlock == 256) {
      command(6);
      inBlock = 0;
    }
  }
  command(6);
  if (!finish) return;
  model.CalcPeaks();
  command(4);
}

// A spectrum of n bins over the source's predefined range: a hump in the
// middle over a rippled floor.
inline void SyntheticSpectrum(TsigFFT& s, const views::TFFTSourceDef& def, int n = 4096) {
  s.Clear();
  s.SetPredefinedBounds(def.bounds);
  const double x0 = def.bounds.MinX, x1 = def.bounds.MaxX;
  const double mid = (x0 + x1) / 2, width = (x1 - x0) / 12;
  for (int k = 0; k < n; ++k) {
    const double x = x0 + (x1 - x0) * k / (n - 1);
    const double y =
        def.bounds.MinY + 20 + 40 * std::exp(-std::pow((x - mid) / width, 2)) + 6 * std::sin(k * 0.7);
    s.History().UpdateValue(x, y, k == n - 1, k == n - 1);
  }
}

}  // namespace zk::test
