// The continuity analysis over stored groups, the replay slot, and the
// texts of the group statistics.
#include <gtest/gtest.h>

#include "core/clock.h"
#include "data/rds/rds_continuity.h"
#include "data/rds/rds_group_stats.h"
#include "data/rds/rds_replay_slot.h"

namespace zk::rds {
namespace {

constexpr double kDay0 = 46000.0;

// A stored slot of group type/version at t ms, with the error levels given.
TRdsRecordSlot slot(int64_t ms, int32_t freq, int type, int ver, uint8_t levels = 0, uint16_t pi = 0xD3C2) {
  TRdsRecordSlot s;
  s.Present = true;
  // DTM counts days, so ms is divided by 86 400 000: 88 ms after kDay0 adds about 1.02e-6 days,
  // and MsBetween turns such differences back into ms.
  s.DTM = kDay0 + static_cast<double>(ms) / 86400000.0;
  s.FREQ = freq;
  std::array<uint8_t, 24> raw{};
  // Byte 2 is what SlotGroup checks for a received group; with it set to 0 the slot reads as "No
  // RDS".
  raw[2] = 2;
  // Byte 7 packs the four error levels two bits each, block A in the top pair: 0xE4 gives A=3,
  // B=2, C=1, D=0, so 0x03 marks D and 0x0C marks C as level 3.
  raw[7] = levels;
  // Block B carries the type in bits 12-15 and the version in bit 11; type 2 version 1 gives
  // 0x2800.
  const uint16_t blocks[4] = {pi, static_cast<uint16_t>(type << 12 | ver << 11), 0x4142, 0x4344};
  for (int b = 0; b < 4; ++b) {
    // Each block is stored low byte first in bytes 8 to 15, so a raw cut to 15 bytes loses the
    // high byte of D and SlotGroup refuses it.
    raw[size_t(8 + 2 * b)] = static_cast<uint8_t>(blocks[b] & 0xFF);
    raw[size_t(9 + 2 * b)] = static_cast<uint8_t>(blocks[b] >> 8);
  }
  s.SetRaw(raw);
  return s;
}

std::vector<TAnalysisBlock> analyse(const std::vector<TRdsRecordSlot>& slots, bool split = true,
                                    int64_t gap = 1000) {
  // With split on, a frequency change or a gap above gap ms opens a new block; with split off even
  // the 5000 ms gap stays in one block.
  TContinuityAnalyzer a(split, gap);
  for (const auto& s : slots) a.Feed(s);
  // Position counts every fed slot, empty and uncorrectable ones included, so it must equal the
  // input size.
  EXPECT_EQ(a.Position(), static_cast<int32_t>(slots.size()));
  return a.Finish();
}

TEST(RdsContinuity, BlocksSplitOnFrequencyAndOnGapsStrictlyAboveTheLimit) {
  struct Case {
    const char* name;
    std::vector<TRdsRecordSlot> slots;
    bool split;
    size_t blocks;
  };
  // A gap of exactly 1000 ms stays one block, 1001 ms splits, and a frequency change splits even
  // at 88 ms.
  const Case cases[] = {
      {"one frequency", {slot(0, 98000, 0, 0), slot(88, 98000, 0, 0), slot(176, 98000, 2, 0)}, true, 1},
      {"frequency change with a small gap", {slot(0, 98000, 0, 0), slot(88, 98100, 0, 0)}, true, 2},
      {"gap exactly the limit", {slot(0, 98000, 0, 0), slot(1000, 98000, 0, 0)}, true, 1},
      {"gap above the limit", {slot(0, 98000, 0, 0), slot(1001, 98000, 0, 0)}, true, 2},
      {"gap above the limit, split off", {slot(0, 98000, 0, 0), slot(5000, 98000, 0, 0)}, false, 1},
      // Any stored value may come first, also the analyser's own start value.
      {"first frequency -2, split off", {slot(0, -2, 0, 0), slot(88, -2, 0, 0)}, false, 1},
      // An uncorrectable group neither counts nor breaks a block.
      {"uncorrectable between",
       {slot(0, 98000, 0, 0), slot(88, 98100, 0, 0, 0x03), slot(176, 98000, 0, 0)},
       true,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(analyse(c.slots, c.split).size(), c.blocks);
  }
}

TEST(RdsContinuity, CountsTimingsSequenceAndMarks) {
  std::vector<TRdsRecordSlot> s;
  // 0A every 100 ms for 130 s, a 4A every 60 s, one uncorrectable 2A, one empty slot.
  for (int i = 0; i < 1300; ++i) s.push_back(slot(int64_t{i} * 100, 98000, 0, 0));
  // The two inserts at index 5 and 6 shift every later 0A by two positions, which the record
  // numbers below include.
  s.insert(s.begin() + 5, slot(550, 98000, 2, 0, 0x0C));
  s.insert(s.begin() + 6, TRdsRecordSlot{});
  s.push_back(slot(129950, 98000, 4, 0));
  const auto blocks = analyse(s);
  ASSERT_EQ(blocks.size(), 1u);
  const TAnalysisBlock& b = blocks[0];
  EXPECT_EQ(b.Freq, 98000);
  // 1300 0A plus the one 4A; the uncorrectable 2A and the empty slot are not counted.
  EXPECT_EQ(b.TotalGroups, 1301);
  EXPECT_EQ(b.Group.Count[0], 1300);
  EXPECT_EQ(b.Group.Count[2], 0);  // uncorrectable: left out
  EXPECT_EQ(b.Group.Min[0], 100);
  EXPECT_EQ(b.Group.Max[0], 100);
  // Average holds the summed gaps: 1299 gaps of 100 ms give 129900, and 129900 / 1299 = 100.
  EXPECT_EQ(b.Group.Average[0] / (b.Group.Count[0] - 1), 100);
  ASSERT_EQ(b.Sequence.size(), 1301u);
  EXPECT_EQ(b.Sequence.back(), 4);
  // Record numbers are 1-based positions, empty and uncorrectable ones included.
  ASSERT_EQ(b.PerMinuteIdx.size(), 3u);
  EXPECT_EQ(b.PerMinuteIdx[0], 1);
  // The 0A at 60100 ms is original index 601, the two inserts make it 603, and 1-based that is
  // 604.
  EXPECT_EQ(b.PerMinuteIdx[1], 603 + 1);  // 60.1 s after the start: the first past 60000 ms
  // The 4A is the last of the 1303 slots.
  EXPECT_EQ(b.Per4AIdx, std::vector<int32_t>{static_cast<int32_t>(s.size())});
  // The sequence is listed up to its 165th entry.
  const std::string text = SequenceText(b.Sequence, kSequenceListed);
  EXPECT_EQ(text.substr(0, 6), "0A 0A ");
  // Each entry takes three characters, type, version and a space, and the notice follows the 165
  // listed.
  EXPECT_EQ(text.size(), 165 * 3 + std::string("\n[ Use Export for full sequence ]").size());
  EXPECT_EQ(SequenceText(b.Sequence, -1).size(), 1301u * 3);
  // An entry holds the type in its low nibble and the version in bit 4: 0x1F is type 15 version B,
  // written with a lower-case hex digit.
  EXPECT_EQ(SequenceText({0x1F, 0x04}, kSequenceListed), "fB 4A ");
  // 1301 groups show as 1.3 k, and the 129950 ms from first to last group as 2 min.
  EXPECT_EQ(BlockRootText(b), "98.00 MHz : 1.3 k Groups (2 min)");
}

TEST(RdsContinuity, TypeSeenTwiceHasEqualTimingsAndSpanPeriodsAreAtLeastOneMs) {
  const auto blocks = analyse({slot(0, 1, 0, 0), slot(250, 1, 0, 0)});
  ASSERT_EQ(blocks.size(), 1u);
  const auto& g = blocks[0].Group;
  // Two groups give one gap of 250 ms, so minimum, sum and maximum are all 250.
  EXPECT_EQ(GroupTimingText(g.Min[0], g.Average[0], g.Count[0], g.Max[0]), GroupTimingText(250, 250, 2, 250));
  EXPECT_EQ(blocks[0].PerMinuteIdx.size(), 1u);  // no "Per Minute" node
  EXPECT_EQ(BlockRootText(blocks[0]), "MPX : 2 Groups (250 ms)");

  TSpanCounter one;
  one.Feed(slot(0, 1, 0, 0));
  // A single group spans 0 ms; the period is held at 1 ms, so one group gives a rate of 1000.00
  // per second.
  EXPECT_EQ(one.PeriodMs(), 1);
  EXPECT_EQ(SpanRateText(1, one.PeriodMs()), "1, 1000.00");
  TSpanCounter none;
  none.Feed(TRdsRecordSlot{});
  EXPECT_EQ(none.Total(), 0);
  // An empty slot is not counted, and the period still reads 1 ms.
  EXPECT_EQ(none.PeriodMs(), 1);
  TSpanCounter two;
  two.Feed(slot(0, 1, 2, 1));
  two.Feed(slot(2000, 1, 2, 1));
  // Index 18 is type 2 version 1: the version adds 16 to the type.
  EXPECT_EQ(two.Counts()[18], 2);
  // Two groups 2000 ms apart give a period of 2 sec.
  EXPECT_EQ(SpanSummaryText(two.Total(), two.PeriodMs()), "Total: 2 Groups\nPeriod: 2 sec");
}

TEST(RdsContinuity, SlotsReadOnlyWholeReceivedGroups) {
  TRdsRecordSlot s = slot(0, 98000, 0, 0, 0xE4);
  RDSGroupInput g;
  ASSERT_TRUE(SlotGroup(s, g));
  EXPECT_EQ(g.Blocks[0], 0xD3C2);
  EXPECT_EQ(g.Levels[0], 3);
  EXPECT_EQ(g.Levels[1], 2);
  EXPECT_EQ(g.Levels[2], 1);
  EXPECT_EQ(g.Levels[3], 0);
  TRdsRecordSlot notReceived = s;
  notReceived.Raw[2] = 0;
  TRdsRecordSlot zero = s;
  std::fill(zero.Raw.begin() + 8, zero.Raw.end(), 0);
  TRdsRecordSlot shortRaw = s;
  shortRaw.SetRaw(std::span(s.Raw).first(15));
  TColor colour = 0;
  // Not received, all-zero blocks and a too-short raw each fail SlotGroup and show as "No RDS".
  for (const auto* bad : {&notReceived, &zero, &shortRaw}) {
    EXPECT_FALSE(SlotGroup(*bad, g));
    EXPECT_EQ(ReplayHistoryText(*bad, colour), "No RDS");
  }
  // An absent slot gives an empty history line rather than "No RDS".
  EXPECT_EQ(ReplayHistoryText(TRdsRecordSlot{}, colour), "");
  // Level 1 on C (0x04) marks the group corrected; level 3 added on D (0x07) makes it
  // uncorrectable.
  EXPECT_EQ(ReplayHistoryText(slot(0, 1, 2, 1, 0x04), colour), " 2B:d3c2 2800 4142 4344");
  EXPECT_EQ(colour, kGroupCorrectedColour);
  ReplayHistoryText(slot(0, 1, 2, 1, 0x07), colour);
  EXPECT_EQ(colour, kGroupUncorrectableColour);
  // Times from a file are outside input: far apart they are held at the bound.
  EXPECT_EQ(MsBetween(0, 1e300), kMsBetweenBound);
  EXPECT_EQ(MsBetween(1e300, -1e300), -kMsBetweenBound);
  EXPECT_EQ(MsBetween(kDay0, kDay0 + 1.0), 86400000);
  EXPECT_EQ(ReplayFreqText(1), "MPX Mode");
  // Frequencies are in kHz, so 98150 gives 98.15 MHz.
  EXPECT_EQ(ReplayFreqText(98150), "98.15 MHz");
}

TEST(RdsStats, GroupTextColourLightAndShare) {
  TRDSAnalyzeData a;
  a.curGroupVer = 0;
  a.curGroupNum = 2;
  a.BlockA = 0xD3C2;
  a.BlockB = 0x2001;
  a.BlockC = 0x4142;
  a.BlockD = 0x4344;
  // Blocks C and D are each followed by their two bytes as characters: 0x4142 gives AB.
  EXPECT_EQ(GroupFlowText(a), " 2A:d3c2 2001 4142 AB 4344 CD");
  struct Case {
    int corrected, uncorrectable, blockBE;
    TColor colour;
    int light;
  };
  const Case cases[] = {
      {0, 0, 0, kGroupCleanColour, glClean},
      {1, 0, 1, kGroupCorrectedColour, glCorrected},
      {1, 1, 0, kGroupUncorrectableColour, glUncorrectable},  // C or D unreadable
      {0, 1, 3, kGroupUncorrectableColour, glOff},            // B unreadable: the type is unknown
  };
  for (const auto& c : cases) {
    a.curCorrectableErrors = c.corrected;
    a.curUnCorErrors = c.uncorrectable;
    a.BlockBE = static_cast<uint8_t>(c.blockBE);
    EXPECT_EQ(GroupFlowColour(a), c.colour);
    EXPECT_EQ(GroupLightState(a), c.light);
  }
  // Shares have one decimal and counts from 1000 up use k; a zero total gives an empty text
  // instead of a division by zero.
  EXPECT_EQ(GroupShareText(1, 3), "1 (33.3%)");
  EXPECT_EQ(GroupShareText(1500, 3000), "1.5 k (50.0%)");
  EXPECT_EQ(GroupShareText(1, 0), "");
  // A type seen once has no gap, so its timing text is empty.
  EXPECT_EQ(GroupTimingText(88, 88, 1, 88), "");
  // The first argument is the version, the second the type.
  EXPECT_EQ(GroupTypeName(1, 15), "15B");
}

TEST(RdsStats, LightsDecayAfterHalfASecond) {
  ManualClock clock(1000);
  TGroupLighter l(clock);
  l.Lit(0, 2);
  clock.advanceMs(500);
  // At exactly 500 ms the light is still on; only 501 ms expires it.
  EXPECT_FALSE(l.Expired(0, 2));
  clock.advanceMs(1);
  EXPECT_TRUE(l.Expired(0, 2));
}

TEST(RdsStats, FlowKeepsItsPageAndColours) {
  TGroupFlow f("ngRDSRAW", {"Block 1", "Block 2"});
  f.SetPageRows(2);
  // Texts fill each row across the two columns; with two page rows the first full row (0, 1) is
  // dropped, leaving (2, 3) and (4, empty).
  for (int i = 0; i < 5; ++i) f.Add(std::to_string(i), i == 4 ? kGroupCorrectedColour : kGroupCleanColour);
  ASSERT_EQ(f.Grid().RowCount(), 2);
  // Cell takes the column first, then the row.
  EXPECT_EQ(f.Grid().Cell(0, 0), "2");
  EXPECT_EQ(f.Grid().Cell(0, 1), "4");
  EXPECT_EQ(f.Grid().Cell(1, 1), "");
  EXPECT_EQ(f.Colour(0, 1), kGroupCorrectedColour);
  EXPECT_EQ(f.Colour(1, 0), kGroupCleanColour);
}

}  // namespace
}  // namespace zk::rds
