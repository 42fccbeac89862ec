// The Scheduler tab in the running program against the simulated receiver:
// after a scan on the band scan tab, a double click on a peak of the
// campaign chart tunes while no campaign runs; a frequency campaign is
// defined in the task editor, started and stopped with the mouse; while
// each pass retunes and measures it the tuner status shows the station; a
// double click during it tunes nothing; Enter on a selected row opens the
// editor. The engine's own tool then reads the campaign log rows. Skipped
// where Xvfb, openbox, xdotool or ImageMagick is missing. The start-up
// helpers are those of program_under_x.h.
//
// And at a small and a large screen, maximized, under the program's driver
// (driven_program.h), each campaign started with a click on Start: a
// frequency campaign on the station already tuned shows no reading in its
// tuner status from its set-up until the readings have settled, the tuned
// station's balloon names the PI the tuner status reads, and the band
// chart's level axis labels stand apart; then while the analysis of a PI
// campaign's band scan tunes one station after another, the chart's tuned
// line and green balloon stand on the station the current action tunes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driven_program.h"
#include "program_under_x.h"
#include "support/database_reader.h"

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
  out = zk::test::IsqlOutput(db, "SET LIST ON;\nSELECT CLID FROM CAMPAIGNLOG ORDER BY ID;\n");
  std::vector<long> codes;
  for (const std::string& code : zk::test::ListedValues(out, "CLID")) codes.push_back(std::stol(code));
  return codes;
}

TEST(ProgramUnderXScheduler, DefineStartStopAndTuneFromTheChart) {
  TProgramUnderX p({"isql-fb"});
  if (!p.skip.empty()) GTEST_SKIP() << p.skip;
  ASSERT_TRUE(p.start("zk.log", {kQtMessagePattern})) << p.failure;
  auto [x, run, home, log] = p.names();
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

// What the campaign tab shows, as the driver says it ("scheduler state").
struct TTabState {
  std::array<std::string, 4> rows;
  std::map<std::string, std::string> labels;
  long tuned = 0, green = 0;  // kHz
  std::string line;           // the tuned line's label as last drawn
  std::vector<std::string> balloons;
};

TTabState TabState(TDrivenProgram& zk) {
  TTabState s;
  for (const std::string& l : zk.answer("scheduler state")) {
    const size_t sp = l.find(' ');
    const std::string kind = l.substr(0, sp), rest = sp == std::string::npos ? "" : l.substr(sp + 1);
    if (kind == "row" && !rest.empty()) {
      const size_t r = size_t(rest[0] - '0');
      if (r < s.rows.size()) s.rows[r] = rest.size() > 2 ? rest.substr(2) : "";
    } else if (kind == "label") {
      const size_t at = rest.find(' ');
      s.labels[rest.substr(0, at)] = at == std::string::npos ? "" : rest.substr(at + 1);
    } else if (kind == "tuned") {
      s.tuned = std::stol(rest);
    } else if (kind == "green") {
      s.green = std::stol(rest);
    } else if (kind == "line") {
      s.line = rest;
    } else if (kind == "balloon") {
      s.balloons.push_back(rest);
    }
  }
  return s;
}

// "Tune: 98.50 MHz" as kHz; 0 for another row.
long TuneRowKHz(const std::string& row) {
  if (row.rfind("Tune: ", 0) != 0) return 0;
  return std::lround(std::atof(row.c_str() + 6) * 1000.0);
}

std::string MHzText(long khz) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", double(khz) / 1000.0);
  return buf;
}

// Clicks the Start (or Stop) button the driver placed at "X Y", and takes
// the pointer off the chart.
bool ClickAt(TDrivenProgram& zk, const std::string& at) {
  return zk.x->xdo("mousemove " + at + " click 1 sleep 0.2 mousemove 5 5");
}

void CampaignsAt(const std::string& screen) {
  TDrivenProgram zk(screen, true);
  if (!zk.missing.empty()) GTEST_SKIP() << zk.missing;
  ASSERT_EQ(zk.failure, "");
  const fs::path snaps = SnapshotFolder("scheduler_" + screen);

  // A frequency campaign on the station the receiver is tuned to.
  const std::vector<std::string> start = zk.answered("scheduler define freq 98.50", "at");
  ASSERT_EQ(start.size(), 1u);
  ASSERT_TRUE(zk::test::WaitUntil([&] { return !TabState(zk).labels["lbMPX"].empty(); }, 30s, 100ms))
      << "the tuner status shows no settled station before the start";
  ASSERT_TRUE(ClickAt(zk, start[0]));
  // From its set-up (input and IF bandwidth) to its first tune, and on
  // until the readings have settled, the tuner status shows no reading of
  // the swing between.
  const std::set<std::string> setUp = {"Prepare", "Init", "Wait GPS Fix to Start", "Start", "Wait for GPS Fix",
                                       "Check GPS Fix", "Get Next Task"};
  int setUpPolls = 0;
  std::set<std::string> shownInSetUp;
  TTabState observing;
  const bool observed = zk::test::WaitUntil(
      [&] {
        TTabState s = TabState(zk);
        if (setUp.count(s.rows[0]) && s.rows[0] != "Prepare" && s.rows[2].empty()) {
          ++setUpPolls;
          if (!s.labels["lbMPX"].empty()) shownInSetUp.insert(s.labels["lbMPX"]);
        }
        if (s.rows[3].rfind("Observing", 0) != 0 || s.labels["lbMPX"].empty() || s.labels["lbPI"].empty())
          return false;
        observing = std::move(s);
        return true;
      },
      90s, 20ms);
  ASSERT_TRUE(observed) << "the campaign never observed its station";
  zk.x->shot(snaps / "frequency_campaign_observing.png");
  EXPECT_GT(setUpPolls, 0) << "the set-up went by unseen";
  EXPECT_TRUE(shownInSetUp.empty()) << "shown while the set-up settled: "
                                    << ::testing::PrintToString(shownInSetUp);
  // The tuned station's balloon names the PI the tuner status reads.
  const std::string tuned = MHzText(observing.tuned);
  EXPECT_EQ(observing.line, tuned);
  bool named = false;
  for (const std::string& b : observing.balloons)
    if (b.rfind(tuned, 0) == 0) named = b.find(observing.labels["lbPI"]) != std::string::npos;
  EXPECT_TRUE(named) << "the balloons of " << tuned << " with " << observing.labels["lbPI"] << ": "
                     << ::testing::PrintToString(observing.balloons);
  EXPECT_EQ(zk.answered("scheduler axes", "touching"), std::vector<std::string>{});
  // Stopped.
  ASSERT_TRUE(ClickAt(zk, start[0]));
  ASSERT_TRUE(zk::test::WaitUntil([&] { return TabState(zk).rows[0] == "Idle"; }, 60s, 100ms));

  // A PI campaign: its band scan, then the analysis of the stations found.
  const std::vector<std::string> startPI = zk.answered("scheduler define pi D311", "at");
  ASSERT_EQ(startPI.size(), 1u);
  ASSERT_TRUE(ClickAt(zk, startPI[0]));
  // Each station the analysis tunes: the tuned line and the green balloon
  // stand on it as soon as the receiver has it, not seconds later. A
  // second after the receiver confirmed it, the chart has long been drawn.
  std::map<long, std::chrono::steady_clock::time_point> confirmed;
  std::set<long> checked;
  std::set<std::string> behind;
  const bool analysed = zk::test::WaitUntil(
      [&] {
        const TTabState s = TabState(zk);
        if (s.rows[0] == "Match PI" || s.rows[0] == "Freq not found") return true;
        const long want = TuneRowKHz(s.rows[2]);
        if (s.rows[0] != "Analyze Peaks" || want == 0 || s.tuned != want) return false;
        const auto now = std::chrono::steady_clock::now();
        const auto [it, first] = confirmed.try_emplace(want, now);
        if (first || now - it->second < 1s) return false;
        if (checked.insert(want).second && checked.size() == 3) zk.x->shot(snaps / "analysis_third_station.png");
        if (s.line != MHzText(want) || s.green != want)
          behind.insert(s.rows[1] + ", " + s.rows[2] + ": the tuned line at \"" + s.line +
                        "\", the green balloon at " + std::to_string(s.green));
        return false;
      },
      240s, 50ms);
  EXPECT_TRUE(analysed) << "the analysis did not end";
  EXPECT_GE(checked.size(), 3u);
  EXPECT_TRUE(behind.empty()) << ::testing::PrintToString(behind);
  EXPECT_EQ(zk.answered("scheduler axes", "touching"), std::vector<std::string>{});
  zk.x->shot(snaps / "analysis_done.png");
  ASSERT_TRUE(ClickAt(zk, startPI[0]));
  EXPECT_TRUE(zk::test::WaitUntil([&] { return TabState(zk).rows[0] == "Idle"; }, 60s, 100ms));
  EXPECT_TRUE(zk.finish()) << "the program did not end";
  EXPECT_EQ(QtWarnings(zk.log), "");
}

TEST(ProgramUnderXScheduler, CampaignsShowTheTunedStationAt1024x700) { CampaignsAt("1024x700"); }

TEST(ProgramUnderXScheduler, CampaignsShowTheTunedStationAt1600x1000) { CampaignsAt("1600x1000"); }

}  // namespace
