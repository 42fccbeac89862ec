// The RDS tab's statistics, replay and continuity analysis in the running
// program: "Save RDS Raw Log" switched on in the settings, the live group
// statistics of the simulated station, then the stored groups replayed from
// "DB" and analysed. Skipped where Xvfb, openbox or xdotool is missing.
// The start-up helpers are those of program_under_x.h.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "program_under_x.h"
#include "support/temp_dir.h"
#include "support/x_window.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace zk::test::program;

using zk::test::ActivateWindow;
using zk::test::ByName;
using zk::test::ByPid;
using zk::test::Screenshot;
using zk::test::ViewableWindows;
using zk::test::WaitForNoWindow;
using zk::test::WaitForPictureChange;
using zk::test::WaitForSettledPicture;
using zk::test::WaitForWindow;
using zk::test::WaitUntil;

// The RDS tab's top left corner on the screen while the main window has its minimum size.
constexpr int kTabX = 12, kTabY = 245;

TEST(ProgramUnderX, RdsStatisticsReplayFromTheDatabaseAndAnalysis) {
  for (const char* tool : {"Xvfb", "openbox", "xdotool", "import", "compare"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  XServer x;
  ASSERT_TRUE(x.ready()) << x.wmLog();
  const fs::path home = FreshProgramFolder(x);
  std::vector<std::string> env = ProgramEnv(x);
  env.push_back("QT_MESSAGE_PATTERN=[qt %{type}] %{message}");
  const fs::path log = x.dir.path() / "zk.log";
  const pid_t zk = Spawn({(home / "zk2").string()}, env, log);
  const std::string wid = WaitForWindow(x.display, kMainWindow, kProgramStart);
  ASSERT_FALSE(wid.empty());
  ASSERT_TRUE(WaitForLiveReceiver(x, wid));
  ASSERT_TRUE(ActivateWindow(x.display, wid));
  const fs::path snaps = fs::path(ZK_BINARY_DIR) / "snapshots" / "app";
  fs::create_directories(snaps);

  // Settings -> "Logs" -> "Save RDS Raw Log" (and the change log beside it).
  const auto programWindows = [&] { return ViewableWindows(x.display, ByPid(zk)).size(); };
  ASSERT_TRUE(ClickIn(x, wid, 14, 10));
  ASSERT_TRUE(WaitUntil([&] { return programWindows() >= 2; }));
  ASSERT_TRUE(x.xdo("key Right"));
  ASSERT_TRUE(WaitUntil([&] { return programWindows() == 1; }));
  ASSERT_TRUE(ClickIn(x, wid, 79, 10));
  const std::string dlg = WaitForWindow(x.display, kSettingsDialog);
  ASSERT_FALSE(dlg.empty());
  ASSERT_TRUE(zk::test::WaitForSettledGeometry(x.display, dlg).has_value());
  ASSERT_TRUE(ActivateWindow(x.display, dlg));
  const fs::path dlgBefore = x.dir.path() / "dialog_before.png", dlgAfter = x.dir.path() / "dialog_after.png";
  ASSERT_TRUE(zk::test::WaitForSettledPicture(x.display, dlg, "", dlgBefore));
  ASSERT_TRUE(ClickIn(x, dlg, 20, 138));
  ASSERT_GT(WaitForPictureChange(x.display, dlg, "", dlgBefore, dlgAfter, 0), 0);
  ASSERT_TRUE(zk::test::WaitForSettledPicture(x.display, dlg, "", dlgBefore));
  ASSERT_TRUE(ClickIn(x, dlg, 170, 49));
  ASSERT_TRUE(ClickIn(x, dlg, 170, 131));
  ASSERT_GT(WaitForPictureChange(x.display, dlg, "", dlgBefore, dlgAfter, 0), 0);
  ASSERT_TRUE(zk::test::WaitForSettledPicture(x.display, dlg, "", dlgAfter));
  ASSERT_TRUE(ClickIn(x, dlg, 795, 596));
  ASSERT_TRUE(WaitForNoWindow(x.display, kSettingsDialog));
  ASSERT_TRUE(ActivateWindow(x.display, wid));

  // The "RDS" tab: the group counts of the analysis panel fill live.
  const std::string page = "1240x480+20+260";
  const fs::path before = x.dir.path() / "before.png", after = x.dir.path() / "after.png";
  ASSERT_TRUE(Screenshot(x.display, "root", before, page));
  ASSERT_TRUE(x.xdo("mousemove 786 232 click 1"));
  EXPECT_GT(WaitForPictureChange(x.display, "root", page, before, after, 0), 0);
  const std::string counts = "200x280+" + std::to_string(kTabX + 840) + "+" + std::to_string(kTabY + 60);
  ASSERT_TRUE(Screenshot(x.display, "root", before, counts));
  // The simulator's station, typed into the strip's frequency entry.
  const std::string entryCrop = "70x24+244+779";
  const fs::path entryBefore = x.dir.path() / "entry_before.png",
                 entryAfter = x.dir.path() / "entry_after.png";
  ASSERT_TRUE(Screenshot(x.display, "root", entryBefore, entryCrop));
  ASSERT_TRUE(x.xdo("mousemove 275 790 click --repeat 3 1"));
  ASSERT_GT(WaitForPictureChange(x.display, "root", entryCrop, entryBefore, entryAfter, 0), 0);
  ASSERT_TRUE(x.xdo("key ctrl+a"));
  ASSERT_TRUE(x.xdo("type --delay 40 98.5"));
  ASSERT_TRUE(x.xdo("key Return"));
  EXPECT_GT(WaitForPictureChange(x.display, "root", counts, before, after, 50, kProgramStart), 50);
  // Some seconds of groups go to the database meanwhile.
  std::this_thread::sleep_for(5s);
  x.shot(snaps / "xvfb_rds_stats_live.png");

  // "DB": the stored groups, the first one shown.
  const std::string replay = "370x230+" + std::to_string(kTabX + 380) + "+" + std::to_string(kTabY + 5);
  ASSERT_TRUE(Screenshot(x.display, "root", before, replay));
  ASSERT_TRUE(
      x.xdo("mousemove " + std::to_string(kTabX + 111) + " " + std::to_string(kTabY + 69) + " click 1"));
  EXPECT_GT(WaitForPictureChange(x.display, "root", replay, before, after, 50), 50);
  ASSERT_TRUE(WaitForSettledPicture(x.display, "root", replay, before));
  x.shot(snaps / "xvfb_rds_replay_db.png");

  // "Analyze": the panels slide to the analysis, whose tree fills.
  ASSERT_TRUE(Screenshot(x.display, "root", before, page));
  ASSERT_TRUE(
      x.xdo("mousemove " + std::to_string(kTabX + 705) + " " + std::to_string(kTabY + 226) + " click 1"));
  EXPECT_GT(WaitForPictureChange(x.display, "root", page, before, after, 1000), 1000);
  ASSERT_TRUE(WaitForSettledPicture(x.display, "root", page, before));
  x.shot(snaps / "xvfb_rds_continuity.png");

  ASSERT_TRUE(ActivateWindow(x.display, wid));
  ASSERT_TRUE(x.xdo("key --clearmodifiers alt+F4"));
  EXPECT_EQ(WaitExit(zk, kProgramEnd), 0);
  std::ifstream in(log);
  std::string warnings;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("[qt warning]", 0) == 0 || line.rfind("[qt critical]", 0) == 0) warnings += line + "\n";
  EXPECT_EQ(warnings, "");
}

}  // namespace
