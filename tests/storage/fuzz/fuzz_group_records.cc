// Fuzzes group data file records of any size and content through the
// per-record decoder into the continuity analyser and the replay's history
// texts. (A .cc file so the test glob skips it.)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "data/rds/rds_continuity.h"
#include "storage/files/log_file_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const char* sigs[] = {zk::files::kGroupSignature, zk::files::kGroupSignature2, zk::files::kGroupSignature1};
  const char* sig = sigs[data[0] % 3];
  zk::rds::TContinuityAnalyzer analyzer(data[1] & 1, 500 + data[1] * 10);
  zk::rds::TSpanCounter span;
  size_t pos = 2;
  while (pos < size) {
    const size_t len = data[pos++] % 40;
    const std::span<const uint8_t> rec(data + pos, std::min(len, size - pos));
    pos += rec.size();
    zk::files::TGroupFileRow row;
    zk::rds::TRdsRecordSlot slot;
    if (zk::files::DecodeGroupRecord(sig, rec, row)) {
      slot.Present = true;
      slot.DTM = 1.0 + static_cast<double>(row.DTM) / 86400000.0;
      slot.FREQ = row.FREQ;
      slot.SetRaw(row.Group);
    }
    analyzer.Feed(slot);
    span.Feed(slot);
    zk::TColor colour;
    (void)zk::rds::ReplayHistoryText(slot, colour);
  }
  for (const auto& b : analyzer.Finish()) {
    (void)zk::rds::BlockRootText(b);
    (void)zk::rds::SequenceText(b.Sequence, zk::rds::kSequenceListed);
    if (b.PerMinuteIdx.empty() || b.TotalGroups != static_cast<int32_t>(b.Sequence.size())) __builtin_trap();
  }
  (void)span.PeriodMs();
  return 0;
}
