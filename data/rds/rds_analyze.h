#pragma once
// Reception statistics of an RDS stream: group counts per kind, repetition
// intervals, error levels and the estimated bit error rate. Published raw
// (1226 bytes, little-endian) with every group.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "data/rds/rds_group_input.h"

namespace zk::rds {

// Arrays by group kind are indexed by version * 16 + type (0 = 0A ... 31 = 15B).
struct TRDSAnalyzeData {
  uint32_t GroupCount = 0;  // groups without a block at level 3
  uint32_t BlockCount = 0;  // blocks received, 4 per group including zero groups
  std::array<uint32_t, 32> Groups{};
  std::array<double, 32> Times{};      // input time of the latest group of the kind
  double LastGroupTime = 0;            // kept for the layout; nothing writes it
  std::array<double, 32> timesPrev{};  // the group of the kind before the latest
  std::array<int32_t, 32> timesDelta{};
  std::array<int32_t, 32> timesPeak{};
  std::array<int32_t, 32> timesMin{};
  std::array<int32_t, 32> timesAverage{};  // running sum of timesDelta
  std::array<uint32_t, 4> errorLevels{};
  uint32_t BerBits = 0;
  uint32_t BerBlocks = 0;
  double Ber = 0;
  uint16_t BlockA = 0, BlockB = 0, BlockC = 0, BlockD = 0;
  uint8_t BlockAE = 0, BlockBE = 0, BlockCE = 0, BlockDE = 0;
  int32_t curBerBits = 0;
  int32_t curCorrectableErrors = 0;
  int32_t curUnCorErrors = 0;
  uint8_t curGroupVer = 0;
  uint8_t curGroupNum = 0;

  static constexpr size_t kSize = 1226;
  static constexpr size_t kOffGroups = 8, kOffTimes = 136, kOffLastGroupTime = 392, kOffTimesPrev = 400,
                          kOffTimesDelta = 656, kOffTimesPeak = 784, kOffTimesMin = 912,
                          kOffTimesAverage = 1040, kOffErrorLevels = 1168, kOffBerBits = 1184,
                          kOffBerBlocks = 1188, kOffBer = 1192, kOffBlocks = 1200, kOffBlockErrors = 1208,
                          kOffCurBerBits = 1212, kOffCurCorrectable = 1216, kOffCurUnCor = 1220,
                          kOffCurGroupVer = 1224, kOffCurGroupNum = 1225;
  static_assert(kOffTimes == kOffGroups + 32 * 4 && kOffLastGroupTime == kOffTimes + 32 * 8 &&
                kOffTimesPrev == kOffLastGroupTime + 8 && kOffTimesDelta == kOffTimesPrev + 32 * 8 &&
                kOffTimesPeak == kOffTimesDelta + 128 && kOffTimesMin == kOffTimesPeak + 128 &&
                kOffTimesAverage == kOffTimesMin + 128 && kOffErrorLevels == kOffTimesAverage + 128 &&
                kOffBerBits == kOffErrorLevels + 16 && kOffBer == kOffBerBlocks + 4 &&
                kOffBlocks == kOffBer + 8 && kOffBlockErrors == kOffBlocks + 8 &&
                kOffCurBerBits == kOffBlockErrors + 4 && kOffCurGroupNum + 1 == kSize);

  std::array<uint8_t, kSize> Encode() const;
  // False (r unchanged) unless the payload holds a whole record.
  static bool Decode(std::span<const uint8_t> payload, TRDSAnalyzeData& r);
};

// Applies one group to the statistics. Returns false for a zero group (all
// blocks 0: no RDS), which only resets the bit error window and sets Ber to 1.
// Error levels above 3 count as 3.
bool AnalyzeGroup(TRDSAnalyzeData& r, const RDSGroupInput& g, double dt);

// Whole milliseconds between two date-times (days), never negative.
int32_t MillisecondsBetween(double a, double b);

}  // namespace zk::rds
