// The RDS tab's statistics, replay and continuity analysis in the running
// program: "Save RDS Raw Log" switched on in the settings, the live group
// statistics of the simulated station, then the stored groups replayed from
// "DB" and analysed. Skipped where Xvfb, openbox or xdotool is missing.
// The start-up helpers are those of xvfb_program.cc.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "support/x_window.h"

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

using zk::test::ActivateWindow;
using zk::test::ByName;
using zk::test::ByPid;
using zk::test::Screenshot;
using zk::test::ViewableWindows;
using zk::test::WaitForNoWindow;
using zk::test::WaitForPictureChange;
using zk::test::WaitForSettledPicture;
using zk::test::WaitForWindow;
using zk::test::WaitUntil;

// The RDS tab's top left corner on the screen while the main window has its minimum size.
constexpr int kTabX = 12, kTabY = 245;

// The program creates its database and starts its receiver before the main
// window shows; on a machine whose every core is busy that takes a while.
constexpr auto kProgramStart = 90s;
constexpr auto kProgramEnd = 60s;
// The plots of the MPX power, MPX history and multipath windows in the main
// window at 1270 x 1000 (the default layout's row), and the bars of the main
// readings window on the screen while the main window has its minimum size.
const std::string kMiniCrops[] = {"230x120+505+428", "230x110+760+445", "230x110+1010+445"};
const std::string kStripCrop = "230x100+20+625";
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

TEST(ProgramUnderX, RdsStatisticsReplayFromTheDatabaseAndAnalysis) {
  for (const char* tool : {"Xvfb", "openbox", "xdotool", "import", "compare"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  XServer x;
  ASSERT_TRUE(x.ready()) << x.wmLog();
  const fs::path home = FreshProgramFolder(x);
  std::vector<std::string> env = ProgramEnv(x);
  env.push_back("QT_MESSAGE_PATTERN=[qt %{type}] %{message}");
  const fs::path log = x.dir.path() / "zk.log";
  const pid_t zk = Spawn({(home / "zk2").string()}, env, log);
  const std::string wid = WaitForWindow(x.display, kMainWindow, kProgramStart);
  ASSERT_FALSE(wid.empty());
  ASSERT_TRUE(WaitForLiveReceiver(x, wid));
  ASSERT_TRUE(ActivateWindow(x.display, wid));
  const fs::path snaps = fs::path(ZK_BINARY_DIR) / "snapshots" / "app";
  fs::create_directories(snaps);

  // Settings -> "Logs" -> "Save RDS Raw Log" (and the change log beside it).
  const auto programWindows = [&] { return ViewableWindows(x.display, ByPid(zk)).size(); };
  ASSERT_TRUE(ClickIn(x, wid, 14, 10));
  ASSERT_TRUE(WaitUntil([&] { return programWindows() >= 2; }));
  ASSERT_TRUE(x.xdo("key Right"));
  ASSERT_TRUE(WaitUntil([&] { return programWindows() == 1; }));
  ASSERT_TRUE(ClickIn(x, wid, 79, 10));
  const std::string dlg = WaitForWindow(x.display, kSettingsDialog);
  ASSERT_FALSE(dlg.empty());
  ASSERT_TRUE(zk::test::WaitForSettledGeometry(x.display, dlg).has_value());
  ASSERT_TRUE(ActivateWindow(x.display, dlg));
  const fs::path dlgBefore = x.dir.path() / "dialog_before.png", dlgAfter = x.dir.path() / "dialog_after.png";
  ASSERT_TRUE(zk::test::WaitForSettledPicture(x.display, dlg, "", dlgBefore));
  ASSERT_TRUE(ClickIn(x, dlg, 20, 138));
  ASSERT_GT(WaitForPictureChange(x.display, dlg, "", dlgBefore, dlgAfter, 0), 0);
  ASSERT_TRUE(zk::test::WaitForSettledPicture(x.display, dlg, "", dlgBefore));
  ASSERT_TRUE(ClickIn(x, dlg, 170, 49));
  ASSERT_TRUE(ClickIn(x, dlg, 170, 131));
  ASSERT_GT(WaitForPictureChange(x.display, dlg, "", dlgBefore, dlgAfter, 0), 0);
  ASSERT_TRUE(zk::test::WaitForSettledPicture(x.display, dlg, "", dlgAfter));
  ASSERT_TRUE(ClickIn(x, dlg, 795, 596));
  ASSERT_TRUE(WaitForNoWindow(x.display, kSettingsDialog));
  ASSERT_TRUE(ActivateWindow(x.display, wid));

  // The "RDS" tab: the group counts of the analysis panel fill live.
  const std::string page = "1240x480+20+260";
  const fs::path before = x.dir.path() / "before.png", after = x.dir.path() / "after.png";
  ASSERT_TRUE(Screenshot(x.display, "root", before, page));
  ASSERT_TRUE(x.xdo("mousemove 786 232 click 1"));
  EXPECT_GT(WaitForPictureChange(x.display, "root", page, before, after, 0), 0);
  const std::string counts = "200x280+" + std::to_string(kTabX + 840) + "+" + std::to_string(kTabY + 60);
  ASSERT_TRUE(Screenshot(x.display, "root", before, counts));
  // The simulator's station, typed into the strip's frequency entry.
  const std::string entryCrop = "70x24+244+779";
  const fs::path entryBefore = x.dir.path() / "entry_before.png",
                 entryAfter = x.dir.path() / "entry_after.png";
  ASSERT_TRUE(Screenshot(x.display, "root", entryBefore, entryCrop));
  ASSERT_TRUE(x.xdo("mousemove 275 790 click --repeat 3 1"));
  ASSERT_GT(WaitForPictureChange(x.display, "root", entryCrop, entryBefore, entryAfter, 0), 0);
  ASSERT_TRUE(x.xdo("key ctrl+a"));
  ASSERT_TRUE(x.xdo("type --delay 40 98.5"));
  ASSERT_TRUE(x.xdo("key Return"));
  EXPECT_GT(WaitForPictureChange(x.display, "root", counts, before, after, 50, kProgramStart), 50);
  // Some seconds of groups go to the database meanwhile.
  std::this_thread::sleep_for(5s);
  x.shot(snaps / "xvfb_rds_stats_live.png");

  // "DB": the stored groups, the first one shown.
  const std::string replay = "370x230+" + std::to_string(kTabX + 380) + "+" + std::to_string(kTabY + 5);
  ASSERT_TRUE(Screenshot(x.display, "root", before, replay));
  ASSERT_TRUE(
      x.xdo("mousemove " + std::to_string(kTabX + 111) + " " + std::to_string(kTabY + 69) + " click 1"));
  EXPECT_GT(WaitForPictureChange(x.display, "root", replay, before, after, 50), 50);
  ASSERT_TRUE(WaitForSettledPicture(x.display, "root", replay, before));
  x.shot(snaps / "xvfb_rds_replay_db.png");

  // "Analyze": the panels slide to the analysis, whose tree fills.
  ASSERT_TRUE(Screenshot(x.display, "root", before, page));
  ASSERT_TRUE(
      x.xdo("mousemove " + std::to_string(kTabX + 705) + " " + std::to_string(kTabY + 226) + " click 1"));
  EXPECT_GT(WaitForPictureChange(x.display, "root", page, before, after, 1000), 1000);
  ASSERT_TRUE(WaitForSettledPicture(x.display, "root", page, before));
  x.shot(snaps / "xvfb_rds_continuity.png");

  ASSERT_TRUE(ActivateWindow(x.display, wid));
  ASSERT_TRUE(x.xdo("key --clearmodifiers alt+F4"));
  EXPECT_EQ(WaitExit(zk, kProgramEnd), 0);
  std::ifstream in(log);
  std::string warnings;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("[qt warning]", 0) == 0 || line.rfind("[qt critical]", 0) == 0) warnings += line + "\n";
  EXPECT_EQ(warnings, "");
}

}  // namespace
