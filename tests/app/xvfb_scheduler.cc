// The Scheduler tab in the running program against the simulated receiver:
// after a scan on the band scan tab, a double click on a peak of the
// campaign chart tunes while no campaign runs; a frequency campaign is
// defined in the task editor, started and stopped with the mouse; while
// each pass retunes and measures it the tuner status shows the station; a
// double click during it tunes nothing; Enter on a selected row opens the
// editor. The engine's own tool then reads the campaign log rows. Skipped
// where Xvfb, openbox, xdotool or ImageMagick is missing. The start-up
// helpers are those of program_under_x.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_under_x.h"
#include "system_log_reader.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace zk::test::program;

using zk::test::ActivateWindow;
using zk::test::ByName;
using zk::test::WaitForWindow;

// Places on the screen with the main window at its minimum size, centred.
constexpr ScreenPoint kFirstTaskRow{150, 327};
// The value of "Task Loops:".
const std::string kLoopsCrop = "60x16+612+397";
// The "Status" group's right part in one picture, and places in it: the
// value of "Task Loops:", the tuner status' RF level and PI, and the fourth
// row of "Current Action", which counts the buffering and observing time.
const std::string kStatusCrop = "660x230+610+347";
struct Part {
  int x, y, w, h;
};
constexpr Part kLoopsPart{2, 50, 60, 16}, kLevelPart{216, 39, 80, 12}, kPIPart{216, 150, 50, 12},
    kTimeRowPart{410, 72, 130, 13};

std::vector<uint32_t> PixelsOf(const TPicture& pic, Part p) {
  std::vector<uint32_t> out;
  for (int y = p.y; y < std::min(pic.h, p.y + p.h); ++y)
    for (int x = p.x; x < std::min(pic.w, p.x + p.w); ++x)
      out.push_back(pic.px[size_t(y) * size_t(pic.w) + size_t(x)]);
  return out;
}

// The pixels of dark text in a part of the picture.
long TextPixels(const TPicture& pic, Part p) {
  long n = 0;
  for (uint32_t px : PixelsOf(pic, p))
    n += ((px >> 16) & 0xFF) < 128 && ((px >> 8) & 0xFF) < 128 && (px & 0xFF) < 128;
  return n;
}
// The campaign chart: its plot's rows and where a frequency (MHz) lies on
// its bottom axis (90 MHz at x 241, 105 MHz at x 1082).
constexpr int kChartY = 707;
int ChartX(double mhz) { return int(241 + (mhz - 90.0) * (1082 - 241) / 15.0 + 0.5); }

std::string At(ScreenPoint p) { return "mousemove " + std::to_string(p.x) + " " + std::to_string(p.y); }

// The event codes of the campaign log, in the order written; what the tool
// said goes to output.
std::vector<long> CampaignLogCodes(const fs::path& db, std::string& out) {
  const fs::path sql = db.parent_path() / "codes.sql";
  std::ofstream(sql) << "SET LIST ON;\nSELECT CLID FROM CAMPAIGNLOG ORDER BY ID;\n";
  const std::string cmd = "isql-fb -user SYSDBA -q -i '" + sql.string() + "' '" + db.string() + "' 2>&1";
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
  }
  std::vector<long> codes;
  std::istringstream in(out);
  std::string key;
  long value = 0;
  while (in >> key >> value)
    if (key == "CLID") codes.push_back(value);
  return codes;
}

TEST(ProgramUnderXScheduler, DefineStartStopAndTuneFromTheChart) {
  if (const std::string t = MissingTool({"Xvfb", "openbox", "xdotool", "isql-fb"}); !t.empty())
    GTEST_SKIP() << t << " is not installed";
  XServer x;
  ASSERT_TRUE(x.ready()) << x.wmLog();
  const fs::path home = FreshProgramFolder(x);
  const fs::path log = x.dir.path() / "zk.log";
  const TProgramRun run = StartProgram(x, home, log, {kQtMessagePattern});
  ASSERT_EQ(run.failure, "");
  const std::string& wid = run.wid;
  const fs::path snaps = SnapshotFolder("app");
  const fs::path before = x.dir.path() / "before.png", after = x.dir.path() / "after.png";

  // A scan of the band on the band scan tab; the campaign chart draws it
  // and finds its peaks.
  EXPECT_TRUE(ShowPage(x, kBandScanTab));
  ASSERT_TRUE(ScanTheBand(x, before));
  EXPECT_TRUE(ShowPage(x, kSchedulerTab));

  // Idle: a double click near the 95.7 MHz peak tunes there.
  const fs::path lcd = x.dir.path() / "lcd.png", lcdAfter = x.dir.path() / "lcd_after.png";
  ASSERT_TRUE(WaitForSettledPicture(x, "root", kLcdCrop, lcd, kProgramStart));
  ASSERT_TRUE(x.xdo("mousemove " + std::to_string(ChartX(95.6)) + " " + std::to_string(kChartY) +
                    " click --repeat 2 --delay 80 1 sleep 0.3 mousemove 1000 990"));
  EXPECT_GT(WaitForPictureChange(x, "root", kLcdCrop, lcd, lcdAfter, 50, 60s), 50);
  x.shot(snaps / "xvfb_scheduler_tuned.png");

  // A frequency campaign of one task at 98.5 MHz, typed into the editor.
  ASSERT_TRUE(NewFrequencyTask(x, "Drive", "t1", "98.50"));
  ASSERT_TRUE(WaitForReadyWindow(x, wid));

  // The campaign chosen in the selector and started.
  ASSERT_TRUE(x.xdo(At(kCampaignSelector) + " click 1 sleep 0.5 key Down Return"));
  ASSERT_TRUE(WaitForSettledPicture(x, "root", kLoopsCrop, before, 60s));
  ASSERT_TRUE(x.xdo(At(kCampaignStart) + " click 1 sleep 0.3 mousemove 1000 990"));
  // "Task Loops:" shows 0 once it runs and 1 after the first pass.
  EXPECT_GT(WaitForPictureChange(x, "root", kLoopsCrop, before, after, 0, 60s), 0);
  ASSERT_TRUE(Screenshot(x, "root", before, kLoopsCrop));
  EXPECT_GT(WaitForPictureChange(x, "root", kLoopsCrop, before, after, 0, 120s), 0);
  x.shot(snaps / "xvfb_scheduler_running.png");

  // Through the next two passes, each a retune to 98.5 MHz: whenever the
  // current action counts the buffering or observing time, the tuner status
  // shows the station's level and PI. One picture holds them all, so they
  // are read at one moment; the loop counter marks the passes.
  {
    std::vector<uint32_t> loops;
    int passes = -1, countedInFullPass = 0, blank = 0;
    const bool twoPasses = zk::test::WaitUntil(
        [&] {
          const TPicture pic = x.grab("root", kStatusCrop);
          if (!pic.ok()) return false;
          if (std::vector<uint32_t> now = PixelsOf(pic, kLoopsPart); now != loops) {
            loops = std::move(now);
            ++passes;
          }
          if (TextPixels(pic, kTimeRowPart) > 20) {
            const bool shown = TextPixels(pic, kLevelPart) > 0 && TextPixels(pic, kPIPart) > 0;
            if (!shown && blank++ == 0) XServer::Save(pic, snaps / "xvfb_scheduler_blank_status.png", -1);
            if (passes == 1 && ++countedInFullPass == 1) x.shot(snaps / "xvfb_scheduler_observing.png");
          }
          return passes >= 2;
        },
        120s, 50ms);
    EXPECT_TRUE(twoPasses);
    EXPECT_GT(countedInFullPass, 0);
    EXPECT_EQ(blank, 0) << "the tuner status was empty while a task was measured";
  }

  // Running: a double click on the 95.7 MHz peak leaves the receiver on the
  // campaign's frequency (the display keeps showing it).
  ASSERT_TRUE(WaitForSettledPicture(x, "root", kLcdCrop, lcd, 60s));
  ASSERT_TRUE(x.xdo("mousemove " + std::to_string(ChartX(95.6)) + " " + std::to_string(kChartY) +
                    " click --repeat 2 --delay 80 1 sleep 0.3 mousemove 1000 990"));
  // (A tune redraws the digits, hundreds of pixels; the indicator row
  // below them may change a few.)
  EXPECT_LE(WaitForPictureChange(x, "root", kLcdCrop, lcd, lcdAfter, 200, 8s), 200);

  // Stop: the button turns back to "Start".
  const std::string startCrop = "90x26+852+262";
  ASSERT_TRUE(Screenshot(x, "root", before, startCrop));
  ASSERT_TRUE(x.xdo(At(kCampaignStart) + " click 1 sleep 0.3 mousemove 1000 990"));
  EXPECT_GT(WaitForPictureChange(x, "root", startCrop, before, after, 0, 60s), 0);

  // Enter on the selected task row opens the editor on it.
  ASSERT_TRUE(x.xdo(At(kFirstTaskRow) + " click 1 sleep 0.3 key Return"));
  const std::string edit = WaitForWindow(x.display, ByName("^Edit Task"), 60s);
  EXPECT_FALSE(edit.empty());
  x.shot(snaps / "xvfb_scheduler_editor.png");
  if (!edit.empty()) {
    ASSERT_TRUE(WaitForReadyWindow(x, edit));
    ASSERT_TRUE(x.xdo("key Escape"));
    EXPECT_TRUE(zk::test::WaitForNoWindow(x.display, ByName("^Edit Task"), 60s));
  }
  x.shot(snaps / "xvfb_scheduler_stopped.png");

  EXPECT_EQ(CloseWithAltF4(x, run), 0);
  EXPECT_EQ(QtWarnings(log), "");

  // The campaign's rows as the engine's own tool reads them: the campaign
  // information, at least one task, the user's stop.
  std::string listed;
  const std::vector<long> codes = CampaignLogCodes(home / "conf" / "zk2.fdb", listed);
  ASSERT_GE(codes.size(), 3u) << listed;
  EXPECT_EQ(codes.front(), -1);
  EXPECT_EQ(codes[1], 1);
  EXPECT_EQ(codes.back(), 100);
}

}  // namespace
