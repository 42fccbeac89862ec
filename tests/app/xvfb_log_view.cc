// The log viewer in the running program: with "Save RDS Raw Log" switched
// on in the settings, the raw RDS groups the simulated receiver sends show
// on "Log View" -> "RDS Raw" after a page change, and Qt prints no warning.
// Skipped where Xvfb, openbox, xdotool or ImageMagick is missing. The start-up
// helpers are those of program_under_x.h.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
using zk::test::Screenshot;
using zk::test::WaitForNoWindow;
using zk::test::WaitForPictureChange;
using zk::test::WaitForWindow;
using zk::test::WaitUntil;

// Places on the screen while the main window has its minimum size: the
// "Settings" menu item, the "Log View" tab, the log viewer's "RDS Summary"
// and "RDS Raw" pages and the first rows of the raw grid.
constexpr int kSettingsMenuX = 88, kMenuY = 177;
constexpr int kLogViewTabX = 1024, kTabY = 232;
constexpr int kSummaryPageX = 147, kRawPageX = 53, kPageY = 260;
const std::string kRawRowsCrop = "460x150+216+298";

TEST(ProgramUnderXLogView, RawGroupsShowOnTheRawPageAfterAPageChange) {
  for (const char* tool : {"Xvfb", "openbox", "xdotool", "import", "compare"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  XServer x;
  ASSERT_TRUE(x.ready()) << x.wmLog();
  const fs::path home = FreshProgramFolder(x);
  std::vector<std::string> env = ProgramEnv(x);
  env.push_back(kQtMessagePattern);
  const fs::path log = x.dir.path() / "run.log";
  const fs::path snaps = fs::path(ZK_BINARY_DIR) / "snapshots" / "logview";
  fs::create_directories(snaps);
  const pid_t zk = Spawn({(home / "zk2").string()}, env, log);
  const std::string wid = WaitForWindow(x.display, kMainWindow, kProgramStart);
  ASSERT_FALSE(wid.empty());
  ASSERT_TRUE(WaitForLiveReceiver(x, wid));
  ASSERT_TRUE(ActivateWindow(x.display, wid));

  // Settings -> Logs: "Save RDS Raw Log" on, OK.
  ASSERT_TRUE(
      x.xdo("mousemove " + std::to_string(kSettingsMenuX) + " " + std::to_string(kMenuY) + " click 1"));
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
  ASSERT_GT(WaitForPictureChange(x.display, dlg, "", dlgBefore, dlgAfter, 0), 0);
  ASSERT_TRUE(ClickIn(x, dlg, 795, 596));
  ASSERT_TRUE(WaitForNoWindow(x.display, kSettingsDialog));

  // The tab: the raw grid is still empty (the log was off at start).
  ASSERT_TRUE(ActivateWindow(x.display, wid));
  const fs::path empty = x.dir.path() / "rows_empty.png", rows = x.dir.path() / "rows.png";
  ASSERT_TRUE(x.xdo("mousemove " + std::to_string(kLogViewTabX) + " " + std::to_string(kTabY) + " click 1"));
  ASSERT_TRUE(zk::test::WaitForSettledPicture(x.display, "root", kRawRowsCrop, empty));
  // Rows come once groups were written: each page change back to "RDS Raw"
  // reads the log again.
  const auto page = [&](int px) {
    return x.xdo("mousemove " + std::to_string(px) + " " + std::to_string(kPageY) + " click 1");
  };
  bool shown = false;
  ASSERT_TRUE(WaitUntil(
      [&] {
        if (!page(kSummaryPageX)) return false;
        std::this_thread::sleep_for(300ms);
        if (!page(kRawPageX)) return false;
        shown = WaitForPictureChange(x.display, "root", kRawRowsCrop, empty, rows, 2000, 5s) > 0;
        return shown;
      },
      120s, 1s));
  EXPECT_TRUE(shown);
  x.shot(snaps / "xvfb_log_view_raw.png");

  ::kill(zk, SIGTERM);
  EXPECT_EQ(WaitExit(zk, kProgramEnd), 0);
  EXPECT_EQ(QtWarnings(log), "");
}

}  // namespace
