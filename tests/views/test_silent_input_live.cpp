// Digital silence and readings that have gone, over the receiver chain: the
// MPX input tuned to an empty channel carries nothing but zeros, and a
// replay that has been opened but not played has cleared every reading.
// Silence is a reading: the spectrum of the MPX lies at the floor of its
// scale and the deviation distribution holds its bar at 0 kHz. Loudness has
// none there, and every view that shows it says so with "-" and empty bars,
// also where it had a value before.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <cmath>
#include <string>

#include "data/signal/avg_peak.h"
#include "data/signal/deviation.h"
#include "sim/station_table.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "tab_host.h"
#include "ui/chart/chart_routines.h"
#include "ui/chart/chart_widget.h"
#include "ui/controls/led_matrix.h"
#include "views/mini/led_signal_form_mini.h"
#include "views/mini/mini_fft.h"
#include "views/mini/mini_history.h"
#include "views/mini/mini_loudness.h"
#include "views/mini/mini_main.h"
#include "views/mini/mini_mpx_cumul.h"
#include "views/mini/mini_rules.h"
#include "views/tabs/fft/fft_rules.h"
#include "views/tabs/fft/tab_fft.h"
#include "views/tabs/main/led_signal_form.h"
#include "views/tabs/main/main_rules.h"
#include "views/tabs/main/tab_main.h"
#include "views/tabs/mpx/tab_mpx.h"

namespace zk::test {
namespace silent_input_tests {

constexpr uint32_t kEmptyKHz = 87100;

struct Receiver {
  Receiver() : host(options()) {
    host.resize(1960, 900);
    main = ui::makeFormPtr<views::TtbMain>(&host, &host, host.clock());
    loud = ui::makeFormPtr<views::TsmdimLoudness>(&host, &host, host.clock());
    fft = ui::makeFormPtr<views::TtbFFT>(&host, &host, host.clock());
    miniFFT = ui::makeFormPtr<views::TsmdimFFT>(&host, &host, host.clock());
    mpx = ui::makeFormPtr<views::TtbMPX>(&host, &host, host.clock());
    cumul = ui::makeFormPtr<views::TsmdimMPXCumul>(&host, &host, host.clock());
    strip = ui::makeFormPtr<views::TsmdimMain>(&host, &host, host.clock());
    power = ui::makeFormPtr<views::TsmdimMPXPower>(&host, &host, host.clock());
    main->setGeometry(0, 0, 1960, 660);
    loud->setGeometry(0, 665, 260, 210);
    miniFFT->setGeometry(270, 665, 500, 200);
    cumul->setGeometry(780, 665, 260, 200);
    strip->setGeometry(1050, 665, 260, 200);
    power->setGeometry(1320, 665, 260, 200);
    fft->setGeometry(0, 0, 800, 600);
    mpx->setGeometry(0, 0, 800, 600);
    host.Host(app::tbMain, main.get());
    host.Host(app::smLoudness, loud.get());
    host.Host(app::tbFFT, fft.get());
    host.Host(app::smFFT, miniFFT.get());
    host.Host(app::tbMPX, mpx.get());
    host.Host(app::smMPXCumul, cumul.get());
    host.Host(app::smMain, strip.get());
    host.Host(app::smMPXPower, power.get());
    host.show();
    fft->hide();  // both compute hidden, as in the program
    mpx->hide();
    host.Start();
    for (int64_t t = 0; t < 5000 && !host.GetAppReady(); t += 50) host.RunFor(50);
  }
  static THostChainOptions options() {
    THostChainOptions o;
    o.Shell.FreqKHz = kEmptyKHz;
    return o;
  }
  std::string window(const char* label) { return loud->findChild<QLabel*>(label)->text().toStdString(); }
  std::string meter(int id, const char* label) {
    return main->FindLedForm(id)->findChild<QLabel*>(label)->text().toStdString();
  }
  // Every loudness label of the window and of the three main meters reads
  // none, every loudness bar is empty; what reads otherwise, by name.
  std::string loudnessShowingAValue() {
    std::string found;
    const char* windowLabels[] = {"lbLoudL", "lbLoudS", "lbLoudM"};
    for (int i = 0; i < 3; ++i) {
      if (window(windowLabels[i]) != views::kNoLoudnessText) found += std::string(windowLabels[i]) + " " + window(windowLabels[i]) + "; ";
      if (loud->BarAt(i)->HasValue()) found += "window bar " + std::to_string(i) + "; ";
    }
    for (int id : {122, 123, 124}) {
      for (const char* l : {"lbMax", "lbNow", "lbMin"})
        if (meter(id, l) != views::kNoLoudnessText) found += std::to_string(id) + " " + l + " " + meter(id, l) + "; ";
      if (main->FindLedForm(id)->Bar()->HasValue()) found += std::to_string(id) + " bar; ";
    }
    return found;
  }

  // What the main meters (but loudness, above), the strip and the MPX power
  // views show of a reading the store holds no value of: figures of a
  // station that is no longer tuned. Empty when there are none.
  std::string readingsShowingAValue() {
    std::string found;
    auto none = [&](int id) { return std::isnan(host.Store().FindAP(id)->Average()); };
    for (views::TLedSignalForm* f : main->LedForms()) {
      if (!f->VVB() || f->isHidden() || (f->VVB()->ID >= 122 && f->VVB()->ID <= 124)) continue;
      const int id = f->VVB()->ID;
      if (!host.Store().FindAP(id) || !none(id)) continue;
      for (const char* l : {"lbMax", "lbNow", "lbMin"})
        if (meter(id, l) != views::kNoReadingText) found += std::to_string(id) + " " + l + " " + meter(id, l) + "; ";
      if (f->Bar()->HasValue()) found += std::to_string(id) + " bar; ";
    }
    for (int id : views::kMainStripIds) {
      if (!none(id)) continue;
      views::TLedSignalFormMini* f = strip->FindLedFormByID(id);
      const std::string now = f->findChild<QLabel*>("lbNow")->text().toStdString();
      if (now != views::kNoReadingText) found += "strip " + std::to_string(id) + " " + now + "; ";
      if (f->Bar()->HasValue()) found += "strip " + std::to_string(id) + " bar; ";
    }
    if (host.Store().FindSig(105)->History().GetSamplesCount(TSignalType::stRAW) == 0) {
      if (ui::GetSeriesByTag(*mpx->PowerChart(), 105, false)->count() > 0) found += "MPX tab power trace; ";
      if (power->Series()->count() > 0) found += "power window trace; ";
    }
    if (none(105) && mpx->BuildPowerInfoLines().join("|").contains("Instantaneous"))
      found += "MPX tab power lines " + mpx->BuildPowerInfoLines().join("|").toStdString() + "; ";
    return found;
  }
  // The views as the user sees them now: each refreshed as its next feed would.
  void refresh() {
    main->UpdateSignals(true);
    strip->UpdateSignals(true);
    loud->UpdateSignal(true);
    power->UpdateSignal(true);
    mpx->UpdateMPXPowerSignal(true);
  }

  bool app = (qtApp(), true);
  TabHost host;
  ui::FormPtr<views::TtbMain> main;
  ui::FormPtr<views::TsmdimLoudness> loud;
  ui::FormPtr<views::TtbFFT> fft;
  ui::FormPtr<views::TsmdimFFT> miniFFT;
  ui::FormPtr<views::TtbMPX> mpx;
  ui::FormPtr<views::TsmdimMPXCumul> cumul;
  ui::FormPtr<views::TsmdimMain> strip;
  ui::FormPtr<views::TsmdimMPXPower> power;
};

// Opening a replay clears every reading before the first chunk plays: every
// view reads none, not the peaks a cleared averager keeps (0, the top of the
// scale) nor the live values it showed before, lit or greyed.
TEST(SilentInputLive, AReplayNotYetPlayedShowsNoReading) {
  Receiver r;
  ASSERT_TRUE(r.host.GetAppReady());
  // The receiver's noise on the antenna has a loudness.
  for (int64_t t = 0; t < 15000 && r.window("lbLoudM") == views::kNoLoudnessText; t += 500) r.host.RunFor(500);
  r.main->UpdateSignals(true);
  r.strip->UpdateSignals(true);
  ASSERT_NE(r.window("lbLoudM"), views::kNoLoudnessText);
  ASSERT_NE(r.meter(122, "lbMin"), views::kNoLoudnessText);
  ASSERT_NE(r.meter(100, "lbNow"), views::kNoReadingText);
  // What the shell broadcasts when a replay's reader is connected, and on
  // its first position before "Play".
  r.host.AlertForm({}, {}, TAlertFlagSet{afgReplayStart});
  r.host.AlertForm({}, {}, TAlertFlagSet{afgReplayStep});
  EXPECT_EQ(r.loudnessShowingAValue(), "");
  EXPECT_EQ(r.readingsShowingAValue(), "");
  QCoreApplication::processEvents();
  saveSnapshot(*r.loud, "views", "replay_before_play_loudness");
  saveSnapshot(*r.main->FindLedForm(122), "views", "replay_before_play_main_loudness");
  saveSnapshot(*r.strip, "views", "replay_before_play_strip");
  r.host.Stop();
}

TEST(SilentInputLive, DigitalSilenceIsAFloorAndHasNoLoudness) {
  Receiver r;
  ASSERT_TRUE(r.host.GetAppReady());
  for (int64_t t = 0; t < 15000 && r.window("lbLoudL") == views::kNoLoudnessText; t += 500) r.host.RunFor(500);
  r.main->UpdateSignals(true);
  ASSERT_NE(r.meter(122, "lbMin"), views::kNoLoudnessText);  // the noise's loudness first

  r.host.SetSourceInput(TTunerSource::tsrcMPX);
  // "IF" leaves the small FFT window's list for "MPX", and its levels read
  // in the MPX's units.
  EXPECT_EQ(r.miniFFT->SelectedSource(), dbStereoDecoderIN);
  EXPECT_EQ(r.miniFFT->Chart()->leftAxis().title(), "dB");
  // The FFT's source for both FFT views: the MPX, the first one there is.
  r.fft->findChild<QComboBox*>("cbFFTSource")->setCurrentIndex(0);
  ASSERT_EQ(r.fft->FFTSource(), dbStereoDecoderIN);
  // The silence has no loudness from the input change on: no long-term
  // loudness either, whose window must not keep the antenna's noise.
  const TAvgPeak* ap = r.host.Store().FindAP(122);
  const TCustomSignalHistory& dev = r.mpx->Sig().History();
  std::string loudness;
  int64_t settledFor = 0;
  for (int64_t t = 0; t < 30000 && settledFor < 8000; t += 100) {
    r.host.RunFor(100);
    if (r.host.GetDataSettled()) settledFor += 100;
    if (loudness.empty() && !std::isnan(ap->Value()))
      loudness = "long-term " + std::to_string(ap->Value()) + " at " + std::to_string(t) + " ms";
    const std::string shown = r.window("lbLoudL");
    if (loudness.empty() && shown != views::kNoLoudnessText) loudness = "window L " + shown + " at " + std::to_string(t) + " ms";
  }
  EXPECT_EQ(loudness, "");
  ASSERT_TRUE(r.host.GetDataSettled());
  ASSERT_TRUE(dev.Deviation() && dev.Deviation()->TotalCount() > 100);
  r.host.RunFor(1000);
  r.main->UpdateSignals(true);
  r.loud->UpdateSignal(true);
  EXPECT_EQ(r.loudnessShowingAValue(), "");

  // The spectrum of silence: every point at the floor of the MPX's range,
  // none missing.
  const double floor = views::FindFFTSource(dbStereoDecoderIN)->bounds.MinY;
  for (ui::ChartSeries* s : {r.miniFFT->MaxSeries(), r.miniFFT->MinSeries()}) {
    ASSERT_GT(s->count(), 100u);
    for (size_t i = 0; i < s->count(); ++i) ASSERT_NEAR(s->yValue(i), floor, 1e-9) << i;
  }
  EXPECT_EQ(r.miniFFT->Chart()->leftAxis().minimum(), floor);

  // The distribution of silence: every value at 0 kHz, drawn as the step
  // from 100 % there.
  const TDeviation& d = *dev.Deviation();
  ASSERT_NE(d.MinDev(), nullptr);
  EXPECT_EQ(d.MinDev()->ValueUnmodified, 0.0);
  EXPECT_EQ(d.MinDev()->Count, static_cast<uint32_t>(d.TotalCount()));
  ui::ChartSeries* trace = r.cumul->Series();
  ASSERT_GT(trace->count(), 1u);
  EXPECT_EQ(trace->xValue(0), 0.0);
  EXPECT_EQ(trace->yValue(0), 100.0);

  r.miniFFT->Chart()->replotNow();
  r.cumul->Chart()->replotNow();
  QCoreApplication::processEvents();
  saveSnapshot(*r.loud, "views", "silent_mpx_input_loudness");
  saveSnapshot(*r.main->FindLedForm(122), "views", "silent_mpx_input_main_loudness");
  saveSnapshot(*r.miniFFT, "views", "silent_mpx_input_fft");
  saveSnapshot(*r.cumul, "views", "silent_mpx_input_deviation");
  r.host.Stop();
}

// A retune from an empty channel to a station: from the receiver's
// confirmation on, through the settle, every view shows none until the
// station's own first value, never the channel's numbers, greyed or not. The
// MPX power has its own after a minute: until then it reads none everywhere.
TEST(SilentInputLive, ARetuneShowsNoneUntilTheStationsOwnValues) {
  Receiver r;
  ASSERT_TRUE(r.host.GetAppReady());
  for (int64_t t = 0; t < 15000 && !(r.host.GetDataSettled() && r.meter(100, "lbNow") != views::kNoReadingText);
       t += 200) {
    r.host.RunFor(200);
    r.refresh();
  }
  ASSERT_NE(r.meter(100, "lbNow"), views::kNoReadingText);

  r.host.SetFreq(9850);
  for (int64_t t = 0; t < 5000 && !r.host.Core().FLastFreqIsSet; t += 10) r.host.RunFor(10);
  ASSERT_TRUE(r.host.Core().FLastFreqIsSet);
  // What the confirmation's broadcast left shown, before any view's next feed.
  EXPECT_EQ(r.readingsShowingAValue(), "") << "at the confirmation";
  EXPECT_EQ(r.loudnessShowingAValue(), "") << "at the confirmation";
  std::string settle;
  for (int64_t t = 0; t < 10000 && !r.host.GetDataSettled(); t += 100) {
    r.host.RunFor(100);
    r.refresh();
    if (settle.empty() && !r.host.GetDataSettled()) settle = r.readingsShowingAValue() + r.loudnessShowingAValue();
  }
  EXPECT_EQ(settle, "") << "during the settle";
  // The station's own values come; its MPX power is a minute away.
  for (int64_t t = 0; t < 5000 && r.meter(100, "lbNow") == views::kNoReadingText; t += 100) {
    r.host.RunFor(100);
    r.refresh();
  }
  const double rf = r.host.Store().FindAP(100)->Average();
  EXPECT_GT(rf, 50.0);
  EXPECT_NE(r.meter(104, "lbNow"), views::kNoReadingText);
  r.host.RunFor(5000);
  r.refresh();
  // The station's steady tone: its long-term loudness is its short-term
  // one, with none of the channel's louder noise in its window.
  const TAvgPeak* loudness = r.host.Store().FindAP(122);
  ASSERT_FALSE(std::isnan(loudness->Value()));
  EXPECT_NEAR(loudness->Value(), loudness->PeakMin(), 1.0);
  EXPECT_EQ(r.meter(105, "lbNow"), views::kNoReadingText);
  EXPECT_FALSE(r.main->FindLedForm(105)->Bar()->HasValue());
  EXPECT_EQ(ui::GetSeriesByTag(*r.mpx->PowerChart(), 105, false)->count(), 0u);
  EXPECT_EQ(r.power->Series()->count(), 0u);
  QCoreApplication::processEvents();
  saveSnapshot(*r.strip, "views", "retune_station_strip");
  r.host.Stop();
}

}  // namespace silent_input_tests
}  // namespace zk::test
