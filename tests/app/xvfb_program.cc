// The program under a real X server with a window manager: the access code
// typed with xdotool opens the debug panel, a second copy brings the
// minimised window back, and Alt+F4 ends it with exit code 0 and the session
// in the system log. Skipped where Xvfb, openbox or xdotool is missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "support/x_window.h"
#include "system_log_reader.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool OnPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& log) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::freopen(log.c_str(), "w", stderr);
    std::freopen("/dev/null", "w", stdout);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

int WaitExit(pid_t pid, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(20ms);
  }
  ::kill(-pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

std::string CommandOutput(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

using zk::test::ActivateWindow;
using zk::test::ByName;
using zk::test::ByPid;
using zk::test::Screenshot;
using zk::test::ViewableWindows;
using zk::test::WaitForNoWindow;
using zk::test::WaitForPictureChange;
using zk::test::WaitForWindow;
using zk::test::WaitUntil;

// The program creates its database and starts its receiver before the main
// window shows; on a machine whose every core is busy that takes a while.
constexpr auto kProgramStart = 90s;
constexpr auto kProgramEnd = 60s;
// The main window, and not the settings dialog whose title ends the same.
const zk::test::XSearch kMainWindow = ByName("^Zentrik 2 - ");
const zk::test::XSearch kSettingsDialog = ByName("^Settings");

struct XServer {
  zk::test::TempDir dir;
  zk::test::XDisplay display;
  pid_t xvfb = -1, wm = -1;
  bool managed = false;  // the window manager runs

  XServer() {
    // Other X servers come and go on a shared machine: a server whose
    // window manager never comes up is replaced by a fresh one.
    for (int attempt = 0; attempt < 3 && !managed; ++attempt) {
      stop();
      start();
    }
  }
  ~XServer() { stop(); }
  void start() {
    // Xvfb writes the display number it chose to the pipe given by -displayfd.
    int fds[2];
    if (::pipe(fds) != 0) return;
    xvfb = ::fork();
    if (xvfb == 0) {
      ::close(fds[0]);
      ::setpgid(0, 0);
      std::freopen("/dev/null", "w", stderr);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // The number and its line end come in two writes: closing the pipe
    // between them would end the server with SIGPIPE, and a later server of
    // someone else could take over its number.
    std::string number;
    char c = 0;
    while (number.size() < 16 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (c != '\n' || number.empty()) return;
    display.name = ":" + number;
    wm = Spawn({"openbox", "--sm-disable"}, {"DISPLAY=" + display.name}, dir.path() / "openbox.log");
    // Windows mapped before it manages the screen would stay where the
    // program put them, undecorated: the checks click at fixed places.
    managed = zk::test::WaitForWindowManager(display, 20s);
  }
  void stop() {
    if (wm > 0) {
      ::kill(-wm, SIGTERM);
      WaitExit(wm, 3s);
    }
    if (xvfb > 0) {
      ::kill(-xvfb, SIGTERM);
      WaitExit(xvfb, 3s);
    }
    wm = xvfb = -1;
    display.name.clear();
  }
  bool ready() const { return !display.name.empty() && managed; }
  // What the window manager said, for a check that found none.
  std::string wmLog() const {
    std::ifstream in(dir.path() / "openbox.log");
    return "display " + display.name + ", openbox said: " +
           std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // An xdotool command that names no window (keys go to the active one,
  // the pointer moves on the screen).
  bool xdo(const std::string& args) const { return zk::test::XRun(display, "xdotool " + args).ok(); }
  // A picture of the whole screen for people to look at.
  bool shot(const fs::path& png) const { return Screenshot(display, "root", png); }
};

// A fresh folder holding a copy of the program: its database goes beside it.
fs::path FreshProgramFolder(const XServer& x) {
  const fs::path home = x.dir.path() / "zk";
  fs::create_directories(home);
  fs::copy_file(fs::path(ZK_BINARY_DIR) / "app" / "zk2", home / "zk2");
  return home;
}

// The program's environment on the X server, with a private runtime folder
// (its single-instance socket lives there).
std::vector<std::string> ProgramEnv(const XServer& x) {
  const fs::path runtime = x.dir.path() / "runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  return {"DISPLAY=" + x.display.name, "XDG_RUNTIME_DIR=" + runtime.string(), "QT_QPA_PLATFORM=xcb"};
}

// Until the session clock in the status bar has moved on twice: the window
// is drawn, the receiver is connected and its readings reach the views. The
// first change may only be the window's first picture.
bool WaitForLiveReceiver(const XServer& x, const std::string& wid) {
  // The clock's place in the window at its minimum size.
  const std::string clock = "72x18+696+668";
  const fs::path last = x.dir.path() / "clock_last.png", now = x.dir.path() / "clock_now.png";
  if (!Screenshot(x.display, wid, last, clock)) return false;
  int changes = 0;
  return WaitUntil(
      [&] {
        if (!Screenshot(x.display, wid, now, clock, 5s)) return false;
        if (zk::test::PixelsDiffering(last, now) != 0) {
          ++changes;
          fs::copy_file(now, last, fs::copy_options::overwrite_existing);
        }
        return changes >= 2;
      },
      kProgramStart, 200ms);
}

// Clicks at a place in the window (its client area) once the window is
// there to take it.
bool ClickIn(const XServer& x, const std::string& wid, int wx, int wy) {
  return zk::test::XdoUntilOk(x.display, "mousemove --window " + wid + " " + std::to_string(wx) + " " +
                                             std::to_string(wy) + " click 1");
}

TEST(ProgramUnderX, AccessCodeSecondCopyAndAltF4) {
  for (const char* tool : {"Xvfb", "openbox", "xdotool", "import", "compare"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  XServer x;
  ASSERT_TRUE(x.ready()) << x.wmLog();

  const fs::path home = FreshProgramFolder(x);
  const std::vector<std::string> env = ProgramEnv(x);
  const pid_t first = Spawn({(home / "zk2").string()}, env, x.dir.path() / "first.log");
  // The splash comes and goes while the main window appears.
  const std::string wid = WaitForWindow(x.display, kMainWindow, kProgramStart);
  ASSERT_FALSE(wid.empty());
  ASSERT_TRUE(WaitForLiveReceiver(x, wid));

  // Ctrl, Shift, Z, K held down in that order open the debug panel.
  ASSERT_TRUE(ActivateWindow(x.display, wid));
  const std::string area = "500x300+20+60";
  const fs::path before = x.dir.path() / "before.png", after = x.dir.path() / "after.png";
  ASSERT_TRUE(Screenshot(x.display, wid, before, area));
  ASSERT_TRUE(x.xdo("keydown ctrl keydown shift keydown z keydown k keyup k keyup z keyup shift keyup ctrl"));
  const long opened = WaitForPictureChange(x.display, wid, area, before, after, 5000);
  x.shot(fs::path(ZK_BINARY_DIR) / "snapshots" / "app" / "xvfb_debug_panel.png");
  EXPECT_GT(opened, 5000);

  // Minimised, then a second copy: it ends at once and the window is back.
  ASSERT_TRUE(zk::test::XdoUntilOk(x.display, "windowminimize " + wid));
  EXPECT_TRUE(WaitForNoWindow(x.display, kMainWindow));
  const pid_t second = Spawn({(home / "zk2").string()}, env, x.dir.path() / "second.log");
  EXPECT_EQ(WaitExit(second, kProgramEnd), 0);
  EXPECT_EQ(WaitForWindow(x.display, kMainWindow), wid);

  // Alt+F4 closes it through the window manager, as a user would.
  ASSERT_TRUE(ActivateWindow(x.display, wid));
  ASSERT_TRUE(x.xdo("key --clearmodifiers alt+F4"));
  EXPECT_EQ(WaitExit(first, kProgramEnd), 0);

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
TEST(ProgramUnderX, TunesFromTheStripAndShowsTheTabs) {
  for (const char* tool : {"Xvfb", "openbox", "xdotool", "import", "compare"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  XServer x;
  ASSERT_TRUE(x.ready()) << x.wmLog();
  const fs::path home = FreshProgramFolder(x);
  const std::vector<std::string> env = ProgramEnv(x);
  const pid_t zk = Spawn({(home / "zk2").string()}, env, x.dir.path() / "zk.log");
  const std::string wid = WaitForWindow(x.display, kMainWindow, kProgramStart);
  ASSERT_FALSE(wid.empty());
  ASSERT_TRUE(WaitForLiveReceiver(x, wid));
  ASSERT_TRUE(ActivateWindow(x.display, wid));

  // The window manager centres the window at its minimum size on the
  // 1280x1024 screen: the strip's frequency entry and the tabs are at fixed
  // places on the screen.
  // The strip's display shows the frequency the receiver reports in its
  // signal-quality records: it changes only once the receiver has tuned.
  const fs::path lcdBefore = x.dir.path() / "lcd_before.png", lcdAfter = x.dir.path() / "lcd_after.png";
  const std::string lcdCrop = "170x50+40+775";
  ASSERT_TRUE(Screenshot(x.display, "root", lcdBefore, lcdCrop));
  // Three clicks select the entry's text; typing starts once the selection
  // shows, so no key reaches the entry before it has the focus.
  const std::string entryCrop = "70x24+244+779";
  const fs::path entryBefore = x.dir.path() / "entry_before.png",
                 entryAfter = x.dir.path() / "entry_after.png";
  ASSERT_TRUE(Screenshot(x.display, "root", entryBefore, entryCrop));
  ASSERT_TRUE(x.xdo("mousemove 275 790 click --repeat 3 1"));
  ASSERT_GT(WaitForPictureChange(x.display, "root", entryCrop, entryBefore, entryAfter, 0), 0);
  ASSERT_TRUE(x.xdo("key ctrl+a"));
  ASSERT_TRUE(x.xdo("type --delay 40 101.7"));
  ASSERT_TRUE(x.xdo("key Return"));
  EXPECT_GT(WaitForPictureChange(x.display, "root", lcdCrop, lcdBefore, lcdAfter, 500), 500);

  // Each tab's picture is taken once the tab has replaced the one before.
  const fs::path snaps = fs::path(ZK_BINARY_DIR) / "snapshots" / "app";
  fs::create_directories(snaps);
  const std::string page = "1240x480+20+260";
  const fs::path pageBefore = x.dir.path() / "page_before.png", pageAfter = x.dir.path() / "page_after.png";
  ASSERT_TRUE(Screenshot(x.display, "root", pageBefore, page));
  ASSERT_TRUE(x.xdo("mousemove 216 242 click 1"));
  EXPECT_GT(WaitForPictureChange(x.display, "root", page, pageBefore, pageAfter, 0), 0);
  x.shot(snaps / "xvfb_graphs_tab.png");
  ASSERT_TRUE(Screenshot(x.display, "root", pageBefore, page));
  ASSERT_TRUE(x.xdo("mousemove 153 242 click 1"));
  EXPECT_GT(WaitForPictureChange(x.display, "root", page, pageBefore, pageAfter, 0), 0);
  x.shot(snaps / "xvfb_main_tab.png");

  ASSERT_TRUE(ActivateWindow(x.display, wid));
  ASSERT_TRUE(x.xdo("key --clearmodifiers alt+F4"));
  EXPECT_EQ(WaitExit(zk, kProgramEnd), 0);
}

// The RDS tab in the running program: the station's RDS reaches it, and
// the divider strip slides both panels with the mouse but not past the edge.
TEST(ProgramUnderX, RdsTabShowsTheStationAndItsDividerSlides) {
  for (const char* tool : {"Xvfb", "openbox", "xdotool", "import", "compare"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  XServer x;
  ASSERT_TRUE(x.ready()) << x.wmLog();
  const fs::path home = FreshProgramFolder(x);
  const pid_t zk = Spawn({(home / "zk2").string()}, ProgramEnv(x), x.dir.path() / "zk.log");
  const std::string wid = WaitForWindow(x.display, kMainWindow, kProgramStart);
  ASSERT_FALSE(wid.empty());
  ASSERT_TRUE(WaitForLiveReceiver(x, wid));
  ASSERT_TRUE(ActivateWindow(x.display, wid));

  // The "RDS" tab (at its place in the centred window of minimum size),
  // then the simulator's test station.
  const std::string page = "1240x480+20+260";
  const fs::path before = x.dir.path() / "before.png", after = x.dir.path() / "after.png";
  ASSERT_TRUE(Screenshot(x.display, "root", before, page));
  ASSERT_TRUE(x.xdo("mousemove 786 232 click 1"));
  EXPECT_GT(WaitForPictureChange(x.display, "root", page, before, after, 0), 0);
  const std::string psCrop = "300x20+66+393";
  ASSERT_TRUE(WaitForSettledPicture(x.display, "root", psCrop, before));
  const std::string entryCrop = "70x24+244+779";
  const fs::path entryBefore = x.dir.path() / "entry_before.png",
                 entryAfter = x.dir.path() / "entry_after.png";
  ASSERT_TRUE(Screenshot(x.display, "root", entryBefore, entryCrop));
  ASSERT_TRUE(x.xdo("mousemove 275 790 click --repeat 3 1"));
  ASSERT_GT(WaitForPictureChange(x.display, "root", entryCrop, entryBefore, entryAfter, 0), 0);
  ASSERT_TRUE(x.xdo("key ctrl+a"));
  ASSERT_TRUE(x.xdo("type --delay 40 98.5"));
  ASSERT_TRUE(x.xdo("key Return"));
  // The programme service name's edit fills once the station's groups arrive.
  EXPECT_GT(WaitForPictureChange(x.display, "root", psCrop, before, after, 20, kProgramStart), 20);
  const fs::path snaps = fs::path(ZK_BINARY_DIR) / "snapshots" / "app";
  fs::create_directories(snaps);
  x.shot(snaps / "xvfb_rds_tab.png");

  // The RF-level alert may blink over the panels (every 500 ms) while the
  // receiver settles on the new frequency: it is gone once this part of the
  // tab has stood still for three of its ticks.
  const std::string alertArea = "380x320+440+420";
  EXPECT_TRUE(WaitUntil(
      [&] {
        if (!Screenshot(x.display, "root", before, alertArea)) return false;
        std::this_thread::sleep_for(1500ms);
        return Screenshot(x.display, "root", after, alertArea) &&
               zk::test::PixelsDiffering(before, after) == 0;
      },
      kProgramStart, 100ms));
  // 200 pixels to the left, in two steps: the strip's new place changes only
  // once the whole move is drawn.
  const std::string newStrip = "24x60+578+640";
  ASSERT_TRUE(Screenshot(x.display, "root", before, newStrip));
  // The pointer rests away from the strip before each picture of it.
  ASSERT_TRUE(x.xdo(
      "mousemove 789 600 mousedown 1 mousemove 689 600 mousemove 589 600 mouseup 1 mousemove 1000 950"));
  EXPECT_GT(WaitForPictureChange(x.display, "root", newStrip, before, after, 100), 100);
  ASSERT_TRUE(WaitForSettledPicture(x.display, "root", newStrip, before));
  // Past the left edge: refused, the strip stays where it is.
  ASSERT_TRUE(x.xdo("mousemove 589 600 mousedown 1 mousemove 2 600 mouseup 1 mousemove 1000 950"));
  ASSERT_TRUE(WaitForSettledPicture(x.display, "root", newStrip, after));
  EXPECT_EQ(zk::test::PixelsDiffering(before, after), 0);
  x.shot(snaps / "xvfb_rds_divider.png");

  ASSERT_TRUE(ActivateWindow(x.display, wid));
  ASSERT_TRUE(x.xdo("key --clearmodifiers alt+F4"));
  EXPECT_EQ(WaitExit(zk, kProgramEnd), 0);
}

// The database read back with the engine's own tool: one line per row.
std::string ProgramIsql(const fs::path& db, const std::string& sql) {
  const fs::path script = db.parent_path() / "query.sql";
  std::ofstream(script) << sql;
  return CommandOutput("isql-fb -user SYSDBA -q -i '" + script.string() + "' '" + db.string() + "' 2>&1");
}

// The whole range as a user meets it: the menu opens the settings, the logs
// are switched on and kept, and a second start tunes to the kept frequency;
// the database shows both sessions afterwards.
TEST(ProgramUnderX, SettingsFromTheMenuAreKeptAcrossTwoSessions) {
  for (const char* tool : {"Xvfb", "openbox", "xdotool", "import", "compare", "isql-fb", "python3"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  XServer x;
  ASSERT_TRUE(x.ready()) << x.wmLog();
  const fs::path home = FreshProgramFolder(x);
  const fs::path wav = x.dir.path() / "out.wav";
  std::vector<std::string> env = ProgramEnv(x);
  env.push_back("ZK_AUDIO_BACKEND=wav:" + wav.string());
  const fs::path snaps = fs::path(ZK_BINARY_DIR) / "snapshots" / "layout";
  fs::create_directories(snaps);
  auto shot = [&](const std::string& name) { x.shot(snaps / name); };

  // Session 1.
  const pid_t first = Spawn({(home / "zk2").string()}, env, x.dir.path() / "first.log");
  std::string wid = WaitForWindow(x.display, kMainWindow, kProgramStart);
  ASSERT_FALSE(wid.empty());
  ASSERT_TRUE(WaitForLiveReceiver(x, wid));
  ASSERT_TRUE(ActivateWindow(x.display, wid));
  const auto main = zk::test::WindowGeometry(x.display, wid);
  ASSERT_TRUE(main.has_value());
  ASSERT_GT(main->w, 0);
  // The menu bar is the top row of the client area. A menu that drops down
  // is a window of its own.
  const auto programWindows = [&](pid_t pid) { return ViewableWindows(x.display, ByPid(pid)).size(); };
  ASSERT_TRUE(ClickIn(x, wid, 14, 10));
  ASSERT_TRUE(WaitUntil([&] { return programWindows(first) >= 2; }));
  shot("xvfb_view_menu.png");
  // Right moves along the bar to "Settings". A bar item without a menu is
  // only highlighted by the keyboard (Return does not trigger it): a click on
  // the highlighted item opens the dialog.
  ASSERT_TRUE(x.xdo("key Right"));
  ASSERT_TRUE(WaitUntil([&] { return programWindows(first) == 1; }));
  ASSERT_TRUE(ClickIn(x, wid, 79, 10));
  const std::string dlg = WaitForWindow(x.display, kSettingsDialog);
  shot("xvfb_settings_dialog.png");
  ASSERT_FALSE(dlg.empty());
  // Clicks go to places in the dialog: only once the window manager has put
  // it where it stays.
  ASSERT_TRUE(zk::test::WaitForSettledGeometry(x.display, dlg).has_value());
  ASSERT_TRUE(ActivateWindow(x.display, dlg));
  const fs::path dlgBefore = x.dir.path() / "dialog_before.png", dlgAfter = x.dir.path() / "dialog_after.png";
  ASSERT_TRUE(zk::test::WaitForSettledPicture(x.display, dlg, "", dlgBefore));
  shot("xvfb_settings_opened.png");
  // The page list on the left goes to "Logs"; its boxes are clicked once the
  // page shows.
  ASSERT_TRUE(ClickIn(x, dlg, 20, 138));
  ASSERT_GT(WaitForPictureChange(x.display, dlg, "", dlgBefore, dlgAfter, 0), 0);
  ASSERT_TRUE(zk::test::WaitForSettledPicture(x.display, dlg, "", dlgBefore));
  ASSERT_TRUE(ClickIn(x, dlg, 170, 49));
  ASSERT_TRUE(ClickIn(x, dlg, 170, 131));
  ASSERT_GT(WaitForPictureChange(x.display, dlg, "", dlgBefore, dlgAfter, 0), 0);
  ASSERT_TRUE(zk::test::WaitForSettledPicture(x.display, dlg, "", dlgAfter));
  shot("xvfb_settings_logs.png");
  ASSERT_TRUE(ClickIn(x, dlg, 795, 596));
  ASSERT_TRUE(WaitForNoWindow(x.display, kSettingsDialog));
  shot("xvfb_main_window.png");
  // "Exit" on the menu bar.
  ASSERT_TRUE(ActivateWindow(x.display, wid));
  ASSERT_TRUE(ClickIn(x, wid, 179, 10));
  EXPECT_EQ(WaitExit(first, kProgramEnd), 0);

  // Session 2: the program tunes to the kept frequency by itself and logs
  // it once the receiver reports that frequency, which may take a while
  // after the readings started. The same report gives the Main tab's RF
  // meter its first level: the session ends once that is lit.
  const pid_t second = Spawn({(home / "zk2").string()}, env, x.dir.path() / "second.log");
  wid = WaitForWindow(x.display, kMainWindow, kProgramStart);
  ASSERT_FALSE(wid.empty());
  ASSERT_TRUE(WaitForLiveReceiver(x, wid));
  ASSERT_TRUE(ActivateWindow(x.display, wid));
  ASSERT_TRUE(ClickIn(x, wid, 145, 75));  // the Main tab
  ASSERT_TRUE(WaitUntil(
      [&] {
        // Any level lights the red segments at the foot of the RF bar.
        return zk::test::ColourPixels(x.display, wid, "60x440+2+95", "rgb(255,0,0)",
                                      x.dir.path() / "rf.png") > 0;
      },
      kProgramStart, 200ms));
  shot("xvfb_second_session.png");
  ASSERT_TRUE(ActivateWindow(x.display, wid));
  ASSERT_TRUE(ClickIn(x, wid, 179, 10));
  EXPECT_EQ(WaitExit(second, kProgramEnd), 0);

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
  const std::string change = ProgramIsql(db,
                                         "SET LIST ON;\nSELECT CAST(DCDATA AS VARCHAR(64) CHARACTER SET "
                                         "OCTETS) AS F FROM CHANGES WHERE DCID = 257 "
                                         "ORDER BY ID;\n");
  EXPECT_NE(change.find("D8530100"), std::string::npos) << change;
  // Raw RDS rows carry the tuned frequency. Groups that arrive before the
  // receiver's first signal-quality record of a session are written with
  // frequency 0 (no frequency known yet), so only those two values occur.
  const std::string raw = ProgramIsql(
      db,
      "SET LIST ON;\nSELECT COUNT(*) AS N FROM RDSRAWLOG WHERE FREQ = 87000;\n"
      "SELECT COUNT(*) AS M FROM RDSRAWLOG WHERE FREQ IS NULL OR (FREQ <> 87000 AND FREQ <> 0);\n");
  EXPECT_EQ(raw.find("N                               0\n"), std::string::npos) << raw;
  EXPECT_NE(raw.find("N  "), std::string::npos) << raw;
  EXPECT_NE(raw.find("M                               0"), std::string::npos) << raw;

  const fs::path cell = x.dir.path() / "cell.txt";
  std::ofstream(cell) << ProgramIsql(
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

}  // namespace
