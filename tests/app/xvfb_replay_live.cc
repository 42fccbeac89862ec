// The live station while a recording is being chosen, in the running
// program: with "Save RDS Raw Log" and "Save Watermark Log" ticked and the
// strip tuned to 100.6 MHz (a station with RDS and a watermark), Replay is
// pressed and its Open dialog held for 20 s, then left with Escape. Live
// stays live all that while: the raw RDS groups and the watermark
// detections of those 20 s are in the database (read with isql-fb from a
// copy once the program has closed), and the strip's button still reads
// "Replay". Skipped where Xvfb, openbox, xdotool or isql-fb is missing. The
// start-up and closing steps are those of program_under_x.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/datetime.h"
#include "program_under_x.h"
#include "support/database_reader.h"

namespace xvfb_replay_live {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace zk::test::program;

using zk::test::ByName;
using zk::test::kXDeadline;
using zk::test::WaitForNoWindow;
using zk::test::WaitUntil;

// Places on the screen while the main window has its minimum size: the
// watermark tab and the rows of its grid.
constexpr ScreenPoint kWatermarkTab{856, 244};
const std::string kGridRows = "1100x150+20+287";

constexpr auto kHold = 20s;
// The raw log stores about eleven groups a second; the detector finds the
// station's mark about once a second. A log that stopped while the dialog
// was up leaves a gap of the whole hold.
constexpr int64_t kRawGapMs = 3000, kWatermarkGapMs = 10000;
constexpr int32_t kStationKHz = 100600;

// Now, in the database's form (milliseconds since 1899-12-31 00:00, local time).
int64_t DbNow() { return zk::DateTimeToDbMs(zk::NowLocal()); }

// The DTC of a list's rows of the station, in order, through isql-fb.
std::vector<int64_t> RowTimes(const fs::path& db, const std::string& table, std::string& raw) {
  raw = zk::test::IsqlOutput(db, "SET HEADING OFF;\nSELECT 'row', DTC FROM " + table +
                                     " WHERE FREQ = " + std::to_string(kStationKHz) + " ORDER BY DTC;\n");
  std::vector<int64_t> times;
  for (const std::vector<std::string>& fields : zk::test::MarkedRows(raw))
    if (!fields.empty()) times.push_back(std::stoll(fields[0]));
  return times;
}

// The longest stretch of [from, to] without a row.
int64_t LongestGap(const std::vector<int64_t>& times, int64_t from, int64_t to) {
  int64_t last = from, longest = 0;
  for (int64_t t : times) {
    if (t <= from) continue;
    if (t >= to) break;
    longest = std::max(longest, t - last);
    last = t;
  }
  return std::max(longest, to - last);
}

// The rows from 5 s before to 5 s after the dialog, in seconds from its
// showing, for a check that failed to say where the log stopped.
std::string AroundTheDialog(const std::vector<int64_t>& times, int64_t from, int64_t to) {
  std::ostringstream out;
  out << times.size() << " rows of the station; the dialog was up from 0 s to " << double(to - from) / 1000
      << " s; rows at (s):";
  for (int64_t t : times)
    if (t >= from - 5000 && t <= to + 5000) out << ' ' << double(t - from) / 1000;
  return out.str();
}

TEST(ProgramUnderXReplayLive, TheLogsGoOnWhileTheOpenDialogIsUpAndCancelled) {
  TProgramUnderX p({"isql-fb"});
  if (!p.skip.empty()) GTEST_SKIP() << p.skip;
  ASSERT_TRUE(p.start("run.log", {kQtMessagePattern})) << p.failure;
  auto [x, run, home, log] = p.names();
  const fs::path snaps = SnapshotFolder("app");

  const std::string settings = OpenSettings(x, run);
  ASSERT_FALSE(settings.empty());
  ASSERT_TRUE(SwitchOnLogs(x, settings, {kSaveRdsRawLogY, kSaveWatermarkLogY}, snaps / "xvfb_replay_live_logs.png"));
  ASSERT_GT(TuneFromTheStrip(x, "100.6"), 0);

  // The watermark tab lists the station's detections.
  const fs::path before = x.dir.path() / "before.png", after = x.dir.path() / "after.png";
  ASSERT_TRUE(ShowPage(x, kWatermarkTab, kGridRows));
  ASSERT_TRUE(Screenshot(x, "root", before, kGridRows));
  ASSERT_GT(WaitForPictureChange(x, "root", kGridRows, before, after, 200, kProgramStart), 200)
      << "no detection listed";

  // Replay: the Open dialog, held, then left with Escape.
  const fs::path replayCaption = x.dir.path() / "replay.png", caption = x.dir.path() / "caption.png";
  ASSERT_TRUE(x.xdo("mousemove 640 1000"));
  ASSERT_TRUE(WaitForSettledPicture(x, "root", kReplayButtonCrop, replayCaption));
  const zk::test::XSearch open = ByName("^Open");
  const std::string dlg = ClickForWindow(x, [&] { return ClickMain(x, kReplay); }, open);
  ASSERT_FALSE(dlg.empty());
  ASSERT_TRUE(WaitForReadyWindow(x, dlg));
  const int64_t shown = DbNow();
  std::this_thread::sleep_for(kHold);  // the user takes their time: the scenario itself
  const int64_t left = DbNow();
  x.shot(snaps / "xvfb_replay_live_open_dialog.png");
  ASSERT_TRUE(WaitForReadyWindow(x, dlg));
  ASSERT_TRUE(x.xdo("key Escape"));
  ASSERT_TRUE(WaitForNoWindow(x.display, open));

  // Still live: the button reads "Replay", and the detections go on.
  ASSERT_TRUE(x.xdo("mousemove 640 1000"));
  ASSERT_TRUE(WaitForSettledPicture(x, "root", kReplayButtonCrop, caption));
  EXPECT_EQ(PixelsDiffering(replayCaption, caption), 0);
  ASSERT_TRUE(Screenshot(x, "root", before, kGridRows));
  EXPECT_GT(WaitForPictureChange(x, "root", kGridRows, before, after, 0), 0) << "no detection listed after Escape";
  x.shot(snaps / "xvfb_replay_live_cancelled.png");

  EXPECT_EQ(CloseWithAltF4(x, run), 0);
  EXPECT_EQ(QtWarnings(run.log), "");

  // The database as the engine's own tool reads it, from a copy.
  const fs::path copy = x.dir.path() / "copy.fdb";
  fs::copy_file(home / "conf" / "zk2.fdb", copy);
  std::string rawText, watermarkText;
  const std::vector<int64_t> raw = RowTimes(copy, "RDSRAWLOG", rawText);
  const std::vector<int64_t> watermarks = RowTimes(copy, "ACRDLOG", watermarkText);
  ASSERT_FALSE(raw.empty()) << rawText;
  ASSERT_FALSE(watermarks.empty()) << watermarkText;
  ASSERT_GE(left - shown, std::chrono::milliseconds(kHold).count());
  EXPECT_LE(LongestGap(raw, shown, left), kRawGapMs) << "raw RDS log: " << AroundTheDialog(raw, shown, left);
  EXPECT_LE(LongestGap(watermarks, shown, left), kWatermarkGapMs)
      << "watermark log: " << AroundTheDialog(watermarks, shown, left);
}

}  // namespace
}  // namespace xvfb_replay_live
