// The RDS change log in the running program, read as a user reads it: in
// order, every field row under the frequency row before it. With "Save data
// change on" ticked, the strip tunes between two simulated stations (98.5
// MHz, PI D3C2, and 100.6 MHz, PI D321); a frequency campaign on 98.5 MHz
// is started and stopped, which brings the receiver back to 100.6 MHz; a
// short recording is made, replayed, and the program goes back to Live,
// where it scans the band before the receiver confirms its frequency again.
// After each tune the check waits until the compact view's RDS window shows
// the station's PI and RadioText. The stored rows, read with isql-fb from a
// copy of the database after the program has closed: every PI, PS and
// RadioText row belongs to the station of the frequency row before it,
// each tune logs its station's PI once (also the one that ends the
// campaign), the RadioTexts the stations end with the end mark are logged,
// and no field row comes before a frequency row -- neither at the start nor
// after Live. The RDS summary log is on too, at its shortest interval (a
// minute), and the campaign runs for longer than that, so that a row is
// written while each pass tunes to its station anew: no summary row holds
// a part of a text, only the station's whole PS and RadioTexts or nothing.
// Each input is sent once, to a window that is ready for it.
// Skipped where Xvfb, openbox, xdotool or isql-fb is missing. The start-up
// and closing steps are those of program_under_x.h.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "program_under_x.h"
#include "support/database_reader.h"
#include "support/x_window.h"

namespace xvfb_rds_change_log {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace zk::test::program;

using zk::test::ByName;
using zk::test::kXDeadline;
using zk::test::WaitUntil;

// Places on the screen while the main window has its minimum size: the
// caption of the "Scheduler" tab's "Start"/"Stop" button.
const std::string kStartCrop = "90x26+852+262";
// Two pictures of the lit, settled display on one frequency are the same
// but for a mark or two; 98.50 and 100.60 differ in 448 pixels.
constexpr long kSameStationPixels = 50, kOtherFrequencyPixels = 200;

constexpr int32_t kChangeFrequency = 257, kChangePI = 4098, kChangePS = 4109, kChangeRTA = 4117, kChangeRTB = 4118,
                  kFirstRdsChange = 4097;

struct Station {
  uint32_t pi;
  std::string ps;
  std::set<std::string> radioTexts;  // what it sends, one after the other
};
const std::map<int32_t, Station> kStations = {
    {98500,
     {0xD3C2,
      "ZK TEST ",
      {"The Test Tones - Sine of the Times", "Carrier Wave - Pilot at 19 kHz", "Stereo Decoder - Left and Right",
       "Ada and the Bits - Checkword"}}},
    {100600, {0xD321, "ZK MARK ", {"Marked programme"}}}};

// One stored row of the change log: its code and its data.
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
  // An RDS text row's characters up to the end mark (the record's length
  // byte first, then the characters).
  std::string rdsText() const {
    std::string t;
    for (size_t i = 1; i < data.size() && i <= data[0] && data[i] != 0x0D; ++i) t += char(data[i]);
    return t;
  }
};

// The change log of a database file in ID order, through isql-fb.
std::vector<ChangeRow> ReadChanges(const fs::path& db, std::string& raw) {
  raw = zk::test::IsqlOutput(db,
                             "SET HEADING OFF;\n"
                             "SELECT 'row', ID, DCID, CAST(SUBSTRING(DCDATA FROM 1 FOR 80) AS VARCHAR(80) "
                             "CHARACTER SET OCTETS) FROM CHANGES ORDER BY ID;\n");
  std::vector<ChangeRow> rows;
  for (const std::vector<std::string>& fields : zk::test::MarkedRows(raw)) {
    if (fields.size() < 2) continue;
    ChangeRow r;
    r.id = std::stol(fields[0]);
    r.code = std::stoi(fields[1]);
    const std::string hex = fields.size() > 2 ? fields[2] : "";
    for (size_t i = 0; i + 1 < hex.size(); i += 2) r.data.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    rows.push_back(std::move(r));
  }
  return rows;
}

// One stored row of the RDS summary log.
struct SummaryRow {
  long id = 0;
  int32_t freq = 0;
  std::string ps, rta, rtb;
};

// The RDS summary log of a database file in ID order, through isql-fb; its
// texts are kept as stored, blanks and all.
std::vector<SummaryRow> ReadSummaries(const fs::path& db, std::string& raw) {
  raw = zk::test::IsqlOutput(
      db,
      "SET HEADING OFF;\n"
      "SELECT 'row|' || ID || '|' || FREQ || '|' || COALESCE(PS, '') || '|' || "
      "COALESCE(RTA, '') || '|' || COALESCE(RTB, '') || '|' FROM RDSSUMMARYLOG ORDER BY ID;\n");
  std::vector<SummaryRow> rows;
  for (const std::vector<std::string>& fields : zk::test::MarkedRows(raw, '|')) {
    if (fields.size() < 5) continue;
    rows.push_back({std::stol(fields[0]), int32_t(std::stol(fields[1])), fields[2], fields[3], fields[4]});
  }
  return rows;
}

// The station's PI and RadioText in the compact view's RDS window once the
// receiver has confirmed the tune; `previousPI`, a picture of the last
// station's PI ("" for none), becomes this station's.
void WaitForTheStation(const XServer& x, const std::string& wid, const fs::path& previousPI, bool another,
                       const std::string& what) {
  const fs::path pi = x.dir.path() / "pi.png", rt = x.dir.path() / "rt.png";
  ASSERT_TRUE(WaitForPI(x, wid, pi, another ? previousPI : fs::path{})) << what << ": no PI shown";
  ASSERT_TRUE(WaitForRadioText(x, wid, rt)) << what << ": no RadioText shown";
  fs::copy_file(pi, previousPI, fs::copy_options::overwrite_existing);
}

// A frequency campaign of one task at 98.5 MHz, typed into the task editor
// on the "Scheduler" tab, chosen in the selector and started; once the
// receiver is on its frequency, it runs on for the summary log's interval,
// each pass tuning to the station anew, and is stopped: the button reads
// "Start" again.
void RunACampaignOn985(const XServer& x, const TProgramRun& run) {
  const fs::path before = x.dir.path() / "before.png", after = x.dir.path() / "after.png";
  const fs::path lcd = x.dir.path() / "lcd_campaign.png", lcdTuned = x.dir.path() / "lcd_tuned.png";
  // (The display is pictured on the tab that stays: the strip may sit a
  // pixel or two lower under another tab.)
  ASSERT_TRUE(ShowPage(x, kSchedulerTab));
  ASSERT_TRUE(WaitForLitLcd(x, lcd, kProgramStart));
  ASSERT_TRUE(NewFrequencyTask(x, "Drive", "t1", "98.50"));
  // The selector's list opens on its click; the campaign is the entry below.
  ASSERT_TRUE(WaitForSettledPicture(x, "root", kStartCrop, before));
  ASSERT_TRUE(ClickMain(x, kCampaignSelector));
  ASSERT_TRUE(WaitUntil([&] { return ProgramWindows(x, run.pid) > 1; }, kXDeadline, 100ms));
  ASSERT_TRUE(x.xdo("key Down Return"));
  ASSERT_TRUE(WaitUntil([&] { return ProgramWindows(x, run.pid) == 1; }, kXDeadline, 100ms));
  // Started: the button says "Stop", and the receiver goes to 98.5 MHz.
  ASSERT_TRUE(ClickMain(x, kCampaignStart) && x.xdo("mousemove 1000 990"));
  ASSERT_GT(WaitForPictureChange(x, "root", kStartCrop, before, after, 0), 0);
  long differing = -1;
  ASSERT_TRUE(WaitUntil(
      [&] {
        differing = WaitForLitLcd(x, lcdTuned, 10s) ? PixelsDiffering(lcd, lcdTuned) : -1;
        return differing > kOtherFrequencyPixels;
      },
      kProgramStart, 200ms))
      << differing;
  x.shot(SnapshotFolder("app") / "xvfb_rds_change_log_campaign.png");
  // The summary log's interval passes while the passes tune anew. This
  // waits for no event of the program: it gives a summary row time to
  // fall due in the middle of the campaign.
  std::this_thread::sleep_for(61s);
  // Stopped: "Start" again; the receiver is brought back to 100.6 MHz.
  ASSERT_TRUE(WaitForSettledPicture(x, "root", kStartCrop, before));
  ASSERT_TRUE(ClickMain(x, kCampaignStart) && x.xdo("mousemove 1000 990"));
  ASSERT_GT(WaitForPictureChange(x, "root", kStartCrop, before, after, 0), 0);
  ASSERT_TRUE(WaitUntil(
      [&] {
        differing = WaitForLitLcd(x, lcdTuned, 10s) ? PixelsDiffering(lcd, lcdTuned) : -1;
        return differing >= 0 && differing < kSameStationPixels;
      },
      kProgramStart, 200ms))
      << differing;
}

TEST(ProgramUnderXRdsChangeLog, FieldRowsFollowTheirStationsFrequencyRowOncePerTune) {
  TProgramUnderX p({"isql-fb"});
  if (!p.skip.empty()) GTEST_SKIP() << p.skip;
  ASSERT_TRUE(p.start("run.log", {kQtMessagePattern})) << p.failure;
  auto [x, run, home, log] = p.names();
  const fs::path snaps = SnapshotFolder("app");

  // The program starts on 87.00 MHz, where no station sends RDS.
  const std::string dlg = OpenSettings(x, run);
  ASSERT_FALSE(dlg.empty());
  ASSERT_TRUE(SwitchOnLogs(x, dlg, {kSaveRdsSummaryLogY, kSaveRdsChangeLogY},
                          snaps / "xvfb_rds_change_log_settings.png"));
  const fs::path lastPI = x.dir.path() / "pi_last.png";
  const std::vector<std::string> tunes = {"98.5", "100.6", "98.5", "100.6"};
  for (size_t i = 0; i < tunes.size(); ++i) {
    const long differing = TuneFromTheStrip(x, tunes[i], kOtherFrequencyPixels);
    if (differing <= kOtherFrequencyPixels) x.shot(snaps / ("xvfb_rds_change_log_tune_" + tunes[i] + ".png"));
    ASSERT_GT(differing, kOtherFrequencyPixels) << tunes[i];
    WaitForTheStation(x, run.wid, lastPI, i > 0, tunes[i]);
    ASSERT_FALSE(HasFatalFailure());
  }

  // A campaign's end brings the receiver back to the station it found.
  RunACampaignOn985(x, run);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(ShowPage(x, kCompactViewTab));
  // The RDS window shows the station of before the campaign again (its PI
  // as after the last tune).
  const fs::path pi = x.dir.path() / "pi.png", rt = x.dir.path() / "rt.png";
  ASSERT_TRUE(WaitUntil([&] { return WaitForPI(x, run.wid, pi) && PixelsDiffering(lastPI, pi) == 0; },
                        kProgramStart, 200ms))
      << "the RDS window does not show D321 after the campaign";
  ASSERT_TRUE(WaitForRadioText(x, run.wid, rt));
  x.shot(snaps / "xvfb_rds_change_log_after_campaign.png");
  // The display on the last station, to know it again after Live.
  const fs::path lastStation = x.dir.path() / "lcd_last_station.png";
  ASSERT_TRUE(WaitForLitLcd(x, lastStation, kProgramStart));

  // A short recording, replayed, then back to Live.
  const fs::path recording = x.dir.path() / "rec.zrs", part = x.dir.path() / "rec(0).zrs";
  const zk::test::XSearch saveAs = ByName("^Save As"), open = ByName("^Open");
  const std::string save = ClickForWindow(x, [&] { return ClickMain(x, kRecord); }, saveAs);
  ASSERT_FALSE(save.empty());
  ASSERT_TRUE(TypeIntoFileDialog(x, save, saveAs, recording.string()));
  // Some hundred kilobytes of the station: its groups and samples.
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(part) && fs::file_size(part) > 400000; }, kXDeadline, 100ms));
  const fs::path replayCaption = x.dir.path() / "replay.png", caption = x.dir.path() / "caption.png";
  ASSERT_TRUE(ClickMain(x, kRecord));
  // The button reads "Replay" while live and "Live" during a replay; the
  // pointer rests elsewhere whenever it is pictured.
  ASSERT_TRUE(x.xdo("mousemove 640 1000"));
  ASSERT_TRUE(WaitForSettledPicture(x, "root", kReplayButtonCrop, replayCaption));
  const std::string opened = ClickForWindow(x, [&] { return ClickMain(x, kReplay); }, open);
  ASSERT_FALSE(opened.empty());
  ASSERT_TRUE(TypeIntoFileDialog(x, opened, open, part.string()));
  ASSERT_TRUE(x.xdo("mousemove 640 1000"));
  ASSERT_GT(WaitForPictureChange(x, "root", kReplayButtonCrop, replayCaption, caption, 0), 0);
  ASSERT_TRUE(WaitForSettledPicture(x, "root", kReplayButtonCrop, caption));
  ASSERT_TRUE(ClickMain(x, kReplay));
  ASSERT_TRUE(x.xdo("mousemove 640 1000"));
  ASSERT_TRUE(WaitUntil(
      [&] {
        return Screenshot(x, "root", caption, kReplayButtonCrop) && PixelsDiffering(replayCaption, caption) == 0;
      },
      kXDeadline, 200ms));
  // Live again: the receiver comes back, scans the band and is on 100.6 MHz
  // once more (the display's indicators may differ a little), and the RDS
  // window shows the station again.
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
  EXPECT_TRUE(WaitForPI(x, run.wid, pi));
  EXPECT_TRUE(WaitForRadioText(x, run.wid, rt));
  x.shot(snaps / "xvfb_rds_change_log_live.png");

  EXPECT_EQ(CloseWithAltF4(x, run), 0);
  EXPECT_EQ(QtWarnings(run.log), "");

  // The database as the engine's own tool reads it, from a copy.
  const fs::path copy = x.dir.path() / "copy.fdb";
  fs::copy_file(home / "conf" / "zk2.fdb", copy);
  std::string raw;
  const std::vector<ChangeRow> rows = ReadChanges(copy, raw);
  ASSERT_FALSE(rows.empty()) << raw;

  // Walked in order: the station a row is filed under is that of the last
  // frequency row; after the recording's replay, that is none until the
  // first frequency row of Live.
  int32_t filedUnder = 0;
  std::vector<int32_t> frequencies;  // of the frequency rows, in order
  std::vector<int> piRowsPerTune, rtRowsPerTune;
  bool live = false;  // the replay has ended
  for (const ChangeRow& r : rows) {
    SCOPED_TRACE("row " + std::to_string(r.id) + " code " + std::to_string(r.code));
    if (r.code == 256 && r.text().rfind("Device Connected", 0) == 0 && !frequencies.empty()) {
      // The receiver again after the replay: nothing is known to be tuned.
      live = true;
      filedUnder = 0;
    }
    if (r.code == kChangeFrequency) {
      filedUnder = r.i32();
      frequencies.push_back(filedUnder);
      piRowsPerTune.push_back(0);
      rtRowsPerTune.push_back(0);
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
      EXPECT_EQ(r.rdsText(), station->second.ps) << "under " << filedUnder;
    }
    if (r.code == kChangeRTA || r.code == kChangeRTB) {
      EXPECT_EQ(station->second.radioTexts.count(r.rdsText()), 1u) << r.rdsText() << " under " << filedUnder;
      ++rtRowsPerTune.back();
    }
  }
  EXPECT_TRUE(live) << raw;
  // The four tunes, the campaign's tunes to 98.5 MHz (one a pass of its
  // task), the return to 100.6 MHz at its end, and Live.
  ASSERT_GE(frequencies.size(), tunes.size() + 3) << raw;
  EXPECT_EQ(std::vector<int32_t>(frequencies.begin(), frequencies.begin() + 4),
            (std::vector<int32_t>{98500, 100600, 98500, 100600}));
  for (size_t i = 4; i + 2 < frequencies.size(); ++i) EXPECT_EQ(frequencies[i], 98500) << i;
  EXPECT_EQ(frequencies[frequencies.size() - 2], 100600);
  EXPECT_EQ(frequencies.back(), 100600);
  // Each tune with its station's PI once; the tunes the check waited on
  // with their RadioText, which the stations end with the end mark.
  EXPECT_EQ(piRowsPerTune, std::vector<int>(frequencies.size(), 1)) << raw;
  for (size_t i : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, frequencies.size() - 2, frequencies.size() - 1})
    EXPECT_GE(rtRowsPerTune[i], 1) << "tune " << i << "\n" << raw;

  // The summary rows: a station's text is whole or empty, never a part; on
  // 87.00 MHz, where no station is, nothing.
  std::string summaryRaw;
  const std::vector<SummaryRow> summaries = ReadSummaries(copy, summaryRaw);
  ASSERT_FALSE(summaries.empty()) << summaryRaw;
  for (const SummaryRow& r : summaries) {
    SCOPED_TRACE("summary row " + std::to_string(r.id) + " at " + std::to_string(r.freq));
    const auto station = kStations.find(r.freq);
    if (station == kStations.end()) {
      EXPECT_EQ(r.ps + r.rta + r.rtb, "");
      continue;
    }
    EXPECT_TRUE(r.ps.empty() || r.ps == station->second.ps) << '"' << r.ps << '"';
    for (const std::string& rt : {r.rta, r.rtb})
      EXPECT_TRUE(rt.empty() || station->second.radioTexts.count(rt) == 1) << '"' << rt << '"';
  }
}

}  // namespace
}  // namespace xvfb_rds_change_log
