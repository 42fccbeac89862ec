// The band compare tab under a real X server: a band dragged with the real
// mouse onto another moves there in the list, and the drawing order of the
// curves follows. Skipped where Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "program_under_x.h"

namespace {

using namespace zk::test::program;

TEST(BandCompareTabXvfb, DraggedBandMovesAndDrawingOrderFollows) {
  TDriverUnderX driver("band_compare_drag_driver", "Band Comparison", 3);
  if (!driver.missing.empty()) GTEST_SKIP() << driver.missing;
  ASSERT_EQ(driver.failure, "");
  // The first band dropped on the lower part of the third (rows are some
  // 14 px high): after it.
  ASSERT_TRUE(driver.drag("row0", "row2", 5));
  driver.x->shot(SnapshotFolder("app") / "xvfb_band_compare_drag.png");
  std::vector<std::string> names;
  std::vector<std::pair<int, int>> z;
  for (const std::string& l : driver.answered("ok", "band")) {
    std::istringstream in(l);
    std::string name;
    int rz = 0, sz = 0;
    if (in >> name >> rz >> sz) {
      names.push_back(name);
      z.emplace_back(rz, sz);
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"second.bnd", "third.bnd", "first.bnd"}));
  ASSERT_EQ(z.size(), 3u);
  // The first band now draws above the third, which it traded places with.
  EXPECT_GT(z[2].first, z[1].first);
  EXPECT_GT(z[2].second, z[1].second);
  EXPECT_TRUE(driver.finish());
}

}  // namespace
