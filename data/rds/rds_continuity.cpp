/*
 * Cuts a stream of stored RDS slots into blocks and measures each block. TContinuityAnalyzer takes
 * every slot through Feed and keeps only the groups that CountingGroup accepts. It opens a new
 * block when the frequency changes or, with splitting on, after a long pause. Finish hands the
 * blocks over and starts the analyser afresh. TSpanCounter counts the same groups over a shorter
 * run, and the text helpers turn blocks, sequences and span counts into captions.
 */
#include "data/rds/rds_continuity.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "core/text_format.h"

namespace zk::rds {

namespace {

// Clamps a millisecond count into the unsigned 32-bit range that the duration formatter takes; a
// negative value becomes 0.
uint32_t durationMs(int64_t ms) {
  return static_cast<uint32_t>(std::clamp<int64_t>(ms, 0, std::numeric_limits<uint32_t>::max()));
}

// The same clamp, for counts given to FormatSize.
uint32_t sizeOf(int64_t n) {
  return static_cast<uint32_t>(std::clamp<int64_t>(n, 0, std::numeric_limits<uint32_t>::max()));
}

constexpr int64_t kSumBound = int64_t{1} << 62;

}  // namespace

bool CountingGroup(const TRdsRecordSlot& s, TRDSAnalyzeData& work) {
  RDSGroupInput g;
  if (!SlotGroup(s, g)) return false;
  AnalyzeGroup(work, g, s.DTM);
  // AnalyzeGroup runs on every slot that carries a group, so work stays current even for groups
  // that are then not counted.
  return work.curUnCorErrors == 0;
}

void TContinuityAnalyzer::Feed(const TRdsRecordSlot& slot) {
  ++pos_;
  if (!CountingGroup(slot, work_)) return;
  // Group index: 4A (version 0, number 4) gives 4, and 2B gives 16 + 2 = 18.
  const size_t k = static_cast<size_t>((work_.curGroupVer & 1) * 16 + (work_.curGroupNum & 15));
  const double dtm = slot.DTM;
  const int64_t gap = MsBetween(lastTime_, dtm);
  lastTime_ = dtm;
  // A stored frequency may equal the start value (a crafted file): the first
  // counted group always opens a block.
  if (blocks_.empty() || slot.FREQ != prevFreq_ || (split_ && gap > gapMs_)) {
    prevFreq_ = slot.FREQ;
    TAnalysisBlock nb;
    nb.First = lastTime_;
    nb.Group.Last[k] = dtm;
    nb.PerMinuteIdx.push_back(pos_);
    blocks_.push_back(std::move(nb));
    minuteStart_ = dtm;
  }
  TAnalysisBlock& b = blocks_.back();
  TAnalysisGroup& g = b.Group;
  b.Freq = prevFreq_;
  b.Last = lastTime_;
  ++b.TotalGroups;
  const int32_t n = ++g.Count[k];
  b.Sequence.push_back(static_cast<uint8_t>(k));  // version in bit 4, number in bits 3-0
  // An interval is kept only from a type's second group in the block on (n > 1), so the first
  // group of a type only sets its Last.
  const int64_t m = MsBetween(g.Last[k], lastTime_);
  if (n == 2) {
    g.Min[k] = g.Max[k] = m;
  } else if (n > 2) {
    g.Min[k] = std::min(g.Min[k], m);
    g.Max[k] = std::max(g.Max[k], m);
  }
  // Each interval is bounded (MsBetween), so the sum cannot overflow before its bound.
  if (n > 1) g.Average[k] = std::clamp(g.Average[k] + m, -kSumBound, kSumBound);
  g.Last[k] = lastTime_;
  // A minute mark is set once more than 60000 ms have passed since the last mark. Groups at 0 s,
  // 59 s and 61 s mark the first group (block start) and the third.
  if (MsBetween(minuteStart_, dtm) > 60000) {
    b.PerMinuteIdx.push_back(pos_);
    minuteStart_ = lastTime_;
  }
  if (k == 4) b.Per4AIdx.push_back(pos_);  // 4A, the clock time
}

std::vector<TAnalysisBlock> TContinuityAnalyzer::Finish() {
  std::vector<TAnalysisBlock> out = std::move(blocks_);
  *this = TContinuityAnalyzer(split_, gapMs_);
  return out;
}

void TSpanCounter::Feed(const TRdsRecordSlot& slot) {
  if (!CountingGroup(slot, work_)) return;
  ++counts_[static_cast<size_t>((work_.curGroupVer & 1) * 16 + (work_.curGroupNum & 15))];
  ++total_;
  if (!any_) first_ = slot.DTM;
  any_ = true;
  last_ = slot.DTM;
}

int64_t TSpanCounter::PeriodMs() const {
  const int64_t p = any_ ? MsBetween(first_, last_) : 0;
  return p < 1 ? 1 : p;
}

std::string BlockRootText(const TAnalysisBlock& b) {
  const std::string groups = FormatSize(sizeOf(b.TotalGroups));
  const std::string duration = FormatDuration(durationMs(MsBetween(b.First, b.Last)), 0);
  char head[32];
  if (b.Freq == kRdsFreqMPX)
    std::snprintf(head, sizeof head, "MPX");
  else
    std::snprintf(head, sizeof head, "%.2f MHz", b.Freq / 1000.0);
  return std::string(head) + " : " + groups + " Groups (" + duration + ")";
}

std::string SequenceText(const std::vector<uint8_t>& seq, int limit) {
  std::string s;
  s.reserve(seq.size() * 3);
  for (size_t i = 0; i < seq.size(); ++i) {
    char e[8];
    // The low nibble becomes one hex digit and bit 4 the letter, so 0x12 gives "2B ". With exactly
    // limit entries the note is still appended.
    std::snprintf(e, sizeof e, "%1x%c ", seq[i] & 0xF, 'A' + ((seq[i] >> 4) & 1));
    s += e;
    if (limit >= 0 && i + 1 == static_cast<size_t>(limit)) {
      s += "\n[ Use Export for full sequence ]";
      break;
    }
  }
  return s;
}

std::string SpanSummaryText(int32_t total, int64_t periodMs) {
  return "Total: " + std::to_string(total) + " Groups\nPeriod: " + FormatDuration(durationMs(periodMs), 0);
}

std::string SpanRateText(int32_t count, int64_t periodMs) {
  char b[32];
  // Groups per second: 120 groups over 60000 ms gives 2.00. A periodMs from PeriodMs is at least
  // 1, so the divisor is never zero then.
  std::snprintf(b, sizeof b, ", %.2f", count / (static_cast<double>(periodMs) / 1000.0));
  return FormatSize(sizeOf(count)) + b;
}

}  // namespace zk::rds
