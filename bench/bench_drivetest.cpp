// The drive-test layer with 100,000 points: refined validation, the hit test
// under the mouse, and a full 1920 x 1080 draw at zoom 14.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <cmath>
#include <memory>

#include "core/clock.h"
#include "core/gui_invoker.h"
#include "data/meters/gradient.h"
#include "data/meters/visual_value.h"
#include "logview/drive/gps_point_layer.h"
#include "logview/drive/point_symbols.h"
#include "logview/map/tile_map.h"
#include "tests/support/fake_tile_provider.h"
#include "tests/support/gps_coord.h"

namespace {

using namespace zk::drive;

constexpr int kPoints = 100000;
constexpr double kLat = 48.2, kLon = 16.4;

// The application is made on the first call and kept for the program's life; argc and argv are
// static because Qt holds on to them.
QGuiApplication& App() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  return *app;
}

// A drive of kPoints measurements one second and about 3 m apart along a
// winding road around the view, with a stop of ten minutes every 10,000.
struct Drive {
  zk::ManualClock clock{1000};
  zk::DirectInvoker invoker;
  zk::test::TFakeTileProvider provider{clock};
  std::unique_ptr<zk::map::TCustomTileMap> map;
  TGPSPointLayer* layer = nullptr;
  zk::TVisualValueList visuals = zk::CopyDefaultVisualValues();
  zk::TGradient gradient;
  TDriveContext ctx;
  TPolyPointsCache cache;

  Drive() {
    App();
    // Created after App(), as the map needs the application.
    map = std::make_unique<zk::map::TCustomTileMap>(1, invoker, clock, false);
    map->RegisterTileProvider(&provider);
    map->ActiveProvider(&provider);
    map->SetZoom(14);
    map->SetViewPort({0, 0, 1920, 1080});
    map->Center(kLat, kLon);
    layer = new TGPSPointLayer(map.get());
    gradient.AddPoint(20, 0x0000FF);
    gradient.AddPoint(60, 0x00FF00);
    ctx.VisualValues = &visuals;
    ctx.Gradient = &gradient;
    // Bound after ctx points at the visuals and gradient, whose addresses stay fixed inside this
    // Drive.
    BindPointSymbols(*layer, ctx, cache);
    for (int i = 0; i < kPoints; ++i) {
      TGPSPoint p;
      const double t = i / double(kPoints);
      // DT counts days, so 1/86400 is one second; (i / 10000) * 600 adds ten minutes after each
      // 10,000 points, e.g. point 10,000 lands 10,600 s after point 0.
      p.DT = 46370.5 + (i + (i / 10000) * 600) / 86400.0;
      // Sines of different frequencies on latitude (±0.04) and longitude (±0.08) wind the track
      // back and forth across the view.
      p.Lat = zk::test::CoordOf(kLat + 0.04 * std::sin(t * 20), true);
      p.Lon = zk::test::CoordOf(kLon + 0.08 * std::cos(t * 17), false);
      p.GPSFix = 3;
      p.PointType = 1;
      PGPSPoint s = layer->AddPoint(p, TPointUniqueKind::pukNone);
      s->Visible = true;
      auto d = std::make_unique<TGPSDataObject>(nullptr, s);
      // Signals run 20 to 60 via i % 41, the same span as the gradient's two points.
      d->SetSignal(TGPSSignalType::gstRF, 20 + (i % 41));
      s->Data = std::move(d);
    }
  }
};

void BM_ValidateRefined(benchmark::State& state) {
  Drive d;
  int n = 0;
  for (auto _ : state) {
    // Alternating distances make every pass a real validation.
    d.layer->ValidatePoints(300000, (n++ % 2) ? 2.0 : 2.5, 0, true);
    benchmark::DoNotOptimize(d.layer->VPointCount());
  }
  state.counters["valid"] = d.layer->VPointCount();
}
BENCHMARK(BM_ValidateRefined)->Unit(benchmark::kMillisecond);

void BM_FindNearestPoints(benchmark::State& state) {
  Drive d;
  d.layer->ValidatePoints(300000, 0, 0, true);
  // The middle valid point is the probe, so the search lands inside the drive; this needs at least
  // one valid point.
  const TGPSPoint& p = *d.layer->GetVPoint(d.layer->VPointCount() / 2);
  for (auto _ : state) benchmark::DoNotOptimize(d.layer->FindNearestPoints(p.LatD, p.LonD, 5));
}
BENCHMARK(BM_FindNearestPoints)->Unit(benchmark::kMillisecond);

void BM_Draw1080p(benchmark::State& state) {
  Drive d;
  d.layer->ValidatePoints(300000, 0, 0, true);
  QImage img(1920, 1080, QImage::Format_ARGB32);
  for (auto _ : state) {
    // Cleared to opaque white each pass so draws do not pile up on the last frame.
    img.fill(0xFFFFFFFFu);
    d.layer->Draw(img, d.map->Zoom(), d.map->ViewPort(), d.map->ViewPortLL());
  }
}
BENCHMARK(BM_Draw1080p)->Unit(benchmark::kMillisecond);

}  // namespace
