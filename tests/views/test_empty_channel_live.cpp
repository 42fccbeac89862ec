// An empty channel over the receiver chain, as a user tunes to one: the
// antenna input carries the receiver's noise, and every reading of it is a
// finite figure that reads as one. The MPX power's average lies between the
// minimum and maximum the power page states, the loudness shows values (or
// the form of none) on a scale that stays within the meters' range, the small
// FFT window draws the noise's MPX spectrum and the stereo quality tab the
// hull of its cloud.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QRegularExpression>
#include <cmath>

#include "data/signal/avg_peak.h"
#include "sim/station_table.h"
#include "support/chart_marks.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "tab_host.h"
#include "ui/chart/chart_routines.h"
#include "ui/chart/chart_widget.h"
#include "ui/controls/led_matrix.h"
#include "views/mini/mini_fft.h"
#include "views/mini/mini_history.h"
#include "views/mini/mini_loudness.h"
#include "views/tabs/fft/tab_fft.h"
#include "views/tabs/main/led_signal_form.h"
#include "views/tabs/main/main_rules.h"
#include "views/tabs/main/tab_main.h"
#include "views/tabs/mpx/mpx_rules.h"
#include "views/tabs/mpx/tab_mpx.h"
#include "views/tabs/stereo/tab_stereo_quality.h"

namespace zk::test {
namespace empty_channel_tests {

// A loudness label reads a value in the meters' range, or the form of none.
bool readableLoudness(const QString& text) {
  if (text == views::kNoLoudnessText) return true;
  bool ok = false;
  const double v = text.toDouble(&ok);
  return ok && std::isfinite(v) && v >= -70.0 && v <= 10.0;
}

TEST(EmptyChannelLive, NoiseReadsAsFiniteReadableFigures) {
  qtApp();
  constexpr uint32_t kEmptyKHz = 101700;
  ASSERT_FALSE(sim::StationTable::Default().At(kEmptyKHz).has_value());
  THostChainOptions o;
  o.Shell.FreqKHz = kEmptyKHz;
  TabHost host(o);
  host.resize(1400, 600);
  auto sq = ui::makeFormPtr<views::TtbStereoQuality>(&host, &host, host.clock());
  auto fft = ui::makeFormPtr<views::TtbFFT>(&host, &host, host.clock());
  auto miniFFT = ui::makeFormPtr<views::TsmdimFFT>(&host, &host, host.clock());
  auto loud = ui::makeFormPtr<views::TsmdimLoudness>(&host, &host, host.clock());
  auto power = ui::makeFormPtr<views::TsmdimMPXPower>(&host, &host, host.clock());
  auto mpx = ui::makeFormPtr<views::TtbMPX>(&host, &host, host.clock());
  sq->setGeometry(0, 0, 800, 600);
  fft->setGeometry(0, 0, 800, 600);
  mpx->setGeometry(0, 0, 800, 600);
  miniFFT->setGeometry(805, 0, 500, 200);
  loud->setGeometry(805, 205, 260, 210);
  power->setGeometry(805, 420, 300, 170);
  host.Host(app::tbStereoQuality, sq.get());
  host.Host(app::tbFFT, fft.get());
  host.Host(app::smFFT, miniFFT.get());
  host.Host(app::smLoudness, loud.get());
  host.Host(app::smMPXPower, power.get());
  host.Host(app::tbMPX, mpx.get());
  host.show();
  fft->hide();  // it computes the spectra hidden, as in the program
  mpx->hide();
  host.Start();
  for (int64_t t = 0; t < 5000 && !host.GetAppReady(); t += 50) host.RunFor(50);
  ASSERT_TRUE(host.GetAppReady());
  // The FFT's source, for both FFT views: the MPX.
  fft->findChild<QComboBox*>("cbFFTSource")->setCurrentIndex(1);
  ASSERT_EQ(fft->FFTSource(), dbStereoDecoderIN);
  // A minute of MPX blocks before the MPX power has its first value, ten
  // seconds more for the second (a trace needs two).
  TAvgPeak* ap = host.Store().FindAP(105);
  ASSERT_NE(ap, nullptr);
  for (int64_t t = 0; t < 90000 && !(ap->FirstValidEntry != 0.0 && ap->AvgCount() >= 2); t += 1000)
    host.RunFor(1000);
  ASSERT_TRUE(host.GetDataSettled());

  // MPX power, as the power page states it: the average of the whole
  // measurement between the minimum and maximum, every figure a number
  // no lower than the floor of silence.
  ASSERT_NE(ap->FirstValidEntry, 0.0);
  ASSERT_GE(ap->AvgCount(), 2);
  mpx->UpdateMPXPowerSignal(true);
  const QString powerLines = mpx->BuildPowerInfoLines().join("|");
  static const QRegularExpression valuesRe(
      R"(Instantaneous:(-?[\d.]+), Minimum:(-?[\d.]+), Maximum:(-?[\d.]+), Average:(-?[\d.]+)dBr)");
  const auto m = valuesRe.match(powerLines);
  ASSERT_TRUE(m.hasMatch()) << powerLines.toStdString();
  const double minimum = m.captured(2).toDouble(), maximum = m.captured(3).toDouble();
  const double average = m.captured(4).toDouble();
  EXPECT_LE(minimum, average) << powerLines.toStdString();
  EXPECT_GE(maximum, average) << powerLines.toStdString();
  EXPECT_GE(minimum, -100.0) << powerLines.toStdString();
  // Its trace lies within the page's plot: "Auto Fit" follows a history that
  // left the axis, as the noise's power does the station range.
  {
    const ui::ChartSeries* trace = ui::GetSeriesByTag(*mpx->PowerChart(), views::kPowerTag, false);
    ASSERT_NE(trace, nullptr);
    ASSERT_GE(trace->count(), 2u);
    const auto& axis = mpx->PowerChart()->leftAxis();
    for (size_t i = 0; i < trace->count(); ++i) {
      EXPECT_GE(trace->yValue(i), axis.minimum()) << i;
      EXPECT_LE(trace->yValue(i), axis.maximum()) << i;
    }
  }
  power->UpdateSignal(true);
  power->Chart()->replotNow();
  // The trace lies within the plot, however far the noise's power is above +12 dBr.
  ASSERT_GE(power->Series()->count(), 2u);
  const auto& py = power->Chart()->leftAxis();
  for (size_t i = 0; i < power->Series()->count(); ++i) {
    EXPECT_GE(power->Series()->yValue(i), py.minimum());
    EXPECT_LE(power->Series()->yValue(i), py.maximum());
  }

  // Loudness: values in the meters' range or the form of none, and a scale
  // whose bottom stays near the meters' -70.
  loud->UpdateSignal(true);
  for (const char* name : {"lbLoudL", "lbLoudS", "lbLoudM"}) {
    const QString text = loud->findChild<QLabel*>(name)->text();
    EXPECT_TRUE(readableLoudness(text)) << name << " " << text.toStdString();
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(loud->BarAt(i)->Min(), -75.0) << i;
    EXPECT_LT(loud->BarAt(i)->Min(), loud->BarAt(i)->Max()) << i;
  }
  EXPECT_GE(loud->Chart()->leftAxis().minimum(), -75.0);
  loud->Chart()->replotNow();
  QCoreApplication::processEvents();  // the charts take the room their text lines asked for
  saveSnapshot(*loud, "views", "empty_channel_loudness");
  saveSnapshot(*power, "views", "empty_channel_mpx_power");

  // The small FFT window draws the noise's MPX spectrum.
  const ui::ChartSeries* trace = miniFFT->MaxSeries();
  size_t finite = 0;
  for (size_t i = 0; i < trace->count(); ++i) finite += std::isfinite(trace->yValue(i)) ? 1 : 0;
  EXPECT_GT(finite, 100u);

  // Stereo quality: the noise fills a cloud whose hull is drawn inside the
  // plot: the chart with the hull differs from the same chart without it.
  sq->UpdateSignal(true);
  ASSERT_GT(sq->Hull().size(), 3u);
  ui::ChartWidget& ch = *sq->Chart();
  ch.replotNow();
  const QImage withHull = ch.grab().toImage();
  auto* hullBox = sq->findChild<QCheckBox*>("cbHull");
  hullBox->setChecked(false);
  sq->UpdateSignal(true);
  ch.replotNow();
  const QImage without = ch.grab().toImage();
  hullBox->setChecked(true);
  sq->UpdateSignal(true);
  ch.replotNow();
  saveSnapshot(host, "views", "empty_channel_views");
  ASSERT_EQ(withHull.size(), without.size());
  const QRect plot = ch.plotQRect();
  int differing = 0;
  for (int y = plot.top(); y <= plot.bottom(); ++y)
    for (int x = plot.left(); x <= plot.right(); ++x)
      differing += withHull.pixel(x, y) != without.pixel(x, y);
  EXPECT_GT(differing, 100);
  saveSnapshot(*sq, "views", "empty_channel_stereo_hull");
  // The MPX tab's power page, shown in place of the stereo quality tab.
  sq->hide();
  mpx->show();
  mpx->ShowSubPage("tabPower");
  mpx->UpdateMPXPowerSignal(true);
  mpx->PowerChart()->replotNow();
  QCoreApplication::processEvents();  // the chart takes the room its info lines asked for
  mpx->PowerChart()->replotNow();
  saveSnapshot(*mpx, "views", "empty_channel_mpx_power_page");
  host.Stop();
}

// On an empty channel the programme loudness lies below the gate: the main
// readings and the loudness window read none, never a figure at the top of
// the scale.
// A loudness without a value reads as none, never as "0" at the top of the
// scale: on an empty channel before its first measurement, on a silent
// station (whose long-term loudness is not the channel's before it), and
// in a speaker's pause, whose momentary loudness falls below the gate while
// the long-term loudness still holds a value.
TEST(EmptyChannelLive, LoudnessWithoutAValueReadsNone) {
  qtApp();
  std::vector<sim::SignalParams> all = sim::StationTable::Default().All();
  constexpr uint32_t kEmptyKHz = 87100, kSilentKHz = 87600;
  ASSERT_FALSE(sim::StationTable(all).At(kEmptyKHz).has_value());
  ASSERT_FALSE(sim::StationTable(all).At(kSilentKHz).has_value());
  sim::SignalParams silent = all[3];
  silent.station.frequencyKHz = kSilentKHz;
  silent.station.pi = 0xD3F0;
  silent.station.ps = "ZK MUTE ";
  silent.programme.kind = sim::ProgrammeParams::Kind::Silence;
  all.push_back(silent);
  // A strong station whose speaker pauses, clear of noise.
  constexpr uint32_t kSpeechKHz = 87900;
  ASSERT_FALSE(sim::StationTable(all).At(kSpeechKHz).has_value());
  sim::SignalParams speech = all[3];
  speech.station.frequencyKHz = kSpeechKHz;
  speech.station.pi = 0xD3F1;
  speech.station.ps = "ZK TALK ";
  speech.programme.kind = sim::ProgrammeParams::Kind::Speech;
  speech.programme.level = 0.8;
  speech.seed = kSpeechKHz;
  all.push_back(speech);
  THostChainOptions o;
  o.Device.stations = std::make_shared<sim::StationTable>(all);
  TabHost host(o);
  host.resize(1960, 900);
  auto main = ui::makeFormPtr<views::TtbMain>(&host, &host, host.clock());
  auto loud = ui::makeFormPtr<views::TsmdimLoudness>(&host, &host, host.clock());
  main->setGeometry(0, 0, 1960, 660);
  loud->setGeometry(0, 665, 260, 210);
  host.Host(app::tbMain, main.get());
  host.Host(app::smLoudness, loud.get());
  host.show();
  host.Start();
  for (int64_t t = 0; t < 5000 && !host.GetAppReady(); t += 50) host.RunFor(50);
  ASSERT_TRUE(host.GetAppReady());
  auto window = [&](const char* n) { return loud->findChild<QLabel*>(n)->text().toStdString(); };
  auto meter = [&](const char* n) {
    return main->FindLedForm(122)->findChild<QLabel*>(n)->text().toStdString();
  };
  const std::string none = "-";
  host.RunFor(5000);
  ASSERT_NE(window("lbLoudL"), none);  // the station's programme

  // The empty channel, before its first measurement.
  host.SetFreq(kEmptyKHz / 10);
  host.RunFor(300);
  ASSERT_FALSE(host.GetDataSettled());
  for (const char* n : {"lbLoudL", "lbLoudS", "lbLoudM"}) EXPECT_EQ(window(n), none) << n;
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(loud->BarAt(i)->HasValue()) << i;  // empty, not at a value
  QCoreApplication::processEvents();
  saveSnapshot(*loud, "views", "empty_channel_loudness_unmeasured");

  // The silent station has no loudness at all: none of the three, and not
  // the empty channel's noise as its long-term loudness either, which the
  // engine's window would still hold after the retune.
  host.SetFreq(kSilentKHz / 10);
  const TAvgPeak* ap = host.Store().FindAP(122);
  std::string heard;
  int64_t settledFor = 0;
  for (int64_t t = 0; t < 15000 && settledFor < 12000; t += 100) {
    host.RunFor(100);
    if (host.GetDataSettled()) settledFor += 100;
    if (heard.empty() && !std::isnan(ap->Value())) heard = "long-term " + std::to_string(ap->Value());
  }
  EXPECT_EQ(heard, "");
  main->UpdateSignals(true);
  loud->UpdateSignal(true);
  for (const char* n : {"lbMax", "lbNow", "lbMin"}) EXPECT_EQ(meter(n), none) << n;
  for (const char* n : {"lbLoudL", "lbLoudS", "lbLoudM"}) EXPECT_EQ(window(n), none) << n;
  QCoreApplication::processEvents();
  saveSnapshot(*loud, "views", "silent_programme_loudness");

  // A speaker's pause: the momentary loudness falls below the gate while the
  // long-term loudness holds the voice's. The main readings' long-term meter
  // reads its value beside none for the momentary one.
  host.SetFreq(kSpeechKHz / 10);
  for (int64_t t = 0; t < 20000 && !(host.GetDataSettled() && std::isnan(ap->PeakMax()) && !std::isnan(ap->Value()));
       t += 50)
    host.RunFor(50);
  ASSERT_TRUE(host.GetDataSettled());
  ASSERT_TRUE(std::isnan(ap->PeakMax()) && !std::isnan(ap->Value()));
  main->UpdateSignals(true);
  loud->UpdateSignal(true);
  EXPECT_TRUE(main->FindLedForm(122)->IndicatorsEnabled());
  EXPECT_EQ(meter("lbMax"), none);  // "Moment:"
  EXPECT_TRUE(readableLoudness(QString::fromStdString(meter("lbMin")))) << meter("lbMin");
  EXPECT_NE(meter("lbMin"), none);
  EXPECT_EQ(window("lbLoudM"), none);
  EXPECT_NE(window("lbLoudL"), none);
  EXPECT_TRUE(readableLoudness(QString::fromStdString(window("lbLoudL")))) << window("lbLoudL");
  QCoreApplication::processEvents();
  saveSnapshot(*loud, "views", "speech_pause_loudness");
  saveSnapshot(*main->FindLedForm(122), "views", "speech_pause_main_loudness");
  host.Stop();
}

// On an empty channel the small FFT window's IF spectrum (the receiver's
// noise, some 23 dBµV below the IF source's usual range) and the loudness
// history in "Auto" (the noise's loudness reads above 0) are readings like
// any other: each chart's value axis holds the traces it draws.
TEST(EmptyChannelLive, TheSmallFFTAndLoudnessChartsHoldTheNoise) {
  qtApp();
  constexpr uint32_t kEmptyKHz = 87000;
  ASSERT_FALSE(sim::StationTable::Default().At(kEmptyKHz).has_value());
  THostChainOptions o;
  o.Shell.FreqKHz = kEmptyKHz;
  TabHost host(o);
  host.resize(1400, 600);
  auto fft = ui::makeFormPtr<views::TtbFFT>(&host, &host, host.clock());
  auto miniFFT = ui::makeFormPtr<views::TsmdimFFT>(&host, &host, host.clock());
  auto loud = ui::makeFormPtr<views::TsmdimLoudness>(&host, &host, host.clock());
  fft->setGeometry(0, 0, 800, 600);
  miniFFT->setGeometry(805, 0, 500, 200);
  loud->setGeometry(805, 205, 260, 210);
  host.Host(app::tbFFT, fft.get());
  host.Host(app::smFFT, miniFFT.get());
  host.Host(app::smLoudness, loud.get());
  host.show();
  fft->hide();  // it computes the spectra hidden, as in the program
  host.Start();
  for (int64_t t = 0; t < 5000 && !host.GetAppReady(); t += 50) host.RunFor(50);
  ASSERT_TRUE(host.GetAppReady());
  ASSERT_EQ(miniFFT->SelectedSource(), dbANT_PCM2f);
  const TAvgPeak* ap = host.Store().FindAP(122);
  ASSERT_NE(ap, nullptr);
  for (int64_t t = 0; t < 20000 && !(host.GetDataSettled() && !std::isnan(ap->PeakMin())); t += 500)
    host.RunFor(500);
  ASSERT_TRUE(host.GetDataSettled());
  ASSERT_FALSE(std::isnan(ap->PeakMin()));
  host.RunFor(5000);  // a few seconds of history
  miniFFT->DrawSpectrum(true);
  loud->UpdateSignal(true);
  for (ui::ChartWidget* chart : {miniFFT->Chart(), loud->Chart()}) {
    SCOPED_TRACE(chart->objectName().toStdString());
    chart->replotNow();
    const auto [lo, hi] = ui::ShownValueRange(*chart);
    ASSERT_TRUE(std::isfinite(lo) && std::isfinite(hi)) << "nothing drawn";
    EXPECT_GE(lo, chart->leftAxis().minimum());
    EXPECT_LE(hi, chart->leftAxis().maximum());
    EXPECT_EQ(TracesOffTheirAxis(*chart), std::vector<std::string>{});
  }
  // The noise lies below the IF's usual range: its axis went down for it.
  EXPECT_LT(ui::ShownValueRange(*miniFFT->Chart()).first, -20.0);
  saveSnapshot(*miniFFT, "views", "empty_channel_mini_fft_if");
  saveSnapshot(*loud, "views", "empty_channel_loudness_history");
  host.Stop();
}

}  // namespace empty_channel_tests
}  // namespace zk::test
