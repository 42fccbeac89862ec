// The campaign page's CSV export in the running program: a campaign run by
// the campaign tool against the simulated receiver fills the program's
// database; "Log View" -> "Campaigns" -> "Export", confirmed in the save
// dialog, writes a CSV that Python's csv module reads with one field per
// column on every line, and Qt prints no warning. Skipped where Xvfb,
// openbox, xdotool or ImageMagick is missing.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "program_under_x.h"
#include "support/python_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace zk::test::program;

using zk::test::ActivateWindow;
using zk::test::ByName;
using zk::test::WaitForNoWindow;
using zk::test::WaitForWindow;
using zk::test::WaitUntil;

// The campaign page's Export button on the screen while the main window has
// its minimum size.
constexpr ScreenPoint kExport{65, 761};

// Prints the field count of every line, then the lines' first fields.
constexpr const char* kReader = R"(
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f, delimiter=',', strict=True))
print(' '.join(str(len(r)) for r in rows))
print('|'.join(r[8] for r in rows if r))
)";

TEST(ProgramUnderXLogExport, TheCampaignPagesCsvReadsBackInPython) {
  TProgramUnderX p({"python3"});
  if (!p.skip.empty()) GTEST_SKIP() << p.skip;
  ASSERT_TRUE(p.ready()) << p.failure;
  XServer& x = *p.x;
  const fs::path& home = p.home;
  ASSERT_EQ(RunCampaignSim(x, home, "pi_basic"), "");

  const fs::path log = x.dir.path() / "run.log";
  const fs::path snaps = SnapshotFolder("logview");
  // The campaign page with the run's rows.
  const TProgramRun run = OpenCampaignPage(x, home, log);
  ASSERT_EQ(run.failure, "");

  // Export: the save dialog proposes campaign_log_<time>.csv (selected, so
  // typing replaces it) with the CSV type first; a name in the program's
  // folder, then Return.
  const zk::test::XSearch dialog = ByName("^Export");
  const std::string dlg = ClickForWindow(
      x, [&] { return ClickMain(x, kExport); }, dialog);
  ASSERT_FALSE(dlg.empty());
  ASSERT_TRUE(zk::test::WaitForSettledGeometry(x.display, dlg).has_value());
  x.shot(snaps / "xvfb_log_export_dialog.png");
  const fs::path target = home / "campaign_log_export.csv";
  ASSERT_TRUE(TypeIntoFileDialog(x, dlg, dialog, target.string()));
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(target); }, 30s, 200ms));
  const fs::path csv = target;
  x.shot(snaps / "xvfb_log_export.png");

  EXPECT_EQ(EndWithSigterm(run), 0);
  EXPECT_EQ(QtWarnings(log), "");

  // The program has ended: the file is complete. Nine grid columns, 31
  // titles and the empty field after the last delimiter; a data line ends
  // at Lon (15 fields) or has all of them; the closing empty line has none.
  int rc = 0;
  const std::string out = zk::test::RunPython(x.dir.path(), kReader, {csv.string()}, rc);
  ASSERT_EQ(rc, 0) << out;
  const std::string counts = out.substr(0, out.find('\n'));
  const std::string kinds = out.substr(out.find('\n') + 1);
  EXPECT_EQ(counts.substr(0, 3), "41 ");
  EXPECT_EQ(counts.substr(counts.size() - 2), " 0");
  for (size_t at = 0; at + 2 < counts.size(); at = counts.find(' ', at) + 1)
    EXPECT_TRUE(counts.compare(at, 3, "41 ") == 0 || counts.compare(at, 3, "15 ") == 0) << counts;
  EXPECT_NE(kinds.find("Data Type|Info|Band Scan|Analyze Peak|"), std::string::npos) << kinds;
  EXPECT_NE(kinds.find("|Task|"), std::string::npos) << kinds;
}

}  // namespace
