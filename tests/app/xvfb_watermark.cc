// The watermark detections in the running program: tuned from the strip to
// a station of the simulated receiver that carries a static-id mark, the
// watermark tab lists what the detector finds. Skipped where Xvfb, openbox
// or xdotool is missing. The start-up helpers are those of program_under_x.h.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "program_under_x.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace zk::test::program;

using zk::test::ActivateWindow;
using zk::test::ByName;
using zk::test::WaitForNoWindow;
using zk::test::WaitForWindow;
using zk::test::WaitUntil;

// The tab row of the main window at its minimum size, and the watermark
// tab's grid below it (the rows, without the header).
// Places on the screen while the main window has its minimum size: the
// watermark tab's caption on the tab row and the rows of its grid; the View
// menu, its Panels entry and the Watermark entry there; the Compact View tab
// and the mini window where the layout puts it.
constexpr int kWatermarkTabX = 856;
constexpr int kCompactTabX = 65;
const std::string kGridRows = "1100x150+20+287";
const std::string kMenuArea = "300x200+15+192";
const std::string kMiniArea = "240x150+16+277";

TEST(ProgramUnderXWatermark, TunedToAMarkedStationTheViewsListDetections) {
  TProgramUnderX p;
  if (!p.skip.empty()) GTEST_SKIP() << p.skip;
  ASSERT_TRUE(p.start("program.log")) << p.failure;
  auto [x, run, home, log] = p.names();
  ASSERT_GT(TuneFromTheStrip(x, "100.6"), 0);
  const fs::path shots = SnapshotFolder("app");

  // The watermark tab: its rows come one by one, about a second apart.
  const fs::path before = x.dir.path() / "before.png", after = x.dir.path() / "after.png";
  auto clickAndWait = [&](const std::string& where, const std::string& crop) {
    return Screenshot(x, "root", before, crop) && !ReadyMainWindow(x).empty() &&
           x.xdo("mousemove " + where + " click 1") &&
           WaitForPictureChange(x, "root", crop, before, after, 0) > 0;
  };
  ASSERT_TRUE(ShowPage(x, {kWatermarkTabX, 244}, kGridRows));
  ASSERT_TRUE(Screenshot(x, "root", before, kGridRows));
  EXPECT_GT(WaitForPictureChange(x, "root", kGridRows, before, after, 200), 200) << "no detection listed";
  EXPECT_TRUE(x.shot(shots / "xvfb_watermark_tab.png"));

  // The mini window, shown from View > Panels, on the compact view.
  ASSERT_TRUE(clickAndWait("34 184", kMenuArea));
  ASSERT_TRUE(Screenshot(x, "root", before, kMenuArea));
  ASSERT_TRUE(x.xdo("mousemove 63 205"));
  ASSERT_GT(WaitForPictureChange(x, "root", kMenuArea, before, after, 0), 0);
  ASSERT_TRUE(x.xdo("mousemove 195 363 click 1"));
  ASSERT_TRUE(clickAndWait(std::to_string(kCompactTabX) + " 244", kMiniArea));
  ASSERT_TRUE(Screenshot(x, "root", before, kMiniArea));
  EXPECT_GT(WaitForPictureChange(x, "root", kMiniArea, before, after, 100), 100) << "no detection listed";
  EXPECT_TRUE(x.shot(shots / "xvfb_watermark_mini.png"));

  EXPECT_EQ(CloseWithAltF4(x, run), 0);
  EXPECT_EQ(LinesWith(log, {"QWidget", "QTableWidget", "QHeaderView"}), "");
}

}  // namespace
