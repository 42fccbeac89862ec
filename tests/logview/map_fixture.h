#pragma once
// A map without its thread, under a ManualClock, whose GUI-thread calls run
// at once: tests drive the thread's loop one Step() at a time.
#include <gtest/gtest.h>

#include <memory>

#include "core/clock.h"
#include "logview/map/tile_cache.h"
#include "logview/map/tile_map.h"
#include "map_test_util.h"
#include "core/gui_invoker.h"
#include "support/fake_tile_provider.h"

namespace zk::test {

class MapFixture : public ::testing::Test {
 protected:
  MapFixture() {
    guiApp();
    map = std::make_unique<zk::map::TCustomTileMap>(1, invoker, clock, false);
  }
  // The map goes before the providers and the cache it refers to.
  ~MapFixture() override { map.reset(); }

  // Shows the view w x h centred on (lat, lon) at zoom with provider p.
  void Show(zk::map::TCustomTileProvider& p, int zoom, int w, int h, double lat = 0, double lon = 0) {
    map->RegisterTileProvider(&p);
    map->ActiveProvider(&p);
    map->SetZoom(zoom);
    map->SetViewPort({0, 0, w, h});
    map->Center(lat, lon);
  }
  // One round of the thread's loop after the loop's idle sleep.
  bool StepAfter(int64_t ms) {
    clock.advanceMs(ms);
    return map->Step();
  }
  QImage Paint() {
    const auto& vp = map->ViewPort();
    QImage img(static_cast<int>(vp.Width()), static_cast<int>(vp.Height()), QImage::Format_ARGB32);
    img.fill(0u);
    map->DoPaint(img, vp);
    return img;
  }

  ManualClock clock{1000};
  zk::DirectInvoker invoker;
  zk::map::TMemoryTileCache cache{clock};
  TFakeTileProvider fake{clock};
  TFakeTileProvider silent{clock, false, 500};  // never answers, rate limited
  TFakeTileProvider later{clock, false};        // answers only through Deliver
  zk::map::TDummyTileProvider dummy;
  std::unique_ptr<zk::map::TCustomTileMap> map;
};

}  // namespace zk::test
