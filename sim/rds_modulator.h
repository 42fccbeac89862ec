#pragma once
// RDS baseband: differentially coded biphase symbols at 1187.5 bit/s with the
// transmitter half of the cosine-shaped data-channel spectrum. The waveform is
// evaluated in continuous time (a bit lasts 547.37 samples at 650 kHz, so no
// integer samples-per-bit scheme would do).
#include <cstdint>
#include <deque>
#include <vector>

#include "sim/rds_encoder.h"

namespace zk::sim {

constexpr double kRdsBitRate = 1187.5;  // 57 kHz / 48

// The shaped biphase symbol s(tau), tau in bit periods from the start of the
// bit: the impulse pair +d(tau - 1/4) - d(tau - 3/4) filtered by the
// transmitter's data-shaping filter sqrt(cos(pi f td / 4)) for f < 2/td.
class RdsSymbolShape {
 public:
  static const RdsSymbolShape& instance();
  // Symbol value; zero outside the support.
  double operator()(double tau) const;
  // The support is [-span, span + 1] bit periods around the bit.
  static constexpr int kSpan = 8;
  static constexpr int kTerms = 2 * kSpan + 1;
  // Grid points of the symbol, kPerBit a bit: point i is the value at tau =
  // -kSpan + i / kPerBit; operator() interpolates between them (Catmull-Rom
  // through four neighbours). Points 0 .. (2 kSpan + 1) kPerBit + 3 exist,
  // the last three being 0.
  static constexpr int kPerBit = 128;
  const double* gridPoints() const { return table_.data(); }
  // The interpolation between grid values p0 .. p3 at f in [0, 1) from p1.
  static double interpolate(double p0, double p1, double p2, double p3, double f) {
    return p1 + 0.5 * f * (p2 - p0 + f * (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3 + f * (3.0 * (p1 - p2) + p3 - p0)));
  }
  // Largest |sum of symbols| any bit pattern can reach; RDS amplitudes are
  // given against it so an injection of x means peak subcarrier level x.
  double peak() const { return peak_; }

 private:
  RdsSymbolShape();
  std::vector<double> table_;  // s at tau = -kSpan + i / kPerBit
  double peak_ = 1.0;
};

// One sent group and the bit index its first bit starts at.
struct SentRdsGroup {
  RdsGroup group;
  int64_t startBit = 0;
};

// Differentially encoded symbol stream fed by a group encoder.
class RdsSymbolStream {
 public:
  explicit RdsSymbolStream(RdsGroupEncoder encoder);

  // +1 or -1: the differentially coded symbol of bit k (k >= 0); bits before
  // the stream starts are silent (0).
  int symbol(int64_t k);
  // Forget bits before k (they will not be asked for again).
  void discardBefore(int64_t k);
  // Groups whose last bit ends at or before bit k, oldest first; each is
  // returned once. Uncollected groups beyond kMaxPendingGroups are dropped,
  // oldest first, so a caller that never asks does not grow memory.
  std::vector<SentRdsGroup> takeGroupsCompleteBy(int64_t k);

  RdsGroupEncoder& encoder() { return encoder_; }
  static constexpr size_t kMaxPendingGroups = 1024;

 private:
  void appendGroup();

  RdsGroupEncoder encoder_;
  std::deque<int8_t> symbols_;
  int64_t firstBit_ = 0;  // bit index of symbols_.front()
  int lastCoded_ = 0;     // previous differentially coded bit (0/1)
  std::deque<SentRdsGroup> pending_;
};

// RDS baseband value sampler at a fixed sample rate. Bit k starts at
// k / 1187.5 s: the bit clock is 57 kHz / 48 and so locked to the pilot.
//
// Within one bit every sample has the same neighbouring symbols, and the
// shape is interpolated from its grid at the same fraction for each of them
// (they lie whole bits apart). So the neighbours' grid values are summed
// once per bit into one waveform over the bit's grid points, and each
// sample interpolates that: a few operations a sample, whatever the rate.
class RdsBaseband {
 public:
  RdsBaseband(RdsGroupEncoder encoder, uint32_t sampleRate);
  // Baseband value (peak of any pattern = 1) at sample index n.
  double at(int64_t n);
  // The values of samples n0 .. n0 + count - 1, the same as at() gives.
  void fill(int64_t n0, size_t count, double* out);
  std::vector<SentRdsGroup> takeSentGroups(int64_t uptoSample);
  RdsSymbolStream& stream() { return stream_; }

 private:
  void moveWindow(int64_t k);

  RdsSymbolStream stream_;
  const RdsSymbolShape& shape_;
  uint32_t rate_;
  int64_t windowBit_ = -1;  // bit k whose neighbourhood bitWave_ holds
  // Sum over the neighbours of symbol x shape at grid points -1 ..
  // kPerBit + 1 of the bit (index + 1), already divided by the peak.
  double bitWave_[RdsSymbolShape::kPerBit + 3] = {};
};

}  // namespace zk::sim
