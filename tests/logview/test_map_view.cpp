#include <gtest/gtest.h>

#include <cmath>

#include "map_fixture.h"

using namespace zk::map;

namespace {

using MapView = zk::test::MapFixture;

TEST_F(MapView, NewMapAndZoomClamps) {
  EXPECT_EQ(map->Zoom(), 3);
  EXPECT_EQ(map->TileWidth(), 256);
  EXPECT_EQ(map->TileHeight(), 256);
  EXPECT_FALSE(map->MapActive());
  EXPECT_EQ(map->TileProvider(), nullptr);
  EXPECT_EQ(map->MaxZoomLevel(), 0);
  EXPECT_EQ(map->ViewPortLLCenter(), TPointF{});

  // Without a provider a zoom is stored as it is; activating clamps it.
  map->SetZoom(20);
  map->ActiveProvider(&dummy);
  EXPECT_EQ(map->Zoom(), 20);
  map->ActiveProvider(nullptr);
  map->SetZoom(30);
  map->ActiveProvider(&dummy);
  EXPECT_EQ(map->Zoom(), 25);
  map->ActiveProvider(nullptr);
  EXPECT_EQ(map->Zoom(), 20);
  map->SetZoom(1);
  map->ActiveProvider(&fake);
  map->ActiveProvider(nullptr);
  EXPECT_EQ(map->Zoom(), 3);
}

TEST_F(MapView, ViewPortNeedsAProviderAndZoomKeepsTheCentre) {
  map->SetViewPort({0, 0, 640, 480});
  EXPECT_EQ(map->ViewPort(), TRect{});
  map->ActiveProvider(&dummy);
  map->SetViewPort({0, 0, 640, 480});
  EXPECT_EQ(map->ViewPort(), (TRect{0, 0, 640, 480}));

  map->SetZoom(20);
  map->Center(48.20849, 16.37208);
  TPointF c = map->ViewPortLLCenter();
  EXPECT_NEAR(c.X, 16.37208, 1e-9);
  EXPECT_NEAR(c.Y, 48.20849, 1e-9);

  map->SetZoom(26);  // outside the provider's range: ignored
  EXPECT_EQ(map->Zoom(), 20);
  map->SetZoom(21);
  EXPECT_EQ(map->Zoom(), 21);
  c = map->ViewPortLLCenter();
  EXPECT_NEAR(c.X, 16.37208, 1e-9);
  EXPECT_NEAR(c.Y, 48.20849, 1e-9);

  // Resizing keeps the centre too.
  map->SetViewPort({0, 0, 300, 200});
  c = map->ViewPortLLCenter();
  EXPECT_NEAR(c.X, 16.37208, 1e-9);
  const TRectF ll = map->ViewPortLL();
  EXPECT_GT(ll.Top, ll.Bottom);  // the top is the northern edge
  EXPECT_LT(ll.Left, ll.Right);
}

TEST_F(MapView, InViewPortEdges) {
  EXPECT_FALSE(map->InViewPort(0.0, 0.0));
  Show(dummy, 3, 512, 256);
  // World (1024, 1024) is the middle; the view spans x 768..1280, y 896..1152.
  const TCustomMapProjection& pj = *dummy.CMPJ();
  auto ll = [&](double x, double y) { return pj.fromPointToLatLng(y, x, 3); };
  EXPECT_TRUE(map->InViewPort(ll(768.2, 896.2)));   // left and top edges count in
  EXPECT_TRUE(map->InViewPort(ll(767.5, 1000)));  // -0.5 truncates toward zero: in
  EXPECT_FALSE(map->InViewPort(ll(766.9, 1000)));
  EXPECT_FALSE(map->InViewPort(ll(1280.2, 1000)));  // right edge out
  EXPECT_TRUE(map->InViewPort(ll(1279.5, 1151.5)));
  EXPECT_FALSE(map->InViewPort(ll(1000, 1152.2)));  // bottom edge out
  // World rectangles need a non-empty overlap.
  EXPECT_TRUE(map->InViewPort(TRect{512, 896, 769, 1000}));
  EXPECT_FALSE(map->InViewPort(TRect{512, 896, 768, 1000}));
  EXPECT_FALSE(map->InViewPort(TRect{1280, 896, 1536, 1000}));
  EXPECT_TRUE(map->InViewPort(TRect{1279, 1151, 1000, 900}));  // normalised after moving
  TCustomTile tile(1280, 1024, 3, TMapSubType::subtNone, 256, 256, &pj);
  EXPECT_FALSE(map->InViewPort(tile));
  TCustomTile tile2(1024, 1024, 3, TMapSubType::subtNone, 256, 256, &pj);
  EXPECT_TRUE(map->InViewPort(tile2));
}

TEST_F(MapView, FitPointAndTooLargeExtent) {
  Show(dummy, 5, 400, 300);
  map->Fit(TRectF{10, 50, 10, 50}, TRect{});
  EXPECT_EQ(map->Zoom(), 25);
  TPointF c = map->ViewPortLLCenter();
  EXPECT_NEAR(c.X, 10, 1e-9);
  EXPECT_NEAR(c.Y, 50, 1e-9);

  map->Fit(TRectF{-170, -80, 170, 80}, TRect{10, 10, 10, 10});
  EXPECT_EQ(map->Zoom(), 0);

  // A box 0.1 degrees wide is 291 pixels wide at zoom 12; margins that leave
  // too little room step one level out.
  const std::vector<TPointF> pts{{16.30, 48.18}, {16.40, 48.22}, {16.35, 48.20}};
  map->Fit(pts, TRect{});
  EXPECT_EQ(map->Zoom(), 12);
  c = map->ViewPortLLCenter();
  EXPECT_NEAR(c.X, 16.35, 1e-9);
  map->Fit(pts, TRect{60, 0, 60, 0});
  EXPECT_EQ(map->Zoom(), 11);
  map->Fit(TRectF{std::nan(""), 0, 1, 1}, TRect{});
  EXPECT_EQ(map->Zoom(), 11);
  map->Fit(std::vector<TPointF>{}, TRect{});
  EXPECT_EQ(map->Zoom(), 11);
}

// Records what reaches it and handles what it is told to.
struct ProbeLayer : TCustomMapLayer {
  ProbeLayer(TBaseTileMap* owner, std::vector<int>* log, int id) : TCustomMapLayer(owner), log(log) { SetID(id); }
  void Draw(QImage& B, int, const TRect&, const TRectF&) override {
    log->push_back(ID());
    B.setPixel(ID(), 0, 0xFF000000u | uint32_t(ID()));
  }
  void MouseDblClick(int, int, bool& Handled) override {
    log->push_back(100 + ID());
    Handled = handleDbl;
  }
  void MouseDown(TMouseButton, TShiftState, int, int, bool& Handled) override {
    log->push_back(200 + ID());
    Handled = handleDown;
  }
  std::vector<int>* log;
  bool handleDbl = false;
  bool handleDown = false;
};

TEST_F(MapView, LayersDrawInOrderAndAreAskedInReverse) {
  std::vector<int> log;
  Show(dummy, 6, 200, 100);
  auto* a = new ProbeLayer(map.get(), &log, 1);
  auto* b = new ProbeLayer(map.get(), &log, 2);
  EXPECT_EQ(map->LayerCount(), 2);
  EXPECT_EQ(map->GetLayer(0), a);
  EXPECT_EQ(map->GetLayerID(2), b);
  EXPECT_EQ(map->GetLayer(2), nullptr);
  Paint();
  EXPECT_EQ(log, (std::vector<int>{1, 2}));

  // A double click that a layer handles neither zooms nor centres.
  log.clear();
  b->handleDbl = true;
  const TPointF before = map->VPOffset();
  map->MouseDblClick(10, 10);
  EXPECT_EQ(log, (std::vector<int>{102}));
  EXPECT_EQ(map->Zoom(), 6);
  EXPECT_EQ(map->VPOffset(), before);

  // Unhandled: the clicked point comes to the centre, one level closer.
  b->handleDbl = false;
  log.clear();
  const TPointF clicked = dummy.CMPJ()->fromPointToLatLng(before.Y + 30, before.X + 20, 6);
  map->MouseDblClick(20, 30);
  EXPECT_EQ(log, (std::vector<int>{102, 101}));
  EXPECT_EQ(map->Zoom(), 7);
  const TPointF c = map->ViewPortLLCenter();
  EXPECT_NEAR(c.X, clicked.X, 1e-9);
  EXPECT_NEAR(c.Y, clicked.Y, 1e-9);
  delete a;  // a layer leaves its map when it goes
  EXPECT_EQ(map->LayerCount(), 1);
  // b goes with the map.
}

TEST_F(MapView, DragMovesTheOffsetAndReleaseRequests) {
  std::vector<int> log;
  Show(fake, 4, 300, 200);
  map->SetMapActive(true);
  const size_t queued = map->QueueCount();
  const TPointF start = map->VPOffset();
  map->MouseDown(TMouseButton::mbLeft, ssLeft, 100, 100);
  map->MouseMove(ssLeft, 120, 105);
  map->MouseMove(ssLeft, 130, 110);
  EXPECT_TRUE(map->MouseIsDrag());
  EXPECT_DOUBLE_EQ(map->VPOffset().X, start.X - 30);
  EXPECT_DOUBLE_EQ(map->VPOffset().Y, start.Y - 10);
  map->MouseMove(ssLeft, 300, 250);  // far enough to show new cells
  EXPECT_EQ(map->QueueCount(), queued);  // nothing is asked for while dragging
  map->MouseUp(TMouseButton::mbLeft, ssLeft, 300, 250);
  EXPECT_FALSE(map->MouseIsDrag());
  EXPECT_NEAR(map->VPOffset().X, start.X - 200, 1e-6);
  EXPECT_NEAR(map->VPOffset().Y, start.Y - 150, 1e-6);
  EXPECT_GT(map->QueueCount(), queued);  // the new cells are asked for

  // Without the left button held, moving does not drag.
  map->MouseDown(TMouseButton::mbRight, 0, 100, 100);
  map->MouseMove(0, 150, 150);
  EXPECT_FALSE(map->MouseIsDrag());
  // A layer that takes the press keeps the map from dragging.
  auto* layer = new ProbeLayer(map.get(), &log, 1);
  layer->handleDown = true;
  map->MouseClick(0, 0);
  const TPointF now = map->VPOffset();
  map->MouseDown(TMouseButton::mbLeft, ssLeft, 100, 100);
  map->MouseMove(ssLeft, 150, 150);
  EXPECT_EQ(map->VPOffset(), now);
}

struct HandElement : TCustomMapElement {
  using TCustomMapElement::TCustomMapElement;
  void Draw(TRect& VP, QImage&, int, int, int) override { FixRect(VP, RectFromPosition(VP, 40, 20)); }
  void MouseClick(TMouseButton, TShiftState, int, int) override { ++clicks; }
  int clicks = 0;
};

TEST_F(MapView, ElementsTakeTheMouseAndSetTheCursor) {
  std::vector<TMapCursor> cursors;
  map->OnCursor = [&](TMapCursor c) { cursors.push_back(c); };
  Show(dummy, 4, 300, 200);
  auto el = std::make_unique<HandElement>(9, 0);
  HandElement* e = el.get();
  e->SetVisible(true);
  e->SetDrawOptions(mepoAlterCursor);
  e->SetPosition(TMapElementPosition::mepTopRight);
  map->AddElement(std::move(el));
  Paint();
  EXPECT_EQ(e->ClipRect(), (TRect{260, 0, 300, 20}));
  EXPECT_EQ(map->ElementUnderMouse(270, 10), e);
  EXPECT_EQ(map->ElementUnderMouse(259, 10), nullptr);
  map->MouseMove(0, 270, 10);
  map->MouseMove(0, 100, 100);
  EXPECT_EQ(cursors, (std::vector<TMapCursor>{TMapCursor::crHandPoint, TMapCursor::crDefault}));
  // The press is swallowed: no drag starts.
  const TPointF before = map->VPOffset();
  map->MouseDown(TMouseButton::mbLeft, ssLeft, 270, 10);
  map->MouseMove(ssLeft, 200, 100);
  EXPECT_EQ(map->VPOffset(), before);
  map->MouseUp(TMouseButton::mbLeft, ssLeft, 270, 10);
  EXPECT_EQ(e->clicks, 1);
  // An element that needs the tile layer is neither drawn nor hit without it.
  e->SetDrawOptions(mepoAlterCursor | mepoDrawOnMapActive);
  EXPECT_EQ(map->ElementUnderMouse(270, 10), nullptr);
  map->RemoveElement(9);
  EXPECT_EQ(map->ElementCount(), 0);
}

TEST_F(MapView, BackgroundCrossAndAttribution) {
  Show(dummy, 4, 200, 100);
  // Tile layer off: white, and nothing asked for.
  QImage img = Paint();
  EXPECT_EQ(img.pixel(8, 0), 0xFFFFFFFFu);
  EXPECT_EQ(img.pixel(199, 99), 0xFFFFFFFFu);
  EXPECT_EQ(map->QueueCount(), 0u);

  // On: the checkerboard, and a redraw without tiles asks for the centre.
  map->SetMapActive(true);
  map->ClearMap();
  ASSERT_EQ(map->QueueCount(), 0u);
  img = Paint();
  EXPECT_EQ(img.pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(img.pixel(8, 0), 0xFFE7E7E7u);
  EXPECT_EQ(img.pixel(8, 8), 0xFFFFFFFFu);
  EXPECT_GT(map->QueueCount(), 0u);
  EXPECT_FALSE(map->MustRedraw());

  // The dashed cross: two pixels of blue, two of cyan, four untouched.
  map->SetShowCenter(true);
  img = Paint();
  EXPECT_EQ(img.pixel(100, 0), 0xFF0000FFu);
  EXPECT_EQ(img.pixel(100, 1), 0xFF0000FFu);
  EXPECT_EQ(img.pixel(100, 2), 0xFF00FFFFu);
  EXPECT_EQ(img.pixel(100, 3), 0xFF00FFFFu);
  EXPECT_EQ(img.pixel(100, 4), 0xFFFFFFFFu);  // background shows through
  EXPECT_EQ(img.pixel(100, 8), 0xFF0000FFu);
  // The pattern runs on from the vertical line: 100 pixels are 50 entries,
  // so the horizontal one starts in the transparent half.
  EXPECT_EQ(img.pixel(0, 50), 0xFFFFFFFFu);
  EXPECT_EQ(img.pixel(4, 50), 0xFF0000FFu);

  // Of two notes for this zoom and type the one nearer the centre shows; the
  // other and the one of another zoom are hidden.
  auto note = [&](int id, double lon, int zoom) {
    auto c = std::make_unique<TCustomCopyRight>(id, 4);
    c->CopyRight = "Note " + std::to_string(id);
    c->Area = {lon - 1, -1, lon + 1, 1};
    c->Zoom = zoom;
    c->SubType = TMapSubType::subtNone;
    c->Lang = "en";
    c->SetPosition(TMapElementPosition::mepBottomRight);
    c->SetVisible(true);
    TCustomCopyRight* raw = c.get();
    dummy.AddElement(std::move(c));
    return raw;
  };
  TCustomCopyRight* far = note(1, 20, 4);
  TCustomCopyRight* near = note(2, 1, 4);
  TCustomCopyRight* other = note(3, 0, 5);
  TCustomCopyRight* same = note(4, 1, 4);  // as near as 2, but later
  map->Invalidate();
  img = Paint();
  EXPECT_FALSE(far->Visible());
  EXPECT_TRUE(near->Visible());
  EXPECT_FALSE(other->Visible());
  EXPECT_FALSE(same->Visible());
  EXPECT_EQ(near->ClipRect().Right, 200);
  EXPECT_EQ(near->ClipRect().Bottom, 100);
  EXPECT_GT(near->ClipRect().Width(), 20);
  EXPECT_EQ(map->NearestCopyRight({1, 0}, 5, TMapSubType::subtNone), other);
  EXPECT_EQ(map->NearestCopyRight({1, 0}, 6, TMapSubType::subtNone), nullptr);
}

}  // namespace
