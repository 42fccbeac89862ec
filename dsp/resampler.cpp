#include "dsp/resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zk {

namespace {
// The converter's DFT sizes (log2): small ones keep its bursts, and so the
// reserve and the delay, short at the same quality.
constexpr unsigned kMinDftLog2 = 8;
constexpr unsigned kLargeDftLog2 = 10;
}  // namespace

TSRCStream::~TSRCStream() { reset(); }

void TSRCStream::reset() {
  if (State) soxr_delete(State);
  State = nullptr;
  Channels = 0;
  ratio_ = 0.0;
  framesIn_ = framesOut_ = 0;
  outFrames_ = pendingFrames_ = givenFrames_ = 0;
}

bool TSRCStream::create(int channels, double ratio, std::string& error) {
  reset();
  soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  runtime.log2_min_dft_size = kMinDftLog2;
  runtime.log2_large_dft_size = kLargeDftLog2;
  soxr_error_t err = nullptr;
  if (kind_ == kFixedRatio) {
    // 20-bit precision: aliasing and imaging far below 110 dB, a flat passband.
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    State = soxr_create(1.0, ratio, static_cast<unsigned>(channels), &err, nullptr, &quality, &runtime);
  } else {
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, SOXR_VR);
    State = soxr_create(1.0 / ratio, 1.0, static_cast<unsigned>(channels), &err, nullptr, &quality, &runtime);
    if (State && !err) err = soxr_set_io_ratio(State, 1.0 / ratio, 0);
  }
  if (!State || err) {
    error = err ? err : "cannot create the converter";
    reset();
    return false;
  }
  Channels = channels;
  ratio_ = ratio;
  if (kind_ == kFixedRatio) {
    pendingFrames_ = kReserveFrames;
    out_.assign(static_cast<size_t>(kReserveFrames) * channels, 0.0f);
  }
  return true;
}

bool TSRCStream::run(const float* in, int64_t frames, int64_t at, std::string& error) {
  const auto ch = static_cast<size_t>(Channels);
  int64_t used = 0;
  // Room for what this input makes due, and some: the converter keeps what
  // does not fit for the next round.
  const auto room = static_cast<int64_t>(std::ceil(static_cast<double>(frames) * ratio_)) + 64;
  for (int round = 0; round < 64; ++round) {
    if (out_.size() < static_cast<size_t>(at + room) * ch) out_.resize(static_cast<size_t>(at + room) * ch);
    size_t idone = 0, odone = 0;
    const soxr_error_t err = soxr_process(State, in + static_cast<size_t>(used) * ch, static_cast<size_t>(frames - used),
                                          &idone, out_.data() + static_cast<size_t>(at) * ch,
                                          static_cast<size_t>(room), &odone);
    if (err) {
      error = err;
      return false;
    }
    used += static_cast<int64_t>(idone);
    at += static_cast<int64_t>(odone);
    if (used >= frames && odone < static_cast<size_t>(room)) break;
  }
  if (used < frames) {
    error = "the converter stopped taking input";
    return false;
  }
  if (kind_ == kFixedRatio)
    pendingFrames_ = at;
  else
    outFrames_ = at;
  return true;
}

bool TSRCStream::process(const float* in, int64_t frames, int channels, double ratio, std::string& error) {
  outFrames_ = 0;
  if (!(ratio >= kMinRatio && ratio <= kMaxRatio) || channels < 1 || frames < 0) {
    error = "invalid ratio " + std::to_string(ratio);
    reset();
    return false;
  }
  const bool fresh = !State || Channels != channels || (kind_ == kFixedRatio && ratio != ratio_);
  if (fresh && !create(channels, ratio, error)) return false;
  if (kind_ == kVariableRatio) {
    if (ratio != ratio_) {
      // Glide to the new ratio over about this block's output.
      const auto slew = static_cast<size_t>(static_cast<double>(frames) * ratio);
      if (const soxr_error_t err = soxr_set_io_ratio(State, 1.0 / ratio, slew)) {
        error = err;
        reset();
        return false;
      }
      ratio_ = ratio;
    }
    if (!run(in, frames, 0, error)) {
      reset();
      return false;
    }
    return true;
  }
  // The frames the previous call gave out leave the front of the queue.
  if (givenFrames_ > 0) {
    const auto ch = static_cast<size_t>(Channels);
    std::memmove(out_.data(), out_.data() + static_cast<size_t>(givenFrames_) * ch,
                 static_cast<size_t>(pendingFrames_ - givenFrames_) * ch * sizeof(float));
    pendingFrames_ -= givenFrames_;
    givenFrames_ = 0;
  }
  if (!run(in, frames, pendingFrames_, error)) {
    reset();
    return false;
  }
  // Give out what the input so far makes due; the rest waits.
  framesIn_ += frames;
  const auto due = static_cast<int64_t>(std::floor(static_cast<double>(framesIn_) * ratio_));
  givenFrames_ = std::clamp<int64_t>(due - framesOut_, 0, pendingFrames_);
  framesOut_ += givenFrames_;
  outFrames_ = givenFrames_;
  return true;
}

}  // namespace zk
