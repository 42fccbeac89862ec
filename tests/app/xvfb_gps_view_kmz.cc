// The GPS View's "Save As" in the running program: a campaign run by the
// campaign tool against the simulated receiver fills the program's database;
// "Log View" -> "Campaigns" -> "Preview" puts the drive on the GPS View, and
// "Save As", confirmed in the save dialog, writes a KMZ archive that unzip
// accepts, while Qt prints no warning. Skipped where Xvfb, openbox, xdotool,
// ImageMagick or unzip is missing.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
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
// campaign page's Preview button, the GPS View's "Save As" and a crop of
// its map.
constexpr ScreenPoint kPreview{162, 761}, kSaveAs{1091, 504};
const std::string kMapCrop = "400x200+100+317";

TEST(ProgramUnderXGPSViewKmz, SaveAsWritesAnArchiveUnzipAccepts) {
  TProgramUnderX p({"unzip"});
  if (!p.skip.empty()) GTEST_SKIP() << p.skip;
  ASSERT_TRUE(p.ready()) << p.failure;
  XServer& x = *p.x;
  const fs::path& home = p.home;
  ASSERT_EQ(RunCampaignSim(x, home, "pi_basic"), "");

  const fs::path log = x.dir.path() / "run.log";
  const fs::path snaps = SnapshotFolder("app");
  // The campaign page with the run's rows.
  const TProgramRun run = OpenCampaignPage(x, home, log);
  ASSERT_EQ(run.failure, "");
  // On the empty channel the program starts on, the RF-level alert blinks in
  // the middle of the window, over the map: the test station, where it holds still.
  ASSERT_GT(TuneFromTheStrip(x, "98.5"), 500);

  // Preview: the drive replaces the grid with the GPS View's map.
  const fs::path list = x.dir.path() / "list.png", map = x.dir.path() / "map.png";
  ASSERT_TRUE(WaitForSettledPicture(x, "root", kMapCrop, list));
  ASSERT_TRUE(ClickMain(x, kPreview));
  ASSERT_GT(WaitForPictureChange(x, "root", kMapCrop, list, map, 0, 60s), 0);
  ASSERT_TRUE(WaitForSettledPicture(x, "root", kMapCrop, map));

  // "Save As": the dialog proposes ZK2GPS_<time> (selected, so typing
  // replaces it); a name in the program's folder, then Return.
  const zk::test::XSearch dialog = ByName("^Save As");
  const std::string dlg = ClickForWindow(
      x, [&] { return ClickMain(x, kSaveAs); }, dialog);
  ASSERT_FALSE(dlg.empty());
  const fs::path target = home / "drive.kmz";
  ASSERT_TRUE(TypeIntoFileDialog(x, dlg, dialog, target.string()));
  // The archive is moved into place whole, so it is complete once it is there.
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(target); }, 60s, 200ms));
  const fs::path shot = x.dir.path() / "saved.png";
  ASSERT_TRUE(WaitForSettledPicture(x, "root", kMapCrop, shot));
  x.shot(snaps / "program_gps_view_kmz.png");

  EXPECT_EQ(EndWithSigterm(run), 0);
  EXPECT_EQ(QtWarnings(log), "");

  const std::string test = CommandOutput("unzip -t '" + target.string() + "' 2>&1; echo rc=$?");
  EXPECT_NE(test.find("No errors detected"), std::string::npos) << test;
  EXPECT_NE(test.find("rc=0"), std::string::npos) << test;
  const std::string names = CommandOutput("unzip -Z1 '" + target.string() + "'");
  EXPECT_EQ(names.substr(0, names.find("flag.png") + 8), "doc.kml\ndb.png\ndot.png\nflag.png") << names;
}

}  // namespace
