// The log viewer in the running program, as a user meets it: tuned to the
// simulated station with the logs switched on in the settings, a short
// recording is made, replayed, and the program goes back to Live; then the
// logs are switched off and "Log View" is read page by page. The RDS Raw
// page's first row holds the station's PI and group type, and its CSV export
// (read by Python's csv module) the same; every page's "Records Found" is the
// number of its rows in the database (read with isql-fb afterwards); the
// Frequency list offers the frequencies logged, and a pick narrows the page
// to that frequency's rows; no raw group was stored at frequency 0, and Qt
// prints no warning. What a page shows is read through the clipboard: a cell
// or list entry copied with Ctrl+C, a count picked with the mouse.
// Skipped where Xvfb, openbox, xdotool, ImageMagick, isql-fb or python3 is
// missing. The start-up and closing steps are those of program_under_x.h.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "program_under_x.h"
#include "support/database_reader.h"
#include "support/python_runner.h"
#include "support/x_window.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace zk::test::program;

using zk::test::ActivateWindow;
using zk::test::ByName;
using zk::test::WaitForNoWindow;
using zk::test::WaitForPictureChange;
using zk::test::WaitForSettledPicture;
using zk::test::WaitForWindow;
using zk::test::WaitUntil;

// Places on the screen while the main window has its minimum size.
constexpr int kSettingsMenuX = 88, kMenuY = 184;
constexpr int kRecordX = 1192, kReplayX = 1244, kStripButtonsY = 825;  // "REC", "Replay"/"Live"
constexpr int kLogViewTabX = 1024, kTabY = 239;
constexpr int kPageY = 267;
constexpr int kRawPageX = 53, kSummaryPageX = 147, kChangePageX = 249, kCampaignPageX = 352,
              kSystemPageX = 433, kWatermarkPageX = 513;
constexpr int kGroupCellX = 451, kBlock0CellX = 505, kFirstRowY = 308;
constexpr int kCountX = 150, kCountY = 743;  // right of the number after "Records Found:"
constexpr int kExportX = 65, kExportY = 761;
constexpr int kFreqListX = 60, kFreqListY = 305;  // "Any Freq", each further entry 14.6 pixels lower
// In the settings dialog's "Logs" page: the raw, watermark, summary and
// data-change boxes.
constexpr int kLogBoxX = 170;
constexpr int kLogBoxY[] = {49, 75, 102, 131};

// The first data row's Group and BLOCK 0, and the number of data rows.
constexpr const char* kCsvReader = R"(
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    rows = [r for r in csv.reader(f, delimiter=',', strict=True) if r]
head = rows[0]
print(repr(rows[1][head.index('Group')]), rows[1][head.index('BLOCK 0')], len(rows) - 1)
)";

struct Session {
  explicit Session(const XServer& server) : x(server) {}
  const XServer& x;
  fs::path reader = fs::path(ZK_BINARY_DIR) / "tests" / "app" / "clipboard_reader";

  // In the main window, once it is ready.
  bool click(int px, int py, const std::string& how = "click 1") const {
    return !ReadyMainWindow(x).empty() &&
           x.xdo("mousemove " + std::to_string(px) + " " + std::to_string(py) + " " + how);
  }
  std::string clipboard(const std::string& what) const {
    return zk::test::XRun(x.display, "QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=" +
                                         zk::test::ShellQuoted((x.dir.path() / "runtime").string()) + " " +
                                         zk::test::ShellQuoted(reader.string()) + " " + what)
        .out;
  }
  // The text that came there after the action, once it differs from
  // unlike; empty when none came.
  std::string copied(const std::string& what, const std::function<bool()>& action,
                     const std::string& unlike) const {
    if (!action()) return {};
    std::string text;
    WaitUntil(
        [&] {
          text = clipboard(what);
          return text.size() > 2 && text != "[" + unlike + "]";
        },
        10s, 100ms);
    return text.size() > 2 ? text.substr(1, text.size() - 2) : std::string();
  }
  // The shown page's "Records Found" count. Two pages may count the same:
  // the selection is emptied first.
  std::string count() const {
    clipboard("clear");
    return copied("selection", [&] { return click(kCountX, kCountY, "click --repeat 2 1"); }, "");
  }
  // The cell or list entry under a place, copied with Ctrl+C; the checks
  // read texts that differ from the one copied before.
  std::string cell(int px, int py) const {
    last = copied("clipboard", [&] { return click(px, py) && x.xdo("key ctrl+c"); }, last);
    return last;
  }
  // A page of the log viewer; what is read from it next waits behind the
  // page's refresh, which runs as the click is handled.
  bool page(int px) const { return click(px, kPageY); }

  mutable std::string last;
};

// Settings -> "Logs": the raw, watermark, summary and data-change logs
// switched over, OK.
void ToggleLogs(const XServer& x, const Session& s) {
  ASSERT_TRUE(s.click(kSettingsMenuX, kMenuY));
  const std::string dlg = WaitForWindow(x.display, kSettingsDialog);
  ASSERT_FALSE(dlg.empty());
  ASSERT_TRUE(WaitForReadyWindow(x, dlg));
  const fs::path before = x.dir.path() / "dialog_before.png", after = x.dir.path() / "dialog_after.png";
  ASSERT_TRUE(WaitForSettledPicture(x.display, dlg, "", before));
  ASSERT_TRUE(ClickIn(x, dlg, 20, 138));
  ASSERT_GT(WaitForPictureChange(x.display, dlg, "", before, after, 0), 0);
  // The boxes, then OK, are handled in the order they were clicked.
  for (int y : kLogBoxY) ASSERT_TRUE(ClickIn(x, dlg, kLogBoxX, y));
  ASSERT_GT(WaitForPictureChange(x.display, dlg, "", after, before, 0), 0);
  ASSERT_TRUE(ClickIn(x, dlg, 795, 596));
  ASSERT_TRUE(WaitForNoWindow(x.display, kSettingsDialog));
}

// A file dialog of the program answered with a path.
void AnswerFileDialog(const XServer& x, const std::string& title, const fs::path& file) {
  const zk::test::XSearch dialog = ByName("^" + title);
  const std::string dlg = WaitForWindow(x.display, dialog, 30s);
  ASSERT_FALSE(dlg.empty()) << title;
  ASSERT_TRUE(TypeIntoFileDialog(x, dlg, dialog, file.string())) << title;
}

// The value after "KEY=" in isql's output, or -1.
long Counted(const std::string& out, const std::string& key) {
  std::smatch m;
  if (!std::regex_search(out, m, std::regex(key + "=(\\d+)"))) return -1;
  return std::stol(m[1]);
}

TEST(ProgramUnderXLogView, LoggedRowsAreShownCountedExportedAndFilteredAfterAReplay) {
  TProgramUnderX p({"import", "compare", "isql-fb", "python3"});
  if (!p.skip.empty()) GTEST_SKIP() << p.skip;
  ASSERT_TRUE(p.start("run.log", {kQtMessagePattern})) << p.failure;
  auto [x, run, home, log] = p.names();
  const Session s(x);
  const fs::path snaps = SnapshotFolder("logview");
  const std::string& wid = run.wid;

  // The simulated station first, then the logs: every row is the station's.
  ASSERT_GT(TuneFromTheStrip(x, "98.5"), 0);
  ToggleLogs(x, s);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitForReadyWindow(x, wid));

  // Two seconds recorded, replayed, then back to Live, where the receiver
  // tunes again: groups come before it confirms the frequency.
  const fs::path recording = x.dir.path() / "rec.zrs", part = x.dir.path() / "rec(0).zrs";
  ASSERT_TRUE(s.click(kRecordX, kStripButtonsY));
  AnswerFileDialog(x, "Save As", recording);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(part) && fs::file_size(part) > 0; }, 30s, 100ms));
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(s.click(kRecordX, kStripButtonsY));
  // The button reads "Replay" while live and "Live" during a replay; the
  // pointer rests elsewhere whenever it is pictured.
  const fs::path replayCaption = x.dir.path() / "replay.png", caption = x.dir.path() / "caption.png";
  ASSERT_TRUE(x.xdo("mousemove 640 1000"));
  ASSERT_TRUE(WaitForSettledPicture(x.display, "root", kReplayButtonCrop, replayCaption));
  ASSERT_TRUE(s.click(kReplayX, kStripButtonsY));
  AnswerFileDialog(x, "Open", part);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(x.xdo("mousemove 640 1000"));
  ASSERT_GT(WaitForPictureChange(x.display, "root", kReplayButtonCrop, replayCaption, caption, 0), 0);
  x.shot(snaps / "xvfb_log_view_replay.png");
  ASSERT_TRUE(s.click(kReplayX, kStripButtonsY));
  ASSERT_TRUE(x.xdo("mousemove 640 1000"));
  ASSERT_TRUE(WaitUntil(
      [&] {
        return zk::test::Screenshot(x.display, "root", caption, kReplayButtonCrop) &&
               zk::test::PixelsDiffering(replayCaption, caption) == 0;
      },
      30s, 200ms));
  ASSERT_TRUE(WaitForLiveReceiver(x, wid));
  // Some seconds of live groups, the first of them before the receiver
  // confirms its tuning.
  std::this_thread::sleep_for(2s);

  // The logs off: what the pages show stays what the database holds.
  ToggleLogs(x, s);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitForReadyWindow(x, wid));

  // "Log View" opens on "RDS Raw", counted as the database holds it now;
  // so is every other page when it is shown.
  ASSERT_TRUE(s.click(kLogViewTabX, kTabY));
  std::map<std::string, std::string> shown;  // page -> its count
  const std::string firstLook = s.count();
  for (auto [name, px] : std::vector<std::pair<std::string, int>>{{"summary", kSummaryPageX},
                                                                  {"changes", kChangePageX},
                                                                  {"campaigns", kCampaignPageX},
                                                                  {"system", kSystemPageX},
                                                                  {"watermark", kWatermarkPageX},
                                                                  {"raw", kRawPageX}}) {
    ASSERT_TRUE(s.page(px)) << name;
    shown[name] = s.count();
    if (name == "changes") x.shot(snaps / "xvfb_log_view_changes.png");
  }
  EXPECT_EQ(firstLook, shown["raw"]);

  // The first row: the station's PI, and one of its group types.
  const std::string group = s.cell(kGroupCellX, kFirstRowY), pi = s.cell(kBlock0CellX, kFirstRowY);
  x.shot(snaps / "xvfb_log_view_raw.png");
  EXPECT_EQ(pi, "D3C2");
  // The station sends 0A/2A most, but the log may start on any group of its
  // cycle: 1A, 3A with 11A (RadioText Plus), 4A (clock time), 8A. A byte-swapped
  // reading shows in the PI above.
  const std::set<std::string> stationGroups{" 0A", " 1A", " 2A", " 3A", " 4A", " 8A", "11A"};
  EXPECT_TRUE(stationGroups.count(group)) << "'" << group << "'";

  const fs::path csv = x.dir.path() / "raw_log.csv";
  ASSERT_TRUE(s.click(kExportX, kExportY));
  AnswerFileDialog(x, "Export", csv);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(csv); }, 30s, 200ms));

  // Each frequency of the list narrows the page to its rows.
  std::map<std::string, std::string> perFreq;  // list entry -> count
  for (int k = 1; k <= 4; ++k) {
    ASSERT_TRUE(s.click(kFreqListX, kFreqListY));
    const std::string entry = s.cell(kFreqListX, kFreqListY + (146 * k + 5) / 10);
    if (entry == "Any Freq" || entry.empty()) break;
    perFreq[entry] = s.count();
    if (k == 1) x.shot(snaps / "xvfb_log_view_freq.png");
  }

  EXPECT_EQ(CloseWithAltF4(x, run), 0);
  EXPECT_EQ(QtWarnings(run.log), "");

  // The database as the engine's own tool reads it. The system log gets
  // "Program Closed" after the pages were read.
  const fs::path db = home / "conf" / "zk2.fdb";
  const std::string out =
      zk::test::IsqlOutput(db,
                           "SET HEADING OFF;\n"
                           "SELECT 'raw=' || COUNT(*) FROM RDSRAWLOG;\n"
                           "SELECT 'zero=' || COUNT(*) FROM RDSRAWLOG WHERE FREQ = 0;\n"
                           "SELECT 'f' || FREQ || '=' || COUNT(*) FROM RDSRAWLOG GROUP BY FREQ;\n"
                           "SELECT 'summary=' || COUNT(*) FROM RDSSUMMARYLOG;\n"
                           "SELECT 'changes=' || COUNT(*) FROM CHANGES WHERE DCID <> 256;\n"
                           "SELECT 'campaigns=' || COUNT(*) FROM CAMPAIGNLOG;\n"
                           "SELECT 'system=' || COUNT(*) FROM CHANGES WHERE DCID = 256 AND ID < "
                           "(SELECT MAX(ID) FROM CHANGES WHERE DCID = 256);\n"
                           "SELECT 'watermark=' || COUNT(*) FROM ACRDLOG;\n");
  const auto texts = zk::test::SystemLogTexts(db);
  ASSERT_TRUE(texts.has_value() && !texts->empty());
  EXPECT_EQ(texts->back(), "Program Closed");

  EXPECT_EQ(Counted(out, "zero"), 0) << out;
  EXPECT_GT(Counted(out, "raw"), 0) << out;
  for (const auto& [name, text] : shown) EXPECT_EQ(text, std::to_string(Counted(out, name))) << name << "\n" << out;
  // The list offers every frequency logged (98.50 MHz at least), each with its rows.
  long listed = 0;
  for (const auto& [entry, text] : perFreq) {
    const long khz = std::lround(std::stod(entry) * 1000);
    EXPECT_EQ(text, std::to_string(Counted(out, "f" + std::to_string(khz)))) << entry << "\n" << out;
    listed += Counted(out, "f" + std::to_string(khz));
  }
  EXPECT_TRUE(perFreq.count("98.50")) << out;
  EXPECT_EQ(listed, Counted(out, "raw")) << out;

  int rc = 0;
  const std::string read = zk::test::RunPython(x.dir.path(), kCsvReader, {csv.string()}, rc);
  ASSERT_EQ(rc, 0) << read;
  EXPECT_EQ(read.substr(0, read.find_last_not_of('\n') + 1), "'" + group + "' " + pi + " " + shown["raw"]);
}

}  // namespace
