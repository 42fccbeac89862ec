// The GPS tab's work for one second of live data offscreen: the changes the
// collector publishes for a fix with twelve satellites, the module status,
// then the tab painted; and the tuner strip's handling of a broadcast.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "core/endian.h"
#include "data/changes/data_change.h"
#include "data/gps/gps_collector.h"
#include "data/settings/config_data.h"
#include "support/fake_main_form.h"
#include "views/tabs/control/tab_control.h"
#include "views/tabs/gps/tab_gps.h"

namespace {

using namespace zk;

// Creates the QApplication only when none exists. The offscreen platform needs no display, and
// setenv's 0 keeps a QT_QPA_PLATFORM that is already set. argc and argv are static because Qt
// keeps referring to them.
void EnsureApp() {
  static int argc = 1;
  static char name[] = "bench_gps_tab";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    new QApplication(argc, argv);
  }
}

// Wraps raw bytes into a change record carrying the given id.
std::shared_ptr<TCustomDataChange> Change(int id, const std::vector<uint8_t>& bytes) {
  auto c = std::make_shared<TCustomDataChange>();
  c->SetID(id);
  c->Save(bytes.data(), static_cast<int>(bytes.size()));
  return c;
}

// Encodes a double as 8 little-endian bytes.
std::vector<uint8_t> Dbl(double v) {
  std::vector<uint8_t> b(8);
  writeLE<double>(b.data(), v);
  return b;
}

// Builds the change records for one second. `second` shifts the seconds fields, the SNRs and every
// double by 0.01.
std::vector<std::shared_ptr<TCustomDataChange>> OneSecond(int second) {
  std::vector<std::shared_ptr<TCustomDataChange>> out;
  TGPSCoord lat{0, 48, 7, static_cast<uint8_t>(second % 60), 1234, 'N', {0, 0}};
  TGPSCoord lon{0, 16, 22, static_cast<uint8_t>(second % 60), 4321, 'E', {0, 0}};
  // One 9-byte scratch buffer is stored into for latitude, longitude and time in turn.
  std::vector<uint8_t> b(9);
  lat.store(b.data());
  out.push_back(Change(gpsLat, b));
  lon.store(b.data());
  out.push_back(Change(gpsLon, b));
  // The minute is second/60 % 60 and the second is second % 60, so second 75 gives 1 and 15. Here
  // only 0–15 occur, so the minute stays 0.
  TUTCDateTime t{0, 14, 12, 2026, 12, static_cast<uint8_t>(second / 60 % 60), static_cast<uint8_t>(second % 60), 0};
  t.store(b.data());
  out.push_back(Change(gpsUTCTime, b));
  out.push_back(Change(gpsFix, {3, 0, 0, 0}));
  out.push_back(Change(gpsMode, {'A'}));
  // Seven doubles, each offset by second × 0.01. At second 5 the altitude is 182.45.
  for (auto [id, v] : {std::pair{gpsAltitude, 182.4}, {gpsSpeed, 27.0}, {gpsCourse, 84.4}, {gpsPDOP, 1.65},
                       {gpsHDOP, 0.92}, {gpsVDOP, 1.37}, {gpsHAccuracy, 2.5}})
    out.push_back(Change(id, Dbl(v + second * 0.01)));
  // 12 slots: eight satellite numbers, then four zeros.
  std::vector<uint8_t> used = {3, 6, 9, 12, 17, 19, 24, 28, 0, 0, 0, 0};
  out.push_back(Change(gpsUsedSats, used));
  // Satellite i is stored at offset i × kSize of a 12 × kSize buffer.
  std::vector<uint8_t> sats(12 * TGPSSatellite::kSize);
  for (int i = 0; i < 12; ++i) {
    TGPSSatellite s;
    // Num runs 1, 4, …, 34. The first 8 are used, elevation runs 10–76, and azimuth runs 0–330 in
    // steps of 30.
    s.Num = static_cast<int16_t>(1 + i * 3);
    s.Used = i < 8;
    s.InView = 1;
    s.Elevation = static_cast<uint8_t>(10 + i * 6);
    s.Azimuth = static_cast<uint16_t>(i * 30);
    // The SNR stays in 20–44 and shifts with the second.
    s.SNR = static_cast<int16_t>(20 + (i * 7 + second) % 25);
    s.store(sats.data() + i * TGPSSatellite::kSize);
  }
  out.push_back(Change(gpsSatsInView, sats));
  return out;
}

void BM_GPSTabSecond(benchmark::State& state) {
  EnsureApp();
  test::FakeMainForm host;
  TConfigData cfg = kDefaultConfigData;
  TVisualConfigData vis = kDefaultVisualConfigData;
  host.appConfig = &cfg;
  host.appVisConfig = &vis;
  auto tab = ui::makeFormPtr<views::TtbGPS>(&host);
  tab->resize(980, 520);
  std::vector<std::vector<std::shared_ptr<TCustomDataChange>>> seconds;
  // Sixteen seconds are built before timing, so record generation is not measured.
  for (int s = 0; s < 16; ++s) seconds.push_back(OneSecond(s));
  size_t n = 0;
  for (auto _ : state) {
    // n++ % 16 cycles through the prebuilt seconds, so consecutive iterations feed different
    // values.
    for (const auto& c : seconds[n++ % seconds.size()]) tab->ShowGPSChange(*c);
    // grab() renders the widget, so the paint is inside the timed loop.
    QImage img = tab->grab().toImage();
    benchmark::DoNotOptimize(img.constBits());
  }
}
BENCHMARK(BM_GPSTabSecond)->Unit(benchmark::kMillisecond);

void BM_StripBroadcast(benchmark::State& state) {
  EnsureApp();
  test::FakeMainForm host;
  TConfigData cfg = kDefaultConfigData;
  cfg.PresetManager = nullptr;
  host.appConfig = &cfg;
  host.fw = 0x01020000;
  auto strip = ui::makeFormPtr<views::TtbControl>(&host);
  strip->resize(1100, views::TtbControl::kHeight);
  bool mpx = false;
  for (auto _ : state) {
    // Flips the source on every pass, so each broadcast sees the input change.
    cfg.TUNER_Source = (mpx = !mpx) ? TTunerSource::tsrcMPX : TTunerSource::tsrcAntenna;
    strip->AlertForm(TAlertFlagSet{afgModeA, afgInputChange, afgConfChange});
  }
}
BENCHMARK(BM_StripBroadcast)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
