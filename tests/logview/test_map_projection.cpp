/*
 * Checks the projection that turns latitude and longitude into world pixels on a grid of 256-pixel
 * tiles, whose world doubles in width with each zoom step, and turns them back, along with its
 * spherical distance and destination helpers. Every test shares one const projection. The tests
 * cover fixed points, argument order, round-trip precision up to zoom 25 and radian bearings. When
 * the PROJ command-line tools are installed, random inputs are also compared against cs2cs and
 * geod through a temporary directory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <sstream>

#include "logview/map/projection.h"
#include "map_test_util.h"
#include "support/temp_dir.h"

using namespace zk::map;

namespace {

// Every test calls the methods on this const object, so all of them must be const and no test can
// change its state.
const TGMapProjection kProj;

TEST(MapProjection, KnownPoints) {
  // The world's middle.
  const TPointF p = kProj.fromLatLngToPoint(0, 0, 0);
  // At zoom 0 the world is one 256-pixel tile, so latitude 0 and longitude 0 fall on its middle,
  // 128.
  EXPECT_DOUBLE_EQ(p.X, 128);
  EXPECT_DOUBLE_EQ(p.Y, 128);
  // Result X is longitude and Y is latitude; at (128, 128) the order of the two inputs does not
  // matter.
  const TPointF g = kProj.fromPointToLatLng(128, 128, 0);
  EXPECT_NEAR(g.X, 0, 1e-12);
  EXPECT_NEAR(g.Y, 0, 1e-12);
  // The poles are clamped to finite rows beyond the world.
  EXPECT_NEAR(kProj.fromLatLngToPoint(90, 0, 0).Y, -73.751, 1e-3);
  // It is the mirror of the north pole: 128 + 201.751.
  EXPECT_NEAR(kProj.fromLatLngToPoint(-90, 0, 0).Y, 329.751, 1e-3);
  // NaN falls on the lower clamp, the same row as the south pole.
  EXPECT_DOUBLE_EQ(kProj.fromLatLngToPoint(std::nan(""), 0, 0).Y, kProj.fromLatLngToPoint(-90, 0, 0).Y);
  // The edge of the square world is the top row at every zoom.
  for (int z : {0, 5, 12}) EXPECT_NEAR(kProj.fromLatLngToPoint(85.0511287798, 0, z).Y, 0, 1e-6) << z;
  // The world width at zoom z is this size times 2^z.
  EXPECT_DOUBLE_EQ(kProj.TileSize(), 256);
  // A value of 1 means rows grow southward, as the pole rows above show.
  EXPECT_EQ(kProj.YDir(), 1);
}

TEST(MapProjection, PointToLatLngTakesYFirst) {
  const TPointF w = kProj.fromLatLngToPoint(48.2, 16.37, 10);
  // The inverse takes the row before the column: (w.Y, w.X).
  const TPointF right = kProj.fromPointToLatLng(w.Y, w.X, 10);
  EXPECT_NEAR(right.X, 16.37, 1e-9);
  EXPECT_NEAR(right.Y, 48.2, 1e-9);
  // Passing (X, Y) in the other order is accepted without complaint and yields a latitude more
  // than a degree off.
  const TPointF swapped = kProj.fromPointToLatLng(w.X, w.Y, 10);
  EXPECT_GT(std::fabs(swapped.Y - 48.2), 1.0);
  // The point overload takes the point in its natural order and gives exactly the same result as
  // the (Y, X) call.
  const TPointF viaPoint = kProj.fromPointToLatLng(w, 10);
  EXPECT_EQ(viaPoint, right);
}

TEST(MapProjection, RoundTripsKeepHighZoomPrecision) {
  // A fixed seed makes any failing point reproducible.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> lat(-85, 85), lon(-180, 180);
  // At zoom 25 the world is 256 · 2^25 = 2^33 pixels wide, the largest case checked.
  for (int z : {3, 12, 20, 25}) {
    for (int i = 0; i < 100; ++i) {
      const double la = lat(rng), lo = lon(rng);
      const TPointF w = kProj.fromLatLngToPoint(la, lo, z);
      const TPointF g = kProj.fromPointToLatLng(w, z);
      ASSERT_NEAR(g.X, lo, 1e-9) << z;
      ASSERT_NEAR(g.Y, la, 1e-9) << z;
    }
  }
  // Single precision would hold only every 16th pixel here; doubles keep them.
  const double x1 = kProj.fromLatLngToPoint(0, 10, 20).X;
  // 360 / (256 · 2^20) degrees is one pixel at zoom 20, where the world is 2^28 pixels wide and
  // longitude 10 sits near pixel 1.42e8.
  const double x2 = kProj.fromLatLngToPoint(0, 10 + 360.0 / (256.0 * (1 << 20)), 20).X;
  EXPECT_NEAR(x2 - x1, 1.0, 1e-6);
}

TEST(MapProjection, DistanceAndDestination) {
  EXPECT_EQ(kProj.DistanceBetween(16, 48, 16, 48), 0);
  // The arguments are (lon1, lat1, lon2, lat2), so this is one degree of latitude on a 6371 km
  // sphere: 6371000 · π / 180 ≈ 111194.93 m.
  EXPECT_NEAR(kProj.DistanceBetween(0, 0, 0, 1), 111194.93, 0.01);
  // The bearing is in radians: 90 is not east.
  const TPointF east = kProj.DestinationPoint(0, 0, std::numbers::pi / 2, 111194.93);
  EXPECT_NEAR(east.X, 1, 1e-6);
  EXPECT_NEAR(east.Y, 0, 1e-9);
  const TPointF ninety = kProj.DestinationPoint(0, 0, 90, 111194.93);
  // 90 radians points roughly (sin 90, cos 90) ≈ (0.894, -0.448) of the unit direction, which for
  // one degree on the equator gives about those offsets in degrees.
  const TPointF expected{std::sin(90.0), std::cos(90.0)};
  EXPECT_NEAR(ninety.X, expected.X, 1e-3);
  EXPECT_NEAR(ninety.Y, expected.Y, 1e-3);
}

// PROJ as an independent implementation: EPSG:3857 metres scaled to our
// world pixels, and the spherical geodesic of radius 6371 km.
TEST(MapProjectionOutside, MercatorMatchesCs2cs) {
  // The test is skipped, not failed, when the tool is missing.
  if (!zk::test::HaveTool("cs2cs")) GTEST_SKIP() << "cs2cs (proj-bin) missing";
  zk::test::TempDir dir;
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> lat(-85, 85), lon(-179.9, 179.9);
  std::uniform_int_distribution<int> zoom(0, 22);
  struct P {
    double lat, lon;
    int z;
  };
  std::vector<P> pts;
  std::ostringstream in;
  // 17 significant digits write each double so that it reads back exactly.
  in.precision(17);
  for (int i = 0; i < 200; ++i) {
    pts.push_back({lat(rng), lon(rng), zoom(rng)});
    in << pts.back().lat << ' ' << pts.back().lon << '\n';
  }
  // With EPSG:4326 cs2cs reads latitude before longitude, matching the input, and prints easting,
  // northing and height.
  const std::string out = zk::test::RunTool(dir.path(), "cs2cs -f %.10f EPSG:4326 EPSG:3857", in.str());
  ASSERT_FALSE(out.empty());
  std::istringstream is(out);
  // Half the width of the EPSG:3857 world in metres.
  constexpr double kHalf = std::numbers::pi * 6378137.0;
  for (const P& p : pts) {
    double e, n, h;
    ASSERT_TRUE(is >> e >> n >> h);
    // Half the world width in pixels at zoom z: 128 · 2^z.
    const double scale = 128.0 * std::ldexp(1.0, p.z);
    // Easting -kHalf..kHalf maps to 0..2·scale, and northing is flipped because rows grow
    // southward; e = 0 gives x = scale, the middle.
    const double x = (e / kHalf + 1) * scale, y = (1 - n / kHalf) * scale;
    const TPointF w = kProj.fromLatLngToPoint(p.lat, p.lon, p.z);
    // A relative tolerance of 1e-6 keeps the check meaningful when the coordinates reach millions
    // of pixels at zoom 22.
    EXPECT_NEAR(w.X, x, 1e-6 * std::max(1.0, std::fabs(x))) << p.lat << ' ' << p.lon << ' ' << p.z;
    EXPECT_NEAR(w.Y, y, 1e-6 * std::max(1.0, std::fabs(y))) << p.lat << ' ' << p.lon << ' ' << p.z;
  }
}

TEST(MapProjectionOutside, GeodesicsMatchGeod) {
  if (!zk::test::HaveTool("geod")) GTEST_SKIP() << "geod (proj-bin) missing";
  zk::test::TempDir dir;
  std::mt19937 rng(5);
  // Latitudes stay within ±80 degrees, away from the poles.
  std::uniform_real_distribution<double> lat(-80, 80), lon(-179, 179), az(-180, 180), dist(1, 2e6);
  struct Q {
    double lat1, lon1, lat2, lon2, az, d;
  };
  std::vector<Q> qs;
  std::ostringstream inv, dir2;
  inv.precision(17);
  dir2.precision(17);
  for (int i = 0; i < 50; ++i) {
    Q q{lat(rng), lon(rng), 0, 0, az(rng), dist(rng)};
    // The second point lies at most 2 degrees of latitude (80 / 40) and under 2 degrees of
    // longitude (179 / 90) from the first.
    q.lat2 = q.lat1 + (lat(rng) / 40);
    q.lon2 = q.lon1 + (lon(rng) / 90);
    qs.push_back(q);
    inv << q.lat1 << ' ' << q.lon1 << ' ' << q.lat2 << ' ' << q.lon2 << '\n';
    dir2 << q.lat1 << ' ' << q.lon1 << ' ' << q.az << ' ' << q.d << '\n';
  }
  // A sphere of radius 6371000 with zero eccentricity, matching the projection's own radius.
  const std::string geod = "geod +a=6371000 +es=0 +units=m -f %.12f";
  // In -I mode geod reads two points and prints the forward azimuth, the back azimuth and the
  // distance.
  const std::string outInv = zk::test::RunTool(dir.path(), geod + " -I", inv.str());
  const std::string outDir = zk::test::RunTool(dir.path(), geod, dir2.str());
  ASSERT_FALSE(outInv.empty());
  ASSERT_FALSE(outDir.empty());
  std::istringstream si(outInv), sd(outDir);
  for (const Q& q : qs) {
    double a12, a21, d;
    ASSERT_TRUE(si >> a12 >> a21 >> d);
    EXPECT_NEAR(kProj.DistanceBetween(q.lon1, q.lat1, q.lon2, q.lat2), d, 1e-3);
    double la2, lo2, back;
    ASSERT_TRUE(sd >> la2 >> lo2 >> back);
    // geod takes azimuths in degrees; the projection wants radians.
    const TPointF g = kProj.DestinationPoint(q.lat1, q.lon1, q.az * std::numbers::pi / 180, q.d);
    // 1 mm on the ground, as a distance between the two end points.
    const double lonDiff = std::remainder(g.X - lo2, 360.0);
    EXPECT_LT(kProj.DistanceBetween(lo2 + lonDiff, g.Y, lo2, la2), 1e-3) << q.lat1 << ' ' << q.lon1;
  }
}

}  // namespace
