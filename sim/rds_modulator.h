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
  // Sum of symbols[m] x s(frac + kSpan - m) for m = 0 .. kTerms - 1, i.e. the
  // baseband at fraction frac of bit k when symbols[m] is the symbol of bit
  // k - kSpan + m. Linear interpolation in a fine table: the hot path.
  double sum(const double* symbols, double frac) const;
  // Largest |sum of symbols| any bit pattern can reach; RDS amplitudes are
  // given against it so an injection of x means peak subcarrier level x.
  double peak() const { return peak_; }

 private:
  RdsSymbolShape();
  static constexpr int kPerBit = 128;
  static constexpr int kFinePerBit = 1024;
  std::vector<double> table_;  // s at tau = -kSpan + i / kPerBit
  std::vector<double> fine_;   // the same at kFinePerBit points per bit
  std::vector<double> fineStep_;  // fine_[i + 1] - fine_[i]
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

// The symbol shape's weights at every sample of one cycle of a sample rate:
// at n x 1187.5 / rate bits the sample positions within the bits repeat
// every few bits (19 at 650 and at 192 kHz), so the weights of the kTerms
// neighbouring symbols are worked out once per position, exactly from the
// shape, and the baseband of a sample is a plain weighted sum. Shared by all
// basebands of one rate.
class RdsPhaseTable {
 public:
  // The table of a rate; nullptr when its cycle is too long to tabulate.
  static const RdsPhaseTable* forRate(uint32_t sampleRate);
  int64_t cycleSamples() const { return cycle_; }
  // The weight of neighbour m (0 .. kTerms - 1) for every position of the
  // cycle, already divided by the shape's peak: weights(m)[c]. Stored by
  // neighbour, so the samples of one bit, which share their neighbours,
  // are summed side by side.
  const double* weights(int m) const { return weights_.data() + static_cast<size_t>(m) * static_cast<size_t>(cycle_); }
  // Samples c .. c + count - 1 of the cycle (all within it) for the
  // neighbours' symbols window[0 .. kTerms): each the sum of
  // window[m] x weights(m)[c] over m in ascending order.
  void sum(const double* window, int64_t c, size_t count, double* out) const;
  static constexpr int64_t kMaxCycle = 1 << 14;

 private:
  RdsPhaseTable(uint32_t sampleRate, int64_t cycle);
  int64_t cycle_;
  std::vector<double> weights_;
};

// RDS baseband value sampler at a fixed sample rate. Bit k starts at
// k / 1187.5 s: the bit clock is 57 kHz / 48 and so locked to the pilot.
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
  const RdsPhaseTable* table_;
  uint32_t rate_;
  int64_t windowBit_ = -1;  // bit k whose neighbourhood window_ holds
  double window_[RdsSymbolShape::kTerms] = {};
};

}  // namespace zk::sim
