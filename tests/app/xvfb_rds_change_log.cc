// The RDS change log in the running program, read as a user reads it: in
// order, every field row under the frequency row before it. With "Save data
// change on" ticked, the strip tunes between two simulated stations (98.5
// MHz, PI D3C2, and 100.6 MHz, PI D321); a short recording is made, replayed,
// and the program goes back to Live, where it scans the band before the
// receiver confirms its frequency again. The stored rows, read with isql-fb
// from a copy of the database after the program has closed: every PI and PS
// row belongs to the station of the frequency row before it, each tune logs
// its station's PI once, and no field row comes before a frequency row --
// neither at the start nor after Live. Each input is sent once, to a window
// that is ready for it. Skipped where Xvfb, openbox, xdotool or isql-fb is
// missing. The start-up and closing steps are those of program_under_x.h.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "program_under_x.h"
#include "support/x_window.h"

namespace xvfb_rds_change_log {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace zk::test::program;

using zk::test::ActivateWindow;
using zk::test::kXDeadline;
using zk::test::ByName;
using zk::test::WaitForNoWindow;
using zk::test::WaitForWindow;
using zk::test::WaitUntil;

// Places on the screen while the main window has its minimum size: the
// strip's "REC" and "Replay"/"Live" buttons, and that button's caption.
constexpr ScreenPoint kRecord{1192, 825}, kReplay{1244, 825};
const std::string kReplayButtonCrop = "48x20+1220+816";
// Two pictures of the lit, settled display on one frequency are the same
// but for a mark or two; 98.50 and 100.60 differ in 448 pixels.
constexpr long kSameStationPixels = 50, kOtherFrequencyPixels = 200;

constexpr int32_t kChangeFrequency = 257, kChangePI = 4098, kChangePS = 4109, kFirstRdsChange = 4097;

struct Station {
  uint32_t pi;
  std::string ps;
};
const std::map<int32_t, Station> kStations = {{98500, {0xD3C2, "ZK TEST "}}, {100600, {0xD321, "ZK MARK "}}};

// One stored row of the change log: its code and the first bytes of its data.
struct ChangeRow {
  long id = 0;
  int32_t code = 0;
  std::vector<uint8_t> data;
  int32_t i32() const {
    return data.size() < 4 ? -1 : int32_t(data[0] | data[1] << 8 | data[2] << 16 | uint32_t(data[3]) << 24);
  }
  // A text row's UTF-16 text, ASCII only.
  std::string text() const {
    std::string t;
    for (size_t i = 0; i + 1 < data.size(); i += 2) t += char(data[i]);
    return t;
  }
};

// The change log of a database file in ID order, through isql-fb.
std::vector<ChangeRow> ReadChanges(const fs::path& db, const fs::path& work, std::string& raw) {
  const fs::path sql = work / "changes.sql";
  std::ofstream(sql) << "SET HEADING OFF;\n"
                        "SELECT 'row', ID, DCID, CAST(SUBSTRING(DCDATA FROM 1 FOR 64) AS VARCHAR(64) "
                        "CHARACTER SET OCTETS) FROM CHANGES ORDER BY ID;\n";
  raw = CommandOutput("isql-fb -user SYSDBA -q -i '" + sql.string() + "' '" + db.string() + "' 2>&1");
  std::vector<ChangeRow> rows;
  std::istringstream in(raw);
  for (std::string line; std::getline(in, line);) {
    std::istringstream l(line);
    std::string mark, hex;
    ChangeRow r;
    if (!(l >> mark >> r.id >> r.code) || mark != "row") continue;
    l >> hex;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) r.data.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    rows.push_back(std::move(r));
  }
  return rows;
}

// Settings -> "Logs" -> "Save data change on", OK: each click once, each to
// a dialog that has settled from the one before.
void SwitchOnTheChangeLog(const XServer& x, const TProgramRun& run) {
  const fs::path before = x.dir.path() / "dialog_before.png", after = x.dir.path() / "dialog_after.png";
  ASSERT_TRUE(ClickIn(x, run.wid, 79, 10));
  const std::string dlg = WaitForWindow(x.display, kSettingsDialog);
  ASSERT_FALSE(dlg.empty());
  ASSERT_TRUE(zk::test::WaitForSettledGeometry(x.display, dlg).has_value());
  ASSERT_TRUE(ActivateWindow(x.display, dlg));
  ASSERT_TRUE(WaitForSettledPicture(x, dlg, "", before));
  ASSERT_TRUE(ClickIn(x, dlg, 20, 138));
  ASSERT_GT(WaitForPictureChange(x, dlg, "", before, after, 0), 0);
  ASSERT_TRUE(WaitForSettledPicture(x, dlg, "", before));
  ASSERT_TRUE(ClickIn(x, dlg, 170, kSaveRdsChangeLogY));
  ASSERT_GT(WaitForPictureChange(x, dlg, "", before, after, 0), 0);
  ASSERT_TRUE(WaitForSettledPicture(x, dlg, "", before));
  ASSERT_TRUE(ClickIn(x, dlg, 795, 596));
  ASSERT_TRUE(WaitForNoWindow(x.display, kSettingsDialog));
}

// Types a frequency into the strip once the display is lit and still, and
// waits until the display shows the receiver on it.
void TuneOnce(const XServer& x, const std::string& mhz) {
  const fs::path lcdBefore = x.dir.path() / "lcd_before.png", lcdAfter = x.dir.path() / "lcd_after.png";
  const fs::path entryBefore = x.dir.path() / "entry_before.png", entryAfter = x.dir.path() / "entry_after.png";
  ASSERT_TRUE(WaitForLitLcd(x, lcdBefore, kProgramStart)) << mhz;
  ASSERT_TRUE(Screenshot(x, "root", entryBefore, kEntryCrop));
  // Three clicks select the entry's text; the keys follow once the selection shows.
  ASSERT_TRUE(x.xdo("mousemove " + std::to_string(kEntry.x) + " " + std::to_string(kEntry.y) + " click --repeat 3 1"));
  ASSERT_GT(WaitForPictureChange(x, "root", kEntryCrop, entryBefore, entryAfter, 0), 0) << mhz;
  ASSERT_TRUE(x.xdo("key ctrl+a") && x.xdo("type --delay 40 " + mhz) && x.xdo("key Return"));
  long differing = -1;
  const bool tuned = WaitUntil(
      [&] {
        differing = WaitForLitLcd(x, lcdAfter, 10s) ? PixelsDiffering(lcdBefore, lcdAfter) : -1;
        return differing > kOtherFrequencyPixels;
      },
      kXDeadline, 200ms);
  if (!tuned) x.shot(SnapshotFolder("app") / ("xvfb_rds_change_log_tune_" + mhz + ".png"));
  ASSERT_TRUE(tuned) << mhz << ": " << differing << " pixels of the display changed";
}

// A file dialog of the program, once placed and active, answered with a path.
void AnswerFileDialog(const XServer& x, const std::string& title, const fs::path& file) {
  const zk::test::XSearch dialog = ByName("^" + title);
  const std::string dlg = WaitForWindow(x.display, dialog);
  ASSERT_FALSE(dlg.empty()) << title;
  ASSERT_TRUE(zk::test::WaitForSettledGeometry(x.display, dlg).has_value());
  ASSERT_TRUE(ActivateWindow(x.display, dlg));
  ASSERT_TRUE(x.xdo("type --delay 20 " + zk::test::ShellQuoted(file.string())));
  ASSERT_TRUE(x.xdo("key Return"));
  ASSERT_TRUE(WaitForNoWindow(x.display, dialog));
}

// Some seconds of the tuned station's groups: its identity and name reach
// the log meanwhile.
void ListenAWhile() { std::this_thread::sleep_for(4s); }

TEST(ProgramUnderXRdsChangeLog, FieldRowsFollowTheirStationsFrequencyRowOncePerTune) {
  if (const std::string t = MissingTool({"Xvfb", "openbox", "xdotool", "isql-fb"}); !t.empty())
    GTEST_SKIP() << t << " is not installed";
  XServer x;
  ASSERT_TRUE(x.ready()) << x.wmLog();
  const fs::path home = FreshProgramFolder(x);
  const fs::path snaps = SnapshotFolder("app");
  const TProgramRun run = StartProgram(x, home, x.dir.path() / "run.log", {kQtMessagePattern});
  ASSERT_EQ(run.failure, "");

  // The program starts on 87.00 MHz, where no station sends RDS.
  SwitchOnTheChangeLog(x, run);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(ActivateWindow(x.display, run.wid));
  const std::vector<std::string> tunes = {"98.5", "100.6", "98.5", "100.6"};
  for (const std::string& mhz : tunes) {
    TuneOnce(x, mhz);
    ASSERT_FALSE(HasFatalFailure());
    ListenAWhile();
  }
  // The display on the last station, to know it again after Live.
  const fs::path lastStation = x.dir.path() / "lcd_last_station.png";
  ASSERT_TRUE(WaitForLitLcd(x, lastStation, kProgramStart));

  // Two seconds recorded, replayed, then back to Live.
  const fs::path recording = x.dir.path() / "rec.zrs", part = x.dir.path() / "rec(0).zrs";
  ASSERT_TRUE(x.click(kRecord));
  AnswerFileDialog(x, "Save As", recording);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(part) && fs::file_size(part) > 0; }, 30s, 100ms));
  std::this_thread::sleep_for(2s);
  const fs::path replayCaption = x.dir.path() / "replay.png", caption = x.dir.path() / "caption.png";
  ASSERT_TRUE(x.click(kRecord));
  // The button reads "Replay" while live and "Live" during a replay; the
  // pointer rests elsewhere whenever it is pictured.
  ASSERT_TRUE(x.xdo("mousemove 640 1000"));
  ASSERT_TRUE(WaitForSettledPicture(x, "root", kReplayButtonCrop, replayCaption));
  ASSERT_TRUE(x.click(kReplay));
  AnswerFileDialog(x, "Open", part);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(x.xdo("mousemove 640 1000"));
  ASSERT_GT(WaitForPictureChange(x, "root", kReplayButtonCrop, replayCaption, caption, 0), 0);
  ASSERT_TRUE(WaitForSettledPicture(x, "root", kReplayButtonCrop, caption));
  ASSERT_TRUE(x.click(kReplay));
  ASSERT_TRUE(x.xdo("mousemove 640 1000"));
  ASSERT_TRUE(WaitUntil(
      [&] {
        return Screenshot(x, "root", caption, kReplayButtonCrop) && PixelsDiffering(replayCaption, caption) == 0;
      },
      30s, 200ms));
  // Live again: the receiver comes back, scans the band and is on 100.6 MHz
  // once more (the display's indicators may differ a little).
  ASSERT_TRUE(WaitForLiveReceiver(x, run.wid));
  const fs::path lcdLive = x.dir.path() / "lcd_live.png";
  long differing = -1;
  EXPECT_TRUE(WaitUntil(
      [&] {
        differing = WaitForLitLcd(x, lcdLive, 10s) ? PixelsDiffering(lastStation, lcdLive) : -1;
        return differing >= 0 && differing < kSameStationPixels;
      },
      kProgramStart, 200ms))
      << differing;
  ListenAWhile();
  x.shot(snaps / "xvfb_rds_change_log_live.png");

  EXPECT_EQ(CloseWithAltF4(x, run), 0);
  EXPECT_EQ(QtWarnings(run.log), "");

  // The database as the engine's own tool reads it, from a copy.
  const fs::path copy = x.dir.path() / "copy.fdb";
  fs::copy_file(home / "conf" / "zk2.fdb", copy);
  std::string raw;
  const std::vector<ChangeRow> rows = ReadChanges(copy, x.dir.path(), raw);
  ASSERT_FALSE(rows.empty()) << raw;

  // Walked in order: the station a row is filed under is that of the last
  // frequency row; after the recording's replay, that is none until the
  // first frequency row of Live.
  int32_t filedUnder = 0;
  size_t frequencyRows = 0;
  std::vector<int> piRowsPerTune;
  bool live = false;  // the replay has ended
  for (const ChangeRow& r : rows) {
    SCOPED_TRACE("row " + std::to_string(r.id) + " code " + std::to_string(r.code));
    if (r.code == 256 && r.text().rfind("Device Connected", 0) == 0 && frequencyRows > 0) {
      // The receiver again after the replay: nothing is known to be tuned.
      live = true;
      filedUnder = 0;
    }
    if (r.code == kChangeFrequency) {
      filedUnder = r.i32();
      ++frequencyRows;
      piRowsPerTune.push_back(0);
      EXPECT_EQ(kStations.count(filedUnder), 1u) << filedUnder;
      continue;
    }
    if (r.code < kFirstRdsChange) continue;
    ASSERT_NE(filedUnder, 0) << "a field row before any frequency row" << (live ? " after Live" : "") << "\n" << raw;
    const auto station = kStations.find(filedUnder);
    ASSERT_NE(station, kStations.end());
    if (r.code == kChangePI) {
      EXPECT_EQ(uint32_t(r.i32()), station->second.pi) << "under " << filedUnder;
      ++piRowsPerTune.back();
    }
    if (r.code == kChangePS) {
      const std::string text(r.data.begin(), r.data.end());
      EXPECT_NE(text.find(station->second.ps), std::string::npos) << "under " << filedUnder;
    }
  }
  EXPECT_TRUE(live) << raw;
  // The four tunes and Live, each with its station's PI once.
  EXPECT_EQ(frequencyRows, tunes.size() + 1) << raw;
  EXPECT_EQ(piRowsPerTune, std::vector<int>(tunes.size() + 1, 1)) << raw;
}

}  // namespace
}  // namespace xvfb_rds_change_log
