// The FFT tab over a fake main window and a manual clock: how often spectra
// are taken, the analytic references of both transforms, the source list,
// stored choices, the axis labels and the markers.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <cmath>
#include <numbers>

#include "data/settings/config_data.h"
#include "link/zk2_records.h"
#include "sample_block.h"
#include "support/fake_main_form.h"
#include "support/qt_app.h"
#include "ui/chart/chart_routines.h"
#include "ui/chart/chart_widget.h"
#include "views/tabs/fft/tab_fft.h"

namespace zk::test {
namespace {

using views::TtbFFT;

struct FFTFixture : ::testing::Test {
  FFTFixture() {
    cal.Cal.kIF = cal.Cal.kMPX = cal.Cal.kLEFT = cal.Cal.kRIGHT = 1.0f;
    cfg.TUNER_Source = TTunerSource::tsrcAntenna;
    mf.appConfig = &cfg;
    mf.appVisConfig = &vis;
    mf.devCalibration = &cal;
    mf.resize(900, 500);
    tab = ui::makeFormPtr<TtbFFT>(&mf, &mf, clock);
    tab->setGeometry(0, 0, 900, 500);
    tab->AlertForm(TAlertFlagSet{afgConfChange});
  }
  int commands(int id) const {
    int n = 0;
    for (const TFFTInnerCommand& c : mf.fftCommands) n += c.CmdID == id;
    return n;
  }
  // Selects a source as the main window's broadcast of command 0 does.
  void source(TDestBuffer b) {
    tab->CheckFFTCommand({0, b, 0, 0});
    mf.models.FFTP().Clear();
    mf.models.SigFFT().Clear();
  }
  // The X of the history's highest raw sample.
  double peakX() {
    const TCustomSignalHistory& h = mf.models.SigFFT().History();
    double best = -1e300, x = NAN;
    for (int i = 0; i < h.GetSamplesCount(TSignalType::stRAW); ++i) {
      const auto* s = h.GetSample(i, TSignalType::stRAW);
      if (s->Y > best) best = s->Y, x = s->X;
    }
    return x;
  }
  double valueAt(double x) {
    const TCustomSignalHistory& h = mf.models.SigFFT().History();
    for (int i = 0; i < h.GetSamplesCount(TSignalType::stRAW); ++i)
      if (std::abs(h.GetSample(i, TSignalType::stRAW)->X - x) < 1e-9)
        return h.GetSample(i, TSignalType::stRAW)->Y;
    return NAN;
  }

  bool app = (qtApp(), true);  // before the first widget
  ManualClock clock{1000};
  TConfigData cfg{};
  TVisualConfigData vis{};
  TDeviceCalibration cal{};
  FakeMainForm mf;
  ui::FormPtr<TtbFFT> tab;
};

// One 10 ms block of a real tone (amplitude a) at 192 kHz.
std::vector<float> realTone(double kHz, double a, int offset) {
  std::vector<float> out(1920);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<float>(a * std::cos(2 * std::numbers::pi * kHz * double(offset + int(i)) / 192.0));
  return out;
}

// One IF block of 4096 complex samples (409.6 kHz) of a tone in bin k, over
// a little noise.
std::vector<float> iqTone(int k) {
  constexpr int n = 4096;
  std::vector<float> iq(2 * n);
  uint32_t seed = 1;
  auto noise = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return 1e-4f * (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f);
  };
  for (int i = 0; i < n; ++i) {
    const double ph = 2 * std::numbers::pi * k * i / n;
    iq[n + i] = static_cast<float>(std::cos(ph)) + noise();  // real part: the block's second half
    iq[i] = static_cast<float>(std::sin(ph)) + noise();      // imaginary part: the first half
  }
  return iq;
}

TEST_F(FFTFixture, SpectraAtMostEvery100msAndAnnouncedAfterEach) {
  source(dbStereoDecoderIN);
  int blocks = 0;
  // Until a frame of 4096 samples is complete, no spectrum and no command 3.
  for (; blocks < 2; ++blocks) {
    SampleBlock b(dbStereoDecoderIN, realTone(19, 0.1, blocks * 1920), 1);
    tab->AddDSPData(b.b);
    clock.advanceMs(10);
  }
  EXPECT_EQ(tab->Spectra(), 0);
  EXPECT_EQ(commands(3), 0);
  for (; blocks < 102; ++blocks) {
    SampleBlock b(dbStereoDecoderIN, realTone(19, 0.1, blocks * 1920), 1);
    tab->AddDSPData(b.b);
    clock.advanceMs(10);
  }
  // A second of blocks: one spectrum per 100 ms at most, each announced.
  EXPECT_GE(tab->Spectra(), 8);
  EXPECT_LE(tab->Spectra(), 10);
  EXPECT_EQ(commands(3), tab->Spectra());
  // Buffers of other sample types are not fed.
  SampleBlock ints(dbStereoDecoderIN, std::vector<uint8_t>(7680), ndtSmallInt, 1);
  clock.advanceMs(500);
  const int before = tab->Spectra();
  for (int i = 0; i < 5; ++i) tab->AddDSPData(ints.b);
  EXPECT_EQ(tab->Spectra(), before);
}

TEST_F(FFTFixture, ComplexToneInTheIFPeaksAtItsFrequency) {
  mf.agcAtt = 10;
  mf.pga = 5;
  mf.fmlna = 2;
  source(dbANT_PCM2f);
  // 4096 complex samples per 10 ms: 409.6 kHz, bins of 0.1 kHz; +50 kHz is bin 500.
  constexpr int n = 4096;
  SampleBlock b(dbANT_PCM2f, iqTone(500), 2);
  tab->AddDSPData(b.b);
  ASSERT_EQ(tab->Spectra(), 1);
  EXPECT_NEAR(peakX(), 50.0, 1e-9);
  EXPECT_EQ(mf.models.SigFFT().History().GetSamplesCount(TSignalType::stRAW), n);
  // The mirror frequency is far below.
  const double withGains = valueAt(50.0);
  EXPECT_LT(valueAt(-50.0), withGains - 60);
  EXPECT_EQ(mf.models.SigFFT().PredefinedBounds().MinX, -250);
  // The tuner's gains are added, so the trace reads in dBµV.
  mf.agcAtt = mf.pga = mf.fmlna = 0;
  clock.advanceMs(200);
  tab->AddDSPData(b.b);
  ASSERT_EQ(tab->Spectra(), 2);
  EXPECT_NEAR(withGains - valueAt(50.0), 17.0, 1e-6);
}

TEST_F(FFTFixture, BinCentredRealToneReadsItsLevelTimesK) {
  cal.Cal.kMPX = 2.0f;
  source(dbStereoDecoderIN);
  tab->CheckFFTCommand({1, 0, 0, 0});  // Rectangle
  // 192 kHz / 4096 = 46.875 Hz bins; bin 400 = 18.75 kHz.
  const double f = 400 * 192.0 / 4096;
  for (int i = 0; i < 3; ++i) {
    SampleBlock b(dbStereoDecoderIN, realTone(f, 0.25, i * 1920), 1);
    tab->AddDSPData(b.b);
    clock.advanceMs(10);
  }
  ASSERT_EQ(tab->Spectra(), 1);
  EXPECT_NEAR(peakX(), f, 1e-9);
  EXPECT_NEAR(valueAt(f), 20 * std::log10(0.25 * 2.0), 0.1);
}

TEST_F(FFTFixture, MPXInputListsNoIFAndStoredChoicesFallBack) {
  auto* src = tab->findChild<QComboBox*>("cbFFTSource");
  ASSERT_EQ(src->count(), 4);
  source(dbANT_PCM2f);
  cfg.TUNER_Source = TTunerSource::tsrcMPX;
  tab->AlertForm(TAlertFlagSet{afgInputChange});
  ASSERT_EQ(src->count(), 3);
  EXPECT_EQ(src->itemText(0), "MPX");
  EXPECT_EQ(src->itemText(2), "Right");
  EXPECT_EQ(src->currentText(), "MPX");
  EXPECT_EQ(tab->FFTSource(), dbStereoDecoderIN);

  // A kept choice survives the rebuild.
  tab->CheckFFTCommand({0, dbDmphR, 0, 0});
  cfg.TUNER_Source = TTunerSource::tsrcAntenna;
  tab->AlertForm(TAlertFlagSet{afgInputChange});
  EXPECT_EQ(src->currentText(), "Right");

  vis.FFT_Source = 200;
  vis.FFT_Window = 9;
  vis.FFT_Average = -3;
  vis.FFT_ZOOM_Mode = 7;
  vis.FFT_MKR_ManualStep = 0.5;
  tab->AlertForm(TAlertFlagSet{afgPopulateVisuals});
  EXPECT_EQ(src->currentIndex(), 0);
  EXPECT_EQ(tab->FFTSource(), dbANT_PCM2f);
  EXPECT_EQ(tab->findChild<QComboBox*>("cbFFTWindow")->currentIndex(), 0);
  EXPECT_EQ(tab->FFTWindow(), 0);
  EXPECT_EQ(tab->findChild<QComboBox*>("cbFFTAverage")->currentIndex(), 0);
  EXPECT_EQ(tab->findChild<QComboBox*>("cbFFTZoomMode")->currentIndex(), 0);
  // A command's source low byte beyond the buffers selects the first too.
  tab->CheckFFTCommand({0, dbDmphL, 0, 0});
  tab->CheckFFTCommand({0, 0x1FF, 0, 0});
  EXPECT_EQ(src->currentIndex(), 0);
  // Commands 0-2 share the choice with the small window.
  EXPECT_EQ(mf.calls.back(),
            "AlertForm(0,0," + std::to_string(TAlertFlagSet{afgPopulateVisualsFFT}.bits()) + ")");
  // Populating issues no command of its own.
  const size_t sent = mf.fftCommands.size();
  tab->AlertForm(TAlertFlagSet{afgPopulateVisualsFFT});
  EXPECT_EQ(mf.fftCommands.size(), sent);
  // The user's choice sends command 0 with the buffer.
  src->setCurrentIndex(1);
  ASSERT_GT(mf.fftCommands.size(), sent);
  EXPECT_EQ(mf.fftCommands.back().CmdID, 0);
  EXPECT_EQ(mf.fftCommands.back().Source, dbStereoDecoderIN);
}

TEST_F(FFTFixture, TunedFrequencyLabelMarkersAndMargin) {
  mf.lastFreq = 10180;
  source(dbANT_PCM2f);
  SampleBlock b(dbANT_PCM2f, iqTone(500), 2);
  tab->AddDSPData(b.b);
  tab->CheckFFTCommand({3, 0, 0, 0});
  ui::ChartWidget& ch = *tab->Chart();
  // As wide as in the tab's window: at the 400 pixels of a chart never laid
  // out, "-100 kHz" and "101.80 MHz" would touch, and every other label goes.
  ch.resize(700, 300);
  ch.replotNow();
  EXPECT_TRUE(ch.bottomAxis().tickLabels().contains("101.80 MHz"))
      << ch.bottomAxis().tickLabels().join("|").toStdString();
  EXPECT_TRUE(ch.bottomAxis().tickLabels().contains("100 kHz"))
      << ch.bottomAxis().tickLabels().join("|").toStdString();

  // After a source change the markers jump into view at the next spectrum.
  tab->Marker(1)->setPosition(-1000, -1000);
  source(dbStereoDecoderIN);
  for (int i = 0; i < 3; ++i) {
    SampleBlock m(dbStereoDecoderIN, realTone(19, 0.1, i * 1920), 1);
    tab->AddDSPData(m.b);
    clock.advanceMs(150);
  }
  // The new source's first spectrum comes before the hidden tab may draw
  // again: the markers wait for a drawn one, rather than jumping into the
  // old source's axes.
  tab->CheckFFTCommand({3, 0, 0, 0});
  clock.advanceMs(6000);  // a hidden tab redraws every 5 s
  tab->CheckFFTCommand({3, 0, 0, 0});
  EXPECT_EQ(ch.leftAxis().title(), "dB");
  const auto& x = ch.bottomAxis();
  const auto& y = ch.leftAxis();
  EXPECT_NEAR(tab->Marker(1)->xValue(), x.minimum() + 0.55 * (x.maximum() - x.minimum()), 1e-9);
  EXPECT_NEAR(tab->Marker(2)->xValue(), x.minimum() + 0.45 * (x.maximum() - x.minimum()), 1e-9);
  EXPECT_NEAR(tab->Marker(1)->yValue(), y.minimum() + 0.55 * (y.maximum() - y.minimum()), 1e-9);
  ch.replotNow();
  EXPECT_EQ(ch.chartMargins().top(), 25);
  ASSERT_EQ(tab->InfoTexts().size(), 3);
  EXPECT_TRUE(tab->InfoTexts()[0].startsWith("Marker1: X="));
  EXPECT_TRUE(tab->InfoTexts()[0].contains(" kHz, Y="));
  EXPECT_TRUE(tab->InfoTexts()[2].startsWith("Delta X:"));

  tab->findChild<QCheckBox*>("cbFFTMkr1")->setChecked(false);
  tab->findChild<QCheckBox*>("cbFFTMkr2")->setChecked(false);
  ch.replotNow();
  EXPECT_EQ(ch.chartMargins().top(), 10);
  EXPECT_TRUE(tab->InfoTexts().isEmpty());
  EXPECT_FALSE(tab->Marker(1)->active());
}

// The MPX input, then the antenna again: the IF source gave way to "MPX"
// (0 to 70 kHz) and stays there. The markers, placed on the IF spectrum at
// +25 and -25 kHz, jump into the MPX spectrum at its first drawing; a
// marker put beside the spectrum's points reads nothing, rather than a
// level extended from the spectrum's first bins.
TEST_F(FFTFixture, MarkersLeaveNoSpanOfAnotherSourceAndReadOnlyOverTheData) {
  source(dbANT_PCM2f);
  SampleBlock b(dbANT_PCM2f, iqTone(500), 2);
  tab->AddDSPData(b.b);
  tab->CheckFFTCommand({3, 0, 0, 0});
  ASSERT_LT(tab->Marker(2)->xValue(), 0.0);
  cfg.TUNER_Source = TTunerSource::tsrcMPX;
  tab->AlertForm(TAlertFlagSet{afgInputChange});
  cfg.TUNER_Source = TTunerSource::tsrcAntenna;
  tab->AlertForm(TAlertFlagSet{afgInputChange});
  ASSERT_EQ(tab->FFTSource(), dbStereoDecoderIN);
  for (int i = 0; i < 3; ++i) {
    clock.advanceMs(6000);  // past the hidden tab's 5 s between drawings
    SampleBlock m(dbStereoDecoderIN, realTone(19, 0.1, i * 1920), 1);
    const int announced = commands(3);
    tab->AddDSPData(m.b);
    // The main window passes each new spectrum's announcement back.
    if (commands(3) > announced) tab->CheckFFTCommand({3, 0, 0, 0});
  }
  ASSERT_EQ(commands(3), 2);
  ui::ChartWidget& ch = *tab->Chart();
  const ui::ChartSeries* trace = ui::GetSeriesByTag(ch, 2, false);
  ASSERT_TRUE(trace && trace->count() > 2);
  const double first = trace->xValue(0), last = trace->xValue(trace->count() - 1);
  for (int m = 1; m <= 2; ++m) {
    SCOPED_TRACE(m);
    EXPECT_GE(tab->Marker(m)->xValue(), first);
    EXPECT_LE(tab->Marker(m)->xValue(), last);
  }
  ch.replotNow();
  ASSERT_EQ(tab->InfoTexts().size(), 3) << tab->InfoTexts().join(" | ").toStdString();

  tab->Marker(2)->setPosition(-25, tab->Marker(2)->yValue());
  ch.replotNow();
  ASSERT_EQ(tab->InfoTexts().size(), 1) << tab->InfoTexts().join(" | ").toStdString();
  EXPECT_TRUE(tab->InfoTexts()[0].startsWith("Marker1: X="));
}

// The zoom panel fits and centres through the spectrum's model, at once:
// "Auto Fit" and a zoom-mode change need no further spectrum, and "Center"
// brings a zoomed, panned axis back to the spectrum's middle.
TEST_F(FFTFixture, ZoomPanelActsOnTheSpectrumAtOnce) {
  source(dbStereoDecoderIN);
  for (int i = 0; i < 3; ++i) {
    SampleBlock b(dbStereoDecoderIN, realTone(19, 0.1, i * 1920), 1);
    tab->AddDSPData(b.b);
    clock.advanceMs(10);
  }
  ASSERT_EQ(tab->Spectra(), 1);
  ui::ChartWidget& ch = *tab->Chart();
  auto& x = ch.bottomAxis();
  auto* autoFit = tab->findChild<QCheckBox*>("cbFFTAutoFit");
  auto* mode = tab->findChild<QComboBox*>("cbFFTZoomMode");
  ASSERT_EQ(mode->currentIndex(), 0);  // "Predefined": the MPX spectrum's 0 .. 70 kHz

  autoFit->setChecked(false);
  x.setMinMax(200, 300);
  autoFit->setChecked(true);
  EXPECT_DOUBLE_EQ(x.minimum(), 0.0);
  EXPECT_DOUBLE_EQ(x.maximum(), 70.0);

  const TsigFFT& sig = mf.models.SigFFT();
  mode->setCurrentIndex(1);  // "Extremes": the spectrum's own X range
  EXPECT_DOUBLE_EQ(x.minimum(), sig.GetMinX(TMinMaxMode::mmmExtremes));
  EXPECT_DOUBLE_EQ(x.maximum(), sig.GetMaxX(TMinMaxMode::mmmExtremes));
  mode->setCurrentIndex(0);

  for (int i = 0; i < 2; ++i) tab->findChild<QPushButton*>("btnZoomIn")->click();
  const double span = x.maximum() - x.minimum();
  ASSERT_LT(span, 70.0);
  x.setMinMax(100, 100 + span);  // panned away from the spectrum
  tab->findChild<QPushButton*>("btnCenter")->click();
  EXPECT_FALSE(autoFit->isChecked());
  EXPECT_NEAR((x.minimum() + x.maximum()) / 2, 35.0, 1e-9);
  EXPECT_NEAR(x.maximum() - x.minimum(), span, 1e-9);
  const auto& y = ch.leftAxis();
  EXPECT_NEAR((y.minimum() + y.maximum()) / 2, -40.0, 1e-9);  // the middle of -90 .. 10 dB
}

}  // namespace
}  // namespace zk::test
