#pragma once
// Collects samples into frames, applies window and calibration factor,
// transforms and converts to level spectra in dB.
#include <vector>

#include "data/fft/fft.h"
#include "data/fft/windows.h"

namespace zk {

class TFFTProcessor {
 public:
  TFFTProcessor();

  void Clear();
  void AddData(const TFloatArray& Data);
  void AddData(const std::vector<double>& Data);
  // DataSize in bytes; DataSize / 4 values are taken.
  void AddData(const float* Data, int DataSize);

  int FrameSize() const { return frameSize_; }
  // Throws FFTError for a length with a prime factor above kMaxPrimeFactor
  // (the processor keeps its previous length then).
  void SetFrameSize(int n);
  // The window is borrowed and shared; it may be null.
  TCustomWindowing* Win() const { return win_; }
  void SetWin(TCustomWindowing* w);

  // Spectrum of real input, FrameSize / 2 bins, window-corrected. Empty
  // unless UpdateResult and at least one frame was transformed. A bin that
  // is exactly zero reads NaN.
  std::vector<double> GetData(bool UpdateResult, float K);
  // Spectrum of interleaved I/Q, FrameSize bins in transform order, frames
  // overlapping by half.
  std::vector<double> GetDataComplex(bool UpdateResult, float K);

  int BufferPos() const { return bufferPos_; }
  // The spectrum of the last frame transformed.
  const std::vector<double>& LastFrame() const;

 private:
  void reserveFor(size_t extra);
  void consume(size_t values);
  float winAt(int i) const { return win_ ? win_->GetWin(i) : 1.0f; }
  // Only the last of several pending frames makes the spectrum, and a view
  // asks for it ten times a second while blocks come a hundred times: the
  // last frame's weighted input is kept, and transformed when the spectrum
  // is asked for.
  void transformPending() const;

  TFloatArray buffer_;
  int bufferPos_ = 0;
  int frameSize_ = 4096;
  TCustomWindowing* win_ = nullptr;
  mutable std::vector<double> lastFrame_;
  mutable TComplexArray dataComplex_, dataComplexRes_;
  mutable FFTPlan plan_;
  // A frame waits in dataComplex_: its bins (FrameSize / 2 for real input,
  // FrameSize for complex) and the gain that corrects its window.
  mutable bool pending_ = false;
  int pendingBins_ = 0;
  float pendingGain_ = 1.0f;
};

}  // namespace zk
