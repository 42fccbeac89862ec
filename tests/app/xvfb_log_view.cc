// The log viewer in the running program: with "Save RDS Raw Log" switched
// on in the settings, the raw RDS groups the simulated receiver sends show
// on "Log View" -> "RDS Raw" after a page change, and Qt prints no warning.
// Skipped where Xvfb, openbox, xdotool or ImageMagick is missing. The start-up
// helpers are those of program_under_x.h.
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

// Places on the screen while the main window has its minimum size: the
// "Log View" tab, the log viewer's "RDS Summary" and "RDS Raw" pages and the
// first rows of the raw grid.
constexpr ScreenPoint kLogViewTab{1024, 232};
constexpr int kSummaryPageX = 147, kRawPageX = 53, kPageY = 260;
const std::string kRawRowsCrop = "460x150+216+298";

TEST(ProgramUnderXLogView, RawGroupsShowOnTheRawPageAfterAPageChange) {
  if (const std::string t = MissingTool({"Xvfb", "openbox", "xdotool"}); !t.empty())
    GTEST_SKIP() << t << " is not installed";
  XServer x;
  ASSERT_TRUE(x.ready()) << x.wmLog();
  const fs::path home = FreshProgramFolder(x);
  const fs::path log = x.dir.path() / "run.log";
  const fs::path snaps = SnapshotFolder("logview");
  const TProgramRun run = StartProgram(x, home, log, {kQtMessagePattern});
  ASSERT_EQ(run.failure, "");
  const std::string& wid = run.wid;

  // Settings -> Logs: "Save RDS Raw Log" on, OK.
  const std::string dlg = OpenSettings(x, run);
  ASSERT_FALSE(dlg.empty());
  ASSERT_TRUE(SwitchOnLogs(x, dlg, {kSaveRdsRawLogY}));

  // The tab: the raw grid is still empty (the log was off at start).
  ASSERT_TRUE(ActivateWindow(x.display, wid));
  const fs::path empty = x.dir.path() / "rows_empty.png", rows = x.dir.path() / "rows.png";
  ASSERT_TRUE(x.click(kLogViewTab));
  ASSERT_TRUE(WaitForSettledPicture(x, "root", kRawRowsCrop, empty));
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
        shown = WaitForPictureChange(x, "root", kRawRowsCrop, empty, rows, 2000, 5s) > 0;
        return shown;
      },
      120s, 1s));
  EXPECT_TRUE(shown);
  x.shot(snaps / "xvfb_log_view_raw.png");

  EXPECT_EQ(EndWithSigterm(run), 0);
  EXPECT_EQ(QtWarnings(log), "");
}

}  // namespace
