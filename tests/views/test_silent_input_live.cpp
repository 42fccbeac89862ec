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
#include "ui/chart/chart_widget.h"
#include "ui/controls/led_matrix.h"
#include "views/mini/mini_fft.h"
#include "views/mini/mini_loudness.h"
#include "views/mini/mini_mpx_cumul.h"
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
    main->setGeometry(0, 0, 1960, 660);
    loud->setGeometry(0, 665, 260, 210);
    miniFFT->setGeometry(270, 665, 500, 200);
    cumul->setGeometry(780, 665, 260, 200);
    fft->setGeometry(0, 0, 800, 600);
    mpx->setGeometry(0, 0, 800, 600);
    host.Host(app::tbMain, main.get());
    host.Host(app::smLoudness, loud.get());
    host.Host(app::tbFFT, fft.get());
    host.Host(app::smFFT, miniFFT.get());
    host.Host(app::tbMPX, mpx.get());
    host.Host(app::smMPXCumul, cumul.get());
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

  bool app = (qtApp(), true);
  TabHost host;
  ui::FormPtr<views::TtbMain> main;
  ui::FormPtr<views::TsmdimLoudness> loud;
  ui::FormPtr<views::TtbFFT> fft;
  ui::FormPtr<views::TsmdimFFT> miniFFT;
  ui::FormPtr<views::TtbMPX> mpx;
  ui::FormPtr<views::TsmdimMPXCumul> cumul;
};

// Opening a replay clears every reading before the first chunk plays: the
// loudness views read none, not the peaks a cleared averager keeps (0, the
// top of the scale) nor the values they showed before.
TEST(SilentInputLive, AReplayNotYetPlayedShowsNoLoudness) {
  Receiver r;
  ASSERT_TRUE(r.host.GetAppReady());
  // The receiver's noise on the antenna has a loudness.
  for (int64_t t = 0; t < 15000 && r.window("lbLoudM") == views::kNoLoudnessText; t += 500) r.host.RunFor(500);
  r.main->UpdateSignals(true);
  ASSERT_NE(r.window("lbLoudM"), views::kNoLoudnessText);
  ASSERT_NE(r.meter(122, "lbMin"), views::kNoLoudnessText);
  // What the shell broadcasts when a replay's reader is connected, and on
  // its first position before "Play".
  r.host.AlertForm({}, {}, TAlertFlagSet{afgReplayStart});
  r.host.AlertForm({}, {}, TAlertFlagSet{afgReplayStep});
  EXPECT_EQ(r.loudnessShowingAValue(), "");
  QCoreApplication::processEvents();
  saveSnapshot(*r.loud, "views", "replay_before_play_loudness");
  saveSnapshot(*r.main->FindLedForm(122), "views", "replay_before_play_main_loudness");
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
  // The long-term loudness falls below the gate once its window holds only
  // the silence.
  const TAvgPeak* ap = r.host.Store().FindAP(122);
  const TCustomSignalHistory& dev = r.mpx->Sig().History();
  for (int64_t t = 0; t < 30000 && !(r.host.GetDataSettled() && ap->AvgCount() == 0 && std::isnan(ap->Value()) &&
                                      dev.Deviation() && dev.Deviation()->TotalCount() > 100);
       t += 500)
    r.host.RunFor(500);
  ASSERT_TRUE(r.host.GetDataSettled());
  ASSERT_TRUE(std::isnan(ap->Value()));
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

}  // namespace silent_input_tests
}  // namespace zk::test
