/*
 * Formats the span from the averager's first to its last entry, counted in days, as a wrapped time
 * of day.
 */
#include "app/session_clock.h"

#include <cmath>
#include <cstdio>

#include "data/signal/avg_peak.h"

namespace zk::app {

std::string SessionClockText(const TAvgPeak* ap, bool connected) {
  if (!ap || ap->FirstEntry == 0.0 || !connected) return "00:00:00";
  double days = ap->LastEntry - ap->FirstEntry;
  if (!(days > 0)) days = 0;
  // A fractional day becomes whole seconds: 0.5 days gives 43200000 ms, then 43200 s, shown as
  // 12:00:00.
  const int64_t total =
      static_cast<int64_t>(std::llround((days - std::floor(days)) * 86400.0 * 1000.0) / 1000);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", int(total / 3600 % 24), int(total / 60 % 60),
                int(total % 60));
  return buf;
}

}  // namespace zk::app
