#include <gtest/gtest.h>

#include <cmath>

#include "core/clock.h"
#include "data/signal/avg_peak.h"

namespace zk {
namespace {

using AT = TAverageType;

TEST(AvgPeakTest, FreshObjectReadsMissing) {
  ManualClock clock(5000);
  TAvgPeak a(101, clock);
  EXPECT_EQ(a.ID(), 101);
  for (AT t : {AT::avgNone, AT::avgEMA, AT::avgSMA, AT::avgCMA}) EXPECT_TRUE(std::isnan(a.GetAverage(t)));
  EXPECT_EQ(a.A1(), 0.95);
  EXPECT_EQ(a.PeakHoldTime(), 1000);
  EXPECT_EQ(a.Peak(), 0.1);
}

TEST(AvgPeakTest, AveragesOfTwoReadings) {
  ManualClock clock(5000);
  TAvgPeak a(1, clock);
  a.PutValue(10);
  a.PutValue(20);
  EXPECT_DOUBLE_EQ(a.Average(), 10.5);
  EXPECT_DOUBLE_EQ(a.AverageA(), 15);
  EXPECT_DOUBLE_EQ(a.GetAverage(AT::avgSMA), 15);
  EXPECT_DOUBLE_EQ(a.Min(), 10);
  EXPECT_DOUBLE_EQ(a.Max(), 20);
  EXPECT_DOUBLE_EQ(a.Value(), 20);
  a.SetShowAverage(AT::avgCMA);
  EXPECT_DOUBLE_EQ(a.AverageU(), 15);

  TAvgPeak b(2, clock);
  b.SetA1(0.5);
  b.SetA2(0.9);
  b.PutValue(10);
  b.PutValue(0);  // falling: A2
  EXPECT_DOUBLE_EQ(b.Average(), 9);
  b.PutValue(19);  // rising: A1
  EXPECT_DOUBLE_EQ(b.Average(), 14);
}

TEST(AvgPeakTest, NaNChangesNothing) {
  ManualClock clock(5000);
  TAvgPeak a(1, clock);
  a.PutValue(NAN);
  EXPECT_TRUE(std::isnan(a.Value()));
  a.PutValue(7);
  a.PutValue(NAN);
  EXPECT_EQ(a.Value(), 7);
  EXPECT_EQ(a.AvgCount(), 1);
  EXPECT_EQ(a.GetAverage(AT::avgSMA), 7);
}

TEST(AvgPeakTest, SimpleAverageCoversTheLast128) {
  ManualClock clock(0);
  TAvgPeak a(1, clock);
  for (int i = 1; i <= 200; ++i) a.PutValue(i);
  EXPECT_DOUBLE_EQ(a.GetAverage(AT::avgSMA), (73 + 200) / 2.0);
  EXPECT_DOUBLE_EQ(a.AverageA(), 100.5);
}

TEST(AvgPeakTest, PeakHoldsThenDecaysPerReading) {
  ManualClock clock(100000);
  TAvgPeak a(1, clock);
  a.SetA1(0);  // the average follows rises at once
  a.SetA2(1);  // and never falls: the peak must decay on its own
  a.PutValue(50);
  a.PutValue(60);  // renews the high peak at t = 100000
  EXPECT_DOUBLE_EQ(a.PeakMax(), 60);
  a.SetA2(0);
  a.PutValue(40);
  EXPECT_DOUBLE_EQ(a.Average(), 40);
  clock.advanceMs(1000);
  a.PutValue(40);  // exactly the hold time: still held
  EXPECT_DOUBLE_EQ(a.PeakMax(), 60);
  clock.advanceMs(1);
  for (double want : {59.9, 59.8, 59.7}) {
    a.PutValue(40);  // one step per reading, not per time
    EXPECT_NEAR(a.PeakMax(), want, 1e-9);
  }
  // The low peak was never renewed after the first value: it rises by a step
  // per reading once the hold time since its (zero) stamp is over, and is
  // pulled back down whenever the average drops below it.
  EXPECT_DOUBLE_EQ(a.PeakMin(), 40);

  a.Clear();
  EXPECT_TRUE(std::isnan(a.Average()));
  EXPECT_EQ(a.PeakMax(), 0);
  EXPECT_EQ(a.A1(), 0);  // factors survive
}

TEST(AvgPeakTest, PutValueAHoldsPeaksForGood) {
  ManualClock clock(0);
  TAvgPeak a(1, clock);
  a.SetA1(0);
  a.SetA2(0);
  a.PutValueA(80);
  a.PutValueA(90);
  EXPECT_EQ(a.PeakHoldTime(), 0);
  for (int i = 0; i < 10; ++i) {
    clock.advanceMs(5000);
    a.PutValue(10);
  }
  EXPECT_DOUBLE_EQ(a.PeakMax(), 90);
  EXPECT_DOUBLE_EQ(a.PeakMin(), 10);
}

// Levels in dB averaged as powers: two readings 10 dB apart average to the
// power mean, a silent reading pulls the mean down by the time it weighs, and
// the peaks, extremes and last value stay in dB.
TEST(AvgPeakTest, PowerDomainAveragesWhatTheDecibelsStandFor) {
  ManualClock clock(0);
  TAvgPeak a(105, clock);
  a.SetPowerDomain(true);
  a.PutValueA(0);
  a.PutValueA(-10);
  EXPECT_NEAR(a.GetAverage(TAverageType::avgCMA), 10 * std::log10(0.55), 1e-9);
  EXPECT_NEAR(a.GetAverage(TAverageType::avgSMA), 10 * std::log10(0.55), 1e-6);
  EXPECT_NEAR(a.GetAverage(TAverageType::avgEMA), 10 * std::log10(0.95 + 0.05 * 0.1), 1e-9);
  EXPECT_EQ(a.Value(), -10);
  EXPECT_EQ(a.Min(), -10);
  EXPECT_EQ(a.Max(), 0);
  EXPECT_NEAR(a.PeakMin(), a.GetAverage(TAverageType::avgEMA), 1e-9);
  EXPECT_EQ(a.PeakMax(), 0);
  a.PutValueA(-100);
  EXPECT_NEAR(a.GetAverage(TAverageType::avgCMA), 10 * std::log10((1 + 0.1 + 1e-10) / 3), 1e-9);
  a.Clear();
  EXPECT_TRUE(a.PowerDomain());  // a setting: it survives Clear
}

}  // namespace
}  // namespace zk
