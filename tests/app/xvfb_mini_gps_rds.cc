// The program under a real X server with a window manager: after half a
// minute against the simulated receiver, tuned to its test station, the
// compact view's RDS window shows the station and the GPS window the
// simulated drive. Skipped where Xvfb, openbox, xdotool or ImageMagick is
// missing. The start-up helpers are those of the other program checks.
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
using zk::test::Screenshot;
using zk::test::WaitForPictureChange;
using zk::test::WaitForWindow;
using zk::test::WaitUntil;

constexpr auto kProgramStart = 90s;
constexpr auto kProgramEnd = 60s;
const zk::test::XSearch kMainWindow = ByName("^Zentrik 2 - ");
// Places in the window at 1270 x 1000, where the default layout puts the
// RDS and GPS windows side by side at the top of the compact view: the PS,
// PI and RadioText values, the GPS latitude and the satellite bars.
struct TCrop {
  const char* what;
  const char* crop;
  const char* colour;
  long atLeast;
};
const TCrop kLiveCrops[] = {
    {"PS", "50x12+37+99", "rgb(0,0,0)", 40},
    {"PI", "36x12+253+99", "rgb(0,0,0)", 30},
    {"RadioText", "200x12+37+114", "rgb(0,0,0)", 150},
    {"latitude", "85x14+872+126", "rgb(0,0,0)", 60},
    {"satellites", "100x130+508+110", "rgb(0,255,0)", 50},
};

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

struct XServer {
  zk::test::TempDir dir;
  zk::test::XDisplay display;
  pid_t xvfb = -1, wm = -1;
  bool managed = false;

  XServer() {
    for (int attempt = 0; attempt < 3 && !managed; ++attempt) {
      stop();
      start();
    }
  }
  ~XServer() { stop(); }
  void start() {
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
    std::string number;
    char c = 0;
    while (number.size() < 16 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (c != '\n' || number.empty()) return;
    display.name = ":" + number;
    wm = Spawn({"openbox", "--sm-disable"}, {"DISPLAY=" + display.name}, dir.path() / "openbox.log");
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
  std::string wmLog() const {
    std::ifstream in(dir.path() / "openbox.log");
    return "display " + display.name + ", openbox said: " +
           std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool xdo(const std::string& args) const { return zk::test::XRun(display, "xdotool " + args).ok(); }
};

fs::path FreshProgramFolder(const XServer& x) {
  const fs::path home = x.dir.path() / "zk";
  fs::create_directories(home);
  fs::copy_file(fs::path(ZK_BINARY_DIR) / "app" / "zk2", home / "zk2");
  return home;
}

std::vector<std::string> ProgramEnv(const XServer& x) {
  const fs::path runtime = x.dir.path() / "runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  return {"DISPLAY=" + x.display.name, "XDG_RUNTIME_DIR=" + runtime.string(), "QT_QPA_PLATFORM=xcb"};
}

// Until the session clock in the status bar has moved on twice: the window
// is drawn, the receiver is connected and its readings reach the views.
bool WaitForLiveReceiver(const XServer& x, const std::string& wid) {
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

// Types a frequency (MHz) into the tuner strip of the window at its minimum
// size; the pixels of the strip's display that changed once the receiver
// tuned, -1 when the entry never took the text.
long TuneFromTheStrip(const XServer& x, const std::string& mhz) {
  const fs::path lcdBefore = x.dir.path() / "lcd_before.png", lcdAfter = x.dir.path() / "lcd_after.png";
  const std::string lcdCrop = "170x50+40+775";
  if (!Screenshot(x.display, "root", lcdBefore, lcdCrop)) return -1;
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

// The compact view's RDS and GPS windows, fed live for half a minute.
TEST(ProgramUnderXMiniGpsRds, CompactViewShowsTheStationAndTheDrive) {
  for (const char* tool : {"Xvfb", "openbox", "xdotool", "import", "compare", "convert"})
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
  // The simulated test station ("ZK TEST", D3C2), at the window's first size.
  EXPECT_GT(TuneFromTheStrip(x, "98.5"), 500);
  ASSERT_TRUE(zk::test::XdoUntilOk(x.display, "windowsize " + wid + " 1270 1000"));
  ASSERT_TRUE(zk::test::WaitForSettledGeometry(x.display, wid).has_value());
  // The station's texts, the drive's position and satellites arrive within
  // the half minute the receiver is given.
  for (const TCrop& c : kLiveCrops) {
    long pixels = -1;
    EXPECT_TRUE(WaitUntil(
        [&] {
          pixels = zk::test::ColourPixels(
              x.display, wid, c.crop, c.colour,
              fs::path(ZK_BINARY_DIR) / "snapshots" / "mini" / (std::string("xvfb_live_") + c.what + ".png"));
          return pixels >= c.atLeast;
        },
        60s, 250ms))
        << c.what << ": " << pixels;
  }
  const fs::path snaps = fs::path(ZK_BINARY_DIR) / "snapshots" / "mini";
  fs::create_directories(snaps);
  ASSERT_TRUE(Screenshot(x.display, "root", snaps / "xvfb_mini_gps_rds.png"));
  ASSERT_TRUE(Screenshot(x.display, wid, snaps / "xvfb_mini_gps_rds_window.png"));

  ASSERT_TRUE(ActivateWindow(x.display, wid));
  ASSERT_TRUE(x.xdo("key --clearmodifiers alt+F4"));
  EXPECT_EQ(WaitExit(zk, kProgramEnd), 0);
  std::ifstream in(log);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* warning : {"QWidget::", "QLayout", "QObject::", "QPainter::"})
    EXPECT_EQ(said.find(warning), std::string::npos) << said;
}

}  // namespace
