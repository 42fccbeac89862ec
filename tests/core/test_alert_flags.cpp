// Alert flags: the 32-bit word the broadcast carries and the enable rule.
#include <gtest/gtest.h>

#include "core/alert_flags.h"

namespace zk {
namespace {

// AlertFlagMask and a one-flag TAlertFlagSet must give the same bit, so the broadcast word and the
// set share one layout; the listed masks skip bits that belong to flags not listed here.
TEST(AlertFlags, EachFlagIsItsOwnBitOfTheBroadcastWord) {
  struct Case {
    TAlertFlag flag;
    uint32_t mask;
  };
  const Case cases[] = {{afgGlobalDisable, 0x1},
                        {afgModeA, 0x2},
                        {afgModeB, 0x4},
                        {afgFreqChange, 0x8},
                        {afgConfChange, 0x20},
                        {afgBandScanStop, 0x100},
                        {afgFreqSeek, 0x1000},
                        {afgScheduler, 0x8000},
                        {afgSchedulerResume, 0x10000},
                        {afgReplay, 0x100000},
                        {afgReplayStep, 0x800000},
                        {afgPopulateVisuals, 0x1000000},
                        {afgCollectVisuals, 0x2000000},
                        {afgPopulateVisualsGPS, 0x20000000}};
  for (const auto& c : cases) {
    EXPECT_EQ(AlertFlagMask(c.flag), c.mask) << int(c.flag);
    EXPECT_EQ(TAlertFlagSet{c.flag}.bits(), c.mask) << int(c.flag);
  }
  // All 30 flags together fill exactly the low 30 bits.
  TAlertFlagSet all;
  // The loop casts every ordinal below kAlertFlagCount, so 0x3FFFFFFF passes only if each flag
  // owns a distinct bit, with no overlap and no gap.
  for (int i = 0; i < kAlertFlagCount; ++i) all.insert(static_cast<TAlertFlag>(i));
  EXPECT_EQ(all.bits(), 0x3FFFFFFFu);
  // From the table, 0x100 is afgBandScanStop and 0x1 is afgGlobalDisable, so afgBandScan has to be
  // the remaining 0x40 bit.
  EXPECT_EQ(TAlertFlagSet::fromBits(0x141).contains(afgBandScan), true);
}

TEST(AlertFlags, NineFlagsAreHeld) {
  EXPECT_EQ(kHeldAlertFlags.count(), 9);
  // The table gives 0x10000 to afgSchedulerResume, which is absent from this word, so it is not
  // held although afgScheduler (0x8000) is.
  EXPECT_EQ(kHeldAlertFlags.bits(), 0x1u | 0x2 | 0x4 | 0x40 | 0x200 | 0x1000 | 0x8000 | 0x20000 | 0x100000);
  EXPECT_TRUE(IsHeldAlertFlag(afgReplay));
  EXPECT_FALSE(IsHeldAlertFlag(afgReplayStart));
  EXPECT_FALSE(IsHeldAlertFlag(afgSchedulerResume));
}

// resE gives -1 when no deciding flag is present, else 0 or 1 from the deciding flag that comes
// last. A set keeps only bits, so "last" follows the flags' order in the word, not the order
// written: afgFreqSeek (0x1000) comes after afgBandScanStop (0x100) and yields 0.
TEST(AlertFlags, LastDecidingFlagPresentWins) {
  struct Case {
    TAlertFlagSet flags;
    int32_t expected;
  };
  const Case cases[] = {
      {{}, -1},
      {{afgConfChange}, -1},
      {{afgPopulateVisuals, afgReplayStep, afgFreqChange}, -1},
      {{afgGlobalDisable}, 0},
      {{afgGlobalDisable, afgModeA}, 1},
      {{afgModeA, afgModeB}, 0},
      {{afgModeA, afgBandScan}, 0},
      {{afgModeA, afgBandScan, afgBandScanStop}, 1},
      {{afgModeA, afgBandScanStop}, 1},
      {{afgModeA, afgBandAnalyze}, 0},
      {{afgBandAnalyze, afgBandAnalyzeStop}, 1},
      {{afgModeA, afgFreqSeek}, 0},
      {{afgFreqSeek, afgFreqSeekStop}, 1},
      // A stop early in the list does not undo a later running operation.
      {{afgModeA, afgBandScanStop, afgFreqSeek}, 0},
      {{afgBandScanStop, afgBandAnalyze}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(resE(c.flags), c.expected) << std::hex << c.flags.bits();
  // The static_assert proves resE can run at compile time.
  static_assert(resE(TAlertFlagSet{afgGlobalDisable, afgModeA}) == 1);
}

}  // namespace
}  // namespace zk
