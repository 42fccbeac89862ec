/*
 * Gathers samples in a growing float buffer, turns whole frames into windowed, scaled complex
 * input for one FFTPlan, and reports the levels in dB. AddData appends samples. GetData or
 * GetDataComplex takes every whole frame, loads only the last one into dataComplex_ and marks it
 * pending. The transform runs only when LastFrame is read, so frames nobody looks at cost no FFT.
 * SetFrameSize must transform a pending frame before it swaps the plan, because that frame was
 * laid out for the old length.
 */
#include "data/fft/fft_processor.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace zk {

namespace {
float orZero(float v) { return std::isnan(v) ? 0.0f : v; }

// Level in dB of one bin; digital silence is a missing value, not full scale.
double level(TComplex c, float gain) {
  if (c.Re == 0.0f && c.Im == 0.0f) return std::numeric_limits<double>::quiet_NaN();
  const float mag = std::sqrt(c.Re * c.Re + c.Im * c.Im);
  // The window gain scales the magnitude before the logarithm: a 4-point rectangle has gain 0.5,
  // so a magnitude of 2 reads 20 * log10(1) = 0 dB.
  return 20.0 * std::log10(static_cast<double>(mag * gain));
}
}  // namespace

// The vectors and the plan start at 4096 points to match the default frameSize_, so GetData works
// before any SetFrameSize.
TFFTProcessor::TFFTProcessor() : dataComplex_(4096), dataComplexRes_(4096), plan_(4096) {}

// Keeps buffer_'s allocation and only rewinds it; a pending frame is dropped without being
// transformed.
void TFFTProcessor::Clear() {
  bufferPos_ = 0;
  lastFrame_.clear();
  pending_ = false;
}

void TFFTProcessor::transformPending() const {
  if (!pending_) return;
  // Cleared before executing, so later reads return the cached lastFrame_ until GetData marks a
  // new frame.
  pending_ = false;
  plan_.execute(dataComplex_.data(), dataComplexRes_.data());
  lastFrame_.resize(static_cast<size_t>(pendingBins_));
  for (int j = 0; j < pendingBins_; ++j)
    lastFrame_[static_cast<size_t>(j)] = level(dataComplexRes_[static_cast<size_t>(j)], pendingGain_);
}

const std::vector<double>& TFFTProcessor::LastFrame() const {
  transformPending();
  return lastFrame_;
}

void TFFTProcessor::reserveFor(size_t extra) {
  const size_t fs = static_cast<size_t>(frameSize_ > 0 ? frameSize_ : 1);
  // Grows in whole frame-size steps until the free tail can hold extra values. With 4096-point
  // frames, 100 values stored in a 4096-value buffer and 5000 more to add, size goes from 4096 to
  // 8192 and stops there.
  size_t size = buffer_.size();
  while (size - static_cast<size_t>(bufferPos_) < extra) size += fs;
  if (size != buffer_.size()) buffer_.resize(size);
}

void TFFTProcessor::AddData(const TFloatArray& Data) {
  reserveFor(Data.size());
  std::memcpy(buffer_.data() + bufferPos_, Data.data(), Data.size() * sizeof(float));
  bufferPos_ += static_cast<int>(Data.size());
}

void TFFTProcessor::AddData(const std::vector<double>& Data) {
  reserveFor(Data.size());
  for (double v : Data) buffer_[static_cast<size_t>(bufferPos_++)] = static_cast<float>(v);
}

void TFFTProcessor::AddData(const float* Data, int DataSize) {
  if (!Data || DataSize < 4) return;
  // Only whole floats are taken: 10 bytes give 2 values, and the trailing 2 bytes are ignored.
  const size_t n = static_cast<size_t>(DataSize) / 4;
  reserveFor(n);
  std::memcpy(buffer_.data() + bufferPos_, Data, n * sizeof(float));
  bufferPos_ += static_cast<int>(n);
}

void TFFTProcessor::SetFrameSize(int n) {
  if (n <= 0 || n == frameSize_) return;
  // Building the new plan first means an FFTError leaves plan, length and buffers untouched.
  FFTPlan plan(n);  // throws before anything changes
  transformPending();  // the waiting frame has the old length
  plan_ = std::move(plan);
  frameSize_ = n;
  dataComplex_.assign(static_cast<size_t>(n), {});
  dataComplexRes_.assign(static_cast<size_t>(n), {});
  // Keeps the borrowed window's table the same length as the frame; past the table's end GetWin
  // returns 1.
  if (win_) win_->SetNumBins(n);
}

void TFFTProcessor::SetWin(TCustomWindowing* w) {
  win_ = w;
  if (win_) win_->SetNumBins(frameSize_);
}

// Drops the first values and slides the rest to the front; asking for at least everything stored
// just empties the buffer.
void TFFTProcessor::consume(size_t values) {
  const size_t pos = static_cast<size_t>(bufferPos_);
  if (values >= pos) {
    bufferPos_ = 0;
    return;
  }
  std::memmove(buffer_.data(), buffer_.data() + values, (pos - values) * sizeof(float));
  bufferPos_ = static_cast<int>(pos - values);
}

std::vector<double> TFFTProcessor::GetData(bool UpdateResult, float K) {
  const int fs = frameSize_;
  // Whole frames only, and the remainder waits for the next call: 10000 values with 4096-point
  // frames give 2 frames, the last one starting at value 4096, and 1808 values stay.
  const int frames = bufferPos_ / fs;
  if (frames > 0) {
    // Frames before the last would only be overwritten by it.
    const float* src = buffer_.data() + static_cast<size_t>(frames - 1) * static_cast<size_t>(fs);
    // A NaN product becomes 0, so it cannot spread through the transform into every bin.
    for (int i = 0; i < fs; ++i) dataComplex_[static_cast<size_t>(i)] = {orZero(src[i] * winAt(i) * K), 0.0f};
    pending_ = true;
    // The spectrum of real input is symmetric, so only the first half is kept: 2048 bins for 4096
    // points.
    pendingBins_ = fs / 2;
    pendingGain_ = win_ ? win_->Gain() : 1.0f;
  }
  std::vector<double> result;
  if (UpdateResult && frames > 0) result = LastFrame();
  consume(static_cast<size_t>(frames) * static_cast<size_t>(fs));
  return result;
}

std::vector<double> TFFTProcessor::GetDataComplex(bool UpdateResult, float K) {
  const int fs = frameSize_;
  const int frames = bufferPos_ / (2 * fs);
  if (frames > 0) {
    // Frame f starts at value f * fs; only the last one makes the spectrum.
    const float* src = buffer_.data() + static_cast<size_t>(frames - 1) * static_cast<size_t>(fs);
    for (int i = 0; i < fs; ++i) {
      const float w = winAt(i) * K;
      dataComplex_[static_cast<size_t>(i)] = {orZero(src[2 * i] * w), orZero(src[2 * i + 1] * w)};
    }
    pending_ = true;
    pendingBins_ = fs;
    // No window correction is applied to the complex spectrum.
    pendingGain_ = 1.0f;
  }
  std::vector<double> result;
  if (UpdateResult && frames > 0) result = LastFrame();
  consume(static_cast<size_t>(frames) * static_cast<size_t>(fs));
  return result;
}

}  // namespace zk
