// The log viewer's GPS View under a real X server: a drag with the real
// mouse moves the map and switches Auto Fit off, and one notch of the wheel
// over the map zooms out by exactly one level. Skipped where Xvfb or
// xdotool is missing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "program_under_x.h"

namespace {

using namespace zk::test::program;

struct TMapState {
  int zoom = -1;
  int autoFit = -1;
  double lat = 0, lon = 0;
};

TMapState MapState(TDriverUnderX& driver) {
  TMapState s;
  driver.ask("state", [&](const std::string& l) {
    std::istringstream in(l);
    std::string kind;
    return in >> kind && kind == "state" && in >> s.zoom >> s.autoFit >> s.lat >> s.lon;
  });
  return s;
}

TEST(GPSViewXvfb, DragMovesTheMapAndOneWheelNotchZoomsOneLevel) {
  TDriverUnderX driver("gps_view_drag_driver", "GPS View Driver", 1);
  if (!driver.missing.empty()) GTEST_SKIP() << driver.missing;
  ASSERT_EQ(driver.failure, "");
  const auto& map = driver.places["map"];
  ASSERT_EQ(map.size(), 4u);
  ASSERT_GT(map[2], 200);
  ASSERT_GT(map[3], 200);

  const TMapState start = MapState(driver);
  ASSERT_EQ(start.autoFit, 1);
  // A drag from left of the middle to the right: the map follows the mouse,
  // so the centre moves west.
  const int cx = map[0] + map[2] / 2, cy = map[1] + map[3] / 2;
  ASSERT_TRUE(driver.act(zk::test::DragCommand(cx - 150, cy - 20, cx + 150, cy + 60, 5, 0.1)));
  const TMapState dragged = MapState(driver);
  EXPECT_EQ(dragged.autoFit, 0);
  EXPECT_EQ(dragged.zoom, start.zoom);
  EXPECT_LT(dragged.lon, start.lon);
  EXPECT_GT(dragged.lat, start.lat);

  // One notch down over the map.
  ASSERT_TRUE(driver.act("mousemove " + std::to_string(cx) + " " + std::to_string(cy) +
                         " sleep 0.2 click 5 sleep 0.2"));
  const TMapState wheeled = MapState(driver);
  EXPECT_EQ(wheeled.zoom, start.zoom - 1);
  driver.x->shot(SnapshotFolder("logview") / "xvfb_gps_view.png");
  driver.send("quit");
  EXPECT_TRUE(driver.finish());
}

}  // namespace
