// The settings dialog under a real X server: a preset row dragged with the
// real mouse lands where it was dropped, and after OK the record's presets
// follow the new order. Skipped where xvfb-run, xdotool or ImageMagick is missing.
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

const fs::path kDriver = fs::path(ZK_BINARY_DIR) / "tests" / "app" / "settings_drag_driver";

TEST(SettingsXvfb, DraggedPresetRowLandsAndIsMergedOnOk) {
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
  ASSERT_EQ(rows.size(), 6u);
  zk::test::Xdo xdo(display, auth);
  // The driver knows where the rows are before its dialog is on the screen:
  // the drag waits until the dialog is there and drawn.
  const std::string dialog = zk::test::WaitForWindow(xdo.display(), zk::test::ByName("^Settings"));
  ASSERT_FALSE(dialog.empty());
  const zk::test::TempDir dir;
  const fs::path before = dir.path() / "before.png", after = dir.path() / "after.png";
  ASSERT_TRUE(zk::test::WaitForSettledPicture(xdo.display(), dialog, "", before));
  // Press on the first row and let go two rows further down.
  xdo.drag(rows[0].first, rows[0].second, rows[2].first, rows[2].second);
  // The driver reads its input apart from the mouse: "ok" goes once the
  // dropped row is drawn, never while the drop may still be on its way.
  ASSERT_GT(zk::test::WaitForPictureChange(xdo.display(), dialog, "", before, after, 0), 0);
  ASSERT_TRUE(zk::test::WaitForSettledPicture(xdo.display(), dialog, "", after));
  driver.sendLine("ok");
  std::vector<std::string> presets;
  for (std::string l = driver.line(30000); l != "done"; l = driver.line(30000)) {
    ASSERT_FALSE(l.empty()) << "no answer after OK";
    if (l.rfind("preset ", 0) == 0) presets.push_back(l.substr(7));
  }
  EXPECT_EQ(presets, (std::vector<std::string>{"11 0 88500", "12 1 89500", "10 2 87500", "13 3 90500",
                                               "14 4 91500", "15 5 92500"}));
  EXPECT_TRUE(driver.wait(30000));
}

}  // namespace
