// The campaign tab's tuner status in the running program against the
// simulated receiver, at a small and a large screen under the program's
// driver (driven_program.h): a PI campaign of three stations, started with a
// click on Start, runs through its band scan, the analysis of every peak it
// found and the tunes to its three stations. Read four times a second and
// photographed every two seconds all through, the frequency line is never
// empty and, once the receiver has confirmed a frequency, shows it; from a
// tune until its readings have settled the level is blank and no buffering
// or observing time stands beside the tune, while a station is observed its
// level shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "driven_program.h"
#include "program_under_x.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace zk::test::program;
using Clock = std::chrono::steady_clock;

// Of the driver's "scheduler state": the four action rows, the frequency
// and level lines and the receiver's confirmed frequency (kHz).
struct TStatus {
  std::string rows[4];
  std::string freq, level;
  long tunedKHz = 0;
};

TStatus ReadStatus(TDrivenProgram& zk) {
  TStatus s;
  for (const std::string& l : zk.answer("scheduler state")) {
    if (l.rfind("row ", 0) == 0 && l.size() > 4 && l[4] >= '0' && l[4] <= '3')
      s.rows[l[4] - '0'] = l.size() > 6 ? l.substr(6) : "";
    else if (l.rfind("label lbFreq", 0) == 0)
      s.freq = l.size() > 13 ? l.substr(13) : "";
    else if (l.rfind("label lbLevel", 0) == 0)
      s.level = l.size() > 14 ? l.substr(14) : "";
    else if (l.rfind("tuned ", 0) == 0)
      s.tunedKHz = std::stol(l.substr(6));
  }
  return s;
}

std::string FreqLine(long kHz) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f MHz", double(kHz) / 1000.0);
  return buf;
}

// The first fault of each kind, with the seconds since the start and the
// current action it was seen beside.
void Note(std::vector<std::string>& faults, const std::string& kind, double s, const TStatus& st,
          const std::string& what) {
  for (const std::string& f : faults)
    if (f.rfind(kind + ":", 0) == 0) return;
  char at[32];
  std::snprintf(at, sizeof at, "%.1f s", s);
  faults.push_back(kind + ": at " + at + " beside [" + st.rows[0] + " | " + st.rows[1] + " | " + st.rows[2] + " | " +
                   st.rows[3] + "], " + what);
}

void CampaignStatusAt(const std::string& screen) {
  TDrivenProgram zk(screen, true);
  if (!zk.missing.empty()) GTEST_SKIP() << zk.missing;
  ASSERT_EQ(zk.failure, "");
  const fs::path snaps = SnapshotFolder("campaign_status_" + screen);

  // Three PI tasks in one campaign (the editor adds each to the campaign
  // it names): the stations at 95.7, 98.5 and 100.6 MHz.
  std::vector<std::string> start;
  for (const char* pi : {"D311", "D3C2", "D321"}) start = zk.answered(std::string("scheduler define pi ") + pi, "at");
  ASSERT_EQ(start.size(), 1u);
  ASSERT_TRUE(zk::test::WaitUntil([&] { return !ReadStatus(zk).freq.empty(); }, 30s, 100ms))
      << "the tuner status shows no station before the start";
  ASSERT_TRUE(zk.x->xdo("mousemove " + start[0] + " click 1 sleep 0.2 mousemove 5 5"));

  const Clock::time_point t0 = Clock::now();
  Clock::time_point nextShot = t0, tunedSince = t0, lastRead = t0;
  Clock::duration longestGap{};
  long tuned = 0;
  int shots = 0, tunesPI = 0, tunes = 0, observed = 0, reads = 0;
  bool inTunePI = false;
  std::set<std::string> phases;
  std::vector<std::string> faults;
  const bool done = zk::test::WaitUntil(
      [&] {
        const TStatus s = ReadStatus(zk);
        const Clock::time_point now = Clock::now();
        const double at = std::chrono::duration<double>(now - t0).count();
        longestGap = std::max(longestGap, now - lastRead);
        lastRead = now;
        ++reads;
        phases.insert(s.rows[0]);
        if (now >= nextShot) {
          zk.x->shot(snaps / ("shot_" + std::to_string(shots++) + ".png"));
          nextShot += 2s;
        }
        if (s.tunedKHz != tuned) {
          tuned = s.tunedKHz;
          tunedSince = now;
          ++tunes;
        }
        if (s.freq.empty()) Note(faults, "empty frequency line", at, s, "");
        // A record comes about every 100 ms: a second after the receiver
        // confirmed a frequency, the line has long shown it.
        if (now - tunedSince > 1s && s.freq != FreqLine(tuned))
          Note(faults, "frequency line behind", at, s, s.freq + " for " + FreqLine(tuned));
        // The readings settle for 3 s after a tune (the receiver confirms
        // it a little later than it was asked for).
        const bool tuneOfNow = s.rows[2] == "Tune: " + FreqLine(tuned);
        if (tuneOfNow && now - tunedSince < 2s) {
          if (!s.level.empty()) Note(faults, "reading while settling", at, s, s.level);
          if (!s.rows[3].empty()) Note(faults, "row of the tune before", at, s, "\"" + s.rows[3] + "\"");
        }
        if (s.rows[3].rfind("Observing", 0) == 0) {
          ++observed;
          if (s.level.empty()) Note(faults, "no reading while observing", at, s, "");
        }
        if (s.rows[0] == "Tune PI" && !inTunePI) ++tunesPI;
        inTunePI = s.rows[0] == "Tune PI";
        // Done once the third station's tune has passed.
        return tunesPI >= 3 && !inTunePI;
      },
      360s, 250ms);
  zk.x->shot(snaps / "done.png");
  EXPECT_TRUE(done) << "the campaign did not tune its three stations; seen: " << ::testing::PrintToString(phases);
  EXPECT_TRUE(phases.count("Band Scan") && phases.count("Analyze Peaks")) << ::testing::PrintToString(phases);
  EXPECT_GE(tunes, 8 + 3);
  EXPECT_GT(observed, 8);
  EXPECT_GT(shots, 20);
  // Read often enough that a blank line of a second or two is seen: a read
  // is a screenshot or a question to the program, which a busy machine
  // may hold back for a few seconds now and then, but not on average.
  const double seconds = std::chrono::duration<double>(lastRead - t0).count();
  EXPECT_LE(seconds / std::max(reads, 1), 1.0) << reads << " reads in " << seconds << " s";
  EXPECT_LE(longestGap, 6s) << "the tuner status went unread for "
                            << std::chrono::duration<double>(longestGap).count() << " s";
  EXPECT_EQ(faults, std::vector<std::string>{});
  ASSERT_TRUE(zk.x->xdo("mousemove " + start[0] + " click 1 sleep 0.2 mousemove 5 5"));
  TStatus last;
  EXPECT_TRUE(zk::test::WaitUntil([&] { return (last = ReadStatus(zk)).rows[0] == "Idle"; }, 60s, 100ms))
      << "after Stop: [" << last.rows[0] << " | " << last.rows[1] << " | " << last.rows[2] << " | " << last.rows[3]
      << "]";
  zk.x->shot(snaps / "stopped.png");
  EXPECT_TRUE(zk.finish()) << "the program did not end";
  EXPECT_EQ(QtWarnings(zk.log), "");
}

TEST(ProgramUnderXCampaignStatus, TheTunerStatusFollowsEveryTuneAt1024x700) { CampaignStatusAt("1024x700"); }

TEST(ProgramUnderXCampaignStatus, TheTunerStatusFollowsEveryTuneAt1600x1000) { CampaignStatusAt("1600x1000"); }

}  // namespace
