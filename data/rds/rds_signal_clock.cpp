/*
 * Turns each RDS group's sample position, or its hand-over time when none is known, into a
 * date-time. It keeps state between calls so that receiver records snap to a grid of whole group
 * lengths and live times stay near the hand-overs.
 */
#include "data/rds/rds_signal_clock.h"

#include <algorithm>
#include <cmath>

namespace zk::rds {

namespace {
constexpr double kSecondsPerDay = 86400.0;
}

double TRdsSignalClock::GroupTime(int64_t position, double handOver, bool exact, bool followWall) {
  const bool byPosition = position >= 0;
  // A stream that starts, stops giving places, runs backwards (a new engine)
  // or changes between live and replay starts anew at this group.
  if (!started_ || byPosition != byPosition_ || followWall != followWall_ ||
      (byPosition && position < lastPos_)) {
    started_ = true;
    byPosition_ = byPosition;
    followWall_ = followWall;
    originDays_ = handOver;
    originPos_ = byPosition ? position : 0;
    adjust_ = 0;
    hasLast_ = false;
  }
  const double wall = (handOver - originDays_) * kSecondsPerDay;
  const double place = byPosition ? static_cast<double>(position - originPos_) / kSampleRate + adjust_ : wall;
  double t = place;
  if (!exact && hasLast_ && place - last_ < kRegridSeconds) {
    // A gap of 0.2 s is 2.28 groups, so t lands two group lengths (0.175 s) on, then the slew
    // moves it 0.0001 s toward place.
    const double groups = std::max(1.0, std::round((place - last_) / kGroupSeconds));
    t = last_ + groups * kGroupSeconds;
    t += std::clamp(place - t, -kSlewSeconds, kSlewSeconds);
  }
  if (followWall) {
    if (t > wall) {
      const double back = std::min(t - wall, kSlewSeconds);
      t -= back;
      // Kept in adjust_ so later places start from the corrected time.
      adjust_ -= back;
    } else if (t < wall - kLagSeconds) {
      const double on = std::min(wall - kLagSeconds - t, kSlewSeconds);
      t += on;
      adjust_ += on;
    }
  }
  hasLast_ = true;
  last_ = t;
  lastPos_ = byPosition ? position : 0;
  return originDays_ + t / kSecondsPerDay;
}

}  // namespace zk::rds
