// The compact view with every mini window shown and tiled, the main window
// maximized on a small and a large screen, as a user arranges it to see
// them all at once, and scrolled to the watermark and RDS windows: the
// driver lists nothing a user finds wrong there (a caption or value cut, or
// elided beside room, texts over each other, and the rest of the sweep's
// faults), and the watermark window, which scrolls sideways at its
// smallest, cuts no detection of a column in view. Skipped where Xvfb,
// openbox or xdotool is missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driven_program.h"

namespace {
namespace mini_tiled {

using namespace std::chrono_literals;
using namespace zk::test::program;

// The windows scrolled into view, besides what the view shows after the
// tiling.
const char* const kLookedAt[] = {"Watermark", "RDS"};

void CheckScreen(const std::string& screen) {
  TDrivenProgram zk(screen, true);
  if (!zk.missing.empty()) GTEST_SKIP() << zk.missing;
  ASSERT_EQ(zk.failure, "");
  zk.answer("places");
  // Every window shown, then tiled.
  zk.answer("visit show all", 120s);
  std::string found;
  bool visited = false;
  for (const std::string& l : zk.answer("visit tile", 120s)) {
    if (l.rfind("found ", 0) == 0) found += l.substr(6) + "\n";
    visited = visited || l == "visited tile";
  }
  zk.x->shot(SnapshotFolder("mini_tiled") / ("tiled_" + screen + ".png"));
  // The windows the view shows once scrolled to them.
  for (const char* window : kLookedAt) {
    for (const std::string& l : zk.answer("look " + std::string(window), 60s))
      if (l.rfind("found ", 0) == 0) found += l.substr(6) + "\n";
    zk.x->shot(SnapshotFolder("mini_tiled") / ("tiled_" + screen + "_" + window + ".png"));
  }
  // The watermark window at its smallest scrolls sideways to the columns
  // it cannot show: a column in view shows its detections whole.
  for (const std::string& l : zk.answer("columns ngACRD"))
    if (l.rfind("found ", 0) == 0) found += l.substr(6) + "\n";
  EXPECT_TRUE(visited);
  EXPECT_EQ(found, "");
  EXPECT_TRUE(zk.finish()) << "the program did not end";
}

}  // namespace mini_tiled

TEST(ProgramUnderXMiniTiled, EveryWindowReadsWholeWhereItHasRoomAt1024x700) { mini_tiled::CheckScreen("1024x700"); }

TEST(ProgramUnderXMiniTiled, EveryWindowReadsWholeWhereItHasRoomAt1600x1000) {
  mini_tiled::CheckScreen("1600x1000");
}

}  // namespace
