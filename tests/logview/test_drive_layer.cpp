// The drive-test layer: distinct lists, time order, paths split at gaps and
// thinned by distance, extents, the draw order by value, navigation and the
// mouse.
#include <gtest/gtest.h>

#include <limits>

#include "drive_fixture.h"

namespace zk::test {
namespace {

using namespace zk::drive;

class DriveLayer : public DriveFixture {
 protected:
  // An 800 by 600 view at zoom 14 centred on kLat, kLon.
  DriveLayer() { View(14, 800, 600, kLat, kLon); }
};

TEST_F(DriveLayer, RefineSplitsAtTimeGapsUnlessTheNextIsAnEvent) {
  // Runs once with the third point an ordinary type 1 point, and once with type 6, which counts as
  // an event here.
  for (int third : {1, 6}) {
    SCOPED_TRACE(third);
    layer->Clear();
    PGPSPoint p[4];
    const double minutes[] = {0, 1, 12, 13};
    // Minutes 0, 1, 12 and 13 put an 11-minute gap before the third point. Each point lies 0.001
    // degrees further north.
    for (int i = 0; i < 4; ++i) p[i] = Add(PointAt(minutes[i], kLat + i * 0.001, kLon, i == 2 ? third : 1));
    // 300000 splits at the 11-minute gap but not at the 1-minute steps, and true turns refining
    // on.
    layer->ValidatePoints(300000, 0, 0, true);
    ASSERT_TRUE(layer->Validated());
    EXPECT_EQ(layer->VPointCount(), 4);
    if (third == 1) {
      ASSERT_EQ(layer->Paths().PathCount(), 2);
      EXPECT_EQ(*layer->Paths().GetPath(0), (TPointList{p[0], p[1]}));
      EXPECT_EQ(*layer->Paths().GetPath(1), (TPointList{p[2], p[3]}));
    } else {
      ASSERT_EQ(layer->Paths().PathCount(), 1);
      EXPECT_EQ(layer->Paths().GetPath(0)->size(), 4u);
    }
  }
}

TEST_F(DriveLayer, ThinningDropsClosePointsAndLonePaths) {
  // The three points are 4 m apart, 8 m from end to end.
  const double step = 4.0 / kMetresPerDegree;  // 4 m north
  PGPSPoint p[3];
  for (int i = 0; i < 3; ++i) p[i] = Add(PointAt(i * 0.1, kLat + i * step, kLon));
  // At a 10 m minimum the close points are dropped, and too few remain for a path, so no point
  // stays valid.
  layer->ValidatePoints(300000, 10.0, 0, true);
  EXPECT_EQ(layer->VPointCount(), 0);
  EXPECT_EQ(layer->Paths().PathCount(), 0);
  EXPECT_EQ(layer->PointCount(), 3);  // thinning hides, it does not delete

  // A veto keeps a point; with two left the path stays.
  layer->OnDelPoint = [&](TGPSPointLayer*, PGPSPoint pt, bool& canDel) { canDel = pt != p[2]; };
  layer->ValidatePoints(300000, 9.0, 0, true);
  // The veto keeps p[2] and p[1], 4 m from p[0], is dropped, leaving p[0] and p[2] as a path of
  // two.
  EXPECT_EQ(layer->VPointCount(), 2);
  EXPECT_FALSE(layer->isValid(p[1]));
  // Resetting the handler keeps the veto out of the later calls.
  layer->OnDelPoint = nullptr;

  // Without refining every point is valid, in one path.
  layer->ValidatePoints(300000, 10.0, 0, false);
  EXPECT_EQ(layer->VPointCount(), 3);
  ASSERT_EQ(layer->Paths().PathCount(), 1);
  EXPECT_EQ(layer->Paths().GetPath(0)->size(), 3u);
}

TEST_F(DriveLayer, WithoutAProviderNothingIsThinned) {
  map->ActiveProvider(nullptr);
  for (int i = 0; i < 3; ++i) Add(PointAt(i * 0.1, kLat, kLon));
  layer->ValidatePoints(300000, 10.0, 0, true);
  // Without a provider the three points at one place all stay, and FindNearestPoints returns
  // nothing.
  EXPECT_EQ(layer->VPointCount(), 3);
  EXPECT_TRUE(layer->FindNearestPoints(kLat, kLon, 5).empty());
}

TEST_F(DriveLayer, OnlyAChangeValidatesAgain) {
  Add(PointAt(0, kLat, kLon));
  Add(PointAt(1, kLat + 0.001, kLon));
  int passes = 0;
  // The handler runs once per point in a validation pass, so each pass over the two points adds 2
  // to passes.
  layer->OnGetPointValue = [&](TGPSPointLayer*, PGPSPoint, double&) { ++passes; };
  layer->ValidatePoints(300000, 5, 0, true);  // not validated before: arguments not recorded
  layer->ValidatePoints(300000, 5, 0, true);  // recorded count still differs: validates
  EXPECT_EQ(passes, 4);
  (void)Paint();
  ASSERT_FALSE(map->MustRedraw());
  layer->ValidatePoints(300000, 5, 0, true);
  // The same arguments after a paint mean no pass and no redraw request.
  EXPECT_EQ(passes, 4);
  EXPECT_FALSE(map->MustRedraw());
  layer->ValidatePoints(300000, 6, 0, true);
  // A new distance, 6, makes a pass (4 + 2 = 6) and asks for a redraw.
  EXPECT_EQ(passes, 6);
  EXPECT_TRUE(map->MustRedraw());
  layer->ValidatePoints(300000, 7, 0, false);  // distances do not matter unrefined
  layer->ValidatePoints(300000, 8, 0, false);
  // 7 unrefined differs from 6 refined and makes a pass (6 + 2 = 8). The step from 7 to 8 only
  // changes the distance, which is ignored, so passes stays 8.
  EXPECT_EQ(passes, 8);
}

TEST_F(DriveLayer, SortsByTimeAndTakesTheNearestFixForPointsWithout) {
  PGPSPoint late = Add(PointAt(5, kLat + 0.005, kLon));
  TGPSPoint lost = PointAt(3, 0, 0);
  lost.GPSFix = 0;
  PGPSPoint noFix = Add(lost);
  PGPSPoint early = Add(PointAt(1, kLat, kLon));
  layer->ValidatePoints(1000, 0, 0, false);
  // The point without a fix is 2 minutes from both neighbours and takes late's position.
  // Validation also sorts the list into early, noFix, late.
  EXPECT_EQ(layer->FindNearestCoord(noFix), late);
  EXPECT_EQ(layer->FindNearestCoord(late), early);  // none after it: the nearest before
  ASSERT_EQ(layer->PointCount(), 3);
  EXPECT_EQ(layer->GetPoint(0), early);
  EXPECT_EQ(layer->GetPoint(1), noFix);
  EXPECT_DOUBLE_EQ(noFix->LatD, late->LatD);

  // Without any fix a point has nowhere to go and is dropped.
  layer->Clear();
  TGPSPoint alone = PointAt(0, kLat, kLon);
  // A GPSFix of 1 counts as no fix too. With no other point to borrow a position from, this point
  // is removed and the layer holds no valid data.
  alone.GPSFix = 1;
  Add(alone);
  layer->ValidatePoints(1000, 0, 0, false);
  EXPECT_EQ(layer->PointCount(), 0);
  EXPECT_FALSE(layer->ValidData());
}

TEST_F(DriveLayer, DistinctListsAndExtents) {
  EXPECT_TRUE(layer->GetPointMinMax(true).HasNaN());
  EXPECT_TRUE(std::isnan(layer->GetPointMinMax(false).Left));
  TGPSPoint a = PointAt(0, 48.25, 16.5);
  a.Freq = 98500, a.PI = 0x5201, a.Chan = "Radio 1", a.Ident = "b";
  TGPSPoint b = PointAt(1, 48.0, 16.25);
  b.Freq = 98500, b.PI = 0x5202, b.Chan = "Other", b.Ident = "a";
  for (const TGPSPoint* p : {&a, &b})
    layer->UpdatePIFR(layer->AddPoint(*p, TPointUniqueKind::pukFR), TPointUniqueKind::pukFR);
  EXPECT_EQ(layer->UniqueFRCount(), 1);
  // One distinct frequency, named after the first point's channel, with both PIs in the order they
  // were added.
  EXPECT_EQ(layer->GetUFRC(0), "Radio 1");
  EXPECT_EQ(*layer->GetUFRPI(98500), (std::vector<int32_t>{0x5201, 0x5202}));
  // An unknown frequency gives nullptr, index 5 past the single entry gives 0, and FR points build
  // no PI list.
  EXPECT_EQ(layer->GetUFRPI(1), nullptr);
  EXPECT_EQ(layer->GetUFR(5), 0);
  EXPECT_EQ(layer->UniquePICount(), 0);
  // Idents come back sorted: b was added first, yet a is at index 0.
  EXPECT_EQ(layer->GetUID(0), "a");
  EXPECT_EQ(layer->GetUID(1), "b");
  EXPECT_DOUBLE_EQ(layer->MinTime(), a.DT);
  const TRectF all = layer->GetPointMinMax(false);
  // Extents put longitude first: left and right are 16.25 and 16.5, top and bottom 48.0 and 48.25.
  EXPECT_EQ(all, (TRectF{16.25, 48.0, 16.5, 48.25}));
}

TEST_F(DriveLayer, DrawListPutsNaNUnderneathThenAscends) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> values = {nan, 3, nan, 1, 2, nan, 0.5, nan};
  std::vector<PGPSPoint> pts;
  for (size_t i = 0; i < values.size(); ++i) pts.push_back(AddRF(double(i), kLat, kLon, values[i]));
  BindPointSymbols(*layer, ctx, cache);
  layer->ValidatePoints(1000, 0, 0, false);
  ASSERT_EQ(layer->DPointCount(), 8);
  // The NaN points come first in their added order, then 0.5, 1, 2 and 3, which are pts 6, 3, 4
  // and 1.
  std::vector<PGPSPoint> expect = {pts[0], pts[2], pts[5], pts[7], pts[6], pts[3], pts[4], pts[1]};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(layer->GetDPoint(i), expect[size_t(i)]) << i;
}

TEST_F(DriveLayer, NavigationSkipsHiddenPoints) {
  PGPSPoint p[4];
  for (int i = 0; i < 4; ++i) p[i] = Add(PointAt(i, kLat, kLon + i * 0.001));
  layer->ValidatePoints(1000, 0, 0, false);
  // p[2] is hidden after validation, so navigation must read Visible when it moves.
  p[2]->Visible = false;
  EXPECT_EQ(layer->NextVPoint(p[1]), p[3]);
  // At either end the point itself comes back, and index 4 past the last gives nullptr.
  EXPECT_EQ(layer->NextVPoint(p[3]), p[3]);
  EXPECT_EQ(layer->PrevVPoint(p[3]), p[1]);
  EXPECT_EQ(layer->PrevVPoint(p[0]), p[0]);
  EXPECT_EQ(layer->GetVPoint(4), nullptr);
}

TEST_F(DriveLayer, MouseActivatesAndMarksOnlyWhereAPointIs) {
  PGPSPoint a = Add(PointAt(0, kLat, kLon));
  PGPSPoint b = Add(PointAt(1, kLat + 0.01, kLon));
  layer->ValidatePoints(1000, 0, 0, false);
  const QPoint sa = ScreenOf(a);
  // A hover 4 pixels right and 4 up still hits a, while 7 pixels right is outside it.
  map->MouseMove(0, sa.x() + 4, sa.y() - 4);
  EXPECT_EQ(layer->ActivePoints(), TPointList{a});
  map->MouseMove(0, sa.x() + 7, sa.y());
  EXPECT_TRUE(layer->ActivePoints().empty());

  map->MouseDown(map::TMouseButton::mbLeft, map::ssLeft, sa.x(), sa.y());
  map->MouseUp(map::TMouseButton::mbLeft, 0, sa.x(), sa.y());
  EXPECT_EQ(layer->MarkedPoints(), TPointList{a});
  map->MouseDown(map::TMouseButton::mbLeft, map::ssLeft, 5, 5);  // nothing there
  map->MouseUp(map::TMouseButton::mbLeft, 0, 5, 5);
  EXPECT_EQ(layer->MarkedPoints(), TPointList{a});
  const QPoint sb = ScreenOf(b);
  // A double click on b replaces the mark with b.
  map->MouseDblClick(sb.x(), sb.y());
  EXPECT_EQ(layer->MarkedPoints(), TPointList{b});
}

}  // namespace
}  // namespace zk::test
