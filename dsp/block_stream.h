#pragma once
// RDS block synchroniser: finds the 26-bit block boundaries in the bit stream
// by the offset words, corrects bursts of up to two bits, assembles groups of
// four blocks and queues each finished group. Runs on the thread that feeds
// the engine; the owner empties the queue after every block of samples.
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
  static constexpr int kTableSize = 52;
  static constexpr uint8_t kMissing = 255;
  static constexpr uint8_t kMissingAtStart = 3;  // first group only

  TBlockStreamD();

  // Clocks one bit (0 or 1) in.
  void ProcessNewRdsBit(int bit);
  // The same with the reliability of the channel symbol the bit was decoded
  // from (the magnitude of its decision sample): a correction is then refused
  // where another symbol of the word was decided far less surely than the
  // one it blames.
  void ProcessNewRdsBit(int bit, float reliability);

  // Finished groups, oldest first.
  const std::vector<TRDSGroup>& Groups() const { return FGroups; }
  void FlushGroups() { FGroups.clear(); }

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

  // Corrects a 26-bit word against the expected offset with the single-bit
  // and two-bit burst table; returns the word unchanged when nothing fits.
  uint32_t correct(uint32_t w, EOffset expected) const;

  // Whether a correction pattern (the bits a correction flips) can come
  // from a single wrong channel bit.
  static bool plausibleCorrection(uint32_t pattern);
  // The channel symbol a plausible correction pattern blames, counted back
  // from the newest bit (the one after the word): 1 for the word's last bit
  // alone, 27 for its first bit alone, 2..26 for a burst.
  static int blamedSymbol(uint32_t pattern);
  // Whether the word just checked can blame symbol `back` (1..27 back):
  // false when another of its symbols was decided far less surely (below
  // kDoubtShare of the blamed one's reliability). True when the bits came
  // without reliabilities.
  bool trustedSymbol(int back) const;
  static constexpr int kWordSymbols = 27;
  static constexpr float kDoubtShare = 0.4f;
  // Turns the corrections of a finished group into lost blocks where they
  // cannot be trusted; false when no block of the group is left to send.
  static bool refuseDoubtfulCorrections(TRDSGroup& g);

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
  // negative where none was given.
  std::array<float, 32> reliability_{};
  std::array<int32_t, kWindow> block_error_sum_{};
  int32_t block_error_sum_idx = 0;
  std::array<uint32_t, kTableSize> lookup_table_a{};    // syndromes
  std::array<uint32_t, kTableSize> lookup_table_err{};  // error patterns
  std::vector<TRDSGroup> FGroups;
  TRDSGroup Group{};
  int32_t FERR_BLOCKS = 45;
};

}  // namespace zk
