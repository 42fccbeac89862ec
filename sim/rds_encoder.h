#pragma once
// RDS group encoder: turns a station's parameters into a repeating sequence
// of groups (0A, 1A, 2A, 4A, 3A + 11A RadioText Plus, 3A + 8A traffic
// messages) and each group into 104 bits of four 26-bit blocks: 16
// information bits followed by the checkword of g(x) = x^10 + x^8 + x^7 +
// x^5 + x^4 + x^3 + 1 plus the block's offset word.
#include <array>
#include <cstdint>
#include <string>

#include "sim/station.h"

namespace zk::sim {

enum class RdsOffset : uint8_t { A, B, C, Cprime, D };

// 10-bit offset words added to the checkwords.
constexpr uint16_t rdsOffsetWord(RdsOffset o) {
  switch (o) {
    case RdsOffset::A: return 0x0FC;
    case RdsOffset::B: return 0x198;
    case RdsOffset::C: return 0x168;
    case RdsOffset::Cprime: return 0x350;
    case RdsOffset::D: return 0x1B4;
  }
  return 0;
}

// Remainder of info(x) * x^10 divided by g(x).
uint16_t rdsCrc10(uint16_t info);
// The 26-bit block, information word in bits 25-10, checkword + offset in 9-0.
uint32_t rdsEncodeBlock(uint16_t info, RdsOffset offset);

// Group type code as used in block 2 bits 15-11: type * 2 + version (A = 0).
constexpr uint8_t rdsGroupCode(int type, bool versionB = false) {
  return static_cast<uint8_t>(type * 2 + (versionB ? 1 : 0));
}

constexpr uint16_t kAidRtPlus = 0x4BD7;
constexpr uint16_t kAidTmc = 0xCD46;

struct RdsGroup {
  std::array<uint16_t, 4> blocks{};
  std::array<RdsOffset, 4> offsets{RdsOffset::A, RdsOffset::B, RdsOffset::C, RdsOffset::D};
  uint8_t groupCode() const { return static_cast<uint8_t>(blocks[1] >> 11); }
};

// The encoded 26-bit blocks of a group in transmission order.
std::array<uint32_t, 4> rdsEncodeGroup(const RdsGroup& g);

// Modified Julian Day of a civil date (proleptic Gregorian).
int64_t rdsModifiedJulianDay(int year, int month, int day);

// Produces groups in a fixed cycle. Each call of next() is told where in the
// bit stream the group starts so clock-time groups go out at minute edges.
class RdsGroupEncoder {
 public:
  explicit RdsGroupEncoder(StationParams station);

  const StationParams& station() const { return station_; }
  // A new radiotext flips the A/B flag, as receivers expect for a new text.
  void setRadioText(const std::string& rt);

  // The next group to transmit; startBit is the index of its first bit since
  // signal time 0 (1187.5 bits per second).
  RdsGroup next(int64_t startBit);

  // Builders of the single group kinds (also used by tests).
  // afPair selects the pair of the method-A list (224 + N, AF1, ...).
  RdsGroup group0A(int segment, int afPair) const;
  RdsGroup group1A(int variant) const;
  RdsGroup group2A(int segment) const;
  RdsGroup group4A(int64_t utcSeconds) const;
  RdsGroup group3A(uint8_t appGroupCode, uint16_t message, uint16_t aid) const;
  RdsGroup group11A() const;
  RdsGroup group8A() const;
  uint16_t tmcSystemMessage(int variant) const;
  // Segments needed for the current radiotext (0 when it is empty).
  int radioTextSegments() const;

 private:
  void loadRadioText(const std::string& rt);
  // Moves to the programme item on air at startBit.
  void followItems(int64_t startBit);
  uint16_t blockB(uint8_t groupCode, uint8_t low5) const;
  uint8_t afListCode(size_t index) const;
  int afPairs() const;

  StationParams station_;
  std::string rt_;           // padded, with the 0x0D end marker when short
  int psSegment_ = 0;
  int rtSegment_ = 0;
  int afPair_ = 0;
  int slot_ = 0;
  int variant1A_ = 0;
  int variant3A_ = 0;
  int tmcVariant_ = 0;
  int64_t lastClockMinute_ = INT64_MIN;
  int64_t itemNumber_ = 0;  // items started since signal time 0
};

}  // namespace zk::sim
