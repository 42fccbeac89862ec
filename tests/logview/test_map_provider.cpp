#include <gtest/gtest.h>

#include "core/clock.h"
#include "logview/map/map_element.h"
#include "logview/map/map_layer.h"
#include "logview/map/tile_provider.h"
#include "map_test_util.h"
#include "support/fake_tile_provider.h"

using namespace zk::map;
using zk::ManualClock;
using zk::test::TFakeTileProvider;

namespace {

// Claims the tiles it is told to, and counts every offer.
struct Handler : ITileReadyHandler {
  // Decides whether TileReady takes the tile or leaves it with the provider.
  bool claim = true;
  // Counts every call, refused ones included.
  int offers = 0;
  // Owns the tiles it took; they are freed when the handler goes.
  std::vector<std::unique_ptr<TCustomTile>> taken;
  bool TileReady(TCustomTileProvider*, TCustomTile* t) override {
    ++offers;
    if (!claim) return false;
    // Marks the tile as owned by this handler, which the test then checks.
    t->Owned = this;
    taken.emplace_back(t);
    // Returning true ends the offer; false lets the provider offer the tile to the next handler or
    // keep it as unclaimed.
    return true;
  }
};

TEST(MapProvider, HandlersBlankAndLateHandlersGetUnclaimedTiles) {
  ManualClock clock;
  TFakeTileProvider p(clock);
  Handler a, b;
  a.claim = false;
  p.SetOnTileReady(true, &a);
  p.SetOnTileReady(true, &a);  // registered once
  // A tile at world (0, 0), zoom 1, that a refuses, so it ends up unclaimed.
  p.Deliver(p.MakeTile(0, 0, 1, TMapSubType::subtNone));
  EXPECT_EQ(a.offers, 1);
  EXPECT_EQ(p.UnclaimedCount(), 1u);  // nobody took it: the provider keeps it

  // A handler registered later is offered it at once and takes it.
  p.SetOnTileReady(true, &b);
  // Registering b offers it the unclaimed tile at once; a, still first in the list, is offered the
  // tile before b.
  EXPECT_EQ(b.taken.size(), 1u);
  EXPECT_EQ(b.taken[0]->Owned, &b);
  EXPECT_EQ(p.UnclaimedCount(), 0u);
  EXPECT_EQ(a.offers, 2);  // offered again at the registration, first in order

  // Removing blanks the entry; registering again appends a new one, so the
  // order of offers changes.
  p.SetOnTileReady(false, &a);
  b.claim = false;
  // b refuses this tile and a is not offered it: a stays at 2 offers and b reaches 2.
  p.Deliver(p.MakeTile(256, 0, 1, TMapSubType::subtNone));
  EXPECT_EQ(a.offers, 2);
  EXPECT_EQ(b.offers, 2);
  // The re-registered a is appended after b and is offered the tile left unclaimed, so a.offers
  // becomes 3.
  p.SetOnTileReady(true, &a);
  EXPECT_EQ(a.offers, 3);
  a.claim = true;
  b.claim = true;
  // No new tile arrives, yet the one still unclaimed is offered again; b, now ahead of a, takes
  // it.
  p.Deliver(nullptr);
  EXPECT_EQ(b.taken.size(), 2u);  // b now comes first
  EXPECT_TRUE(a.taken.empty());
}

TEST(MapProvider, DummyNeverAnswers) {
  TDummyTileProvider d;
  // Each value here is a fixed answer of the dummy provider.
  EXPECT_EQ(d.ProviderID(), 4);
  EXPECT_EQ(d.MinZoomLevel(), 0);
  EXPECT_EQ(d.MaxZoomLevel(), 25);
  EXPECT_EQ(d.RateLimit(), 0);
  EXPECT_TRUE(d.Ready());
  EXPECT_FALSE(d.SupportsCodeAddress());
  ASSERT_NE(d.CMPJ(), nullptr);
  for (int z : {0, 12, 25}) EXPECT_EQ(d.RequestTile(0, 0, z, TMapSubType::subtRoadMap, 256, 256), nullptr);
  TDummyTileProvider second;
  // UIDs count up with each construction, so the second dummy gets the next number.
  EXPECT_EQ(second.UID(), d.UID() + 1);
}

struct Box : TCustomMapElement {
  // The last two arguments are the size that Draw places.
  Box(int id, int pid, int w, int h) : TCustomMapElement(id, pid), w(w), h(h) {}
  // Places a w × h rectangle by the element's position inside VP, then lets FixRect shrink VP past
  // it.
  void Draw(TRect& VP, QImage&, int, int, int) override { FixRect(VP, RectFromPosition(VP, w, h)); }
  int w, h;
};

TEST(MapProvider, Elements) {
  ManualClock clock;
  TFakeTileProvider p(clock);
  p.AddElement(std::make_unique<Box>(1, 0, 1, 1));
  p.AddElement(std::make_unique<Box>(2, 0, 1, 1));
  // Duplicate IDs are allowed; this makes a second element with ID 1.
  p.AddElement(std::make_unique<Box>(1, 0, 1, 1));
  EXPECT_EQ(p.ElementCount(), 3);
  // Indexes outside 0..count-1 give null instead of failing.
  EXPECT_EQ(p.GetElement(-1), nullptr);
  EXPECT_EQ(p.GetElement(3), nullptr);
  EXPECT_EQ(p.GetElement(1)->ID(), 2);
  // Adding an element makes the provider its owner.
  EXPECT_EQ(p.GetElement(0)->Owned, &p);
  EXPECT_EQ(p.GetElementsByID(1).size(), 2u);
  EXPECT_TRUE(p.GetElementsByID(77).empty());
  EXPECT_EQ(p.GetElementByID(2), p.GetElement(1));
  // The argument is an ID, not an index: both elements with ID 1 go, leaving only the one with ID
  // 2.
  p.RemoveElement(1);
  EXPECT_EQ(p.ElementCount(), 1);
  EXPECT_EQ(p.GetElement(0)->ID(), 2);
}

TEST(MapElement, PlacementAndStacking) {
  Box e(1, 0, 100, 20);
  // A new element is hidden, has no clip rectangle (all -1) and draws only while the map is
  // active.
  EXPECT_FALSE(e.Visible());
  EXPECT_EQ(e.ClipRect(), (TRect{-1, -1, -1, -1}));
  EXPECT_EQ(e.DrawOptions(), unsigned(mepoDrawOnMapActive));
  e.SetPosition(TMapElementPosition::mepTopCenter);
  // Centred in 301 pixels: (301 - 100) / 2 = 100 on the left; the top stays at the viewport's 0
  // with height 20.
  const TRect r = e.RectFromPosition({0, 0, 301, 200}, 100, 20);
  EXPECT_EQ(r, (TRect{100, 0, 201, 20}));  // a = 100: 101 wide
  EXPECT_EQ(r.Width(), 101);

  // Side by side at the top left with no margins.
  TRect vp{0, 0, 400, 300};
  Box a(1, 0, 30, 10), b(2, 0, 40, 10);
  QImage none;
  // The default anchor is the top left, so each Draw takes the left edge of what remains; a covers
  // 0..30 and moves vp.Left to 30, then b covers 30..70.
  a.Draw(vp, none, 0, 0, 0);
  b.Draw(vp, none, 0, 0, 0);
  EXPECT_EQ(a.ClipRect(), (TRect{0, 0, 30, 10}));
  EXPECT_EQ(b.ClipRect(), (TRect{30, 0, 70, 10}));
  EXPECT_EQ(vp.Left, 70);

  // Each anchor with margins (left 1, top 2, right 3, bottom 4) in (10, 20, 110, 220).
  struct Case {
    TMapElementPosition pos;
    TRect rect;
    TRect vpAfter;
  };
  using P = TMapElementPosition;
  const TRect V{10, 20, 110, 220};
  // Each entry is the exact rectangle for a 10 × 5 box and the viewport left after it. Top-left,
  // for example, starts at 10 + 1 = 11 and spans 11..21 by 20..25. Some anchors stretch along an
  // edge, as LeftCenter does over the full height 20..220 and BottomCenter over the full width
  // 10..110.
  const Case cases[] = {
      {P::mepTopLeft, {11, 20, 21, 25}, {23, 20, 110, 220}},
      {P::mepTopCenter, {55, 22, 65, 27}, {10, 29, 110, 220}},
      {P::mepTopRight, {97, 20, 107, 25}, {10, 20, 99, 220}},
      {P::mepLeftTop, {10, 22, 20, 27}, {10, 29, 110, 220}},
      {P::mepLeftCenter, {11, 20, 21, 220}, {23, 20, 110, 220}},
      {P::mepLeftBottom, {10, 211, 110, 216}, {10, 20, 110, 213}},
      {P::mepRightTop, {100, 22, 110, 27}, {10, 29, 110, 220}},
      {P::mepRightCenter, {97, 20, 107, 220}, {10, 20, 97, 220}},
      {P::mepRightBottom, {100, 211, 110, 216}, {10, 20, 110, 213}},
      {P::mepBottomLeft, {11, 211, 21, 216}, {23, 20, 110, 220}},
      {P::mepBottomCenter, {10, 211, 110, 216}, {10, 20, 110, 213}},
      {P::mepBottomRight, {97, 215, 107, 220}, {10, 20, 99, 220}},
  };
  for (const Case& c : cases) {
    Box x(1, 0, 10, 5);
    x.SetPosition(c.pos);
    x.SetMargings({1, 2, 3, 4});
    const TRect got = x.RectFromPosition(V, 10, 5);
    EXPECT_EQ(got, c.rect) << int(c.pos);
    TRect vp2 = V;
    // FixRect cuts the placed rectangle's side off the viewport and stores the rectangle as the
    // clip.
    x.FixRect(vp2, got);
    EXPECT_EQ(vp2, c.vpAfter) << int(c.pos);
    EXPECT_EQ(x.ClipRect(), got);
  }
}

TEST(MapElement, CopyRightValidity) {
  TCustomCopyRight c(5, 4);
  EXPECT_TRUE(c.MayCache());
  // An empty note is invalid but may still be cached.
  EXPECT_FALSE(c.isValid());
  c.CopyRight = "Map data";
  c.Area = {0, 0, 1, 1};
  c.Zoom = 3;
  c.SubType = TMapSubType::subtRoadMap;
  EXPECT_FALSE(c.isValid());
  // The language is the last field needed for validity; text, area, zoom and subtype alone do not
  // make the note valid.
  c.Lang = "en";
  EXPECT_TRUE(c.isValid());
  // A NaN in any side of the area makes the note invalid again.
  c.Area.Top = std::nan("");
  EXPECT_FALSE(c.isValid());
}

// A map that only counts redraw requests, for the layer's update mode.
struct CountingMap : TBaseTileMap {
  std::vector<TBaseMapLayer*> layers;
  int invalidations = 0;
  // Records the layers a layer adds itself to, so owner changes can be checked.
  TBaseMapLayer* AddLayer(TBaseMapLayer* l) override {
    layers.push_back(l);
    return l;
  }
  // Removes every occurrence of the layer.
  void RemoveLayer(TBaseMapLayer* l) override { std::erase(layers, l); }
  void Invalidate() override { ++invalidations; }
};

struct NullLayer : TCustomMapLayer {
  using TCustomMapLayer::TCustomMapLayer;
  // Draws nothing; only ownership and invalidation are under test.
  void Draw(QImage&, int, const TRect&, const TRectF&) override {}
};

TEST(MapLayer, UpdateModeAndOwners) {
  CountingMap m1, m2;
  {
    // Constructing the layer with an owner adds it to that owner.
    NullLayer l(&m1);
    ASSERT_EQ(m1.layers.size(), 1u);
    l.BeginUpdate();
    // Inside an update, invalidations are only noted; the map sees none until EndUpdate.
    l.Invalidate();
    l.Invalidate();
    EXPECT_EQ(m1.invalidations, 0);
    l.EndUpdate();
    // Two noted invalidations become a single redraw.
    EXPECT_EQ(m1.invalidations, 1);
    l.BeginUpdate();
    l.EndUpdate();  // nothing noted: no redraw
    EXPECT_EQ(m1.invalidations, 1);
    // Moving to another owner removes the layer from m1 and adds it to m2.
    l.SetOwner(&m2);
    EXPECT_TRUE(m1.layers.empty());
    EXPECT_EQ(m2.layers.size(), 1u);
    EXPECT_EQ(l.Owner(), &m2);
  }
  EXPECT_TRUE(m2.layers.empty());  // left at destruction
}

}  // namespace
