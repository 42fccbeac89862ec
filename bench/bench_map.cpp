// The tile map: a full redraw of a 1920 x 1080 view with its tiles, the
// cache's save and load of one 256 x 256 tile, and the flood of requests that
// fills an empty 3840 x 2160 view.
#include <benchmark/benchmark.h>

#include <QImage>

#include <random>

#include "core/clock.h"
#include "logview/map/tile_cache.h"
#include "logview/map/tile_map.h"
#include "core/gui_invoker.h"
#include "tests/support/fake_tile_provider.h"

namespace {

using namespace zk::map;

// Everything before the loop only sets the scene: a manual clock at 1000, a map with one fake
// provider and a memory cache, a 1920 x 1080 view at zoom 6, then the clock moved 100 ms and one
// Step. Each iteration then invalidates and repaints the whole view port into the same image.
void BM_MapRedraw(benchmark::State& state) {
  zk::ManualClock clock(1000);
  zk::DirectInvoker invoker;
  TMemoryTileCache cache(clock);
  zk::test::TFakeTileProvider provider(clock);
  {
    // The map gets the cache and provider by pointer and lives in its own block, so it is
    // destroyed before either of them.
    TCustomTileMap map(1, invoker, clock, false);
    map.SetTileCache(&cache);
    map.RegisterTileProvider(&provider);
    map.ActiveProvider(&provider);
    map.SetZoom(6);
    map.SetViewPort({0, 0, 1920, 1080});
    map.Center(48.2, 16.4);
    map.SetShowCenter(true);
    map.SetMapActive(true);
    clock.advanceMs(100);
    map.Step();
    QImage screen(1920, 1080, QImage::Format_ARGB32);
    for (auto _ : state) {
      // Invalidate comes first in each iteration so every DoPaint redraws the full view instead of
      // finding nothing to do.
      map.Invalidate();
      map.DoPaint(screen, map.ViewPort());
      benchmark::DoNotOptimize(screen.constBits());
    }
    // The tile count is read once after the loop, from the map as it stands then.
    state.counters["tiles"] = map.Count();
  }
}
BENCHMARK(BM_MapRedraw)->Unit(benchmark::kMillisecond);

// A tile that compresses like a map image: flat areas (noise 0, like a road
// map) or with noise in every pixel (like a photograph).
std::unique_ptr<TCustomTile> MapLikeTile(zk::Clock& clock, const TCustomMapProjection& pj, int64_t x, int noise) {
  // Each pixel falls in a flat 32 x 16 block, with red xx / 32 * 20 and green yy / 16 * 10 plus a
  // noise term n below noise. For example, xx = 40 and yy = 20 with noise 0 give red 20, green 10
  // and blue 0xC0. With noise 8 the largest values are red 140 + 7 and green 150 + 7, so neither
  // spills out of its byte.
  QImage img(256, 256, QImage::Format_ARGB32);
  // The fixed seed gives the same noisy tile on every run, so the two arguments stay comparable.
  std::mt19937 rng(3);
  for (int yy = 0; yy < 256; ++yy)
    for (int xx = 0; xx < 256; ++xx) {
      const uint32_t n = noise ? rng() % static_cast<uint32_t>(noise) : 0;
      img.setPixel(xx, yy, 0xFF000000u | ((xx / 32 * 20 + n) << 16) | ((yy / 16 * 10 + n) << 8) | 0xC0);
    }
  std::vector<uint8_t> bytes;
  WriteNativeImage(img, bytes);
  auto t = std::make_unique<TCustomTile>(x, 0, 10, TMapSubType::subtRoadMap, 256, 256, &pj, clock);
  t->SetMime(kMimeNative);
  t->SetData(bytes.data(), static_cast<int64_t>(bytes.size()));
  return t;
}

// Each save uses a new provider number and so a new key. Every 256 saves the cache is emptied
// outside the timing.
void BM_SaveTile(benchmark::State& state) {
  zk::ManualClock clock;
  TGMapProjection pj;
  TMemoryTileCache cache(clock);
  auto tile = MapLikeTile(clock, pj, 0, static_cast<int>(state.range(0)));
  int provider = 0;
  for (auto _ : state) {
    cache.SaveTile(tile.get(), ++provider);  // a new key every time
    if (provider % 256 == 0) {
      state.PauseTiming();
      cache.ClearCache(-1);
      state.ResumeTiming();
    }
  }
  std::vector<uint8_t> stored;
  // After the loop, one more save under -5, a key the loop never used, is read back to report how
  // many bytes the cache keeps for this tile.
  cache.SaveTile(tile.get(), -5);
  cache.EntryData(TTileKey::Of(*tile, -5), stored);
  state.counters["stored_bytes"] = static_cast<double>(stored.size());
}
BENCHMARK(BM_SaveTile)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_LoadTile(benchmark::State& state) {
  zk::ManualClock clock;
  TGMapProjection pj;
  TMemoryTileCache cache(clock);
  auto tile = MapLikeTile(clock, pj, 0, static_cast<int>(state.range(0)));
  // The tile is stored once under provider 1, and each iteration loads that same key and asks for
  // its bitmap.
  cache.SaveTile(tile.get(), 1);
  const TTileKey key = TTileKey::Of(*tile, 1);
  for (auto _ : state) {
    auto t = cache.LoadTile(key);
    benchmark::DoNotOptimize(t->Bitmap());
  }
}
BENCHMARK(BM_LoadTile)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_RequestFlood(benchmark::State& state) {
  zk::ManualClock clock;
  zk::DirectInvoker invoker;
  TDummyTileProvider dummy;
  TCustomTileMap map(1, invoker, clock, false);
  map.RegisterTileProvider(&dummy);
  map.ActiveProvider(&dummy);
  map.SetZoom(12);
  map.SetViewPort({0, 0, 3840, 2160});
  map.Center(48.2, 16.4);
  map.SetMapActive(true);
  // The centre is taken once, after the view is set, and every iteration requests from that same
  // point.
  const TPointF centre = map.ViewPortLLCenter();
  for (auto _ : state) {
    state.PauseTiming();
    // Clearing the map between requests is untimed, so each timed request starts from an empty
    // map.
    map.ClearMap();
    state.ResumeTiming();
    map.RequestTile(centre);
  }
  // The queue count is read after the last iteration, so it shows one flood's cells.
  state.counters["cells"] = static_cast<double>(map.QueueCount());
}
BENCHMARK(BM_RequestFlood)->Unit(benchmark::kMillisecond);

}  // namespace
