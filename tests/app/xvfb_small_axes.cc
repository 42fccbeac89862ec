// The compact view's loudness and MPX deviation windows in the running
// program, maximized on a small and a large screen, against the simulated
// receiver: in the layout Match Screen picks, in the built-in layout made
// for a screen of that size and after Show All, each window scrolled into
// view, the driver finds nothing wrong in them (texts over each other or
// cut, axis labels that touch, boxes over each other, meter scales that
// leave out a number or whose labels touch: view_faults.h). Pictures of the
// screen at each place go to snapshots/small_axes_<screen>/. Skipped where
// Xvfb, openbox or xdotool is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driven_program.h"

namespace {
namespace small_axes {

using namespace std::chrono_literals;
using namespace zk::test::program;

// The windows looked at, by the titles they have in the built-in layouts
// and as the program makes them.
const char* const kWindows[] = {"Loudness", "Deviation Histogram", "MPX Deviation"};
// What of a fault names the two windows: their objects' names and titles.
const char* const kTheirs[] = {"Loudness", "Deviation", "smdimLoudness", "smdimMPXCumul", "chLoudness", "chMPX",
                               "lmLoud"};

std::string FileName(std::string s) {
  for (char& c : s)
    if (c == ' ') c = '_';
  return s;
}

void CheckScreen(const std::string& screen, const std::string& layout) {
  TDrivenProgram zk(screen, true);
  if (!zk.missing.empty()) GTEST_SKIP() << zk.missing;
  ASSERT_EQ(zk.failure, "");
  const auto snaps = SnapshotFolder("small_axes_" + screen);
  std::vector<std::string> places;
  for (const std::string& l : zk.answer("places"))
    if (l.rfind("place ", 0) == 0) places.push_back(l.substr(6));
  std::string found;
  int looked = 0;
  for (const std::string& place : {std::string("match screen"), "layout " + layout, std::string("show all")}) {
    ASSERT_NE(std::find(places.begin(), places.end(), place), places.end()) << "no place " << place;
    zk.answer("visit " + place, 120s);
    for (const char* window : kWindows) {
      bool shown = false;
      for (const std::string& l : zk.answer("windows"))
        shown = shown || (l.rfind("window 1 ", 0) == 0 && l.size() > std::string(window).size() &&
                          l.compare(l.size() - std::string(window).size(), std::string::npos, window) == 0);
      if (!shown) continue;
      ++looked;
      for (const std::string& l : zk.answer("look " + std::string(window), 60s)) {
        if (l.rfind("found ", 0) != 0) continue;
        const bool theirs =
            std::any_of(std::begin(kTheirs), std::end(kTheirs), [&](const char* n) { return l.find(n) != l.npos; });
        if (theirs) found += place + ", " + window + ": " + l.substr(6) + "\n";
      }
      zk.x->shot(snaps / (FileName(place + "_" + window) + ".png"));
    }
  }
  // Both windows in each of the three places.
  EXPECT_GE(looked, 6);
  EXPECT_EQ(found, "");
  EXPECT_TRUE(zk.finish()) << "the program did not end";
  EXPECT_EQ(QtWarnings(zk.log), "");
}

}  // namespace small_axes

TEST(ProgramUnderXSmallAxes, LoudnessAndDeviationWindowsReadWholeAt1024x700) {
  small_axes::CheckScreen("1024x700", "1024 x 768");
}

TEST(ProgramUnderXSmallAxes, LoudnessAndDeviationWindowsReadWholeAt1600x1000) {
  small_axes::CheckScreen("1600x1000", "1600 x 1024");
}

}  // namespace
