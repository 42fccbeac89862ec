// The main window on a small and a large screen, as the window manager
// frames it: a first start and Match Screen show the whole frame, title bar
// and status bar, in the work area; each built-in layout chosen from View >
// Layouts keeps the title bar there, so the window can be moved. The first
// layout and one Match Screen are chosen from the maximized window, whose
// frame is not the one the placed window gets. Maximized on the small
// screen the status bar is whole, and restored the window is whole again.
// A window the user moves after a layout placed it stays where the user
// put it when its frame changes later. Frames are read from the X server
// (the client area with xwininfo, the frame around it from the window
// manager's _NET_FRAME_EXTENTS). Skipped where Xvfb, openbox, xdotool,
// xwininfo or xprop is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driven_program.h"

namespace {
// Apart from the other checks built in one unit with this one.
namespace window_fit {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace zk::test::program;
using zk::test::WaitUntil;

struct TBox {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const TBox&) const = default;
};

std::string Text(const TBox& b) {
  return std::to_string(b.w) + "x" + std::to_string(b.h) + "+" + std::to_string(b.x) + "+" +
         std::to_string(b.y);
}

// The numbers after "NAME = " (or "NAME(TYPE) = ") in xprop's answer.
std::vector<int> PropertyNumbers(const XServer& x, const std::string& args) {
  std::vector<int> v;
  const std::string out = zk::test::XRun(x.display, "xprop " + args).out;
  const size_t eq = out.find('=');
  if (eq == std::string::npos) return v;
  std::string rest = out.substr(eq + 1);
  std::replace(rest.begin(), rest.end(), ',', ' ');
  std::istringstream in(rest);
  for (int n; in >> n;) v.push_back(n);
  return v;
}

// The main window as the screen shows it.
struct TFrame {
  TBox client, frame;
  bool maximized = false;
};

std::optional<TFrame> ReadFrame(const XServer& x, const std::string& wid) {
  TFrame f;
  const std::string info = zk::test::XRun(x.display, "xwininfo -id " + wid).out;
  int seen = 0;
  std::istringstream in(info);
  for (std::string line; std::getline(in, line);) {
    int v = 0;
    if (std::sscanf(line.c_str(), " Absolute upper-left X: %d", &v) == 1) f.client.x = v, ++seen;
    if (std::sscanf(line.c_str(), " Absolute upper-left Y: %d", &v) == 1) f.client.y = v, ++seen;
    if (std::sscanf(line.c_str(), " Width: %d", &v) == 1) f.client.w = v, ++seen;
    if (std::sscanf(line.c_str(), " Height: %d", &v) == 1) f.client.h = v, ++seen;
  }
  // left, right, top, bottom
  const std::vector<int> e = PropertyNumbers(x, "-id " + wid + " _NET_FRAME_EXTENTS");
  if (seen != 4 || e.size() != 4) return std::nullopt;
  f.frame = {f.client.x - e[0], f.client.y - e[2], f.client.w + e[0] + e[1], f.client.h + e[2] + e[3]};
  const std::string state = zk::test::XRun(x.display, "xprop -id " + wid + " _NET_WM_STATE").out;
  f.maximized = state.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
                state.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
  return f;
}

// The frame once the program has handled all input before (it answers a
// ping) and two readings in a row agree.
std::optional<TFrame> SettledFrame(const XServer& x, const std::string& wid) {
  if (!x.answersPing(wid, zk::test::kXDeadline)) return std::nullopt;
  std::optional<TFrame> last, settled;
  WaitUntil(
      [&] {
        const auto now = ReadFrame(x, wid);
        if (now && last && now->frame == last->frame && now->client == last->client &&
            now->maximized == last->maximized)
          settled = now;
        last = now;
        return settled.has_value();
      },
      zk::test::kXDeadline, 200ms);
  return settled;
}

TBox WorkArea(const XServer& x) {
  const std::vector<int> v = PropertyNumbers(x, "-root _NET_WORKAREA");
  return v.size() >= 4 ? TBox{v[0], v[1], v[2], v[3]} : TBox{};
}

// What is off the work area: "" when the whole frame lies in it.
std::string OffWholeFrame(const TFrame& f, const TBox& work) {
  std::string off;
  if (f.frame.x < work.x) off += " left";
  if (f.frame.y < work.y) off += " top";
  if (f.frame.x + f.frame.w > work.x + work.w) off += " right";
  if (f.frame.y + f.frame.h > work.y + work.h) off += " bottom";
  return off.empty() ? "" : "frame " + Text(f.frame) + " off the work area " + Text(work) + " at:" + off;
}

// "" when the title bar lies in the work area: across its whole width where
// the work area is wide enough, else from the work area's left edge.
std::string OffTitleBar(const TFrame& f, const TBox& work) {
  std::string off;
  if (f.frame.x < work.x) off += " left";
  if (f.frame.y < work.y) off += " top";
  if (f.frame.w <= work.w && f.frame.x + f.frame.w > work.x + work.w) off += " right";
  if (f.client.y > work.y + work.h) off += " bottom";
  return off.empty() ? ""
                     : "title bar of " + Text(f.frame) + " off the work area " + Text(work) + " at:" + off;
}

// View > Layouts through the real menu: the menu bar's "View" clicked once
// the main window is ready, "Layouts" once the View menu is up, then the
// entry once the Layouts menu is up; whether the menu closed.
class LayoutsMenu {
 public:
  LayoutsMenu(TDrivenProgram& zk, std::string wid) : zk_(zk), wid_(std::move(wid)) {}

  bool choose(const std::string& entry) {
    ScreenPoint view{-1, -1};
    for (const std::string& l : zk_.answered("menubar", "item")) {
      const size_t a = l.rfind(' '), b = l.rfind(' ', a - 1);
      if (l.substr(0, b) == "View")
        view = {std::stoi(l.substr(b + 1, a - b - 1)), std::stoi(l.substr(a + 1))};
    }
    if (view.x < 0 || !WaitForReadyWindow(*zk_.x, wid_) || !zk_.x->click(view)) return false;
    const std::optional<ScreenPoint> layouts = waitForEntry("mnView", "Layouts");
    if (!layouts || !zk_.x->click(*layouts)) return false;
    const std::optional<ScreenPoint> at = waitForEntry("mnLayouts", entry);
    return at && zk_.x->click(*at) &&
           WaitUntil([&] { return zk_.answered("menu mnLayouts", "item").empty(); }, zk::test::kXDeadline,
                     100ms);
  }

 private:
  // "item CHECKABLE CHECKED X Y TEXT" lines of the menu once it is up.
  std::optional<ScreenPoint> waitForEntry(const std::string& menu, const std::string& text) {
    std::optional<ScreenPoint> at;
    WaitUntil(
        [&] {
          for (const std::string& l : zk_.answered("menu " + menu, "item")) {
            std::istringstream in(l);
            int checkable = 0, checked = 0;
            ScreenPoint p{};
            std::string t;
            in >> checkable >> checked >> p.x >> p.y;
            std::getline(in >> std::ws, t);
            if (t == text) at = p;
          }
          return at.has_value();
        },
        zk::test::kXDeadline, 100ms);
    return at;
  }

  TDrivenProgram& zk_;
  std::string wid_;
};

// Maximized or restored as a user does it: a double click on the title bar
// of the window as it is; the window once the window manager shows it so.
std::optional<TFrame> DoubleClickTitleBar(const XServer& x, const std::string& wid, const TFrame& now,
                                          bool maximized) {
  const int titleY = now.frame.y + (now.client.y - now.frame.y) / 2;
  const int titleX = std::max(now.frame.x, 0) + 200;
  if (!WaitForReadyWindow(x, wid) || !x.xdo("mousemove " + std::to_string(titleX) + " " +
                                            std::to_string(titleY) + " click --repeat 2 --delay 100 1"))
    return std::nullopt;
  std::optional<TFrame> f;
  WaitUntil(
      [&] {
        f = SettledFrame(x, wid);
        return f && f->maximized == maximized;
      },
      zk::test::kXDeadline, 200ms);
  return f && f->maximized == maximized ? f : std::nullopt;
}

const char* const kBuiltInLayouts[] = {"1024 x 768", "1280 x 768", "1280 x 960",  "1280 x 1024",
                                       "1360 x 768", "1600 x 900", "1600 x 1024", "1920 x 1080"};

void CheckScreen(const std::string& screen, bool maximizeAtTheEnd) {
  if (const std::string t = MissingTool({"xwininfo", "xprop"}); !t.empty())
    GTEST_SKIP() << t << " is not installed";
  TDrivenProgram zk(screen, false);
  if (!zk.missing.empty()) GTEST_SKIP() << zk.missing;
  ASSERT_EQ(zk.failure, "");
  const XServer& x = *zk.x;
  const std::string wid = WaitForWindow(x.display, kMainWindow);
  ASSERT_NE(wid, "");
  const TBox work = WorkArea(x);
  ASSERT_GT(work.w, 0);
  const fs::path snaps = SnapshotFolder("window_fit_" + screen);

  const auto first = SettledFrame(x, wid);
  ASSERT_TRUE(first);
  x.shot(snaps / "first_start.png");
  EXPECT_EQ(OffWholeFrame(*first, work), "") << "first start";

  // A user who works with the window maximized picks the first layout from
  // there: the window manager draws a maximized window with another frame,
  // which is not the one the layout's window gets.
  ASSERT_TRUE(DoubleClickTitleBar(x, wid, *first, true)) << "the window was not maximized";
  LayoutsMenu menu(zk, wid);
  for (const char* layout : kBuiltInLayouts) {
    SCOPED_TRACE(layout);
    ASSERT_TRUE(menu.choose(layout)) << "the layout menu did not take the click";
    const auto f = SettledFrame(x, wid);
    ASSERT_TRUE(f);
    std::string name = layout;
    std::replace(name.begin(), name.end(), ' ', '_');
    x.shot(snaps / ("layout_" + name + ".png"));
    EXPECT_EQ(OffTitleBar(*f, work), "");
  }
  // Last chosen, the largest layout: Match Screen brings the window whole
  // onto the screen again; so it does from the maximized window.
  std::optional<TFrame> matched;
  for (const bool fromMaximized : {false, true}) {
    SCOPED_TRACE(fromMaximized ? "Match Screen from the maximized window"
                               : "Match Screen from the largest layout");
    if (fromMaximized) {
      ASSERT_TRUE(DoubleClickTitleBar(x, wid, *matched, true)) << "the window was not maximized";
    }
    ASSERT_TRUE(menu.choose("Match Screen"));
    matched = SettledFrame(x, wid);
    ASSERT_TRUE(matched);
    x.shot(snaps / (fromMaximized ? "match_screen_from_maximized.png" : "match_screen.png"));
    EXPECT_EQ(OffWholeFrame(*matched, work), "");
  }

  if (maximizeAtTheEnd) {
    const auto max = DoubleClickTitleBar(x, wid, *matched, true);
    ASSERT_TRUE(max) << "the window was not maximized";
    x.shot(snaps / "maximized.png");
    // The status bar is the client area's lowest strip.
    EXPECT_LE(max->client.y + max->client.h, work.y + work.h)
        << "client " << Text(max->client) << " in the work area " << Text(work);
    EXPECT_EQ(OffTitleBar(*max, work), "");

    // Restored the same way, it is whole on the screen as before: the
    // thinner frame of the maximized window leaves no larger minimum behind.
    const auto restored = DoubleClickTitleBar(x, wid, *max, false);
    ASSERT_TRUE(restored) << "the window was not restored";
    x.shot(snaps / "restored.png");
    EXPECT_EQ(OffWholeFrame(*restored, work), "") << "restored";
  }
  EXPECT_TRUE(zk.finish()) << "the program did not end";
}

// Waits until the window shows the frame extents the window manager draws
// after a change of its decorations (its title bar gone or back).
bool WaitForTitleBar(const XServer& x, const std::string& wid, bool shown) {
  return WaitUntil(
      [&] {
        const std::vector<int> e = PropertyNumbers(x, "-id " + wid + " _NET_FRAME_EXTENTS");
        return e.size() == 4 && (e[2] > e[3] + 5) == shown;
      },
      zk::test::kXDeadline, 100ms);
}

// The unnamed windows the screen shows: the window manager's frames, and
// its menu while it is up.
std::set<std::string> UnnamedViewable(const XServer& x) {
  std::set<std::string> ids;
  std::istringstream in(zk::test::XRun(x.display, "xwininfo -root -children").out);
  for (std::string line; std::getline(in, line);) {
    char id[32] = {};
    // The root's children, one a line: "     0x2006cb (has no name): ()  151x197+47+221  +47+221".
    if (line.find("(has no name)") == std::string::npos || std::sscanf(line.c_str(), " %31s", id) != 1 ||
        std::string(id).rfind("0x", 0) != 0)
      continue;
    if (zk::test::XRun(x.display, std::string("xwininfo -id ") + id).out.find("Map State: IsViewable") !=
        std::string::npos)
      ids.insert(id);
  }
  return ids;
}

// The window menu's Un/Decorate, as a user picks it from the keyboard
// (Alt+Space, then its letter once the menu shows).
bool ToggleDecorations(const XServer& x, const std::string& wid, bool shown) {
  if (!WaitForReadyWindow(x, wid)) return false;
  const std::set<std::string> before = UnnamedViewable(x);
  const auto menuUp = [&] {
    for (const std::string& id : UnnamedViewable(x))
      if (!before.count(id)) return true;
    return false;
  };
  return x.xdo("keydown alt key space keyup alt") && WaitUntil(menuUp, zk::test::kXDeadline, 100ms) &&
         x.xdo("key d") && WaitForTitleBar(x, wid, shown);
}

// A layout places the window; the user then moves it by its title bar,
// takes the title bar away from the window menu and moves it on with Alt
// and the mouse. The frame the window shows now is another than the one
// the layout's placement counted with, and still the window stays where the
// user moved it: a placement is never made again over the user's move.
void CheckMovedWindowStays(const std::string& screen) {
  if (const std::string t = MissingTool({"xwininfo", "xprop"}); !t.empty())
    GTEST_SKIP() << t << " is not installed";
  TDrivenProgram zk(screen, false);
  if (!zk.missing.empty()) GTEST_SKIP() << zk.missing;
  ASSERT_EQ(zk.failure, "");
  const XServer& x = *zk.x;
  const std::string wid = WaitForWindow(x.display, kMainWindow);
  ASSERT_NE(wid, "");
  const fs::path snaps = SnapshotFolder("window_fit_" + screen);
  LayoutsMenu menu(zk, wid);
  ASSERT_TRUE(menu.choose("1280 x 768"));
  const auto placed = SettledFrame(x, wid);
  ASSERT_TRUE(placed);

  // Dragged by its title bar (or with Alt anywhere), as a user moves a
  // window: pressed there, the pointer moves on a pixel at a time until
  // the window follows it (the window manager takes only the motions after
  // the press it has handled), then the rest of the way; it is let go once
  // the window holds still there.
  const auto drag = [&](const TFrame& from, int dx, int dy, bool withAlt) {
    const int px = from.frame.x + 300,
              py = withAlt ? from.client.y + 200 : from.frame.y + (from.client.y - from.frame.y) / 2;
    const auto to = [](int ax, int ay) { return "mousemove --sync " + std::to_string(ax) + " " + std::to_string(ay); };
    std::optional<TFrame> now;
    if (!WaitForReadyWindow(x, wid) || !x.xdo(to(px, py)) || !x.answersPing(wid, zk::test::kXDeadline) ||
        !x.xdo(std::string(withAlt ? "keydown alt " : "") + "mousedown 1"))
      return now;
    int step = 0;
    const bool follows = WaitUntil(
        [&] {
          step = std::min(step + 1, 20);
          x.xdo(to(px + dx * step / 20, py + dy * step / 20));
          now = ReadFrame(x, wid);
          return now && now->client.x != from.client.x;
        },
        zk::test::kXDeadline, 50ms);
    const bool moved = follows && x.xdo(to(px + dx, py + dy)) && (now = SettledFrame(x, wid)).has_value();
    x.xdo(std::string("mouseup 1") + (withAlt ? " keyup alt" : ""));
    return moved ? SettledFrame(x, wid) : std::nullopt;
  };
  // Away from the screen's edges, which hold a dragged frame back.
  const auto moved = drag(*placed, -120, 60, false);
  ASSERT_TRUE(moved);
  ASSERT_EQ(Text(moved->client), Text({placed->client.x - 120, placed->client.y + 60, placed->client.w,
                                       placed->client.h}))
      << "the title bar drag did not move the window";

  ASSERT_TRUE(ToggleDecorations(x, wid, false)) << "the title bar did not go";
  const auto bare = SettledFrame(x, wid);
  ASSERT_TRUE(bare);
  const auto movedOn = drag(*bare, 60, 40, true);
  ASSERT_TRUE(movedOn);
  x.shot(snaps / "moved_after_a_layout.png");
  EXPECT_EQ(Text(movedOn->client),
            Text({bare->client.x + 60, bare->client.y + 40, bare->client.w, bare->client.h}))
      << "the window left the place the user moved it to (the layout put it at " << Text(placed->client) << ")";
  EXPECT_TRUE(zk.finish()) << "the program did not end";
}

}  // namespace window_fit

TEST(ProgramUnderXWindowFit, AWindowMovedAfterALayoutStaysWhereTheUserPutItWhenItsFrameChanges) {
  window_fit::CheckMovedWindowStays("1600x1000");
}

TEST(ProgramUnderXWindowFit, TheWindowAndItsLayoutsStayReachableAt1024x700) {
  window_fit::CheckScreen("1024x700", true);
}

TEST(ProgramUnderXWindowFit, TheWindowAndItsLayoutsStayReachableAt1600x1000) {
  window_fit::CheckScreen("1600x1000", false);
}

}  // namespace
