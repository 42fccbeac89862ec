// The compact band-scan and FFT windows under a real X server: the band-scan
// marker and FFT marker 1 dragged with the real mouse carry their read-outs
// along, and a double click on a peak tunes to it. Skipped where xvfb-run,
// xdotool or ImageMagick is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "support/temp_dir.h"
#include "support/xvfb_child.h"

namespace {

namespace fs = std::filesystem;

const fs::path kDriver = fs::path(ZK_BINARY_DIR) / "tests" / "app" / "mini_scan_drag_driver";

struct State {
  std::string bs, fft, call;
};

State ReadState(zk::test::Child& driver) {
  driver.sendLine("state");
  State s;
  driver.readUntil([&](const std::string& l) {
    if (l.rfind("bs ", 0) == 0) s.bs = l.substr(3);
    if (l.rfind("fft ", 0) == 0) s.fft = l.substr(4);
    if (l.rfind("call ", 0) == 0) s.call = l.substr(5);
    return l == "end";
  });
  return s;
}

// Each step of the drag gets its time: a burst straight after the press
// can reach the program only in part.
std::string DragCommand(std::pair<int, int> from, int dx) {
  const auto at = [&](int x) { return "mousemove " + std::to_string(x) + " " + std::to_string(from.second); };
  std::string cmd = at(from.first) + " sleep 0.2 mousedown 1 sleep 0.2";
  for (int i = 1; i <= 4; ++i) cmd += " " + at(from.first + dx * i / 4) + " sleep 0.2";
  return cmd + " mouseup 1 sleep 0.2";
}

TEST(MiniScanXvfb, MarkersDragWithTheirReadoutsAndADoubleClickTunes) {
  for (const char* tool : {"xvfb-run", "xdotool", "import", "compare"})
    if (!zk::test::onPath(tool)) GTEST_SKIP() << tool << " is not installed";
  ASSERT_TRUE(fs::exists(kDriver)) << kDriver;
  zk::test::Child driver({"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", kDriver.string()},
                         {"QT_QPA_PLATFORM=xcb"});
  ASSERT_TRUE(driver.started());
  std::string display, auth;
  std::map<std::string, std::pair<int, int>> at;
  for (std::string l = driver.line(60000); l != "ready"; l = driver.line(60000)) {
    ASSERT_FALSE(l.empty()) << "the driver did not come up";
    std::istringstream in(l);
    std::string kind;
    in >> kind;
    int x = 0, y = 0;
    if (kind == "display")
      in >> display >> auth;
    else if (in >> x >> y)
      at[kind] = {x, y};
  }
  ASSERT_EQ(at.size(), 3u);
  zk::test::Xdo xdo(display, auth);
  const std::string win = zk::test::WaitForWindow(xdo.display(), zk::test::ByName("^Mini Scan Driver"));
  ASSERT_FALSE(win.empty());
  const zk::test::TempDir dir;
  const fs::path before = dir.path() / "before.png", after = dir.path() / "after.png";
  ASSERT_TRUE(zk::test::WaitForSettledPicture(xdo.display(), win, "", before));
  const State start = ReadState(driver);
  ASSERT_FALSE(start.bs.empty()) << "the marker starts on the trace";
  ASSERT_FALSE(start.fft.empty());

  xdo.run(DragCommand(at["bsmarker"], 90));
  ASSERT_GT(zk::test::WaitForPictureChange(xdo.display(), win, "", before, after, 0), 0);
  ASSERT_TRUE(zk::test::WaitForSettledPicture(xdo.display(), win, "", after));
  const State dragged = ReadState(driver);
  EXPECT_NE(dragged.bs, start.bs) << "the band-scan read-out follows";
  EXPECT_EQ(dragged.bs.rfind("MKR: X=", 0), 0u) << dragged.bs;
  EXPECT_EQ(dragged.fft, start.fft);

  fs::copy_file(after, before, fs::copy_options::overwrite_existing);
  xdo.run(DragCommand(at["fftmarker"], -70));
  ASSERT_GT(zk::test::WaitForPictureChange(xdo.display(), win, "", before, after, 0), 0);
  ASSERT_TRUE(zk::test::WaitForSettledPicture(xdo.display(), win, "", after));
  const State fftDragged = ReadState(driver);
  EXPECT_NE(fftDragged.fft, start.fft) << "the FFT read-out follows";
  EXPECT_EQ(fftDragged.fft.rfind("M1:", 0), 0u) << fftDragged.fft;
  const fs::path snaps = fs::path(ZK_BINARY_DIR) / "snapshots" / "mini";
  fs::create_directories(snaps);
  zk::test::Screenshot(xdo.display(), "root", snaps / "xvfb_mini_scan_markers.png");

  const auto [px, py] = at["peak"];
  xdo.run("mousemove " + std::to_string(px) + " " + std::to_string(py) +
          " sleep 0.2 click --repeat 2 --delay 80 1 sleep 0.2");
  State tuned;
  EXPECT_TRUE(zk::test::WaitUntil(
      [&] {
        tuned = ReadState(driver);
        return tuned.call != "-";
      },
      zk::test::kXDeadline, std::chrono::milliseconds(200)));
  EXPECT_EQ(tuned.call, "SetFreq(10180)");
  driver.closeInput();
  EXPECT_TRUE(driver.wait(30000));
}

}  // namespace
