// The log viewer in the running program: with "Save RDS Raw Log" switched
// on in the settings, the raw RDS groups the simulated receiver sends show
// on "Log View" -> "RDS Raw" after a page change, and Qt prints no warning.
// Skipped where Xvfb, openbox, xdotool or ImageMagick is missing. The start-up
// helpers are copies of those in xvfb_program.cc.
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
using zk::test::WaitForNoWindow;
using zk::test::WaitForPictureChange;
using zk::test::WaitForWindow;
using zk::test::WaitUntil;

constexpr auto kProgramStart = 90s;
constexpr auto kProgramEnd = 60s;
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

// Qt's own messages, marked so a check can find them in standard error.
const std::string kQtMessagePattern = "QT_MESSAGE_PATTERN=[qt %{type}] %{message}";

// The Qt warnings (and worse) a run wrote to its standard error.
std::string QtWarnings(const fs::path& log) {
  std::ifstream in(log);
  std::string found;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("[qt warning]", 0) == 0 || line.rfind("[qt critical]", 0) == 0 ||
        line.rfind("[qt fatal]", 0) == 0)
      found += line + "\n";
  return found;
}

// Places on the screen while the main window has its minimum size: the
// "Settings" menu item, the "Log View" tab, the log viewer's "RDS Summary"
// and "RDS Raw" pages and the first rows of the raw grid.
constexpr int kSettingsMenuX = 88, kMenuY = 177;
constexpr int kLogViewTabX = 1024, kTabY = 232;
constexpr int kSummaryPageX = 147, kRawPageX = 53, kPageY = 260;
const std::string kRawRowsCrop = "460x150+216+298";

TEST(ProgramUnderXLogView, RawGroupsShowOnTheRawPageAfterAPageChange) {
  for (const char* tool : {"Xvfb", "openbox", "xdotool", "import", "compare"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  XServer x;
  ASSERT_TRUE(x.ready()) << x.wmLog();
  const fs::path home = FreshProgramFolder(x);
  std::vector<std::string> env = ProgramEnv(x);
  env.push_back(kQtMessagePattern);
  const fs::path log = x.dir.path() / "run.log";
  const fs::path snaps = fs::path(ZK_BINARY_DIR) / "snapshots" / "logview";
  fs::create_directories(snaps);
  const pid_t zk = Spawn({(home / "zk2").string()}, env, log);
  const std::string wid = WaitForWindow(x.display, kMainWindow, kProgramStart);
  ASSERT_FALSE(wid.empty());
  ASSERT_TRUE(WaitForLiveReceiver(x, wid));
  ASSERT_TRUE(ActivateWindow(x.display, wid));

  // Settings -> Logs: "Save RDS Raw Log" on, OK.
  ASSERT_TRUE(
      x.xdo("mousemove " + std::to_string(kSettingsMenuX) + " " + std::to_string(kMenuY) + " click 1"));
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
  ASSERT_GT(WaitForPictureChange(x.display, dlg, "", dlgBefore, dlgAfter, 0), 0);
  ASSERT_TRUE(ClickIn(x, dlg, 795, 596));
  ASSERT_TRUE(WaitForNoWindow(x.display, kSettingsDialog));

  // The tab: the raw grid is still empty (the log was off at start).
  ASSERT_TRUE(ActivateWindow(x.display, wid));
  const fs::path empty = x.dir.path() / "rows_empty.png", rows = x.dir.path() / "rows.png";
  ASSERT_TRUE(x.xdo("mousemove " + std::to_string(kLogViewTabX) + " " + std::to_string(kTabY) + " click 1"));
  ASSERT_TRUE(zk::test::WaitForSettledPicture(x.display, "root", kRawRowsCrop, empty));
  // Rows come once groups were written: each page change back to "RDS Raw"
  // reads the log again.
  const auto page = [&](int px) {
    return x.xdo("mousemove " + std::to_string(px) + " " + std::to_string(kPageY) + " click 1");
  };
  bool shown = false;
  ASSERT_TRUE(WaitUntil(
      [&] {
        if (!page(kSummaryPageX)) return false;
        std::this_thread::sleep_for(300ms);
        if (!page(kRawPageX)) return false;
        shown = WaitForPictureChange(x.display, "root", kRawRowsCrop, empty, rows, 2000, 5s) > 0;
        return shown;
      },
      120s, 1s));
  EXPECT_TRUE(shown);
  x.shot(snaps / "xvfb_log_view_raw.png");

  ::kill(zk, SIGTERM);
  EXPECT_EQ(WaitExit(zk, kProgramEnd), 0);
  EXPECT_EQ(QtWarnings(log), "");
}

}  // namespace
