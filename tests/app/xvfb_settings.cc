// The settings dialog under a real X server: a preset row dragged with the
// real mouse lands where it was dropped, and after OK the record's presets
// follow the new order. Skipped where Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_under_x.h"

namespace {

using namespace zk::test::program;

TEST(SettingsXvfb, DraggedPresetRowLandsAndIsMergedOnOk) {
  if (const std::string t = MissingTool({"Xvfb", "xdotool"}); !t.empty())
    GTEST_SKIP() << t << " is not installed";
  TDriverUnderX driver("settings_drag_driver", "Settings");
  ASSERT_EQ(driver.failure, "");
  ASSERT_EQ(driver.places.size(), 6u);
  // Press on the first row and let go two rows further down. The driver
  // reads its input apart from the mouse: "ok" goes once the dropped row is
  // drawn, never while the drop may still be on its way.
  const ScreenPoint from = driver.at("row0"), to = driver.at("row2");
  ASSERT_TRUE(driver.act(zk::test::DragCommand(from.x, from.y, to.x, to.y, 5, 0.1)));
  std::vector<std::string> presets;
  for (const std::string& l : driver.answer("ok", "done"))
    if (l.rfind("preset ", 0) == 0) presets.push_back(l.substr(7));
  EXPECT_EQ(presets, (std::vector<std::string>{"11 0 88500", "12 1 89500", "10 2 87500", "13 3 90500",
                                               "14 4 91500", "15 5 92500"}));
  EXPECT_TRUE(driver.finish());
}

}  // namespace
