// The compact band-scan and FFT windows in the program under a real X server
// against the simulated receiver: the FFT window follows the tuned station,
// and a scan started from the band-scan window runs to its end (the
// program's log says so). Skipped where Xvfb, openbox or xdotool is missing.
//
// The start-up helpers are those of program_under_x.h.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "program_under_x.h"
#include "support/temp_dir.h"
#include "support/x_window.h"
#include "system_log_reader.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace zk::test::program;

using zk::test::ActivateWindow;
using zk::test::ByName;
using zk::test::ByPid;
using zk::test::Screenshot;
using zk::test::ViewableWindows;
using zk::test::WaitForNoWindow;
using zk::test::WaitForPictureChange;
using zk::test::WaitForWindow;
using zk::test::WaitUntil;

// Places in the main window at 1270 x 1000 (the default layout): the
// band-scan window's start button and its row of controls, and the FFT
// window's plot.
constexpr int kStartScanX = 292, kStartScanY = 288;
const std::string kFFTPlotCrop = "400x80+560+328";
const std::string kScanRowCrop = "470x22+8+276";

TEST(ProgramUnderX, CompactBandScanAndFFTWindowsRun) {
  for (const char* tool : {"Xvfb", "openbox", "xdotool", "import", "compare"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  XServer x;
  ASSERT_TRUE(x.ready()) << x.wmLog();
  const fs::path home = FreshProgramFolder(x);
  const fs::path log = x.dir.path() / "zk.log";
  const pid_t zk = Spawn({(home / "zk2").string()}, ProgramEnv(x), log);
  const std::string wid = WaitForWindow(x.display, kMainWindow, kProgramStart);
  ASSERT_FALSE(wid.empty());
  ASSERT_TRUE(WaitForLiveReceiver(x, wid));
  ASSERT_TRUE(ActivateWindow(x.display, wid));
  // The strongest station of the simulated band.
  EXPECT_GT(TuneFromTheStrip(x, "98.5"), 500);
  ASSERT_TRUE(zk::test::XdoUntilOk(x.display, "windowsize " + wid + " 1270 1000"));
  ASSERT_TRUE(zk::test::WaitForSettledGeometry(x.display, wid).has_value());

  // The FFT window draws every spectrum the FFT tab computes of the station.
  const fs::path before = x.dir.path() / "fft_before.png", after = x.dir.path() / "fft_after.png";
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(Screenshot(x.display, wid, before, kFFTPlotCrop));
    EXPECT_GT(WaitForPictureChange(x.display, wid, kFFTPlotCrop, before, after, 200), 200) << "FFT " << round;
  }
  // A scan over the window's range; the simulated receiver sweeps it in a
  // moment, so its end is read from the program's log afterwards.
  // While it runs the window's controls are disabled and the button reads
  // "Stop Scan"; at its end the row looks as before.
  const fs::path rowBefore = x.dir.path() / "row_before.png", rowNow = x.dir.path() / "row_now.png";
  ASSERT_TRUE(Screenshot(x.display, wid, rowBefore, kScanRowCrop));
  ASSERT_TRUE(ClickIn(x, wid, kStartScanX, kStartScanY));
  // Off the button, which would stay highlighted under the pointer.
  ASSERT_TRUE(x.xdo("mousemove 640 200"));
  WaitForPictureChange(x.display, wid, kScanRowCrop, rowBefore, rowNow, 0, 10s);
  EXPECT_TRUE(WaitUntil(
      [&] {
        return Screenshot(x.display, wid, rowNow, kScanRowCrop, 5s) &&
               zk::test::PixelsDiffering(rowBefore, rowNow) == 0;
      },
      kProgramEnd, 200ms))
      << "the scan ends";
  const fs::path snaps = fs::path(ZK_BINARY_DIR) / "snapshots" / "mini";
  fs::create_directories(snaps);
  x.shot(snaps / "xvfb_program_band_scan_fft.png");

  ASSERT_TRUE(ActivateWindow(x.display, wid));
  ASSERT_TRUE(x.xdo("key --clearmodifiers alt+F4"));
  EXPECT_EQ(WaitExit(zk, kProgramEnd), 0);
  const auto texts = zk::test::SystemLogTexts(home / "conf" / "zk2.fdb");
  if (texts) {
    auto has = [&](const std::string& prefix) {
      return std::any_of(texts->begin(), texts->end(),
                         [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(has("Band Scan: 87.00-108.00MHz @ ")) << "started from the window's range";
    EXPECT_TRUE(has("Band Scan Finished"));
  }
  std::ifstream in(log);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* warning : {"QWidget::", "QLayout", "QObject::", "QPainter::"})
    EXPECT_EQ(said.find(warning), std::string::npos) << said;
}

}  // namespace
