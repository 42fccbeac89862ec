// The RDS tab's statistics, replay and continuity analysis in the running
// program: "Save RDS Raw Log" switched on in the settings, the live group
// statistics of the simulated station, then the stored groups replayed from
// "DB" and analysed. Skipped where Xvfb, openbox or xdotool is missing.
// The start-up helpers are those of program_under_x.h.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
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

// The RDS tab's top left corner on the screen while the main window has its minimum size.
constexpr int kRdsTabX = 12, kRdsTabY = 252;
// In the tab, in the window of minimum size: the left panel fills it up to
// the divider strip at its right edge; the replay box stands right of the
// field pages; slid to the analysis (its right edge at the tab's), the
// analysis box starts at kRdsSlidAnalysisX, kRdsStripToAnalysis right of the strip.
constexpr int kRdsStripX = 1236, kRdsReplayBoxX = 784, kRdsSlidAnalysisX = 783, kRdsStripToAnalysis = 28;

TEST(ProgramUnderX, RdsStatisticsReplayFromTheDatabaseAndAnalysis) {
  TProgramUnderX p;
  if (!p.skip.empty()) GTEST_SKIP() << p.skip;
  ASSERT_TRUE(p.start("zk.log", {kQtMessagePattern})) << p.failure;
  auto [x, run, home, log] = p.names();
  const std::string& wid = run.wid;
  const fs::path snaps = SnapshotFolder("app");

  // Settings -> "Logs" -> "Save RDS Raw Log" (and the change log beside it).
  const auto programWindows = [&] { return ProgramWindows(x, run.pid); };
  ASSERT_TRUE(ClickIn(x, wid, 14, 10));
  ASSERT_TRUE(WaitUntil([&] { return programWindows() >= 2; }));
  ASSERT_TRUE(x.xdo("key Right"));
  ASSERT_TRUE(WaitUntil([&] { return programWindows() == 1; }));
  const std::string dlg = OpenSettings(x, run);
  ASSERT_FALSE(dlg.empty());
  ASSERT_TRUE(SwitchOnLogs(x, dlg, {kSaveRdsRawLogY, kSaveRdsChangeLogY}));
  ASSERT_TRUE(WaitForReadyWindow(x, wid));

  // The "RDS" tab: the group counts of the analysis panel fill live. The
  // window is too narrow for both panels: the analysis waits beyond its
  // right edge until the divider strip's right arrow slides it in.
  const std::string page = kPageCrop;
  const fs::path before = x.dir.path() / "before.png", after = x.dir.path() / "after.png";
  EXPECT_TRUE(ShowPage(x, {786, 239}));
  ASSERT_TRUE(Screenshot(x, "root", before, page));
  ASSERT_TRUE(x.xdo("mousemove " + std::to_string(kRdsTabX + kRdsStripX + 11) + " " + std::to_string(kRdsTabY + 39) +
                    " click 1"));
  EXPECT_GT(WaitForPictureChange(x, "root", page, before, after, 1000), 1000);
  const std::string counts =
      "200x280+" + std::to_string(kRdsTabX + kRdsSlidAnalysisX + 46) + "+" + std::to_string(kRdsTabY + 60);
  ASSERT_TRUE(Screenshot(x, "root", before, counts));
  // The simulator's station, typed into the strip's frequency entry.
  ASSERT_GE(TuneFromTheStrip(x, "98.5"), 0);
  EXPECT_GT(WaitForPictureChange(x, "root", counts, before, after, 50, kProgramStart), 50);
  // Some seconds of groups go to the database meanwhile.
  std::this_thread::sleep_for(5s);
  x.shot(snaps / "xvfb_rds_stats_live.png");

  // The left arrow slides the left panel back; "DB": the stored groups, the
  // first one shown.
  ASSERT_TRUE(Screenshot(x, "root", before, page));
  ASSERT_TRUE(x.xdo("mousemove " + std::to_string(kRdsTabX + kRdsSlidAnalysisX - kRdsStripToAnalysis + 11) + " " +
                    std::to_string(kRdsTabY + 14) + " click 1"));
  EXPECT_GT(WaitForPictureChange(x, "root", page, before, after, 1000), 1000);
  const std::string replay = "370x230+" + std::to_string(kRdsTabX + kRdsReplayBoxX) + "+" + std::to_string(kRdsTabY + 5);
  ASSERT_TRUE(Screenshot(x, "root", before, replay));
  ASSERT_TRUE(x.xdo("mousemove " + std::to_string(kRdsTabX + 213) + " " + std::to_string(kRdsTabY + 70) +
                    " click 1"));
  EXPECT_GT(WaitForPictureChange(x, "root", replay, before, after, 50), 50);
  ASSERT_TRUE(WaitForSettledPicture(x, "root", replay, before));
  x.shot(snaps / "xvfb_rds_replay_db.png");

  // "Analyze": the panels slide to the analysis, whose tree fills.
  ASSERT_TRUE(Screenshot(x, "root", before, page));
  ASSERT_TRUE(x.xdo("mousemove " + std::to_string(kRdsTabX + kRdsReplayBoxX + 318) + " " + std::to_string(kRdsTabY + 227) +
                    " click 1"));
  EXPECT_GT(WaitForPictureChange(x, "root", page, before, after, 1000), 1000);
  ASSERT_TRUE(WaitForSettledPicture(x, "root", page, before));
  x.shot(snaps / "xvfb_rds_continuity.png");

  EXPECT_EQ(CloseWithAltF4(x, run), 0);
  EXPECT_EQ(QtWarnings(log), "");
}

}  // namespace
