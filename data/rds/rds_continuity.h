#pragma once
// The continuity analysis of stored RDS groups: the stream is cut into
// blocks, one per stretch on one frequency (and, when asked, at time gaps),
// and each block gets how often each group type came, how regularly it
// repeated, the whole sequence of types, and marks per minute and per clock
// time group. Only groups without an uncorrectable block count.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/rds/rds_analyze.h"
#include "data/rds/rds_replay_slot.h"

namespace zk::rds {

// Arrays by group type are indexed by version * 16 + number, as in TRDSAnalyzeData.
struct TAnalysisGroup {
  std::array<int32_t, 32> Count{};
  std::array<double, 32> Last{};  // time of the latest group of the type
  std::array<int64_t, 32> Min{};  // shortest and longest interval, ms
  std::array<int64_t, 32> Max{};
  std::array<int64_t, 32> Average{};  // sum of the Count - 1 intervals, ms
};

struct TAnalysisBlock {
  int32_t Freq = 0;  // kHz; 1 = the MPX input
  int32_t TotalGroups = 0;
  double First = 0, Last = 0;  // times of the first and of the latest group
  TAnalysisGroup Group;
  std::vector<uint8_t> Sequence;      // (version << 4) | number, one per group
  std::vector<int32_t> PerMinuteIdx;  // 1-based record numbers: the first, then each new minute's
  std::vector<int32_t> Per4AIdx;      // 1-based record numbers of the clock time groups
};

// The group a slot counts with: false unless it carries a group (SlotGroup)
// without an uncorrectable block. work is the analysis record the group is
// run through; version and number come from it.
bool CountingGroup(const TRdsRecordSlot& s, TRDSAnalyzeData& work);

class TContinuityAnalyzer {
 public:
  // gapMs: with splitOnGap a pause strictly longer than this starts a block.
  TContinuityAnalyzer(bool splitOnGap, int64_t gapMs) : split_(splitOnGap), gapMs_(gapMs) {}
  // The next position of the source, counting or not.
  void Feed(const TRdsRecordSlot& slot);
  // Positions fed so far.
  int32_t Position() const { return pos_; }
  // The blocks gathered; the analyser starts over.
  std::vector<TAnalysisBlock> Finish();

 private:
  bool split_;
  int64_t gapMs_;
  TRDSAnalyzeData work_{};
  std::vector<TAnalysisBlock> blocks_;
  int32_t pos_ = 0;
  int32_t prevFreq_ = -2;
  double lastTime_ = 0;
  double minuteStart_ = 0;
};

// Counts of the counting groups over a run of positions (a minute or the
// stretch between two clock time groups).
class TSpanCounter {
 public:
  void Feed(const TRdsRecordSlot& slot);
  const std::array<int32_t, 32>& Counts() const { return counts_; }
  int32_t Total() const { return total_; }
  // From the first to the last counted group; 1 when that is under 1 ms or
  // nothing was counted.
  int64_t PeriodMs() const;

 private:
  TRDSAnalyzeData work_{};
  std::array<int32_t, 32> counts_{};
  int32_t total_ = 0;
  bool any_ = false;
  double first_ = 0, last_ = 0;
};

// A block's root caption: "MPX : %s Groups (%s)" or "%.2f MHz : %s Groups (%s)".
std::string BlockRootText(const TAnalysisBlock& b);
// The listed types as "%1x%s " entries; after limit entries a line break and
// "[ Use Export for full sequence ]" end the text. limit < 0: all.
std::string SequenceText(const std::vector<uint8_t>& seq, int limit);
inline constexpr int kSequenceListed = 165;
// "Total: %d Groups" and "Period: %s" on two lines.
std::string SpanSummaryText(int32_t total, int64_t periodMs);
// "%s, %.2f": the count and the groups per second over the period.
std::string SpanRateText(int32_t count, int64_t periodMs);

}  // namespace zk::rds
