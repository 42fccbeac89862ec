// The program under a real X server with a window manager: the access code
// typed with xdotool opens the debug panel, a second copy brings the
// minimised window back, and Alt+F4 ends it with exit code 0 and the session
// in the system log. Skipped where Xvfb, openbox or xdotool is missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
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

std::string Run(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

struct XServer {
  zk::test::TempDir dir;
  std::string display;
  pid_t xvfb = -1, wm = -1;

  XServer() {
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
    char buf[32] = {};
    const ssize_t n = ::read(fds[0], buf, sizeof buf - 1);
    ::close(fds[0]);
    if (n <= 0) return;
    display = ":" + std::string(buf, static_cast<size_t>(n));
    while (!display.empty() && display.back() == '\n') display.pop_back();
    wm = Spawn({"openbox", "--sm-disable"}, {"DISPLAY=" + display}, dir.path() / "openbox.log");
    std::this_thread::sleep_for(800ms);
  }
  ~XServer() {
    if (wm > 0) {
      ::kill(-wm, SIGTERM);
      WaitExit(wm, 3s);
    }
    if (xvfb > 0) {
      ::kill(-xvfb, SIGTERM);
      WaitExit(xvfb, 3s);
    }
  }
  std::string x(const std::string& args) const {
    return Run("DISPLAY=" + display + " " + args + " 2>/dev/null");
  }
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
  return {"DISPLAY=" + x.display, "XDG_RUNTIME_DIR=" + runtime.string(), "QT_QPA_PLATFORM=xcb"};
}

// Pixels that differ between two pictures of the same place.
long Differing(const XServer& x, const fs::path& a, const fs::path& b) {
  const std::string out = Run("compare -metric AE '" + a.string() + "' '" + b.string() + "' null: 2>&1");
  try {
    return std::stol(out);
  } catch (...) {
    return -1;
  }
  (void)x;
}

TEST(ProgramUnderX, AccessCodeSecondCopyAndAltF4) {
  for (const char* tool : {"Xvfb", "openbox", "xdotool", "import", "compare"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  XServer x;
  ASSERT_FALSE(x.display.empty());

  const fs::path home = FreshProgramFolder(x);
  const std::vector<std::string> env = ProgramEnv(x);
  const pid_t first = Spawn({(home / "zk2").string()}, env, x.dir.path() / "first.log");
  const std::string wid = x.x("xdotool search --sync --onlyvisible --name 'Zentrik 2 - '");
  ASSERT_FALSE(wid.empty());
  std::this_thread::sleep_for(1500ms);

  // Ctrl, Shift, Z, K held down in that order open the debug panel.
  x.x("xdotool windowactivate --sync " + wid);
  const fs::path before = x.dir.path() / "before.png", after = x.dir.path() / "after.png";
  x.x("import -window " + wid + " -crop 500x300+20+60 +repage '" + before.string() + "'");
  x.x("xdotool keydown ctrl keydown shift keydown z keydown k keyup k keyup z keyup shift keyup ctrl");
  std::this_thread::sleep_for(500ms);
  x.x("import -window " + wid + " -crop 500x300+20+60 +repage '" + after.string() + "'");
  x.x("import -window root '" +
      (fs::path(ZK_BINARY_DIR) / "snapshots" / "app" / "xvfb_debug_panel.png").string() + "'");
  EXPECT_GT(Differing(x, before, after), 5000);

  // Minimised, then a second copy: it ends at once and the window is back.
  x.x("xdotool windowminimize --sync " + wid);
  EXPECT_TRUE(x.x("xdotool search --onlyvisible --name 'Zentrik 2 - '").empty());
  const pid_t second = Spawn({(home / "zk2").string()}, env, x.dir.path() / "second.log");
  EXPECT_EQ(WaitExit(second, 5s), 0);
  std::string again;
  for (int i = 0; i < 50 && again.empty(); ++i) {
    std::this_thread::sleep_for(100ms);
    again = x.x("xdotool search --onlyvisible --name 'Zentrik 2 - '");
  }
  EXPECT_EQ(again, wid);

  // Alt+F4 closes it through the window manager, as a user would.
  x.x("xdotool windowactivate --sync " + wid);
  x.x("xdotool key --clearmodifiers alt+F4");
  EXPECT_EQ(WaitExit(first, 30s), 0);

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
  ASSERT_FALSE(x.display.empty());
  const fs::path home = FreshProgramFolder(x);
  const std::vector<std::string> env = ProgramEnv(x);
  const pid_t zk = Spawn({(home / "zk2").string()}, env, x.dir.path() / "zk.log");
  const std::string wid = x.x("xdotool search --sync --onlyvisible --name 'Zentrik 2 - '");
  ASSERT_FALSE(wid.empty());
  std::this_thread::sleep_for(3s);
  x.x("xdotool windowactivate --sync " + wid);

  // The window manager centres the window at its minimum size on the
  // 1280x1024 screen: the strip's frequency entry and the tabs are at fixed
  // places on the screen.
  // The strip's display shows the frequency the receiver reports in its
  // signal-quality records: it changes only once the receiver has tuned.
  const fs::path lcdBefore = x.dir.path() / "lcd_before.png", lcdAfter = x.dir.path() / "lcd_after.png";
  const std::string lcdCrop = " -crop 170x50+40+775 +repage ";
  x.x("import -window root" + lcdCrop + "'" + lcdBefore.string() + "'");
  x.x("xdotool mousemove 275 790 click --repeat 3 1");
  std::this_thread::sleep_for(300ms);
  x.x("xdotool key ctrl+a");
  x.x("xdotool type --delay 40 101.7");
  x.x("xdotool key Return");
  std::this_thread::sleep_for(3s);
  x.x("import -window root" + lcdCrop + "'" + lcdAfter.string() + "'");
  EXPECT_GT(Differing(x, lcdBefore, lcdAfter), 500);

  const fs::path snaps = fs::path(ZK_BINARY_DIR) / "snapshots" / "app";
  fs::create_directories(snaps);
  x.x("xdotool mousemove 216 242 click 1");
  std::this_thread::sleep_for(3s);
  x.x("import -window root '" + (snaps / "xvfb_graphs_tab.png").string() + "'");
  x.x("xdotool mousemove 153 242 click 1");
  std::this_thread::sleep_for(2s);
  x.x("import -window root '" + (snaps / "xvfb_main_tab.png").string() + "'");

  x.x("xdotool windowactivate --sync " + wid);
  x.x("xdotool key --clearmodifiers alt+F4");
  EXPECT_EQ(WaitExit(zk, 30s), 0);
}


// Window geometry (client origin and size) from xdotool, or all zero.
struct ProgramWindowBox {
  int x = 0, y = 0, w = 0, h = 0;
};

ProgramWindowBox ProgramWindowGeometry(const XServer& x, const std::string& wid) {
  ProgramWindowBox b;
  std::istringstream in(x.x("xdotool getwindowgeometry --shell " + wid));
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string k = line.substr(0, eq);
    const int v = std::atoi(line.c_str() + eq + 1);
    if (k == "X") b.x = v;
    else if (k == "Y") b.y = v;
    else if (k == "WIDTH") b.w = v;
    else if (k == "HEIGHT") b.h = v;
  }
  return b;
}

// The database read back with the engine's own tool: one line per row.
std::string ProgramIsql(const fs::path& db, const std::string& sql) {
  const fs::path script = db.parent_path() / "query.sql";
  std::ofstream(script) << sql;
  return Run("isql-fb -user SYSDBA -q -i '" + script.string() + "' '" + db.string() + "' 2>&1");
}

// The whole range as a user meets it: the menu opens the settings, the logs
// are switched on and kept, and a second start tunes to the kept frequency;
// the database shows both sessions afterwards.
TEST(ProgramUnderX, SettingsFromTheMenuAreKeptAcrossTwoSessions) {
  for (const char* tool : {"Xvfb", "openbox", "xdotool", "import", "compare", "isql-fb", "python3"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  XServer x;
  ASSERT_FALSE(x.display.empty());
  const fs::path home = FreshProgramFolder(x);
  const fs::path wav = x.dir.path() / "out.wav";
  std::vector<std::string> env = ProgramEnv(x);
  env.push_back("ZK_AUDIO_BACKEND=wav:" + wav.string());
  const fs::path snaps = fs::path(ZK_BINARY_DIR) / "snapshots" / "layout";
  fs::create_directories(snaps);
  auto shot = [&](const std::string& name) { x.x("import -window root '" + (snaps / name).string() + "'"); };

  // Session 1.
  const pid_t first = Spawn({(home / "zk2").string()}, env, x.dir.path() / "first.log");
  std::string wid = x.x("xdotool search --sync --onlyvisible --name 'Zentrik 2 - '");
  ASSERT_FALSE(wid.empty());
  std::this_thread::sleep_for(4s);
  x.x("xdotool windowactivate --sync " + wid);
  ProgramWindowBox main = ProgramWindowGeometry(x, wid);
  ASSERT_GT(main.w, 0);
  // The menu bar is the top row of the client area.
  x.x("xdotool mousemove --window " + wid + " 14 10 click 1");
  std::this_thread::sleep_for(500ms);
  shot("xvfb_view_menu.png");
  // Right moves along the bar to "Settings". A bar item without a menu is
  // only highlighted by the keyboard (Return does not trigger it): a click on
  // the highlighted item opens the dialog.
  x.x("xdotool key Right");
  std::this_thread::sleep_for(200ms);
  x.x("xdotool mousemove --window " + wid + " 79 10 click 1");
  std::string dlg;
  for (int i = 0; i < 50 && dlg.empty(); ++i) {
    std::this_thread::sleep_for(100ms);
    dlg = x.x("xdotool search --onlyvisible --name '^Settings'");
  }
  shot("xvfb_settings_dialog.png");
  ASSERT_FALSE(dlg.empty());
  std::this_thread::sleep_for(800ms);
  x.x("xdotool windowactivate --sync " + dlg);
  shot("xvfb_settings_opened.png");
  // The page list on the left goes to "Logs".
  x.x("xdotool mousemove --window " + dlg + " 20 138 click 1");
  std::this_thread::sleep_for(500ms);
  x.x("xdotool mousemove --window " + dlg + " 170 49 click 1");
  x.x("xdotool mousemove --window " + dlg + " 170 131 click 1");
  std::this_thread::sleep_for(300ms);
  shot("xvfb_settings_logs.png");
  x.x("xdotool mousemove --window " + dlg + " 795 596 click 1");
  std::this_thread::sleep_for(1500ms);
  shot("xvfb_main_window.png");
  // "Exit" on the menu bar.
  x.x("xdotool windowactivate --sync " + wid);
  x.x("xdotool mousemove --window " + wid + " 179 10 click 1");
  EXPECT_EQ(WaitExit(first, 30s), 0);

  // Session 2: the program tunes to the kept frequency by itself.
  const pid_t second = Spawn({(home / "zk2").string()}, env, x.dir.path() / "second.log");
  wid.clear();
  for (int i = 0; i < 100 && wid.empty(); ++i) {
    std::this_thread::sleep_for(100ms);
    wid = x.x("xdotool search --onlyvisible --name '^Zentrik 2 - '");
  }
  ASSERT_FALSE(wid.empty());
  std::this_thread::sleep_for(5s);
  shot("xvfb_second_session.png");
  x.x("xdotool windowactivate --sync " + wid);
  x.x("xdotool mousemove --window " + wid + " 179 10 click 1");
  EXPECT_EQ(WaitExit(second, 30s), 0);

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
  const std::string change = ProgramIsql(
      db, "SET LIST ON;\nSELECT CAST(DCDATA AS VARCHAR(64) CHARACTER SET OCTETS) AS F FROM CHANGES WHERE DCID = 257 "
          "ORDER BY ID;\n");
  EXPECT_NE(change.find("D8530100"), std::string::npos) << change;
  // Raw RDS rows carry the tuned frequency. Groups that arrive before the
  // receiver's first signal-quality record of a session are written with
  // frequency 0 (no frequency known yet), so only those two values occur.
  const std::string raw = ProgramIsql(
      db, "SET LIST ON;\nSELECT COUNT(*) AS N FROM RDSRAWLOG WHERE FREQ = 87000;\n"
          "SELECT COUNT(*) AS M FROM RDSRAWLOG WHERE FREQ IS NULL OR (FREQ <> 87000 AND FREQ <> 0);\n");
  EXPECT_EQ(raw.find("N                               0\n"), std::string::npos) << raw;
  EXPECT_NE(raw.find("N  "), std::string::npos) << raw;
  EXPECT_NE(raw.find("M                               0"), std::string::npos) << raw;

  const fs::path cell = x.dir.path() / "cell.txt";
  std::ofstream(cell) << ProgramIsql(db,
                                     "SET LIST ON;\nSET BLOBDISPLAY OFF;\nSELECT CAST(DATAB AS VARCHAR(32000) CHARACTER "
                                     "SET OCTETS) AS B FROM CONFIG WHERE CFGROLE = 2;\n");
  const fs::path py = x.dir.path() / "cell.py";
  std::ofstream(py) << "import re, struct, sys, zlib\n"
                       "text = open(sys.argv[1]).read()\n"
                       "m = re.search(r'^B\\s+([0-9A-Fa-f]+)', text, re.M)\n"
                       "d = zlib.decompress(bytes.fromhex(m.group(1)))\n"
                       "print('LOG_RDSRAW', struct.unpack_from('<I', d, 142)[0] & 1)\n"
                       "print('LOG_RDSCHANGE', struct.unpack_from('<I', d, 154)[0] & 1)\n";
  const std::string flags = x.x("python3 '" + py.string() + "' '" + cell.string() + "'");
  EXPECT_EQ(flags, "LOG_RDSRAW 1\nLOG_RDSCHANGE 1") << flags;
}

}  // namespace
