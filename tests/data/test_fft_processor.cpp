#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "data/fft/fft_processor.h"
#include "data/fft/windows.h"

namespace zk {
namespace {

std::vector<double> sine(int n, int bin, int frame, double amp, double phase = 0.3) {
  std::vector<double> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = amp * std::sin(2 * std::numbers::pi * bin * i / frame + phase);
  return v;
}

TEST(FFTWindowTest, NamesOrderAndGain) {
  const TCustomWindows w = CreateWindows();
  const char* names[] = {"Rectangle", "Bartlett", "Hamming", "von Hann", "Blackman", "Flat-top"};
  ASSERT_EQ(w.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(w[i]->Name(), names[i]);
    EXPECT_EQ(w[i]->Gain(), 1.0f);  // before any length is set
  }
  w[0]->SetNumBins(4096);
  EXPECT_FLOAT_EQ(w[0]->Gain(), 2.0f / 4096);
  // Symmetric windows: ends and middle.
  w[1]->SetNumBins(5);
  EXPECT_FLOAT_EQ(w[1]->GetWin(0), 0);
  EXPECT_FLOAT_EQ(w[1]->GetWin(2), 1);
  EXPECT_FLOAT_EQ(w[1]->GetWin(3), 0.5);
  EXPECT_FLOAT_EQ(w[1]->Gain(), 2.0f / 2.0f);
  w[3]->SetNumBins(9);
  EXPECT_NEAR(w[3]->GetWin(0), 0, 1e-7);
  EXPECT_NEAR(w[3]->GetWin(4), 1, 1e-7);
  EXPECT_NEAR(w[3]->GetWin(2), 0.5, 1e-6);
  w[2]->SetNumBins(9);
  EXPECT_NEAR(w[2]->GetWin(0), 0.53836 - 0.46164, 1e-6);
  w[5]->SetNumBins(9);
  EXPECT_NEAR(w[5]->GetWin(4), 0.21557895 + 0.41663158 + 0.277263158 + 0.083578947 + 0.006947368, 1e-6);
  EXPECT_NEAR(w[4]->DoWin(0, 9), 0.42659 - 0.49656 + 0.076849, 1e-6);

  EXPECT_EQ(w[3]->GetWin(-1), 1.0f);
  EXPECT_EQ(w[3]->GetWin(9), 1.0f);
  w[3]->SetWin(9, 5.0f);  // ignored
  w[3]->SetWin(1, 0.25f);
  EXPECT_EQ(w[3]->GetWin(1), 0.25f);
  w[3]->SetNumBins(9);  // same length: the table stays
  EXPECT_EQ(w[3]->GetWin(1), 0.25f);
  w[3]->SetNumBins(0);
  EXPECT_EQ(w[3]->Gain(), 2.0f);
}

TEST(FFTProcessorTest, BinCentredSineReadsItsAmplitudeWithEveryWindow) {
  const TCustomWindows w = CreateWindows();
  for (const auto& win : w) {
    TFFTProcessor p;
    p.SetWin(win.get());
    EXPECT_EQ(win->NumBins(), 4096);
    p.AddData(sine(4096, 100, 4096, 1.0));
    const auto levels = p.GetData(true, 1.0f);
    ASSERT_EQ(levels.size(), 2048u);
    EXPECT_NEAR(levels[100], 0.0, 0.01) << win->Name();
    // Calibration factor: K = 10 lifts the level by 20 dB.
    p.AddData(sine(4096, 100, 4096, 1.0));
    EXPECT_NEAR(p.GetData(true, 10.0f)[100], 20.0, 0.01) << win->Name();
  }
}

TEST(FFTProcessorTest, RealFramesAccounting) {
  TFFTProcessor p;
  // First frame silent, second a sine: the answer is the second frame only.
  std::vector<double> data(4096, 0.0);
  const auto s = sine(10000 - 4096, 50, 4096, 0.5);
  data.insert(data.end(), s.begin(), s.end());
  p.AddData(data);
  EXPECT_EQ(p.BufferPos(), 10000);
  EXPECT_TRUE(p.GetData(false, 1.0f).empty());  // transformed, not answered
  EXPECT_EQ(p.BufferPos(), 1808);
  EXPECT_EQ(p.LastFrame().size(), 2048u);
  EXPECT_NEAR(p.LastFrame()[50], 20 * std::log10(0.5 * 4096 / 2), 0.01);  // no window: gain 1
  EXPECT_TRUE(p.GetData(true, 1.0f).empty());  // less than a frame pending
  EXPECT_EQ(p.BufferPos(), 1808);
  p.Clear();
  EXPECT_EQ(p.BufferPos(), 0);
  EXPECT_TRUE(p.LastFrame().empty());
}

TEST(FFTProcessorTest, AnUnaskedSpectrumKeepsItsFrameThroughLaterSettings) {
  // Three pending frames at bins 10, 20 and 30, not asked for: the last one
  // is the spectrum, under the window and length it was taken with, even
  // after both change.
  TRectangularWin rect;
  THanningWin hann;
  TFFTProcessor p;
  p.SetWin(&rect);
  p.SetFrameSize(1024);
  for (int bin : {10, 20, 30}) p.AddData(sine(1024, bin, 1024, 1.0));
  EXPECT_TRUE(p.GetData(false, 2.0f).empty());
  EXPECT_EQ(p.BufferPos(), 0);
  p.SetWin(&hann);
  p.SetFrameSize(2048);
  const std::vector<double>& last = p.LastFrame();
  ASSERT_EQ(last.size(), 512u);
  EXPECT_NEAR(last[30], 20 * std::log10(2.0), 0.01);  // the rectangle's gain, K = 2
  // Nothing of the earlier frames (a bin that is exactly zero reads NaN).
  EXPECT_FALSE(last[10] > -60.0);
  EXPECT_FALSE(last[20] > -60.0);
}

TEST(FFTProcessorTest, SilenceAndMissingSamplesReadNaN) {
  TFFTProcessor p;
  std::vector<double> zeros(4096, 0.0);
  zeros[7] = std::nan("");
  p.AddData(zeros);
  const auto levels = p.GetData(true, 1.0f);
  ASSERT_EQ(levels.size(), 2048u);
  for (double v : levels) EXPECT_TRUE(std::isnan(v));
}

TEST(FFTProcessorTest, ComplexFramesOverlapByHalf) {
  TFFTProcessor p;
  p.SetFrameSize(1000);
  // A complex tone at bin 40: I = cos, Q = sin gives one line at +40.
  auto iq = [](int pairs, int bin, int frame) {
    std::vector<float> v;
    for (int i = 0; i < pairs; ++i) {
      v.push_back(static_cast<float>(std::cos(2 * std::numbers::pi * bin * i / frame)));
      v.push_back(static_cast<float>(std::sin(2 * std::numbers::pi * bin * i / frame)));
    }
    return v;
  };
  const auto v = iq(1000, 40, 1000);
  p.AddData(v.data(), static_cast<int>(v.size() * sizeof(float)));
  EXPECT_EQ(p.BufferPos(), 2000);
  const auto levels = p.GetDataComplex(true, 1.0f);
  ASSERT_EQ(levels.size(), 1000u);
  EXPECT_NEAR(levels[40], 20 * std::log10(1000.0), 0.01);
  EXPECT_LT(levels[960], 0.0);  // the negative-frequency mirror is empty
  EXPECT_EQ(p.BufferPos(), 1000);  // half of the frame stays for the next one

  p.AddData(std::vector<float>(999, 0.0f));
  EXPECT_TRUE(p.GetDataComplex(true, 1.0f).empty());
  EXPECT_EQ(p.BufferPos(), 1999);
  p.AddData(TFloatArray{0.0f});
  EXPECT_EQ(p.GetDataComplex(true, 1.0f).size(), 1000u);
  EXPECT_EQ(p.BufferPos(), 1000);
}

TEST(FFTProcessorTest, FrameSizeFollowsIntoTheWindowAndRejectsBadLengths) {
  THanningWin w;
  TFFTProcessor p;
  p.SetWin(&w);
  p.SetFrameSize(1024);
  EXPECT_EQ(w.NumBins(), 1024);
  EXPECT_THROW(p.SetFrameSize(2 * 1031), FFTError);
  EXPECT_EQ(p.FrameSize(), 1024);
  p.AddData(sine(1024, 10, 1024, 2.0));
  EXPECT_NEAR(p.GetData(true, 1.0f)[10], 20 * std::log10(2.0), 0.01);
}

}  // namespace
}  // namespace zk
