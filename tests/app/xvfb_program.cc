// The program under a real X server with a window manager: the access code
// typed with xdotool opens the debug panel, a second copy brings the
// minimised window back, and Alt+F4 ends it with exit code 0 and the session
// in the system log. Skipped where Xvfb, openbox or xdotool is missing.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "program_under_x.h"
#include "support/database_reader.h"
#include "support/firmware_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace zk::test::program;

using zk::test::ActivateWindow;
using zk::test::ByName;
using zk::test::WaitForNoWindow;
using zk::test::WaitForWindow;
using zk::test::WaitUntil;

// The plots of the MPX power, MPX history and multipath windows in the main
// window at 1270 x 1000 (the default layout's row), and the bars of the main
// readings window on the screen while the main window has its minimum size.
const std::string kMiniCrops[] = {"230x120+505+428", "230x110+760+445", "230x110+1010+445"};
const std::string kStripCrop = "230x100+20+632";

TEST(ProgramUnderX, AccessCodeSecondCopyAndAltF4) {
  TProgramUnderX p;
  if (!p.skip.empty()) GTEST_SKIP() << p.skip;
  ASSERT_TRUE(p.start("first.log")) << p.failure;
  auto [x, run, home, log] = p.names();
  const std::string& wid = run.wid;

  // Ctrl, Shift, Z, K held down in that order open the debug panel.
  const std::string area = "500x300+20+60";
  const fs::path before = x.dir.path() / "before.png", after = x.dir.path() / "after.png";
  ASSERT_TRUE(Screenshot(x, wid, before, area));
  ASSERT_TRUE(x.xdo("keydown ctrl keydown shift keydown z keydown k keyup k keyup z keyup shift keyup ctrl"));
  const long opened = WaitForPictureChange(x, wid, area, before, after, 5000);
  x.shot(SnapshotFolder("app") / "xvfb_debug_panel.png");
  EXPECT_GT(opened, 5000);

  // Minimised, then a second copy: it ends at once and the window is back.
  ASSERT_TRUE(zk::test::XdoUntilOk(x.display, "windowminimize " + wid));
  EXPECT_TRUE(WaitForNoWindow(x.display, kMainWindow));
  const pid_t second = Spawn({(home / "zk2").string()}, x.env(), x.dir.path() / "second.log");
  EXPECT_EQ(WaitExit(second, kProgramEnd), 0);
  EXPECT_EQ(WaitForWindow(x.display, kMainWindow), wid);

  // Alt+F4 closes it through the window manager, as a user would.
  EXPECT_EQ(CloseWithAltF4(x, run), 0);

  const auto texts = zk::test::SystemLogTexts(home / "conf" / "zk2.fdb");
  if (texts) {
    std::string all;
    for (const auto& t : *texts) all += t + "\n";
    ASSERT_GE(texts->size(), 3u) << all;
    EXPECT_EQ(texts->front(), "Program Started") << all;
    EXPECT_NE(all.find("Device Connected\n"), std::string::npos) << all;
    EXPECT_EQ(texts->back(), "Program Closed") << all;
  }
}

// Typing a frequency into the tuner strip tunes the simulated receiver; the
// Graphs and Main tabs show its readings.
// Captions in the window (client coordinates) at its minimum size: the
// "MPX" and "Stereo Quality" tabs and the MPX tab's "MPX Power" page.
constexpr ScreenPoint kMPXTab{473, 65}, kStereoTab{697, 65}, kMPXPowerPage{160, 92};

TEST(ProgramUnderX, TunesFromTheStripAndShowsTheTabs) {
  TProgramUnderX p;
  if (!p.skip.empty()) GTEST_SKIP() << p.skip;
  ASSERT_TRUE(p.start()) << p.failure;
  auto [x, run, home, log] = p.names();

  // The window comes up centred (by its frame) at its minimum size on the
  // 1280x1024 screen: the strip's frequency entry and the tabs are at fixed
  // places on the screen.
  EXPECT_GT(TuneFromTheStrip(x, "101.7"), 500);

  // Each tab's picture is taken once the tab has replaced the one before.
  const fs::path snaps = SnapshotFolder("app");
  EXPECT_TRUE(ShowPage(x, {216, 249}));
  x.shot(snaps / "xvfb_graphs_tab.png");
  EXPECT_TRUE(ShowPage(x, {153, 249}));
  x.shot(snaps / "xvfb_main_tab.png");

  EXPECT_EQ(CloseWithAltF4(x, run), 0);
}

// The spectrum and the oscilloscope in the running program: the FFT tab's
// first marker dragged along the spectrum (it snaps to the trace, and the
// info line's "Marker1: X=" follows), then the oscilloscope tab.
TEST(ProgramUnderX, FFTMarkerDragAndOscilloscope) {
  TProgramUnderX p;
  if (!p.skip.empty()) GTEST_SKIP() << p.skip;
  ASSERT_TRUE(p.start()) << p.failure;
  auto [x, run, home, log] = p.names();
  const fs::path snaps = SnapshotFolder("app");

  // The window sits at its minimum size in the middle of the 1280x1024
  // screen, so the strip, the tabs and the chart are at fixed places on the
  // screen. First the test station is tuned.
  ASSERT_GT(TuneFromTheStrip(x, "98.5"), 500);

  const fs::path before = x.dir.path() / "page_before.png", after = x.dir.path() / "page_after.png";
  ASSERT_TRUE(ShowPage(x, {529, 239}));
  // The spectrum comes once the data have settled: the chart changes again.
  const std::string chart = "700x380+20+307";
  ASSERT_TRUE(Screenshot(x, "root", before, chart));
  const long drawn = WaitForPictureChange(x, "root", chart, before, after, 2000);
  x.shot(snaps / "xvfb_fft_tab.png");
  ASSERT_GT(drawn, 2000);

  // Marker 1 stands at 55 % of the predefined span (+25 kHz, x = 585 on the
  // screen); dragged to the right it snaps along the trace and the info
  // line's "Marker1: X=" follows.
  const std::string info = "400x16+20+269";
  ASSERT_TRUE(Screenshot(x, "root", before, info));
  ASSERT_TRUE(x.xdo(zk::test::DragCommand(585, 337, 640, 337, 2, 0.1)));
  EXPECT_GT(WaitForPictureChange(x, "root", info, before, after, 50), 50);
  x.shot(snaps / "xvfb_fft_drag.png");

  ASSERT_TRUE(ShowPage(x, {601, 239}));
  ASSERT_TRUE(Screenshot(x, "root", before, chart));
  EXPECT_GT(WaitForPictureChange(x, "root", chart, before, after, 500), 500);
  x.shot(snaps / "xvfb_scope_tab.png");

  EXPECT_EQ(CloseWithAltF4(x, run), 0);
  // Neither tab made the program print a warning.
  EXPECT_EQ(LinesWith(run.log, {"tbFFT", "tbScope", "chFFT", "chScope", "QPainter"}), "");
}

// The compact view at start shows the main readings, MPX power, MPX history
// and multipath windows of the default layout, fed live by the receiver.
TEST(ProgramUnderX, CompactViewShowsTheReadingsAndHistoryWindowsLive) {
  TProgramUnderX p;
  if (!p.skip.empty()) GTEST_SKIP() << p.skip;
  ASSERT_TRUE(p.start()) << p.failure;
  auto [x, run, home, log] = p.names();
  const fs::path before = x.dir.path() / "mini_before.png", after = x.dir.path() / "mini_after.png";
  // The strongest station of the simulated band: the strip's bars leave the
  // near silence of the start frequency for its readings.
  ASSERT_TRUE(Screenshot(x, "root", before, kStripCrop));
  EXPECT_GT(TuneFromTheStrip(x, "98.5"), 500);
  EXPECT_GT(WaitForPictureChange(x, "root", kStripCrop, before, after, 500), 500) << "Main Readings";
  // The default layout puts the windows in a row below the middle of the
  // compact view: the window is made tall enough to show them whole.
  ASSERT_TRUE(MakeTall(x, run.wid));

  // The history windows move on with the readings: the MPX history and
  // multipath plots at most every 100 ms, the MPX power text every second.
  // Twice each: the first change may still be a picture of the old frequency.
  const char* names[] = {"MPX Power", "MPX History", "Multipath"};
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(Screenshot(x, run.wid, before, kMiniCrops[i])) << names[i];
      EXPECT_GT(WaitForPictureChange(x, run.wid, kMiniCrops[i], before, after, 0), 0) << names[i];
    }
  x.shot(SnapshotFolder("mini") / "xvfb_compact_view.png");

  EXPECT_EQ(CloseWithAltF4(x, run), 0);
  // None of these windows leaves a layout or widget warning in a normal run.
  // (The paint-buffer warnings of a hidden tab's chart come without them.)
  EXPECT_EQ(LinesWith(log, {"QWidget::", "QLayout", "QObject::"}), "");
}

// A band data file as an independent writer makes it: one triangle of
// points (both curves) peaking at top, and its peak with an identity.
void WriteBandFile(const fs::path& folder, const fs::path& file, int top, const std::string& ps) {
  const fs::path py = folder / "write_band.py";
  std::ofstream(py)
      << "import struct, sys, zlib\n"
         "top, ps = int(sys.argv[2]), sys.argv[3].encode()\n"
         "recs = []\n"
         "for k in (10, 11):\n"
         "    for x in range(87500, 108001, 100):\n"
         "        recs.append((k, struct.pack('<dd', x, 60 - abs(x - top) / 250)))\n"
         "recs.append((12, struct.pack('<10fB7xQ', top, 60, top, 60, 0, 0, 0, 0, 0, 0, 0, 0)))\n"
         "recs.append((14, struct.pack('<iHB', 0xD000, 10, 1) + struct.pack('<i', len(ps)) + ps +\n"
         "             struct.pack('<iii', 0, 0, 0) + struct.pack('<i', top)))\n"
         "recs.append((15, struct.pack('<iiiid', 1, 87500, 108000, 100, 46005.5) + bytes(18)))\n"
         "body = b'BANDANALYZE4' + struct.pack('<I', len(recs))\n"
         "for k, d in recs:\n"
         "    body += struct.pack('<ii', k, len(d)) + d\n"
         "open(sys.argv[1], 'wb').write(b'BANDANALYZE4' + zlib.compress(body))\n";
  CommandOutput("python3 '" + py.string() + "' '" + file.string() + "' " + std::to_string(top) + " " + ps);
}

// "Band Comparison" opens, "Add" takes two band files typed into the open
// dialog, and both bands are drawn.
TEST(ProgramUnderX, BandComparisonShowsTwoAddedFiles) {
  TProgramUnderX p({"python3"});
  if (!p.skip.empty()) GTEST_SKIP() << p.skip;
  ASSERT_TRUE(p.ready()) << p.failure;
  auto [x, run, home, log] = p.names();
  const fs::path a = x.dir.path() / "morning.bnd", b = x.dir.path() / "evening.bnd";
  WriteBandFile(x.dir.path(), a, 94000, "MORNING");
  WriteBandFile(x.dir.path(), b, 101000, "EVENING");
  ASSERT_TRUE(fs::exists(a) && fs::exists(b));
  ASSERT_TRUE(p.start()) << p.failure;
  // On the empty channel the program starts on, the RF-level alert blinks in
  // the middle of the page: the test station, where the page holds still.
  ASSERT_GT(TuneFromTheStrip(x, "98.5"), 500);

  const std::string page = kPageCrop;
  const fs::path before = x.dir.path() / "page_before.png", after = x.dir.path() / "page_after.png";
  // The window sits where the other checks find it: "Band Comparison" is the
  // fifth tab, "Add" is below the band list at the right.
  ASSERT_TRUE(ShowPage(x, {390, 243}));
  ASSERT_TRUE(WaitForSettledPicture(x, "root", page, before));
  // "Add" of the band list opens the open dialog; both names go into its
  // file name box at once.
  const std::string dlg = ClickForWindow(
      x,
      [&] {
        return ClickMain(x, {1155, 581});
      },
      ByName("^Add$"));
  ASSERT_FALSE(dlg.empty());
  ASSERT_TRUE(TypeIntoFileDialog(x, dlg, ByName("^Add$"), "\"" + a.string() + "\" \"" + b.string() + "\""));
  ASSERT_GT(WaitForPictureChange(x, "root", page, before, after, 0), 0);
  ASSERT_TRUE(WaitForSettledPicture(x, "root", page, after));
  x.shot(SnapshotFolder("app") / "xvfb_band_compare.png");
  // Both bands are listed: the band list's rows show their colours.
  EXPECT_GT(PixelsDiffering(before, after), 1000);

  EXPECT_EQ(CloseWithAltF4(x, run), 0);
  EXPECT_EQ(LinesWith(run.log, {"QWidget"}), "");
}

// The MPX and stereo quality tabs live against the simulated receiver: each
// page is pictured once it has replaced the one before.
TEST(ProgramUnderX, ShowsTheMPXAndStereoQualityTabs) {
  TProgramUnderX p;
  if (!p.skip.empty()) GTEST_SKIP() << p.skip;
  ASSERT_TRUE(p.start()) << p.failure;
  auto [x, run, home, log] = p.names();

  // Tuned to a station of the simulated band, so the pages show a programme.
  EXPECT_GT(TuneFromTheStrip(x, "98.5"), 500);

  const fs::path snaps = SnapshotFolder("app");
  const fs::path before = x.dir.path() / "page_before.png", after = x.dir.path() / "page_after.png";
  // A tab (window coordinates of its caption), then the page once it has
  // been replaced and has changed again with new data.
  auto showTab = [&](int wx, int wy, const fs::path& shot) {
    ASSERT_TRUE(Screenshot(x, "root", before, kPageCrop));
    ASSERT_TRUE(ClickIn(x, run.wid, wx, wy));
    EXPECT_GT(WaitForPictureChange(x, "root", kPageCrop, before, after, 0), 0);
    x.shot(shot);
  };
  showTab(kMPXTab.x, kMPXTab.y, snaps / "xvfb_mpx_deviation.png");
  showTab(kMPXPowerPage.x, kMPXPowerPage.y, snaps / "xvfb_mpx_power.png");
  showTab(kStereoTab.x, kStereoTab.y, snaps / "xvfb_stereo_quality.png");

  EXPECT_EQ(CloseWithAltF4(x, run), 0);
}

// The RDS tab in the running program: the station's RDS reaches it, and
// the divider strip slides both panels with the mouse but not past the edge.
TEST(ProgramUnderX, RdsTabShowsTheStationAndItsDividerSlides) {
  TProgramUnderX p;
  if (!p.skip.empty()) GTEST_SKIP() << p.skip;
  ASSERT_TRUE(p.start()) << p.failure;
  auto [x, run, home, log] = p.names();

  // The "RDS" tab (at its place in the centred window of minimum size),
  // then the simulator's test station.
  const fs::path before = x.dir.path() / "before.png", after = x.dir.path() / "after.png";
  EXPECT_TRUE(ShowPage(x, {786, 239}));
  const std::string psCrop = "300x20+66+400";
  ASSERT_TRUE(WaitForSettledPicture(x, "root", psCrop, before));
  ASSERT_GE(TuneFromTheStrip(x, "98.5"), 0);
  // The programme service name's edit fills once the station's groups arrive.
  EXPECT_GT(WaitForPictureChange(x, "root", psCrop, before, after, 20, kProgramStart), 20);
  const fs::path snaps = SnapshotFolder("app");
  x.shot(snaps / "xvfb_rds_tab.png");

  // The RF-level alert may blink over the panels (every 500 ms, red on
  // yellow, then yellow on red) while the receiver settles on the new
  // frequency. It is gone once its place shows no yellow in two pictures
  // more than one blink apart; the group lights and the BER graph beside it
  // keep moving, so a still picture is no test.
  const std::string alertArea = "360x160+460+439";
  const fs::path alertShot = x.dir.path() / "alert.png";
  EXPECT_TRUE(WaitUntil(
      [&] {
        if (ColourPixels(x, "root", alertArea, "rgb(255,255,0)", alertShot) > 200) return false;
        std::this_thread::sleep_for(700ms);
        const long later = ColourPixels(x, "root", alertArea, "rgb(255,255,0)", alertShot);
        return later >= 0 && later <= 200;
      },
      kProgramStart, 100ms));
  // The window is too narrow for both panels: the left one fills it up to
  // the strip at its right edge (x 1248), the analysis waits beyond. 200
  // pixels to the left, in two steps: the strip's new place changes only
  // once the whole move is drawn.
  const std::string newStrip = "24x60+1048+647";
  ASSERT_TRUE(Screenshot(x, "root", before, newStrip));
  // The pointer rests away from the strip before each picture of it.
  // Each step is given time: a burst of events straight after the press can
  // reach the program only in part, with the release coming at the next move.
  ASSERT_TRUE(x.xdo(zk::test::DragCommand(1259, 607, 1059, 607, 2) + " mousemove 1000 950"));
  EXPECT_GT(WaitForPictureChange(x, "root", newStrip, before, after, 100), 100);
  ASSERT_TRUE(WaitForSettledPicture(x, "root", newStrip, before));
  // Past the left edge: refused, the strip stays where it is. The pointer
  // stays over the window: a release beyond it may reach the program only
  // with the next move, as part of a drag to wherever that move goes.
  ASSERT_TRUE(x.xdo(zk::test::DragCommand(1059, 607, 14, 607, 1) + " mousemove 1000 950"));
  ASSERT_TRUE(WaitForSettledPicture(x, "root", newStrip, after));
  EXPECT_EQ(PixelsDiffering(before, after), 0);
  x.shot(snaps / "xvfb_rds_divider.png");

  EXPECT_EQ(CloseWithAltF4(x, run), 0);
}

// The whole range as a user meets it: the menu opens the settings, the logs
// are switched on and kept, and a second start tunes to the kept frequency;
// the database shows both sessions afterwards.
TEST(ProgramUnderX, SettingsFromTheMenuAreKeptAcrossTwoSessions) {
  TProgramUnderX p({"isql-fb", "python3"});
  if (!p.skip.empty()) GTEST_SKIP() << p.skip;
  ASSERT_TRUE(p.ready()) << p.failure;
  auto [x, first, home, log] = p.names();
  const fs::path wav = x.dir.path() / "out.wav";
  const std::vector<std::string> env{"ZK_AUDIO_BACKEND=wav:" + wav.string()};
  const fs::path snaps = SnapshotFolder("layout");
  auto shot = [&](const std::string& name) { x.shot(snaps / name); };

  // Session 1.
  ASSERT_TRUE(p.start("first.log", env)) << p.failure;
  const std::string& wid = first.wid;
  const auto main = zk::test::WindowGeometry(x.display, wid);
  ASSERT_TRUE(main.has_value());
  ASSERT_GT(main->w, 0);
  // The menu bar is the top row of the client area. A menu that drops down
  // is a window of its own.
  ASSERT_TRUE(ClickIn(x, wid, 14, 10));
  ASSERT_TRUE(WaitUntil([&] { return ProgramWindows(x, first.pid) >= 2; }));
  shot("xvfb_view_menu.png");
  // Right moves along the bar to "Settings". A bar item without a menu is
  // only highlighted by the keyboard (Return does not trigger it): a click on
  // the highlighted item opens the dialog.
  ASSERT_TRUE(x.xdo("key Right"));
  ASSERT_TRUE(WaitUntil([&] { return ProgramWindows(x, first.pid) == 1; }));
  const std::string dlg = OpenSettings(x, first);
  shot("xvfb_settings_dialog.png");
  ASSERT_FALSE(dlg.empty());
  shot("xvfb_settings_opened.png");
  // "Save RDS Raw Log" and the change log beside it, kept with OK.
  ASSERT_TRUE(SwitchOnLogs(x, dlg, {kSaveRdsRawLogY, kSaveRdsChangeLogY}, snaps / "xvfb_settings_logs.png"));
  shot("xvfb_main_window.png");
  // "Exit" on the menu bar.
  ASSERT_TRUE(WaitForReadyWindow(x, wid));
  ASSERT_TRUE(ClickIn(x, wid, 179, 10));
  EXPECT_EQ(WaitExit(first.pid, kProgramEnd), 0);

  // Session 2: the program tunes to the kept frequency by itself and logs
  // it once the receiver reports that frequency, which may take a while
  // after the readings started. The same report gives the Main tab's RF
  // meter its first level: the session ends once that is lit.
  const TProgramRun second = StartProgram(x, home, x.dir.path() / "second.log", env);
  ASSERT_EQ(second.failure, "");
  ASSERT_TRUE(ClickIn(x, second.wid, 145, 75));  // the Main tab
  ASSERT_TRUE(WaitUntil(
      [&] {
        // Any level lights the red segments at the foot of the RF bar.
        return ColourPixels(x, second.wid, "60x440+2+95", "rgb(255,0,0)", x.dir.path() / "rf.png") > 0;
      },
      kProgramStart, 200ms));
  shot("xvfb_second_session.png");
  ASSERT_TRUE(WaitForReadyWindow(x, second.wid));
  ASSERT_TRUE(ClickIn(x, second.wid, 179, 10));
  EXPECT_EQ(WaitExit(second.pid, kProgramEnd), 0);

  const fs::path db = home / "conf" / "zk2.fdb";
  const auto texts = zk::test::SystemLogTexts(db);
  ASSERT_TRUE(texts.has_value());
  std::string all;
  for (const auto& t : *texts) all += t + "\n";
  std::vector<std::string> sessions;
  for (const auto& t : *texts)
    if (t == "Program Started" || t == "Program Closed") sessions.push_back(t);
  EXPECT_EQ(sessions, (std::vector<std::string>{"Program Started", "Program Closed", "Program Started",
                                                "Program Closed"}))
      << all;
  // 87000 kHz as a little-endian integer.
  const std::string change =
      zk::test::IsqlOutput(db,
                           "SET LIST ON;\nSELECT CAST(DCDATA AS VARCHAR(64) CHARACTER SET "
                           "OCTETS) AS F FROM CHANGES WHERE DCID = 257 "
                           "ORDER BY ID;\n");
  EXPECT_NE(change.find("D8530100"), std::string::npos) << change;
  // Raw RDS rows carry the tuned frequency. Groups that arrive before the
  // receiver has confirmed its tuning of a session are not logged (no
  // frequency is known for them), so no other value occurs.
  const std::string raw =
      zk::test::IsqlOutput(db,
                           "SET LIST ON;\nSELECT COUNT(*) AS N FROM RDSRAWLOG WHERE FREQ = 87000;\n"
                           "SELECT COUNT(*) AS M FROM RDSRAWLOG WHERE FREQ IS NULL OR FREQ <> 87000;\n");
  EXPECT_EQ(raw.find("N                               0\n"), std::string::npos) << raw;
  EXPECT_NE(raw.find("N  "), std::string::npos) << raw;
  EXPECT_NE(raw.find("M                               0"), std::string::npos) << raw;

  const fs::path cell = x.dir.path() / "cell.txt";
  std::ofstream(cell) << zk::test::IsqlOutput(
      db,
      "SET LIST ON;\nSET BLOBDISPLAY OFF;\nSELECT CAST(DATAB AS VARCHAR(32000) CHARACTER "
      "SET OCTETS) AS B FROM CONFIG WHERE CFGROLE = 2;\n");
  const fs::path py = x.dir.path() / "cell.py";
  std::ofstream(py) << "import re, struct, sys, zlib\n"
                       "text = open(sys.argv[1]).read()\n"
                       "m = re.search(r'^B\\s+([0-9A-Fa-f]+)', text, re.M)\n"
                       "d = zlib.decompress(bytes.fromhex(m.group(1)))\n"
                       "print('LOG_RDSRAW', struct.unpack_from('<I', d, 142)[0] & 1)\n"
                       "print('LOG_RDSCHANGE', struct.unpack_from('<I', d, 154)[0] & 1)\n";
  const std::string flags = CommandOutput("python3 '" + py.string() + "' '" + cell.string() + "'");
  EXPECT_EQ(flags, "LOG_RDSRAW 1\nLOG_RDSCHANGE 1") << flags;
}

// The firmware update as a user does it: the "Device Info" tab, "Firware
// Update" takes the receiver into its boot loader, the image (written by an
// outside writer) is chosen in the file dialog and uploaded; "Done" comes,
// and the receiver restarts with the new version.
// Places in the main window at its minimum size: the "Device Info" tab, the
// page's side column, and its buttons.
constexpr int kInfoTabX = 1149, kInfoTabY = 70;
constexpr int kInfoSideX = 1016, kInfoSideY = 85;
constexpr int kButtonX = 1136, kFWUpdateY = 208;
constexpr int kChooseX = 1068, kChooseY = 237, kUploadY = 266;

TEST(ProgramUnderX, UpdatesTheReceiversFirmwareFromTheDeviceInfoTab) {
  TProgramUnderX p({"python3"});
  if (!p.skip.empty()) GTEST_SKIP() << p.skip;
  ASSERT_TRUE(p.ready()) << p.failure;
  auto [x, run, home, log] = p.names();
  ASSERT_TRUE(zk::test::WriteFirmwareImage(x.dir.path(), "update.bin", "2.1.0 x", 100000));
  ASSERT_TRUE(p.start()) << p.failure;
  const std::string& wid = run.wid;
  const fs::path snaps = SnapshotFolder("app");

  // Places in the window at its minimum size: the tab and the buttons of the page.
  const std::string side = "240x260+" + std::to_string(kInfoSideX) + "+" + std::to_string(kInfoSideY);
  const fs::path before = x.dir.path() / "side_before.png", after = x.dir.path() / "side_after.png";
  ASSERT_TRUE(Screenshot(x, wid, before, side));
  ASSERT_TRUE(ClickIn(x, wid, kInfoTabX, kInfoTabY));
  ASSERT_GT(WaitForPictureChange(x, wid, side, before, after, 0), 0);
  ASSERT_TRUE(WaitForSettledPicture(x, wid, side, before));
  const fs::path appSide = x.dir.path() / "side_app.png";
  fs::copy_file(before, appSide);
  x.shot(snaps / "xvfb_info_tab.png");
  // "Firware Update": the receiver restarts in its boot loader and the firmware group shows.
  ASSERT_TRUE(ClickIn(x, wid, kButtonX, kFWUpdateY));
  ASSERT_GT(WaitForPictureChange(x, wid, side, before, after, 0), 0);
  ASSERT_TRUE(WaitForSettledPicture(x, wid, side, before));
  x.shot(snaps / "xvfb_info_bootloader.png");
  // "Choose File": Qt's own dialog takes the path typed into its name field.
  const std::string dlg = ClickForWindow(
      x, [&] { return ClickIn(x, wid, kChooseX, kChooseY); }, ByName("^Open$"));
  ASSERT_FALSE(dlg.empty());
  ASSERT_TRUE(TypeIntoFileDialog(x, dlg, ByName("^Open$"), (x.dir.path() / "update.bin").string()));
  ASSERT_TRUE(WaitForReadyWindow(x, wid));
  ASSERT_TRUE(WaitForSettledPicture(x, wid, side, before));
  // "Upload": a newer version is not asked about; "Done" comes when the last part is programmed.
  ASSERT_TRUE(ClickIn(x, wid, kChooseX, kUploadY));
  const std::string done = WaitForWindow(x.display, ByName("^Info$"), 120s);
  ASSERT_FALSE(done.empty());
  x.shot(snaps / "xvfb_info_done.png");
  ASSERT_TRUE(WaitForReadyWindow(x, done));
  ASSERT_TRUE(x.xdo("key Return"));
  ASSERT_TRUE(WaitForNoWindow(x.display, ByName("^Info$")));
  // Back in its application the receiver reports the new version: the side
  // column looks as it did before the update.
  ASSERT_TRUE(WaitForReadyWindow(x, wid));
  EXPECT_TRUE(
      WaitUntil([&] { return Screenshot(x, wid, after, side, 5s) && PixelsDiffering(after, appSide) == 0; },
                kProgramStart, 200ms));
  x.shot(snaps / "xvfb_info_updated.png");

  EXPECT_EQ(CloseWithAltF4(x, run), 0);
  const auto texts = zk::test::SystemLogTexts(home / "conf" / "zk2.fdb");
  ASSERT_TRUE(texts.has_value());
  std::string all;
  for (const auto& t : *texts) all += t + "\n";
  EXPECT_NE(all.find("Open File \"update.bin\" :2.1.0 x\n"), std::string::npos) << all;
  EXPECT_NE(all.find("Start Upload Firmware :2.1.0 x\n"), std::string::npos) << all;
  EXPECT_NE(all.find("FW Upload Finished\n"), std::string::npos) << all;
  EXPECT_NE(all.find("Device FW: 2.1.0 x\n"), std::string::npos) << all;
}

// A normal run, ended as the desktop ends it: the charts on hidden pages
// stay quiet, and Qt prints no warning. A chart that paints while hidden
// or without a size warns with each update of its data, many times a
// second from the first one on: a quarter of a minute of live readings
// shows it as surely as the minute the check once ran.
TEST(ProgramUnderX, RunsAMinuteWithoutAQtWarning) {
  TProgramUnderX p;
  if (!p.skip.empty()) GTEST_SKIP() << p.skip;
  ASSERT_TRUE(p.start("run.log", {kQtMessagePattern})) << p.failure;
  auto [x, run, home, log] = p.names();
  // Fifteen seconds more of the session, as its clock in the status bar
  // counts them: every view is fed at least once a second meanwhile.
  ASSERT_TRUE(WaitForLiveReceiver(x, run.wid, 15));
  EXPECT_EQ(EndWithSigterm(run), 0);
  EXPECT_EQ(QtWarnings(log), "");
  ASSERT_TRUE(WaitForNoWindow(x.display, kMainWindow));
}

// A drive test often ends in a power cut: killed without a word, the program
// starts again on the station it was measuring, not on the one of its last
// clean exit. The strip's display is compared by its digits only (its
// indicators follow the signal).
TEST(ProgramUnderX, AfterAKillItStartsOnTheStationItWasMeasuring) {
  TProgramUnderX p;
  if (!p.skip.empty()) GTEST_SKIP() << p.skip;
  ASSERT_TRUE(p.start("first.log")) << p.failure;
  auto [x, run, home, log] = p.names();
  const std::string digits = "138x40+42+789";
  const fs::path lcd = x.dir.path() / "lcd.png", tuned = x.dir.path() / "digits_tuned.png";
  const fs::path again = x.dir.path() / "digits_again.png", pi = x.dir.path() / "pi.png";
  ASSERT_GT(TuneFromTheStrip(x, "98.5"), 500);
  ASSERT_TRUE(WaitForLitLcd(x, lcd, kProgramStart));
  ASSERT_TRUE(WaitForSettledPicture(x, "root", digits, tuned, 10s));
  // The PI shows once the receiver has confirmed the tune.
  ASSERT_TRUE(WaitForPI(x, run.wid, pi));

  ::kill(run.pid, SIGKILL);
  ASSERT_EQ(WaitExit(run.pid, kProgramEnd), 128 + SIGKILL);
  ASSERT_TRUE(WaitForNoWindow(x.display, kMainWindow));

  run = StartProgram(x, home, x.dir.path() / "again.log");
  ASSERT_EQ(run.failure, "");
  const bool same = WaitUntil(
      [&] {
        return WaitForLitLcd(x, lcd, 5s) && WaitForSettledPicture(x, "root", digits, again, 10s) &&
               PixelsDiffering(tuned, again) == 0;
      },
      30s, 100ms);
  x.shot(SnapshotFolder("app") / "xvfb_start_after_kill.png");
  EXPECT_TRUE(same) << "the display shows another frequency than 98.50";
  EXPECT_EQ(CloseWithAltF4(x, run), 0);
}

// Where the user put the window is where it comes back, however the
// program was closed: through the window manager (Alt+F4) or by SIGTERM (a
// logout). Each restart is compared with the place before it, so a window
// creeping by its frame at every start fails.
TEST(ProgramUnderX, KeepsTheWindowsPlaceAcrossRestarts) {
  TProgramUnderX p;
  if (!p.skip.empty()) GTEST_SKIP() << p.skip;
  ASSERT_TRUE(p.start("first.log")) << p.failure;
  auto [x, run, home, log] = p.names();
  const auto initial = zk::test::WaitForSettledGeometry(x.display, run.wid);
  ASSERT_TRUE(initial);
  // A place where the whole window stays on the screen: one whose title bar
  // runs off the screen comes back with it on the screen.
  ASSERT_TRUE(zk::test::XdoUntilOk(x.display, "windowmove " + run.wid + " 12 300"));
  // Read back as the same tool reads it after each start (xdotool counts
  // the frame in; what matters is that the readings agree).
  std::optional<zk::test::XBox> placed;
  ASSERT_TRUE(WaitUntil(
      [&] {
        placed = zk::test::WaitForSettledGeometry(x.display, run.wid);
        return placed && placed->x != initial->x && placed->y != initial->y;
      },
      kProgramStart, 200ms));

  for (const char* how : {"Alt+F4", "SIGTERM", "Alt+F4"}) {
    SCOPED_TRACE(how);
    ASSERT_EQ(std::string(how) == "SIGTERM" ? EndWithSigterm(run) : CloseWithAltF4(x, run), 0);
    ASSERT_TRUE(WaitForNoWindow(x.display, kMainWindow));
    run = StartProgram(x, home, x.dir.path() / "again.log");
    ASSERT_EQ(run.failure, "");
    const auto again = zk::test::WaitForSettledGeometry(x.display, run.wid);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->x, placed->x);
    EXPECT_EQ(again->y, placed->y);
    EXPECT_EQ(again->w, placed->w);
    EXPECT_EQ(again->h, placed->h);
  }
  EXPECT_EQ(EndWithSigterm(run), 0);
}

}  // namespace
