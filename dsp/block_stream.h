#pragma once
// RDS block synchroniser: finds the 26-bit block boundaries in the bit stream
// by the offset words, corrects errored blocks by the reliability of the
// decisions their bits came from (the likeliest set of wrong channel
// symbols, when it is likely enough), assembles groups of four blocks and
// queues each finished group. Runs on the thread that feeds the engine; the
// owner empties the queue after every block of samples.
#include <array>
#include <cstdint>
#include <vector>

#include "dsp/rds_group.h"

namespace zk {

enum EOffset : uint8_t {
  ofsOFFSET_A = 0,
  ofsOFFSET_B,
  ofsOFFSET_C,
  ofsOFFSET_C_PRIME,
  ofsOFFSET_D,
  ofsOFFSET_INVALID
};

namespace rdsblock {
// Syndromes of the offset words.
inline constexpr uint16_t kSyndromeA = 0x3D8;
inline constexpr uint16_t kSyndromeB = 0x3D4;
inline constexpr uint16_t kSyndromeC = 0x25C;
inline constexpr uint16_t kSyndromeCPrime = 0x3CC;
inline constexpr uint16_t kSyndromeD = 0x258;

// The 10-bit syndrome of the low 26 bits of w (bit 25 received first).
uint16_t syndrome(uint32_t w);
// The offset whose syndrome w has, else ofsOFFSET_INVALID.
EOffset offsetOf(uint32_t w);
uint16_t offsetSyndrome(EOffset o);
// Group position of a block (0..3); C and C' share position 2.
int position(EOffset o);
EOffset nextExpected(EOffset o);
}  // namespace rdsblock

class TBlockStreamD {
 public:
  static constexpr int kWindow = 50;
  static constexpr uint8_t kMissing = 255;
  static constexpr uint8_t kMissingAtStart = 3;  // first group only

  TBlockStreamD();

  // Clocks one bit (0 or 1) in, with the reliability of the channel symbol
  // it was decoded from (the magnitude of its decision sample, >= 0):
  // corrections weigh the symbols of a word by it.
  void ProcessNewRdsBit(int bit, float reliability);
  // The same with the size of the decision's quadrature component (the
  // part of the sample across the data, which only noise makes, >= 0): it
  // shows where the noise is louder than usual, as in a burst of
  // interference, even where the decision itself looks sure.
  void ProcessNewRdsBit(int bit, float reliability, float quadrature);
  // A bit whose decision sample is not known: its symbol counts as erased
  // (it may be blamed freely). Bits given this way alone never show the
  // signal's amplitude, so their words are not corrected.
  void ProcessNewRdsBit(int bit);

  // Where in the stream the bits clocked in from now on were taken (the
  // engine's MpxSamples count); a group is queued with the place of the bit
  // it was judged on, one after its last. -1 (the start) when the feeder
  // does not say.
  void SetStreamPosition(int64_t samples) { position_ = samples; }

  // Finished groups, oldest first, and beside them where each ended in the
  // stream (the bit after its last; -1 where not known).
  const std::vector<TRDSGroup>& Groups() const { return FGroups; }
  const std::vector<int64_t>& GroupPositions() const { return FPositions; }
  void FlushGroups() {
    FGroups.clear();
    FPositions.clear();
  }

  // Back to searching: empty queue, no sync, counters and error window zero,
  // the group under assembly cleared so that nothing of the previous signal
  // is glued into the next one's first group.
  void Reset();

  int32_t ErrBlocks() const { return FERR_BLOCKS; }
  void setErrBlocks(int32_t n) { FERR_BLOCKS = n; }

  bool inSync() const { return is_in_sync_; }
  // The latest 32 bits clocked in, the newest in bit 0.
  uint32_t inputRegister() const { return input_register_; }
  const TRDSGroup& pendingGroup() const { return Group; }
  // Errored blocks among the last kWindow.
  int errorWindowSum() const;

  // Turns the corrections of a finished group into lost blocks where they
  // cannot be trusted; false when no block of the group is left to send.
  static bool refuseDoubtfulCorrections(TRDSGroup& g);

  // Errored words are corrected by their channel symbols: every set of up
  // to kMaxWrongSymbols wrong symbols among the 27 a word depends on that
  // brings it to the expected offset is weighed by how likely those
  // decisions were wrong, against the noise around each symbol. The
  // likeliest set is taken when it holds at least kMinPosterior of the
  // weight of them all and is likely in itself: it also outweighs a word
  // that is not the sent one at all (kGarbageOdds against a clean word,
  // landing on the word's syndrome once in 1024), or no more than
  // kMaxCheaperSets sets of any syndrome cost as little. Before
  // kMinDecisions decisions have shown the signal's amplitude and noise, no
  // word is corrected.
  static constexpr int kWordSymbols = 27;
  static constexpr int kMaxWrongSymbols = 5;
  static constexpr double kMinPosterior = 0.995;
  static constexpr int32_t kMinDecisions = 256;
  static constexpr double kGarbageOdds = 1e-4;
  static constexpr int kMaxCheaperSets = 8;
  // The noise around a symbol: the squared quadrature components and the
  // residuals of the decisions against the amplitude over kNoiseReach
  // symbols either side, against their usual mean. Above kBurstNoise the
  // symbol lies in a burst and that mean is its noise. A decision beyond
  // the signal's range by kOutlierSigmas enters the signal's moments cut to
  // that edge.
  static constexpr int kNoiseReach = 2;
  static constexpr double kBurstNoise = 3.0;
  static constexpr double kOutlierSigmas = 5.0;
  // A symbol whose decision is unknown, or weighs less than kErasedCost in a
  // burst, is erased; a span of more than kMaxErasedSpan erased symbols
  // (kMaxErasedSpan + 1 bits, the longest burst the code corrects) leaves
  // the word uncorrectable.
  static constexpr double kErasedCost = 0.3;
  static constexpr int kMaxErasedSpan = 4;

 private:
  bool is_in_sync_ = false;
  uint32_t input_register_ = 0;
  int32_t left_to_read_ = 0;
  int32_t bitcount_ = 0;
  int32_t prevbitcount_ = 0;
  EOffset received_offset_ = ofsOFFSET_A;
  EOffset expected_offset_ = ofsOFFSET_A;
  EOffset prevsync_ = ofsOFFSET_A;
  // Reliability of the latest channel symbols, indexed by the bit count;
  // negative where none was given (an erased symbol).
  std::array<float, 32> reliability_{};
  std::array<float, 32> quadrature_{};  // negative where none was given
  float reliabilityBack(int r) const {
    return reliability_[(static_cast<uint32_t>(bitcount_) - static_cast<uint32_t>(r)) % reliability_.size()];
  }
  float quadratureBack(int r) const {
    return quadrature_[(static_cast<uint32_t>(bitcount_) - static_cast<uint32_t>(r)) % quadrature_.size()];
  }
  // The soft-decision search on the word just checked: the bits to flip
  // (0 when no set is sure enough), whether they blame its last symbol
  // (the next word's first bit then is wrong too), and whether one wrong
  // symbol alone would have explained the syndrome.
  struct SoftFix {
    uint32_t pattern = 0;
    bool flipsLast = false;
    bool singleFits = false;
  };
  SoftFix softCorrect(uint32_t w, EOffset expected) const;
  // The amplitude of the decision samples and the variance of their
  // noise, from the running moments; not known while the moments say
  // nothing sensible.
  struct SignalLevel {
    double amp = 0, s2 = 0;
    bool known = false;
  };
  SignalLevel level() const;
  // The cost of calling each symbol of the word wrong (1..kWordSymbols,
  // 0 for an erased one) against the noise around it; false when the
  // word's erased symbols span more than the code can place.
  bool symbolCosts(const SignalLevel& l, std::array<double, kWordSymbols + 1>& cost) const;
  // How many sets of up to kMaxWrongSymbols of the first `symbols` symbols
  // cost no more than `limit`, counted up to kMaxCheaperSets + 1.
  static int setsCostingAtMost(const std::array<double, kWordSymbols + 1>& cost, int symbols, double limit);
  // Running second and fourth moments of the decision samples over about
  // the last 1000 decisions: the signal's amplitude and noise follow. The
  // mean square of the quadrature components over as many: the noise.
  double m2_ = 0, m4_ = 0;
  int32_t decisions_ = 0;
  double q2_ = 0;
  int32_t quadratures_ = 0;
  // The last correction blamed the symbol the next word starts with.
  bool flipNextFirst_ = false;
  // The previous word went out, so the symbol before this word is settled.
  bool prevAccepted_ = false;
  std::array<int32_t, kWindow> block_error_sum_{};
  int32_t block_error_sum_idx = 0;
  std::vector<TRDSGroup> FGroups;
  std::vector<int64_t> FPositions;
  int64_t position_ = -1;
  void queue(const TRDSGroup& g) {
    FGroups.push_back(g);
    FPositions.push_back(position_);
  }
  TRDSGroup Group{};
  int32_t FERR_BLOCKS = 45;
};

}  // namespace zk
