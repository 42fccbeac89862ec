/*
 * Exercises the signal models: the axis bounds a TCustomSignal reports for each min/max mode, its
 * zoom, span and centring arithmetic on a fake chart's axes, and the peak finding of TsigBandScan.
 * A sweep helper feeds that peak finding a synthetic band with three peaks. Each test builds its
 * own objects. The band-scan test depends on the order of its calls: setters recompute peaks only
 * when their value changes, so clearing the history and then repeating settings leaves the old
 * peaks in place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/signal/signal.h"
#include "support/fake_chart.h"

namespace zk {
namespace {

using MM = TMinMaxMode;

// Three stations on a 20 dBuV floor, 87.5 .. 108 MHz in 50 kHz steps.
void sweep(TCustomSignalHistory& h) {
  // Each station adds a 30-unit Gaussian bump of width 60 onto the floor of 20, so the peaks reach
  // about 50 at 90000, 95000 and 100000.
  const double stations[] = {90000, 95000, 100000};
  // Steps of 50 from 87500 to 108000 give 411 points; 50 is exact in binary, so the double counter
  // lands exactly on 108000.
  for (double x = 87500; x <= 108000; x += 50) {
    double y = 20;
    for (double s : stations) y += 30 * std::exp(-std::pow((x - s) / 60.0, 2));
    // The last flag is true only for the final point, where x + 50 passes 108000, so a whole sweep
    // closes as one pass.
    h.UpdateValue(x, y, true, x + 50 > 108000);
  }
}

TEST(SignalModelTest, BoundsByModelAndMode) {
  TCustomSignal plain(105);
  EXPECT_EQ(plain.GetMinX(MM::mmmPredefined), 0.0f);  // NaN bounds read 0
  EXPECT_EQ(plain.GetMaxY(MM::mmmExtremes), 0.0f);
  // A plain signal hands out its own history for index 2, while the band scan below returns null
  // there and has histories only at 0 and 1.
  EXPECT_EQ(plain.GetHistoryEx(2), &plain.History());
  plain.History().AddValue(1.5, -3);
  plain.History().AddValue(2.5, 7);
  EXPECT_EQ(plain.GetMinY(MM::mmmExtremes), -3.0f);
  EXPECT_EQ(plain.GetMaxX(MM::mmmExtremes), 2.5f);

  TsigBandScan scan(1);
  // The band scan's predefined bounds start at 87000 on X and end at 90 on Y; its history averages
  // with 2 and has no duration limit (0).
  EXPECT_EQ(scan.GetMinX(MM::mmmPredefined), 87000.0f);
  EXPECT_EQ(scan.GetMaxY(MM::mmmPredefined), 90.0f);
  EXPECT_EQ(scan.History().Average(), 2);
  EXPECT_EQ(scan.History().MaxDuration(), 0.0);
  EXPECT_EQ(scan.GetHistoryEx(0), &scan.History());
  EXPECT_NE(scan.GetHistoryEx(1), nullptr);
  EXPECT_NE(scan.GetHistoryEx(1), &scan.History());
  EXPECT_EQ(scan.GetHistoryEx(2), nullptr);

  TsigFFT fft(2);
  EXPECT_EQ(fft.GetMaxX(MM::mmmPredefined), 81.0f);
  EXPECT_EQ(fft.GetMinY(MM::mmmPredefined), -30.0f);
  // SetAverage on the FFT model is passed on to its history as well.
  fft.SetAverage(4);
  EXPECT_EQ(fft.Average(), 4);
  EXPECT_EQ(fft.History().Average(), 4);
}

TEST(SignalModelTest, AutoZoomAndAutoCenter) {
  TCustomSignal empty(100);
  testing::FakeChart chart;
  // The extremes of an empty signal are 0..0 on both axes, and AutoZoom then makes no setter call
  // on either axis.
  empty.AutoZoom(chart, MM::mmmExtremes, 0, 0.1);  // range 0..0 on both axes
  EXPECT_EQ(chart.fakeLeft().setCalls + chart.fakeBottom().setCalls, 0);

  TCustomSignal s(100);
  s.SetPredefinedBounds({10, 30, -20, 60});
  // Worked numbers: X bounds 10..30 scaled by 2 give 20..60, with no margin. Y bounds -20..60
  // scaled by 0.5 give -10..30, a span of 40, and the 0.1 margin of 4 per side widens that.
  s.AutoZoom(chart, MM::mmmPredefined, 0, 0.1, TPointF{2.0f, 0.5f});
  EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), 20);
  EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), 60);
  EXPECT_DOUBLE_EQ(chart.leftAxis().minimum(), -14);  // -10..30 widened by 4
  EXPECT_DOUBLE_EQ(chart.leftAxis().maximum(), 34);

  testing::FakeChart c2;  // bottom 0..1000, left 0..100
  // AutoCenter keeps each axis span of the chart and centres it on the bounds. Bottom: span 1000
  // around 10..30 (width 20) adds 490 on each side. Left: span 100 around -20..60 (width 80) adds
  // 10 on each side.
  s.AutoCenter(c2, MM::mmmPredefined);
  EXPECT_DOUBLE_EQ(c2.bottomAxis().minimum(), 10 - 490);
  EXPECT_DOUBLE_EQ(c2.bottomAxis().maximum(), 30 + 490);
  EXPECT_DOUBLE_EQ(c2.leftAxis().minimum(), -30);
  EXPECT_DOUBLE_EQ(c2.leftAxis().maximum(), 70);
}

TEST(SignalModelTest, ZoomAndSpanArithmetic) {
  testing::FakeChart chart;  // bottom 0..1000, left 0..100
  // Zoom moves both ends of each axis outward by the fraction of its span: 1000 × 0.1 = 100 and
  // 100 × 0.1 = 10.
  TCustomSignal::Zoom(chart, 0.1);
  EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), -100);
  EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), 1100);
  EXPECT_DOUBLE_EQ(chart.leftAxis().minimum(), -10);
  EXPECT_DOUBLE_EQ(chart.leftAxis().maximum(), 110);
  // 1200 × 0.1 = 120 comes off each end of -100..1100, leaving 20..980.
  TCustomSignal::Zoom(chart, -0.1);  // span 1200 -> 960
  EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), 20);
  EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), 980);

  testing::FakeChart c2;
  // Span takes separate fractions for the bottom and left axes. A zero fraction leaves that axis
  // untouched with no setter call; 0.1 trims 100 from each end of 0..1000.
  TCustomSignal::Span(c2, 0.1, 0);
  EXPECT_DOUBLE_EQ(c2.bottomAxis().minimum(), 100);
  EXPECT_DOUBLE_EQ(c2.bottomAxis().maximum(), 900);
  EXPECT_EQ(c2.fakeLeft().setCalls, 0);
  // A negative left fraction widens 0..100 by 10 per side, and the bottom keeps its single earlier
  // setter call.
  TCustomSignal::Span(c2, 0, -0.1);
  EXPECT_DOUBLE_EQ(c2.leftAxis().minimum(), -10);
  EXPECT_DOUBLE_EQ(c2.leftAxis().maximum(), 110);
  EXPECT_EQ(c2.fakeBottom().setCalls, 1);
}

TEST(SignalModelTest, BandScanSettersRecomputeOnlyOnChange) {
  TsigBandScan scan(1);
  sweep(scan.History());
  // A new tuner step triggers peak finding, which yields one peak per station and fills the second
  // history (index 1).
  scan.SetTunerStep(100);  // a change: peaks found
  ASSERT_EQ(scan.PeakFinder().PeakCount(), 3);
  EXPECT_GT(scan.GetHistoryEx(1)->GetSamplesCount(TSignalType::stRAW), 0);
  std::vector<TPeakInfo*> infos;
  // Addresses of the info records attached to the peaks, kept to check later which recomputations
  // keep a peak's identity.
  for (int i = 0; i < 3; ++i) infos.push_back(&scan.PeakFinder().EnsureInfo(*scan.PeakFinder().GetPeak(i)));

  // Ignored values: no recomputation (the peaks stay even with the data gone).
  scan.History().Clear();
  // The setter refuses 0.5, so the minimum height stays 10. Step 0 is refused too, and 100 again
  // is no change, so the peaks from before Clear survive.
  scan.SetMinPeakHeight(0.5);
  scan.SetTunerStep(0);
  scan.SetTunerStep(100);
  EXPECT_EQ(scan.MinPeakHeight(), 10.0);
  EXPECT_EQ(scan.TunerStep(), 100.0);
  EXPECT_EQ(scan.PeakFinder().PeakCount(), 3);
  sweep(scan.History());

  // Another peak mode finds the same stations again, with their identities.
  scan.SetYRef(-1000);
  scan.SetPeakMode(TPeakFindMode::pfmCustomRef);
  ASSERT_EQ(scan.PeakFinder().PeakCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(scan.PeakFinder().GetPeak(i)->Info, infos[static_cast<size_t>(i)]);

  // Another curve: the identities are dropped.
  scan.SetOnSignal(TSignalType::stMaximum);
  ASSERT_EQ(scan.PeakFinder().PeakCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(scan.PeakFinder().GetPeak(i)->Info, nullptr);

  // Clear empties the peaks, the main history and the second history together.
  scan.Clear();
  EXPECT_EQ(scan.PeakFinder().PeakCount(), 0);
  EXPECT_EQ(scan.History().GetSamplesCount(TSignalType::stRAW), 0);
  EXPECT_EQ(scan.GetHistoryEx(1)->GetSamplesCount(TSignalType::stRAW), 0);
}

}  // namespace
}  // namespace zk
