#pragma once
// One position of a source of stored RDS groups (the raw RDS list of the
// database or a group file): the stored group, or nothing there.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "core/colors.h"
#include "data/rds/rds_group_input.h"

namespace zk::rds {

struct TRdsRecordSlot {
  bool Present = false;  // false: nothing stored at this position
  int32_t ID = 0;
  double DTM = 0;    // days since 1899-12-30
  int32_t FREQ = 0;  // kHz; 1 = the MPX input
  // The raw group's bytes read here: byte 2 bit 1 received, byte 7 the error
  // levels (two bits a block, A highest), bytes 8-15 blocks A-D as 16-bit
  // little-endian words. RawSize counts the bytes that were stored.
  std::array<uint8_t, 16> Raw{};
  uint8_t RawSize = 0;

  // Copies what fits of a stored raw group.
  void SetRaw(std::span<const uint8_t> raw);
};

// The group a slot carries: false unless the slot is present, its raw group
// is whole, marked received and its blocks are not all 0.
bool SlotGroup(const TRdsRecordSlot& s, RDSGroupInput& g);

// The MPX input's frequency code.
inline constexpr int32_t kRdsFreqMPX = 1;

}  // namespace zk::rds

namespace zk::rds {

// "MPX Mode" for the MPX input, else the frequency as "%.2f MHz".
std::string ReplayFreqText(int32_t freqKHz);
// A slot's line in the replay history: "%2d%s:%.4x %.4x %.4x %.4x" (type
// from block B), or "No RDS" when nothing usable was received; empty for an
// empty slot. colour: pale red with an uncorrectable block, pale yellow with
// corrected ones, white otherwise.
std::string ReplayHistoryText(const TRdsRecordSlot& s, TColor& colour);
// Whole milliseconds from a to b (days), negative when b is earlier, held
// within +-kMsBetweenBound (about 35 years).
inline constexpr int64_t kMsBetweenBound = int64_t{1} << 40;
int64_t MsBetween(double a, double b);

}  // namespace zk::rds
