// The program under a real X server with a window manager: after half a
// minute against the simulated receiver, tuned to its test station, the
// compact view's RDS window shows the station and the GPS window the
// simulated drive. Skipped where Xvfb, openbox, xdotool or ImageMagick is
// missing. The start-up helpers are those of program_under_x.h.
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

// Places in the window at 1270 x 1000, where the default layout puts the
// RDS and GPS windows side by side at the top of the compact view: the PS,
// PI and RadioText values, the GPS latitude and the satellite bars.
struct TCrop {
  const char* what;
  const char* crop;
  const char* colour;
  long atLeast;
};
const TCrop kLiveCrops[] = {
    {"PS", "50x12+37+99", "rgb(0,0,0)", 40},
    {"PI", "36x12+253+99", "rgb(0,0,0)", 30},
    {"RadioText", "200x12+37+114", "rgb(0,0,0)", 150},
    {"latitude", "85x14+872+126", "rgb(0,0,0)", 60},
    {"satellites", "100x130+508+110", "rgb(0,255,0)", 50},
};

// The compact view's RDS and GPS windows, fed live for half a minute.
TEST(ProgramUnderXMiniGpsRds, CompactViewShowsTheStationAndTheDrive) {
  TProgramUnderX p;
  if (!p.skip.empty()) GTEST_SKIP() << p.skip;
  ASSERT_TRUE(p.start()) << p.failure;
  auto [x, run, home, log] = p.names();
  const std::string& wid = run.wid;
  // The simulated test station ("ZK TEST", D3C2), at the window's first size.
  EXPECT_GT(TuneFromTheStrip(x, "98.5"), 500);
  ASSERT_TRUE(MakeTall(x, wid));
  // The station's texts, the drive's position and satellites arrive within
  // the half minute the receiver is given.
  for (const TCrop& c : kLiveCrops) {
    long pixels = -1;
    EXPECT_TRUE(WaitUntil(
        [&] {
          pixels = ColourPixels(x, wid, c.crop, c.colour,
                                SnapshotFolder("mini") / (std::string("xvfb_live_") + c.what + ".png"));
          return pixels >= c.atLeast;
        },
        60s, 250ms))
        << c.what << ": " << pixels;
  }
  const fs::path snaps = SnapshotFolder("mini");
  ASSERT_TRUE(Screenshot(x, "root", snaps / "xvfb_mini_gps_rds.png"));
  ASSERT_TRUE(Screenshot(x, wid, snaps / "xvfb_mini_gps_rds_window.png"));

  EXPECT_EQ(CloseWithAltF4(x, run), 0);
  EXPECT_EQ(LinesWith(log, {"QWidget::", "QLayout", "QObject::", "QPainter::"}), "");
}

}  // namespace
