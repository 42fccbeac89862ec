// The tuner status and the data pool follow every signal-quality record: the
// frequency line shows each station as soon as the receiver reports it, the
// readings stay blank while they settle (after a tune, an input change or
// the campaign's IF bandwidth) and show once settled, the pool holds the
// station tuned with none of the readings of the one before, the records a
// campaign writes carry settled readings, and the current action shows no
// row of a tune that is over beside the next one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "controller_rig.h"
#include "sim_rig.h"

namespace zk::campaigns {
namespace {

using S = TSchedulerState;
using L = TCampaignLabel;

std::string MHzLine(int32_t kHz) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f MHz", kHz / 1000.0);
  return buf;
}

int StationPI(uint32_t kHz) {
  for (const auto& p : sim::StationTable::Default().All())
    if (p.station.frequencyKHz == kHz) return p.station.pi;
  return -1;
}

// What one tick showed that it should not have, the first of each kind kept
// with the time and the state it was seen in.
struct Faults {
  std::vector<std::string> seen;
  void add(const std::string& kind, int64_t ms, S state, const std::string& what) {
    for (const std::string& s : seen)
      if (s.rfind(kind + ":", 0) == 0) return;
    seen.push_back(kind + ": at " + std::to_string(ms) + " ms in " + std::string(SchedulerStateText(state)) + ", " +
                   what);
  }
};

// A PI campaign of three stations against the simulated receiver, through
// its band scan, the analysis of every peak, the tunes to the three
// stations found, the analysis of the first one's AFs in the next pass and
// the tunes after it. At every
// tick (100 ms): the frequency line is never empty and shows, as the pool
// holds, the frequency the receiver confirmed; from a tune until its data
// have settled the readings are blank and the pool has none, while a task
// is buffered or observed they are shown and in the pool; "Buffering" or
// "Observing" stands only beside the tune it counts for. Every analysed
// frequency and every task row holds the settled level and PI of its
// station: the level the simulated receiver gives it where the drive is.
TEST(CampaignStatusSim, APICampaignOfThreeStationsKeepsItsTunerStatusCurrent) {
  if (testing::SkipLongDriveUnderTSan()) GTEST_SKIP() << "long drive: run by the other builds";
  testing::SimRig r;
  ASSERT_TRUE(r.started);
  r.addCampaign(TCampaignType::cmptPI, {{0xD311, 1}, {0xD3C2, 1}, {0xD321, 1}});
  // The station tuned before the start is shown.
  for (int i = 0; i < 20 && r.view.Text(L::lbFreq).empty(); ++i) r.tick();
  ASSERT_EQ(r.view.Text(L::lbFreq), MHzLine(r.host->GetLastFreq() * 10));
  Faults f;
  int confirmed = r.host->GetLastFreq();
  int64_t confirmedAt = 0, tunedAt = -1;
  int blankFreq = 0, measuredTicks = 0, settlingTicks = 0;
  std::string observing;  // the row of the observation going on
  std::map<int32_t, double> levelThere;  // kHz: the station's level at its last observation
  r.onTick = [&] {
    const int64_t now = r.host->clock().nowMs();
    const S state = r.states.back();
    if (r.host->GetLastFreq() != confirmed) {
      confirmed = r.host->GetLastFreq();
      confirmedAt = now;
    }
    if (state == S::ssTune) tunedAt = now;
    const testing::RecordingView& v = r.view;
    const FPart fp = r.sch->DataPool().FP;
    if (v.Text(L::lbFreq).empty()) {
      ++blankFreq;
      f.add("empty frequency line", now, state, "current action \"" + v.rows[2] + "\"");
    }
    // A record comes every 100 ms or so; two ticks after the receiver
    // confirmed a frequency, its record has come.
    if (now - confirmedAt >= 300 && !r.host->Held().contains(afgBandScan)) {
      if (v.Text(L::lbFreq) != MHzLine(confirmed * 10))
        f.add("frequency line behind", now, state, v.Text(L::lbFreq) + " for " + MHzLine(confirmed * 10));
      if (fp.Freq != confirmed * 10)
        f.add("pool frequency behind", now, state, std::to_string(fp.Freq) + " for " + std::to_string(confirmed * 10));
    }
    if (state == S::ssCheckTune && tunedAt >= 0 && now - tunedAt < kDataSettleMs) {
      ++settlingTicks;
      if (!v.Text(L::lbLevel).empty()) f.add("reading while settling", now, state, v.Text(L::lbLevel));
      if (!std::isnan(fp.vRF)) f.add("pool reading while settling", now, state, std::to_string(fp.vRF));
    }
    if (state == S::ssBuffering || state == S::ssObserving) {
      ++measuredTicks;
      const sim::DrivePlace place = r.host->Chain().Device().Place();
      levelThere[confirmed * 10] = r.host->Chain().Device().Stations()->LevelAt(uint32_t(confirmed * 10), &place);
      if (v.Text(L::lbLevel).empty()) f.add("no reading while measuring", now, state, v.rows[3]);
      if (std::isnan(fp.vRF)) f.add("no pool reading while measuring", now, state, v.rows[3]);
    }
    if ((state == S::ssTune || state == S::ssCheckTune) && !v.rows[3].empty())
      f.add("row of the tune before", now, state, "\"" + v.rows[3] + "\" beside \"" + v.rows[2] + "\"");
    if (state == S::ssObserving) {
      // Counting: each tick of one observation reads a later time.
      if (v.rows[3].rfind("Observing: ", 0) != 0 || (!observing.empty() && v.rows[3] <= observing))
        f.add("observing not counted", now, state, "\"" + v.rows[3] + "\" after \"" + observing + "\"");
      observing = v.rows[3];
    } else {
      observing.clear();
    }
  };
  // Beside each row, the levels of the stations' last observations then.
  std::vector<std::map<int32_t, double>> levelsAtRow;
  r.ctl->OnLogged = [&, logged = r.ctl->OnLogged](int32_t code, bool stored) {
    logged(code, stored);
    levelsAtRow.push_back(levelThere);
  };
  ASSERT_EQ(r.ctl->StartCampaign(), "");
  // The band scan, its analysis, the three stations tuned and saved; in the
  // next pass the first one's AFs analysed, it tuned and saved.
  ASSERT_TRUE(r.runUntilCode(clAnalyzeAF, 180000));
  ASSERT_TRUE(r.runUntilCode(clTask, 60000, r.codes.size()));
  r.onTick = nullptr;
  EXPECT_EQ(f.seen, std::vector<std::string>{});
  EXPECT_EQ(blankFreq, 0);
  EXPECT_GT(settlingTicks, 10 * 20);
  EXPECT_GT(measuredTicks, 3 * 10);

  int analysed = 0, tasks = 0;
  const std::vector<testing::SimRow> rows = r.rows();
  ASSERT_EQ(rows.size(), levelsAtRow.size());
  for (size_t k = 0; k < rows.size(); ++k) {
    const testing::SimRow& row = rows[k];
    std::map<int32_t, double>& levels = levelsAtRow[k];
    SCOPED_TRACE("code " + std::to_string(row.rec->CLID));
    if (row.rec->CLID == clAnalyzePeak || row.rec->CLID == clAnalyzeAF) {
      for (const TFreqInfo& i : row.blob.Freqs) {
        SCOPED_TRACE(i.Freq);
        ++analysed;
        ASSERT_TRUE(levels.count(i.Freq)) << "not observed";
        EXPECT_NEAR(i.RF, levels[i.Freq], 3.0);
        // A weak station's PI may not come within its second.
        if (i.PI != -1) {
          EXPECT_EQ(i.PI, StationPI(uint32_t(i.Freq)));
        }
      }
    }
    if (row.rec->CLID == clTask) {
      ++tasks;
      const FPart& fp = row.blob.Snapshot.FP;
      ASSERT_TRUE(levels.count(fp.Freq)) << fp.Freq << " not observed";
      EXPECT_NEAR(fp.vRF, levels[fp.Freq], 3.0) << fp.Freq;
      EXPECT_FALSE(std::isnan(fp.vMultipath)) << fp.Freq;
      EXPECT_EQ(fp.PI, StationPI(uint32_t(fp.Freq)));
    }
  }
  EXPECT_GE(analysed, 7 + 1);
  EXPECT_EQ(tasks, 4);
}

// A campaign's set-up takes the receiver from the MPX input to the antenna,
// or changes only the IF bandwidth of the station tuned: from its first
// record on the antenna the frequency line shows the station and the pool
// holds its frequency; the readings are blank, and the pool has none, until
// the station's data have settled after the set-up and the campaign's tune;
// then both show the station's level.
TEST(CampaignStatus, TheFrequencyLineFollowsEveryRecordThroughTheSetUp) {
  const struct {
    const char* what;
    TTunerSource input;
  } cases[] = {{"IF bandwidth changed on the antenna", TTunerSource::tsrcAntenna},
               {"from the MPX input", TTunerSource::tsrcMPX}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ControllerRig r;
    r.host.settleMs = 3000;
    r.host.world[98500] = {0xD3C2, 66.0};
    r.host.settings.TUNER_IFBandwidth = ifbwWide;
    r.host.settings.TUNER_Source = c.input;
    r.runTicks(40);  // settled before the start
    r.addCampaign(TCampaignType::cmptFreq, {{98500, 2}});
    ASSERT_EQ(r.ctl->StartCampaign(), "");
    int64_t setUpAt = -1;
    int settling = 0;
    bool measured = false;
    Faults f;
    for (int i = 0; i < 200 && !measured; ++i) {
      r.tick();
      const int64_t now = r.clock.nowMs();
      const S state = r.states.back();
      if (setUpAt < 0 && state == S::ssInit) setUpAt = now;
      if (setUpAt < 0 || now == setUpAt) continue;
      const FPart fp = r.sch.DataPool().FP;
      const std::string level = r.view.Text(L::lbLevel);
      if (r.view.Text(L::lbFreq) != "98.50 MHz")
        f.add("frequency line", now - setUpAt, state, "\"" + r.view.Text(L::lbFreq) + "\"");
      if (fp.Freq != 98500) f.add("pool frequency", now - setUpAt, state, std::to_string(fp.Freq));
      measured = now - r.host.tunedAtMs >= r.host.settleMs && now - setUpAt > kDataSettleMs;
      if (measured) {
        if (level != "66.0 dB\xC2\xB5V") f.add("settled reading", now - setUpAt, state, "\"" + level + "\"");
        if (fp.vRF != 66.0) f.add("settled pool reading", now - setUpAt, state, std::to_string(fp.vRF));
      } else {
        ++settling;
        if (!level.empty()) f.add("reading while settling", now - setUpAt, state, level);
        if (!std::isnan(fp.vRF)) f.add("pool reading while settling", now - setUpAt, state, std::to_string(fp.vRF));
      }
    }
    EXPECT_EQ(f.seen, std::vector<std::string>{});
    EXPECT_TRUE(measured);
    EXPECT_GE(settling, 30);
    r.runTicks(2);
    EXPECT_EQ(r.states.back(), S::ssBuffering);
  }
}

}  // namespace
}  // namespace zk::campaigns
