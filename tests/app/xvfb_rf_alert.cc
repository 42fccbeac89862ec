// The RF-level alert in the running program against the simulated receiver:
// on the empty channel the program starts on, the panel comes in the middle
// of the main window and blinks red and yellow while the receiver's records
// come every few hundred milliseconds; a pointer resting on it hides it; on
// a station it goes and stays gone. Skipped where Xvfb, openbox or xdotool
// is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "program_under_x.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace zk::test::program;

using zk::test::WaitUntil;

// The main window at its first size (a client area of 1264 x 690): the
// panel (350 x 150) stands in its middle; the crop lies inside it.
constexpr int kClientW = 1264, kClientH = 690;
const std::string kPanelCrop =
    "250x90+" + std::to_string(kClientW / 2 - 125) + "+" + std::to_string(kClientH / 2 - 45);
constexpr long kPanelPixels = 250 * 90;

TEST(ProgramUnderX, RfAlertBlinksOnAnEmptyChannelAndGoesOnAStation) {
  TProgramUnderX p;
  if (!p.skip.empty()) GTEST_SKIP() << p.skip;
  ASSERT_TRUE(p.ready()) << p.failure;
  auto [x, run, home, log] = p.names();
  // The pointer well away from the middle, where the panel comes.
  ASSERT_TRUE(x.xdo("mousemove 1270 1015"));
  ASSERT_TRUE(p.start("zk.log", {kQtMessagePattern})) << p.failure;
  const std::string& wid = run.wid;
  const fs::path snaps = SnapshotFolder("app");
  const fs::path shot = x.dir.path() / "panel.png";
  // Most of the crop in the panel's colour of the moment, or in neither.
  auto red = [&] { return ColourPixels(x, wid, kPanelCrop, "rgb(255,0,0)", shot) > kPanelPixels * 3 / 5; };
  auto yellow = [&] { return ColourPixels(x, wid, kPanelCrop, "rgb(255,255,0)", shot) > kPanelPixels * 3 / 5; };
  auto gone = [&] { return !red() && !yellow(); };

  // The empty channel: the panel comes and blinks in both colours.
  EXPECT_TRUE(WaitUntil(red, kProgramStart, 50ms)) << "the panel never showed red";
  x.shot(snaps / "xvfb_rf_alert_red.png");
  EXPECT_TRUE(WaitUntil(yellow, 10s, 50ms)) << "the panel never blinked yellow";
  x.shot(snaps / "xvfb_rf_alert_yellow.png");
  EXPECT_TRUE(WaitUntil(red, 10s, 50ms)) << "the panel did not blink back to red";

  // A pointer resting on it hides it, and every fifth tick shows it again.
  ASSERT_TRUE(x.xdo("mousemove --window " + wid + " " + std::to_string(kClientW / 2) + " " +
                    std::to_string(kClientH / 2)));
  EXPECT_TRUE(WaitUntil(gone, 10s, 50ms)) << "the panel stayed under the pointer";
  EXPECT_TRUE(WaitUntil([&] { return !gone(); }, 10s, 50ms)) << "the panel never came back under the pointer";
  ASSERT_TRUE(x.xdo("mousemove 1270 1015"));

  // The test station: the panel goes and does not come back.
  EXPECT_GT(TuneFromTheStrip(x, "98.5"), 500);
  EXPECT_TRUE(WaitUntil(gone, 10s, 50ms)) << "the panel stayed on the station";
  const auto until = std::chrono::steady_clock::now() + 3s;
  bool back = false;
  while (std::chrono::steady_clock::now() < until && !back) back = !gone();
  EXPECT_FALSE(back) << "the panel came back on the station";
  x.shot(snaps / "xvfb_rf_alert_station.png");

  EXPECT_EQ(CloseWithAltF4(x, run), 0);
  EXPECT_EQ(QtWarnings(log), "");
}

}  // namespace
