// The GPS View's filter pass over 100,000 valid points (fit extent of the
// visible ones) followed by a repaint of the map with its point layer at
// 1600 x 900; the page's budget for one control change is 50 ms.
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
#include "logview/drive/gps_view_rules.h"
#include "logview/drive/point_symbols.h"
#include "logview/map/tile_map.h"
#include "tests/support/fake_tile_provider.h"
#include "tests/support/gps_coord.h"

namespace {

using namespace zk::drive;

// The point count for the layer.
constexpr int kPoints = 100000;
// The centre in degrees. The points oscillate around it.
constexpr double kLat = 48.2, kLon = 16.4;

// The single QGuiApplication is created on the first call and kept for the process's life.
QGuiApplication& App() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  return *app;
}

// Two campaigns of measurements on two frequencies with events between them.
struct View {
  // The clock, invoker and provider are declared before map, so they are constructed first; the
  // provider is built from the clock.
  zk::ManualClock clock{1000};
  zk::DirectInvoker invoker;
  zk::test::TFakeTileProvider provider{clock};
  std::unique_ptr<zk::map::TCustomTileMap> map;
  TGPSPointLayer* layer = nullptr;
  zk::TVisualValueList visuals = zk::CopyDefaultVisualValues();
  zk::TVisualValueList misc = zk::CopyDefaultMiscVisualValues();
  zk::TGradient gradient;
  TDriveContext ctx;
  TPolyPointsCache cache;

  View() {
    // Makes sure the application exists before the map is built and painted.
    App();
    map = std::make_unique<zk::map::TCustomTileMap>(1, invoker, clock, false);
    map->RegisterTileProvider(&provider);
    map->ActiveProvider(&provider);
    map->SetZoom(14);
    map->SetViewPort({0, 0, 1600, 900});
    map->Center(kLat, kLon);
    layer = new TGPSPointLayer(map.get());
    gradient.AddPoint(20, 0x0000FF);
    gradient.AddPoint(60, 0x00FF00);
    ctx.VisualValues = &visuals;
    ctx.MiscVisualValues = &misc;
    ctx.Gradient = &gradient;
    BindPointSymbols(*layer, ctx, cache);
    // Point i is one second after the previous one (i/86400 days). Latitude swings ±0.04 and
    // longitude ±0.08 around the centre. Every 50th point is a band scan. The first half is on
    // 98500 and the second half on 101100.
    for (int i = 0; i < kPoints; ++i) {
      TGPSPoint p;
      const double t = i / double(kPoints);
      p.DT = 46370.5 + i / 86400.0;
      p.Lat = zk::test::CoordOf(kLat + 0.04 * std::sin(t * 20), true);
      p.Lon = zk::test::CoordOf(kLon + 0.08 * std::cos(t * 17), false);
      p.GPSFix = 3;
      p.PointType = i % 50 == 0 ? gpkBandScan : gpkFreq;
      p.Freq = i < kPoints / 2 ? 98500 : 101100;
      p.PI = i < kPoints / 2 ? 0x5201 : 0x6000;
      p.Ident = i < kPoints / 2 ? "ID1" : "ID2";
      PGPSPoint s = layer->AddPoint(p, TPointUniqueKind::pukFR);
      auto d = std::make_unique<TGPSDataObject>(nullptr, s);
      // The RF value cycles through 20–60 (i % 41).
      d->SetSignal(TGPSSignalType::gstRF, 20 + (i % 41));
      s->Data = std::move(d);
    }
    layer->ValidatePoints(300000, 0, 0, false);
  }
};

void BM_FilterAndRepaint(benchmark::State& state) {
  View v;
  QImage img(1600, 900, QImage::Format_ARGB32_Premultiplied);
  TGPSViewFilter f;
  // Both bounds are on, and the selection ends at the last point index.
  f.EndOn = f.StartOn = true;
  f.SelEnd = v.layer->VPointCount() - 1;
  int n = 0;
  for (auto _ : state) {
    // Alternating frequency filters: each pass changes what is visible.
    f.Freq = (n++ % 2) ? 98500 : kSelAll;
    const zk::map::TRectF extent = ApplyGPSFilter(*v.layer, f);
    // Fits the map to the filtered extent with a margin of 20 on each side.
    v.map->Fit(extent, {20, 20, 20, 20});
    // Paints the whole 1600 × 900 viewport into the image.
    v.map->DoPaint(img, v.map->ViewPort());
    benchmark::DoNotOptimize(img.constBits());
  }
}
BENCHMARK(BM_FilterAndRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
