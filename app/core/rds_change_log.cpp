#include "app/core/rds_change_log.h"

#include <algorithm>

#include "core/endian.h"
#include "data/rds/rds_change_ids.h"
#include "data/rds/rds_text.h"

namespace zk::app {

namespace {

struct RdsChangeMask {
  int32_t id;
  uint32_t mask;
};
constexpr RdsChangeMask kRdsChangeMasks[] = {
    {rds::rcPI, 16},          {rds::rcTP, 2},           {rds::rcPTY, 32},         {rds::rcTA, 4},
    {rds::rcMS, 8},           {rds::rcDI, 64},          {rds::rcPSComplete, 512}, {rds::rcAFList, 1024},
    {rds::rcRTAComplete, 256}, {rds::rcRTBComplete, 256}, {rds::rcClockTime, 128},
};
static_assert(std::size(kRdsChangeMasks) == TRdsChangeLog::kFields);

int fieldIndex(int32_t changeId) {
  for (size_t i = 0; i < std::size(kRdsChangeMasks); ++i)
    if (kRdsChangeMasks[i].id == changeId) return static_cast<int>(i);
  return -1;
}

bool isText(int32_t changeId) {
  return changeId == rds::rcPSComplete || changeId == rds::rcRTAComplete || changeId == rds::rcRTBComplete;
}

// Whether a report tells nothing beyond the value last written. A text's
// record carries its assembly state beside the characters; the row's value
// is the text it shows. The decoder information comes a bit per group, the
// others standing at -1 until they arrive: bits not received again since
// the collector was cleared are no news.
bool noNews(int32_t changeId, std::span<const uint8_t> report, std::span<const uint8_t> written) {
  if (isText(changeId)) return rds::Text2Str(report) == rds::Text2Str(written) && report.empty() == written.empty();
  if (changeId == rds::rcDI && report.size() == 16 && written.size() == 16) {
    for (size_t i = 0; i < 16; i += 4) {
      const int32_t bit = readLE<int32_t>(report.data() + i);
      if (bit != -1 && bit != readLE<int32_t>(written.data() + i)) return false;
    }
    return true;
  }
  return std::ranges::equal(report, written);
}

}  // namespace

uint32_t TRdsChangeLog::MaskOf(int32_t changeId) {
  const int i = fieldIndex(changeId);
  return i < 0 ? 0 : kRdsChangeMasks[static_cast<size_t>(i)].mask;
}

void TRdsChangeLog::NewStation() {
  for (Logged& l : logged_) l.known = false;
}

bool TRdsChangeLog::Take(int32_t changeId, std::span<const uint8_t> payload, uint32_t masks) {
  const int i = fieldIndex(changeId);
  if (i < 0 || !(masks & kRdsChangeMasks[static_cast<size_t>(i)].mask)) return false;
  Logged& l = logged_[static_cast<size_t>(i)];
  if (l.known && noNews(changeId, payload, l.value)) return false;
  l.known = true;
  l.value.assign(payload.begin(), payload.end());
  return true;
}

}  // namespace zk::app
