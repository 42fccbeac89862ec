// The band scan tab in the running program against the simulated receiver:
// a scan of the band is started with the mouse, the REF line dragged with
// xdotool (the legend's REF value follows it) and the result pictured.
// Skipped where Xvfb, openbox or xdotool is missing. The start-up helpers
// are those of xvfb_program.cc.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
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

// Places on the screen with the main window at its minimum size, centred:
// the "BandScan" tab's caption, the "Start Scan" button, the chart's plot
// (its top row), the legend above it and a column where the REF line is
// grabbed (clear of the MKR line in the chart's middle).
struct ScreenPoint {
  int x, y;
};
constexpr ScreenPoint kBandScanTab{282, 232}, kStartButton{640, 259}, kRefBox{1090, 344};
// A strip of the plot left of the MKR line and clear of the RF-level alert
// that may blink in the middle of the page.
const std::string kChartCrop = "60x400+290+313";
constexpr int kChartTop = 313;
constexpr int kDragX = 313;
const std::string kLegendCrop = "700x20+10+296";

// The row of the screen (inside the crop, from its top) where most pixels
// have the REF line's colour (the settings' dark green, dashed); -1 when no
// row has any.
int RefLineRow(const fs::path& png) {
  const QImage img(QString::fromStdString(png.string()));
  int best = -1, bestCount = 0;
  for (int y = 0; y < img.height(); ++y) {
    int n = 0;
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (c.red() < 40 && c.green() > 100 && c.green() < 160 && c.blue() < 40) ++n;
    }
    if (n > bestCount) {
      bestCount = n;
      best = y;
    }
  }
  return bestCount >= 20 ? best : -1;
}

TEST(ProgramUnderXBandScan, ScanThenDragTheRefLine) {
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
  const fs::path snaps = fs::path(ZK_BINARY_DIR) / "snapshots" / "app";
  fs::create_directories(snaps);

  // The "BandScan" tab in the tab row of the centred window of minimum size.
  const std::string page = "1240x480+20+260";
  const fs::path before = x.dir.path() / "before.png", after = x.dir.path() / "after.png";
  ASSERT_TRUE(Screenshot(x.display, "root", before, page));
  ASSERT_TRUE(x.xdo("mousemove " + std::to_string(kBandScanTab.x) + " " + std::to_string(kBandScanTab.y) +
                    " click 1"));
  EXPECT_GT(WaitForPictureChange(x.display, "root", page, before, after, 0), 0);
  x.shot(snaps / "xvfb_band_scan_tab.png");

  // The program may scan once at its start: the chart stands still first.
  ASSERT_TRUE(zk::test::WaitForSettledPicture(x.display, "root", kChartCrop, before, kProgramStart));
  // "REF" (hidden by the default settings) shows the line.
  ASSERT_TRUE(x.xdo("mousemove " + std::to_string(kRefBox.x) + " " + std::to_string(kRefBox.y) +
                    " click 1 sleep 0.3 mousemove 1000 990"));
  EXPECT_GT(WaitForPictureChange(x.display, "root", kChartCrop, before, after, 20), 20);
  // "Start Scan": the sweep of the band grows in the chart, the button turns
  // to "Stop Scan" and back once the one sweep is done.
  ASSERT_TRUE(zk::test::WaitForSettledPicture(x.display, "root", kChartCrop, before, kProgramStart));
  ASSERT_TRUE(x.xdo("mousemove " + std::to_string(kStartButton.x) + " " + std::to_string(kStartButton.y) +
                    " click 1 sleep 0.3 mousemove 1000 990"));
  EXPECT_GT(WaitForPictureChange(x.display, "root", kChartCrop, before, after, 100, kProgramStart), 100);
  ASSERT_TRUE(zk::test::WaitForSettledPicture(x.display, "root", kChartCrop, before, kProgramStart));
  x.shot(snaps / "xvfb_band_scan_done.png");

  // The REF line, found by its colour, dragged 60 pixels up.
  const int row = RefLineRow(before);
  ASSERT_GE(row, 0);
  const int y0 = kChartTop + row;
  const std::string legend = kLegendCrop;
  const fs::path legendBefore = x.dir.path() / "legend_before.png",
                 legendAfter = x.dir.path() / "legend_after.png";
  ASSERT_TRUE(Screenshot(x.display, "root", legendBefore, legend));
  const std::string gx = std::to_string(kDragX);
  ASSERT_TRUE(x.xdo("mousemove " + gx + " " + std::to_string(y0) +
                    " sleep 0.2 mousedown 1 sleep 0.2 mousemove " + gx + " " + std::to_string(y0 - 30) +
                    " sleep 0.2 mousemove " + gx + " " + std::to_string(y0 - 60) +
                    " sleep 0.2 mouseup 1 sleep 0.3 mousemove 1000 990"));
  EXPECT_GT(WaitForPictureChange(x.display, "root", legend, legendBefore, legendAfter, 0), 0);
  ASSERT_TRUE(zk::test::WaitForSettledPicture(x.display, "root", kChartCrop, after));
  const int moved = RefLineRow(after);
  EXPECT_NEAR(moved, row - 60, 4) << "REF line at " << row << " then " << moved;
  x.shot(snaps / "xvfb_band_scan_ref.png");

  ASSERT_TRUE(ActivateWindow(x.display, wid));
  ASSERT_TRUE(x.xdo("key --clearmodifiers alt+F4"));
  EXPECT_EQ(WaitExit(zk, kProgramEnd), 0);
  std::ifstream log(x.dir.path() / "zk.log");
  const std::string err((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  for (const char* warning : {"QWidget", "QPainter", "QLayout", "QObject"})
    EXPECT_EQ(err.find(warning), std::string::npos) << err;
}

}  // namespace
