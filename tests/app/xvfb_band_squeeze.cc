// The band charts squeezed by a user: in the running program against the
// simulated receiver, at a small and a large screen, a scan of the band is
// made and compared (the driver's first steps), then the band info list
// under the band scan tab's chart and under the band comparison's is
// dragged up by its splitter's handle with the real mouse, as far as it
// goes. The handle stops where the chart keeps its room: the driver finds
// nothing over the chart's axis titles or numbers, no label, balloon or
// reading over another and no station left out beside room for it.
// Skipped where Xvfb, openbox or xdotool is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "driven_program.h"

namespace {

using namespace std::chrono_literals;
using namespace zk::test::program;

// Where the handle of the shown splitter of the band info list is: its
// middle and the top of the chart's pane above it (screen pixels).
struct THandle {
  int x = 0, y = 0, top = 0;
};
bool HandleOf(TDrivenProgram& zk, THandle& h) {
  const std::vector<std::string> at = zk.answered("splitter Splitter1", "at");
  return at.size() == 1 && std::sscanf(at[0].c_str(), "%d %d %d", &h.x, &h.y, &h.top) == 3;
}

// The faults the driver finds on a place's band chart (chBand) and its
// station balloons.
std::string BandChartFaults(TDrivenProgram& zk, const std::string& place) {
  std::string out;
  for (const std::string& f : zk.answered("visit " + place, "found", 300s))
    if (f.find("chBand") != std::string::npos) out += f + "\n";
  return out;
}

void Squeeze(const std::string& screen) {
  TDrivenProgram zk(screen, true);
  if (!zk.missing.empty()) GTEST_SKIP() << zk.missing;
  ASSERT_EQ(zk.failure, "");
  const fs::path snaps = SnapshotFolder("app");
  // A scan of the band, saved and added to the comparison.
  std::string prepared;
  for (const std::string& f : zk.answered("prepare", "found", 300s)) prepared += f + "\n";
  ASSERT_EQ(prepared, "");
  ASSERT_FALSE(zk.answered("places", "place").empty());
  for (const std::string place : {"tab BandScan > Band Info", "tab Band Comparison"}) {
    SCOPED_TRACE(place);
    zk.answer("show " + place);
    THandle before, after;
    ASSERT_TRUE(HandleOf(zk, before));
    // Up past the chart's top: the handle goes as far as it goes.
    ASSERT_TRUE(
        zk.x->xdo(zk::test::DragCommand(before.x, before.y, before.x, std::max(before.top - 60, 5), 6) +
                  " mousemove 5 5"));
    ASSERT_TRUE(HandleOf(zk, after));
    EXPECT_LT(after.y, before.y) << "the handle did not move";
    EXPECT_EQ(BandChartFaults(zk, place), "");
    std::string name = place.substr(4);
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    XServer::Save(zk.x->grab("root"), snaps / ("xvfb_band_squeeze_" + screen + "_" + name + ".png"));
  }
  EXPECT_TRUE(zk.finish()) << "the program did not end";
  EXPECT_EQ(QtWarnings(zk.log), "");
}

TEST(ProgramUnderXBandSqueeze, TheBandInfoListStopsWhereTheChartKeepsItsRoomAt1024x700) {
  Squeeze("1024x700");
}

TEST(ProgramUnderXBandSqueeze, TheBandInfoListStopsWhereTheChartKeepsItsRoomAt1600x1000) {
  Squeeze("1600x1000");
}

}  // namespace
