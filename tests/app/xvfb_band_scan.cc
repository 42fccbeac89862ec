// The band scan tab in the running program against the simulated receiver:
// a scan of the band is started with the mouse, the REF line dragged with
// xdotool (the legend's REF value follows it) and the result pictured.
// Skipped where Xvfb, openbox or xdotool is missing. The start-up helpers
// are those of program_under_x.h.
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

#include "program_under_x.h"
#include "support/temp_dir.h"
#include "support/x_window.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace zk::test::program;

using zk::test::ActivateWindow;
using zk::test::ByName;
using zk::test::Screenshot;
using zk::test::WaitForPictureChange;
using zk::test::WaitForWindow;
using zk::test::WaitUntil;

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
