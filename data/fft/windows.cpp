/*
 * Computes window tables and their amplitude correction. SetNumBins fills bins_ by calling the
 * subclass's DoWin at each index and sets gain_ from their sum, and GetWin serves the table. Each
 * DoWin formula is a triangle or a cosine sum over a span of Samples - 1.
 */
#include "data/fft/windows.h"

#include <cmath>
#include <numbers>

namespace zk {

namespace {
// Windows of 0 or 1 points have no span to divide by; they are flat.
double span(int Samples) { return Samples > 1 ? Samples - 1.0 : 0.0; }
// The k-th harmonic's angle at point N, running from 0 to 2 pi k across the window; every DoWin
// returns early for Samples <= 1, so the zero span is never divided by.
double phase(int N, int Samples, int k) { return 2.0 * std::numbers::pi * k * N / span(Samples); }
}  // namespace

void TCustomWindowing::SetNumBins(int n) {
  if (n < 0) n = 0;
  if (n == NumBins()) return;
  bins_.assign(static_cast<size_t>(n), 0.0f);
  // An empty table starts the sum at 1, so its gain is 2.
  float sum = bins_.empty() ? 1.0f : 0.0f;
  for (int i = 0; i < n; ++i) {
    const float w = DoWin(i, n);
    bins_[static_cast<size_t>(i)] = w;
    sum += w;
  }
  // A 3-point von Hann window is 0, 1, 0, so its sum is 1 and its gain is 2; a 4-point rectangle
  // gives 0.5.
  gain_ = 2.0f / sum;
}

float TCustomWindowing::GetWin(int index) const {
  if (index < 0 || index >= NumBins()) return 1.0f;
  return bins_[static_cast<size_t>(index)];
}

void TCustomWindowing::SetWin(int index, float value) {
  if (index < 0 || index >= NumBins()) return;
  // Only the table changes; gain_ keeps the value computed from DoWin.
  bins_[static_cast<size_t>(index)] = value;
}

float TRectangularWin::DoWin(int, int) const { return 1.0f; }

float TBartlettWin::DoWin(int N, int Samples) const {
  if (Samples <= 1) return 1.0f;
  const double d = span(Samples);
  // For 5 points d is 4 and the values are 0, 0.5, 1, 0.5, 0.
  return static_cast<float>(1.0 - std::abs((N - d / 2.0) * 2.0 / d));
}

float THammingWin::DoWin(int N, int Samples) const {
  if (Samples <= 1) return 1.0f;
  return static_cast<float>(0.53836 - 0.46164 * std::cos(phase(N, Samples, 1)));
}

float THanningWin::DoWin(int N, int Samples) const {
  if (Samples <= 1) return 1.0f;
  return static_cast<float>(0.5 - 0.5 * std::cos(phase(N, Samples, 1)));
}

float TBlackmanWin::DoWin(int N, int Samples) const {
  if (Samples <= 1) return 1.0f;
  return static_cast<float>(0.42659 - 0.49656 * std::cos(phase(N, Samples, 1)) +
                            0.076849 * std::cos(phase(N, Samples, 2)));
}

float TFlatTopWin::DoWin(int N, int Samples) const {
  if (Samples <= 1) return 1.0f;
  return static_cast<float>(0.21557895 - 0.41663158 * std::cos(phase(N, Samples, 1)) +
                            0.277263158 * std::cos(phase(N, Samples, 2)) -
                            0.083578947 * std::cos(phase(N, Samples, 3)) +
                            0.006947368 * std::cos(phase(N, Samples, 4)));
}

TCustomWindows CreateWindows() {
  TCustomWindows w;
  w.push_back(std::make_unique<TRectangularWin>());
  w.push_back(std::make_unique<TBartlettWin>());
  w.push_back(std::make_unique<THammingWin>());
  w.push_back(std::make_unique<THanningWin>());
  w.push_back(std::make_unique<TBlackmanWin>());
  w.push_back(std::make_unique<TFlatTopWin>());
  return w;
}

}  // namespace zk
