// The band compare tab under a real X server: a band dragged with the real
// mouse onto another moves there in the list, and the drawing order of the
// curves follows. Skipped where xvfb-run, xdotool or ImageMagick is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/xvfb_child.h"

namespace {

namespace fs = std::filesystem;

const fs::path kDriver = fs::path(ZK_BINARY_DIR) / "tests" / "app" / "band_compare_drag_driver";

TEST(BandCompareTabXvfb, DraggedBandMovesAndDrawingOrderFollows) {
  for (const char* tool : {"xvfb-run", "xdotool", "import", "compare"})
    if (!zk::test::onPath(tool)) GTEST_SKIP() << tool << " is not installed";
  ASSERT_TRUE(fs::exists(kDriver)) << kDriver;
  zk::test::Child driver({"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", kDriver.string()},
                         {"QT_QPA_PLATFORM=xcb"});
  ASSERT_TRUE(driver.started());
  std::string display, auth;
  std::map<int, std::pair<int, int>> rows;
  for (std::string l = driver.line(30000); l != "ready"; l = driver.line(30000)) {
    ASSERT_FALSE(l.empty()) << "the driver did not come up";
    std::istringstream in(l);
    std::string kind;
    in >> kind;
    if (kind == "display") in >> display >> auth;
    int r = 0, x = 0, y = 0;
    if (kind == "row" && in >> r >> x >> y) rows[r] = {x, y};
  }
  ASSERT_EQ(rows.size(), 3u);
  zk::test::Xdo xdo(display, auth);
  const std::string tab = zk::test::WaitForWindow(xdo.display(), zk::test::ByName("^Band Comparison"));
  ASSERT_FALSE(tab.empty());
  const zk::test::TempDir dir;
  const fs::path before = dir.path() / "before.png", after = dir.path() / "after.png";
  ASSERT_TRUE(zk::test::WaitForSettledPicture(xdo.display(), tab, "", before));
  // The first band dropped on the lower part of the third (rows are some
  // 14 px high): after it.
  xdo.drag(rows[0].first, rows[0].second, rows[2].first, rows[2].second + 5);
  ASSERT_GT(zk::test::WaitForPictureChange(xdo.display(), tab, "", before, after, 0), 0);
  ASSERT_TRUE(zk::test::WaitForSettledPicture(xdo.display(), tab, "", after));
  const fs::path snaps = fs::path(ZK_BINARY_DIR) / "snapshots" / "app";
  fs::create_directories(snaps);
  zk::test::Screenshot(xdo.display(), "root", snaps / "xvfb_band_compare_drag.png");
  driver.sendLine("ok");
  std::vector<std::string> names;
  std::vector<std::pair<int, int>> z;
  for (std::string l = driver.line(30000); l != "done"; l = driver.line(30000)) {
    ASSERT_FALSE(l.empty()) << "no answer after the drop";
    std::istringstream in(l);
    std::string kind, name;
    int rz = 0, sz = 0;
    if (in >> kind >> name >> rz >> sz && kind == "band") {
      names.push_back(name);
      z.emplace_back(rz, sz);
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"second.bnd", "third.bnd", "first.bnd"}));
  ASSERT_EQ(z.size(), 3u);
  // The first band now draws above the third, which it traded places with.
  EXPECT_GT(z[2].first, z[1].first);
  EXPECT_GT(z[2].second, z[1].second);
  EXPECT_TRUE(driver.wait(30000));
}

}  // namespace
