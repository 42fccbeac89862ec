// The side panel columns in the running program at a small and a large
// screen, maximized, against the simulated receiver with a campaign run in
// the database. The drive is put on the GPS View with a click on Preview,
// as a user does; then the GPS View and every other tab with a column of
// panels is shown with all its panels open, so that the column scrolls: no
// control of it runs under the scroll bar or past the column's edge (the
// driver's geometry of what shows), and the GPS View's zoom-out button,
// scrolled into view with the wheel and clicked once at its middle, zooms
// the map out (Auto Fit unchecked where it stands) instead of paging the
// column. A picture of each place goes to the snapshot folder. Skipped
// where Xvfb, openbox or xdotool is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "driven_program.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace zk::test::program;

// The places with a column of category panels.
const std::vector<std::string> kColumns = {
    "tab Graphs",           "tab BandScan",      "tab Band Comparison", "tab MPX > MPX Deviation",
    "tab MPX > MPX Power",  "tab FFT",           "tab Oscilloscope",    "tab Stereo Quality",
    "tab Log View > Campaigns > GPS View > Main"};
const std::string kGPSView = kColumns.back();

// The screen point of the shown widget of that object name.
bool Where(TDrivenProgram& zk, const std::string& name, ScreenPoint& at) {
  const std::vector<std::string> lines = zk.answered("where " + name, "at");
  return lines.size() == 1 && std::sscanf(lines[0].c_str(), "%d %d", &at.x, &at.y) == 2;
}

bool ClickOnce(TDrivenProgram& zk, ScreenPoint at) {
  return zk.x->xdo("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) +
                   " click 1 sleep 0.2 mousemove 5 5");
}

// Turns the wheel over the shown scroll bar (the column's, the only one a
// page with an empty point list shows), as a user scrolls, until the widget
// of that name stands just below the bar's middle (a wheel's notch moves
// the column by 60 pixels), with the rows above it in the column's view;
// where.
bool ScrollToMiddle(TDrivenProgram& zk, const std::string& name, ScreenPoint& at) {
  ScreenPoint bar{};
  if (!Where(zk, "qt_scrollarea_vcontainer", bar)) return false;
  for (int turn = 0; turn < 30; ++turn) {
    if (!Where(zk, name, at)) return false;
    if (at.y >= bar.y - 10 && at.y < bar.y + 70) return true;
    if (!zk.x->xdo("mousemove " + std::to_string(bar.x) + " " + std::to_string(bar.y) + " click " +
                   (at.y > bar.y ? "5" : "4") + " sleep 0.3"))
      return false;
  }
  return false;
}

// A crop around a point of the screen.
std::string CropAround(ScreenPoint at, int w, int h) {
  return std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(at.x - w / 2) + "+" +
         std::to_string(at.y - h / 2);
}

void SidePanels(const std::string& screen) {
  TDrivenProgram zk(screen, true, "pi_basic");
  if (!zk.missing.empty()) GTEST_SKIP() << zk.missing;
  ASSERT_EQ(zk.failure, "");
  const fs::path snaps = SnapshotFolder("side_panels_" + screen);
  const fs::path before = zk.x->dir.path() / "before.png", after = zk.x->dir.path() / "after.png";

  // The driver learns the places first.
  const std::vector<std::string> places = zk.answered("places", "place");
  for (const std::string& place : kColumns)
    ASSERT_NE(std::find(places.begin(), places.end(), place), places.end()) << place;
  // Preview on the campaign page puts the drive on the GPS View.
  zk.answer("show tab Log View > Campaigns > List View");
  ScreenPoint preview{}, map{};
  ASSERT_TRUE(Where(zk, "btnPreview", preview));
  ASSERT_TRUE(ClickOnce(zk, preview));
  ASSERT_TRUE(zk::test::WaitUntil([&] { return Where(zk, "pbGPSMap", map); }, 120s, 500ms))
      << "Preview did not show the GPS View";

  for (const std::string& place : kColumns) {
    SCOPED_TRACE(place);
    std::vector<std::string> past;
    bool visited = false;
    for (const std::string& l : zk.answer("visit " + place, 300s)) {
      if (l.rfind("found ", 0) == 0 && l.find(" of a viewport ") != std::string::npos) past.push_back(l.substr(6));
      visited = visited || l == "visited " + place;
    }
    EXPECT_TRUE(visited);
    EXPECT_EQ(past, std::vector<std::string>{});
    std::string file = place;
    for (char& c : file)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    XServer::Save(zk.x->grab("root"), snaps / (file + ".png"));
  }

  // The GPS View once more, every panel open: its zoom-out button takes a
  // click at its middle, which unchecks Auto Fit (and zooms the map out),
  // where a click on the scroll bar would page the column instead.
  zk.answer("show " + kGPSView);
  ScreenPoint zoomOut{}, panel{}, stillAt{};
  ASSERT_TRUE(ScrollToMiddle(zk, "btnGPSViewZoomOut", zoomOut)) << "the zoom buttons could not be scrolled into view";
  ASSERT_TRUE(Where(zk, "cpZoomControl", panel));
  // The panel's width across, its Auto Fit row to its buttons.
  const std::string panelCrop = CropAround(panel, 220, 60);
  ASSERT_TRUE(WaitForSettledPicture(*zk.x, "root", panelCrop, before));
  ASSERT_TRUE(ClickOnce(zk, zoomOut));
  EXPECT_GT(WaitForPictureChange(*zk.x, "root", panelCrop, before, after, 20, 30s), 20)
      << "a click on the middle of the zoom-out button left Auto Fit checked";
  ASSERT_TRUE(Where(zk, "btnGPSViewZoomOut", stillAt));
  EXPECT_EQ(stillAt.y, zoomOut.y) << "the click paged the column";
  zk.x->shot(snaps / "gps_view_zoomed_out.png");

  EXPECT_TRUE(zk.finish()) << "the program did not end";
  EXPECT_EQ(QtWarnings(zk.log), "");
}

TEST(ProgramUnderXSidePanels, ControlsStayBesideTheScrollBarAt1024x700) { SidePanels("1024x700"); }

TEST(ProgramUnderXSidePanels, ControlsStayBesideTheScrollBarAt1600x1000) { SidePanels("1600x1000"); }

}  // namespace
