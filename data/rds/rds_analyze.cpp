/*
 * Keeps reception statistics for a stream and moves them to and from a fixed little-endian record.
 * AnalyzeGroup updates one TRDSAnalyzeData per group: the last blocks and their error levels, a
 * bit error estimate that becomes Ber once enough blocks are gathered, and, for groups without an
 * uncorrectable block, per-kind counts and repetition intervals via MillisecondsBetween. Encode
 * and Decode write and read every field at the header's offsets, so both must change together with
 * those constants.
 */
#include "data/rds/rds_analyze.h"

#include <cmath>
#include <limits>

#include "core/endian.h"

namespace zk::rds {

namespace {

template <typename T, size_t N>
void putArray(uint8_t* p, const std::array<T, N>& a) {
  // Element i goes to p + i * sizeof(T), so each array fills exactly the span the header's
  // static_assert checks reserve.
  for (size_t i = 0; i < N; ++i) writeLE<T>(p + i * sizeof(T), a[i]);
}

template <typename T, size_t N>
void getArray(const uint8_t* p, std::array<T, N>& a) {
  for (size_t i = 0; i < N; ++i) a[i] = readLE<T>(p + i * sizeof(T));
}

}  // namespace

std::array<uint8_t, TRDSAnalyzeData::kSize> TRDSAnalyzeData::Encode() const {
  std::array<uint8_t, kSize> b{};
  uint8_t* p = b.data();
  writeLE<uint32_t>(p, GroupCount);
  writeLE<uint32_t>(p + 4, BlockCount);
  putArray(p + kOffGroups, Groups);
  putArray(p + kOffTimes, Times);
  writeLE<double>(p + kOffLastGroupTime, LastGroupTime);
  putArray(p + kOffTimesPrev, timesPrev);
  putArray(p + kOffTimesDelta, timesDelta);
  putArray(p + kOffTimesPeak, timesPeak);
  putArray(p + kOffTimesMin, timesMin);
  putArray(p + kOffTimesAverage, timesAverage);
  putArray(p + kOffErrorLevels, errorLevels);
  writeLE<uint32_t>(p + kOffBerBits, BerBits);
  writeLE<uint32_t>(p + kOffBerBlocks, BerBlocks);
  writeLE<double>(p + kOffBer, Ber);
  writeLE<uint16_t>(p + kOffBlocks, BlockA);
  writeLE<uint16_t>(p + kOffBlocks + 2, BlockB);
  writeLE<uint16_t>(p + kOffBlocks + 4, BlockC);
  writeLE<uint16_t>(p + kOffBlocks + 6, BlockD);
  p[kOffBlockErrors] = BlockAE;
  p[kOffBlockErrors + 1] = BlockBE;
  p[kOffBlockErrors + 2] = BlockCE;
  p[kOffBlockErrors + 3] = BlockDE;
  writeLE<int32_t>(p + kOffCurBerBits, curBerBits);
  writeLE<int32_t>(p + kOffCurCorrectable, curCorrectableErrors);
  writeLE<int32_t>(p + kOffCurUnCor, curUnCorErrors);
  p[kOffCurGroupVer] = curGroupVer;
  p[kOffCurGroupNum] = curGroupNum;
  return b;
}

bool TRDSAnalyzeData::Decode(std::span<const uint8_t> payload, TRDSAnalyzeData& r) {
  if (payload.size() < kSize) return false;
  const uint8_t* p = payload.data();
  // All fields are read into x first, and r is assigned once at the end.
  TRDSAnalyzeData x;
  x.GroupCount = readLE<uint32_t>(p);
  x.BlockCount = readLE<uint32_t>(p + 4);
  getArray(p + kOffGroups, x.Groups);
  getArray(p + kOffTimes, x.Times);
  x.LastGroupTime = readLE<double>(p + kOffLastGroupTime);
  getArray(p + kOffTimesPrev, x.timesPrev);
  getArray(p + kOffTimesDelta, x.timesDelta);
  getArray(p + kOffTimesPeak, x.timesPeak);
  getArray(p + kOffTimesMin, x.timesMin);
  getArray(p + kOffTimesAverage, x.timesAverage);
  getArray(p + kOffErrorLevels, x.errorLevels);
  x.BerBits = readLE<uint32_t>(p + kOffBerBits);
  x.BerBlocks = readLE<uint32_t>(p + kOffBerBlocks);
  x.Ber = readLE<double>(p + kOffBer);
  x.BlockA = readLE<uint16_t>(p + kOffBlocks);
  x.BlockB = readLE<uint16_t>(p + kOffBlocks + 2);
  x.BlockC = readLE<uint16_t>(p + kOffBlocks + 4);
  x.BlockD = readLE<uint16_t>(p + kOffBlocks + 6);
  x.BlockAE = p[kOffBlockErrors];
  x.BlockBE = p[kOffBlockErrors + 1];
  x.BlockCE = p[kOffBlockErrors + 2];
  x.BlockDE = p[kOffBlockErrors + 3];
  x.curBerBits = readLE<int32_t>(p + kOffCurBerBits);
  x.curCorrectableErrors = readLE<int32_t>(p + kOffCurCorrectable);
  x.curUnCorErrors = readLE<int32_t>(p + kOffCurUnCor);
  x.curGroupVer = p[kOffCurGroupVer];
  x.curGroupNum = p[kOffCurGroupNum];
  r = x;
  return true;
}

int32_t MillisecondsBetween(double a, double b) {
  // Each time to whole milliseconds first, so that 88 ms steps stored as
  // fractions of a day do not come out as 87.
  const double ma = std::round(a * 86400000.0), mb = std::round(b * 86400000.0);
  const double d = std::fabs(ma - mb);
  // The negated test also catches NaN. It returns INT32_MAX for NaN and for gaps of about 24.8
  // days or more.
  if (!(d < static_cast<double>(std::numeric_limits<int32_t>::max()))) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(d);
}

bool AnalyzeGroup(TRDSAnalyzeData& r, const RDSGroupInput& g, double dt) {
  uint8_t lv[4];
  // Levels are clamped first because errorLevels has four slots and the switch below knows only 1
  // to 3.
  for (int i = 0; i < 4; ++i) lv[i] = g.Levels[i] > 3 ? 3 : g.Levels[i];
  r.BlockA = g.Blocks[0];
  r.BlockB = g.Blocks[1];
  r.BlockC = g.Blocks[2];
  r.BlockD = g.Blocks[3];
  r.BlockAE = lv[0];
  r.BlockBE = lv[1];
  r.BlockCE = lv[2];
  r.BlockDE = lv[3];
  // Zero groups are counted here too, before the IsZero check.
  for (uint8_t l : lv) ++r.errorLevels[l];
  r.BlockCount += 4;

  r.curBerBits = r.curCorrectableErrors = r.curUnCorErrors = 0;
  for (uint8_t l : lv) {
    switch (l) {
      // Estimated bit errors per block: 0 for level 0, 2 for level 1, 5 for level 2, 13 for level
      // 3, which is also the uncorrectable count.
      case 1: ++r.curCorrectableErrors; r.curBerBits += 2; break;
      case 2: ++r.curCorrectableErrors; r.curBerBits += 5; break;
      case 3: ++r.curUnCorErrors; r.curBerBits += 13; break;
      default: break;
    }
  }
  r.BerBits += static_cast<uint32_t>(r.curBerBits);

  // A zero group discards the bits just added, restarts the window and leaves group counts and
  // timing untouched.
  if (g.IsZero()) {
    r.Ber = 1;
    r.BerBlocks = 0;
    r.BerBits = 0;
    return false;
  }

  r.BerBlocks += 4;
  // With 4 blocks per group the window closes after 12 groups, at 48 blocks, at 26 bits per block.
  // Example: one level-1 block in each of 12 groups gives 24 / (48 * 26), about 0.019.
  if (r.BerBlocks >= 45) {
    r.Ber = static_cast<double>(r.BerBits) / (static_cast<double>(r.BerBlocks) * 26.0);
    r.BerBits = 0;
    r.BerBlocks = 0;
  }
  // Block B bits 15-12 are the group type and bit 11 the version. Example: 0x2800 gives type 2,
  // version 1, index 18.
  r.curGroupVer = static_cast<uint8_t>((g.Blocks[1] >> 11) & 1);
  r.curGroupNum = static_cast<uint8_t>(g.Blocks[1] >> 12);

  // Only groups with every block at most at level 2 count and set interval timing.
  if (r.curUnCorErrors == 0) {
    const size_t k = r.curGroupVer * 16u + r.curGroupNum;
    ++r.GroupCount;
    ++r.Groups[k];
    r.timesPrev[k] = r.Times[k];
    r.Times[k] = dt;
    // The first group of a kind has timesPrev 0, so its delta keeps its old value, 0 at start.
    if (r.timesPrev[k] != 0) r.timesDelta[k] = MillisecondsBetween(r.Times[k], r.timesPrev[k]);
    // Running sum; wraps like the 32-bit field it is stored in.
    r.timesAverage[k] = static_cast<int32_t>(static_cast<uint32_t>(r.timesAverage[k]) +
                                             static_cast<uint32_t>(r.timesDelta[k]));
    if (r.timesDelta[k] > r.timesPeak[k]) r.timesPeak[k] = r.timesDelta[k];
    // timesMin starts from the second group's delta, the first real interval, and then only falls
    // to smaller positive deltas.
    if (r.Groups[k] == 2) r.timesMin[k] = r.timesDelta[k];
    if (r.timesDelta[k] > 0 && r.timesDelta[k] < r.timesMin[k]) r.timesMin[k] = r.timesDelta[k];
  }
  return true;
}

}  // namespace zk::rds
