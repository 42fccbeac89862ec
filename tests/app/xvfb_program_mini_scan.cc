// The compact band-scan and FFT windows in the program under a real X server
// against the simulated receiver: the FFT window follows the tuned station,
// and a scan started from the band-scan window runs to its end (the
// program's log says so). Skipped where Xvfb, openbox or xdotool is missing.
//
// The start-up helpers are those of program_under_x.h.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "program_under_x.h"
#include "support/database_reader.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace zk::test::program;

using zk::test::ActivateWindow;
using zk::test::ByName;
using zk::test::WaitForNoWindow;
using zk::test::WaitForWindow;
using zk::test::WaitUntil;

// Places in the main window at 1270 x 1000 (the default layout): the
// band-scan window's start button and its row of controls, and the FFT
// window's plot.
constexpr int kStartScanX = 292, kStartScanY = 288;
const std::string kFFTPlotCrop = "400x80+560+328";
const std::string kScanRowCrop = "470x22+8+276";

TEST(ProgramUnderX, CompactBandScanAndFFTWindowsRun) {
  TProgramUnderX p;
  if (!p.skip.empty()) GTEST_SKIP() << p.skip;
  ASSERT_TRUE(p.start()) << p.failure;
  auto [x, run, home, log] = p.names();
  const std::string& wid = run.wid;
  // The strongest station of the simulated band.
  EXPECT_GT(TuneFromTheStrip(x, "98.5"), 500);
  ASSERT_TRUE(MakeTall(x, wid));

  // The FFT window draws every spectrum the FFT tab computes of the station.
  const fs::path before = x.dir.path() / "fft_before.png", after = x.dir.path() / "fft_after.png";
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(Screenshot(x, wid, before, kFFTPlotCrop));
    EXPECT_GT(WaitForPictureChange(x, wid, kFFTPlotCrop, before, after, 200), 200) << "FFT " << round;
  }
  // A scan over the window's range; the simulated receiver sweeps it in a
  // moment, so its end is read from the program's log afterwards.
  // While it runs the window's controls are disabled and the button reads
  // "Stop Scan"; at its end the row looks as before.
  const fs::path rowBefore = x.dir.path() / "row_before.png", rowNow = x.dir.path() / "row_now.png";
  ASSERT_TRUE(Screenshot(x, wid, rowBefore, kScanRowCrop));
  ASSERT_TRUE(ClickIn(x, wid, kStartScanX, kStartScanY));
  // Off the button, which would stay highlighted under the pointer.
  ASSERT_TRUE(x.xdo("mousemove 640 200"));
  WaitForPictureChange(x, wid, kScanRowCrop, rowBefore, rowNow, 0, 10s);
  EXPECT_TRUE(WaitUntil(
      [&] { return Screenshot(x, wid, rowNow, kScanRowCrop, 5s) && PixelsDiffering(rowBefore, rowNow) == 0; },
      kProgramEnd, 200ms))
      << "the scan ends";
  const fs::path snaps = SnapshotFolder("mini");
  x.shot(snaps / "xvfb_program_band_scan_fft.png");

  EXPECT_EQ(CloseWithAltF4(x, run), 0);
  const auto texts = zk::test::SystemLogTexts(home / "conf" / "zk2.fdb");
  if (texts) {
    auto has = [&](const std::string& prefix) {
      return std::any_of(texts->begin(), texts->end(),
                         [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(has("Band Scan: 87.00-108.00MHz @ ")) << "started from the window's range";
    EXPECT_TRUE(has("Band Scan Finished"));
  }
  EXPECT_EQ(LinesWith(log, {"QWidget::", "QLayout", "QObject::", "QPainter::"}), "");
}

}  // namespace
