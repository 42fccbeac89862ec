// The compact band-scan and FFT windows under a real X server: the band-scan
// marker and FFT marker 1 dragged with the real mouse carry their read-outs
// along, and a double click on a peak tunes to it. Skipped where Xvfb or
// xdotool is missing.
#include <gtest/gtest.h>

#include <string>

#include "program_under_x.h"

namespace {

using namespace zk::test::program;

// The driver's read-outs and the last call it made to its main window.
struct TMiniScanState {
  std::string bs, fft, call;
};

TMiniScanState MiniScanState(TDriverUnderX& driver) {
  TMiniScanState s;
  for (const std::string& l : driver.answer("state", "end")) {
    if (l.rfind("bs ", 0) == 0) s.bs = l.substr(3);
    if (l.rfind("fft ", 0) == 0) s.fft = l.substr(4);
    if (l.rfind("call ", 0) == 0) s.call = l.substr(5);
  }
  return s;
}

// A marker dragged sideways by dx.
std::string SidewaysDrag(ScreenPoint from, int dx) {
  return zk::test::DragCommand(from.x, from.y, from.x + dx, from.y, 4, 0.2);
}

TEST(MiniScanXvfb, MarkersDragWithTheirReadoutsAndADoubleClickTunes) {
  TDriverUnderX driver("mini_scan_drag_driver", "Mini Scan Driver", 3);
  if (!driver.missing.empty()) GTEST_SKIP() << driver.missing;
  ASSERT_EQ(driver.failure, "");
  const TMiniScanState start = MiniScanState(driver);
  ASSERT_FALSE(start.bs.empty()) << "the marker starts on the trace";
  ASSERT_FALSE(start.fft.empty());

  ASSERT_TRUE(driver.act(SidewaysDrag(driver.at("bsmarker"), 90)));
  const TMiniScanState dragged = MiniScanState(driver);
  EXPECT_NE(dragged.bs, start.bs) << "the band-scan read-out follows";
  EXPECT_EQ(dragged.bs.rfind("MKR: X=", 0), 0u) << dragged.bs;
  EXPECT_EQ(dragged.fft, start.fft);

  ASSERT_TRUE(driver.act(SidewaysDrag(driver.at("fftmarker"), -70)));
  const TMiniScanState fftDragged = MiniScanState(driver);
  EXPECT_NE(fftDragged.fft, start.fft) << "the FFT read-out follows";
  EXPECT_EQ(fftDragged.fft.rfind("M1:", 0), 0u) << fftDragged.fft;
  driver.x->shot(SnapshotFolder("mini") / "xvfb_mini_scan_markers.png");

  const ScreenPoint peak = driver.at("peak");
  ASSERT_TRUE(driver.x->xdo("mousemove " + std::to_string(peak.x) + " " + std::to_string(peak.y) +
                           " sleep 0.2 click --repeat 2 --delay 80 1 sleep 0.2"));
  TMiniScanState tuned;
  EXPECT_TRUE(zk::test::WaitUntil(
      [&] {
        tuned = MiniScanState(driver);
        return tuned.call != "-";
      },
      zk::test::kXDeadline, std::chrono::milliseconds(200)));
  EXPECT_EQ(tuned.call, "SetFreq(10180)");
  EXPECT_TRUE(driver.finish());
}

}  // namespace
