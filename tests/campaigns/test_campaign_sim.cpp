// Whole campaigns against the simulated receiver with a real database: the
// rows are read back and decoded, and their measurements compared with the
// station table and the simulated drive.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sim_rig.h"
#include "storage/db/log_fields.h"

namespace zk::campaigns {
namespace {

using S = TSchedulerState;
using testing::SimRig;

double TableLevel(uint32_t kHz) {
  for (const auto& p : sim::StationTable::Default().All())
    if (p.station.frequencyKHz == kHz) return p.station.levelDbuV;
  return NAN;
}

TEST(CampaignSimTest, FrequencyCampaignMeasuresTheStationsAlongTheDrive) {
  SimRig r;
  ASSERT_TRUE(r.started);
  r.addCampaign(TCampaignType::cmptFreq, {{98500, 2}, {103200, 2}});
  ASSERT_EQ(r.ctl->StartCampaign(), "");
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 400 && r.codes.size() < 5; ++i) r.tick();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  RecordProperty("wall_s_for_virtual", std::to_string(wall));
  ASSERT_GE(r.codes.size(), 5u);
  const auto rows = r.rows();
  ASSERT_EQ(rows.size(), r.codes.size());
  EXPECT_EQ(rows[0].rec->CLID, clInfo);
  EXPECT_EQ(rows[0].blob.Kind, TCampaignBlobKind::Setup);
  EXPECT_EQ(rows[0].rec->CNAME, "Freq run");
  const sim::GpsDrive drive;
  for (size_t i = 1; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& row = rows[i];
    EXPECT_EQ(row.rec->CLID, clTask);
    const FPart& fp = row.blob.Snapshot.FP;
    const int32_t want = (i % 2) ? 98500 : 103200;
    EXPECT_EQ(fp.Freq, want);
    EXPECT_EQ(row.rec->TFREQ, want);
    EXPECT_EQ(fp.PI, 0xD3C2);
    EXPECT_NEAR(fp.vRF, TableLevel(uint32_t(want)), 3.0);
    EXPECT_EQ(fp.Fix, 3);
    EXPECT_EQ(row.blob.Snapshot.VP.PS, "ZK TEST ");
    const sim::GpsFix fix = drive.FixAt(testing::DriveElapsedMs(fp.UTCDateTime));
    EXPECT_NEAR(GPSCoordToDeg(fp.Lat), fix.latDeg, 1e-4);
    EXPECT_NEAR(GPSCoordToDeg(fp.Lon), fix.lonDeg, 1e-4);
    EXPECT_EQ(row.rec->CIDENT, r.ctl->Identifier());
  }
}

// The scheduler on its own thread, its GUI half through the queued invoker
// on this thread, while the chain runs: the same records as stepped.
TEST(CampaignSimTest, FrequencyCampaignOnTheSchedulerThread) {
  SimRig r(true);
  ASSERT_TRUE(r.started);
  r.addCampaign(TCampaignType::cmptFreq, {{98500, 1}, {103200, 1}});
  ASSERT_EQ(r.ctl->StartCampaign(), "");
  // A wall-clock bound only so that a hung thread fails instead of hanging;
  // the thread sanitizer slows the simulated receiver several times over.
#if defined(__SANITIZE_THREAD__)
  const auto bound = std::chrono::seconds(400);
#else
  const auto bound = std::chrono::seconds(60);
#endif
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (r.codes.size() < 3 && std::chrono::steady_clock::now() < deadline) {
    r.host->RunFor(10);
    r.queued.runPending();
  }
  r.ctl->StartClick();
  for (int i = 0; i < 300 && r.sch->State() != S::ssIdle; ++i) {
    r.host->RunFor(10);
    r.queued.runPending();
  }
  r.sch->Terminate();
  r.queued.runPending();
  ASSERT_GE(r.codes.size(), 4u);
  EXPECT_EQ(r.codes[0], clInfo);
  EXPECT_EQ(r.codes[1], clTask);
  EXPECT_EQ(r.codes[2], clTask);
  EXPECT_EQ(r.codes.back(), clManualStop);
  const auto rows = r.rows();
  ASSERT_EQ(rows.size(), r.codes.size());
  EXPECT_EQ(rows[1].blob.Snapshot.FP.Freq, 98500);
  EXPECT_EQ(rows[2].blob.Snapshot.FP.Freq, 103200);
  EXPECT_EQ(rows[2].blob.Snapshot.FP.PI, 0xD3C2);
}

std::vector<int32_t> Tail(const std::vector<int32_t>& v, size_t from) {
  return std::vector<int32_t>(v.begin() + std::min(from, v.size()), v.end());
}

// A PI campaign finds its station by a band scan, analyses the peaks and
// switches from the band scan to the strongest carrier of its PI; then it
// follows the station: a weaker level switches to a better AF, a changed PI
// loses it, a level under the threshold drops it.
TEST(CampaignSimTest, PICampaignScansSwitchesToAFsAndLosesTheStation) {
  if (testing::SkipLongDriveUnderTSan()) GTEST_SKIP() << "long drive: run by the other builds";
  SimRig r;
  ASSERT_TRUE(r.started);
  // Through the peak and AF analyses the tuner status shows one station:
  // the PI beside a frequency is the one sent there.
  int statusChecks = 0, mixed = 0;
  std::string firstMixed;
  // The analyses count the candidate they measure, up to the last one and
  // never beyond the list.
  int lastCandidates = 0;
  std::string beyond;
  r.onTick = [&] {
    int at = 0, of = 0;
    if (std::sscanf(r.view.rows[1].c_str(), "Freq %d from %d", &at, &of) == 2) {
      if ((at < 1 || at > of) && beyond.empty()) beyond = r.view.rows[1];
      if (at == of) ++lastCandidates;
    }
    const std::string freq = r.view.Text(TCampaignLabel::lbFreq), pi = r.view.Text(TCampaignLabel::lbPI);
    if (freq.empty() || pi.empty() || pi == "----") return;
    ++statusChecks;
    const auto kHz = uint32_t(std::lround(std::stod(freq) * 1000.0));
    const auto st = r.host->Chain().Device().Stations()->At(kHz);
    const std::string sent = st ? rds::TRDSDataCollector::PI2Str(r.host->Settings().APP_RDSMode, st->station.pi) : "";
    if (pi != sent && mixed++ == 0) firstMixed = freq + " beside PI " + pi;
  };
  r.addCampaign(TCampaignType::cmptPI, {{0xD311, 3}});
  ASSERT_EQ(r.ctl->StartCampaign(), "");
  ASSERT_TRUE(r.runUntilCode(clTask));
  EXPECT_EQ(r.codes, (std::vector<int32_t>{clInfo, clBandScan, clAnalyzePeak, clSwitchFromBandScan, clTask}));
  auto rows = r.rows();
  ASSERT_EQ(rows.size(), 5u);
  // The band scan holds the whole band; the analysis list every peak with
  // the PI heard there.
  EXPECT_GT(rows[1].blob.Scan.size(), 200u);
  EXPECT_FALSE(rows[1].blob.Smoothed.empty());
  const auto& freqs = rows[2].blob.Freqs;
  ASSERT_GE(freqs.size(), 5u);
  EXPECT_EQ(freqs[0].Freq, 98500);  // strongest first
  EXPECT_EQ(freqs[0].PI, 0xD3C2);
  bool found957 = false;
  for (const TFreqInfo& f : freqs)
    if (f.Freq == 95700) {
      found957 = true;
      EXPECT_EQ(f.PI, 0xD311);
      EXPECT_NEAR(f.RF, 61.0, 3.0);
    }
  EXPECT_TRUE(found957);
  for (size_t i : {size_t(3), size_t(4)}) {
    EXPECT_EQ(rows[i].rec->TSWTYPE, TTaskSwitchType::tswtBandScan);
    EXPECT_EQ(rows[i].rec->TSWFROM, 0);
  }
  EXPECT_EQ(rows[4].blob.Snapshot.FP.Freq, 95700);
  EXPECT_EQ(rows[4].blob.Snapshot.FP.PI, 0xD311);
  EXPECT_EQ(r.view.Text(TCampaignLabel::lbSwType), "Band Scan");
  // Switch From reads as the log viewer's grid shows the task's row.
  auto loggedSwitchFrom = [](const testing::SimRow& row) {
    const db::TLogFieldMapRow fields{{"CTYPE", int64_t(row.rec->CTYPE)}, {"TSWFROM", int64_t(row.rec->TSWFROM)}};
    return db::LogFieldText(5, "cTSWFROM", fields, {});
  };
  EXPECT_EQ(loggedSwitchFrom(rows[4]), "??");
  EXPECT_EQ(r.view.Text(TCampaignLabel::lbSwFrom), loggedSwitchFrom(rows[4]));

  // 95.7 weakens below 88.8: the next passes switch to the AF.
  r.host->SetStationLevel(95700, 40.0);
  size_t mark = r.codes.size();
  ASSERT_TRUE(r.runUntilCode(clSwitchFromAF, 120000, mark));
  auto tail = Tail(r.codes, mark);
  EXPECT_EQ(std::count(tail.begin(), tail.end(), clSwitchFromAF), 1);
  ASSERT_TRUE(r.runUntilCode(clTask, 60000, r.codes.size()));
  rows = r.rows();
  const auto& af = rows[rows.size() - 2];  // code 8
  EXPECT_EQ(af.rec->CLID, clSwitchFromAF);
  EXPECT_EQ(rows[rows.size() - 3].rec->CLID, clAnalyzeAF);
  EXPECT_EQ(af.rec->TSWTYPE, TTaskSwitchType::tswtAF);
  EXPECT_EQ(af.rec->TSWFROM, 95700);
  EXPECT_EQ(rows.back().blob.Snapshot.FP.Freq, 88800);
  EXPECT_EQ(r.view.Text(TCampaignLabel::lbSwFrom), loggedSwitchFrom(rows.back()));
  EXPECT_EQ(r.view.Text(TCampaignLabel::lbSwFrom), "95.70 MHz");

  EXPECT_GT(statusChecks, 100);
  EXPECT_EQ(mixed, 0) << "first: " << firstMixed;
  EXPECT_EQ(beyond, "");
  EXPECT_GT(lastCandidates, 0);
  r.onTick = nullptr;

  // The PI on 88.8 changes: the station is lost.
  r.host->SetStationPI(88800, 0xD399);
  mark = r.codes.size();
  ASSERT_TRUE(r.runUntilCode(clPILost, 60000, mark));
  EXPECT_EQ(r.rows().back().rec->TSWFROM, 88800);
  EXPECT_EQ(r.rows().back().rec->TSWTYPE, TTaskSwitchType::tswtPILost);
}

TEST(CampaignSimTest, PICampaignDropsAStationUnderTheThreshold) {
  if (testing::SkipLongDriveUnderTSan()) GTEST_SKIP() << "long drive: run by the other builds";
  SimRig r;
  ASSERT_TRUE(r.started);
  r.host->Settings().SCH_LowLevelThreshold = 25.0;
  r.addCampaign(TCampaignType::cmptPI, {{0xD311, 1}});
  r.ctl->StartCampaign();
  ASSERT_TRUE(r.runUntilCode(clTask));
  EXPECT_EQ(r.rows().back().blob.Snapshot.FP.Freq, 95700);
  // Still decoded (RDS down to 20 dBuV), but under the campaign's threshold.
  r.host->SetStationLevel(95700, 22.0);
  const size_t mark = r.codes.size();
  ASSERT_TRUE(r.runUntilCode(clRFLow, 60000, mark));
  const auto tail = Tail(r.codes, mark);
  EXPECT_EQ(std::count(tail.begin(), tail.end(), clPILost), 0);
  const auto last = r.rows().back();
  EXPECT_EQ(last.rec->TSWFROM, 95700);
  EXPECT_EQ(last.rec->TSWTYPE, TTaskSwitchType::tswtRFLow);
  EXPECT_LT(last.blob.Snapshot.FP.vRF, 25.0);
}

TEST(CampaignSimTest, GPSOutageLogsFixLostThenStartsAgain) {
  SimRig r;
  ASSERT_TRUE(r.started);
  r.addCampaign(TCampaignType::cmptFreq, {{98500, 1}});
  r.ctl->StartCampaign();
  ASSERT_TRUE(r.runUntilCode(clTask));
  r.host->SetGpsOutage(true);
  size_t mark = r.codes.size();
  ASSERT_TRUE(r.runUntilCode(clGPSFixLost, 30000, mark));
  for (int i = 0; i < 50; ++i) r.tick();
  // A task measured before the outage reached the receiver may still be saved.
  const auto lost = std::find(r.codes.begin() + long(mark), r.codes.end(), clGPSFixLost);
  EXPECT_EQ(std::vector<int32_t>(lost, r.codes.end()), (std::vector<int32_t>{clGPSFixLost, clInfo}));
  EXPECT_NE(r.rows().back().blob.Snapshot.FP.Fix, 3);
  EXPECT_EQ(r.sch->State(), S::ssWaitGPSFix);
  r.host->SetGpsOutage(false);
  mark = r.codes.size();
  ASSERT_TRUE(r.runUntilCode(clTask, 30000, mark));
  EXPECT_EQ(Tail(r.codes, mark), (std::vector<int32_t>{clTask}));
  EXPECT_EQ(r.rows().back().blob.Snapshot.FP.Fix, 3);
}

TEST(CampaignSimTest, LostScanEndIsStoppedAfterSixtySecondsWithPeaksOfWhatWasScanned) {
  if (testing::SkipLongDriveUnderTSan()) GTEST_SKIP() << "long drive: run by the other builds";
  SimRig r;
  ASSERT_TRUE(r.started);
  r.host->SetLoseScanEnd(true);
  r.addCampaign(TCampaignType::cmptPI, {{0xD311, 1}});
  r.ctl->StartCampaign();
  ASSERT_TRUE(r.runUntilState(S::ssBandScan));
  const int64_t started = r.host->clock().nowMs();
  ASSERT_TRUE(r.runUntilState(S::ssBandScanStop, 70000));
  const int64_t stopped = r.host->clock().nowMs();
  EXPECT_GT(stopped - started, 60000);
  EXPECT_LT(stopped - started, 60500);
  EXPECT_NE(std::find(r.host->Log().begin(), r.host->Log().end(), "Band Scan Stopped"), r.host->Log().end());
  ASSERT_TRUE(r.runUntilCode(clTask));
  EXPECT_EQ(r.codes, (std::vector<int32_t>{clInfo, clBandScan, clAnalyzePeak, clSwitchFromBandScan, clTask}));
  EXPECT_EQ(r.rows().back().blob.Snapshot.FP.Freq, 95700);
}

TEST(CampaignSimTest, StopRestoresTheReceiverAndUnplugPlugResumes) {
  SimRig r;
  ASSERT_TRUE(r.started);
  const int startFreq = r.host->GetLastFreq();
  const TIFBandwidth startIFBW = r.host->Settings().TUNER_IFBandwidth;
  r.addCampaign(TCampaignType::cmptFreq, {{103200, 1}, {88800, 1}, {95700, 1}});
  r.ctl->StartCampaign();
  ASSERT_TRUE(r.runUntilCode(clTask));
  EXPECT_EQ(r.host->Chain().Conn().Config().IFBandwidth, ifbw100);

  // Unplugged: 102, the scheduler stops at once, nothing is restored.
  const int tasksBefore = r.sch->TaskIdx();
  r.host->Unplug();
  ASSERT_TRUE(r.runUntilCode(clUnexpectedStop, 10000));
  EXPECT_FALSE(r.sch->Active());
  EXPECT_EQ(r.host->ConfChanges(), 0);
  // Plugged back: resumed, 103 once the fix is there, and the next task.
  r.host->Plug();
  size_t mark = r.codes.size();
  ASSERT_TRUE(r.runUntilCode(clTask, 60000, mark));
  EXPECT_EQ(Tail(r.codes, mark), (std::vector<int32_t>{clResume, clInfo, clTask}));
  EXPECT_EQ(r.sch->TaskIdx(), tasksBefore + 1);
  EXPECT_EQ(r.host->Chain().Conn().Config().IFBandwidth, ifbw100);

  // Stop: 100, frequency, input and bandwidth restored, one conf change.
  r.ctl->StartClick();
  for (int i = 0; i < 30; ++i) r.tick();
  EXPECT_EQ(r.codes.back(), clManualStop);
  EXPECT_EQ(r.host->GetLastFreq(), startFreq);
  EXPECT_EQ(r.host->Settings().TUNER_Source, TTunerSource::tsrcAntenna);
  EXPECT_EQ(r.host->Settings().TUNER_IFBandwidth, startIFBW);
  EXPECT_EQ(r.host->Chain().Conn().Config().IFBandwidth, startIFBW);
  EXPECT_EQ(r.host->ConfChanges(), 1);
  EXPECT_EQ(r.rows().back().rec->CLID, clManualStop);
}

// A stop that comes while the observation is being saved, by the Stop
// button and by the time limit: the task row of that observation is stored
// all the same, after the stop's own row.
TEST(CampaignSimTest, AStopWhileSavingStillStoresTheTaskRow) {
  SimRig r;
  ASSERT_TRUE(r.started);
  r.addCampaign(TCampaignType::cmptFreq, {{98500, 1}, {103200, 1}});
  auto untilSave = [&] {
    for (int i = 0; i < 600 && r.sch->State() != S::ssSave; ++i) r.tick();
    return r.sch->State() == S::ssSave;
  };
  auto untilIdle = [&] {
    for (int i = 0; i < 50 && r.sch->State() != S::ssIdle; ++i) r.tick();
  };
  const struct {
    const char* how;
    int32_t stopCode;
  } stops[] = {{"Stop button", clManualStop}, {"time limit", clAutoStop}};
  for (const auto& stop : stops) {
    SCOPED_TRACE(stop.how);
    r.ctl->SetDurationLimit(false, 0, 0);
    ASSERT_EQ(r.ctl->StartCampaign(), "");
    ASSERT_TRUE(untilSave());
    if (stop.stopCode == clManualStop)
      r.ctl->StartClick();
    else
      r.ctl->SetDurationLimit(true, 0, 0);  // the box ticked: the end has passed
    untilIdle();
    ASSERT_EQ(r.sch->State(), S::ssIdle);
    const auto rows = r.rows();
    ASSERT_EQ(rows.size(), r.codes.size());
    ASSERT_GE(rows.size(), 2u);
    const auto& stopRow = rows[rows.size() - 2];
    const auto& taskRow = rows.back();
    EXPECT_EQ(stopRow.rec->CLID, stop.stopCode);
    EXPECT_EQ(taskRow.rec->CLID, clTask);
    EXPECT_EQ(taskRow.rec->TFREQ, 98500);
    EXPECT_EQ(taskRow.blob.Snapshot.FP.Freq, 98500);
    EXPECT_EQ(taskRow.blob.Snapshot.FP.PI, 0xD3C2);
    EXPECT_EQ(taskRow.rec->CIDENT, r.ctl->Identifier());
  }
}

// A stop row comes at any tick, also while the machine has picked the next
// task but still holds the readings of the station measured before. Stopped
// on the way from saving 104.6 MHz to saving 98.5 MHz -- before the tune,
// while the receiver retunes, once 98.5 is measured -- by the Stop button
// and by the time limit, each stop row names a task, and the frequency, the
// PI and the level of its readings are that task's station's.
TEST(CampaignSimTest, EachStopRowCarriesTheReadingsOfTheStationItNames) {
  SimRig r;
  ASSERT_TRUE(r.started);
  TCampaign* c = r.addCampaign(TCampaignType::cmptFreq, {{98500, 1}, {104600, 1}});
  const std::map<int32_t, std::pair<std::string, int32_t>> station = {{98500, {"Task 1", 0xD3C2}},
                                                                       {104600, {"Task 2", 0xD322}}};
  const struct {
    S state;
    int32_t code;
  } stops[] = {{S::ssCheckTaskType, clManualStop},
               {S::ssCheckTune, clManualStop},
               {S::ssCheckTune, clAutoStop},
               {S::ssBuffering, clAutoStop},
               {S::ssSave, clManualStop}};
  for (const auto& stop : stops) {
    SCOPED_TRACE(std::string(SchedulerStateText(stop.state)) + (stop.code == clManualStop ? ", Stop" : ", time limit"));
    r.ctl->SetDurationLimit(false, 0, 0);
    ASSERT_EQ(r.ctl->StartCampaign(), "");
    const size_t mark = r.codes.size();
    // 98.5, then 104.6 measured; then on to the state, 98.5 next.
    ASSERT_TRUE(r.runUntilCode(clTask, 60000, mark));
    ASSERT_TRUE(r.runUntilCode(clTask, 60000, r.codes.size()));
    ASSERT_EQ(r.sch->Task(), c->GetTask(1));
    for (int i = 0; i < 200 && r.sch->State() != stop.state; ++i) r.tick();
    ASSERT_EQ(r.sch->State(), stop.state);
    if (stop.code == clManualStop)
      r.ctl->StartClick();
    else
      r.ctl->SetDurationLimit(true, 0, 0);  // the end has passed
    for (int i = 0; i < 50 && r.sch->State() != S::ssIdle; ++i) r.tick();
    ASSERT_EQ(r.sch->State(), S::ssIdle);

    const auto rows = r.rows();
    const auto row = std::find_if(rows.rbegin(), rows.rend(),
                                  [&](const testing::SimRow& x) { return x.rec->CLID == stop.code; });
    ASSERT_NE(row, rows.rend());
    const FPart& fp = row->blob.Snapshot.FP;
    const auto named = station.find(row->rec->TFREQ);
    ASSERT_NE(named, station.end()) << row->rec->TFREQ;
    EXPECT_EQ(row->rec->TNAME, named->second.first);
    EXPECT_EQ(fp.Freq, named->first);
    if (fp.PI != -1) {
      EXPECT_EQ(fp.PI, named->second.second);
    }
    // Its level, or none while the station settles; never the other one's
    // (12 dB apart).
    if (!std::isnan(fp.vRF)) {
      EXPECT_NEAR(fp.vRF, TableLevel(uint32_t(named->first)), 6.0);
    }
  }
}

// A campaign that has ended cannot stop unexpectedly. After its time limit,
// or the Stop button, a replay started and ended (the main window's
// broadcasts), or the receiver unplugged and plugged back, logs no
// "Unexpected Stop" and resumes nothing; the scheduler idles on.
TEST(CampaignSimTest, NoUnexpectedStopAfterTheCampaignHasEnded) {
  SimRig r;
  ASSERT_TRUE(r.started);
  r.addCampaign(TCampaignType::cmptFreq, {{98500, 1}, {104600, 1}});
  auto ticks = [&](int n) {
    for (int i = 0; i < n; ++i) r.tick();
  };
  const struct {
    const char* how;
    std::function<void()> end;
  } ends[] = {
      {"time limit", [&] { r.ctl->SetDurationLimit(true, 0, 0); }},
      {"Stop button", [&] { r.ctl->StartClick(); }},
  };
  const struct {
    const char* how;
    std::function<void()> loss;
  } losses[] = {
      {"replay",
       [&] {
         // Replay: the receiver is let go, the recording plays, then Live.
         r.host->AlertForm({afgGlobalDisable}, {}, {});
         ticks(5);
         r.host->AlertForm({afgReplay}, {}, {afgReplayStart});
         r.host->AlertForm({afgModeA}, {afgGlobalDisable}, {});
         ticks(20);
         r.host->AlertForm({}, {afgReplay, afgModeA}, {afgReplayStop});
         r.host->AlertForm({afgGlobalDisable}, {}, {});
         ticks(5);
         r.host->AlertForm({afgModeA}, {afgGlobalDisable}, {});
         ticks(20);
       }},
      {"receiver unplugged",
       [&] {
         r.host->Unplug();
         ticks(30);
         r.host->Plug();
         ticks(100);
       }},
  };
  for (const auto& e : ends) {
    for (const auto& l : losses) {
      SCOPED_TRACE(std::string(e.how) + ", " + l.how);
      r.ctl->SetDurationLimit(false, 0, 0);
      ASSERT_EQ(r.ctl->StartCampaign(), "");
      ASSERT_TRUE(r.runUntilCode(clTask, 60000, r.codes.size()));
      e.end();
      for (int i = 0; i < 50 && r.sch->State() != S::ssIdle; ++i) r.tick();
      ASSERT_EQ(r.sch->State(), S::ssIdle);
      ASSERT_FALSE(r.ctl->Running());
      const size_t mark = r.codes.size();
      l.loss();
      EXPECT_EQ(Tail(r.codes, mark), std::vector<int32_t>{});
      EXPECT_FALSE(r.ctl->Running());
      EXPECT_TRUE(r.sch->Active());
      EXPECT_EQ(r.sch->State(), S::ssIdle);
    }
  }
  for (const auto& row : r.rows()) EXPECT_NE(row.rec->CLID, clUnexpectedStop);
}

TEST(CampaignSimTest, StartAfterAnUnexpectedStopRestoresFirst) {
  SimRig r;
  ASSERT_TRUE(r.started);
  const int startFreq = r.host->GetLastFreq();
  r.addCampaign(TCampaignType::cmptFreq, {{103200, 1}});
  r.ctl->StartCampaign();
  ASSERT_TRUE(r.runUntilCode(clTask));
  r.ctl->AlertForm({afgGlobalDisable});  // as the main window on a device loss
  ASSERT_EQ(r.codes.back(), clUnexpectedStop);
  r.states.clear();
  r.ctl->StartCampaign();
  ASSERT_TRUE(r.runUntilState(S::ssPrepare, 5000));
  ASSERT_NE(std::find(r.states.begin(), r.states.end(), S::ssStop), r.states.end());
  EXPECT_EQ(r.host->ConfChanges(), 1);
  ASSERT_TRUE(r.runUntilCode(clTask, 60000, r.codes.size()));
  // The new run saved the restored frequency as the user's.
  r.ctl->RestoreOnClose();
  EXPECT_EQ(r.host->Settings().TUNER_LastFreq, startFreq);
}

}  // namespace
}  // namespace zk::campaigns
