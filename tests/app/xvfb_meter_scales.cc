// The program as a user finds its meters at a small and a large screen,
// against the simulated receiver tuned to the test station, maximized:
// every meter with a scale (the main tab's row, the GPS tab's bars, the
// compact view's windows after each built-in layout and Show All, and the
// settings' sample meter with each signal of its list) counts evenly up
// from its minimum with no number left out, in the step its definition or
// its view sets wherever that step's labels stand apart (a label that would
// touch an end label left out alone), and no label of it touches another or
// the meter's edge. The faults and the places looked at go beside a picture
// of the screen at each place. One program start per screen size. Skipped where
// Xvfb, openbox or xdotool is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driven_program.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace zk::test::program;

void EveryScale(const std::string& screen) {
  TDrivenProgram zk(screen, true);
  if (!zk.missing.empty()) GTEST_SKIP() << zk.missing;
  ASSERT_EQ(zk.failure, "");
  std::vector<std::string> checked;
  std::string report;
  const fs::path snaps = SnapshotFolder("meter_scales_" + screen);
  for (const std::string& l : zk.answer("scales " + snaps.string(), 180s)) {
    if (l.rfind("checked ", 0) == 0) checked.push_back(l.substr(8));
    if (l.rfind("found ", 0) == 0) report += l.substr(6) + "\n";
  }
  XServer::Save(zk.x->grab("root"), snaps / "last.png");
  std::ofstream(snaps / "found.txt") << report;
  std::string places;
  for (const std::string& c : checked) places += c + "\n";
  std::ofstream(snaps / "checked.txt") << places;
  // Where the meters are: each kind was brought into view and looked at.
  for (const char* where :
       {"tab Main", "tab GPS", "layout 1024 x 768: mini GPS", "layout 1024 x 768: mini Loudness",
        "show all: mini MPX Oscilloscope", "show all: mini L & R Audio Oscilloscope",
        "settings Signal Appearance RF", "settings Signal Appearance Loudness Long"})
    EXPECT_NE(std::find(checked.begin(), checked.end(), std::string(where)), checked.end()) << where;
  EXPECT_TRUE(zk.finish()) << "the program did not end";
  EXPECT_EQ(report, "");
}

TEST(ProgramUnderXMeterScales, EveryScaleStepsEvenlyAndClearAt1024x700) { EveryScale("1024x700"); }

TEST(ProgramUnderXMeterScales, EveryScaleStepsEvenlyAndClearAt1600x1000) { EveryScale("1600x1000"); }

}  // namespace
