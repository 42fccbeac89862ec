// The campaign controller's rules against a recording host in a manual
// clock: starting and stopping, tuning and its confirmation, buffering and
// observing, band scans, the time limit, request precedence, the tick-count
// wrap, the unexpected stop and resume, and the measurement feeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "controller_rig.h"
#include "data/rds/rds_group_input.h"

namespace zk::campaigns {
namespace {

using S = TSchedulerState;
using L = TCampaignLabel;
using testing::ControllerRig;

int countStates(const std::vector<S>& v, S s) { return int(std::count(v.begin(), v.end(), s)); }

void addWorld(ControllerRig& r) {
  r.host.world[98500] = {0xD3C2, 60.0};
  r.host.world[103200] = {0x1234, 45.0};
}

TEST(CampaignControllerTest, CheckCampaignRefusesAnEmptySelectionAndAnEmptyCampaign) {
  ControllerRig r;
  EXPECT_EQ(r.ctl->StartCampaign(), "Please Select Campaign");
  r.addCampaign(TCampaignType::cmptFreq, {});
  EXPECT_EQ(r.ctl->StartClick(), "Campaign is Empty!\r\nPlease define Tasks.");
  EXPECT_FALSE(r.ctl->Running());
  EXPECT_FALSE(r.sch.Active());
  EXPECT_TRUE(r.host.held.empty());
}

TEST(CampaignControllerTest, FrequencyCampaignLogsSetupThenOneRecordPerTask) {
  ControllerRig r;
  addWorld(r);
  r.addCampaign(TCampaignType::cmptFreq, {{98500, 2}, {103200, 2}});
  ASSERT_EQ(r.ctl->StartCampaign(), "");
  EXPECT_TRUE(r.view.running);
  EXPECT_TRUE(r.host.held.contains(afgScheduler));
  EXPECT_EQ(r.ctl->Identifier(), "010127_120000");
  r.runTicks(300);
  ASSERT_GE(r.codes.size(), 4u);
  EXPECT_EQ(r.codes[0], clInfo);
  for (size_t i = 1; i < r.codes.size(); ++i) EXPECT_EQ(r.codes[i], clTask) << i;
  // Each task's record holds what was measured on its frequency.
  EXPECT_EQ(r.snapshots[1].FP.Freq, 98500);
  EXPECT_EQ(r.snapshots[1].FP.PI, 0xD3C2);
  EXPECT_NEAR(r.snapshots[1].FP.vRF, 60.0, 1e-9);
  EXPECT_EQ(r.snapshots[2].FP.Freq, 103200);
  EXPECT_EQ(r.snapshots[2].FP.PI, 0x1234);
  // The campaign's IF bandwidth went to the settings and the DSP.
  EXPECT_EQ(r.host.settings.TUNER_IFBandwidth, ifbw100);
  EXPECT_EQ(r.host.dsp.IFBandwidth, ifbw100);
  EXPECT_EQ(r.view.Text(L::lbTFreq).substr(0, 6), r.sch.TaskIdx() == 0 ? "98.50 " : "103.20");
  EXPECT_EQ(r.view.Text(L::lbSwType), "N/A");
  EXPECT_EQ(r.view.Text(L::lbRemaining), "\xE2\x88\x9E");
}

// Every task retunes, also to the frequency the last one measured, and the
// readings count only once they have settled after the tune. Each task is
// buffered and observed on the readings of its own tuning: the tuner status
// shows its station all through, its row carries the level measured after
// its tune, and the readings are blank only from a tune until the data
// settles.
TEST(CampaignControllerTest, EachTaskIsObservedOnItsSettledReadingsWhichTheStatusShows) {
  for (int buffering : {0, 1}) {
    SCOPED_TRACE(buffering);
    ControllerRig r;
    r.host.settleMs = 3000;
    r.host.settings.SCH_BufferingTime = buffering;
    r.host.world[98500] = {0xD3C2, 60.0};
    r.addCampaign(TCampaignType::cmptFreq, {{98500, 2}});
    ASSERT_EQ(r.ctl->StartCampaign(), "");
    // Each tune puts the station on the air 1 dB stronger than the last, so
    // a row or a label with the level of the tuning before shows up.
    size_t tunes = 0;
    const auto level = [&] { return 60.0 + double(tunes); };
    int observingTicks = 0;
    std::vector<double> expectedRows;
    for (int i = 0; i < 2000 && expectedRows.size() < 4; ++i) {
      r.tick();
      if (r.host.setFreqCalls.size() != tunes) {
        tunes = r.host.setFreqCalls.size();
        r.host.world[98500].RF = level();
      }
      if (tunes == 0) continue;
      const int64_t sinceTune = r.clock.nowMs() - r.host.setFreqCalls.back().atMs;
      const std::string shown = r.view.Text(L::lbLevel);
      if (shown.empty()) {
        EXPECT_LT(sinceTune, r.host.settleMs) << "at " << r.clock.nowMs();
      }
      if (r.states.back() == S::ssSave) expectedRows.push_back(level());
      if (r.states.back() != S::ssBuffering && r.states.back() != S::ssObserving) continue;
      ++observingTicks;
      char want[32];
      std::snprintf(want, sizeof want, "%.1f dB\xC2\xB5V", level());
      EXPECT_EQ(shown, want) << "at " << r.clock.nowMs();
      EXPECT_EQ(r.view.Text(L::lbFreq), "98.50 MHz");
      EXPECT_EQ(r.view.Text(L::lbPI), "D3C2");
    }
    ASSERT_EQ(expectedRows.size(), 4u);
    EXPECT_GT(observingTicks, 4 * 20);
    std::vector<double> rows;
    for (size_t k = 0; k < r.codes.size(); ++k)
      if (r.codes[k] == clTask) rows.push_back(r.snapshots[k].FP.vRF);
    EXPECT_EQ(rows, expectedRows);
  }
}

// A tune the receiver does not confirm is sent again after more than
// 1000 ms: not at 1000, at 1001; also across the tick counter's wrap.
TEST(CampaignControllerTest, RetuneAfterMoreThanOneSecondAlsoAcrossTheTickWrap) {
  for (uint64_t base : {uint64_t(5000), uint64_t(0xFFFFFFFFu) - 500}) {
    SCOPED_TRACE(base);
    ControllerRig r;
    r.host.tickBase = base;
    r.host.confirmTunes = false;
    r.addCampaign(TCampaignType::cmptFreq, {{103200, 2}});
    r.ctl->StartCampaign();
    ASSERT_TRUE(r.runUntil(S::ssTune));
    ASSERT_EQ(r.host.setFreqCalls.size(), 1u);
    const int64_t t0 = r.host.setFreqCalls[0].atMs;
    r.tick(1000);
    r.tick(0);
    EXPECT_EQ(r.host.setFreqCalls.size(), 1u);
    EXPECT_EQ(r.sch.State(), S::ssCheckTune);
    r.tick(1);  // elapsed 1001: back to ssTune
    EXPECT_EQ(r.sch.State(), S::ssTune);
    r.tick(0);
    ASSERT_EQ(r.host.setFreqCalls.size(), 2u);
    EXPECT_EQ(r.host.setFreqCalls[1].atMs - t0, 1001);
    EXPECT_EQ(r.host.setFreqCalls[1].freq10k, 10320);
  }
}

// An off-grid frequency is confirmed in the receiver's 10 kHz units.
TEST(CampaignControllerTest, OffGridFrequencyIsConfirmedOnceTuned) {
  ControllerRig r;
  r.addCampaign(TCampaignType::cmptFreq, {{103205, 1}});
  r.ctl->StartCampaign();
  ASSERT_TRUE(r.runUntil(S::ssObserving, 60));
  ASSERT_EQ(r.host.setFreqCalls.size(), 1u);
  EXPECT_EQ(r.host.setFreqCalls[0].freq10k, 10320);
}

// A frequency outside the tuner's range is never confirmed: tuned again
// every time more than a second has passed.
TEST(CampaignControllerTest, OutOfRangeFrequencyIsTunedAgainEverySecond) {
  ControllerRig r;
  r.addCampaign(TCampaignType::cmptFreq, {{120000, 1}});
  r.ctl->StartCampaign();
  ASSERT_TRUE(r.runUntil(S::ssTune));
  r.runTicks(50);
  ASSERT_GE(r.host.setFreqCalls.size(), 5u);
  for (size_t i = 1; i < r.host.setFreqCalls.size(); ++i)
    EXPECT_EQ(r.host.setFreqCalls[i].atMs - r.host.setFreqCalls[i - 1].atMs, 1200);  // 11 waits, then the tune
  EXPECT_EQ(countStates(r.states, S::ssBuffering), 0);
}

// Buffering -1 takes SCH_BufferingTime; the wait ends at the first tick
// with strictly more than that.
TEST(CampaignControllerTest, BufferingMinusOneUsesTheSetting) {
  for (int seconds : {1, 3}) {
    ControllerRig r;
    addWorld(r);
    r.host.settings.SCH_BufferingTime = seconds;
    r.addCampaign(TCampaignType::cmptFreq, {{98500, 1}});
    r.ctl->StartCampaign();
    ASSERT_TRUE(r.runUntil(S::ssObserving));
    EXPECT_EQ(r.sch.TuneBuf(), -1);
    // Ticks at +100 .. +seconds*1000+100 ms after the tune was confirmed.
    EXPECT_EQ(countStates(r.states, S::ssBuffering), seconds * 10 + 1);
    EXPECT_EQ(countStates(r.states, S::ssObserving), 1);
  }
}

struct Candidate {
  int32_t kHz;
  int observingTicks;
};

// Candidates of a band scan are observed until a PI arrives, at once when
// the level is under the threshold, else for one second.
TEST(CampaignControllerTest, AdaptiveObservingEndsOnPIOnLowLevelOrAfterOneSecond) {
  ControllerRig r;
  r.host.world[91000] = {0xD311, 55.0};  // PI after 300 ms
  r.host.world[95000] = {-1, 45.0};      // no RDS: the full second
  r.host.rdsDelayMs = 600;
  r.addCampaign(TCampaignType::cmptPI, {{0xD311, 1}});
  r.ctl->StartCampaign();
  std::vector<std::pair<int32_t, S>> seen;
  r.sch.SetOnSchedulerEvent([&](TScheduler& s, S& next) {
    seen.push_back({s.TuneFreq(), s.State()});
    r.states.push_back(s.State());
    r.ctl->OnEvent(s, next);
  });
  ASSERT_TRUE(r.runUntil(S::ssMatchPI));
  int observing91 = 0, observing95 = 0;
  for (auto [f, s] : seen) {
    if (s != S::ssObserving) continue;
    observing91 += f == 91000;
    observing95 += f == 95000;
  }
  // Tuned at T, confirmed at T+100, observing from T+300; the PI arrives at
  // T+600 and that tick ends the observation.
  EXPECT_EQ(observing91, 4);
  // Without RDS: until more than 1000 ms have passed.
  EXPECT_EQ(observing95, 11);
}

TEST(CampaignControllerTest, AdaptiveObservingEndsAtOnceBelowTheThreshold) {
  ControllerRig r;
  r.host.world[99000] = {-1, 40.0};
  r.addCampaign(TCampaignType::cmptPI, {{0xD311, 1}});
  r.ctl->StartCampaign();
  std::vector<std::pair<int32_t, S>> seen;
  r.sch.SetOnSchedulerEvent([&](TScheduler& s, S& next) {
    seen.push_back({s.TuneFreq(), s.State()});
    r.states.push_back(s.State());
    r.ctl->OnEvent(s, next);
  });
  ASSERT_TRUE(r.runUntil(S::ssStartAnalyze));
  r.host.world[99000].RF = 12.0;  // the station faded after the scan
  ASSERT_TRUE(r.runUntil(S::ssMatchPI));
  int observing = 0;
  for (auto [f, s] : seen) observing += (s == S::ssObserving && f == 99000);
  EXPECT_EQ(observing, 1);
  EXPECT_EQ(r.codes.back(), clAnalyzePeak);
  ASSERT_TRUE(r.runUntil(S::ssNoMatchPI));
  EXPECT_EQ(r.codes.back(), clFreqNotFound);
}

// A scan that reports completion ends the wait; one that never does is
// stopped with command 3 after more than 60 s, and its peaks still count.
TEST(CampaignControllerTest, BandScanFinishedVersusTheSixtySecondLimit) {
  for (bool lose : {false, true}) {
    SCOPED_TRACE(lose);
    ControllerRig r;
    r.host.world[95700] = {0xD311, 55.0};
    r.host.loseScanEnd = lose;
    r.addCampaign(TCampaignType::cmptPI, {{0xD311, 1}});
    r.ctl->StartCampaign();
    ASSERT_TRUE(r.runUntil(S::ssBandScan));
    const int64_t started = r.clock.nowMs();
    ASSERT_TRUE(r.runUntil(S::ssBandScanStop, 1000));
    const int64_t stopped = r.clock.nowMs();
    if (lose) {
      EXPECT_EQ(r.host.scanCommands, (std::vector<int>{0, 3}));
      EXPECT_EQ(stopped - started, 60200);  // first tick with > 60000, then the stop state
    } else {
      EXPECT_EQ(r.host.scanCommands, (std::vector<int>{0}));
      EXPECT_LT(stopped - started, 3000);
    }
    ASSERT_TRUE(r.runUntil(S::ssCheckGPSFix, 400));
    // Band scan, analysis, switch from band scan, in this order.
    ASSERT_GE(r.codes.size(), 4u);
    EXPECT_EQ(std::vector<int32_t>(r.codes.begin() + 1, r.codes.begin() + 4),
              (std::vector<int32_t>{clBandScan, clAnalyzePeak, clSwitchFromBandScan}));
    const TTaskInfo* info = r.manager.GetCampaign(0)->GetTask(0)->Info();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Freq, 95700);
    EXPECT_EQ(info->SwitchType, TTaskSwitchType::tswtBandScan);
  }
}

TEST(CampaignControllerTest, ZeroTimeLimitStopsInTheFirstActiveTick) {
  ControllerRig r;
  r.addCampaign(TCampaignType::cmptFreq, {{98500, 1}});
  r.ctl->SetDurationLimit(true, 0, 0);
  r.ctl->StartCampaign();
  r.tick();  // ssIdle
  EXPECT_TRUE(r.codes.empty());
  r.tick();  // ssPrepare: first active tick
  EXPECT_EQ(r.codes, (std::vector<int32_t>{clAutoStop}));
  EXPECT_TRUE(r.view.red[int(L::lbRemaining)]);
  EXPECT_EQ(r.sch.State(), S::ssStop);
  EXPECT_FALSE(r.view.running);
  r.runTicks(5);
  EXPECT_EQ(r.codes, (std::vector<int32_t>{clAutoStop}));
  // Nothing was saved before the stop, so nothing is tuned back.
  EXPECT_TRUE(r.host.setFreqCalls.empty());
  EXPECT_EQ(r.host.CountAlerts(afgConfChange), 1);
  // The record names the campaign selected at Start.
  EXPECT_EQ(r.ctl->Logger().Record().CNAME, "Freq");
}

TEST(CampaignControllerTest, RemainingTimeTurnsRedUnderThirtySeconds) {
  ControllerRig r;
  addWorld(r);
  r.addCampaign(TCampaignType::cmptFreq, {{98500, 5}, {103200, 5}});
  r.ctl->SetDurationLimit(true, 0, 1);
  r.ctl->StartCampaign();
  const int64_t t0 = r.clock.nowMs();
  while (r.clock.nowMs() - t0 < 29000) r.tick();
  EXPECT_FALSE(r.view.red[int(L::lbRemaining)]);
  EXPECT_EQ(r.view.Text(L::lbRemaining), "00:00:31");
  EXPECT_EQ(r.view.Text(L::lbElapsed), "00:00:29");
  while (r.clock.nowMs() - t0 < 31000) r.tick();
  EXPECT_TRUE(r.view.red[int(L::lbRemaining)]);
  while (r.clock.nowMs() - t0 < 60000) r.tick();  // the last tick at the end itself
  EXPECT_TRUE(std::find(r.codes.begin(), r.codes.end(), clAutoStop) == r.codes.end());
  r.tick();
  EXPECT_EQ(r.codes.back(), clAutoStop);
}

TEST(CampaignControllerTest, ElapsedTimeShowsTotalHours) {
  EXPECT_EQ(FormatElapsedHMS((26 * 3600 + 3 * 60 + 10) * 1000LL), "26:03:10");
  EXPECT_EQ(FormatElapsedHMS(-5), "00:00:00");
  EXPECT_EQ(FormatElapsedMSZ(61234), "01:01.234");
}

// Start, resume and stop requested before one tick: a stop wins.
TEST(CampaignControllerTest, RequestPrecedenceStopWins) {
  {
    ControllerRig r;
    r.addCampaign(TCampaignType::cmptFreq, {{98500, 1}});
    r.ctl->StartCampaign();
    r.ctl->StopCampaign();
    r.tick();
    EXPECT_EQ(r.sch.State(), S::ssStop);
  }
  {
    ControllerRig r;
    r.addCampaign(TCampaignType::cmptFreq, {{98500, 1}});
    r.ctl->StartCampaign();
    r.tick();
    EXPECT_EQ(r.sch.State(), S::ssPrepare);
    r.ctl->AlertForm({afgGlobalDisable});
    r.ctl->ResumeCampaign();
    r.tick();
    EXPECT_EQ(r.sch.State(), S::ssResume);  // resume cancels the deferred stop
    r.ctl->ResumeCampaign();
    r.ctl->StopCampaign();
    r.tick();
    EXPECT_EQ(r.sch.State(), S::ssStop);
  }
}

// A stop pending when a state's rule runs: no band scan is started after
// the stop, but the record of the observation just made is written, after
// the stop's own record, and nothing follows it.
TEST(CampaignControllerTest, PendingStopStartsNoScanButKeepsTheTaskRecord) {
  for (S at : {S::ssBandScan, S::ssSave}) {
    SCOPED_TRACE(int(at));
    ControllerRig r;
    addWorld(r);
    const bool pi = at == S::ssBandScan;
    r.addCampaign(pi ? TCampaignType::cmptPI : TCampaignType::cmptFreq, {{pi ? 0xD3C2 : 98500, 1}});
    r.ctl->StartCampaign();
    for (int i = 0; i < 400 && r.sch.State() != at; ++i) r.tick();
    ASSERT_EQ(r.sch.State(), at);
    const auto scansBefore = r.host.scanCommands;
    const size_t mark = r.codes.size();
    r.ctl->StartClick();  // the Stop button
    EXPECT_EQ(r.codes.back(), clManualStop);
    r.runTicks(20);
    std::vector<int32_t> after(r.codes.begin() + ptrdiff_t(mark), r.codes.end());
    if (pi) {
      EXPECT_EQ(after, std::vector<int32_t>{clManualStop});
    } else {
      EXPECT_EQ(after, (std::vector<int32_t>{clManualStop, clTask}));
      EXPECT_EQ(r.snapshots.back().FP.Freq, 98500);
    }
    auto scans = scansBefore;
    scans.push_back(3);
    EXPECT_EQ(r.host.scanCommands, scans);
    EXPECT_EQ(r.sch.State(), S::ssIdle);
  }
}

// An old scan's completion must not end the wait for the next scan.
TEST(CampaignControllerTest, BandScanClearsAStaleFinishedFlag) {
  ControllerRig r;
  r.host.world[95700] = {0xD311, 55.0};
  r.host.loseScanEnd = true;
  r.addCampaign(TCampaignType::cmptPI, {{0xD311, 1}});
  r.ctl->StartCampaign();
  ASSERT_TRUE(r.runUntil(S::ssCheckFreq));
  TBandScanInnerCommand fin;
  fin.CmdID = 4;
  r.ctl->CheckBSCommand(fin);  // a scan of the band-scan tab finished
  EXPECT_TRUE(r.ctl->BandScanFinished());
  r.runTicks(5);
  EXPECT_EQ(r.sch.State(), S::ssWaitBandScan);
}

TEST(CampaignControllerTest, StopRestoresFrequencyInputAndBandwidthOnce) {
  ControllerRig r;
  addWorld(r);
  r.host.lastFreq = 9000;
  r.host.settings.TUNER_Source = TTunerSource::tsrcMPX;
  r.host.settings.TUNER_IFBandwidth = ifbw200;
  r.host.dsp.IFBandwidth = ifbw200;
  r.host.feedRsq = false;  // on the MPX input records change nothing anyway
  r.addCampaign(TCampaignType::cmptFreq, {{98500, 2}});
  r.ctl->StartCampaign();
  r.host.feedRsq = true;
  ASSERT_TRUE(r.runUntil(S::ssObserving));
  EXPECT_EQ(r.host.inputCalls, (std::vector<TTunerSource>{TTunerSource::tsrcAntenna}));
  r.ctl->StartClick();
  r.runTicks(5);
  EXPECT_EQ(r.codes.back(), clManualStop);
  EXPECT_EQ(r.host.setFreqCalls.back().freq10k, 9000);
  EXPECT_EQ(r.host.inputCalls.back(), TTunerSource::tsrcMPX);
  EXPECT_EQ(r.host.settings.TUNER_IFBandwidth, ifbw200);
  EXPECT_EQ(r.host.dsp.IFBandwidth, ifbw200);
  EXPECT_EQ(r.host.CountAlerts(afgConfChange), 1);
  EXPECT_FALSE(r.host.held.contains(afgScheduler));
  EXPECT_TRUE(r.sch.Active());  // idles after a normal stop
}

TEST(CampaignControllerTest, NoConnectionSkipsTheDSPWriteButChangesTheSetting) {
  ControllerRig r;
  addWorld(r);
  r.host.connected = false;
  r.addCampaign(TCampaignType::cmptFreq, {{98500, 1}});
  r.ctl->StartCampaign();
  ASSERT_TRUE(r.runUntil(S::ssBeforeStart));
  EXPECT_EQ(r.host.settings.TUNER_IFBandwidth, ifbw100);
  EXPECT_EQ(r.host.dspWrites, 0);
}

TEST(CampaignControllerTest, GPSOutageLogsFixLostAndStartsAgain) {
  ControllerRig r;
  addWorld(r);
  r.addCampaign(TCampaignType::cmptFreq, {{98500, 1}, {103200, 1}});
  r.ctl->StartCampaign();
  ASSERT_TRUE(r.runUntil(S::ssSave));
  r.setFix(1);
  r.runTicks(30);
  EXPECT_EQ(r.codes, (std::vector<int32_t>{clInfo, clTask, clGPSFixLost, clInfo}));
  EXPECT_EQ(r.sch.State(), S::ssWaitGPSFix);
  r.setFix(3);
  r.runTicks(60);
  EXPECT_EQ(r.codes.at(4), clTask);
}

TEST(CampaignControllerTest, UnexpectedStopThenResumeContinuesWithTheNextTask) {
  ControllerRig r;
  addWorld(r);
  r.addCampaign(TCampaignType::cmptFreq, {{98500, 1}, {103200, 1}});
  r.ctl->StartCampaign();
  ASSERT_TRUE(r.runUntil(S::ssSave));
  ASSERT_EQ(r.sch.TaskIdx(), 0);
  r.ctl->AlertForm({afgGlobalDisable});
  EXPECT_EQ(r.codes.back(), clUnexpectedStop);
  EXPECT_FALSE(r.sch.Active());
  EXPECT_FALSE(r.view.startEnabled);
  EXPECT_FALSE(r.host.held.contains(afgScheduler));
  r.runTicks(10);
  EXPECT_EQ(r.codes.back(), clUnexpectedStop);
  EXPECT_TRUE(r.host.setFreqCalls.size() == 1);  // no restoring while inactive
  r.ctl->AlertForm({afgSchedulerResume});
  EXPECT_TRUE(r.view.startEnabled);
  ASSERT_TRUE(r.runUntil(S::ssSave));
  const std::vector<int32_t> tail(r.codes.end() - 3, r.codes.end());
  EXPECT_EQ(tail, (std::vector<int32_t>{clResume, clInfo, clTask}));
  EXPECT_EQ(r.sch.TaskIdx(), 1);
  EXPECT_EQ(r.snapshots.back().FP.Freq, 103200);
}

TEST(CampaignControllerTest, StartAfterAnUnexpectedStopRestoresFirst) {
  ControllerRig r;
  addWorld(r);
  r.host.lastFreq = 9000;
  r.host.settings.TUNER_IFBandwidth = ifbw200;
  r.addCampaign(TCampaignType::cmptFreq, {{98500, 1}});
  r.ctl->StartCampaign();
  ASSERT_TRUE(r.runUntil(S::ssObserving));
  r.ctl->AlertForm({afgGlobalDisable});
  r.states.clear();
  r.ctl->StartCampaign();
  r.runTicks(6);
  const auto stop = std::find(r.states.begin(), r.states.end(), S::ssStop);
  const auto prepare = std::find(r.states.begin(), r.states.end(), S::ssPrepare);
  ASSERT_NE(stop, r.states.end());
  ASSERT_NE(prepare, r.states.end());
  EXPECT_LT(stop, prepare);
  // Restored, then saved again by the new run: the user's values.
  EXPECT_EQ(r.host.setFreqCalls.at(1).freq10k, 9000);
  r.ctl->RestoreOnClose();
  EXPECT_EQ(r.host.settings.TUNER_IFBandwidth, ifbw200);
}

TEST(CampaignControllerTest, RestoreOnClosePutsTheUsersSettingsBack) {
  ControllerRig r;
  addWorld(r);
  r.host.settings.TUNER_IFBandwidth = ifbw200;
  r.host.settings.TUNER_Source = TTunerSource::tsrcMPX;
  r.host.lastFreq = 9000;
  r.ctl->RestoreOnClose();  // nothing runs: nothing changes
  EXPECT_EQ(r.host.settings.TUNER_LastFreq, 9850);
  r.addCampaign(TCampaignType::cmptFreq, {{98500, 1}});
  r.ctl->StartCampaign();
  ASSERT_TRUE(r.runUntil(S::ssObserving));
  EXPECT_EQ(r.host.settings.TUNER_IFBandwidth, ifbw100);
  const size_t commands = r.host.setFreqCalls.size() + r.host.inputCalls.size();
  r.ctl->RestoreOnClose();
  EXPECT_EQ(r.host.settings.TUNER_IFBandwidth, ifbw200);
  EXPECT_EQ(r.host.settings.TUNER_Source, TTunerSource::tsrcMPX);
  EXPECT_EQ(r.host.settings.TUNER_LastFreq, 9000);
  EXPECT_EQ(r.host.setFreqCalls.size() + r.host.inputCalls.size(), commands);
}

TEST(CampaignControllerTest, HandlerDoesNothingWhileInactive) {
  ControllerRig r;
  r.addCampaign(TCampaignType::cmptFreq, {{98500, 1}});
  S next = S::ssIdle;
  r.ctl->StartCampaign();
  r.sch.SetActive(false);
  r.ctl->OnEvent(r.sch, next);
  EXPECT_EQ(next, S::ssIdle);
  EXPECT_TRUE(r.codes.empty());
}

// --- feeds ---

TEST(CampaignFeedsTest, SignalQualityOnTheMPXInputChangesNothing) {
  ControllerRig r;
  r.sch.ModifyPool([](TSchedulerDataPool& p) {
    p.FP.Freq = 88800;
    p.FP.vRF = 33.0;
  });
  r.host.settings.TUNER_Source = TTunerSource::tsrcMPX;
  r.host.aps[kMeterRF]->PutValue(60.0);
  TZK2_RSQ rsq{};
  rsq.RSQ.FREQ = 9850;
  r.ctl->Do_RSQ(rsq, 0.0, true);
  EXPECT_EQ(r.sch.DataPool().FP.Freq, 88800);
  EXPECT_EQ(r.sch.DataPool().FP.vRF, 33.0);
  EXPECT_EQ(r.view.textWrites[int(L::lbFreq)], 0);
  r.host.settings.TUNER_Source = TTunerSource::tsrcAntenna;
  r.host.settings.SCH_LowLevelThreshold = 70.0;
  r.ctl->Do_RSQ(rsq, 0.0, true);
  const FPart fp = r.sch.DataPool().FP;
  EXPECT_EQ(fp.Freq, 98500);
  EXPECT_NEAR(fp.vRF, 60.0, 1e-9);
  EXPECT_EQ(fp.Stereo, 1);
  EXPECT_EQ(r.view.Text(L::lbFreq), "98.50 MHz");
  EXPECT_EQ(r.view.Text(L::lbLevel), "60.0 dB\xC2\xB5V");
  EXPECT_TRUE(r.view.red[int(L::lbLevel)]);
}

TEST(CampaignFeedsTest, DeviationInPercentAndThrottledLabels) {
  ControllerRig r;
  TZK2_RSQ rsq{};
  rsq.RSQ.FREQ = 9850;
  r.ctl->Do_RSQ(rsq, 0.0, true);  // the station the readings belong to
  for (int id : {kMeterMPX, kMeterPILOT, kMeterQuality}) r.host.AddAP(id);
  r.host.aps[kMeterMPX]->PutValue(75.0);
  r.host.aps[kMeterPILOT]->PutValue(6.75);
  r.host.aps[kMeterQuality]->PutValue(87.9);
  r.host.settings.APP_MPXUnits = TMPXUnit::mpxuPERC;
  r.ctl->UpdateSignals();
  EXPECT_EQ(r.view.Text(L::lbMPX), "100.0 %");
  EXPECT_EQ(r.view.Text(L::lbPILOT), "6.8 kHz");
  EXPECT_EQ(r.view.Text(L::lbQuality), "87");
  EXPECT_EQ(r.sch.DataPool().FP.vMPX, 75.0);
  // Within the minimum visual time the labels stay, the pool follows.
  r.host.aps[kMeterMPX]->PutValue(60.0);
  r.clock.advanceMs(50);
  r.ctl->UpdateSignals();
  EXPECT_EQ(r.view.Text(L::lbMPX), "100.0 %");
  EXPECT_EQ(r.sch.DataPool().FP.vMPX, 60.0);
  r.clock.advanceMs(51);
  r.ctl->UpdateSignals();
  EXPECT_EQ(r.view.Text(L::lbMPX), "80.0 %");
}

TEST(CampaignFeedsTest, GPSSpeedUnitsAndOwnFieldsOnly) {
  ControllerRig r;
  TGPSDataCollector gps(r.clock);
  gps.SetSpeed(10.0);
  gps.SetFix(3);
  struct Case {
    int units;
    const char* text;
  } cases[] = {{0, "10.00 kts"}, {1, "18.52 km/h"}, {2, "11.51 m/h"}, {7, "18.52 km/h"}};
  for (const Case& c : cases) {
    r.host.settings.GPS_SpeedUnits = c.units;
    r.ctl->AddGPSData(gps);
    EXPECT_EQ(r.view.Text(L::lbSpeed), c.text);
  }
  // The scheduler's PI reset survives a GPS feed.
  r.sch.ModifyPool([](TSchedulerDataPool& p) { p.FP.PI = -1; });
  r.ctl->AddGPSData(gps);
  EXPECT_EQ(r.sch.DataPool().FP.PI, -1);
  EXPECT_EQ(r.sch.DataPool().FP.Fix, 3);
  EXPECT_EQ(r.sch.DataPool().FP.Speed, 10.0);
}

// After a tune the new station's RDS arrives at once, its frequency with its
// first signal-quality record and its readings only once its data settled:
// the frequency line keeps the station the receiver reports, the RDS lines
// wait for the frequency they were heard on, the readings for settled data,
// and the pool's readings are never the station's tuned before.
TEST(CampaignFeedsTest, FreqChangeResetsTheRDSFieldsAndTheStatusShowsOneStation) {
  ControllerRig r;
  TZK2_RSQ rsq{};
  rsq.RSQ.FREQ = 10060;
  r.ctl->Do_RSQ(rsq, 0.0, true);
  r.host.rdsc.SetPI(0xD321);
  r.host.rdsc.SetPTY(10);
  r.ctl->AddRDSData(r.host.rdsc);
  EXPECT_EQ(r.sch.DataPool().FP.PI, 0xD321);
  EXPECT_EQ(r.view.Text(L::lbFreq), "100.60 MHz");
  EXPECT_EQ(r.view.Text(L::lbPI), "D321");
  r.sch.ModifyPool([](TSchedulerDataPool& p) { p.FP.vRF = 42.0; });
  r.ctl->AlertForm({afgFreqChange});
  TSchedulerDataPool p = r.sch.DataPool();
  EXPECT_EQ(p.FP.PI, -1);
  EXPECT_EQ(p.FP.PTY, -1);
  EXPECT_EQ(p.FP.DI[3], -1);
  EXPECT_EQ(p.FP.RTF, -1);
  EXPECT_TRUE(p.VP.PS.empty());
  // Until the receiver reports the new station the pool holds the one
  // before, its frequency with its readings.
  EXPECT_EQ(p.FP.Freq, 100600);
  EXPECT_EQ(p.FP.vRF, 42.0);
  EXPECT_EQ(r.view.Text(L::lbFreq), "100.60 MHz");
  for (L l : {L::lbLevel, L::lbPI, L::lbPTY, L::lbPS, L::lbAF, L::lbBER}) EXPECT_EQ(r.view.Text(l), "") << int(l);

  // The new station's groups fill the pool at once, the labels wait.
  r.host.rdsc.SetPI(0xD3C2);
  r.ctl->AddRDSData(r.host.rdsc);
  EXPECT_EQ(r.sch.DataPool().FP.PI, 0xD3C2);
  EXPECT_EQ(r.view.Text(L::lbPI), "");
  // Its first record, not settled: its frequency and RDS, no reading yet.
  rsq.RSQ.FREQ = 9850;
  r.ctl->Do_RSQ(rsq, 0.0, false);
  p = r.sch.DataPool();
  EXPECT_EQ(p.FP.Freq, 98500);
  EXPECT_TRUE(std::isnan(p.FP.vRF));
  EXPECT_EQ(r.view.Text(L::lbFreq), "98.50 MHz");
  EXPECT_EQ(r.view.Text(L::lbPI), "D3C2");
  EXPECT_EQ(r.view.Text(L::lbLevel), "");
  // Settled: its readings.
  r.host.aps[kMeterRF]->PutValue(66.0);
  r.ctl->Do_RSQ(rsq, 0.0, true);
  EXPECT_EQ(r.view.Text(L::lbFreq), "98.50 MHz");
  EXPECT_EQ(r.view.Text(L::lbPI), "D3C2");
  EXPECT_EQ(r.view.Text(L::lbLevel), "66.0 dB\xC2\xB5V");
  EXPECT_EQ(r.sch.DataPool().FP.vRF, 66.0);
}

// A task's record keeps the station's PS and RadioText as the logs of RDS
// keep them: once received whole, never the part received so far (a short
// observation right after a tune would store "ZK" and blanks). The status
// shows them as they come in.
TEST(CampaignFeedsTest, ThePoolKeepsOnlyWholeTexts) {
  ControllerRig r;
  TZK2_RSQ rsq{};
  rsq.RSQ.FREQ = 9850;
  r.ctl->Do_RSQ(rsq, 0.0, true);
  double t = 45800.0;
  auto group = [&](uint16_t b, uint16_t c, uint16_t d) {
    rds::RDSGroupInput g;
    g.Blocks[0] = 0xD3C2;
    g.Blocks[1] = b;
    g.Blocks[2] = c;
    g.Blocks[3] = d;
    const auto bytes = g.Bytes();
    t += 0.1 / 86400.0;
    r.host.rdsc.AddData(bytes.data(), static_cast<int>(bytes.size()), t, rds::kRDSInputGroup);
    r.ctl->AddRDSData(r.host.rdsc);
    r.host.rdsc.ClearChanges();
  };
  const std::string ps = "ZK TEST ";
  const std::string rt = "Marked programme\r   ";  // whole segments, ended by its mark
  auto word = [](const std::string& s, size_t i) { return uint16_t((uint8_t(s[i]) << 8) | uint8_t(s[i + 1])); };
  for (int seg = 0; seg < 4; ++seg) {
    group(uint16_t(0x0000 | seg), 0, word(ps, size_t(2 * seg)));
    EXPECT_EQ(r.sch.DataPool().VP.PS, seg < 3 ? "" : ps) << seg;
  }
  const int segments = int(rt.size() / 4);
  for (int seg = 0; seg < segments; ++seg) {
    group(uint16_t(0x2000 | seg), word(rt, size_t(4 * seg)), word(rt, size_t(4 * seg + 2)));
    EXPECT_EQ(r.sch.DataPool().VP.RTA, seg < segments - 1 ? "" : "Marked programme") << seg;
    EXPECT_EQ(r.sch.DataPool().VP.RTB, "");
  }
  EXPECT_EQ(r.sch.DataPool().FP.RTF, 0);
}

// The label names the programme type by the RDS mode of the settings; the
// pool keeps the code for the log.
TEST(CampaignFeedsTest, PTYLabelIsTheNameOfTheSettingsMode) {
  ControllerRig r;
  TZK2_RSQ rsq{};
  rsq.RSQ.FREQ = 9850;
  r.ctl->Do_RSQ(rsq, 0.0, true);
  struct Case {
    TRDSMode mode;
    int pty;
    const char* text;
  } cases[] = {
      {TRDSMode::modeRDS, 10, "Pop Music"},
      {TRDSMode::modeRBDS, 10, "Country"},
      {TRDSMode::modeRDS, 31, "Alarm"},
      {TRDSMode::modeRBDS, 31, "Emergency"},
      {TRDSMode::modeRDS, 0, "None"},
      {TRDSMode::modeRDS, 32, ""},
      {TRDSMode::modeRBDS, -1, ""},
      {TRDSMode::modeUndefined, 10, ""},
  };
  for (const Case& c : cases) {
    r.host.settings.APP_RDSMode = c.mode;
    r.host.rdsc.SetPTY(c.pty);
    r.ctl->AddRDSData(r.host.rdsc);
    EXPECT_EQ(r.view.Text(L::lbPTY), c.text) << int(c.mode) << " " << c.pty;
    EXPECT_EQ(r.sch.DataPool().FP.PTY, c.pty);
  }
}

// A scan outside a campaign gets its peaks from the controller's finder, and
// tuning exactly onto one copies the identity heard there.
TEST(CampaignFeedsTest, PeaksOfAScanWhileInactiveAndTheIdentityOfATunedPeak) {
  ControllerRig r;
  r.host.world[95700] = {0xD311, 55.0};
  r.host.world[101100] = {0x1234, 50.0};
  TBandScanInnerCommand start;
  start.CmdID = 0;
  start.Start = 87500;
  start.Stop = 108000;
  start.Step = 100;
  r.host.BandScan(start);
  TBandScanInnerCommand fin;
  fin.CmdID = 4;
  r.ctl->CheckBSCommand(fin);
  TCustomPeakFinder& pf = r.ctl->PeakFinder();
  ASSERT_EQ(pf.PeakCount(), 2);
  r.host.rdsc.SetPI(0xD311);
  // A PS with characters above 0x7F ("KÖLN ÜBER" cut to 8): four 0A groups.
  const std::string ps = "K\xD7LN \xD9" "BE";
  for (int seg = 0; seg < 4; ++seg) {
    rds::RDSGroupInput g;
    g.Blocks[0] = 0xD311;
    g.Blocks[1] = uint16_t(0x0400 | 10 << 5 | 1 << 3 | seg);
    g.Blocks[2] = 0xCDCD;
    g.Blocks[3] = uint16_t(uint8_t(ps[size_t(seg) * 2]) << 8 | uint8_t(ps[size_t(seg) * 2 + 1]));
    const auto bytes = g.Bytes();
    r.host.rdsc.AddData(bytes.data(), int(bytes.size()), 0, rds::kRDSInputGroup);
  }
  TZK2_RSQ rsq{};
  rsq.RSQ.FREQ = 9571;  // 10 kHz off: no peak is identified
  r.ctl->Do_RSQ(rsq, 0.0, true);
  EXPECT_EQ(pf.FindX(95700) ? pf.FindX(95700)->Info : nullptr, nullptr);
  rsq.RSQ.FREQ = 9570;
  r.ctl->Do_RSQ(rsq, 0.0, true);
  const TPeak* p = pf.FindNearestX(95700, 0);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->Info, nullptr);
  EXPECT_EQ(p->Info->PI, 0xD311);
  EXPECT_EQ(p->Info->Stereo, 1);
  // The station's own characters, as a band file stores them.
  EXPECT_EQ(p->Info->PS, ps);
  EXPECT_EQ(pf.CurrXRef(), 95700);
}

// A campaign started on the station already tuned: its set-up (an IF
// bandwidth of 100 kHz) changes what the receiver measures, and the
// averages swing for a second (the MPX deviation from 56.8 through 45.4 to
// its steady 44.5 kHz). The tuner status waits for settled readings as it
// does after a retune: from the set-up on it shows nothing of that second,
// only the settled readings that follow.
TEST(CampaignFeedsTest, ACampaignStartedOnTheTunedStationShowsOnlySettledReadings) {
  ControllerRig r;
  r.host.settleMs = 3000;
  r.host.world[98500] = {0xD3C2, 66.0};
  r.host.AddAP(kMeterMPX).PutValue(44.5);
  r.host.settings.TUNER_IFBandwidth = ifbwWide;
  // The IF bandwidth's change, and what the MPX average reads after it.
  std::optional<int64_t> changedAt;
  const auto mpx = [&] {
    if (!changedAt) return 44.5;
    const int64_t t = r.clock.nowMs() - *changedAt;
    return t < 300 ? 56.8 : t < 1000 ? 45.4 : 44.5;
  };
  const auto tick = [&] {
    r.tick();
    if (!changedAt && r.host.dsp.IFBandwidth == ifbw100) changedAt = r.clock.nowMs();
    r.host.aps[kMeterMPX]->PutValue(mpx());
    r.ctl->UpdateSignals();
  };
  // Tuned and settled before the start: the status shows the station.
  for (int i = 0; i < 40; ++i) tick();
  ASSERT_EQ(r.view.Text(L::lbPI), "D3C2");
  ASSERT_EQ(r.view.Text(L::lbMPX), "44.5 kHz");
  ASSERT_EQ(r.view.Text(L::lbFreq), "98.50 MHz");
  r.addCampaign(TCampaignType::cmptFreq, {{98500, 2}});
  ASSERT_EQ(r.ctl->StartCampaign(), "");
  std::vector<std::string> shown;
  bool observed = false, identityKept = false;
  for (int i = 0; i < 200 && !observed; ++i) {
    tick();
    // The set-up leaves the station what it was: until the campaign
    // retunes, the status keeps its frequency and RDS.
    if (changedAt && r.host.setFreqCalls.empty())
      identityKept = r.view.Text(L::lbFreq) == "98.50 MHz" && r.view.Text(L::lbPI) == "D3C2";
    const std::string now = r.view.Text(L::lbMPX);
    if (changedAt && (shown.empty() || shown.back() != now)) shown.push_back(now);
    observed = r.states.back() == S::ssObserving && !now.empty();
  }
  ASSERT_TRUE(changedAt.has_value());
  EXPECT_TRUE(observed);
  EXPECT_TRUE(identityKept);
  // Nothing of the swing: the set-up empties the status, the settled
  // readings come back.
  EXPECT_EQ(shown, (std::vector<std::string>{"", "44.5 kHz"}));
}

// While the analysis of a band scan tunes one candidate after another, the
// chart's tuned line and green balloon move to each candidate as soon as the
// receiver confirms it (the current action's "Tune:" row names it), not only
// once its readings have settled three seconds later: the chart is redrawn
// with each tune, and the finder's tuned station is the candidate.
TEST(CampaignFeedsTest, TheChartsTunedStationFollowsEachTuneOfTheAnalysis) {
  ControllerRig r;
  r.host.settleMs = 3000;
  r.host.world[88800] = {0xD311, 52.0};
  r.host.world[91400] = {0xD312, 41.0};
  r.host.world[95700] = {0xD311, 61.0};
  r.host.world[98500] = {0xD3C2, 66.0};
  r.addCampaign(TCampaignType::cmptPI, {{0xD3C2, 2}});
  ASSERT_EQ(r.ctl->StartCampaign(), "");
  TCustomPeakFinder& pf = r.ctl->PeakFinder();
  size_t tunes = 0;
  int repaintsBefore = 0, checked = 0;
  std::vector<int32_t> followed;
  for (int i = 0; i < 3000 && std::find(r.codes.begin(), r.codes.end(), clAnalyzePeak) == r.codes.end(); ++i) {
    repaintsBefore = r.view.repaints;
    r.tick();
    const bool tunedNow = r.host.setFreqCalls.size() != tunes;
    tunes = r.host.setFreqCalls.size();
    if (r.sch.FreqList().empty() || r.view.rows[2].rfind("Tune: ", 0) != 0) continue;
    char want[32];
    std::snprintf(want, sizeof want, "Tune: %.2f MHz", r.host.lastFreq / 100.0);
    if (r.view.rows[2] != want) continue;
    ++checked;
    EXPECT_EQ(pf.CurrXRef(), r.host.lastFreq * 10) << "at " << r.clock.nowMs() << " " << want;
    if (tunedNow) {
      EXPECT_GT(r.view.repaints, repaintsBefore) << "no redraw with the tune to " << want;
    }
    if (followed.empty() || followed.back() != pf.CurrXRef()) followed.push_back(pf.CurrXRef());
  }
  EXPECT_GT(checked, 4 * 20);
  EXPECT_EQ(followed, (std::vector<int32_t>{88800, 91400, 95700, 98500}));
}

}  // namespace
}  // namespace zk::campaigns
