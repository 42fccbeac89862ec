#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "data/rds/rds_signal_clock.h"

namespace zk::rds {
namespace {

constexpr double kDay = 86400.0;
constexpr double kL = TRdsSignalClock::kGroupSeconds;
constexpr double kRate = TRdsSignalClock::kSampleRate;
constexpr double kStart = 46000.5;  // a date-time
// Times compare to 10 us: a date-time near 46000 days holds about 1 us.
constexpr int64_t kBlock = 1625;  // samples of one 10 ms block

// Where group k of a station ends in the stream: k group lengths after the
// first, which ended `first` seconds into the stream.
int64_t endOf(int k, double first = 0.3) { return std::llround((first + k * kL) * kRate); }
// The end of the block a sample lies in: where the receiver's record of a
// group that ended there comes in the stream.
int64_t blockAfter(int64_t sample) { return (sample / kBlock + 1) * kBlock; }
double dateTime(double s) { return kStart + s / kDay; }
double seconds(double dateTime) { return (dateTime - kStart) * kDay; }

// Groups come in bursts, handed over together: their times are where they
// lie in the signal, the software decoder's to the sample, the receiver's
// records (known to a block, some sent a few blocks late) on the grid of
// whole groups; never closer than one group.
TEST(RdsSignalClock, BurstsOfGroupsReadAsTheStationSentThem) {
  struct Case {
    const char* name;
    bool exact;
    std::vector<int> groups;  // the station's groups that arrive, in order
    std::vector<int> late;    // records of these come 30 ms late
  };
  const Case cases[] = {
      {"software groups", true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {}},
      {"software groups with losses", true, {0, 1, 4, 5, 6, 9, 10}, {}},
      {"receiver records", false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {}},
      {"receiver records sent late", false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {2, 3, 6}},
      {"receiver records with losses", false, {0, 1, 4, 5, 6, 9, 10, 16}, {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRdsSignalClock clock;
    std::vector<double> times;
    for (const int k : c.groups) {
      const bool late = std::find(c.late.begin(), c.late.end(), k) != c.late.end();
      const int64_t end = endOf(k) + (late ? std::llround(0.03 * kRate) : 0);
      const int64_t place = c.exact ? end : blockAfter(end);
      // Everything of half a second is handed over at once, at its end.
      const double handOver = (std::floor(static_cast<double>(end) / kRate / 0.5) + 1) * 0.5;
      times.push_back(seconds(clock.GroupTime(place, dateTime(handOver), c.exact, true)));
    }
    for (size_t i = 1; i < times.size(); ++i)
      EXPECT_NEAR(times[i] - times[i - 1], (c.groups[i] - c.groups[i - 1]) * kL, 3e-4)
          << "group " << c.groups[i];
  }
}

// Live, the times stay on the wall clock: a stream whose first group was
// handed over late is drawn back to the hand-overs so slowly that no
// interval shrinks by more than a tenth of a millisecond.
TEST(RdsSignalClock, LiveTimesAreDrawnBackToTheHandOvers) {
  TRdsSignalClock clock;
  int k = 0;
  auto group = [&](double lag) {
    const double t = seconds(clock.GroupTime(endOf(k), dateTime(0.3 + k * kL + lag), true, true));
    ++k;
    return t;
  };
  double prev = group(0.3);  // the first group came 300 ms late
  EXPECT_NEAR(prev, 0.6, 1e-5);
  double shortest = 1;
  for (int i = 0; i < 4000; ++i) {
    const double t = group(0.01);
    shortest = std::min(shortest, t - prev);
    prev = t;
  }
  EXPECT_GE(shortest, kL - TRdsSignalClock::kSlewSeconds - 1e-5);
  // Drawn back to the hand-over of a group 10 ms late.
  EXPECT_NEAR(prev, 0.3 + (k - 1) * kL + 0.01, 1e-5);
}

// The stream's own count says how much time passed. A host that falls
// seconds behind (a stall, then the backlog handed over in one burst) moves
// no time while the places go on without a break: no interval reads longer
// than the station sent it. Signal lost on the way moves the places: the
// interval holds the lost time, whenever the host hands the group over.
TEST(RdsSignalClock, TheSignalsCountAloneSaysHowMuchTimePassed) {
  struct Case {
    const char* name;
    bool exact;
    double lostSeconds;  // signal lost before group 60 (its place jumps by it)
  };
  const Case cases[] = {{"software groups, host late", true, 0},
                        {"receiver records, host late", false, 0},
                        {"software groups, signal lost", true, 3.0},
                        {"receiver records, signal lost", false, 3.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRdsSignalClock clock;
    std::vector<double> times;
    for (int k = 0; k < 200; ++k) {
      const double lost = k >= 60 ? c.lostSeconds : 0;
      const int64_t end = endOf(k) + std::llround(lost * kRate);
      const int64_t place = c.exact ? end : blockAfter(end);
      const double sent = static_cast<double>(end) / kRate;
      // Handed over 20 ms after it was sent, but from group 40 on the host
      // stalls until 12 s into the stream and then hands over its backlog
      // in one burst: up to 8 s late.
      const double handOver = k >= 40 && sent < 12.0 ? 12.02 : sent + 0.02;
      times.push_back(seconds(clock.GroupTime(place, dateTime(handOver), c.exact, true)));
    }
    for (size_t i = 1; i < times.size(); ++i) {
      // A receiver's record after the loss is known to its block only.
      const double within = i == 60 && !c.exact && c.lostSeconds > 0 ? 0.011 : 2.1e-4;
      EXPECT_NEAR(times[i] - times[i - 1], i == 60 ? kL + c.lostSeconds : kL, within) << "group " << i;
    }
  }
}

// A receiver whose sample clock runs apart from the host's: the times stay
// near the hand-overs (never after one, never more than kLagSeconds and a
// little behind), while every interval changes by a tenth of a millisecond
// at most.
TEST(RdsSignalClock, TheTimesFollowAReceiverClockThatRunsApart) {
  for (const double ppm : {-1000.0, 1000.0}) {
    SCOPED_TRACE(ppm);
    TRdsSignalClock clock;
    double prev = 0;
    double lagMax = 0, lagMin = 1e9;
    for (int k = 0; k < 40000; ++k) {
      // The host's seconds for the receiver's: its clock runs ppm fast.
      const double real = (0.3 + k * kL) / (1.0 + ppm * 1e-6);
      const double t = seconds(clock.GroupTime(endOf(k), dateTime(real + 0.02), true, true));
      if (k > 0) {
        EXPECT_NEAR(t - prev, kL, 1.05e-4) << k;
      }
      const double lag = real + 0.02 - t;
      lagMax = std::max(lagMax, lag);
      lagMin = std::min(lagMin, lag);
      prev = t;
    }
    EXPECT_GE(lagMin, -1e-5);
    EXPECT_LE(lagMax, TRdsSignalClock::kLagSeconds + 1e-3);
  }
}

// A replay's recording is its only time: a paused replay, or one handed
// over faster than it was recorded, keeps the recorded intervals.
TEST(RdsSignalClock, AReplayFollowsItsRecordingAlone) {
  TRdsSignalClock clock;
  const double handOvers[] = {0.5, 0.5, 0.5, 12.0, 12.0, 12.01, 12.01};
  double prev = 0;
  for (int k = 0; k < 7; ++k) {
    const double t = seconds(clock.GroupTime(endOf(k), dateTime(handOvers[k]), true, false));
    if (k == 0) {
      EXPECT_NEAR(t, 0.5, 1e-5);
    } else {
      EXPECT_NEAR(t - prev, kL, 1e-5) << k;
    }
    prev = t;
  }
}

// Without a place in the stream (no sample taken yet) the hand-over stands
// for it: a software group is taken at its hand-over, receiver records that
// arrive unevenly go on the grid of whole groups.
TEST(RdsSignalClock, WithoutAPlaceTheHandOverStands) {
  TRdsSignalClock exact;
  EXPECT_NEAR(seconds(exact.GroupTime(-1, dateTime(2.0), true, true)), 2.0, 1e-5);
  EXPECT_NEAR(seconds(exact.GroupTime(-1, dateTime(2.05), true, true)), 2.05, 1e-5);

  TRdsSignalClock records;
  const double jitter[] = {0, 0.02, -0.015, 0.03, 0.03, -0.02, 0.01};
  double prev = 0;
  for (int k = 0; k < 7; ++k) {
    const double t = seconds(records.GroupTime(-1, dateTime(1.0 + k * kL + jitter[k]), false, true));
    if (k > 0) {
      EXPECT_NEAR(t - prev, kL, 2.1e-4) << k;
    }
    prev = t;
  }
}

// What starts the stream anew at a group's hand-over: a place before the
// last (another engine), a change between live and replay. Receiver records
// after more than a second without one take their own place again.
TEST(RdsSignalClock, AStreamThatStartsAgainIsTakenAtItsHandOver) {
  TRdsSignalClock clock;
  clock.GroupTime(endOf(40), dateTime(5.0), true, true);
  EXPECT_NEAR(seconds(clock.GroupTime(endOf(2), dateTime(5.1), true, true)), 5.1, 1e-5);
  EXPECT_NEAR(seconds(clock.GroupTime(endOf(3), dateTime(5.2), true, false)), 5.2, 1e-5);
  EXPECT_NEAR(seconds(clock.GroupTime(endOf(4), dateTime(5.3), true, true)), 5.3, 1e-5);
  clock.Reset();
  EXPECT_NEAR(seconds(clock.GroupTime(endOf(5), dateTime(5.4), true, true)), 5.4, 1e-5);

  TRdsSignalClock records;
  const double first = seconds(records.GroupTime(blockAfter(endOf(0)), dateTime(1.0), false, true));
  // 1.5 s later and off the old grid: the record's own place, not a whole
  // number of groups on.
  const int64_t later = blockAfter(endOf(0)) + std::llround(1.5 * kRate);
  const double t = seconds(records.GroupTime(later, dateTime(2.5), false, true));
  EXPECT_NEAR(t - first, 1.5, 1e-5);
}

}  // namespace
}  // namespace zk::rds
