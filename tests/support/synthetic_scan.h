#pragma once
// Synthetic data for the band-scan and FFT views: a sweep with stations
// standing well out of a wavy noise floor, fed into the band-scan model the
// way the band-scan tab fills it, and a spectrum over an FFT source's range.
#include <algorithm>
#include <cmath>
#include <functional>
#include <span>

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

// A station of a synthetic band: its frequency (kHz) and level (dBµV).
struct TSyntheticStation {
  double khz, level;
};

// Stations whose balloons are the hardest to place in 87.5-108 MHz: the two
// strongest reach the top of the chart, two sit on the ends of the band and
// three crowd together 300 kHz apart.
inline constexpr TSyntheticStation kBalloonStations[] = {{87500, 48}, {94500, 56},  {94800, 52}, {95100, 57},
                                                          {101300, 72}, {104600, 72}, {108000, 48}};

// The level at khz of stations falling off by 1 dB every 25 kHz over a floor
// of 12 dBµV.
inline double StationsLevel(std::span<const TSyntheticStation> stations, double khz) {
  double y = 12;
  for (const TSyntheticStation& s : stations) y = std::max(y, s.level - std::abs(khz - s.khz) / 25.0);
  return y;
}

// The stations of the simulated receiver as its band scan finds them, and
// their level at khz: narrow peaks over a floor of 8 dBµV.
inline constexpr TSyntheticStation kSimulatedStations[] = {{88800, 46},  {91400, 44},  {95700, 57},
                                                           {98500, 65},  {100600, 56}, {101300, 41},
                                                           {103200, 59}, {104600, 52}, {106900, 25}};
inline double NarrowStationsLevel(std::span<const TSyntheticStation> stations, double khz) {
  double y = 8;
  for (const TSyntheticStation& s : stations)
    y = std::max(y, 8 + (s.level - 8) * std::exp(-std::pow((khz - s.khz) / 130.0, 2)));
  return y;
}

// A sweep from..to (kHz): the raw levels block by block, each block followed
// by a data command (6) to the view; the last point is stopAt at most. With
// finish, the peaks are found and the finished command (4) follows. Command
// 0 (scan started) comes first. The levels are SyntheticLevel's unless
// another band is given.
inline void SyntheticSweep(TsigBandScan& model, const std::function<void(int)>& command, double from,
                           double to, double step, bool finish = true, double stopAt = 1e9,
                           const std::function<double(double)>& level = SyntheticLevel) {
  command(0);
  int inBlock = 0;
  for (double f = from; f <= to + 1e-6 && f <= stopAt; f += step) {
    model.History().UpdateValue(f, level(f), false, false);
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
