#pragma once
// The audio watermark that the simulated stations broadcast and the stand-in
// detection kit finds. One encoder and one decoder, shared by both sides so
// that they cannot drift apart.
//
// Signal: differential binary phase-shift keying of a 3500 Hz carrier at 100
// bit/s (35 carrier cycles per bit, so every bit starts at a zero of the
// carrier). A 1 bit inverts the carrier's phase, a 0 bit keeps it; the
// inversion is spread over the first eighth of the bit with a raised-cosine
// ramp, so the mark adds no clicks and no wide-band splatter, and survives
// pre-emphasis without spikes. Differential decoding needs no carrier phase,
// which the receiver's filters and resampling shift.
//
// Frames follow each other without gaps, 104 bits (1.04 s) each, most
// significant bit first:
//   sync   32 bits  0x1ACFFC1D
//   type    8 bits  1 static identifier, 2 time stamp, anything else: a type
//                   the kit does not know
//   payload 48 bits static identifier: 32-bit content id, 16 zero bits;
//                   time stamp: 32-bit seconds since 2006-01-01 00:00 (the
//                   reference time of this frame), 16-bit signed offset in s
//   check  16 bits  CRC-16 (CCITT, start 0xFFFF, inverted) of type and payload
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zk::wm {

constexpr double kCarrierHz = 3500.0;
constexpr uint32_t kBitsPerSecond = 100;
constexpr int kSyncBits = 32;
constexpr int kFrameBits = 104;
constexpr uint32_t kSyncWord = 0x1ACFFC1Du;
// Bit integration phases the decoder tries per bit.
constexpr int kPhases = 8;

enum class FrameType : uint8_t { StaticId = 1, TimeStamp = 2, Private = 0x5A };

struct CodeParams {
  FrameType type = FrameType::StaticId;
  uint32_t contentId = 0;
  // Time-stamp frames: seconds since 2006-01-01 00:00 at signal time 0; each
  // frame carries the time at its own start.
  uint32_t startSeconds = 0;
  int16_t offsetSeconds = 0;
  // Private frames: 48 bits of anything.
  uint64_t privatePayload = 0;
  // Inverts the check of every frame: the sync is found, the check fails.
  bool damaged = false;
};

using FrameBitArray = std::array<uint8_t, kFrameBits>;

// The 48-bit payload of frame `index` (0 at signal time 0).
uint64_t PayloadFor(const CodeParams& p, int64_t index);
// The 16-bit check of a type and payload.
uint16_t FrameCheck(uint8_t type, uint64_t payload);
// All bits of frame `index`, one bit per element.
FrameBitArray FrameBitsFor(const CodeParams& p, int64_t index);

// Payload fields.
inline uint32_t PayloadHigh32(uint64_t payload) { return uint32_t(payload >> 16); }
inline int16_t PayloadOffset(uint64_t payload) { return int16_t(uint16_t(payload & 0xFFFF)); }

// The mark as a waveform of peak 1.0, sample by sample from signal time 0.
// Works at any rate that is a multiple of 100 Hz and above 7 kHz.
class Encoder {
 public:
  Encoder(const CodeParams& params, uint32_t sampleRate);
  // Writes the next `count` samples.
  void generate(double* out, size_t count);
  int64_t samplesDone() const { return n_; }

 private:
  CodeParams p_;
  uint32_t spb_;                 // samples per bit
  uint32_t ramp_;                // samples of a phase inversion
  std::vector<double> carrier_;  // one period of sin(carrier)
  std::vector<double> rampTab_;  // 0 -> 1 raised cosine
  size_t carrierAt_ = 0;
  uint32_t posInBit_ = 0;
  int64_t bit_ = -1;             // bit index of the stream
  FrameBitArray frame_{};
  double d_ = 1.0, dPrev_ = 1.0;
  int64_t n_ = 0;
};

struct Detection {
  enum class Kind : uint8_t {
    Frame,      // sync and a good check
    BadCheck,   // sync found, check failed
    NotMarked,  // a stretch without any sync
  };
  Kind kind = Kind::Frame;
  uint8_t type = 0;
  uint64_t payload = 0;
  double correlation = 0.0;  // of the sync, -1..1
  int64_t endFrame = 0;      // audio frames decoded up to the frame's last sample
};

struct DecoderConfig {
  uint32_t sampleRate = 48000;
  // Least normalised sync correlation (0..1) for a frame to be read.
  double threshold = 0.75;
  // Seconds without a sync before "not marked" is reported (once per stretch).
  double unmarkedSeconds = 5.0;
};

// Finds frames in interleaved 16-bit stereo (the mark sits in both channels,
// so their mean is decoded). Allocates nothing while it runs.
class Decoder {
 public:
  // Throws std::invalid_argument for a rate that is not a multiple of 800 Hz
  // or a threshold outside (0, 1].
  explicit Decoder(const DecoderConfig& config);
  void process(const int16_t* interleaved, size_t frames, std::vector<Detection>& out);
  // Forgets everything in flight (after a gap in the audio); the position
  // and the unmarked stretch continue.
  void reset();
  int64_t framesDone() const { return n_; }

 private:
  struct Candidate {
    bool valid = false;
    Detection d;
  };
  void chunkDone(std::vector<Detection>& out);
  void offer(const Detection& d);
  void deliver(const Detection& d, std::vector<Detection>& out);

  DecoderConfig cfg_;
  uint32_t spb_, chunk_;
  std::vector<float> cos_, sin_;
  size_t carrierAt_ = 0;
  uint32_t inChunk_ = 0;
  double zr_ = 0.0, zi_ = 0.0;
  double ringR_[kPhases] = {}, ringI_[kPhases] = {};
  int64_t chunks_ = 0;
  double prevR_[kPhases] = {}, prevI_[kPhases] = {};
  bool havePrev_[kPhases] = {};
  // Per phase: the last kFrameBits differential values and magnitudes.
  float y_[kPhases][kFrameBits] = {}, mag_[kPhases][kFrameBits] = {};
  int head_[kPhases] = {};
  int count_[kPhases] = {};
  Candidate pending_;
  int64_t n_ = 0;
  int64_t sinceMark_ = 0;
  bool unmarkedReported_ = false;
};

}  // namespace zk::wm
