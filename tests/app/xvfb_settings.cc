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
  TDriverUnderX driver("settings_drag_driver", "Settings", 6);
  if (!driver.missing.empty()) GTEST_SKIP() << driver.missing;
  ASSERT_EQ(driver.failure, "");
  // Press on the first row and let go two rows further down. The driver
  // reads its input apart from the mouse: "ok" goes once the dropped row is
  // drawn, never while the drop may still be on its way.
  ASSERT_TRUE(driver.drag("row0", "row2"));
  EXPECT_EQ(driver.answered("ok", "preset"), (std::vector<std::string>{"11 0 88500", "12 1 89500", "10 2 87500", "13 3 90500",
                                               "14 4 91500", "15 5 92500"}));
  EXPECT_TRUE(driver.finish());
}

}  // namespace
