#pragma once
// Waiting on the windows of an X display from tests. Windows come and go
// while a program starts, pops up a dialog or ends (a splash vanishes, a
// dialog is placed by the window manager), and one xdotool call made at such
// a moment answers nothing or fails. So every question about a window is
// asked again until a deadline: an empty or failed answer means "not yet".
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/shell_run.h"

namespace zk::test {

// Long enough for a program starting on a machine whose every core is busy;
// the waits below return as soon as their condition holds.
inline constexpr std::chrono::milliseconds kXDeadline{60000};

// An X display as outside tools reach it.
struct XDisplay {
  std::string name;  // ":99"
  std::string auth;  // XAUTHORITY file; empty where the server checks none
};

struct XResult {
  int status = -1;  // exit code, -1 where the command could not run or did not exit normally
  std::string out;  // standard output without trailing blanks
  std::string err;  // standard error
  bool ok() const { return status == 0; }
};

inline std::string ShellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command with the display in its environment.
inline XResult XRun(const XDisplay& d, const std::string& cmd) {
  std::string errName = (std::filesystem::temp_directory_path() / "zk_xrun_XXXXXX").string();
  const int errFd = ::mkstemp(errName.data());
  if (errFd >= 0) ::close(errFd);
  std::string full = "DISPLAY=" + ShellQuoted(d.name);
  if (!d.auth.empty()) full += " XAUTHORITY=" + ShellQuoted(d.auth);
  full += " " + cmd + " 2>" + (errFd >= 0 ? ShellQuoted(errName) : std::string("/dev/null"));
  XResult r;
  if (FILE* p = ::popen(full.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  while (!r.out.empty() && (r.out.back() == '\n' || r.out.back() == ' ')) r.out.pop_back();
  if (errFd >= 0) {
    std::ifstream in(errName);
    r.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ::unlink(errName.c_str());
  }
  return r;
}

// Asks ready() again after each poll interval until it says yes or the
// deadline passes; its last answer.
template <class Ready>
bool WaitUntil(Ready&& ready, std::chrono::milliseconds deadline = kXDeadline,
               std::chrono::milliseconds poll = std::chrono::milliseconds(50)) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    if (ready()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(poll);
  }
}

// What xdotool search looks for.
struct XSearch {
  std::string args;
};
inline XSearch ByName(const std::string& regex) { return {"--name " + ShellQuoted(regex)}; }
inline XSearch ByPid(pid_t pid) { return {"--pid " + std::to_string(pid)}; }

namespace detail {

struct Found {
  bool answered = false;  // the search ran to its end (finding nothing counts)
  std::vector<std::string> ids;
};

inline Found SearchViewable(const XDisplay& d, const XSearch& what) {
  const XResult r = XRun(d, "xdotool search --onlyvisible " + what.args);
  Found f;
  std::istringstream in(r.out);
  for (std::string id; in >> id;) f.ids.push_back(id);
  // Nothing found exits 1 with nothing said; an X error on a window that
  // vanished during the search says so on standard error.
  f.answered =
      r.ok() || (r.status == 1 && f.ids.empty() && r.err.find_first_not_of(" \n") == std::string::npos);
  return f;
}

}  // namespace detail

// The viewable windows that match, in search order: each one found by two
// searches in a row, so a window caught while it vanished is left out.
inline std::vector<std::string> ViewableWindows(const XDisplay& d, const XSearch& what) {
  const detail::Found first = detail::SearchViewable(d, what);
  if (first.ids.empty()) return {};
  const detail::Found again = detail::SearchViewable(d, what);
  std::vector<std::string> out;
  for (const auto& id : first.ids)
    for (const auto& other : again.ids)
      if (id == other) out.push_back(id);
  return out;
}

// The first window that matches and is still mapped, or "" after the deadline.
// Each look costs two xdotool runs: a long wait may look less often.
inline std::string WaitForWindow(const XDisplay& d, const XSearch& what,
                                 std::chrono::milliseconds deadline = kXDeadline,
                                 std::chrono::milliseconds poll = std::chrono::milliseconds(50)) {
  std::string wid;
  WaitUntil(
      [&] {
        const auto ids = ViewableWindows(d, what);
        if (!ids.empty()) wid = ids.front();
        return !wid.empty();
      },
      deadline, poll);
  return wid;
}

// Until no viewable window matches: a search that failed proves nothing.
inline bool WaitForNoWindow(const XDisplay& d, const XSearch& what,
                            std::chrono::milliseconds deadline = kXDeadline) {
  return WaitUntil(
      [&] {
        const detail::Found f = detail::SearchViewable(d, what);
        return f.answered && f.ids.empty();
      },
      deadline);
}

// Until a window manager runs on the display: it publishes the desktops
// once it manages the screen.
inline bool WaitForWindowManager(const XDisplay& d, std::chrono::milliseconds deadline = kXDeadline) {
  return WaitUntil([&] { return XRun(d, "xdotool get_num_desktops").ok(); }, deadline);
}

// Asks the window manager to activate the window until it reports it active.
// The request is repeated now and then: one made while the window was still
// being mapped can be dropped.
inline bool ActivateWindow(const XDisplay& d, const std::string& wid,
                           std::chrono::milliseconds deadline = kXDeadline) {
  auto lastAsk = std::chrono::steady_clock::time_point{};
  return WaitUntil(
      [&] {
        if (XRun(d, "xdotool getactivewindow").out == wid) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastAsk > std::chrono::seconds(2)) {
          XRun(d, "xdotool windowactivate " + wid);
          lastAsk = now;
        }
        return false;
      },
      deadline);
}

// A window's place and size as xdotool reports them. Under a window manager
// that frames windows the place is off by the frame: good for seeing a
// window settle, not for aiming at it (clicks go by the window's own
// coordinates).
struct XBox {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const XBox&) const = default;
};

inline std::optional<XBox> WindowGeometry(const XDisplay& d, const std::string& wid) {
  const XResult r = XRun(d, "xdotool getwindowgeometry --shell " + wid);
  if (!r.ok()) return std::nullopt;
  XBox b;
  int seen = 0;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string k = line.substr(0, eq);
    const int v = std::atoi(line.c_str() + eq + 1);
    if (k == "X")
      b.x = v, ++seen;
    else if (k == "Y")
      b.y = v, ++seen;
    else if (k == "WIDTH")
      b.w = v, ++seen;
    else if (k == "HEIGHT")
      b.h = v, ++seen;
  }
  if (seen != 4 || b.w <= 0 || b.h <= 0) return std::nullopt;
  return b;
}

// The geometry once two readings in a row agree: a window manager may move
// or resize a window shortly after it was mapped.
inline std::optional<XBox> WaitForSettledGeometry(const XDisplay& d, const std::string& wid,
                                                  std::chrono::milliseconds deadline = kXDeadline) {
  std::optional<XBox> last, settled;
  WaitUntil(
      [&] {
        const auto now = WindowGeometry(d, wid);
        if (now && last && *now == *last) settled = now;
        last = now;
        return settled.has_value();
      },
      deadline, std::chrono::milliseconds(100));
  return settled;
}

// The xdotool steps of a drag with the real mouse: press at (x, y), move in
// `steps` even steps to (tx, ty), release. Each event gets `pause` seconds
// before the next: a burst of events straight after the press can reach a
// program only in part, the release arriving with a later move. One xdotool
// run, so the button is let go even when the check stops halfway.
inline std::string DragCommand(int x, int y, int tx, int ty, int steps = 4, double pause = 0.2) {
  char p[16];
  std::snprintf(p, sizeof p, "%.2f", pause);
  const std::string sleep = std::string(" sleep ") + p;
  const auto at = [](int px, int py) { return "mousemove " + std::to_string(px) + " " + std::to_string(py); };
  std::string cmd = at(x, y) + sleep + " mousedown 1" + sleep;
  for (int i = 1; i <= steps; ++i)
    cmd += " " + at(x + (tx - x) * i / steps, y + (ty - y) * i / steps) + sleep;
  return cmd + " mouseup 1" + sleep;
}

// An xdotool command that names a window, repeated until it goes through.
inline bool XdoUntilOk(const XDisplay& d, const std::string& args,
                       std::chrono::milliseconds deadline = kXDeadline) {
  return WaitUntil([&] { return XRun(d, "xdotool " + args).ok(); }, deadline);
}

// A picture of a window ("root" for the screen), optionally cropped
// ("WxH+X+Y" in the window's coordinates), once the window is there to be
// taken.
inline bool Screenshot(const XDisplay& d, const std::string& window, const std::filesystem::path& png,
                       const std::string& crop = "", std::chrono::milliseconds deadline = kXDeadline) {
  const std::string cmd = "import -window " + window + (crop.empty() ? "" : " -crop " + crop + " +repage") +
                          " " + ShellQuoted(png.string());
  return WaitUntil(
      [&] {
        std::error_code ec;
        std::filesystem::remove(png, ec);
        return XRun(d, cmd).ok() && std::filesystem::file_size(png, ec) > 0;
      },
      deadline, std::chrono::milliseconds(100));
}

// Pixels that differ between two pictures of the same place; -1 where they
// could not be compared.
inline long PixelsDiffering(const std::filesystem::path& a, const std::filesystem::path& b) {
  // compare says the count on standard error.
  const std::string out =
      run("compare -metric AE " + ShellQuoted(a.string()) + " " + ShellQuoted(b.string()) + " null: 2>&1");
  try {
    return std::stol(out);
  } catch (...) {
    return -1;
  }
}

// Pixels near a colour ("rgb(0,0,180)") in a picture of a window, or -1
// where no picture could be had.
inline long ColourPixels(const XDisplay& d, const std::string& window, const std::string& crop,
                         const std::string& colour, const std::filesystem::path& png) {
  if (!Screenshot(d, window, png, crop, std::chrono::seconds(5))) return -1;
  // Everything else becomes black, then the colour white: the mean counts it.
  const XResult r =
      XRun(d, "convert " + ShellQuoted(png.string()) + " -alpha off -fuzz 20% -fill black +opaque " +
                  ShellQuoted(colour) + " -fill white -opaque " + ShellQuoted(colour) +
                  " -format '%[fx:round(mean*w*h)]' info:");
  try {
    return r.ok() ? std::stol(r.out) : -1;
  } catch (...) {
    return -1;
  }
}

// Takes the picture into png until more than minPixels differ from before;
// the last count (so a check can say by how much it missed).
inline long WaitForPictureChange(const XDisplay& d, const std::string& window, const std::string& crop,
                                 const std::filesystem::path& before, const std::filesystem::path& png,
                                 long minPixels, std::chrono::milliseconds deadline = kXDeadline) {
  long differing = -1;
  WaitUntil(
      [&] {
        if (!Screenshot(d, window, png, crop, std::chrono::seconds(5))) return false;
        differing = PixelsDiffering(before, png);
        return differing > minPixels;
      },
      deadline, std::chrono::milliseconds(100));
  return differing;
}

// Takes the picture into png until two in a row are the same: whatever was
// asked of the window has been drawn.
inline bool WaitForSettledPicture(const XDisplay& d, const std::string& window, const std::string& crop,
                                  const std::filesystem::path& png,
                                  std::chrono::milliseconds deadline = kXDeadline) {
  const std::filesystem::path previous = png.string() + ".previous.png";
  bool have = false;
  const bool settled = WaitUntil(
      [&] {
        if (!Screenshot(d, window, png, crop, std::chrono::seconds(5))) return false;
        const bool same = have && PixelsDiffering(previous, png) == 0;
        std::error_code ec;
        std::filesystem::copy_file(png, previous, std::filesystem::copy_options::overwrite_existing, ec);
        have = !ec;
        return same;
      },
      deadline, std::chrono::milliseconds(100));
  std::error_code ec;
  std::filesystem::remove(previous, ec);
  return settled;
}

}  // namespace zk::test
