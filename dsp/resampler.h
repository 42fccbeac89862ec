#pragma once
// One resampling stream: the only code that knows the resampling library
// (libsoxr). Interleaved float32 frames go in block by block; the stream's
// history carries over from block to block.
//
// Two kinds:
//   - fixed ratio (the MPX input, 192 -> 162.5 kHz): the high-quality
//     converter, which works in internal blocks and so gives its output in
//     bursts. A reserve of silence at the start evens that out: every call
//     gives out just the frames that the input so far makes due, the same
//     count per block as a converter without bursts, at a constant delay.
//     A call with another ratio starts a fresh converter.
//   - variable ratio (the audio output, whose ratio is nudged every block):
//     the variable-rate converter; a new ratio is glided into over the block.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct soxr;

namespace zk {

struct TSRCStream {
  enum Kind : uint8_t { kFixedRatio, kVariableRatio };
  // Ratios (output rate / input rate) the stream converts.
  static constexpr double kMinRatio = 1.0 / 256.0;
  static constexpr double kMaxRatio = 256.0;
  // Frames of silence the fixed-ratio stream starts with; larger than the
  // converter's largest burst on 10 ms blocks (about 330 frames).
  static constexpr int32_t kReserveFrames = 512;

  explicit TSRCStream(Kind kind = kFixedRatio) : kind_(kind) {}
  TSRCStream(const TSRCStream&) = delete;
  TSRCStream& operator=(const TSRCStream&) = delete;
  ~TSRCStream();

  soxr* State = nullptr;  // the converter; none until the first block
  int Channels = 0;

  // Frees the converter; the next call creates a fresh one.
  void reset();
  Kind kind() const { return kind_; }

  // Converts `frames` frames of `channels` interleaved samples by `ratio`.
  // On success the converted frames are at output() until the next call; on
  // failure there are none, the converter is freed, and `error` tells why.
  bool process(const float* in, int64_t frames, int channels, double ratio, std::string& error);
  const float* output() const { return out_.data(); }
  int64_t outputFrames() const { return outFrames_; }

 private:
  bool create(int channels, double ratio, std::string& error);
  // Runs the converter over the whole input, appending to out_ from frame `at`.
  bool run(const float* in, int64_t frames, int64_t at, std::string& error);

  Kind kind_;
  double ratio_ = 0.0;          // the ratio of the converter (fixed) or the latest (variable)
  int64_t framesIn_ = 0;        // fixed: input since the converter was made
  int64_t framesOut_ = 0;       // fixed: output given out since then
  std::vector<float> out_;      // converted frames; fixed: the undelivered ones first
  int64_t outFrames_ = 0;       // frames of out_ given out by the latest call
  int64_t pendingFrames_ = 0;   // fixed: frames in out_, given out or not
  int64_t givenFrames_ = 0;     // fixed: the front frames of out_ the latest call gave out
};

}  // namespace zk
