/*
 * Hosts a campaign controller against a simulated receiver on virtual time. The constructor builds
 * the host chain with a simulated device, its own database module, RDS and GPS collectors and RF
 * and multipath averagers, and routes the chain shell's RSQ, RDS, packet, status and ready
 * callbacks into this object. The host keeps the ready state, the held alert flags and the
 * band-scan histories, and forwards data and flag broadcasts to the controller given by
 * SetController. The controller drives it back through SetFreq, BandScan and AlertForm, which
 * queue device commands on the chain's connection. Call Start before RunFor; the test hooks alter
 * the simulated stations, GPS and cabling.
 */
#include "app/core/sim_host/campaign_sim_host.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "campaigns/campaign_controller.h"
#include "core/agc_index.h"
#include "core/datetime.h"
#include "core/text_format.h"
#include "data/rds/rds_group_input.h"
#include "link/zk2_commands.h"

namespace zk::campaigns {

namespace {

TCampaignSimHostOptions withDefaults(TCampaignSimHostOptions o) {
  // A StartDate of 0.0 counts as unset and is replaced by one fixed start time.
  if (o.StartDate == 0.0) o.StartDate = EncodeDateTime(2027, 1, 1, 12, 0, 0);
  return o;
}

THostChainOptions chainOptions(const TCampaignSimHostOptions& o) {
  THostChainOptions c;
  c.StartDateTime = o.StartDate;
  c.VirtualTime = true;
  c.PlayAudio = false;
  c.Shell.FreqKHz = o.StartKHz;
  c.Shell.IFBandwidth = ifbwWide;
  c.Device.gps = o.Gps;
  c.Device.stations = o.Stations;
  // Campaigns need no samples: the receiver's own RSQ, RDS and scans say all.
  c.Device.synthesize = false;
  return c;
}

db::TDBMFB::Options dbOptions() {
  db::TDBMFB::Options o;
  // The database module's log lines are dropped.
  o.log = [](const std::string&) {};
  return o;
}

}  // namespace

// chain_ is built from opt_, so opt_ must already hold the defaulted options; the clock handed to
// rds_ and gps_ comes from chain_.
TCampaignSimHost::TCampaignSimHost(TCampaignSimHostOptions options)
    : opt_(withDefaults(std::move(options))),
      chain_(chainOptions(opt_)),
      dbm_(std::make_unique<db::TDBMFB>(opt_.DbFolder, dbOptions())),
      rds_(chain_.clock()),
      gps_(chain_.clock()) {
  // The database is opened before anything can write to it.
  dbm_->OpenDB();
  for (int id : {kMeterRF, kMeterMultipath}) aps_[id] = std::make_unique<TAvgPeak>(id, chain_.clock());
  // lastFreq_ is in 10 kHz units: StartKHz 98500 gives 9850.
  lastFreq_ = int(opt_.StartKHz / 10);
  settings_.TUNER_LastFreq = lastFreq_;
  // The program's defaults, but a campaign's band scan covers the simulated
  // band quickly (one measurement a point at 100 kHz) and the simulated
  // stations count from 20 dBuV.
  settings_.SCH_LowLevelThreshold = 20.0;
  settings_.SCH_BS_START = 87500;
  settings_.SCH_BS_END = 108000;
  settings_.SCH_BS_STEP = 100;
  settings_.SCH_BS_FAST = 1;
  // Both keep the whole sweep, as the program's band-scan model does: a
  // history trimmed to its default span loses the start of the band.
  scan_.SetMaxDuration(0);
  smooth_.SetMaxDuration(0);
  THostShell& s = chain_.Shell();
  s.OnRsq = [this](const TZK2_RSQ& r) { onRsq(r); };
  s.OnRdsGroup = [this](const TRDSGroup& g, bool) { onRds(g); };
  s.OnPacket = [this](const TConnAMessage& m) { onPacket(m); };
  s.OnStatus = [this](TConnAStatus st) { onStatus(st); };
  s.OnReady = [this] { onReady(); };
  s.OnLog = [this](const std::string& t) { log_.push_back(t); };
}

TCampaignSimHost::~TCampaignSimHost() { Stop(); }

void TCampaignSimHost::SetController(TCampaignController* c) { feeds_ = c; }

bool TCampaignSimHost::Start(int64_t timeoutMs) {
  chain_.Start();
  // Virtual time advances in 10 ms slices until onReady sets ready_ or timeoutMs passes; a timeout
  // of 25 runs three slices (30 ms). Returns false when the device never became ready.
  for (int64_t t = 0; t < timeoutMs && !ready_; t += 10) chain_.RunFor(10);
  return ready_;
}

void TCampaignSimHost::RunFor(int64_t ms) { chain_.RunFor(ms); }

void TCampaignSimHost::Stop() { chain_.Stop(); }

double TCampaignSimHost::Now() { return chain_.NowDateTime(); }

// Data counts as settled only when the device is ready and more than kDataSettleMs have passed
// since the last retune, input switch or ready event.
bool TCampaignSimHost::settled() { return ready_ && chain_.clock().nowMs() - settledFromMs_ > kDataSettleMs; }

// --- broadcast ---

void TCampaignSimHost::broadcast(TAlertFlagSet flags) {
  if (flags.contains(afgConfChange)) ++confChanges_;
  if (feeds_ && !flags.empty()) feeds_->AlertForm(flags);
}

void TCampaignSimHost::broadcastScan(const TBandScanInnerCommand& cmd) {
  if (feeds_) feeds_->CheckBSCommand(cmd);
}

void TCampaignSimHost::AlertForm(TAlertFlagSet raiseHeld, TAlertFlagSet clearHeld, TAlertFlagSet oneShot) {
  // Raised flags are added before cleared ones are removed, so a flag in both sets ends up
  // cleared.
  held_ = (held_ | raiseHeld) - clearHeld;
  // As the main window does: every call broadcasts the held flags with the
  // one-shot ones, also when it only cleared one.
  const TAlertFlagSet flags = held_ | oneShot;
  if (flags.contains(afgConfChange)) ++confChanges_;
  if (feeds_) feeds_->AlertForm(flags);
}

// --- device control ---

void TCampaignSimHost::SetFreq(int freq10k) {
  // freq10k is in 10 kHz units and the limits are divided by 10 to match; with a maximum of
  // 108000, a request of 12000 is clamped to 10800 and tuned as 108000 kHz.
  const int f = std::clamp(freq10k, settings_.TUNER_FREQ_MIN / 10, settings_.TUNER_FREQ_MAX / 10);
  chain_.Shell().Tune(uint32_t(f) * 10);
  // A retune restarts the settle window and empties the averagers and the RDS collector, so values
  // of the old station are not mixed in. The confirming Tune answer in onPacket broadcasts
  // afgFreqChange once more.
  settledFromMs_ = chain_.clock().nowMs();
  for (auto& [id, ap] : aps_) ap->Clear();
  rds_.Clear();
  AlertForm({}, {}, {afgFreqChange});
}

void TCampaignSimHost::SetSourceInput(TTunerSource source) {
  // Any source other than MPX selects the antenna input.
  chain_.Shell().SelectInput(source == TTunerSource::tsrcMPX ? THostInput::Mpx : THostInput::Antenna);
  settings_.TUNER_Source = source;
  settledFromMs_ = chain_.clock().nowMs();
}

bool TCampaignSimHost::GetDSPConfig(TFTDIConfig& config) {
  config = chain_.Conn().Config();
  return true;
}

void TCampaignSimHost::SetDSPConfig(const TFTDIConfig& config) { chain_.Conn().SetConfig(config); }

void TCampaignSimHost::BandScan(TBandScanInnerCommand& cmd) {
  // Scan commands are dropped while the device is not ready.
  if (!ready_) return;
  switch (cmd.CmdID) {
    case 0: {
      char buf[96];
      std::snprintf(buf, sizeof buf, "Band Scan: %.2f - %.2f MHz", cmd.Start / 1000.0, cmd.Stop / 1000.0);
      log_.push_back(buf);
      held_.insert(afgBandScan);
      held_.erase(afgBandScanStop);
      scan_.Clear();
      smooth_.Clear();
      scanPeaks_.Clear();
      // The step is never below 10 kHz, and the same value serves as the peak search step at the
      // end of the sweep.
      scanStepKHz_ = std::max(10, cmd.Step);
      broadcastScan(cmd);
      zk2cmd::BandScanRequest req;
      req.StartKHz = uint32_t(cmd.Start);
      req.StopKHz = uint32_t(cmd.Stop);
      req.StepKHz = uint32_t(scanStepKHz_);
      req.FreqCount = cmd.FreqCount;
      req.MeasCount = cmd.MeasCount;
      req.SweepsRemaining = cmd.SweepsRemaining;
      req.Wide = cmd.Wide;
      req.Fast = cmd.Fast;
      // The request is encoded for the firmware version that SetupInfo reports.
      chain_.Conn().AddCQCommand(zk2cmd::BandScanFor(SetupInfo().FirmwareVersion, req), kCQExpectAnswer);
      scanRunning_ = true;
      // After the start command, a copy with CmdID 1 is broadcast as the running sweep.
      TBandScanInnerCommand sweep = cmd;
      sweep.CmdID = 1;
      broadcastScan(sweep);
      break;
    }
    case 3:
      // A stop without a running scan does nothing, so a repeated stop sends no second command.
      if (!scanRunning_) break;
      scanRunning_ = false;
      log_.push_back("Band Scan Stopped");
      chain_.Conn().AddCQCommand(std::vector<uint8_t>{zk2op::BandScanStop}, kCQExpectAnswer);
      held_.erase(afgBandScan);
      broadcastScan(cmd);
      break;
    case 7:
      scan_.Clear();
      smooth_.Clear();
      broadcastScan(cmd);
      break;
    // Any other command id is only forwarded to the controller.
    default: broadcastScan(cmd); break;
  }
}

// --- what the receiver delivers ---

void TCampaignSimHost::onRsq(const TZK2_RSQ& r) {
  // The stereo flag is taken before the MPX check, so it is updated for both inputs.
  stereo_ = r.RSQ.PILOTDEV > 0;
  // With the MPX input, RSQ records are neither measured nor forwarded.
  if (settings_.TUNER_Source == TTunerSource::tsrcMPX) return;
  // As the signal store: only settled records are measured, every one is
  // handed on.
  const bool measured = settled();
  if (measured) {
    // The RF level adds the AGC correction in dB to the RSSI.
    aps_[kMeterRF]->PutValue(double(r.RSQ.RSSI) + AGCIndexToDB(r.AGC.FMAGC1));
    aps_[kMeterMultipath]->PutValue(double(r.RSQ.MULT));
  }
  if (feeds_) feeds_->Do_RSQ(r, Now(), measured);
}

void TCampaignSimHost::onRds(const TRDSGroup& g) {
  const rds::RDSGroupInput in = rds::RDSGroupFromSoftware(g);
  const auto bytes = in.Bytes();
  // The group is converted to the byte form the collector reads, tagged as group input.
  rds_.AddData(bytes.data(), int(bytes.size()), Now(), rds::kRDSInputGroup);
  if (feeds_) feeds_->AddRDSData(rds_);
}

void TCampaignSimHost::onPacket(const TConnAMessage& m) {
  const auto payload = PacketPayload(m.Bytes());
  switch (m.SubID) {
    case zk2pt::Answer: {
      const auto a = DecodeAnswer(payload);
      // Only a Tune answer with OK status takes the tuned frequency as the new lastFreq_.
      if (a && a->Opcode == zk2op::Tune && a->Status == kZK2StatusOk) {
        lastFreq_ = int(chain_.Shell().TunedKHz() / 10);
        settings_.TUNER_LastFreq = lastFreq_;
        // As the main window does once the receiver confirms the frequency:
        // the groups that came before were the previous station's.
        rds_.Clear();
        AlertForm({}, {}, {afgFreqChange});
      }
      break;
    }
    case zk2pt::GPS:
      gps_.AddData(payload.data(), int(payload.size()), Now(), 0);
      if (feeds_) feeds_->AddGPSData(gps_);
      break;
    case zk2pt::BandScan: onScanBlock(DecodeBandScan(payload)); break;
    case zk2pt::BandScanLegacy: onScanBlock(DecodeBandScanLegacy(payload)); break;
    default: break;
  }
}

void TCampaignSimHost::onScanBlock(const std::optional<TZK2BandScanBlock>& block) {
  // Blocks arriving after a stop, a disconnect or the end of a sweep are dropped.
  if (!scanRunning_ || !block) return;
  const size_t n = block->Levels.size();
  for (size_t i = 0; i < n; ++i) {
    const float y = block->Levels[i];
    if (std::isnan(y)) continue;
    // x is in kHz: Start10k 8750, Step10k 10 and i 3 give (8750 + 30) * 10 = 87800.
    const double x = (double(block->Start10k) + double(i) * block->Step10k) * 10.0;
    const bool last = i + 1 == n;
    // The last point of each block is flagged, and also marks the sweep's end when the block is
    // the final one.
    scan_.UpdateValue(x, y, last, last && block->LastBlock);
  }
  TBandScanInnerCommand data;
  data.CmdID = 6;
  broadcastScan(data);
  // Only the final block ends the sweep; the others just announce new data with CmdID 6.
  if (!block->LastBlock) return;
  scanRunning_ = false;
  log_.push_back("Band Scan Finished");
  scanPeaks_.CalcPeaksA(scan_, TSignalType::stAverage, scanStepKHz_, 10.0, TPeakFindMode::pfmAutoRef, 0.0);
  // The smoothed history is rebuilt from the peaks found on the averaged sweep.
  scanPeaks_.FillSmooth(smooth_);
  held_.erase(afgBandScan).insert(afgBandScanStop);
  TBandScanInnerCommand fin;
  fin.CmdID = 4;
  broadcastScan(fin);
}

void TCampaignSimHost::onStatus(TConnAStatus s) {
  // Only a disconnect matters, and only after the device was ready once; earlier ones are ignored.
  if (s != TConnAStatus::stDisconnected || !everReady_) return;
  const bool wasReady = ready_;
  ready_ = false;
  scanRunning_ = false;
  // A second disconnect finds ready_ already false and broadcasts nothing more.
  if (!wasReady) return;
  // The device is gone: a running campaign resumes once it is back.
  remembered_ = held_.contains(afgScheduler) ? TAlertFlagSet{afgSchedulerResume} : TAlertFlagSet{};
  held_.clear();
  broadcast({afgGlobalDisable});
}

void TCampaignSimHost::onReady() {
  ready_ = true;
  everReady_ = true;
  settledFromMs_ = chain_.clock().nowMs();
  lastFreq_ = int(chain_.Shell().TunedKHz() / 10);
  // The settings record, not the start-up options, holds the IF bandwidth in
  // use (a running campaign's).
  TFTDIConfig cfg = chain_.Conn().Config();
  // The IF bandwidth is taken from the settings record, overriding what the connection's
  // configuration held.
  cfg.IFBandwidth = settings_.TUNER_IFBandwidth;
  chain_.Conn().SetConfig(cfg);
  const TAlertFlagSet again = remembered_;
  // Cleared before the broadcast, so each remembered resume is sent once.
  remembered_.clear();
  if (!again.empty()) broadcast(again);
}

// --- averagers, identity ---

const TAvgPeak* TCampaignSimHost::FindAP(int meterId) {
  auto it = aps_.find(meterId);
  // An unknown meter id gives null.
  return it == aps_.end() ? nullptr : it->second.get();
}

std::string TCampaignSimHost::MeterUnits(int meterId) {
  switch (meterId) {
    case kMeterRF: return "dB\xC2\xB5V";
    case kMeterMultipath: return "%";
    default: return {};
  }
}

bool TCampaignSimHost::Stereo() { return stereo_; }

TCampaignSetup TCampaignSimHost::SetupInfo() {
  TCampaignSetup s;
  // The device information is all zeros until the receiver's answer came.
  if (const TZK2_ANS_INFO* info = chain_.Shell().Core().GetDeviceInfo(); info && info->Serial[0] != 0) {
    std::copy(std::begin(info->Serial), std::end(info->Serial), s.Serial.begin());
    s.FirmwareVersion = VersionTextToInt(std::string(info->APP_FW1, strnlen(info->APP_FW1, sizeof info->APP_FW1)));
  }
  s.ProgramVersion = GetExeVersion();
  s.SSE = CpuSupportsSSE();
  s.TunerSpace = 100;
  s.IFBandwidth = uint8_t(settings_.TUNER_IFBandwidth);
  return s;
}

// --- test hooks ---

void TCampaignSimHost::editStation(uint32_t kHz, const std::function<void(sim::SignalParams&)>& edit) {
  // The whole table is read, every station at that frequency is edited, and the full list is
  // written back; without a match it is written back unchanged.
  auto table = chain_.Device().Stations();
  std::vector<sim::SignalParams> all = table->All();
  for (auto& p : all)
    if (p.station.frequencyKHz == kHz) edit(p);
  table->Set(std::move(all));
}

void TCampaignSimHost::SetStationLevel(uint32_t kHz, double dBuV) {
  editStation(kHz, [&](sim::SignalParams& p) { p.station.levelDbuV = dBuV; });
}

void TCampaignSimHost::SetStationPI(uint32_t kHz, uint16_t pi) {
  editStation(kHz, [&](sim::SignalParams& p) { p.station.pi = pi; });
}

void TCampaignSimHost::SetGpsOutage(bool on) { chain_.Device().SetGpsOutage(on); }
void TCampaignSimHost::SetLoseScanEnd(bool on) { chain_.Device().SetLoseScanEnd(on); }
void TCampaignSimHost::Unplug() { chain_.Unplug(); }
// Plug maps to the chain's Replug.
void TCampaignSimHost::Plug() { chain_.Replug(); }

}  // namespace zk::campaigns
