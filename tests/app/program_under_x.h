#pragma once
// The steps the program checks under X share: a private X server (with
// openbox for the program, bare for the small drivers), the program started
// from a fresh folder and waited for until its receiver is live, pictures of
// places on the screen compared in the check itself, clicks, drags and the
// way each run ends. One copy, so a fix to how the server comes up or how a
// window is waited for reaches every check. The small driver programs use
// the `driver` part at the end to say where their targets are and to read
// their commands. Each test target defines ZK_BINARY_DIR (the build folder).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QImage>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "support/x_window.h"
#include "support/xvfb_child.h"

namespace zk::test::program {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Whether a tool the check needs is installed: a check without it is skipped.
inline bool OnPath(const std::string& tool) { return zk::test::onPath(tool); }

// The first of the tools that is not installed; empty when all are.
inline std::string MissingTool(std::initializer_list<const char*> tools) {
  for (const char* t : tools)
    if (!OnPath(t)) return t;
  return {};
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

// A whole text file ("" when there is none).
inline std::string FileText(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a log that hold any of the marks, each with its line end.
inline std::string LinesWith(const fs::path& log, std::initializer_list<const char*> marks) {
  std::ifstream in(log);
  std::string found;
  for (std::string line; std::getline(in, line);)
    for (const char* m : marks)
      if (line.find(m) != std::string::npos) {
        found += line + "\n";
        break;
      }
  return found;
}

// Where the checks put the pictures people look at.
inline fs::path SnapshotFolder(const std::string& label) {
  const fs::path dir = fs::path(ZK_BINARY_DIR) / "snapshots" / label;
  std::error_code ec;
  fs::create_directories(dir, ec);
  return dir;
}

// The program creates its database and starts its receiver before the main
// window shows; on a machine whose every core is busy that takes a while.
inline constexpr auto kProgramStart = 90s;
inline constexpr auto kProgramEnd = 60s;
// The main window, and not the settings dialog whose title ends the same.
inline const XSearch kMainWindow = ByName("^Zentrik 2 - ");
inline const XSearch kSettingsDialog = ByName("^Settings");

// A point on the screen or in a window.
struct ScreenPoint {
  int x, y;
};

// Places on the 1280x1024 screen while the main window has the size of a
// first start (a client area of 1264 x 690), its frame centred there (the
// checks click at fixed places):
// the page below the tab row, the tuner strip's frequency entry and its
// display, the "BandScan" tab and its "Start Scan" button, and the left
// strip of the band scan chart's plot (clear of the MKR line and the
// RF-level alert in the middle of the page).
inline const std::string kPageCrop = "1240x480+20+267";
inline const std::string kEntryCrop = "70x24+244+786";
inline const std::string kLcdCrop = "170x50+40+782";
inline constexpr ScreenPoint kEntry{275, 797};
inline constexpr ScreenPoint kBandScanTab{282, 239}, kStartScan{640, 266};
inline const std::string kScanChartCrop = "60x400+290+320";
// The strip's "REC" and "Replay"/"Live" buttons, and the latter's caption.
inline constexpr ScreenPoint kRecord{1192, 825}, kReplay{1244, 825};
inline const std::string kReplayButtonCrop = "48x20+1220+816";

// A picture of a place: 32-bit pixels, the top byte unused.
struct TPicture {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  bool ok() const { return w > 0 && h > 0; }
};

// "WxH+X+Y" as numbers; false when it is not one.
inline bool ParseCrop(const std::string& crop, int& w, int& h, int& x, int& y) {
  return std::sscanf(crop.c_str(), "%dx%d+%d+%d", &w, &h, &x, &y) == 4;
}

// A private Xvfb screen of 1280x1024 (or another size), with openbox
// managing it unless the check asks for a bare one (the driver programs
// place their own windows), ended with the check. Pictures of it are read straight from the server,
// without a process per picture.
struct XServer {
  enum Manager { kOpenbox, kBare };
  zk::test::TempDir dir;
  zk::test::XDisplay display;
  pid_t xvfb = -1, wm = -1;
  bool managed = false;  // the window manager runs (or none is wanted)

  // screen: "WxH" for a screen of another size than the checks' usual one.
  explicit XServer(Manager manager = kOpenbox, std::string screen = "1280x1024")
      : withWm_(manager == kOpenbox), screen_(std::move(screen)) {
    // Other X servers come and go on a shared machine: a server whose
    // window manager never comes up is replaced by a fresh one.
    for (int attempt = 0; attempt < 3 && !managed; ++attempt) {
      stop();
      start();
    }
  }
  ~XServer() { stop(); }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  void start() {
    // Xvfb writes the display number it chose to the pipe given by -displayfd.
    int fds[2];
    if (::pipe(fds) != 0) return;
    // What the server says goes to a file of the check's folder, for the
    // check to show when the server did not come up.
    const std::string said = (dir.path() / "xvfb.log").string();
    xvfb = ::fork();
    if (xvfb == 0) {
      ::close(fds[0]);
      ::setpgid(0, 0);
      std::freopen(said.c_str(), "w", stderr);
      const std::string fd = std::to_string(fds[1]);
      const std::string screen = screen_ + "x24";
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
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
    if (!withWm_) {
      managed = true;
      return;
    }
    wm = Spawn({"openbox", "--sm-disable"}, {"DISPLAY=" + display.name}, dir.path() / "openbox.log");
    // Windows mapped before it manages the screen would stay where the
    // program put them, undecorated: the checks click at fixed places.
    managed = zk::test::WaitForWindowManager(display, 20s) && settleKeyboard();
  }
  void stop() {
    if (conn_) {
      xcb_disconnect(conn_);
      conn_ = nullptr;
    }
    if (pingConn_) {
      xcb_disconnect(pingConn_);
      pingConn_ = nullptr;
    }
    if (wm > 0) {
      ::kill(-wm, SIGTERM);
      WaitExit(wm, 3s);
    }
    if (xvfb > 0) {
      ::kill(-xvfb, SIGTERM);
      WaitExit(xvfb, 3s);
    }
    wm = xvfb = -1;
    managed = false;
    display.name.clear();
  }
  bool ready() const { return !display.name.empty() && managed; }

  // The first key ever sent to the server makes the test's keyboard (XTEST)
  // the one in use, and the server tells every client that the keyboard map
  // changed. The window manager then lets go of its key bindings and takes
  // them again: a key that comes meanwhile goes past it to the focused
  // program (an Alt+F4 that closes nothing, on a loaded machine). So one key
  // goes before any program runs, and the window manager is waited for: it
  // handles X events in order, so once it has answered a later request (the
  // number of desktops, set and set back), its bindings are in place again.
  bool settleKeyboard() const {
    const auto desktops = [&] { return zk::test::XRun(display, "xdotool get_num_desktops").out; };
    const std::string n = desktops();
    if (!xdo("key shift") || n.empty()) return false;
    const std::string more = std::to_string(std::atoi(n.c_str()) + 1);
    return xdo("set_num_desktops " + more) && WaitUntil([&] { return desktops() == more; }, 20s, 50ms) &&
           xdo("set_num_desktops " + n) && WaitUntil([&] { return desktops() == n; }, 20s, 50ms);
  }

  // Whether the window and all above it are mapped (it can be seen).
  bool viewable(const std::string& window) const {
    xcb_connection_t* c = connection();
    const xcb_window_t id = WindowId(window);
    if (!c || !id) return false;
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
    const bool seen = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return seen;
  }

  // Whether the program of the window is at its event loop: it answers a
  // ping sent to the window (_NET_WM_PING, as window managers ask whether a
  // program hangs) within the deadline. A Qt program answers on its GUI
  // thread after handling every X event that came before the ping, so input
  // sent after the answer finds a program that has caught up with the screen.
  bool answersPing(const std::string& window, std::chrono::milliseconds deadline) const {
    xcb_connection_t* c = pingConnection();
    const xcb_window_t id = WindowId(window);
    if (!c || !id) return false;
    const uint32_t token = ++pingToken_;
    xcb_client_message_event_t ping{};
    ping.response_type = XCB_CLIENT_MESSAGE;
    ping.format = 32;
    ping.window = id;
    ping.type = wmProtocols_;
    ping.data.data32[0] = netWmPing_;
    ping.data.data32[1] = token;
    ping.data.data32[2] = id;
    // To the client that made the window; its answer goes to the root
    // window, where this connection listens.
    xcb_send_event(c, 0, id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ping));
    xcb_flush(c);
    bool answered = false;
    WaitUntil(
        [&] {
          while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
              const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
              answered |=
                  m->type == wmProtocols_ && m->data.data32[0] == netWmPing_ && m->data.data32[1] == token;
            }
            std::free(e);
          }
          return answered || xcb_connection_has_error(c);
        },
        deadline, 10ms);
    return answered;
  }
  // What the X server and the window manager said (the last attempt's),
  // for a check that found no managed screen.
  std::string wmLog() const {
    return "display " + (display.name.empty() ? std::string("none") : display.name) +
           ", Xvfb said: " + FileText(dir.path() / "xvfb.log") +
           ", openbox said: " + FileText(dir.path() / "openbox.log");
  }
  // An xdotool command that names no window (keys go to the active one,
  // the pointer moves on the screen).
  bool xdo(const std::string& args) const { return zk::test::XRun(display, "xdotool " + args).ok(); }
  // Clicks at a place on the screen.
  bool click(ScreenPoint p) const {
    return xdo("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
  }
  // The environment a program on this screen gets: the display, and
  // private folders for what a program keeps per user (the single-instance
  // socket, Firebird's lock files, the desktop's autostart entry, Qt's file
  // dialog history), so checks side by side never share them.
  std::vector<std::string> env() const {
    const fs::path runtime = dir.path() / "runtime", config = dir.path() / "config",
                   data = dir.path() / "data", lock = runtime / "firebird";
    fs::create_directories(lock);
    fs::create_directories(config);
    fs::create_directories(data);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    return {"DISPLAY=" + display.name,
            "XDG_RUNTIME_DIR=" + runtime.string(),
            "XDG_CONFIG_HOME=" + config.string(),
            "XDG_DATA_HOME=" + data.string(),
            "FIREBIRD_LOCK=" + lock.string(),
            "QT_QPA_PLATFORM=xcb"};
  }

  // A picture of a window ("root" for the screen), optionally cropped
  // ("WxH+X+Y" in the window's coordinates); none while the window is not
  // there to be taken.
  TPicture grab(const std::string& window, const std::string& crop = "") const {
    TPicture pic;
    xcb_connection_t* c = connection();
    if (!c) return pic;
    xcb_window_t id = root_;
    if (window != "root" && !(id = WindowId(window))) return pic;
    int w = 0, h = 0, x = 0, y = 0;
    if (crop.empty() || !ParseCrop(crop, w, h, x, y)) {
      xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
      if (!g) return pic;
      w = g->width;
      h = g->height;
      x = y = 0;
      std::free(g);
    }
    // The window's place on the screen: the picture is what the screen
    // shows there, as a user sees it.
    xcb_translate_coordinates_reply_t* t =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root_, 0, 0), nullptr);
    if (!t) return pic;
    int sx = t->dst_x + x, sy = t->dst_y + y;
    std::free(t);
    // Only the part on the screen.
    if (sx < 0) w += sx, sx = 0;
    if (sy < 0) h += sy, sy = 0;
    w = std::min(w, rootW_ - sx);
    h = std::min(h, rootH_ - sy);
    if (w <= 0 || h <= 0) return pic;
    xcb_get_image_reply_t* img =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, int16_t(sx), int16_t(sy),
                                          uint16_t(w), uint16_t(h), ~0u),
                            nullptr);
    if (!img) return pic;
    // Depth 24 in 32 bits a pixel, rows without padding.
    const int len = xcb_get_image_data_length(img);
    if (len == w * h * 4) {
      pic.w = w;
      pic.h = h;
      pic.px.resize(size_t(w) * size_t(h));
      const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(img));
      for (size_t i = 0; i < pic.px.size(); ++i) pic.px[i] = data[i] & 0xFFFFFFu;
    }
    std::free(img);
    return pic;
  }
  // A picture of the whole screen for people to look at.
  bool shot(const fs::path& png) const { return Save(grab("root"), png, -1); }

  // The picture as a PNG: compressed for people to look at (quality -1),
  // quickly for the checks' own before-and-after files.
  static bool Save(const TPicture& pic, const fs::path& png, int quality = 90) {
    if (!pic.ok()) return false;
    QImage img(reinterpret_cast<const uchar*>(pic.px.data()), pic.w, pic.h, pic.w * 4, QImage::Format_RGB32);
    return img.save(QString::fromStdString(png.string()), "PNG", quality);
  }

 private:
  xcb_connection_t* connection() const {
    if (conn_ && !xcb_connection_has_error(conn_)) return conn_;
    if (conn_) xcb_disconnect(conn_);
    conn_ = nullptr;
    if (display.name.empty()) return nullptr;
    int screen = 0;
    conn_ = xcb_connect(display.name.c_str(), &screen);
    if (xcb_connection_has_error(conn_)) {
      xcb_disconnect(conn_);
      conn_ = nullptr;
      return nullptr;
    }
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
    root_ = s->root;
    rootW_ = s->width_in_pixels;
    rootH_ = s->height_in_pixels;
    return conn_;
  }
  // A window id as xdotool prints it; 0 where it is none.
  static xcb_window_t WindowId(const std::string& window) {
    char* end = nullptr;
    const unsigned long id = std::strtoul(window.c_str(), &end, 0);
    return end && !*end && id ? static_cast<xcb_window_t>(id) : 0;
  }
  // A connection of its own for the pings: it listens on the root window,
  // whose stream of events the pictures' connection need not read.
  xcb_connection_t* pingConnection() const {
    if (pingConn_ && !xcb_connection_has_error(pingConn_)) return pingConn_;
    if (pingConn_) xcb_disconnect(pingConn_);
    pingConn_ = nullptr;
    if (display.name.empty()) return nullptr;
    xcb_connection_t* c = xcb_connect(display.name.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
      xcb_disconnect(c);
      return nullptr;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Qt sends its answers to the root window for those that select its
    // structure (or redirect what is below it, as the window manager does).
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    auto atom = [c](const char* name) {
      xcb_intern_atom_reply_t* r =
          xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
      xcb_atom_t a = XCB_ATOM_NONE;
      if (r) a = r->atom;
      std::free(r);
      return a;
    };
    wmProtocols_ = atom("WM_PROTOCOLS");
    netWmPing_ = atom("_NET_WM_PING");
    pingConn_ = c;
    return c;
  }
  bool withWm_ = true;
  std::string screen_;
  mutable xcb_connection_t* conn_ = nullptr;
  mutable xcb_connection_t* pingConn_ = nullptr;
  mutable xcb_atom_t wmProtocols_ = XCB_ATOM_NONE, netWmPing_ = XCB_ATOM_NONE;
  mutable uint32_t pingToken_ = 0x5A4B0000;
  mutable xcb_window_t root_ = 0;
  mutable int rootW_ = 0, rootH_ = 0;
};

// --- pictures of places, compared in the check --------------------------------------------------

// A picture of a window ("root" for the screen), optionally cropped
// ("WxH+X+Y" in the window's coordinates), once the window is there to be
// taken; kept in png.
inline bool Screenshot(const XServer& x, const std::string& window, const fs::path& png,
                       const std::string& crop = "", std::chrono::milliseconds deadline = kXDeadline) {
  return WaitUntil([&] { return XServer::Save(x.grab(window, crop), png); }, deadline, 100ms);
}

inline TPicture LoadPicture(const fs::path& png) {
  TPicture pic;
  QImage img(QString::fromStdString(png.string()));
  if (img.isNull()) return pic;
  img = img.convertToFormat(QImage::Format_RGB32);
  pic.w = img.width();
  pic.h = img.height();
  pic.px.reserve(size_t(pic.w) * size_t(pic.h));
  for (int y = 0; y < pic.h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
    for (int i = 0; i < pic.w; ++i) pic.px.push_back(row[i] & 0xFFFFFFu);
  }
  return pic;
}

// Pixels that differ between two pictures of the same place; -1 where they
// could not be compared.
inline long PixelsDiffering(const TPicture& a, const TPicture& b) {
  if (!a.ok() || a.w != b.w || a.h != b.h) return -1;
  long n = 0;
  for (size_t i = 0; i < a.px.size(); ++i) n += a.px[i] != b.px[i];
  return n;
}
inline long PixelsDiffering(const fs::path& a, const fs::path& b) {
  return PixelsDiffering(LoadPicture(a), LoadPicture(b));
}

// Takes the picture into png until more than minPixels differ from before;
// the last count (so a check can say by how much it missed).
inline long WaitForPictureChange(const XServer& x, const std::string& window, const std::string& crop,
                                 const fs::path& before, const fs::path& png, long minPixels,
                                 std::chrono::milliseconds deadline = kXDeadline) {
  const TPicture was = LoadPicture(before);
  long differing = -1;
  WaitUntil(
      [&] {
        const TPicture now = x.grab(window, crop);
        if (!now.ok()) return false;
        differing = PixelsDiffering(was, now);
        if (differing <= minPixels) return false;
        XServer::Save(now, png);
        return true;
      },
      deadline, 100ms);
  // The last picture, for the check to look at, also when it did not change.
  if (differing <= minPixels) XServer::Save(x.grab(window, crop), png);
  return differing;
}

// How long a picture must stay the same to count as settled. Pictures are
// cheap to take, so "two in a row" alone would be a tenth of a second: a
// program on a busy machine can pause that long halfway through drawing
// what was asked of it.
inline constexpr auto kSettled = 1s;

// Takes the picture into png until it has stayed the same for `settled`:
// whatever was asked of the window has been drawn.
inline bool WaitForSettledPicture(const XServer& x, const std::string& window, const std::string& crop,
                                  const fs::path& png, std::chrono::milliseconds deadline = kXDeadline,
                                  std::chrono::milliseconds settled = kSettled) {
  TPicture last;
  auto since = std::chrono::steady_clock::now();
  const bool done = WaitUntil(
      [&] {
        const TPicture now = x.grab(window, crop);
        if (!now.ok()) return false;
        const auto t = std::chrono::steady_clock::now();
        if (PixelsDiffering(last, now) != 0) {
          last = now;
          since = t;
          return false;
        }
        return t - since >= settled;
      },
      deadline, 100ms);
  XServer::Save(last, png);
  return done;
}

// Pixels near a colour ("rgb(0,0,180)") in a picture of a window, or -1
// where no picture could be had. Near: the root mean square of the
// channels' differences is at most a fifth of their range (ImageMagick's
// "-fuzz 20%").
inline long ColourPixels(const XServer& x, const std::string& window, const std::string& crop,
                         const std::string& colour, const fs::path& png) {
  int r = 0, g = 0, b = 0;
  if (std::sscanf(colour.c_str(), "rgb(%d,%d,%d)", &r, &g, &b) != 3) return -1;
  TPicture pic;
  if (!WaitUntil(
          [&] {
            pic = x.grab(window, crop);
            return pic.ok();
          },
          5s, 100ms))
    return -1;
  XServer::Save(pic, png);
  const double limit = 3.0 * (0.2 * 255) * (0.2 * 255);
  long n = 0;
  for (uint32_t p : pic.px) {
    const double dr = int((p >> 16) & 0xFF) - r, dg = int((p >> 8) & 0xFF) - g, db = int(p & 0xFF) - b;
    n += dr * dr + dg * dg + db * db <= limit;
  }
  return n;
}

// --- the program --------------------------------------------------------------------------------

// A fresh folder holding a copy of the program: its database goes beside it.
inline fs::path FreshProgramFolder(const XServer& x) {
  const fs::path home = x.dir.path() / "zk";
  fs::create_directories(home);
  fs::copy_file(fs::path(ZK_BINARY_DIR) / "app" / "zk2", home / "zk2");
  return home;
}

// Fills the database in the program's folder with a campaign that the
// campaign tool runs against the simulated receiver (in its own virtual
// time). Empty when it ran, else the end of the tool's output.
inline std::string RunCampaignSim(const XServer& x, const fs::path& home, const std::string& scenario) {
  const fs::path log = x.dir.path() / "campaign_sim.log";
  std::vector<std::string> env = x.env();
  const pid_t sim = Spawn({(fs::path(ZK_BINARY_DIR) / "tools" / "campaign_sim").string(), "--scenario",
                           scenario, "--db", home.string()},
                          env, log);
  const int rc = WaitExit(sim, 300s);
  if (rc == 0) return {};
  return "campaign_sim ended with " + std::to_string(rc) + ":\n" +
         CommandOutput("tail -20 '" + log.string() + "'");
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

// Until the session clock in the status bar has moved on three times: the
// window is drawn, the receiver is connected and its readings reach the
// views. The first change may only be the window's first picture, and on a
// busy machine the program may still be busy with its start for a moment
// after the second.
// A check that wants the program to run on for a while asks for more
// changes: the clock counts the seconds of the session.
inline bool WaitForLiveReceiver(const XServer& x, const std::string& wid, int changesWanted = 3) {
  // The clock's place in the window at its minimum size.
  const std::string clock = "72x18+696+668";
  TPicture last;
  int changes = 0;
  return WaitUntil(
      [&] {
        const TPicture now = x.grab(wid, clock);
        if (!now.ok()) return false;
        if (last.ok() && PixelsDiffering(last, now) != 0) ++changes;
        last = now;
        return changes >= changesWanted;
      },
      kProgramStart + std::chrono::seconds(changesWanted), 200ms);
}

// Until the window takes input as a user gives it: it can be seen, the
// window manager has placed it where it stays, it is active (keys go to
// it) and its program is at its event loop (it answers a ping). Input goes
// to a ready window once and its effect is waited for: a control that
// ignores it is a fault a user meets, so the check fails.
inline bool WaitForReadyWindow(const XServer& x, const std::string& wid,
                               std::chrono::milliseconds deadline = kXDeadline) {
  return WaitUntil([&] { return x.viewable(wid); }, deadline, 100ms) &&
         zk::test::WaitForSettledGeometry(x.display, wid, deadline).has_value() &&
         ActivateWindow(x.display, wid, deadline) && x.answersPing(wid, deadline);
}

// The main window once it is ready for input; "" when it did not get there.
inline std::string ReadyMainWindow(const XServer& x) {
  const std::string wid = WaitForWindow(x.display, kMainWindow);
  return !wid.empty() && WaitForReadyWindow(x, wid) ? wid : "";
}

// A run of the program on the screen. failure names the step that did not
// happen (empty when all did).
struct TProgramRun {
  pid_t pid = -1;
  std::string wid;  // the main window
  fs::path log;     // its standard error
  std::string failure;
};

// Starts the program from its folder (its standard error to log, with more
// environment where a check needs it) and waits until its main window shows
// live readings and is ready for the keys and clicks that follow.
inline TProgramRun StartProgram(const XServer& x, const fs::path& home, const fs::path& log,
                                const std::vector<std::string>& moreEnv = {}) {
  TProgramRun run;
  run.log = log;
  std::vector<std::string> env = x.env();
  env.insert(env.end(), moreEnv.begin(), moreEnv.end());
  run.pid = Spawn({(home / "zk2").string()}, env, log);
  // The splash comes and goes while the main window appears.
  run.wid = WaitForWindow(x.display, kMainWindow, kProgramStart, 250ms);
  if (run.wid.empty())
    run.failure = "no main window";
  else if (!WaitForLiveReceiver(x, run.wid))
    run.failure = "no live receiver";
  else if (!WaitForReadyWindow(x, run.wid)) {
    // A window of the program in front of the main window (a message box)
    // keeps it from being activated: its title says what happened.
    run.failure = "the main window did not get ready for input; the program shows:";
    for (const std::string& w : ViewableWindows(x.display, ByPid(run.pid)))
      run.failure += " \"" + zk::test::XRun(x.display, "xdotool getwindowname " + w).out + "\"";
  }
  return run;
}

// The opening of a check of the program under X: a private server with
// openbox (made only when the tools are there), a fresh program folder on
// it, and the program started from there. A check reads:
//   TProgramUnderX p({"isql-fb"});  // the tools it needs besides Xvfb, openbox and xdotool
//   if (!p.skip.empty()) GTEST_SKIP() << p.skip;
//   ASSERT_TRUE(p.start("run.log", {kQtMessagePattern})) << p.failure;
//   auto [x, run, home, log] = p.names();
// A check that sets up files or the pointer before the program starts
// asserts ready() and takes the names first, then starts it.
class TProgramUnderX {
 public:
  explicit TProgramUnderX(std::initializer_list<const char*> moreTools = {}) {
    skip = MissingTool({"Xvfb", "openbox", "xdotool"});
    if (skip.empty()) skip = MissingTool(moreTools);
    if (!skip.empty()) {
      skip += " is not installed";
      failure = skip;
      return;
    }
    x.emplace();
    if (!x->ready()) {
      failure = "no X server with its window manager ready: " + x->wmLog();
      return;
    }
    home = FreshProgramFolder(*x);
  }
  TProgramUnderX(const TProgramUnderX&) = delete;
  TProgramUnderX& operator=(const TProgramUnderX&) = delete;

  // The server and its window manager run and the folder is there.
  bool ready() const { return x && x->ready() && !home.empty(); }

  // Starts the program (its standard error to logName in the server's
  // folder, with more environment where the check needs it) and waits until
  // its main window shows live readings and is ready for input; false with
  // failure saying which step did not happen.
  bool start(const std::string& logName = "zk.log", const std::vector<std::string>& moreEnv = {}) {
    if (!ready()) return false;
    log = x->dir.path() / logName;
    run = StartProgram(*x, home, log, moreEnv);
    failure = run.failure;
    return failure.empty();
  }

  // The names a check's body uses, once the server is ready: the server,
  // the run (a check that starts the program again puts its next run
  // there), the program's folder and the run's standard error.
  struct TNames {
    XServer& x;
    TProgramRun& run;
    const fs::path& home;
    const fs::path& log;
  };
  TNames names() { return {*x, run, home, log}; }

  std::string skip;     // "<tool> is not installed"; empty when all are
  std::string failure;  // what did not come up; empty while all did
  std::optional<XServer> x;
  fs::path home;  // the program's folder
  fs::path log;   // the run's standard error
  TProgramRun run;
};

// Closes the main window as a user does (Alt+F4 through the window manager)
// once it is ready; the program's exit code, -1 when it did not end (it is
// then killed) and -2 when the window did not even close.
inline int CloseWithAltF4(const XServer& x, const TProgramRun& run) {
  if (!WaitForReadyWindow(x, run.wid) || !x.xdo("key --clearmodifiers alt+F4")) return WaitExit(run.pid, 0ms);
  if (!WaitForNoWindow(x.display, kMainWindow, kProgramEnd)) {
    const fs::path shot = SnapshotFolder("app") / ("xvfb_not_closed_" + std::to_string(run.pid) + ".png");
    x.shot(shot);
    std::fprintf(stderr, "the main window stayed after Alt+F4 (the screen: %s); the program said:\n%s\n",
                 shot.c_str(), FileText(run.log).c_str());
    WaitExit(run.pid, 0ms);
    return -2;
  }
  return WaitExit(run.pid, kProgramEnd);
}

// Ends the program as a logout does (SIGTERM); its exit code.
inline int EndWithSigterm(const TProgramRun& run) {
  ::kill(run.pid, SIGTERM);
  return WaitExit(run.pid, kProgramEnd);
}

// Clicks at a place in the window (its client area) once the window is ready.
inline bool ClickIn(const XServer& x, const std::string& wid, int wx, int wy) {
  return WaitForReadyWindow(x, wid) && x.xdo("mousemove --window " + wid + " " + std::to_string(wx) + " " +
                                             std::to_string(wy) + " click 1");
}

// Clicks at a place on the screen, in the main window, once that is ready.
inline bool ClickMain(const XServer& x, ScreenPoint p) { return !ReadyMainWindow(x).empty() && x.click(p); }

// The viewable windows of the program (its main window, a drop-down menu, a dialog).
inline size_t ProgramWindows(const XServer& x, pid_t pid) {
  return ViewableWindows(x.display, ByPid(pid)).size();
}

// Makes the main window 1270 x 1000, where the default layout shows the
// compact view's windows whole, and waits until it has settled there.
inline bool MakeTall(const XServer& x, const std::string& wid) {
  return zk::test::XdoUntilOk(x.display, "windowsize " + wid + " 1270 1000") &&
         zk::test::WaitForSettledGeometry(x.display, wid).has_value();
}

// The strip of a tab's caption around a point on it: a tab shows there
// that it is the selected one.
inline std::string TabCrop(ScreenPoint tab) {
  return "160x14+" + std::to_string(tab.x - 80) + "+" + std::to_string(tab.y - 7);
}

// Clicks a tab once, in the ready main window, and waits until the tab
// shows itself selected and the page has changed; false when either did
// not happen. The pointer rests on the tab first and its caption is
// pictured once that is drawn: a look that only follows the pointer is no
// click taken.
inline bool ShowPage(const XServer& x, ScreenPoint tab, const std::string& crop = kPageCrop) {
  const fs::path tabBefore = x.dir.path() / "tab_before.png", tabAfter = x.dir.path() / "tab_after.png";
  const fs::path before = x.dir.path() / "show_before.png", after = x.dir.path() / "show_after.png";
  return !ReadyMainWindow(x).empty() &&
         x.xdo("mousemove " + std::to_string(tab.x) + " " + std::to_string(tab.y)) &&
         WaitForSettledPicture(x, "root", TabCrop(tab), tabBefore) && Screenshot(x, "root", before, crop) &&
         x.xdo("click 1") && WaitForPictureChange(x, "root", TabCrop(tab), tabBefore, tabAfter, 0) > 0 &&
         WaitForPictureChange(x, "root", crop, before, after, 0) > 0;
}

// Clicks once (click() sends the click to a ready window and says whether
// it went out) and waits until a window that matches shows (a dialog the
// click opens); its id, "" when none came.
template <class Click>
std::string ClickForWindow(const XServer& x, Click&& click, const XSearch& what) {
  return click() ? WaitForWindow(x.display, what, kProgramStart, 100ms) : "";
}

// A file name typed into a file dialog once it is ready, and confirmed
// with Return once the dialog has taken the name. Whether the dialog
// closed. (Its picture never settles: the name box's cursor blinks.)
inline bool TypeIntoFileDialog(const XServer& x, const std::string& dlg, const XSearch& what,
                               const std::string& text) {
  return WaitForReadyWindow(x, dlg) && x.xdo("key ctrl+a") &&
         x.xdo("type --delay 20 " + zk::test::ShellQuoted(text)) && x.answersPing(dlg, kXDeadline) &&
         x.xdo("key Return") && WaitForNoWindow(x.display, what, kXDeadline);
}

// On the band scan tab: "Start Scan" once the chart stands still (the
// program may scan once at its start) and the main window is ready, then
// until the sweep has grown in the chart and stands still again; the
// finished chart's strip goes to png.
inline bool ScanTheBand(const XServer& x, const fs::path& png) {
  const fs::path sweep = x.dir.path() / "sweep.png";
  return WaitForSettledPicture(x, "root", kScanChartCrop, png, kProgramStart) &&
         !ReadyMainWindow(x).empty() &&
         x.xdo("mousemove " + std::to_string(kStartScan.x) + " " + std::to_string(kStartScan.y) +
               " click 1 sleep 0.3 mousemove 1000 990") &&
         WaitForPictureChange(x, "root", kScanChartCrop, png, sweep, 100, kProgramStart) > 100 &&
         WaitForSettledPicture(x, "root", kScanChartCrop, png, kProgramStart);
}

// Whether the tuner strip's display is lit: its digits show in yellow. It
// is dark while the program has no receiver and may go dark for a moment
// while the receiver retunes.
inline bool LcdLit(const XServer& x, const fs::path& png) {
  return ColourPixels(x, "root", kLcdCrop, "rgb(255,255,0)", png) > 500;
}

// The display once it is lit and has stayed the same for kSettled (into
// png); false when that did not happen within the deadline.
inline bool WaitForLitLcd(const XServer& x, const fs::path& png, std::chrono::milliseconds deadline) {
  return WaitUntil(
      [&] {
        return LcdLit(x, png) && WaitForSettledPicture(x, "root", kLcdCrop, png, 10s) && LcdLit(x, png);
      },
      deadline, 100ms);
}

// The compact view's RDS window, where it shows the station's PI and its
// RadioText (window coordinates: the same at the window's minimum size as
// when it is tall). The compact view is the first tab.
inline const std::string kRdsPICrop = "36x12+253+99", kRdsRTCrop = "200x12+37+114";
inline constexpr ScreenPoint kCompactViewTab{65, 239};

// Until a place of the compact view's RDS window shows a value (at least
// `dark` black pixels) that has stayed the same for `settled`, into png;
// when `other` is a picture of the place on another station, only a value
// that differs from it. False when none came within the deadline.
inline bool WaitForRdsValue(const XServer& x, const std::string& wid, const std::string& crop, long dark,
                            const fs::path& png, const fs::path& other = {},
                            std::chrono::milliseconds deadline = kProgramStart,
                            std::chrono::milliseconds settled = kSettled) {
  auto shown = [&] { return ColourPixels(x, wid, crop, "rgb(0,0,0)", png) >= dark; };
  return WaitUntil(
      [&] {
        return shown() && WaitForSettledPicture(x, wid, crop, png, 10s + settled, settled) && shown() &&
               (other.empty() || PixelsDiffering(other, png) > 0);
      },
      deadline, 100ms);
}

// The station's PI in the RDS window (see WaitForRdsValue). The program
// shows the fields of a tuned station only once the receiver has confirmed
// the tune, and logs them as it shows them.
inline bool WaitForPI(const XServer& x, const std::string& wid, const fs::path& png, const fs::path& other = {}) {
  return WaitForRdsValue(x, wid, kRdsPICrop, 30, png, other);
}

// How long the RadioText must stay the same before it counts as received
// whole: longer than one pass of the simulated stations' texts (up to nine
// segments, one in every four groups at the least, 87.6 ms a group: 3.2 s).
// The window shows a text as its segments come; tuned in the middle of a
// pass, it reads whole before the next pass has run in order to its end,
// and only then does the program take it as complete and log it.
inline constexpr auto kRadioTextPass = 4s;

// The station's whole RadioText in the RDS window, unchanged for a pass of
// its segments: the program has taken it as complete.
inline bool WaitForRadioText(const XServer& x, const std::string& wid, const fs::path& png) {
  return WaitForRdsValue(x, wid, kRdsRTCrop, 150, png, {}, kProgramStart, kRadioTextPass);
}

// Whether the tuner strip's entry shows its text selected (the selection's
// highlight, more than the focus frame of the same hue).
inline bool EntrySelected(const XServer& x, const fs::path& png) {
  return ColourPixels(x, "root", kEntryCrop, "rgb(48,140,198)", png) > 200;
}

// Types a frequency (MHz) into the tuner strip at its place in the window
// at minimum size, once the window is ready and the receiver live. The
// strip's display shows the frequency the receiver reports in its
// signal-quality records: it changes only once the receiver has tuned. The
// pixels of the lit, settled display that differ from the lit display
// before, once more than tunedPixels do (or the deadline passed); -1 when
// the entry did not take the click and Ctrl+A. A display that only lights
// up or goes dark (the receiver connecting, or reconnecting on a loaded
// machine) is no tune. Frequencies that share digits differ in fewer pixels
// (98.50 and 100.60 in 448).
inline long TuneFromTheStrip(const XServer& x, const std::string& mhz, long tunedPixels = 500) {
  const fs::path lcdBefore = x.dir.path() / "lcd_before.png", lcdAfter = x.dir.path() / "lcd_after.png";
  const fs::path entry = x.dir.path() / "entry.png";
  if (ReadyMainWindow(x).empty() || !WaitForLitLcd(x, lcdBefore, kProgramStart)) return -1;
  // A click gives the entry the focus and Ctrl+A selects its text; the
  // digits go once the selection shows. Not three clicks: the entry takes
  // the third for a triple click only while a timer of its own, started
  // when it handled the second, runs (the double-click time), and a
  // program that a busy machine holds back longer between the two takes it
  // for a single click, which only places the cursor.
  if (!x.xdo("mousemove " + std::to_string(kEntry.x) + " " + std::to_string(kEntry.y) + " click 1") ||
      !x.xdo("key ctrl+a") || !WaitUntil([&] { return EntrySelected(x, entry); }, kXDeadline, 100ms))
    return -1;
  if (!x.xdo("type --delay 40 " + mhz) || !x.xdo("key Return")) return -1;
  long changed = -1;
  WaitUntil(
      [&] {
        changed = WaitForLitLcd(x, lcdAfter, 5s) ? PixelsDiffering(lcdBefore, lcdAfter) : -1;
        return changed > tunedPixels;
      },
      kProgramStart, 100ms);
  return changed;
}

// Opens the settings dialog from the menu bar ("Settings" beside "View")
// with one click in the ready main window, and waits until the dialog is
// ready and drawn; its window, "" when it did not come.
inline std::string OpenSettings(const XServer& x, const TProgramRun& run) {
  const std::string dlg =
      ClickIn(x, run.wid, 79, 10) ? WaitForWindow(x.display, kSettingsDialog, kProgramStart) : "";
  // Clicks go to places in the dialog: only once the window manager has put
  // it where it stays.
  if (dlg.empty() || !WaitForReadyWindow(x, dlg) ||
      !WaitForSettledPicture(x, dlg, "", x.dir.path() / "dialog_before.png"))
    return {};
  return dlg;
}

// The boxes of the settings' "Logs" page (dialog coordinates).
inline constexpr int kSaveRdsRawLogY = 49, kSaveWatermarkLogY = 76, kSaveRdsSummaryLogY = 104,
                     kSaveRdsChangeLogY = 131;

// Clicks once at a place in a ready window whose picture holds still (a
// dialog) and waits until the part where the click shows (crop, in window
// coordinates) has changed and the window has settled again; false when
// it did not change. The pointer rests there first and the part is
// pictured once that is drawn: a look that only follows the pointer is no
// click taken. (Where the click shows is its own effect, not the window:
// a control that only takes the focus changes the window too.)
inline bool ClickInAndSeeChange(const XServer& x, const std::string& wid, int wx, int wy,
                                const std::string& crop) {
  const fs::path before = x.dir.path() / "click_before.png", after = x.dir.path() / "click_after.png";
  return WaitForReadyWindow(x, wid) &&
         x.xdo("mousemove --window " + wid + " " + std::to_string(wx) + " " + std::to_string(wy)) &&
         WaitForSettledPicture(x, wid, "", before) && Screenshot(x, wid, before, crop) && x.xdo("click 1") &&
         WaitForPictureChange(x, wid, crop, before, after, 0) > 0 && WaitForSettledPicture(x, wid, "", after);
}

// In the open settings dialog: the "Logs" page, the boxes at those places
// clicked (a ticked one goes off), then OK. Whether the dialog closed.
inline bool SwitchOnLogs(const XServer& x, const std::string& dlg, std::initializer_list<int> boxesY,
                         const fs::path& snapshot = {}) {
  // The page list on the left goes to "Logs": the page beside it changes.
  // Each box is clicked once the dialog has drawn what came before; its
  // tick mark (left of the caption clicked) changes.
  if (!ClickInAndSeeChange(x, dlg, 20, 138, "600x300+140+10")) return false;
  for (int y : boxesY)
    if (!ClickInAndSeeChange(x, dlg, 170, y, "16x16+149+" + std::to_string(y - 8))) return false;
  if (!snapshot.empty()) x.shot(snapshot);
  return ClickIn(x, dlg, 795, 596) && WaitForNoWindow(x.display, kSettingsDialog);
}

// Places on the screen while the main window has its minimum size: the
// "Scheduler" tab, its "New" task button, the campaign selector and the
// "Start"/"Stop" button.
inline constexpr ScreenPoint kSchedulerTab{943, 239}, kNewTask{63, 545}, kCampaignSelector{750, 266},
    kCampaignStart{897, 275};

// A frequency task typed into the task editor that the "New" button of the
// "Scheduler" tab opens (campaign, task name, frequency in MHz) and saved;
// true once the editor has closed.
inline bool NewFrequencyTask(const XServer& x, const std::string& campaign, const std::string& task,
                             const std::string& mhz) {
  const std::string editor = ClickForWindow(x, [&] { return ClickMain(x, kNewTask); }, ByName("^New Task"));
  return !editor.empty() && WaitForReadyWindow(x, editor) && x.xdo("type --delay 40 " + campaign) &&
         x.xdo("key Tab") && x.xdo("type --delay 40 " + task) && x.xdo("key Tab ctrl+a") &&
         x.xdo("type --delay 40 " + mhz) && x.xdo("key Tab Return") &&
         WaitForNoWindow(x.display, ByName("^New Task"), kProgramStart);
}

// The program started from a folder whose database holds a simulated
// campaign run (`RunCampaignSim`), showing the "Log View" tab's "Campaigns"
// page with the run's rows; its standard error goes to log.
inline TProgramRun OpenCampaignPage(const XServer& x, const fs::path& home, const fs::path& log) {
  // Places on the screen while the main window has its minimum size: the
  // "Log View" tab, its "Campaigns" page and the first rows of the grid.
  constexpr ScreenPoint kLogViewTab{1024, 239}, kCampaignsPage{353, 267};
  const std::string rowsCrop = "500x110+220+327";
  TProgramRun run = StartProgram(x, home, log, {kQtMessagePattern});
  const fs::path before = x.dir.path() / "before.png", rows = x.dir.path() / "rows.png";
  if (!run.failure.empty()) return run;
  if (!ClickMain(x, kLogViewTab) || !WaitForSettledPicture(x, "root", rowsCrop, before))
    run.failure = "the Log View tab did not settle";
  else if (!ClickMain(x, kCampaignsPage) || WaitForPictureChange(x, "root", rowsCrop, before, rows, 0) <= 0)
    run.failure = "the Campaigns page showed no rows";
  return run;
}

// --- the small driver programs ------------------------------------------------------------------

// A driver program (build/tests/app/<name>) on a bare X server of its own:
// it shows one view, says where its targets are on the screen ("place NAME
// X Y [W H]" lines, then "ready") and answers commands on its input. The
// check waits until the driver's window (found by its title) is drawn.
// Nothing starts where Xvfb or xdotool is missing: missing says which, for
// the check to be skipped. failure names the step that did not happen,
// also when the driver said another number of places than placesWanted
// (0: any).
class TDriverUnderX {
 public:
  TDriverUnderX(const std::string& name, const std::string& title, size_t placesWanted = 0)
      : missing(MissingTool({"Xvfb", "xdotool"})) {
    if (!missing.empty()) {
      missing += " is not installed";
      return;
    }
    x.emplace(XServer::kBare);
    if (!x->ready()) {
      failure = "no X server";
      return;
    }
    child_.emplace(std::vector<std::string>{(fs::path(ZK_BINARY_DIR) / "tests" / "app" / name).string()},
                   x->env());
    if (!child_->started()) {
      failure = "the driver did not start";
      return;
    }
    const bool ready = child_->readUntil(
        [&](const std::string& l) {
          std::istringstream in(l);
          std::string kind, what;
          if (in >> kind >> what && kind == "place")
            for (int v; in >> v;) places[what].push_back(v);
          return l == "ready";
        },
        kProgramStart);
    if (!ready) {
      failure = "the driver did not come up";
      return;
    }
    if (placesWanted > 0 && places.size() != placesWanted) {
      failure = "the driver said " + std::to_string(places.size()) + " places, not " +
                std::to_string(placesWanted);
      return;
    }
    window = WaitForWindow(x->display, ByName("^" + title));
    if (window.empty())
      failure = "no window \"" + title + "\"";
    else if (!WaitForSettledPicture(*x, window, "", before()))
      failure = "the window was not drawn";
  }
  // The point of a place: its first two numbers.
  ScreenPoint at(const std::string& what) {
    const auto& v = places[what];
    return v.size() >= 2 ? ScreenPoint{v[0], v[1]} : ScreenPoint{-1, -1};
  }
  // Runs the xdotool steps and waits until the window has changed and
  // settled again: whatever they asked for has been drawn.
  bool act(const std::string& xdoArgs) {
    if (!x->xdo(xdoArgs)) return false;
    const bool changed = WaitForPictureChange(*x, window, "", before(), after(), 0) > 0;
    const bool settled = WaitForSettledPicture(*x, window, "", before());
    return changed && settled;
  }
  // The place `from` dragged with the real mouse onto the place `onto`, dy
  // pixels below its point, in five steps; as act.
  bool drag(const std::string& from, const std::string& onto, int dy = 0) {
    const ScreenPoint a = at(from), b = at(onto);
    return act(zk::test::DragCommand(a.x, a.y, b.x, b.y + dy, 5, 0.1));
  }
  // Sends a command and hands each answer line to take until it says the
  // answer is whole.
  template <class Take>
  bool ask(const std::string& command, Take&& take) {
    child_->sendLine(command);
    return child_->readUntil(std::forward<Take>(take));
  }
  // The answer lines to a command up to (without) the last one.
  std::vector<std::string> answer(const std::string& command, const std::string& last) {
    std::vector<std::string> lines;
    ask(command, [&](const std::string& l) {
      if (l == last) return true;
      lines.push_back(l);
      return false;
    });
    return lines;
  }
  // Of the answer lines to a command up to "done", those of a kind ("KIND
  // REST"): their rests.
  std::vector<std::string> answered(const std::string& command, const std::string& kind) {
    std::vector<std::string> rests;
    for (const std::string& l : answer(command, "done"))
      if (l.rfind(kind + " ", 0) == 0) rests.push_back(l.substr(kind.size() + 1));
    return rests;
  }
  void send(const std::string& command) { child_->sendLine(command); }
  // Ends its input; whether the driver ended.
  bool finish() {
    child_->closeInput();
    return child_->wait(30000);
  }

  std::string missing;
  std::optional<XServer> x;
  std::map<std::string, std::vector<int>> places;
  std::string window;
  std::string failure;

 private:
  fs::path before() const { return x->dir.path() / "driver_before.png"; }
  fs::path after() const { return x->dir.path() / "driver_after.png"; }
  std::optional<zk::test::Child> child_;
};

}  // namespace zk::test::program

// The driver programs' side: their answers on standard output, their
// commands from standard input.
namespace zk::test::driver {

inline void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// "place NAME X Y ..." for the check.
inline std::string Place(const std::string& name, std::initializer_list<int> numbers) {
  std::string l = "place " + name;
  for (int n : numbers) l += " " + std::to_string(n);
  return l;
}

// Once the window is on the screen and its places have settled (the same
// in two looks in a row, as layouts may still move things after the first
// picture): says the places `places` gives, then "ready".
template <class Window>
void SayPlacesOnceShown(Window* window, std::function<std::vector<std::string>()> places) {
  auto* poll = new QTimer(QCoreApplication::instance());
  auto last = std::make_shared<std::vector<std::string>>();
  QObject::connect(poll, &QTimer::timeout, [poll, window, places, last] {
    if (!window->windowHandle() || !window->windowHandle()->isExposed()) return;
    std::vector<std::string> now = places();
    if (now != *last) {
      *last = std::move(now);
      return;
    }
    poll->stop();
    poll->deleteLater();
    for (const std::string& l : now) Say(l);
    Say("ready");
  });
  poll->start(100);
}

// Hands each line of standard input to `command`; the end of the input
// ends the program.
class TCommands {
 public:
  explicit TCommands(std::function<void(const std::string&)> command)
      : command_(std::move(command)), notifier_(STDIN_FILENO, QSocketNotifier::Read) {
    QObject::connect(&notifier_, &QSocketNotifier::activated, [this] {
      char buf[256];
      const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n <= 0) {
        notifier_.setEnabled(false);
        QCoreApplication::quit();
        return;
      }
      pending_.append(buf, size_t(n));
      for (size_t nl = pending_.find('\n'); nl != std::string::npos; nl = pending_.find('\n')) {
        const std::string line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        command_(line);
      }
    });
  }

 private:
  std::function<void(const std::string&)> command_;
  QSocketNotifier notifier_;
  std::string pending_;
};

}  // namespace zk::test::driver
