/*
 * Sets up the shared band-scan and FFT models: the constructor fixes the band scan's signal and
 * peak-finder colours and fills the FFT windows in a fixed order, and the other methods register
 * histories and change the horizontal bounds.
 */
#include "app/core/view_models.h"

namespace zk::app {

namespace {
// The peak finder's colours 0-3 ($00BBGGRR).
constexpr chart::Color kFinderColors[] = {0x000000, 0x000000, 0xDDFFFF, 0x00FF00};
}  // namespace

TViewModels::TViewModels() {
  bandScan_.SetOnSignal(TSignalType::stAverage);
  for (int i = 0; i < 4; ++i) bandScan_.PeakFinder().SetColor(i, kFinderColors[i]);
  windows_.push_back(std::make_unique<TRectangularWin>());
  windows_.push_back(std::make_unique<TBartlettWin>());
  windows_.push_back(std::make_unique<THammingWin>());
  windows_.push_back(std::make_unique<THanningWin>());
  windows_.push_back(std::make_unique<TBlackmanWin>());
  windows_.push_back(std::make_unique<TFlatTopWin>());
}

void TViewModels::JoinDebugSignals(TDebugSignals& registry) {
  registry.Join(TDebugGroup::BandScan, "BSRAW", bandScan_.GetHistoryEx(0));
  registry.Join(TDebugGroup::BandScan, "BSSMOOTH", bandScan_.GetHistoryEx(1));
  registry.Join(TDebugGroup::FFT, "FFT", &fft_.History());
}

void TViewModels::SetSigBandScanHBounds(double minKHz, double maxKHz) {
  // Starts from the current bounds so the vertical limits carry over; only the horizontal span is
  // replaced.
  TMinMaxRect r = bandScan_.PredefinedBounds();
  r.MinX = minKHz;
  r.MaxX = maxKHz;
  bandScan_.SetPredefinedBounds(r);
}

}  // namespace zk::app
