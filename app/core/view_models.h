#pragma once
// The signal models that several views draw and the main window owns: the
// band scan with its peak finder, and the FFT spectrum with the processor that
// makes it and the six windows it can use. The main window and the view test
// host each own one set; views reach them through the main-window interface
// (GetSigBandScan, GetSigFFT, GetFFTP, GetFFTWindows). GUI thread only.
#include <memory>
#include <vector>

#include "data/fft/fft_processor.h"
#include "data/fft/windows.h"
#include "data/signal/debug_signals.h"
#include "data/signal/signal.h"

namespace zk::app {

class TViewModels {
 public:
  // The band-scan model's id and the FFT model's id.
  static constexpr int kBandScanId = 1;
  static constexpr int kFFTId = 2;

  // The band-scan model shows averaged sweeps; its peak finder draws in
  // black, black, light yellow and lime. Then the FFT model, its processor
  // and the rectangular, Bartlett, Hamming, Hanning, Blackman and flat-top windows.
  TViewModels();
  TViewModels(const TViewModels&) = delete;
  TViewModels& operator=(const TViewModels&) = delete;

  TsigBandScan& SigBandScan() { return bandScan_; }
  TsigFFT& SigFFT() { return fft_; }
  TFFTProcessor& FFTP() { return fftp_; }
  const std::vector<std::unique_ptr<TCustomWindowing>>& FFTWindows() const { return windows_; }

  // What the shell's commands do to them.
  void ClearSigBandScan() { bandScan_.Clear(); }
  // The band limits (kHz) the band-scan model fits to when there is no data;
  // its vertical bounds stay.
  void SetSigBandScanHBounds(double minKHz, double maxKHz);
  void ClearSigFFT() { fft_.Clear(); }
  void SetSigFFTAveraging(int32_t average) { fft_.SetAverage(average); }

  // The models' histories in the debug panel ("BSRAW", "BSSMOOTH", "FFT"); the
  // registry must go before the models.
  void JoinDebugSignals(TDebugSignals& registry);

 private:
  TsigBandScan bandScan_{kBandScanId};
  TsigFFT fft_{kFFTId};
  TFFTProcessor fftp_;
  std::vector<std::unique_ptr<TCustomWindowing>> windows_;
};

}  // namespace zk::app
