// The program as a new user finds it at a small and a large screen: against
// the simulated receiver, where its window opens at the first start, then
// tuned to the test station, maximized, it shows every tab and every page
// of the tab controls in it, then the compact view with each built-in
// layout, with every window shown and tiled, and with the layout Match
// Screen picks. First it does what a user does on the band pages (the REF
// line on, a scan of the band saved under the proposed name and added to
// the comparison); the band pages are visited again after an analysis of
// the peaks (two bands compared then) and with the band info list dragged
// up by its splitter (the band saved and compared again), the FFT with
// Marker 1 where its
// balloon meets the logo, the MPX power after a retune, fitted to its new
// measurement and after another retune, and the task editor of each
// campaign page with the error of an empty entry. At each place the driver lists what a user finds
// wrong: texts cut (by their control, what holds them or the screen),
// texts over each other or run together, item views cut or elided beside
// room, a window that leaves the screen, charts whose texts, balloons and
// reading boxes lie over each other, over their own peaks or under lines
// and pictures, traces the background swallows or the axis leaves out,
// axes that read a label twice, and charts whose frame (the first one too)
// was drawn for a plot that moved meanwhile. The check holds the list of
// places by name and fails on a place missing, added or not shown; it
// lists all faults it found (also into the snapshot folder, beside a
// picture of each place and the program's log) and fails on each of them.
// One program start per screen size. Skipped where Xvfb, openbox or xdotool
// is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "driven_program.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace zk::test::program;

// The places the sweep shows, in its order: every tab and every page of
// the tab controls in it, the places after a user's steps, the dialogs,
// the built-in layouts and the views of the compact view.
const std::vector<std::string> kPlaces = {
    "tab Compact View",
    "tab Main",
    "tab Graphs",
    "tab BandScan",
    "tab BandScan > Band Info",
    "tab Band Comparison",
    "tab BandScan after Start Analyze",
    "tab BandScan > Band Info after Start Analyze",
    "tab Band Comparison after Start Analyze",
    "tab BandScan > Band Info dragged up",
    "tab MPX > MPX Deviation",
    "tab MPX > MPX Power",
    "tab MPX > MPX Power after a retune",
    "tab FFT",
    "tab FFT with Marker 1 at the logo",
    "tab Oscilloscope",
    "tab Stereo Quality",
    "tab RDS > Main",
    "tab RDS > 0 AB",
    "tab RDS > 1 AB",
    "tab RDS > 2 AB",
    "tab RDS > 3 AB",
    "tab RDS > 4 AB",
    "tab RDS > 5AB",
    "tab RDS > 6AB",
    "tab RDS > 7AB",
    "tab RDS > 8 AB",
    "tab RDS > TMC > System",
    "tab RDS > TMC > Tuning",
    "tab RDS > TMC > Data Messages",
    "tab RDS > 9AB",
    "tab RDS > 10AB",
    "tab RDS > 11AB",
    "tab RDS > 12AB",
    "tab RDS > 13AB",
    "tab RDS > 14AB",
    "tab RDS > 15AB",
    "tab RDS > RT+ > Current",
    "tab RDS > RT+ > History",
    "tab RDS > RT+ > Classes",
    "tab Watermark",
    "tab Scheduler > Frequency Campaign",
    "tab Scheduler > PI Campaign",
    "dialog New Task on tab Scheduler > Frequency Campaign",
    "dialog New Task on tab Scheduler > PI Campaign",
    "tab Log View > RDS Raw",
    "tab Log View > RDS Summary",
    "tab Log View > Data Change",
    "tab Log View > Campaigns > List View",
    "tab Log View > Campaigns > GPS View > Main",
    "tab Log View > Campaigns > GPS View > Signals",
    "tab Log View > Campaigns > GPS View > RDS",
    "tab Log View > Campaigns > GPS View > Analyze",
    "tab Log View > Campaigns > GPS View > Band Scan",
    "tab Log View > System",
    "tab Log View > Watermark",
    "tab GPS",
    "tab Device Info",
    "layout 1024 x 768",
    "layout 1280 x 768",
    "layout 1280 x 960",
    "layout 1280 x 1024",
    "layout 1360 x 768",
    "layout 1600 x 900",
    "layout 1600 x 1024",
    "layout 1920 x 1080",
    "show all",
    "tile",
    "tab MPX > MPX Power fitted to its new measurement",
    "tab MPX > MPX Power after another retune",
    "match screen",
};

// The place where the band info list is dragged up over the chart.
const std::string kDraggedUp = "tab BandScan > Band Info dragged up";

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

std::string FileName(const std::string& place) {
  std::string s;
  for (char c : place) s += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return s;
}

void Sweep(const std::string& screen) {
  const auto started = std::chrono::steady_clock::now();
  // A campaign run in the database, so that the log viewer's campaign pages
  // have rows, points and charts to show.
  TDrivenProgram zk(screen, true, "pi_basic");
  if (!zk.missing.empty()) GTEST_SKIP() << zk.missing;
  ASSERT_EQ(zk.failure, "");
  const fs::path snaps = SnapshotFolder("sweep_" + screen);
  for (const auto& f : fs::directory_iterator(snaps)) fs::remove(f.path());
  // Each fault once, with the first place it showed at.
  std::vector<std::string> order;
  std::map<std::string, std::string> firstAt;
  // Where the window opened at the first start.
  for (const std::string& f : zk.answered("start", "found"))
    if (firstAt.emplace(f, "the first start").second) order.push_back(f);
  // A scan of the band first, with the REF line on, saved and compared.
  for (const std::string& f : zk.answered("prepare", "found", 300s))
    if (firstAt.emplace(f, "the start").second) order.push_back(f);
  // Every place of the list, by name: a tab, page or layout the driver no
  // longer finds (or one it finds anew) shows here.
  const std::vector<std::string> places = zk.answered("places", "place");
  EXPECT_EQ(Joined(places), Joined(kPlaces));

  int n = 0;
  std::vector<std::string> unvisited;
  for (const std::string& place : places) {
    // The band info list is dragged up by its splitter, as a user drags it
    // with the mouse, until the chart above keeps 170 pixels.
    if (place == kDraggedUp) {
      zk.answer("show " + place);
      const std::vector<std::string> at = zk.answered("splitter Splitter1", "at");
      int x = 0, y = 0, top = 0;
      if (at.size() != 1 || std::sscanf(at[0].c_str(), "%d %d %d", &x, &y, &top) != 3 ||
          !zk.x->xdo(zk::test::DragCommand(x, y, x, top + 170, 4) + " mousemove 5 5"))
        unvisited.push_back(place + " (the splitter could not be dragged)");
    }
    // A place may first take a user's steps (an analysis of the band).
    std::vector<std::string> found;
    bool visited = false;
    for (const std::string& l : zk.answer("visit " + place, 300s)) {
      if (l.rfind("found ", 0) == 0) found.push_back(l.substr(6));
      visited = visited || l == "visited " + place;
    }
    if (!visited) unvisited.push_back(place);
    const std::string num = (n < 10 ? "0" : "") + std::to_string(n) + "_";
    ++n;
    XServer::Save(zk.x->grab("root"), snaps / (num + FileName(place) + ".png"));
    for (const std::string& f : found)
      if (firstAt.emplace(f, place).second) order.push_back(f);
  }
  EXPECT_TRUE(zk.finish()) << "the program did not end";
  // A normal run prints no Qt warning: one is a fault of the run.
  std::istringstream warnings(QtWarnings(zk.log));
  for (std::string w; std::getline(warnings, w);)
    if (firstAt.emplace("Qt: " + w, "the run").second) order.push_back("Qt: " + w);

  // The list goes to the log and beside the pictures, whatever the outcome,
  // with the program's own log.
  fs::copy_file(zk.log, snaps / "program.log", fs::copy_options::overwrite_existing);
  std::ofstream list(snaps / "found.txt");
  std::string report;
  for (const std::string& f : order) {
    const std::string line = f + "   [at " + firstAt[f] + "]\n";
    list << line;
    report += line;
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
  std::fprintf(stderr, "sweep at %s: %zu places, %zu faults, %lld s\n%s", screen.c_str(), places.size(),
               order.size(), static_cast<long long>(seconds.count()), report.c_str());
  EXPECT_EQ(Joined(unvisited), "") << "places the sweep could not show";
  EXPECT_EQ(report, "");
}

TEST(ProgramUnderXSweep, EveryPlaceShowsWholeTextsAndClearChartsAt1024x700) { Sweep("1024x700"); }

TEST(ProgramUnderXSweep, EveryPlaceShowsWholeTextsAndClearChartsAt1600x1000) { Sweep("1600x1000"); }

}  // namespace
