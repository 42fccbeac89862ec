// What the KMZ export takes from a validated drive-test layer.
#include <gtest/gtest.h>

#include "drive_fixture.h"
#include "logview/kmz_export.h"

namespace zk::test {
namespace {

class KmzLayer : public DriveFixture {
 protected:
  KmzLayer() { View(14, 800, 600, kLat, kLon); }
};

TEST_F(KmzLayer, GivesTheExportWhatTheLayerHolds) {
  // With no points added yet, the layer gives an export input that reports no valid data.
  EXPECT_FALSE(kmz::KmzInputOf(*layer).ValidData());
  drive::PGPSPoint p[4];
  // The points come in pairs, at minutes 0 and 1 and then at 12 and 13, eleven minutes apart. The
  // second path checked below is exactly the later pair.
  const double minutes[] = {0, 1, 12, 13};
  for (int i = 0; i < 4; ++i) {
    drive::TGPSPoint pt = PointAt(minutes[i], kLat + i * 0.001, kLon);
    // The first two points share one PI and are added by PI kind. The last two share a different
    // PI and are added by frequency kind.
    pt.PI = i < 2 ? 0xD3C2 : 0x1234;
    pt.Freq = 101300;
    p[i] = layer->AddPoint(pt, i < 2 ? drive::TPointUniqueKind::pukPI : drive::TPointUniqueKind::pukFR);
    p[i]->Visible = true;
  }
  // Once validation has run, the input reports valid data and mirrors the layer's valid, drawn and
  // unique lists.
  layer->ValidatePoints(300000, 0, 0, true);
  const kmz::TKmzInput in = kmz::KmzInputOf(*layer);
  EXPECT_TRUE(in.ValidData());
  ASSERT_EQ(in.ValidPoints.size(), size_t(layer->VPointCount()));
  EXPECT_EQ(in.ValidPoints[3], layer->GetVPoint(3));
  ASSERT_EQ(in.DrawPoints.size(), size_t(layer->DPointCount()));
  ASSERT_EQ(in.UniquePIs.size(), size_t(layer->UniquePICount()));
  EXPECT_EQ(in.UniquePIs[0], layer->GetUPI(0));
  ASSERT_EQ(in.UniqueFreqs.size(), size_t(layer->UniqueFRCount()));
  ASSERT_EQ(in.Paths.size(), 2u);
  EXPECT_EQ(in.Paths[1], (std::vector<const drive::TGPSPoint*>{p[2], p[3]}));
  // MinTime comes from the earliest point, the one at minute 0.
  EXPECT_EQ(in.MinTime, p[0]->DT);
}

}  // namespace
}  // namespace zk::test
