/*
 * Checks the tile map's request queue. It covers how world pixels snap to 256-pixel cells, the
 * order in which the cells around the view are queued, how pending requests are ranked, the
 * retrying and dropping of cells whose provider stays silent, the use of a tile cache, tiles
 * delivered twice, the expiry of tiles that go undrawn, and positions at zoom 25. Every test uses
 * the fixture's map, manual clock, cache and fake providers. Timing is driven through StepAfter
 * and Paint, so the millisecond limits tested here are exact. Show picks a provider, a zoom and a
 * view size; the map queues nothing until SetMapActive(true) turns the tile layer on.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "map_fixture.h"

using namespace zk::map;

namespace {

using MapRequests = zk::test::MapFixture;

TEST_F(MapRequests, SnappingRoundsHalfToEvenAndTruncatesTowardZero) {
  struct Case {
    double px;
    int64_t cell;
  };
  // Traces: 511.6 rounds to 512, and 512 / 256 = 2 gives cell 512. 511.4 rounds to 511, and 511 /
  // 256 truncates to 1, giving 256. -255.4 rounds to -255, which truncates toward zero to 0. 256.5
  // and 767.5 round half to even, to 256 and 768.
  const Case cases[] = {{511.6, 512}, {511.4, 256}, {-255, 0},   {255, 0},      {-255.4, 0},
                        {-256, -256}, {256.5, 256}, {767.5, 768}, {-511.6, -512}, {0, 0}};
  for (const Case& c : cases) {
    // Starting at 1 shows that a result of 0 was really written.
    int64_t x = 1, y = 1;
    ASSERT_TRUE(map->SnapToCell({c.px, c.px}, x, y));
    EXPECT_EQ(x, c.cell) << c.px;
    EXPECT_EQ(y, c.cell) << c.px;
  }
  int64_t x, y;
  // NaN, or a value such as 1e300 that no int64 can hold, makes SnapToCell fail instead of
  // producing a cell.
  EXPECT_FALSE(map->SnapToCell({std::nan(""), 0}, x, y));
  EXPECT_FALSE(map->SnapToCell({0, 1e300}, x, y));
}

TEST_F(MapRequests, NeighboursAreVisitedInTheirOrder) {
  // A 768 x 768 view holding exactly the 3 x 3 cells around (1024, 1024).
  Show(fake, 3, 768, 768);
  // With the offset at 768 the 768-pixel view covers world 768..1536: cells 768, 1024 and 1280 on
  // each axis.
  map->SetVPOffset({768, 768});
  ASSERT_EQ(map->QueueCount(), 0u);  // tile layer still off
  map->SetMapActive(true);
  std::vector<std::pair<int64_t, int64_t>> got;
  // Each cell becomes its offset from the centre cell (1024, 1024), counted in cells.
  for (const auto& c : map->QueuedCells()) got.emplace_back((c.X - 1024) / 256, (c.Y - 1024) / 256);
  // Right, then from there below, left ... each new cell visiting its own
  // neighbours first.
  const std::vector<std::pair<int64_t, int64_t>> want{{0, 0},  {1, 0},   {1, 1},  {0, 1}, {-1, 1},
                                                      {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  EXPECT_EQ(got, want);
}

TEST_F(MapRequests, ViewQueuesExactlyItsCells) {
  // At zoom 3 the world is 2048 pixels wide and the view is centred on 1024.
  Show(fake, 3, 600, 300);
  map->SetMapActive(true);
  // The view spans x 724..1324 and y 874..1174 of the world.
  std::set<std::pair<int64_t, int64_t>> want;
  // Cell 512 covers 512..768 and so holds pixel 724; cell 1280 holds 1324. Four columns by two
  // rows makes 8 cells.
  for (int64_t x : {512, 768, 1024, 1280})
    for (int64_t y : {768, 1024}) want.insert({x, y});
  std::set<std::pair<int64_t, int64_t>> got;
  const auto cells = map->QueuedCells();
  for (const auto& c : cells) {
    // A failed insert means the same cell was queued twice.
    EXPECT_TRUE(got.insert({c.X, c.Y}).second) << "twice: " << c.X << ',' << c.Y;
    EXPECT_EQ(c.Zoom, 3);
    // No pass has run yet, so nothing has been requested.
    EXPECT_FALSE(c.Requested);
  }
  EXPECT_EQ(got, want);
  ASSERT_FALSE(cells.empty());
  EXPECT_EQ(cells[0].X, 1024);  // the centre first, then its right neighbour
  EXPECT_EQ(cells[0].Y, 1024);
  EXPECT_EQ(cells[1].X, 1280);
  EXPECT_EQ(cells[1].Y, 1024);
}

TEST_F(MapRequests, CompareRequestsOrdersByRetriesDistanceAndAge) {
  const TCustomMapProjection& pj = *fake.CMPJ();
  // Both neighbours' centres, (384, 128) and (-128, 128), lie 256 pixels from C, so only the
  // request times can separate them.
  const TPointF C{128, 128};  // the centre of cell (0, 0)
  TCustomTile centre(0, 0, 3, TMapSubType::subtNone, 256, 256, &pj);
  TCustomTile right(256, 0, 3, TMapSubType::subtNone, 256, 256, &pj);
  TCustomTile left(-256, 0, 3, TMapSubType::subtNone, 256, 256, &pj);
  struct Case {
    const char* what;
    int retriesA, retriesB;
    int64_t reqA, reqB;
    const TCustomTile* a;
    const TCustomTile* b;
    int want;
  };
  // The result is -1 when a goes first, 1 when it goes last and 0 when both are equal. Retries are
  // compared first, then the distance to C, then the request time, with the later one first.
  const Case cases[] = {
      {"fewer retries first, even when farther", 0, 1, 0, 0, &right, &centre, -1},
      {"more retries last", 2, 1, 0, 0, &centre, &right, 1},
      {"equal retries: nearer first", 1, 1, 0, 0, &centre, &right, -1},
      {"equal retries: farther last", 1, 1, 0, 0, &right, &centre, 1},
      {"equal distance: requested later first", 0, 0, 500, 100, &right, &left, -1},
      {"equal distance: requested earlier last", 0, 0, 100, 500, &right, &left, 1},
      {"all equal", 0, 0, 100, 100, &right, &left, 0},
  };
  for (const Case& c : cases) {
    auto* a = const_cast<TCustomTile*>(c.a);
    auto* b = const_cast<TCustomTile*>(c.b);
    // The same three tiles are reused, so every field that matters is set for each case.
    a->RequestRetries = c.retriesA;
    b->RequestRetries = c.retriesB;
    a->LastRequested = c.reqA;
    b->LastRequested = c.reqB;
    EXPECT_EQ(TCustomTileMap::CompareRequests(*a, *b, C), c.want) << c.what;
  }
}

TEST_F(MapRequests, RateLimitedSilentProviderIsAskedFourTimesThenDropped) {
  Show(silent, 3, 600, 300);
  map->SetMapActive(true);
  const size_t cells = map->QueueCount();
  // The same 8 cells as in the 600 × 300 view above.
  ASSERT_EQ(cells, 8u);
  int steps = 0;
  // The cap of 1000 steps, 100 s of clock, stops a queue that never empties.
  while (map->QueueCount() > 0 && steps < 1000) {
    StepAfter(100);
    ++steps;
  }
  EXPECT_EQ(map->QueueCount(), 0u);
  std::map<std::pair<int64_t, int64_t>, std::vector<int64_t>> perCell;
  int64_t last = -1;
  for (const auto& r : silent.Requests()) {
    perCell[{r.X, r.Y}].push_back(r.AtMs);
    // One provider request per pass, passes more than 500 ms apart.
    if (last >= 0) {
      // Only one provider request goes out per pass.
      EXPECT_GT(r.AtMs - last, 500);
    }
    last = r.AtMs;
  }
  EXPECT_EQ(perCell.size(), cells);
  for (const auto& [cell, times] : perCell) {
    // Each cell is asked exactly four times before it leaves the queue.
    EXPECT_EQ(times.size(), 4u) << cell.first << ',' << cell.second;
    for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 500);
  }
}

TEST_F(MapRequests, DummyDropsEverythingWithinEightPasses) {
  Show(dummy, 3, 600, 300);
  map->SetMapActive(true);
  // The dummy provider returns no tile for any request.
  ASSERT_EQ(map->QueueCount(), 8u);
  int passes = 0;
  while (map->QueueCount() > 0 && passes < 20) {
    StepAfter(100);
    ++passes;
  }
  EXPECT_EQ(map->QueueCount(), 0u);
  // All 8 cells are dropped within eight passes of 100 ms.
  EXPECT_LE(passes, 8);
  // A redraw with nothing loaded asks for the centre again.
  map->Invalidate();
  Paint();
  bool centre = false;
  for (const auto& c : map->QueuedCells()) centre |= c.X == 1024 && c.Y == 1024;
  EXPECT_TRUE(centre);
}

TEST_F(MapRequests, TileLayerOffMakesNoPassAndRestartsThePassClock) {
  Show(silent, 3, 256, 256);
  // Five seconds with the tile layer off produce no request at all.
  for (int i = 0; i < 5; ++i) StepAfter(1000);
  EXPECT_TRUE(silent.Requests().empty());
  map->SetMapActive(true);
  ASSERT_GT(map->QueueCount(), 0u);
  StepAfter(400);
  StepAfter(100);  // exactly 500 ms since the last idle round: not yet
  EXPECT_TRUE(silent.Requests().empty());
  // One more millisecond passes the 500 ms limit and the first pass sends one request.
  StepAfter(1);
  EXPECT_EQ(silent.Requests().size(), 1u);
}

TEST_F(MapRequests, SynchronousAnswersAreTakenAndCached) {
  map->SetTileCache(&cache);
  int repaints = 0;
  map->SetOnTileReady([&] { ++repaints; });
  Show(fake, 3, 600, 300);
  // The fake provider answers inside RequestTile, so one pass loads everything.
  map->SetMapActive(true);
  StepAfter(100);
  EXPECT_EQ(map->QueueCount(), 0u);
  EXPECT_EQ(map->Count(), 8);
  EXPECT_EQ(fake.Requests().size(), 8u);
  EXPECT_EQ(cache.Count(), 8u);  // every arriving tile is cached
  EXPECT_EQ(repaints, 1);        // the picture is out of date: the GUI is asked once
  StepAfter(100);
  // A pass that brings nothing new does not ask for another repaint.
  EXPECT_EQ(repaints, 1);
  const QImage img = Paint();
  // Pixel (10, 10) lies inside a loaded tile and shows its colour.
  EXPECT_EQ(img.pixel(10, 10), fake.color);
  for (const auto& c : map->LoadedCells()) EXPECT_TRUE(c.HasBitmap);
}

TEST_F(MapRequests, CacheHitsNeedNoProviderRequest) {
  map->SetTileCache(&cache);
  // The centre cell is in the cache already.
  auto cached = fake.MakeTile(1024, 1024, 3, TMapSubType::subtNone);
  // The key is made of the tile and the provider's ID, so the map finds it under the same
  // provider.
  cache.SaveTile(cached.get(), fake.ProviderID());
  Show(fake, 3, 600, 300);
  map->SetMapActive(true);
  EXPECT_EQ(map->Count(), 1);  // loaded at once by the request
  // The other 7 cells of the view are still queued.
  EXPECT_EQ(map->QueueCount(), 7u);

  // A cell queued before its tile reached the cache is loaded by the next
  // pass, without asking the provider.
  auto late = fake.MakeTile(1280, 1024, 3, TMapSubType::subtNone);
  cache.SaveTile(late.get(), fake.ProviderID());
  fake.ready = false;  // the provider asks for nothing meanwhile
  StepAfter(100);
  // The cell came from the cache, so the provider saw no request for it.
  EXPECT_TRUE(fake.Requests().empty());
  EXPECT_EQ(map->Count(), 2);
  EXPECT_EQ(map->QueueCount(), 6u);
  for (const auto& r : fake.Requests()) EXPECT_FALSE(r.X == 1280 && r.Y == 1024);
}

// This provider answers only when the test calls Deliver.
TEST_F(MapRequests, TileDeliveredTwiceIsTakenOnce) {
  Show(later, 3, 600, 300);
  map->SetMapActive(true);
  StepAfter(100);  // all asked
  later.Deliver(later.MakeTile(1024, 1024, 3, TMapSubType::subtNone));
  // The first delivery fills a queued cell and is claimed.
  EXPECT_EQ(map->Count(), 1);
  EXPECT_EQ(later.UnclaimedCount(), 0u);
  later.Deliver(later.MakeTile(1024, 1024, 3, TMapSubType::subtNone));
  EXPECT_EQ(map->Count(), 1);
  EXPECT_EQ(later.UnclaimedCount(), 1u);  // nobody asked: it stays with the provider
  // Another zoom or map type is another cell.
  later.Deliver(later.MakeTile(1024, 1024, 4, TMapSubType::subtNone));
  // The zoom-4 tile matches no queued cell, so it is left unclaimed as well.
  EXPECT_EQ(later.UnclaimedCount(), 2u);
}

TEST_F(MapRequests, UndrawnTilesGoAfterFiveSeconds) {
  Show(fake, 3, 600, 300);
  map->SetMapActive(true);
  StepAfter(100);
  ASSERT_EQ(map->Count(), 8);
  Paint();  // everything drawn now
  // Look elsewhere so nothing is drawn again.
  map->SetVPOffset({100000, 100000});
  // 4999 ms after the last draw the tiles are still kept.
  clock.advanceMs(4999);
  Paint();
  map->Step();
  EXPECT_EQ(map->Count(), 8);
  // 5001 ms in total is past the limit, so the next Step drops all 8 tiles.
  clock.advanceMs(2);
  map->Invalidate();
  Paint();
  map->Step();
  EXPECT_EQ(map->Count(), 0);
}

TEST_F(MapRequests, ClearMapSavesIntoTheCache) {
  map->SetTileCache(&cache);
  Show(fake, 3, 256, 256);
  map->SetMapActive(true);
  StepAfter(100);
  ASSERT_GT(map->Count(), 0);
  // Emptying the cache first shows that the entries after ClearMap come from the map itself.
  cache.ClearCache(-1);
  map->ClearMap();
  EXPECT_EQ(map->Count(), 0);
  EXPECT_EQ(map->QueueCount(), 0u);
  EXPECT_GT(cache.Count(), 0u);
}

TEST_F(MapRequests, ZoomTwentyFiveDoesNotOverflow) {
  map->SetTileCache(&cache);
  // At zoom 25 the world is 2^33 pixels wide, and longitude 179.99 puts the view near its right
  // edge.
  Show(fake, 25, 300, 200, 85.0, 179.99);
  map->SetMapActive(true);
  StepAfter(100);
  ASSERT_GT(map->Count(), 0);
  for (const auto& c : map->LoadedCells()) {
    // The cells lie beyond 2^32, so a 32-bit position would have overflowed; each still falls on a
    // multiple of 256.
    EXPECT_GT(c.X, int64_t(1) << 32);
    EXPECT_EQ(c.X % 256, 0);
  }
  const QImage img = Paint();
  // (150, 100) is the middle of the 300 × 200 view and shows a loaded tile.
  EXPECT_EQ(img.pixel(150, 100), fake.color);
}

}  // namespace
