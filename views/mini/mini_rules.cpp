#include "views/mini/mini_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/datetime.h"
#include "core/delphi_format.h"

namespace zk::views {

namespace {

// Whole milliseconds between two date-times, rounded so that a span stored
// as a day fraction does not lose its last second.
int64_t msBetween(double from, double to) { return std::llround(std::fabs(to - from) * kDayMs); }
}  // namespace

bool IsMainStripId(int id) {
  return std::find(kMainStripIds.begin(), kMainStripIds.end(), id) != kMainStripIds.end();
}

std::string PowerStatusLine(double firstEntry, double firstValidEntry, double lastEntry) {
  if (firstEntry == 0.0) return {};
  if (firstValidEntry == 0.0) {
    // A count past zero would read as time gone backwards: it stays at 0
    // until the engine reports its first valid window.
    const int64_t s = msBetween(firstEntry, lastEntry) / 1000;
    return "Reliable MPX measurement after " +
           std::to_string(std::max<int64_t>(0, kPowerReliableSeconds - s)) + " seconds";
  }
  // Hours run on past a day: a long measurement must not wrap to 00.
  const int64_t total = msBetween(firstValidEntry, lastEntry) / 1000;
  char hms[32];
  std::snprintf(hms, sizeof hms, "%02lld:%02lld:%02lld", static_cast<long long>(total / 3600),
                static_cast<long long>(total / 60 % 60), static_cast<long long>(total % 60));
  std::string line = std::string("Measure Duration:") + hms;
  if (total / 60 < kPowerShortMinutes) line += " [under 15 minutes]";
  return line;
}

std::string PowerStatsLine(const std::string& units, double ema, double peakMin, double peakMax, double cma) {
  return DelphiFormat("Inst.:%1:.1f, Min:%2:.1f, Max:%3:.1f, Avg.:%4:.1f%0:s ",
                      {units, ema, peakMin, peakMax, cma});
}

TCalloutSide CalloutSide(double x, double y, double xMin, double xMax, double yMin, double yMax) {
  return {x > (xMin + xMax) / 2.0, y < (yMin + yMax) / 2.0};
}

std::pair<double, double> AxisHolding(std::pair<double, double> fixed, double lo, double hi) {
  constexpr double kStep = 5.0;
  if (std::isfinite(lo) && lo < fixed.first) fixed.first = std::floor(lo / kStep) * kStep;
  if (std::isfinite(hi) && hi > fixed.second) fixed.second = std::ceil(hi / kStep) * kStep;
  return fixed;
}

}  // namespace zk::views
