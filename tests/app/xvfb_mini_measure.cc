// The program under a real X server with a window manager: the waveform
// monitors, the MPX deviation, stereo quality and loudness windows of the
// compact view live against the simulated receiver, and the MPX deviation
// marker dragged with the mouse. Skipped where Xvfb, openbox or xdotool is
// missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
using zk::test::Screenshot;
using zk::test::WaitForPictureChange;
using zk::test::WaitForWindow;
using zk::test::WaitUntil;

// The program creates its database and starts its receiver before the main
// window shows; on a machine whose every core is busy that takes a while.
constexpr auto kProgramStart = 90s;
constexpr auto kProgramEnd = 60s;
// The main window, and not the settings dialog whose title ends the same.
const zk::test::XSearch kMainWindow = ByName("^Zentrik 2 - ");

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

// Types a frequency (MHz) into the tuner strip at its place in the window
// at minimum size, which the window manager centres on the 1280x1024
// screen. The strip's display shows the frequency the receiver reports in
// its signal-quality records: it changes only once the receiver has tuned.
// The pixels of the display that changed; -1 when the entry never took the
// text.
long TuneFromTheStrip(const XServer& x, const std::string& mhz) {
  const fs::path lcdBefore = x.dir.path() / "lcd_before.png", lcdAfter = x.dir.path() / "lcd_after.png";
  const std::string lcdCrop = "170x50+40+775";
  if (!Screenshot(x.display, "root", lcdBefore, lcdCrop)) return -1;
  // Three clicks select the entry's text; typing starts once the selection
  // shows, so no key reaches the entry before it has the focus.
  const std::string entryCrop = "70x24+244+779";
  const fs::path entryBefore = x.dir.path() / "entry_before.png",
                 entryAfter = x.dir.path() / "entry_after.png";
  if (!Screenshot(x.display, "root", entryBefore, entryCrop) ||
      !x.xdo("mousemove 275 790 click --repeat 3 1") ||
      WaitForPictureChange(x.display, "root", entryCrop, entryBefore, entryAfter, 0) <= 0 ||
      !x.xdo("key ctrl+a") || !x.xdo("type --delay 40 " + mhz) || !x.xdo("key Return"))
    return -1;
  return WaitForPictureChange(x.display, "root", lcdCrop, lcdBefore, lcdAfter, 500);
}

// The compact view at 1270 x 1000 with its default layout, as the history
// windows' check shows it: the MPX deviation window is the second of the
// row below the middle. Screen places of its marker (grabbed in the middle
// of the plot's height) and of its read-out line above the plot.
constexpr int kMarkerX = 417, kMarkerY = 540, kDraggedX = 340;
const std::string kReadoutCrop = "200x12+262+476";

TEST(ProgramUnderXMeasureWindows, DeviationMarkerDragAndTheFiveWindowsLive) {
  for (const char* tool : {"Xvfb", "openbox", "xdotool", "import", "compare"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  XServer x;
  ASSERT_TRUE(x.ready()) << x.wmLog();
  const fs::path home = FreshProgramFolder(x);
  const fs::path log = x.dir.path() / "zk.log";
  const pid_t zk = Spawn({(home / "zk2").string()}, ProgramEnv(x), log);
  const std::string wid = WaitForWindow(x.display, kMainWindow, kProgramStart);
  ASSERT_FALSE(wid.empty());
  ASSERT_TRUE(WaitForLiveReceiver(x, wid));
  ASSERT_TRUE(ActivateWindow(x.display, wid));
  // A station with programme: the traces and the scatter move.
  EXPECT_GT(TuneFromTheStrip(x, "98.5"), 500);
  ASSERT_TRUE(zk::test::XdoUntilOk(x.display, "windowsize " + wid + " 1270 1000"));
  ASSERT_TRUE(zk::test::WaitForSettledGeometry(x.display, wid).has_value());
  const fs::path snaps = fs::path(ZK_BINARY_DIR) / "snapshots" / "mini";
  fs::create_directories(snaps);

  // Dragging the marker moves the read-out: each step of the drag gets
  // its time, so the press, the moves and the release all arrive.
  const fs::path before = x.dir.path() / "readout_before.png", after = x.dir.path() / "readout_after.png";
  ASSERT_TRUE(zk::test::WaitForSettledPicture(x.display, "root", kReadoutCrop, before));
  const std::string at = std::to_string(kMarkerX) + " " + std::to_string(kMarkerY);
  ASSERT_TRUE(x.xdo("mousemove " + at));
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(x.xdo("mousedown 1"));
  for (int px = kMarkerX - 10; px >= kDraggedX; px -= 10) {
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(x.xdo("mousemove " + std::to_string(px) + " " + std::to_string(kMarkerY)));
  }
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(x.xdo("mouseup 1"));
  EXPECT_GT(WaitForPictureChange(x.display, "root", kReadoutCrop, before, after, 0), 0) << "read-out";
  x.shot(snaps / "xvfb_deviation_marker_dragged.png");

  // "Show All" of the View menu's panels shows the two monitors as well,
  // which the default layout keeps hidden; the stereo monitor comes on top
  // near the surface's top left corner, its traces move with the programme.
  auto menu = [&](int itemY) {
    for (const std::string& step :
         {std::string("mousemove 33 30 click 1"), std::string("mousemove 70 53"),
          std::string("mousemove 80 53"), "mousemove 190 " + std::to_string(itemY) + " click 1"}) {
      std::this_thread::sleep_for(400ms);
      if (!x.xdo(step)) return false;
    }
    return true;
  };
  ASSERT_TRUE(menu(52));
  const std::string monitorCrop = "150x110+70+165";
  const fs::path mBefore = x.dir.path() / "mon_before.png", mAfter = x.dir.path() / "mon_after.png";
  ASSERT_TRUE(zk::test::WaitUntil([&] { return Screenshot(x.display, "root", mBefore, monitorCrop); }));
  EXPECT_GT(WaitForPictureChange(x.display, "root", monitorCrop, mBefore, mAfter, 0), 0) << "Stereo Monitor";
  x.shot(snaps / "xvfb_measure_windows_shown.png");
  // "Tile" puts every window side by side for the picture.
  const std::string surface = "1240x330+10+95";
  const fs::path tBefore = x.dir.path() / "tile_before.png", tAfter = x.dir.path() / "tile_after.png";
  ASSERT_TRUE(Screenshot(x.display, "root", tBefore, surface));
  ASSERT_TRUE(menu(76));
  EXPECT_GT(WaitForPictureChange(x.display, "root", surface, tBefore, tAfter, 0), 0) << "Tile";
  x.shot(snaps / "xvfb_measure_windows.png");

  ASSERT_TRUE(ActivateWindow(x.display, wid));
  ASSERT_TRUE(x.xdo("key --clearmodifiers alt+F4"));
  EXPECT_EQ(WaitExit(zk, kProgramEnd), 0);
  std::ifstream in(log);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* warning : {"QWidget::", "QLayout", "QObject::", "QPainter::"})
    EXPECT_EQ(said.find(warning), std::string::npos) << said;
}

}  // namespace
