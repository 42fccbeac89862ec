// The watermark detections in the running program: tuned from the strip to
// a station of the simulated receiver that carries a static-id mark, the
// watermark tab lists what the detector finds. Skipped where Xvfb, openbox
// or xdotool is missing. The start-up helpers are those of xvfb_program.cc.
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

using zk::test::ActivateWindow;
using zk::test::ByName;
using zk::test::ByPid;
using zk::test::Screenshot;
using zk::test::ViewableWindows;
using zk::test::WaitForNoWindow;
using zk::test::WaitForPictureChange;
using zk::test::WaitForWindow;
using zk::test::WaitUntil;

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

// The tab row of the main window at its minimum size, and the watermark
// tab's grid below it (the rows, without the header).
// Places on the screen while the main window has its minimum size: the
// watermark tab's caption on the tab row and the rows of its grid; the View
// menu, its Panels entry and the Watermark entry there; the Compact View tab
// and the mini window where the layout puts it.
constexpr int kWatermarkTabX = 856;
constexpr int kCompactTabX = 65;
const std::string kGridRows = "1100x150+20+280";
const std::string kWatermarkCaption = "80x16+815+225";
const std::string kMenuArea = "300x200+15+185";
const std::string kMiniArea = "240x150+16+270";

TEST(ProgramUnderXWatermark, TunedToAMarkedStationTheViewsListDetections) {
  for (const char* tool : {"Xvfb", "openbox", "xdotool", "import", "compare"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  XServer x;
  ASSERT_TRUE(x.ready()) << x.wmLog();

  const fs::path home = FreshProgramFolder(x);
  const fs::path log = x.dir.path() / "program.log";
  const pid_t pid = Spawn({(home / "zk2").string()}, ProgramEnv(x), log);
  const std::string wid = WaitForWindow(x.display, kMainWindow, kProgramStart);
  ASSERT_FALSE(wid.empty());
  ASSERT_TRUE(WaitForLiveReceiver(x, wid));
  ASSERT_GT(TuneFromTheStrip(x, "100.6"), 0);
  const fs::path shots = fs::path(ZK_BINARY_DIR) / "snapshots" / "app";
  fs::create_directories(shots);

  // The watermark tab: its rows come one by one, about a second apart.
  ASSERT_TRUE(ActivateWindow(x.display, wid));
  const fs::path before = x.dir.path() / "before.png", after = x.dir.path() / "after.png";
  auto clickAndWait = [&](const std::string& where, const std::string& crop) {
    return Screenshot(x.display, "root", before, crop) && x.xdo("mousemove " + where + " click 1") &&
           WaitForPictureChange(x.display, "root", crop, before, after, 0) > 0;
  };
  // A click while the window is disabled (a reconnect on a busy machine) is
  // lost: clicked again until the tab's caption shows it selected.
  ASSERT_TRUE(Screenshot(x.display, "root", before, kWatermarkCaption));
  ASSERT_TRUE(WaitUntil(
      [&] {
        return x.xdo("mousemove " + std::to_string(kWatermarkTabX) + " 237 click 1") &&
               WaitForPictureChange(x.display, "root", kWatermarkCaption, before, after, 0, 2s) > 0;
      },
      60s, 100ms));
  ASSERT_TRUE(Screenshot(x.display, "root", before, kGridRows));
  EXPECT_GT(WaitForPictureChange(x.display, "root", kGridRows, before, after, 200), 200)
      << "no detection listed";
  EXPECT_TRUE(x.shot(shots / "xvfb_watermark_tab.png"));

  // The mini window, shown from View > Panels, on the compact view.
  ASSERT_TRUE(clickAndWait("34 177", kMenuArea));
  ASSERT_TRUE(Screenshot(x.display, "root", before, kMenuArea));
  ASSERT_TRUE(x.xdo("mousemove 63 198"));
  ASSERT_GT(WaitForPictureChange(x.display, "root", kMenuArea, before, after, 0), 0);
  ASSERT_TRUE(x.xdo("mousemove 195 356 click 1"));
  ASSERT_TRUE(clickAndWait(std::to_string(kCompactTabX) + " 237", kMiniArea));
  ASSERT_TRUE(Screenshot(x.display, "root", before, kMiniArea));
  EXPECT_GT(WaitForPictureChange(x.display, "root", kMiniArea, before, after, 100), 100)
      << "no detection listed";
  EXPECT_TRUE(x.shot(shots / "xvfb_watermark_mini.png"));

  ASSERT_TRUE(ActivateWindow(x.display, wid));
  ASSERT_TRUE(x.xdo("key --clearmodifiers alt+F4"));
  EXPECT_EQ(WaitExit(pid, kProgramEnd), 0);
  std::ifstream in(log);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(said.find("QWidget"), std::string::npos) << said;
  EXPECT_EQ(said.find("QTableWidget"), std::string::npos) << said;
  EXPECT_EQ(said.find("QHeaderView"), std::string::npos) << said;
}

}  // namespace
