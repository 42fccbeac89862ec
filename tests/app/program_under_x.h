#pragma once
// Starting the real program (build/app/zk2) under Xvfb with openbox, as the
// program checks under X all do: one copy of these helpers, so a fix to how
// the server comes up or how the program is waited for reaches every check.
// Each test target defines ZK_BINARY_DIR (the build folder).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "support/x_window.h"

namespace zk::test::program {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Whether a tool the check needs is installed: a check without it is skipped.
inline bool OnPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Starts a program in a process group of its own, so WaitExit can end it
// with its children; its standard error goes to the log.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const fs::path& log) {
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

// The exit code (128 + signal when killed by one); -1 when it did not end
// in time, and then it is killed so no process outlives the check.
inline int WaitExit(pid_t pid, std::chrono::milliseconds limit) {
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

// A shell command's standard output without its trailing line ends and spaces.
inline std::string CommandOutput(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// The program creates its database and starts its receiver before the main
// window shows; on a machine whose every core is busy that takes a while.
inline constexpr auto kProgramStart = 90s;
inline constexpr auto kProgramEnd = 60s;
// The main window, and not the settings dialog whose title ends the same.
inline const XSearch kMainWindow = ByName("^Zentrik 2 - ");
inline const XSearch kSettingsDialog = ByName("^Settings");

// A private Xvfb screen of 1280x1024 with openbox managing it, both ended
// with the check: the checks click at fixed places on that screen.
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
inline fs::path FreshProgramFolder(const XServer& x) {
  const fs::path home = x.dir.path() / "zk";
  fs::create_directories(home);
  fs::copy_file(fs::path(ZK_BINARY_DIR) / "app" / "zk2", home / "zk2");
  return home;
}

// Fills the database in the program's folder with a campaign that the
// campaign tool runs against the simulated receiver. Empty when it ran,
// else the end of the tool's output.
inline std::string RunCampaignSim(const XServer& x, const fs::path& home, const std::string& scenario) {
  const fs::path log = x.dir.path() / "campaign_sim.log";
  const pid_t sim = Spawn({(fs::path(ZK_BINARY_DIR) / "tools" / "campaign_sim").string(), "--scenario",
                           scenario, "--db", home.string()},
                          {}, log);
  const int rc = WaitExit(sim, 300s);
  if (rc == 0) return {};
  return "campaign_sim ended with " + std::to_string(rc) + ":\n" +
         CommandOutput("tail -20 '" + log.string() + "'");
}

// The program's environment on the X server, with a private runtime folder
// (its single-instance socket lives there).
inline std::vector<std::string> ProgramEnv(const XServer& x) {
  const fs::path runtime = x.dir.path() / "runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  return {"DISPLAY=" + x.display.name, "XDG_RUNTIME_DIR=" + runtime.string(), "QT_QPA_PLATFORM=xcb"};
}

// Until the session clock in the status bar has moved on twice: the window
// is drawn, the receiver is connected and its readings reach the views. The
// first change may only be the window's first picture.
inline bool WaitForLiveReceiver(const XServer& x, const std::string& wid) {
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
inline bool ClickIn(const XServer& x, const std::string& wid, int wx, int wy) {
  return zk::test::XdoUntilOk(x.display, "mousemove --window " + wid + " " + std::to_string(wx) + " " +
                                             std::to_string(wy) + " click 1");
}

// Types a frequency (MHz) into the tuner strip at its place in the window
// at minimum size, which the window manager centres on the 1280x1024
// screen. The strip's display shows the frequency the receiver reports in
// its signal-quality records: it changes only once the receiver has tuned.
// The pixels of the display that changed; -1 when the entry never took the
// text.
inline long TuneFromTheStrip(const XServer& x, const std::string& mhz) {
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

// Qt's own messages, marked so a check can find them in standard error.
inline const std::string kQtMessagePattern = "QT_MESSAGE_PATTERN=[qt %{type}] %{message}";

// The Qt warnings (and worse) a run wrote to its standard error.
inline std::string QtWarnings(const fs::path& log) {
  std::ifstream in(log);
  std::string found;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("[qt warning]", 0) == 0 || line.rfind("[qt critical]", 0) == 0 ||
        line.rfind("[qt fatal]", 0) == 0)
      found += line + "\n";
  return found;
}

// The program started from a folder whose database holds a simulated
// campaign run (`RunCampaignSim`), showing the "Log View" tab's "Campaigns"
// page with the run's rows; its standard error goes to log. failure names
// the step that did not happen (empty when all did).
struct TCampaignPageRun {
  pid_t pid = -1;
  std::string wid;
  std::string failure;
};

inline TCampaignPageRun OpenCampaignPage(const XServer& x, const fs::path& home, const fs::path& log) {
  // Places on the screen while the main window has its minimum size: the
  // "Log View" tab, its "Campaigns" page and the first rows of the grid.
  constexpr int kLogViewTabX = 1024, kTabY = 232;
  constexpr int kCampaignsPageX = 353, kPageY = 260;
  const std::string rowsCrop = "500x110+220+320";
  TCampaignPageRun run;
  std::vector<std::string> env = ProgramEnv(x);
  env.push_back(kQtMessagePattern);
  run.pid = Spawn({(home / "zk2").string()}, env, log);
  run.wid = WaitForWindow(x.display, kMainWindow, kProgramStart);
  auto click = [&](int px, int py) {
    return x.xdo("mousemove " + std::to_string(px) + " " + std::to_string(py) + " click 1");
  };
  const fs::path before = x.dir.path() / "before.png", rows = x.dir.path() / "rows.png";
  if (run.wid.empty())
    run.failure = "no main window";
  else if (!WaitForLiveReceiver(x, run.wid))
    run.failure = "no live receiver";
  else if (!ActivateWindow(x.display, run.wid))
    run.failure = "the main window was not activated";
  else if (!click(kLogViewTabX, kTabY) || !WaitForSettledPicture(x.display, "root", rowsCrop, before))
    run.failure = "the Log View tab did not settle";
  else if (!click(kCampaignsPageX, kPageY) ||
           WaitForPictureChange(x.display, "root", rowsCrop, before, rows, 0, 30s) <= 0)
    run.failure = "the Campaigns page showed no rows";
  return run;
}

}  // namespace zk::test::program
