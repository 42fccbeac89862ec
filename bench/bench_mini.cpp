// The mini windows' redraw work offscreen: the MPX power window's fetch of
// its 60 s window from an hour of history at 100 samples a second into its
// chart, one refresh of the main readings strip from the averagers, a
// finished 2051-point band scan redrawn with both traces and its balloons,
// the compact FFT window drawing a 4096-bin spectrum, a waveform monitor's
// block, the stereo quality window's block, the loudness window's range
// search, the monitors' message release, and the RDS window's handling of
// one group's changes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <cmath>
#include <cstdlib>

#include "link/conn_event_poster.h"
#include "link/receiver_connection.h"
#include "platform/ftdi/scripted_driver.h"
#include "store_main_form.h"
#include "support/synthetic_scan.h"
#include "ui/chart/band_chart.h"
#include "views/mini/mini_band_scan.h"
#include "views/mini/mini_fft.h"
#include "support/dsp_stream_builder.h"
#include "support/mini_feeds.h"
#include "views/mini/mini_history.h"
#include "views/mini/mini_loudness.h"
#include "views/mini/mini_main.h"
#include "views/mini/mini_monitor.h"
#include "views/mini/mini_stereo_qual.h"
#include "views/mini/mini_rds.h"

namespace {

using namespace zk;

void EnsureApp() {
  static int argc = 1;
  static char name[] = "bench_mini";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    new QApplication(argc, argv);
  }
}

void BM_MPXPowerFetch(benchmark::State& state) {
  EnsureApp();
  ManualClock clock{1000};
  test::StoreMainForm host{clock};
  TCustomSignalHistory& h = host.store.FindSig(105)->History();
  constexpr double kDay0 = 46000.0, kStep = 0.01 / 86400.0;
  for (int i = 0; i < 3600 * 100; ++i) h.AddValue(kDay0 + i * kStep, -3.0 + (i % 200) * 0.01);
  auto w = ui::makeFormPtr<views::TsmdimMPXPower>(&host, &host, clock);
  w->setGeometry(0, 0, 260, 200);
  w->AlertForm(TAlertFlagSet{afgConfChange});
  for (auto _ : state) {
    w->UpdateSignal(true);
    benchmark::DoNotOptimize(w->Series()->count());
  }
  state.counters["points"] = static_cast<double>(w->Series()->count());
}
BENCHMARK(BM_MPXPowerFetch)->Unit(benchmark::kMicrosecond);

void BM_StripUpdate(benchmark::State& state) {
  EnsureApp();
  ManualClock clock{1000};
  test::StoreMainForm host{clock};
  for (int id : {100, 104, 106, 107, 109, 110, 113}) host.store.FindAP(id)->PutValue(10.0);
  auto w = ui::makeFormPtr<views::TsmdimMain>(&host, &host, clock);
  w->setGeometry(0, 0, 260, 200);
  w->AlertForm(TAlertFlagSet{afgConfChange});
  int i = 0;
  for (auto _ : state) {
    host.store.FindAP(104)->PutValue(50.0 + (++i % 20));
    w->UpdateSignals(true);
  }
}
BENCHMARK(BM_StripUpdate)->Unit(benchmark::kMicrosecond);

void BM_BandScanFinishedRedraw(benchmark::State& state) {
  EnsureApp();
  ManualClock clock{1000};
  test::StoreMainForm host{clock};
  auto w = ui::makeFormPtr<views::TsmdimBandScan>(&host, &host, clock);
  w->setGeometry(0, 0, 560, 260);
  host.vis.BS_Mini_Baloons = true;
  w->AlertForm(TAlertFlagSet{afgConfChange, afgPopulateVisuals});
  TsigBandScan& model = host.models.SigBandScan();
  ui::SetBalloonColors(model.PeakFinder(), host.cfg);
  auto send = [&](int id) {
    TBandScanInnerCommand c;
    c.CmdID = id;
    w->CheckBSCommand(c);
  };
  test::SyntheticSweep(model, send, 87500, 108000, 10);
  for (auto _ : state) {
    // The last data command and the finished one: both traces refilled,
    // then the chart drawn with its balloons and read-out.
    send(6);
    send(4);
    w->Chart()->replotNow();
  }
  state.counters["points"] = static_cast<double>(w->Chart()->Raw().count());
  state.counters["balloons"] = static_cast<double>(model.PeakFinder().BalloonBoxes().size());
}
BENCHMARK(BM_BandScanFinishedRedraw)->Unit(benchmark::kMillisecond);

void BM_FFTDrawSpectrum(benchmark::State& state) {
  EnsureApp();
  ManualClock clock{1000};
  test::StoreMainForm host{clock};
  auto w = ui::makeFormPtr<views::TsmdimFFT>(&host, &host, clock);
  w->setGeometry(0, 0, 560, 260);
  test::SyntheticSpectrum(host.models.SigFFT(), views::kFFTSources[0], 4096);
  for (auto _ : state) benchmark::DoNotOptimize(w->DrawSpectrum(true));
  state.counters["points"] = static_cast<double>(w->MaxSeries()->count());
}
BENCHMARK(BM_FFTDrawSpectrum)->Unit(benchmark::kMicrosecond);
// One 8192-frame float block into the MPX monitor (drawn up to its width).
void BM_MonitorAddDSPData(benchmark::State& state) {
  EnsureApp();
  ManualClock clock{1000};
  test::StoreMainForm host{clock};
  auto w = ui::makeFormPtr<views::TsmdimMPXMon>(&host, &host, clock);
  w->setGeometry(0, 0, 260, 200);
  w->AlertForm(TAlertFlagSet{afgConfChange});
  std::vector<float> s(8192);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(std::sin(i * 0.01));
  TDataBuffer b{};
  b.Dest = dbStereoDecoderIN;
  b.SamplesType = ndtSingle;
  b.Channels = 1;
  b.Data = reinterpret_cast<uint8_t*>(s.data());
  b.DataSize = static_cast<int32_t>(s.size() * sizeof(float));
  b.VMin = -1.f;
  b.VMax = 1.f;
  for (auto _ : state) {
    w->AddDSPData(b);
    clock.advanceMs(10);
  }
}
BENCHMARK(BM_MonitorAddDSPData)->Unit(benchmark::kMicrosecond);

// 8192 left/right pairs into the stereo quality window at 245 x 169.
void BM_StereoQualUpdate(benchmark::State& state) {
  EnsureApp();
  ManualClock clock{1000};
  test::StoreMainForm host{clock};
  auto w = ui::makeFormPtr<views::TsmdimStereoQual>(&host, &host, clock);
  w->resize(245, 169);
  w->AlertForm(TAlertFlagSet{afgConfChange});
  chart::TPolygon lr(8192);
  for (size_t i = 0; i < lr.size(); ++i)
    lr[i] = {static_cast<float>(80 * std::sin(i * 0.013)), static_cast<float>(70 * std::sin(i * 0.017 + 1))};
  chart::TStereoHull hull;
  hull.ComputeHull(lr);
  for (auto _ : state) w->UpdateSignal(lr, hull.Hull(), true, true);
  state.counters["bins"] = w->GetStat()[1];
}
BENCHMARK(BM_StereoQualUpdate)->Unit(benchmark::kMicrosecond);

// The loudness range search over three 65 s histories at 100 samples a second.
void BM_LoudnessApplyRange(benchmark::State& state) {
  EnsureApp();
  ManualClock clock{1000};
  test::StoreMainForm host{clock};
  constexpr double kDay0 = 46000.0, kStep = 0.01 / 86400.0;
  for (int id : {122, 123, 124}) {
    TCustomSignalHistory& h = host.store.FindSig(id)->History();
    for (int i = 0; i < 6500; ++i) h.AddValue(kDay0 + i * kStep, -23.0 - (i % 300) * 0.01);
  }
  for (TVisualValueB& d : host.defs)
    if (d.ID >= 122 && d.ID <= 124) d.SigVisible = 1;
  auto w = ui::makeFormPtr<views::TsmdimLoudness>(&host, &host, clock);
  w->resize(260, 200);
  w->AlertForm(TAlertFlagSet{afgConfChange});
  for (auto _ : state) w->ApplyRange(0);
}
BENCHMARK(BM_LoudnessApplyRange)->Unit(benchmark::kMicrosecond);

// 10^5 sample messages through a monitor: none is still held afterwards.
void BM_MonitorMessages(benchmark::State& state) {
  EnsureApp();
  ManualClock clock{1000};
  test::StoreMainForm host{clock};
  ftdi::ScriptedDriver driver;
  TFTDIConnA conn(driver, true, clock);
  host.ftdi = &conn;
  auto w = ui::makeFormPtr<views::TsmdimMPXMon>(&host, &host, clock);
  w->setGeometry(0, 0, 260, 200);
  w->SetListenerHandle(3);
  test::DSPStreamPoster poster;
  const auto bytes = test::BuildDSPStream({{dbStereoDecoderIN, std::vector<float>(1024, 0.25f)}}, true);
  size_t held = 0;
  for (auto _ : state) {
    for (int i = 0; i < 100000; ++i) {
      TConnAMessage* m = poster.Post(bytes, kCustomDSPBuffers);
      TConnEvent ev(ConnMessageNumber(TMessageType::mtCustom), &conn, m);
      QCoreApplication::sendEvent(w.get(), &ev);
      clock.advanceMs(1);
    }
    held = poster.pool().PendingCount();
  }
  state.counters["held"] = static_cast<double>(held);
}
BENCHMARK(BM_MonitorMessages)->Unit(benchmark::kMillisecond)->Iterations(1);
// The RDS window's work for one group over a 1000-group station stream
// (PS, RadioText with some errored groups): every change of the group
// applied, the raw line, light and BER graph updated. The window is hidden,
// so no painting is measured (the BER graph draws only when it paints); the
// collector's own work is left out.
void BM_MiniRDSAddRDSData(benchmark::State& state) {
  EnsureApp();
  ManualClock clock{1000};
  test::StoreMainForm host{clock};
  auto w = ui::makeFormPtr<views::TsmdimRDS>(&host, &host, clock);
  w->setGeometry(0, 0, 520, 200);
  std::vector<rds::RDSGroupInput> groups;
  const uint16_t pi = 0xD3C2;
  while (groups.size() < 1000) {
    for (int seg = 0; seg < 4; ++seg) {
      rds::RDSGroupInput g;
      g.Blocks[0] = pi;
      g.Blocks[1] = test::TRdsFeed::BlockB(0, false, true, 10, 1 << 3 | seg);
      g.Blocks[2] = 0xE36E;
      g.Blocks[3] = 0x4142;
      groups.push_back(g);
    }
    for (int seg = 0; seg < 16; ++seg) {
      rds::RDSGroupInput g;
      g.Blocks[0] = pi;
      g.Blocks[1] = test::TRdsFeed::BlockB(2, false, true, 10, seg);
      g.Blocks[2] = static_cast<uint16_t>(0x4142 + seg);
      g.Blocks[3] = 0x4344;
      g.Levels[2] = static_cast<uint8_t>(seg % 5 == 0 ? 1 : 0);
      g.Levels[3] = static_cast<uint8_t>(seg % 7 == 0 ? 3 : 0);
      groups.push_back(g);
    }
  }
  groups.resize(1000);
  test::TRdsFeed feed(clock);
  size_t i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto bytes = groups[i++ % groups.size()].Bytes();
    feed.rdsc.AddData(bytes.data(), static_cast<int>(bytes.size()), 0, rds::kRDSInputGroup);
    state.ResumeTiming();
    feed.Deliver(*w);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MiniRDSAddRDSData)->Unit(benchmark::kMicrosecond)->Iterations(1000);

}  // namespace

BENCHMARK_MAIN();
