// The program as a new user finds it at a small and a large screen: against
// the simulated receiver, tuned to the test station, maximized, it shows
// every tab and every page of the tab controls in it, then the compact view
// with each built-in layout, with every window shown and tiled. First it
// does what a user does on the band pages (the REF line on, a scan of the
// band saved and added to the comparison); the band pages are visited again
// after an analysis of the peaks (two bands compared then), the FFT with
// Marker 1 where its balloon meets the logo, and the task editor of each
// campaign page with the error of an empty entry. At each place the
// driver lists what a user finds wrong: texts cut, charts whose texts,
// balloons and reading boxes lie over each other or under lines and
// pictures, traces the background swallows, and charts whose frame (the
// first one too) was drawn for a plot that moved meanwhile. The check
// lists all it found (also into the snapshot folder, beside a picture of
// each place) and fails on each of them. One program start per screen size. Skipped where Xvfb, openbox or xdotool is missing.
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
  // A scan of the band first, with the REF line on, saved and compared.
  for (const std::string& l : zk.answer("prepare", 300s)) {
    if (l.rfind("found ", 0) == 0 && firstAt.emplace(l.substr(6), "the start").second) order.push_back(l.substr(6));
  }
  const std::vector<std::string> places = zk.answered("places", "place");
  ASSERT_GT(places.size(), 20u);

  int n = 0;
  for (const std::string& place : places) {
    // A place may first take a user's steps (an analysis of the band).
    std::vector<std::string> found;
    for (const std::string& l : zk.answer("visit " + place, 300s)) {
      if (l.rfind("found ", 0) == 0) found.push_back(l.substr(6));
    }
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

  // The list goes to the log and beside the pictures, whatever the outcome.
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
  EXPECT_EQ(report, "");
}

TEST(ProgramUnderXSweep, EveryPlaceShowsWholeTextsAndClearChartsAt1024x700) { Sweep("1024x700"); }

TEST(ProgramUnderXSweep, EveryPlaceShowsWholeTextsAndClearChartsAt1600x1000) { Sweep("1600x1000"); }

}  // namespace
