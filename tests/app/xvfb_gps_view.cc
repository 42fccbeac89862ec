// The log viewer's GPS View under a real X server: a drag with the real
// mouse moves the map and switches Auto Fit off, and one notch of the wheel
// over the map zooms out by exactly one level. Skipped where xvfb-run,
// xdotool or ImageMagick is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "support/temp_dir.h"
#include "support/xvfb_child.h"

namespace {

namespace fs = std::filesystem;

const fs::path kDriver = fs::path(ZK_BINARY_DIR) / "tests" / "app" / "gps_view_drag_driver";

struct MapState {
  int zoom = -1;
  int autoFit = -1;
  double lat = 0, lon = 0;
};

MapState Ask(zk::test::Child& driver) {
  driver.sendLine("state");
  MapState s;
  for (std::string l = driver.line(30000); !l.empty(); l = driver.line(30000)) {
    std::istringstream in(l);
    std::string kind;
    if (in >> kind && kind == "state" && in >> s.zoom >> s.autoFit >> s.lat >> s.lon) break;
  }
  return s;
}

TEST(GPSViewXvfb, DragMovesTheMapAndOneWheelNotchZoomsOneLevel) {
  for (const char* tool : {"xvfb-run", "xdotool", "import", "compare"})
    if (!zk::test::onPath(tool)) GTEST_SKIP() << tool << " is not installed";
  ASSERT_TRUE(fs::exists(kDriver)) << kDriver;
  zk::test::Child driver({"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", kDriver.string()},
                         {"QT_QPA_PLATFORM=xcb"});
  ASSERT_TRUE(driver.started());
  std::string display, auth;
  int mx = 0, my = 0, mw = 0, mh = 0;
  for (std::string l = driver.line(30000); l != "ready"; l = driver.line(30000)) {
    ASSERT_FALSE(l.empty()) << "the driver did not come up";
    std::istringstream in(l);
    std::string kind;
    in >> kind;
    if (kind == "display") in >> display >> auth;
    if (kind == "map") in >> mx >> my >> mw >> mh;
  }
  ASSERT_GT(mw, 200);
  ASSERT_GT(mh, 200);
  zk::test::Xdo xdo(display, auth);
  const std::string win = zk::test::WaitForWindow(xdo.display(), zk::test::ByName("^GPS View Driver"));
  ASSERT_FALSE(win.empty());
  const zk::test::TempDir dir;
  const fs::path before = dir.path() / "before.png", after = dir.path() / "after.png";
  ASSERT_TRUE(zk::test::WaitForSettledPicture(xdo.display(), win, "", before));

  const MapState start = Ask(driver);
  ASSERT_EQ(start.autoFit, 1);
  // A drag from left of the middle to the right: the map follows the mouse,
  // so the centre moves west.
  const int cx = mx + mw / 2, cy = my + mh / 2;
  xdo.drag(cx - 150, cy - 20, cx + 150, cy + 60);
  ASSERT_GT(zk::test::WaitForPictureChange(xdo.display(), win, "", before, after, 0), 0);
  ASSERT_TRUE(zk::test::WaitForSettledPicture(xdo.display(), win, "", before));
  const MapState dragged = Ask(driver);
  EXPECT_EQ(dragged.autoFit, 0);
  EXPECT_EQ(dragged.zoom, start.zoom);
  EXPECT_LT(dragged.lon, start.lon);
  EXPECT_GT(dragged.lat, start.lat);

  // One notch down over the map.
  xdo.run("mousemove " + std::to_string(cx) + " " + std::to_string(cy) + " sleep 0.2 click 5 sleep 0.2");
  ASSERT_GT(zk::test::WaitForPictureChange(xdo.display(), win, "", before, after, 0), 0);
  ASSERT_TRUE(zk::test::WaitForSettledPicture(xdo.display(), win, "", after));
  const MapState wheeled = Ask(driver);
  EXPECT_EQ(wheeled.zoom, start.zoom - 1);
  const fs::path snaps = fs::path(ZK_BINARY_DIR) / "snapshots" / "logview";
  fs::create_directories(snaps);
  zk::test::Screenshot(xdo.display(), "root", snaps / "xvfb_gps_view.png");
  driver.sendLine("quit");
  EXPECT_TRUE(driver.wait(30000));
}

}  // namespace
