// The band scan tab in the running program against the simulated receiver:
// a scan of the band is started with the mouse, the REF line dragged with
// xdotool (the legend's REF value follows it) and the result pictured.
// Skipped where Xvfb, openbox or xdotool is missing. The start-up helpers
// are those of program_under_x.h.
#include <gtest/gtest.h>
#include <signal.h>

#include <QColor>
#include <QImage>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "program_under_x.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace zk::test::program;

using zk::test::ActivateWindow;
using zk::test::ByName;
using zk::test::WaitForWindow;
using zk::test::WaitUntil;

// Places on the screen with the main window at its minimum size, centred
// (besides the tab, the button and the chart's strip all checks use): the
// "REF" box, the top row of the chart's strip, the legend's row above the
// plot and a column where the REF line is grabbed (clear of the MKR line
// in the chart's middle).
constexpr ScreenPoint kRefBox{1090, 351};
constexpr int kChartTop = 320;
constexpr int kDragX = 313;
const std::string kLegendCrop = "700x20+10+283";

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
  TProgramUnderX p;
  if (!p.skip.empty()) GTEST_SKIP() << p.skip;
  ASSERT_TRUE(p.start()) << p.failure;
  auto [x, run, home, log] = p.names();
  const fs::path snaps = SnapshotFolder("app");

  // The "BandScan" tab in the tab row of the centred window of minimum size.
  const fs::path before = x.dir.path() / "before.png", after = x.dir.path() / "after.png";
  EXPECT_TRUE(ShowPage(x, kBandScanTab));
  x.shot(snaps / "xvfb_band_scan_tab.png");

  // The program may scan once at its start: the chart stands still first.
  ASSERT_TRUE(WaitForSettledPicture(x, "root", kScanChartCrop, before, kProgramStart));
  // "REF" (hidden by the default settings) shows the line.
  ASSERT_TRUE(x.xdo("mousemove " + std::to_string(kRefBox.x) + " " + std::to_string(kRefBox.y) +
                    " click 1 sleep 0.3 mousemove 1000 990"));
  EXPECT_GT(WaitForPictureChange(x, "root", kScanChartCrop, before, after, 20), 20);
  // "Start Scan": the sweep of the band grows in the chart, the button turns
  // to "Stop Scan" and back once the one sweep is done.
  ASSERT_TRUE(ScanTheBand(x, before));
  x.shot(snaps / "xvfb_band_scan_done.png");

  // The REF line, found by its colour, dragged 60 pixels up.
  const int row = RefLineRow(before);
  ASSERT_GE(row, 0);
  const int y0 = kChartTop + row;
  const std::string legend = kLegendCrop;
  const fs::path legendBefore = x.dir.path() / "legend_before.png",
                 legendAfter = x.dir.path() / "legend_after.png";
  ASSERT_TRUE(Screenshot(x, "root", legendBefore, legend));
  ASSERT_TRUE(x.xdo(zk::test::DragCommand(kDragX, y0, kDragX, y0 - 60, 2) + " mousemove 1000 990"));
  EXPECT_GT(WaitForPictureChange(x, "root", legend, legendBefore, legendAfter, 0), 0);
  ASSERT_TRUE(WaitForSettledPicture(x, "root", kScanChartCrop, after));
  const int moved = RefLineRow(after);
  EXPECT_NEAR(moved, row - 60, 4) << "REF line at " << row << " then " << moved;
  x.shot(snaps / "xvfb_band_scan_ref.png");

  EXPECT_EQ(CloseWithAltF4(x, run), 0);
  EXPECT_EQ(LinesWith(run.log, {"QWidget", "QPainter", "QLayout", "QObject"}), "");
}

}  // namespace
