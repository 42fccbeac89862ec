#pragma once
// A campaign controller over a recording host and a recording status view in
// a manual clock, with a small world of stations the host "receives": tuning
// is confirmed at once (inside the tuner range), every tick feeds the
// signal-quality record and RDS of the tuned station, a band scan fills the
// history from the world and finishes after scanMs.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "campaigns/campaign_controller.h"
#include "campaigns/campaign_model.h"
#include "campaigns/scheduler.h"
#include "core/clock.h"
#include "core/datetime.h"
#include "data/gps/gps_collector.h"
#include "data/rds/rds_collector.h"
#include "link/zk2_records.h"
#include "core/gui_invoker.h"

namespace zk::campaigns::testing {

struct WorldStation {
  int32_t PI = -1;
  double RF = 0.0;
};

class RecordingView final : public ICampaignStatusView {
 public:
  void SetText(TCampaignLabel l, const std::string& t) override { text[int(l)] = t; ++textWrites[int(l)]; }
  void SetRed(TCampaignLabel l, bool r) override { red[int(l)] = r; }
  void SetActionRow(int row, const std::string& t) override {
    if (row >= 0 && row < 4) rows[size_t(row)] = t;
  }
  void SetRunning(bool r) override { running = r; }
  void SetStartEnabled(bool e) override { startEnabled = e; }
  void RepaintChart() override { ++repaints; }
  int64_t MinVisualTimeMs() override { return minVisual; }
  bool BaseMayUpdateVisuals() override { return true; }

  std::string Text(TCampaignLabel l) const { return text[int(l)]; }
  std::string text[kCampaignLabelCount];
  int textWrites[kCampaignLabelCount] = {};
  bool red[kCampaignLabelCount] = {};
  std::array<std::string, 4> rows;
  bool running = false;
  bool startEnabled = true;
  int repaints = 0;
  int64_t minVisual = 100;
};

struct AlertCall {
  TAlertFlagSet raise, clear, oneShot;
};

class RecordingHost final : public ICampaignHost {
 public:
  explicit RecordingHost(ManualClock& clock) : clock_(clock) {
    // The program's defaults with the values these tests are written around.
    settings.TUNER_LastFreq = lastFreq;
    settings.TUNER_FREQ_MIN = 87500;
    settings.GPS_Coordinates = TGeoCoordNotation::gcnDecDeg;
    settings.SCH_LowLevelThreshold = 20.0;
    settings.SCH_BufferingTime = 2;
    settings.SCH_BS_START = 87500;
    settings.SCH_BS_STEP = 100;
    settings.SCH_BS_FAST = 1;
    AddAP(kMeterRF);
  }
  // An averager whose average is the last value put in.
  TAvgPeak& AddAP(int id) {
    auto& ap = aps[id];
    ap = std::make_unique<TAvgPeak>(id, clock_);
    ap->SetA1(0.0);
    ap->SetA2(0.0);
    return *ap;
  }
  TConfigData& Settings() override { return settings; }
  int GetLastFreq() override { return lastFreq; }
  void SetFreq(int f) override {
    setFreqCalls.push_back({f, clock_.nowMs()});
    if (confirmTunes && f * 10 >= settings.TUNER_FREQ_MIN && f * 10 <= settings.TUNER_FREQ_MAX) lastFreq = f;
    alerts.push_back({{}, {}, {afgFreqChange}});
    // As the signal store on every frequency change: nothing measured yet.
    for (auto& [id, ap] : aps) ap->Clear();
    if (controller) controller->AlertForm({afgFreqChange});
    tunedAtMs = clock_.nowMs();
  }
  void SetSourceInput(TTunerSource s) override {
    settings.TUNER_Source = s;
    inputCalls.push_back(s);
    // Another input unsettles the data as a tune does.
    for (auto& [id, ap] : aps) ap->Clear();
    tunedAtMs = clock_.nowMs();
  }
  bool GetDSPConfig(TFTDIConfig& c) override {
    if (!connected) return false;
    c = dsp;
    return true;
  }
  void SetDSPConfig(const TFTDIConfig& c) override {
    dsp = c;
    ++dspWrites;
  }
  void BandScan(TBandScanInnerCommand& cmd) override {
    scanCommands.push_back(cmd.CmdID);
    if (cmd.CmdID == 0) {
      scanRunning = true;
      history.Clear();
      for (int32_t f = cmd.Start; f <= cmd.Stop; f += cmd.Step) history.UpdateValue(f, LevelAt(f), false, false);
      history.UpdateValue(cmd.Stop, LevelAt(cmd.Stop), true, true);
      scanEndAtMs = loseScanEnd ? -1 : clock_.nowMs() + scanMs;
      if (controller) controller->CheckBSCommand(cmd);
    } else if (cmd.CmdID == 3 && scanRunning) {
      scanRunning = false;
      if (controller) controller->CheckBSCommand(cmd);
    }
  }
  void AlertForm(TAlertFlagSet r, TAlertFlagSet c, TAlertFlagSet o) override {
    alerts.push_back({r, c, o});
    held = (held | r) - c;
  }
  bool SchedulerOrReplay() override { return held.contains(afgScheduler); }
  const TCustomSignalHistory* BandScanHistory() override { return &history; }
  const TCustomSignalHistory* BandScanSmoothHistory() override { return &history; }
  TSignalType BandScanOnSignal() override { return TSignalType::stAverage; }
  double BandScanTunerStep() override { return 100.0; }
  const TAvgPeak* FindAP(int id) override {
    auto it = aps.find(id);
    return it == aps.end() ? nullptr : it->second.get();
  }
  std::string MeterUnits(int id) override { return id == kMeterMPX || id == kMeterPILOT || id == kMeterRDS ? "kHz" : "dB"; }
  const rds::TRDSDataCollector* RDSCollector() override { return &rdsc; }
  bool Stereo() override { return true; }
  TCampaignSetup SetupInfo() override { return {}; }
  void SystemLog(const std::string& t) override { log.push_back(t); }
  double Now() override { return startDate + double(clock_.nowMs()) / double(kMsPerDay); }
  uint32_t TickCount() override { return uint32_t(tickBase + uint64_t(clock_.nowMs())); }
  db::ICustomDataBaseModule* DM() override { return dm; }

  double LevelAt(int32_t kHz) const {
    double p = std::pow(10.0, 8.0 / 10.0);
    for (const auto& [f, st] : world) p += std::pow(10.0, (st.RF - 0.2 * std::abs(double(kHz - f))) / 10.0);
    return 10.0 * std::log10(p);
  }

  // What the receiver delivers in one tick: the signal-quality record of the
  // tuned frequency, marked settled settleMs after a tune (as the program
  // hands records on) and, rdsDelayMs after a tune, the station's RDS. Until
  // it settles the RF averager holds nothing (the tune cleared it).
  void Feed() {
    const int32_t kHz = lastFreq * 10;
    auto it = world.find(kHz);
    const bool settled = clock_.nowMs() - tunedAtMs >= settleMs;
    if (settled) aps[kMeterRF]->PutValue(it != world.end() ? it->second.RF : 8.0);
    if (feedRsq && controller) {
      TZK2_RSQ r{};
      r.RSQ.FREQ = uint16_t(lastFreq);
      r.AGC.FMAGC1 = 3;
      controller->Do_RSQ(r, 0.0, settled);
    }
    if (it != world.end() && it->second.PI != -1 && clock_.nowMs() - tunedAtMs >= rdsDelayMs && controller) {
      rdsc.SetPI(it->second.PI);
      controller->AddRDSData(rdsc);
    }
    if (scanEndAtMs >= 0 && clock_.nowMs() >= scanEndAtMs && scanRunning) {
      scanRunning = false;
      scanEndAtMs = -1;
      TBandScanInnerCommand fin;
      fin.CmdID = 4;
      if (controller) controller->CheckBSCommand(fin);
    }
  }

  int CountAlerts(TAlertFlag oneShot) const {
    int n = 0;
    for (const auto& a : alerts) n += a.oneShot.contains(oneShot) ? 1 : 0;
    return n;
  }

  struct Tune {
    int freq10k;
    int64_t atMs;
  };
  ManualClock& clock_;
  TConfigData settings = kDefaultConfigData;
  TCampaignController* controller = nullptr;
  std::map<int32_t, WorldStation> world;
  std::map<int, std::unique_ptr<TAvgPeak>> aps;
  rds::TRDSDataCollector rdsc{clock_};
  TCustomSignalHistory history;
  int lastFreq = 9850;
  bool confirmTunes = true;
  bool feedRsq = true;
  bool connected = true;
  bool loseScanEnd = false;
  bool scanRunning = false;
  int64_t scanMs = 2000;
  int64_t scanEndAtMs = -1;
  int64_t rdsDelayMs = 300;
  int64_t settleMs = 0;
  int64_t tunedAtMs = 0;
  uint64_t tickBase = 5000;
  double startDate = EncodeDateTime(2027, 1, 1, 12, 0, 0);
  TFTDIConfig dsp;
  int dspWrites = 0;
  TAlertFlagSet held;
  std::vector<Tune> setFreqCalls;
  std::vector<TTunerSource> inputCalls;
  std::vector<int> scanCommands;
  std::vector<AlertCall> alerts;
  std::vector<std::string> log;
  db::ICustomDataBaseModule* dm = nullptr;
};

// Scheduler (stepped, no thread), controller, host and view. Each Tick moves
// the clock 100 ms, lets the host feed the controller and runs one step.
struct ControllerRig {
  ManualClock clock{0};
  DirectInvoker invoker;
  TScheduler sch{clock, invoker, false};
  RecordingHost host{clock};
  RecordingView view;
  std::unique_ptr<TCampaignController> ctl;
  TCampaignManager manager;
  std::vector<int32_t> codes;               // logged event codes, in order
  std::vector<TSchedulerState> states;      // state of every tick's event
  std::vector<TSchedulerDataPool> snapshots;  // pool at every logged event
  int fix = 3;

  explicit ControllerRig(db::ICustomDataBaseModule* dm = nullptr) {
    host.dm = dm;
    host.settings.SCH_BufferingTime = 1;
    host.settings.SCH_LowLevelThreshold = 20.0;
    ctl = std::make_unique<TCampaignController>(sch, host, view);
    host.controller = ctl.get();
    sch.SetOnSchedulerEvent([this](TScheduler& s, TSchedulerState& next) {
      states.push_back(s.State());
      ctl->OnEvent(s, next);
    });
    ctl->OnLogged = [this](int32_t code, bool) {
      codes.push_back(code);
      snapshots.push_back(sch.DataPool());
    };
    setFix(3);
  }

  void setFix(int f) {
    fix = f;
    sch.ModifyPool([f](TSchedulerDataPool& p) { p.FP.Fix = f; });
  }

  TCampaign* addCampaign(TCampaignType type, std::vector<std::pair<int32_t, int32_t>> tasks) {
    TCampaign* c = manager.AddCampaign(-1, 0, type == TCampaignType::cmptPI ? "PI" : "Freq", type);
    int i = 0;
    for (auto [freq, observe] : tasks) {
      c->AddTask(-1, i, "T" + std::to_string(i + 1), freq, observe, TTaskSwitchMode::tsmNone);
      ++i;
    }
    ctl->SetSelectedCampaign(c);
    return c;
  }

  void tick(int64_t ms = 100) {
    clock.advanceMs(ms);
    host.Feed();
    sch.Step();
  }

  // Ticks until the state of the tick that just ran is s (at most n ticks).
  bool runUntil(TSchedulerState s, int n = 2000) {
    for (int i = 0; i < n; ++i) {
      tick();
      if (!states.empty() && states.back() == s) return true;
    }
    return false;
  }
  void runTicks(int n) {
    for (int i = 0; i < n; ++i) tick();
  }
};

}  // namespace zk::campaigns::testing
