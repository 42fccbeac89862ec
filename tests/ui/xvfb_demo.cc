// The demo program under a real X server: xdotool drags its mini windows with
// the real mouse and the geometries the program prints must follow the
// snapping rule. Skipped where xvfb-run, xdotool or ImageMagick is missing.
// Also runs the demo against the simulated receiver for 10 s and keeps its
// picture, and drags and double-clicks the demo's range selector.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/xvfb_child.h"

namespace {

namespace fs = std::filesystem;
using zk::test::ByName;
using zk::test::Child;
using zk::test::onPath;
using zk::test::WaitForWindow;
using zk::test::WaitUntil;
using zk::test::Xdo;

const fs::path kDemo = fs::path(ZK_BINARY_DIR) / "tools" / "zk_ui_demo";

struct Bounds {
  int x = 0, y = 0, w = 0, h = 0, sx = 0, sy = 0;
};

// "geometry NAME X Y W H screen SX SY"
bool parse(const std::string& line, std::string& kind, std::string& name, Bounds& b) {
  std::istringstream in(line);
  std::string screen;
  return bool(in >> kind >> name >> b.x >> b.y >> b.w >> b.h >> screen >> b.sx >> b.sy);
}

TEST(UiDemoXvfb, DraggedWindowsFollowTheSnappingRule) {
  if (!onPath("xvfb-run") || !onPath("xdotool")) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
  ASSERT_TRUE(fs::exists(kDemo)) << kDemo;
  Child demo({"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", kDemo.string(), "--print-geometry",
              "--quit-on-eof", "--quit-after", "60000"},
             {"QT_QPA_PLATFORM=xcb"});  // the test main chose offscreen for itself
  ASSERT_TRUE(demo.started());
  std::string display, auth;
  int surfaceW = 0;
  std::map<std::string, Bounds> win;
  for (std::string l = demo.line(30000); l != "ready"; l = demo.line(30000)) {
    ASSERT_FALSE(l.empty()) << "the demo did not come up";
    std::istringstream in(l);
    std::string kind;
    in >> kind;
    if (kind == "display") in >> display >> auth;
    if (kind == "surface") in >> surfaceW;
    std::string name;
    Bounds b;
    if (kind == "window" && parse(l, kind, name, b)) win[name] = b;
  }
  ASSERT_EQ(win.size(), 3u);
  Xdo xdo(display, auth);
  ASSERT_FALSE(WaitForWindow(xdo.display(), ByName("^zk_ui_demo$")).empty());
  // Screen position of a point of a window (window coordinates).
  const auto at = [&](const std::string& n, int x, int y) { return std::pair{win[n].sx + x, win[n].sy + y}; };
  const auto take = [&](const std::string& l) {
    std::string kind, name;
    Bounds b;
    if (parse(l, kind, name, b) && kind == "geometry") win[name] = b;
  };
  // Lines that come without delay after the ones waited for.
  const auto drain = [&](int waitMs) {
    for (std::string l = demo.line(waitMs); !l.empty(); l = demo.line(300)) take(l);
  };
  // The window's place once it is where the drop should put it (a busy
  // machine may take its time to report it), and whatever is reported
  // right after.
  const auto landed = [&](const std::string& n, auto&& there) {
    demo.readUntil([&](const std::string& l) {
      take(l);
      return there(win[n]);
    });
    drain(300);
    return win[n];
  };

  // B's left edge dropped 6 px inside A's right side: it lands 3 px right of A.
  const Bounds a = win["MiniA"];
  auto [bx, by] = at("MiniB", 60, 8);
  const int targetX = a.x + a.w - 6;
  xdo.drag(bx, by, bx + (targetX - win["MiniB"].x), by + 20);
  Bounds b = landed("MiniB", [&](const Bounds& g) { return g.x == a.x + a.w + 3 && g.y == 120; });
  EXPECT_EQ(b.x, a.x + a.w + 3);
  EXPECT_EQ(b.y, 120);

  // Past the surface's right edge: flush with it.
  std::tie(bx, by) = at("MiniB", 60, 8);
  xdo.drag(bx, by, bx + 600, by);
  b = landed("MiniB", [&](const Bounds& g) { return g.x + g.w == surfaceW; });
  EXPECT_EQ(b.x + b.w, surfaceW);

  // Locked, C stays where it is. Nothing to wait for: a move that came
  // later than this would still show in the unlocked drag below.
  const Bounds c = win["MiniC"];
  auto [lx, ly] = at("MiniC", c.w - 1 - 16 - 8, 9);  // the lock button, left of close
  xdo.click(lx, ly);
  auto [cx, cy] = at("MiniC", 100, 8);
  xdo.drag(cx, cy, cx + 200, cy + 100);
  drain(1500);
  const Bounds c2 = win["MiniC"];
  EXPECT_EQ(c2.x, c.x);
  EXPECT_EQ(c2.y, c.y);
  // Unlocked again, the same drag moves it.
  xdo.click(lx, ly);
  xdo.drag(cx, cy, cx + 200, cy + 50);
  const Bounds c3 = landed("MiniC", [&](const Bounds& g) { return g.x == c.x + 200 && g.y == c.y + 50; });
  EXPECT_EQ(c3.x, c.x + 200);
  EXPECT_EQ(c3.y, c.y + 50);

  demo.closeInput();
  EXPECT_TRUE(demo.wait(30000));
}

// "range START END STARTON ENDON" and "range-geometry T1X T1Y T2X T2Y BX BY".
struct RangeState {
  double start = 0, end = 0;
  int startOn = -1, endOn = -1;
  int t1x = 0, t1y = 0, t2x = 0, t2y = 0, bx = 0, by = 0;
  bool take(const std::string& line) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "range") return bool(in >> start >> end >> startOn >> endOn);
    if (kind == "range-geometry") return bool(in >> t1x >> t1y >> t2x >> t2y >> bx >> by);
    return false;
  }
};

TEST(UiDemoXvfb, RangeSelectorFollowsDragsAndDoubleClicks) {
  if (!onPath("xvfb-run") || !onPath("xdotool")) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
  ASSERT_TRUE(fs::exists(kDemo)) << kDemo;
  Child demo({"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", kDemo.string(), "--range-selector",
              "--quit-on-eof", "--quit-after", "60000"},
             {"QT_QPA_PLATFORM=xcb"});
  ASSERT_TRUE(demo.started());
  std::string display, auth;
  RangeState r;
  for (std::string l = demo.line(30000); l != "ready"; l = demo.line(30000)) {
    ASSERT_FALSE(l.empty()) << "the demo did not come up";
    std::istringstream in(l);
    std::string kind;
    in >> kind;
    if (kind == "display") in >> display >> auth;
    r.take(l);
  }
  // Set up as the log viewer's GPS selector: 20..100 of 0..100, both ends on.
  EXPECT_DOUBLE_EQ(r.start, 20);
  EXPECT_DOUBLE_EQ(r.end, 100);
  EXPECT_EQ(r.startOn, 1);
  EXPECT_EQ(r.endOn, 1);
  // Until the selector reports what the input should have made of it, and
  // whatever it reports right after.
  const auto settle = [&](auto&& done) {
    demo.readUntil([&](const std::string& l) { return r.take(l) && done(); });
    for (std::string l = demo.line(300); !l.empty(); l = demo.line(300)) r.take(l);
  };
  const auto near = [](double v, double want) { return std::abs(v - want) <= 0.002; };
  // 378 px wide with a 12 px thumb: 366 px of track for 100.
  const double perPixel = 100.0 / 366;
  Xdo xdo(display, auth);
  ASSERT_FALSE(WaitForWindow(xdo.display(), ByName("^zk_ui_demo range selector$")).empty());

  // The start thumb 73 px to the right.
  xdo.drag(r.t1x, r.t1y, r.t1x + 73, r.t1y);
  settle([&] { return near(r.start, 20 + 73 * perPixel); });
  EXPECT_NEAR(r.start, 20 + 73 * perPixel, 0.002);
  EXPECT_DOUBLE_EQ(r.end, 100);

  // The block 61 px to the left: both ends move, the length stays.
  const double start = r.start;
  xdo.drag(r.bx, r.by, r.bx - 61, r.by);
  settle([&] { return near(r.start, start - 61 * perPixel) && near(r.end, 100 - 61 * perPixel); });
  EXPECT_NEAR(r.start, start - 61 * perPixel, 0.002);
  EXPECT_NEAR(r.end, 100 - 61 * perPixel, 0.002);

  // A double click on the end thumb switches the end off and moves nothing.
  const double s2 = r.start, e2 = r.end;
  xdo.run("mousemove " + std::to_string(r.t2x) + " " + std::to_string(r.t2y) +
          " sleep 0.2 click --repeat 2 --delay 80 1 sleep 0.2");
  settle([&] { return r.endOn == 0; });
  EXPECT_EQ(r.endOn, 0);
  EXPECT_EQ(r.startOn, 1);
  EXPECT_DOUBLE_EQ(r.start, s2);
  EXPECT_DOUBLE_EQ(r.end, e2);

  demo.closeInput();
  EXPECT_TRUE(demo.wait(30000));
}

TEST(UiDemo, ReceiverRunOfTenSecondsReachesBothProbeViews) {
  ASSERT_TRUE(fs::exists(kDemo)) << kDemo;
  const fs::path dir = fs::path(ZK_BINARY_DIR) / "snapshots" / "frames";
  fs::create_directories(dir);
  const fs::path png = dir / "demo_receiver_10s.png";
  fs::remove(png);
  Child demo({kDemo.string(), "--receiver", "--fast", "--quit-after", "10000", "--snapshot", png.string()},
             {"QT_QPA_PLATFORM=offscreen"});
  ASSERT_TRUE(demo.started());
  EXPECT_TRUE(demo.wait(60000));
  EXPECT_TRUE(fs::exists(png));
  EXPECT_GT(fs::file_size(png), 1000u);
}

// "chart NAME plot SX SY W H x X0 X1 y Y0 Y1 fit F cursor CX" (also "zoomed ...").
struct ChartState {
  int sx = 0, sy = 0, w = 0, h = 0, fit = -1, cursorX = 0;
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

bool parseChart(const std::string& line, const std::string& want, ChartState& c) {
  std::istringstream in(line);
  std::string kind, name, plot, xs, ys, fit, cursor;
  return bool(in >> kind >> name >> plot >> c.sx >> c.sy >> c.w >> c.h >> xs >> c.x0 >> c.x1 >> ys >> c.y0 >>
              c.y1 >> fit >> c.fit >> cursor >> c.cursorX) &&
         kind == want;
}

// The live deviation chart under a real X server: a rubber band drawn with
// the mouse zooms it (auto-fit goes off, the zoom bounds hold), and its
// cursor dragged with the mouse snaps to the curve.
TEST(UiDemoXvfb, ChartRubberBandZoomAndCursorDrag) {
  for (const char* tool : {"xvfb-run", "xdotool", "import", "convert"})
    if (!onPath(tool)) GTEST_SKIP() << tool << " is not installed";
  ASSERT_TRUE(fs::exists(kDemo)) << kDemo;
  Child demo({"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", kDemo.string(), "--receiver",
              "--print-geometry", "--quit-on-eof", "--quit-after", "60000"},
             {"QT_QPA_PLATFORM=xcb"});
  ASSERT_TRUE(demo.started());
  std::string display, auth;
  ChartState before;
  for (std::string l = demo.line(30000); l != "ready"; l = demo.line(30000)) {
    ASSERT_FALSE(l.empty()) << "the demo did not come up";
    std::istringstream in(l);
    std::string kind;
    in >> kind;
    if (kind == "display") in >> display >> auth;
    parseChart(l, "chart", before);
  }
  ASSERT_GT(before.w, 100);
  ASSERT_EQ(before.fit, 1);
  Xdo xdo(display, auth);
  ASSERT_FALSE(WaitForWindow(xdo.display(), ByName("^zk_ui_demo$")).empty());
  // Signal first: it fills the left end of the minute the chart shows,
  // where the band is drawn. The band is drawn once the curve has reached
  // its middle, however slowly a busy machine computes the signal.
  const int bandLeft = before.w / 200, bandRight = before.w / 20, bandMiddle = bandRight / 2;
  const zk::test::TempDir dir;
  const std::string bandHalf = std::to_string(bandRight - bandMiddle) + "x" + std::to_string(before.h) + "+" +
                               std::to_string(before.sx + bandMiddle) + "+" + std::to_string(before.sy);
  ASSERT_TRUE(WaitUntil(
      [&] {
        return zk::test::ColourPixels(xdo.display(), "root", bandHalf, "rgb(0,0,180)",
                                      dir.path() / "band.png") > 0;
      },
      std::chrono::seconds(60), std::chrono::milliseconds(200)));
  xdo.drag(before.sx + bandLeft, before.sy + before.h / 5, before.sx + bandRight,
           before.sy + before.h * 4 / 5);
  ChartState z;
  ASSERT_TRUE(demo.readUntil([&](const std::string& l) { return parseChart(l, "zoomed", z); }));
  EXPECT_EQ(z.fit, 0);  // a manual zoom unticks auto-fit
  EXPECT_GE(z.y0, 0);   // the zoom bounds keep the deviation axis at 0 or above
  EXPECT_LT(z.y1 - z.y0, before.y1 - before.y0);
  EXPECT_LT(z.x1 - z.x0, (before.x1 - before.x0) * 0.6);

  // The cursor now stands in the middle of the signal shown: drag it
  // towards older samples, which are there.
  const int cy = z.sy + z.h / 2;
  xdo.drag(z.cursorX, cy, z.cursorX - 30, cy);
  int moves = 0, lastPx = 0;
  double lastY = -1;
  const auto take = [&](const std::string& l) {
    std::istringstream in(l);
    std::string kind, px;
    double x = 0;
    if (in >> kind >> x >> lastY >> px >> lastPx && kind == "cursor") ++moves;
  };
  // Until the cursor reports a place near where the mouse let go, and
  // whatever it reports right after.
  demo.readUntil([&](const std::string& l) {
    take(l);
    return moves > 0 && std::abs(lastPx - (z.cursorX - 30)) <= 4;
  });
  for (std::string l = demo.line(800); !l.empty(); l = demo.line(800)) take(l);
  EXPECT_GE(moves, 1);
  EXPECT_NEAR(lastPx, z.cursorX - 30, 4);  // snapped to a sample close to the mouse
  EXPECT_GT(lastY, 0);                     // ... with its deviation
  demo.closeInput();
  EXPECT_TRUE(demo.wait(30000));
}

// The live chart window after a minute of the simulated receiver.
TEST(UiDemo, ReceiverChartWindowShowsAMinuteOfDeviation) {
  ASSERT_TRUE(fs::exists(kDemo)) << kDemo;
  const fs::path dir = fs::path(ZK_BINARY_DIR) / "snapshots" / "chart";
  fs::create_directories(dir);
  const fs::path png = dir / "demo_receiver_chart_60s.png";
  fs::remove(png);
  Child demo({kDemo.string(), "--receiver", "--fast", "--quit-after", "61000", "--snapshot", png.string()},
             {"QT_QPA_PLATFORM=offscreen"});
  ASSERT_TRUE(demo.started());
  EXPECT_TRUE(demo.wait(120000));
  EXPECT_TRUE(fs::exists(png));
  EXPECT_GT(fs::file_size(png), 1000u);
}

}  // namespace
