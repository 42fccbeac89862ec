// Drawing of the drive-test layers, probed pixel by pixel, and the picture
// of a whole drive test.
#include <gtest/gtest.h>

#include "core/colors.h"
#include "drive_fixture.h"
#include "logview/drive/gps_balloon_layer.h"
#include "logview/drive/path_clip.h"
#include "logview/drive/point_texts.h"
#include "support/snapshot_image.h"

namespace zk::test {
namespace {

using namespace zk::drive;

// The background of every drawn image: a pixel equal to it means nothing was painted there.
constexpr uint32_t kWhite = 0xFFFFFFFFu;

uint32_t Px(const QImage& img, int x, int y) { return img.pixel(x, y); }
// Turns a TColor into the form QImage::pixel returns, through SwapRB and a fully opaque alpha
// byte, so expected colours compare directly with Px.
uint32_t Argb(TColor c) { return 0xFF000000u | SwapRB(c); }

class DriveDraw : public DriveFixture {
 protected:
  // Each drawing test starts from a 400 by 300 view at zoom 14 centred on kLat, kLon, so the
  // centre pixel is (200, 150). ctx keeps a pointer to the gradient member, so it is only valid
  // while the fixture lives.
  DriveDraw() {
    View(14, 400, 300, kLat, kLon);
    gradient.AddPoint(20, 0x0000FF);  // red
    gradient.AddPoint(60, 0x00FF00);  // green
    gradient.SetSteps(64);
    ctx.Gradient = &gradient;
  }
  TGradient gradient;
};

TEST_F(DriveDraw, EmptyLayerWritesNoPointsAtTheCentre) {
  const QImage img = DrawLayer(*layer);
  EXPECT_EQ(Px(img, 202, 152), 0xFFFFFF00u);  // inside the yellow box
  EXPECT_EQ(Px(img, 198, 148), kWhite);       // the box starts at the centre
  int red = 0;
  // Counts pixels whose alpha and red bytes are both full but leaves out the yellow of the box,
  // which also passes the mask. More than 10 such pixels must lie in the 100 by 40 area right of
  // and below the centre.
  for (int y = 150; y < 190; ++y)
    for (int x = 200; x < 300; ++x)
      red += (Px(img, x, y) & 0xFFFF0000u) == 0xFFFF0000u && Px(img, x, y) != 0xFFFFFF00u;
  EXPECT_GT(red, 10);
}

TEST_F(DriveDraw, DefaultSquareAndZoomedSymbols) {
  PGPSPoint p = Add(PointAt(0, kLat, kLon));
  layer->ValidatePoints(1000, 0, 0, false);
  QPoint s = ScreenOf(p);
  QImage img = DrawLayer(*layer);
  // Without bound symbols a point is a green square from 2 pixels up-left to 1 pixel down-right of
  // its screen position, so 2 pixels to the right is already outside.
  EXPECT_EQ(Px(img, s.x() - 2, s.y() - 2), 0xFF00FF00u);
  EXPECT_EQ(Px(img, s.x() + 1, s.y() + 1), 0xFF00FF00u);
  EXPECT_EQ(Px(img, s.x() + 2, s.y()), kWhite);

  // Once symbols are bound and the map is zoomed out to 3, nothing may be drawn at all. ASSERT
  // stops at the first painted pixel and reports its coordinates.
  BindPointSymbols(*layer, ctx, cache);
  map->SetZoom(3);
  map->Center(kLat, kLon);
  img = DrawLayer(*layer);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) ASSERT_EQ(Px(img, x, y), kWhite) << x << "," << y;
}

TEST_F(DriveDraw, MeasurementsTakeTheGradientAndActivePointsGrowBlue) {
  BindPointSymbols(*layer, ctx, cache);
  PGPSPoint p = AddRF(0, kLat, kLon, 60);
  // The two measurements sit at the gradient's ends and 0.002 degrees of longitude apart. With
  // paths turned off, only their symbols show.
  PGPSPoint q = AddRF(1, kLat, kLon + 0.002, 20);
  layer->ValidatePoints(1000, 0, 0, false);
  layer->SetDrawPaths(false);
  const QPoint sp = ScreenOf(p), sq = ScreenOf(q);
  QImage img = DrawLayer(*layer);
  // 60 is the gradient's upper point and 20 its lower, so p takes Value2Color(60) and q the plain
  // red added at 20.
  EXPECT_EQ(Px(img, sp.x(), sp.y()), Argb(gradient.Value2Color(60)));
  EXPECT_EQ(Px(img, sq.x(), sq.y()), Argb(0x0000FF));
  EXPECT_EQ(Px(img, sp.x() + 4, sp.y()), kWhite);  // e = 14 div 4 = 3

  // An active point is drawn blue and larger, reaching 5 pixels down-right and 6 up-left of its
  // centre. Marking it as well pushes the blue out to 9 pixels.
  layer->SetActivePoints({p});
  img = DrawLayer(*layer);
  EXPECT_EQ(Px(img, sp.x(), sp.y()), 0xFF0000FFu);
  EXPECT_EQ(Px(img, sp.x() + 5, sp.y() + 5), 0xFF0000FFu);
  EXPECT_EQ(Px(img, sp.x() - 6, sp.y() - 6), 0xFF0000FFu);
  layer->SetMarkedPoints({p});
  img = DrawLayer(*layer);
  EXPECT_EQ(Px(img, sp.x() - 9, sp.y() - 9), 0xFF0000FFu);

  // Without a value the gradient's first colour, for BER its last.
  PGPSPoint none = AddRF(2, kLat, kLon - 0.002, std::numeric_limits<double>::quiet_NaN());
  layer->ValidatePoints(1000, 0, 0, false);
  EXPECT_EQ(GPSPointColor(ctx, *none), TColor(0x0000FF));
  ctx.SelectedSignal = TGPSSignalType::gstBER;
  EXPECT_EQ(GPSPointColor(ctx, *none), TColor(0x00FF00));
  EXPECT_TRUE(std::isnan(GPSPointValue(ctx, *none)));
}

TEST_F(DriveDraw, EventsAreOutlinedInTheirDefinitionColours) {
  BindPointSymbols(*layer, ctx, cache);
  layer->SetDrawPaths(false);
  // The fourth argument makes this a type 3 point, one of the event types, which is outlined
  // instead of filled.
  PGPSPoint scan = Add(PointAt(0, kLat, kLon, 3));
  layer->ValidatePoints(1000, 0, 0, false);
  const QPoint s = ScreenOf(scan);
  const QImage img = DrawLayer(*layer);
  EXPECT_EQ(Px(img, s.x(), s.y()), kWhite);  // a ring, not filled
  const uint32_t want = Argb(FindVisualValue(&misc, 1000)->Color);
  // The outline is antialiased: its strongest pixel is nearer the colour
  // than the white underneath.
  auto dist = [](uint32_t a, uint32_t b) {
    return std::abs(int(qRed(a)) - int(qRed(b))) + std::abs(int(qGreen(a)) - int(qGreen(b))) +
           std::abs(int(qBlue(a)) - int(qBlue(b)));
  };
  // Searches the 15 by 15 square around the point for the pixel closest to the outline colour,
  // starting from white.
  uint32_t best = kWhite;
  for (int dy = -7; dy <= 7; ++dy)
    for (int dx = -7; dx <= 7; ++dx)
      if (dist(Px(img, s.x() + dx, s.y() + dy), want) < dist(best, want))
        best = Px(img, s.x() + dx, s.y() + dy);
  EXPECT_LT(dist(best, want), dist(best, kWhite)) << std::hex << best << " " << want;
  // 9 pixels to the right is already outside the ring.
  EXPECT_EQ(Px(img, s.x() + 9, s.y()), kWhite);
  EXPECT_EQ(GPSPointColor(ctx, *scan), FindVisualValue(&misc, 1000)->Color);
  // With the definition list cleared, the event falls back to green, the colour the fixture added
  // at 60.
  misc.clear();
  EXPECT_EQ(GPSPointColor(ctx, *scan), TColor(0x00FF00));

  // Both rectangles are 12 wide, from 10 to 22 and from 0 to 12, but they differ in height and
  // position. The second call therefore returns the polygon cached by the first.
  const QPolygonF ring = cache.GetPoints(TPolyPointsCache::ptEllipse, {10, 10, 22, 22});
  EXPECT_EQ(cache.GetPoints(TPolyPointsCache::ptEllipse, {0, 0, 12, 30}), ring);  // keyed by width only
  const QPolygonF diamond = cache.GetPoints(TPolyPointsCache::ptDiamond, {0, 0, 10, 10});
  ASSERT_GE(diamond.size(), 4);
  EXPECT_NEAR(diamond[0].x(), 5.0, 1e-4);  // the top-left corner turned to the top
  // sqrt(50) is the distance from the centre (5, 5) to a corner of the 10 by 10 square, so the
  // turned corner lies that far above the centre.
  EXPECT_NEAR(diamond[0].y(), 5.0 - std::sqrt(50.0), 1e-4);
  // A shape kind the cache does not know gives an empty polygon.
  EXPECT_TRUE(cache.GetPoints(7, {0, 0, 10, 10}).isEmpty());
  EXPECT_EQ(cache.Count(), 3);
}

TEST_F(DriveDraw, LongPathsJoinWithoutGaps) {
  // 250 points one pixel apart on one screen row: drawn in pieces of 100.
  const auto w0 = map->VPOffset();
  auto& pj = *fake.CMPJ();
  // Each point lies one pixel further right on the same world row, offset from the viewport, and
  // one second later (i / 60 minutes).
  for (int i = 0; i < 250; ++i) {
    const auto ll = pj.fromPointToLatLng(w0.Y + 150.5, w0.X + 50.5 + i, map->Zoom());
    Add(PointAt(i / 60.0, ll.Y, ll.X));
  }
  layer->ValidatePoints(1000, 0, 0, false);
  // A handler that draws nothing replaces the point symbols, leaving only the path line to be
  // checked.
  layer->OnDrawPoint = [](map::TCustomMapLayer*, PGPSPoint, int, TPoint, QImage&) {};
  const QImage img = DrawLayer(*layer);
  const QPoint first = ScreenOf(layer->GetVPoint(0)), last = ScreenOf(layer->GetVPoint(249));
  // Projection and back must agree exactly: all points on one row, with 249 pixels from first to
  // last.
  ASSERT_EQ(first.y(), last.y());
  ASSERT_EQ(last.x() - first.x(), 249);
  // Every pixel between the ends must have the path colour, including the joins between the
  // pieces.
  for (int x = first.x(); x < last.x(); ++x) ASSERT_EQ(Px(img, x, first.y()), Argb(layer->PathColor())) << x;
}

TEST_F(DriveDraw, FarPointsGiveTheSameVisibleSegment) {
  layer->OnDrawPoint = [](map::TCustomMapLayer*, PGPSPoint, int, TPoint, QImage&) {};
  auto& pj = *fake.CMPJ();
  const auto w0 = map->VPOffset();
  auto at = [&](double x, double y) { return pj.fromPointToLatLng(w0.Y + y, w0.X + x, map->Zoom()); };
  // From (100, 100) along a slope of 1/2: once to just outside, once a
  // million pixels further.
  const auto a = at(100.5, 100.5), near = at(500.5, 300.5), far = at(100.5 + 2e6, 100.5 + 1e6);
  Add(PointAt(0, a.Y, a.X));
  Add(PointAt(1, near.Y, near.X));
  layer->ValidatePoints(1000, 0, 0, false);
  const QImage shortLine = DrawLayer(*layer);
  // Clear removes the first pair, so the second image holds only the long segment.
  layer->Clear();
  Add(PointAt(0, a.Y, a.X));
  Add(PointAt(1, far.Y, far.X));
  layer->ValidatePoints(1000, 0, 0, false);
  const QImage longLine = DrawLayer(*layer);
  int drawn = 0, differ = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      drawn += Px(shortLine, x, y) != kWhite;
      differ += Px(shortLine, x, y) != Px(longLine, x, y);
    }
  // The visible part runs from x = 100 to the right edge at 400, about 300 pixels, so more than
  // 250 must be painted.
  EXPECT_GT(drawn, 250);
  EXPECT_LE(differ, 4);  // the two ends may round differently by a pixel
}

TEST_F(DriveDraw, GapsAreDashed) {
  layer->OnDrawPoint = [](map::TCustomMapLayer*, PGPSPoint, int, TPoint, QImage&) {};
  auto& pj = *fake.CMPJ();
  const auto w0 = map->VPOffset();
  // Four points on one row: two 40-pixel steps at minutes 0 and 1, then an 80-pixel jump over 11
  // minutes, then a 1-minute step.
  const double xs[] = {20, 60, 140, 180};
  const double minutes[] = {0, 1, 12, 13};
  for (int i = 0; i < 4; ++i) {
    const auto ll = pj.fromPointToLatLng(w0.Y + 100.5, w0.X + xs[i] + 0.5, map->Zoom());
    Add(PointAt(minutes[i], ll.Y, ll.X));
  }
  // With 300000 as the first argument the 11-minute gap splits the points into two paths, while
  // the 1-minute steps do not.
  layer->ValidatePoints(300000, 0, 0, true);
  ASSERT_EQ(layer->Paths().PathCount(), 2);
  const QImage img = DrawLayer(*layer);
  const int y = ScreenOf(layer->GetVPoint(0)).y();
  int on = 0, off = 0;
  // Inside the gap from x = 60 to 140 there must be more than 20 painted and more than 20 white
  // pixels, which is a dashed line.
  for (int x = 64; x < 136; ++x) (Px(img, x, y) == kWhite ? off : on)++;
  EXPECT_GT(on, 20);
  EXPECT_GT(off, 20);
  // Within the first path, away from its end points, the line is solid.
  for (int x = 22; x < 58; ++x) ASSERT_NE(Px(img, x, y), kWhite) << x;
}

TEST_F(DriveDraw, ClipKeepsTheInsidePart) {
  const TClipBox box{0, 0, 10, 10};
  // A horizontal line from x = -10 to 20 is cut to the box edges, 0 and 10.
  double x1 = -10, y1 = 5, x2 = 20, y2 = 5;
  ASSERT_TRUE(ClipSegment(box, x1, y1, x2, y2));
  EXPECT_EQ((std::array{x1, y1, x2, y2}), (std::array{0.0, 5.0, 10.0, 5.0}));
  // This segment stays left of the box, with x from -5 to -1, so nothing remains and the call
  // returns false.
  double a = -5, b = -5, c = -1, d = 20;
  EXPECT_FALSE(ClipSegment(box, a, b, c, d));
  // A NaN coordinate makes the call reject the segment.
  double n = std::numeric_limits<double>::quiet_NaN(), z = 0, o = 1, t = 1;
  EXPECT_FALSE(ClipSegment(box, n, z, o, t));
}

class DriveBalloon : public DriveDraw {
 protected:
  DriveBalloon() { balloon = new TGPSBalloonLayer(map.get()); }
  TGPSBalloonLayer* balloon = nullptr;
};

TEST_F(DriveBalloon, DrawsTheOwnersLinesAndClosesOnAClickInside) {
  PGPSPoint p = Add(PointAt(0, kLat, kLon));
  layer->ValidatePoints(1000, 0, 0, false);
  balloon->SetInfoPoint(p);
  balloon->OnPointInfo = [&](map::TCustomMapLayer*, PGPSPoint, int, TPoint, QImage&) {
    balloon->SL() = {"First line", "", "Third"};
  };
  const QImage img = DrawLayer(*balloon);
  // LastClipRect is the balloon area drawn last. It starts 5 pixels in from the top-left corner
  // and is taller than three 10-pixel rows, so the empty middle line still takes a row.
  const TRect box = balloon->LastClipRect();
  EXPECT_EQ(box.Left, 5);
  EXPECT_EQ(box.Top, 5);
  EXPECT_GT(box.Height(), 3 * 10);
  // Near the top-right the balloon is filled with 0xFFFFFFE8, and its left edge is a black border.
  EXPECT_EQ(Px(img, int(box.Right) - 3, int(box.Top) + 3), 0xFFFFFFE8u);
  EXPECT_EQ(Px(img, int(box.Left), int(box.Top) + 3), 0xFF000000u);

  // No lines: nothing drawn, the rectangle stays.
  balloon->OnPointInfo = [](map::TCustomMapLayer*, PGPSPoint, int, TPoint, QImage&) {};
  const QImage none = DrawLayer(*balloon);
  // Without lines the fill is gone but the old rectangle is kept, so the click below still falls
  // inside it.
  EXPECT_EQ(Px(none, int(box.Right) - 3, int(box.Top) + 3), kWhite);
  EXPECT_EQ(balloon->LastClipRect(), box);

  // A left click 2 pixels inside the kept rectangle closes the balloon and clears its info point.
  map->MouseDown(map::TMouseButton::mbLeft, 0, int(box.Left) + 2, int(box.Top) + 2);
  map->MouseUp(map::TMouseButton::mbLeft, 0, int(box.Left) + 2, int(box.Top) + 2);
  EXPECT_EQ(balloon->InfoPoint(), nullptr);
}

// A drive test as the map shows it: two paths with their gap, measurements
// coloured by RF, one event of each kind, an active point and a balloon.
TEST_F(DriveBalloon, DriveTestPicture) {
  map->SetViewPort({0, 0, 640, 480});
  map->SetZoom(15);
  map->Center(kLat, kLon);
  BindPointSymbols(*layer, ctx, cache);
  layer->SetPathColor(0x808080);
  for (int32_t k : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 100, 101, 102, 103, 12}) layer->AddDrawOrder(k);
  std::vector<PGPSPoint> measured;
  auto place = [](int i, double& minutes, double& lat, double& lon) {
    minutes = i < 20 ? i * 0.2 : 20 + i * 0.2;  // a 16-minute gap in the middle
    lat = kLat - 0.006 + i * 0.0003;
    // The extra 0.001 degrees of longitude from point 20 on moves the second path sideways.
    lon = kLon - 0.008 + i * 0.0004 + (i >= 20 ? 0.001 : 0);
  };
  for (int i = 0; i < 40; ++i) {
    double minutes, lat, lon;
    place(i, minutes, lat, lon);
    // RF values rise from 20 to 59, covering the gradient from red to nearly green.
    PGPSPoint p = AddRF(minutes, lat, lon, 20 + i);
    p->PI = 0x5201, p->Freq = 98500, p->Chan = "Radio 1", p->Observe = 30;
    measured.push_back(p);
  }
  // The events sit on the path, halfway between two measurements.
  const int32_t events[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 100, 101, 102, 103};
  for (size_t i = 0; i < std::size(events); ++i) {
    // Each event sits between points k and k + 1. For i up to 8, k runs 1, 3, ..., 17. From i = 9
    // the extra 2 gives 21, ..., 29, so no event lands between points 19 and 20, across the gap.
    const int k = int(i) * 2 + (i >= 9 ? 3 : 1);
    double m0, la0, lo0, m1, la1, lo1;
    place(k, m0, la0, lo0);
    place(k + 1, m1, la1, lo1);
    // Midpoints in time and position keep each event in time order between its two neighbours.
    Add(PointAt((m0 + m1) / 2, (la0 + la1) / 2, (lo0 + lo1) / 2, events[i]));
  }
  layer->ValidatePoints(300000, 0, 0, true);
  ASSERT_EQ(layer->Paths().PathCount(), 2);
  // Point 30, on the second path, is both the active point and the balloon's subject.
  layer->SetActivePoints({measured[30]});
  balloon->SetInfoPoint(measured[30]);
  balloon->OnPointInfo = [&](map::TCustomMapLayer*, PGPSPoint pt, int, TPoint, QImage&) {
    balloon->SL() = BalloonLines(ctx, *pt);
  };
  map->SetMapActive(true);
  const QImage img = Paint();
  EXPECT_NE(balloon->LastClipRect().Width(), 0);
  // The picture is written as the logview drivetest snapshot. The test requires only a non-empty
  // result.
  EXPECT_FALSE(saveSnapshot(img, "logview", "drivetest").empty());
}

}  // namespace
}  // namespace zk::test
