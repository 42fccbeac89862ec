// Save dialogs in the running program give a name typed without an
// extension the chosen type's: the band scan saved as band data under a
// bare name is a band file that the band comparison's "Add" then loads.
// Skipped where Xvfb, openbox or xdotool is missing. The start-up helpers
// are those of program_under_x.h.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "program_under_x.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace zk::test::program;

using zk::test::ByName;
using zk::test::WaitUntil;

// Places on the screen with the main window at its first-start size: the
// band scan tab's "Save As", the "Band Comparison" tab and its "Add".
constexpr ScreenPoint kBandSaveAs{1138, 267}, kBandCompareTab{390, 243}, kCompareAdd{1155, 581};

// In a save dialog that has just opened: the last file type (Tab leads from
// the name box to the type list, End picks its last entry), then name typed
// into the name box (Alt+N) and Return.
bool SaveWithLastType(const XServer& x, const std::string& dlg, const zk::test::XSearch& what,
                      const std::string& name) {
  return WaitForReadyWindow(x, dlg) && x.xdo("key alt+n sleep 0.2 key Tab sleep 0.2 key End sleep 0.3 key alt+n") &&
         x.answersPing(dlg, zk::test::kXDeadline) && TypeIntoFileDialog(x, dlg, what, name);
}

TEST(ProgramUnderXSaveNames, BandDataSavedUnderABareNameIsABandFileTheComparisonAdds) {
  TProgramUnderX p;
  if (!p.skip.empty()) GTEST_SKIP() << p.skip;
  ASSERT_TRUE(p.start("zk.log", {kQtMessagePattern})) << p.failure;
  auto [x, run, home, log] = p.names();
  ASSERT_GT(TuneFromTheStrip(x, "98.5"), 500);

  // The program scans the band once at its start: the chart holds still
  // once it has.
  ASSERT_TRUE(ShowPage(x, kBandScanTab));
  const fs::path chart = x.dir.path() / "chart.png";
  ASSERT_TRUE(WaitForSettledPicture(x, "root", kScanChartCrop, chart, kProgramStart));

  // "Save As", "Band Data (*.bnd)" (the last type), "scan1024" typed.
  const zk::test::XSearch saveAs = ByName("^Save As");
  const std::string dlg = ClickForWindow(x, [&] { return ClickMain(x, kBandSaveAs); }, saveAs);
  ASSERT_FALSE(dlg.empty());
  const fs::path bare = home / "scan1024", saved = home / "scan1024.bnd";
  ASSERT_TRUE(SaveWithLastType(x, dlg, saveAs, bare.string()));
  // The file is moved into place whole, so it is complete once it is there.
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(saved); }, 30s, 100ms)) << "no " << saved;
  EXPECT_FALSE(fs::exists(bare));
  ASSERT_TRUE(fs::exists(saved));

  // "Add" of the band comparison loads it: the page changes as its band is
  // listed and drawn.
  ASSERT_TRUE(ShowPage(x, kBandCompareTab));
  const fs::path before = x.dir.path() / "page_before.png", after = x.dir.path() / "page_after.png";
  ASSERT_TRUE(WaitForSettledPicture(x, "root", kPageCrop, before));
  const zk::test::XSearch add = ByName("^Add$");
  const std::string open = ClickForWindow(x, [&] { return ClickMain(x, kCompareAdd); }, add);
  ASSERT_FALSE(open.empty());
  ASSERT_TRUE(TypeIntoFileDialog(x, open, add, saved.string()));
  EXPECT_GT(WaitForPictureChange(x, "root", kPageCrop, before, after, 1000), 1000);
  x.shot(SnapshotFolder("app") / "xvfb_save_names_compare.png");

  EXPECT_EQ(CloseWithAltF4(x, run), 0);
  EXPECT_EQ(QtWarnings(log), "");
}

}  // namespace
