// The map's own thread with real time: tiles from a provider's thread, the
// GUI thread played by the test through a queued invoker, and stopping while
// tiles keep coming.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "logview/map/tile_map.h"
#include "map_test_util.h"
#include "core/gui_invoker.h"
#include "support/fake_tile_provider.h"

using namespace zk::map;
using Ms = std::chrono::milliseconds;

namespace {

bool ThreadNamed(const std::string& name) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream f(e.path() / "comm");
    std::string comm;
    std::getline(f, comm);
    if (comm == name) return true;
  }
  return false;
}

// Plays the GUI thread: runs the map's queued calls (among them the request
// to repaint) until done() or the time is up.
template <typename Done>
bool ServeGui(zk::QueuedInvoker& invoker, Done done, Ms limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    invoker.runPending();
    if (done()) return true;
    std::this_thread::sleep_for(Ms(2));
  }
  return done();
}

TEST(MapThread, TilesFromAProviderThreadArriveAndShow) {
  zk::test::guiApp();
  zk::QueuedInvoker invoker;
  TMemoryTileCache cache;
  zk::test::TThreadedTileProvider provider;
  {
    TCustomTileMap map(1, invoker);
    bool named = false;
    for (int i = 0; i < 500 && !named; ++i) {
      named = ThreadNamed("CustomTileMap");
      if (!named) std::this_thread::sleep_for(Ms(2));
    }
    EXPECT_TRUE(named);
    int asked = 0;
    QImage screen(600, 300, QImage::Format_ARGB32);
    // The widget's repaint: its paint copies the picture, redrawing it first.
    map.SetOnTileReady([&] {
      ++asked;
      map.DoPaint(screen, map.ViewPort());
    });
    map.SetTileCache(&cache);
    map.RegisterTileProvider(&provider);
    map.ActiveProvider(&provider);
    map.SetViewPort({0, 0, 600, 300});
    map.Center(0, 0);
    map.SetMapActive(true);
    // A provider slower than the map's retries loses its cells (by design)
    // until the view asks again, as the next move of the map would. On a
    // loaded machine this thread can be that slow, so the view asks again
    // whenever the queue has run dry with cells missing: what arrived in
    // the meantime then comes from the cache.
    ASSERT_TRUE(ServeGui(
        invoker,
        [&] {
          const bool settled = map.QueueCount() == 0 && !map.MustRedraw();
          if (settled && map.Count() < 8) map.Center(0, 0);
          return settled && map.Count() == 8;
        },
        Ms(8000)))
        << "tiles " << map.Count() << ", queued " << map.QueueCount() << ", must redraw " << map.MustRedraw()
        << ", unclaimed " << provider.UnclaimedCount();
    EXPECT_GT(asked, 0);
    EXPECT_EQ(cache.Count(), 8u);
    EXPECT_EQ(screen.pixel(300, 150), 0xFF808080u);
  }
  provider.Stop();
}

TEST(MapThread, DestroyedWhileAProviderFloods) {
  zk::test::guiApp();
  zk::QueuedInvoker invoker;
  TMemoryTileCache cache;
  zk::test::TThreadedTileProvider flood(true);
  for (int round = 0; round < 3; ++round) {
    auto map = std::make_unique<TCustomTileMap>(1, invoker);
    QImage screen(800, 600, QImage::Format_ARGB32);
    TCustomTileMap* m = map.get();
    map->SetOnTileReady([m, &screen] { m->DoPaint(screen, m->ViewPort()); });
    map->SetTileCache(&cache);
    map->RegisterTileProvider(&flood);
    map->ActiveProvider(&flood);
    map->SetViewPort({0, 0, 800, 600});
    map->Center(0, 0);
    map->SetMapActive(true);
    int moves = 0;
    ServeGui(invoker, [&] {
      // Keep the GUI side busy too: move, zoom and clear while tiles arrive.
      ++moves;
      if (moves % 7 == 0) map->Center(moves % 20 - 10.0, moves % 30 - 15.0);
      if (moves % 13 == 0) map->SetZoom(3 + moves % 3);
      if (moves % 29 == 0) map->ClearMap();
      return false;
    }, Ms(150));
    // The map thread may be waiting on the GUI right now: stopping breaks that.
    map.reset();
  }
  EXPECT_GT(flood.delivered(), 0u);
  flood.Stop();
  EXPECT_EQ(invoker.pending(), 0u);
}

TEST(MapThread, IdleMapStops) {
  zk::QueuedInvoker invoker;
  for (int i = 0; i < 3; ++i) {
    TCustomTileMap map(i, invoker);
    std::this_thread::sleep_for(Ms(5));
  }
  EXPECT_FALSE(ThreadNamed("CustomTileMap"));
}

}  // namespace
