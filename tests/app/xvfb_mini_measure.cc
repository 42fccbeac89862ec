// The program under a real X server with a window manager: the waveform
// monitors, the MPX deviation, stereo quality and loudness windows of the
// compact view live against the simulated receiver, and the MPX deviation
// marker dragged with the mouse. Skipped where Xvfb, openbox or xdotool is
// missing.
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
using zk::test::WaitForWindow;
using zk::test::WaitUntil;

// The compact view at 1270 x 1000 with its default layout, as the history
// windows' check shows it: the MPX deviation window is the second of the
// row below the middle. Screen places of its marker (grabbed in the middle
// of the plot's height) and of its read-out line above the plot.
constexpr int kMarkerX = 417, kMarkerY = 540, kDraggedX = 340;
const std::string kReadoutCrop = "200x12+262+476";

TEST(ProgramUnderXMeasureWindows, DeviationMarkerDragAndTheFiveWindowsLive) {
  TProgramUnderX p;
  if (!p.skip.empty()) GTEST_SKIP() << p.skip;
  ASSERT_TRUE(p.start()) << p.failure;
  auto [x, run, home, log] = p.names();
  const std::string& wid = run.wid;
  // A station with programme: the traces and the scatter move.
  EXPECT_GT(TuneFromTheStrip(x, "98.5"), 500);
  ASSERT_TRUE(MakeTall(x, wid));
  const fs::path snaps = SnapshotFolder("mini");

  // Dragging the marker moves the read-out: each step of the drag gets
  // its time, so the press, the moves and the release all arrive.
  const fs::path before = x.dir.path() / "readout_before.png", after = x.dir.path() / "readout_after.png";
  ASSERT_TRUE(WaitForSettledPicture(x, "root", kReadoutCrop, before));
  ASSERT_TRUE(
      x.xdo(zk::test::DragCommand(kMarkerX, kMarkerY, kDraggedX, kMarkerY, (kMarkerX - kDraggedX) / 10)));
  EXPECT_GT(WaitForPictureChange(x, "root", kReadoutCrop, before, after, 0), 0) << "read-out";
  x.shot(snaps / "xvfb_deviation_marker_dragged.png");

  // "Show All" of the View menu's panels shows the two monitors as well,
  // which the default layout keeps hidden; the stereo monitor comes on top
  // near the surface's top left corner.
  // Each step waits for what it opens: a drop-down menu and its sub-menu
  // are windows of their own, and the click on the entry closes both.
  const auto programWindows = [&] { return ProgramWindows(x, run.pid); };
  auto menu = [&](int itemY) {
    return x.xdo("mousemove 33 30 click 1") && zk::test::WaitUntil([&] { return programWindows() >= 2; }) &&
           x.xdo("mousemove 70 53 sleep 0.2 mousemove 80 53") &&
           zk::test::WaitUntil([&] { return programWindows() >= 3; }) &&
           x.xdo("sleep 0.2 mousemove 190 " + std::to_string(itemY) + " sleep 0.2 click 1") &&
           zk::test::WaitUntil([&] { return programWindows() == 1; });
  };
  // The place is taken before the menu: the station's steady tone can draw
  // the same traces block after block, so the monitor is seen by its coming.
  const std::string monitorCrop = "150x110+70+165";
  const fs::path mBefore = x.dir.path() / "mon_before.png", mAfter = x.dir.path() / "mon_after.png";
  ASSERT_TRUE(zk::test::WaitUntil([&] { return Screenshot(x, "root", mBefore, monitorCrop); }));
  ASSERT_TRUE(menu(52));
  EXPECT_GT(WaitForPictureChange(x, "root", monitorCrop, mBefore, mAfter, 0), 0) << "Stereo Monitor";
  x.shot(snaps / "xvfb_measure_windows_shown.png");
  // "Tile" puts every window side by side for the picture.
  const std::string surface = "1240x330+10+95";
  const fs::path tBefore = x.dir.path() / "tile_before.png", tAfter = x.dir.path() / "tile_after.png";
  ASSERT_TRUE(Screenshot(x, "root", tBefore, surface));
  ASSERT_TRUE(menu(76));
  EXPECT_GT(WaitForPictureChange(x, "root", surface, tBefore, tAfter, 0), 0) << "Tile";
  x.shot(snaps / "xvfb_measure_windows.png");

  EXPECT_EQ(CloseWithAltF4(x, run), 0);
  EXPECT_EQ(LinesWith(log, {"QWidget::", "QLayout", "QObject::", "QPainter::"}), "");
}

}  // namespace
