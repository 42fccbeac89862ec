// The IF spectrum against the RF meter over the whole receiver chain: the
// simulated receiver's I/Q samples and its gains, the link, the DSP engine,
// the shell core's signal store and the FFT tab. The trace is the spectrum
// plus the tuner's gains, so summed over the channel it holds the level the
// RF meter reads, no bin holds more than the channel, and an empty channel's
// noise lies far below its RF reading, whatever the AGC does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "data/signal/avg_peak.h"
#include "sim/station_table.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "tab_host.h"
#include "ui/chart/chart_widget.h"
#include "views/tabs/fft/tab_fft.h"

namespace zk::test {
namespace {

// The spectrum within +-halfKHz of the tuned frequency: the bins' powers
// summed, the loudest bin and the median bin, all in the trace's dBuV.
struct ChannelSpectrum {
  double summedDb = NAN, peakDb = NAN, medianDb = NAN;
  size_t bins = 0;
};

ChannelSpectrum channelSpectrum(const TCustomSignalHistory& h, double halfKHz) {
  ChannelSpectrum c;
  std::vector<double> ys;
  double power = 0.0;
  for (int i = 0; i < h.GetSamplesCount(TSignalType::stRAW); ++i) {
    const auto* s = h.GetSample(i, TSignalType::stRAW);
    if (std::abs(s->X) > halfKHz || !std::isfinite(s->Y)) continue;
    ys.push_back(s->Y);
    power += std::pow(10.0, s->Y / 10.0);
  }
  c.bins = ys.size();
  if (ys.empty()) return c;
  c.summedDb = 10.0 * std::log10(power);
  c.peakDb = *std::max_element(ys.begin(), ys.end());
  std::nth_element(ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(ys.size() / 2), ys.end());
  c.medianDb = ys[ys.size() / 2];
  return c;
}

struct LevelCase {
  const char* name;
  uint32_t kHz;
  bool station;
};

struct Receiver {
  explicit Receiver(THostChainOptions o) : host(o) {
    host.resize(1200, 560);
    fft = ui::makeFormPtr<views::TtbFFT>(&host, &host, host.clock());
    fft->setGeometry(0, 0, 1200, 560);
    host.Host(app::tbFFT, fft.get());
    host.show();
    host.Start();
    for (int64_t t = 0; t < 5000 && !host.GetAppReady(); t += 50) host.RunFor(50);
  }
  // Tunes as the user does, lets the data settle and takes a few spectra.
  void Tune(uint32_t kHz) {
    host.SetFreq(static_cast<uint16_t>(kHz / 10));
    for (int64_t t = 0; t < 8000 && !host.GetDataSettled(); t += 100) host.RunFor(100);
    const int before = fft->Spectra();
    for (int64_t t = 0; t < 5000 && fft->Spectra() < before + 4; t += 100) host.RunFor(100);
  }
  double Rf() { return host.Store().FindAP(100)->Value(); }
  double Gains() { return double(host.GetAgcAtt()) + host.GetPGA() + host.GetFMLNA(); }

  bool app = (qtApp(), true);
  TabHost host;
  ui::FormPtr<views::TtbFFT> fft;
};

// The channel the RF meter measures: +-100 kHz around the tuned frequency.
constexpr double kChannelHalfKHz = 100.0;

void checkLevels(Receiver& rx, const LevelCase& c, const std::string& figures) {
  rx.Tune(c.kHz);
  ASSERT_TRUE(rx.host.GetDataSettled()) << c.name;
  ASSERT_GE(rx.fft->Spectra(), 4) << c.name;
  ASSERT_EQ(rx.fft->FFTSource(), dbANT_PCM2f);
  const ChannelSpectrum s = channelSpectrum(rx.host.Models().SigFFT().History(), kChannelHalfKHz);
  const double rf = rx.Rf();
  ASSERT_GT(s.bins, 1000u) << c.name;
  std::printf("[%s] %s %.2f MHz: RF %.1f dBuV, gains %.1f dB, summed %.1f, peak bin %.1f, median bin %.1f\n",
              figures.c_str(), c.name, c.kHz / 1000.0, rf, rx.Gains(), s.summedDb, s.peakDb, s.medianDb);
  EXPECT_NEAR(s.summedDb, rf, 3.0) << c.name;
  // No bin holds more than the channel (the RF figure is whole dB).
  EXPECT_LE(s.peakDb, rf + 1.0) << c.name;
  if (!c.station) {
    EXPECT_LT(s.medianDb, rf - 20.0) << c.name;
  }
}

TEST(FFTLevelsLive, ChannelSumsToTheRfMeterAndAnEmptyChannelLiesBelowIt) {
  ASSERT_FALSE(sim::StationTable::Default().At(87100).has_value());
  THostChainOptions o;
  o.Shell.FreqKHz = 98500;
  o.Shell.IFBandwidth = ifbwWide;  // the program's default
  Receiver rx(o);
  ASSERT_TRUE(rx.host.GetAppReady());
  // The strong station brings in the AGC's attenuator, the others leave the
  // tuner at full gain; 87.1 MHz holds only the receiver's own noise.
  const LevelCase cases[] = {{"strong", 98500, true}, {"medium", 101300, true}, {"weak", 106900, true},
                             {"empty", 87100, false}};
  for (const LevelCase& c : cases) {
    checkLevels(rx, c, "full gain");
    if (c.kHz == 98500) {
      EXPECT_GT(rx.host.GetAgcAtt(), 0.0f);
      rx.fft->RefreshChart(true);
      rx.fft->Chart()->replotNow();
      saveSnapshot(*rx.fft, "fft_levels", "fft_if_98_50");
    }
    if (!c.station) {
      rx.fft->RefreshChart(true);
      rx.fft->Chart()->replotNow();
      saveSnapshot(*rx.fft, "fft_levels", "fft_if_empty_87_10");
    }
  }
  rx.host.Stop();
}

// A tuner whose LNA and PGA run below full gain: its samples come lower by
// as much, and the trace adds the gains back.
TEST(FFTLevelsLive, ReducedFrontEndGainsAreAddedBack) {
  THostChainOptions o;
  o.Shell.FreqKHz = 101300;
  o.Shell.IFBandwidth = ifbwWide;
  o.Device.pgaGainDb = 20;
  o.Device.lnaGainDb = 5;
  Receiver rx(o);
  ASSERT_TRUE(rx.host.GetAppReady());
  for (const LevelCase& c : {LevelCase{"medium", 101300, true}, LevelCase{"empty", 87100, false}}) {
    checkLevels(rx, c, "reduced gain");
    EXPECT_EQ(rx.host.GetPGA(), 12.0f);
    EXPECT_EQ(rx.host.GetFMLNA(), 3.0f);
  }
  rx.host.Stop();
}

}  // namespace
}  // namespace zk::test
