// The KMZ export of a long drive: 50,000 measurement placemarks in ten
// campaigns plus their paths, built, written and packed. Peak RSS is
// reported as a counter.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <memory>
#include <vector>

#include "data/settings/config_data.h"
#include "logview/kmz_export.h"
#include "tests/logview/kmz_fixture.h"

namespace {

using namespace zk::drive;

constexpr int kPlacemarks = 50000;

// Returns fixed blobs (4000 bytes per legend, 2000 per picture), so the archive gets content
// without any rendering.
class Pictures final : public zk::kmz::IKmzPictures {
 public:
  std::vector<uint8_t> LegendPng(const zk::TVisualValueB&) override {
    return std::vector<uint8_t>(4000, 0x55);
  }
  std::vector<uint8_t> Picture(const std::string&) override { return std::vector<uint8_t>(2000, 0xAA); }
};

struct Drive {
  zk::TVisualValueList visuals = zk::CopyDefaultVisualValues();
  zk::TVisualValueList misc = zk::CopyDefaultMiscVisualValues();
  TDriveContext ctx = MakeDriveContext(zk::kDefaultConfigData);
  std::vector<std::unique_ptr<TGPSPoint>> points;
  zk::kmz::TKmzInput in;

  Drive() {
    // The context is pointed at this object's own visual lists.
    ctx.VisualValues = &visuals;
    ctx.MiscVisualValues = &misc;
    in.Context = &ctx;
    in.GeneratedText = "12/14/2026 12:00";
    in.ProgramText = "Zentrik 2";
    // Ten PIs, 0xD300–0xD309, the same values the points take through i % 10.
    for (int c = 0; c < 10; ++c) in.UniquePIs.push_back(0xD300 + c);
    // A new path starts before point 999 and then every 1000 points. The first path holds 999
    // points, the middle ones 1000 each, and the 51st holds only point 49999.
    in.Paths.emplace_back();
    for (int i = 0; i < kPlacemarks; ++i) {
      auto p = std::make_unique<TGPSPoint>();
      // Points are one second apart and step 1e-5 degrees in both latitude and longitude.
      p->DT = 46370.5 + i / 86400.0;
      p->Lat = zk::test::CoordOf(48.0 + i * 1e-5, true);
      p->Lon = zk::test::CoordOf(16.0 + i * 1e-5, false);
      p->PointType = gpkPI;
      p->PI = 0xD300 + i % 10;
      p->Freq = 87500 + 100 * (i % 10);
      p->Chan = "A";
      p->Speed = 30;
      p->Alt = 200;
      p->Visible = true;
      auto d = std::make_unique<TGPSDataObject>(SignalModifiers(ctx), p.get());
      d->SetSignal(TGPSSignalType::gstRF, 20 + i % 60);
      d->SetSignal(TGPSSignalType::gstBER, 0.01);
      d->RDSPI = p->PI;
      d->PTY = 10;
      d->PS = "RADIO";
      d->RTF = 0;
      d->RTA = "Some radio text of a typical length for the band";
      p->Data = std::move(d);
      // Raw pointers go into the input while `points` keeps ownership. Moving the unique_ptr at
      // the end does not change the pointer.
      in.ValidPoints.push_back(p.get());
      in.DrawPoints.push_back(p.get());
      if (i % 1000 == 999) in.Paths.emplace_back();
      in.Paths.back().push_back(p.get());
      points.push_back(std::move(p));
    }
    in.MinTime = points.front()->DT;
  }
};

void BM_KmzExport50k(benchmark::State& state) {
  // Static, so the drive is built once, on the first call, before timing begins.
  static Drive drive;
  Pictures pictures;
  size_t bytes = 0;
  for (auto _ : state) {
    // A fresh archive on each pass.
    std::vector<uint8_t> archive;
    zk::kmz::BuildKML(drive.in, pictures, archive);
    bytes = archive.size();
    benchmark::DoNotOptimize(archive.data());
  }
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["placemarks"] = kPlacemarks;
  state.counters["archive_bytes"] = double(bytes);
  // ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives MiB.
  state.counters["peak_rss_MiB"] = double(ru.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_KmzExport50k)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
