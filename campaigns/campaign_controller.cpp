#include "campaigns/campaign_controller.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <cstdlib>

#include "core/agc_index.h"
#include "core/datetime.h"
#include "core/locale_format.h"
#include "data/gps/gps_collector.h"
#include "data/gps/gps_message.h"
#include "data/rds/rds_af.h"
#include "data/rds/rds_collector.h"
#include "data/rds/rds_names.h"
#include "link/zk2_records.h"

namespace zk::campaigns {

using S = TSchedulerState;

namespace {

std::string printf1(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

std::string mhz(double kHz) { return printf1("%.2f MHz", kHz / 1000.0); }
std::string dbuv(double v) { return printf1("%.1f dB\xC2\xB5V", v); }

void copyHistory(const TCustomSignalHistory* h, TSignalType st, std::vector<TScanPoint>& out) {
  out.clear();
  if (!h) return;
  const int n = h->GetSamplesCount(st);
  out.reserve(size_t(std::max(n, 0)));
  for (int i = 0; i < n; ++i) {
    const TSignalSample* s = h->GetSample(i, st);
    if (s) out.push_back(TScanPoint{s->X, s->Y});
  }
}

// The pool's averaged readings as a station has them before it is
// measured: none.
void forgetPoolReadings(FPart& f) {
  for (double FPart::*v : {&FPart::vRF, &FPart::vMultipath, &FPart::vUSN, &FPart::vSNR, &FPart::vIFBW,
                           &FPart::vMPX, &FPart::vRDS, &FPart::vPILOT, &FPart::vLEFT, &FPart::vRIGHT})
    f.*v = NAN;
}

}  // namespace

std::string FormatElapsedHMS(int64_t ms) {
  if (ms < 0) ms = 0;
  const int64_t s = ms / 1000;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02lld:%02d:%02d", static_cast<long long>(s / 3600), int(s / 60 % 60), int(s % 60));
  return buf;
}

std::string FormatElapsedMSZ(int64_t ms) {
  if (ms < 0) ms = 0;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d:%02d.%03d", int(ms / 60000 % 60), int(ms / 1000 % 60), int(ms % 1000));
  return buf;
}

TCampaignController::TCampaignController(TScheduler& scheduler, ICampaignHost& host, ICampaignStatusView& view)
    : sch_(scheduler), host_(host), view_(view), logger_(scheduler, host.DM(), [&h = host] { return h.Now(); }) {
  sch_.SetOnSchedulerEvent([this](TScheduler& sender, TSchedulerState& next) { OnEvent(sender, next); });
  logger_.OnError = [this](const std::string& m) {
    host_.SystemLog(m);
    if (OnError) OnError(m);
  };
}

void TCampaignController::SetDurationLimit(bool on, int hours, int minutes) {
  durLimit_ = on;
  hours_ = std::clamp(hours, 0, 23);
  minutes_ = std::clamp(minutes, 0, 59);
}

// --- start, stop, resume ---

std::string TCampaignController::CheckCampaign() const {
  if (!selected_) return "Please Select Campaign";
  if (selected_->TaskCount() == 0) return "Campaign is Empty!\r\nPlease define Tasks.";
  return {};
}

std::string TCampaignController::StartClick() {
  if (!running_) return StartCampaign();
  logEvent(clManualStop);
  StopCampaign();
  return {};
}

std::string TCampaignController::StartCampaign() {
  std::string refusal = CheckCampaign();
  if (!refusal.empty()) return refusal;
  running_ = true;
  view_.SetRunning(true);
  view_.SetStartEnabled(true);
  host_.AlertForm({afgScheduler}, {}, {});
  wantStart_ = true;
  wantResume_ = false;
  sch_.SetActive(true);
  // Records name the selected campaign from the first tick on, also those
  // written before ssInit binds it again.
  sch_.SetActiveCampaign(selected_);
  campaignStart_ = host_.Now();
  campaignEnd_ = campaignStart_ + (double(minutes_) * 60.0 + double(hours_) * 3600.0) / 86400.0;
  const DateTimeParts p = DecodeDateTime(campaignStart_);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d%02d%02d_%02d%02d%02d", p.day % 100, p.month % 100, p.year % 100, p.hour % 100,
                p.minute % 100, p.second % 100);
  ident_ = buf;
  return {};
}

void TCampaignController::StopCampaign() {
  running_ = false;
  view_.SetRunning(false);
  TBandScanInnerCommand stop;
  stop.CmdID = 3;
  host_.BandScan(stop);
  host_.AlertForm({}, {afgScheduler}, {});
  wantStop_ = true;
}

void TCampaignController::ResumeCampaign() {
  running_ = true;
  view_.SetRunning(true);
  view_.SetStartEnabled(true);
  host_.AlertForm({afgScheduler}, {}, {});
  wantStop_ = false;
  wantStart_ = false;
  wantResume_ = true;
  sch_.SetActive(true);
}

void TCampaignController::RestoreOnClose() {
  if (!running_ && !restorePending_) return;
  TConfigData& s = host_.Settings();
  if (savedPrev_) {
    s.TUNER_Source = prevTunerSource_;
    s.TUNER_LastFreq = prevFreq_;
  }
  if (savedIFBW_) s.TUNER_IFBandwidth = prevIFBW_;
}

// --- broadcast ---

void TCampaignController::AlertForm(TAlertFlagSet flags) {
  if (flags.contains(afgFreqChange)) {
    sch_.ModifyPool([](TSchedulerDataPool& p) {
      p.FP.PI = p.FP.PTY = p.FP.TA = p.FP.TP = p.FP.MS = -1;
      for (int32_t& d : p.FP.DI) d = -1;
      p.FP.RTF = -1;
      p.VP.PS.clear();
      p.VP.RTA.clear();
      p.VP.RTB.clear();
      p.VP.AFS.clear();
    });
    // The readings and RDS of the tuner status belong to the station tuned
    // before. The frequency line stays until the receiver reports the new
    // one, with its first signal-quality record; the RDS lines follow it
    // then, the readings once they have settled.
    forgetStation();
    // The chart's tuned line and green balloon go with the receiver's
    // confirmed frequency at once, beside the current action's "Tune:" row,
    // not seconds later with the station's first settled readings.
    pf_.SetCurrXRef(host_.GetLastFreq() * 10);
    view_.RepaintChart();
  }
  // The scheduler stays active, idling, after a campaign has ended; only a
  // campaign that runs (or was resumed and waits for its fix) can be stopped
  // unexpectedly.
  if (flags.contains(afgGlobalDisable) && running_) {
    logEvent(clUnexpectedStop);
    sch_.SetActive(false);
    view_.SetStartEnabled(false);
    StopCampaign();
  }
  if (flags.contains(afgSchedulerResume)) ResumeCampaign();
  if (flags.contains(afgConfChange)) view_.RepaintChart();
}

void TCampaignController::CheckBSCommand(const TBandScanInnerCommand& cmd) {
  switch (cmd.CmdID) {
    case 0:
      bandScanFinished_ = false;
      view_.RepaintChart();
      break;
    case 3:
    case 7: view_.RepaintChart(); break;
    case 4:
      bandScanFinished_ = true;
      // A scan outside a campaign still gets its peaks on this chart: the
      // chart shows that scan now. The scheduler idles on, active, after a
      // campaign was stopped; only one that runs finds its own scan's peaks.
      if (!running_) findPeaks();
      view_.RepaintChart();
      break;
    default: break;
  }
}

// --- feeds ---

void TCampaignController::AddGPSData(const TGPSDataCollector& gps) {
  sch_.ModifyPool([&](TSchedulerDataPool& p) {
    p.FP.UTCDateTime = gps.UTCDateTime();
    p.FP.Lat = gps.Lat();
    p.FP.Lon = gps.Lon();
    p.FP.Altitude = gps.Altitude();
    p.FP.Fix = gps.Fix();
    p.FP.Speed = gps.Speed();
    p.FP.HAccuracy = gps.HAccuracy();
  });
  const TConfigData& s = host_.Settings();
  const std::string fmt = GPSCoordFormat(s.GPS_Coordinates);
  view_.SetText(TCampaignLabel::lbLat, FormatGPSCoord(gps.Lat(), fmt));
  view_.SetText(TCampaignLabel::lbLon, FormatGPSCoord(gps.Lon(), fmt));
  const double speed = gps.Speed();
  if (!std::isnan(speed)) {
    double factor = 1.852;
    const char* unit = "km/h";
    if (s.GPS_SpeedUnits == 0) {
      factor = 1.0;
      unit = "kts";
    } else if (s.GPS_SpeedUnits == 2) {
      factor = 1.1507794;
      unit = "m/h";
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f %s", speed * factor, unit);
    view_.SetText(TCampaignLabel::lbSpeed, buf);
  }
}

void TCampaignController::AddRDSData(const rds::TRDSDataCollector& rds) {
  const TAvgPeak* ber = host_.FindAP(kMeterBER);
  double vBER = 0.0;
  sch_.ModifyPool([&](TSchedulerDataPool& p) {
    p.FP.PI = rds.PI();
    p.FP.PTY = rds.PTY();
    p.FP.TA = rds.TA();
    p.FP.TP = rds.TP();
    p.FP.MS = rds.MS();
    for (int i = 0; i < 4; ++i) p.FP.DI[i] = rds.DI(i);
    p.FP.RTF = rds.RTAB();
    // The task's record keeps the texts as the logs of RDS keep them: once
    // received whole, never the part received so far (an observation just
    // after a tune would store "ZK" and blanks).
    p.VP.PS = rds.WholePS();
    p.VP.RTA = rds.WholeRTA();
    p.VP.RTB = rds.WholeRTB();
    p.VP.AFS = rds.AF();
    if (ber) p.FP.vBER = ber->Average();
    vBER = p.FP.vBER;
  });
  if (stationShown()) showRDS(rds, vBER);
}

void TCampaignController::forgetReadings() {
  using L = TCampaignLabel;
  for (L l : {L::lbLevel, L::lbMPX, L::lbPILOT, L::lbRDS, L::lbLEFT, L::lbRIGHT, L::lbMultipath, L::lbQuality})
    view_.SetText(l, {});
  view_.SetRed(L::lbLevel, false);
  settledFreq_ = 0;
}

void TCampaignController::forgetStation() {
  forgetReadings();
  using L = TCampaignLabel;
  for (L l : {L::lbPI, L::lbPTY, L::lbPS, L::lbAF, L::lbBER}) view_.SetText(l, {});
  statusFreq_ = 0;
}

bool TCampaignController::settling() {
  if (!settleFromTick_) return false;
  // Unsigned, so a wrap of the tick count between gives the right difference.
  if (int64_t(uint32_t(host_.TickCount() - *settleFromTick_)) <= kDataSettleMs) return true;
  settleFromTick_.reset();
  return false;
}

// On the antenna input the RDS lines wait for the frequency they were heard on.
bool TCampaignController::stationShown() const {
  return statusFreq_ != 0 || host_.Settings().TUNER_Source == TTunerSource::tsrcMPX;
}

bool TCampaignController::readingsShown() const {
  return settledFreq_ != 0 || host_.Settings().TUNER_Source == TTunerSource::tsrcMPX;
}

bool TCampaignController::stationSettledOn(int freq10k) const {
  return settledFreq_ != 0 && settledFreq_ / 10 == freq10k;
}

void TCampaignController::showRDS(const rds::TRDSDataCollector& rds, double vBER) {
  view_.SetText(TCampaignLabel::lbPI, piText(rds.PI()));
  view_.SetText(TCampaignLabel::lbPS, rds.PS());
  // The count and the method ("5A"): the first two of the formatter's texts.
  static const std::string kAFFormat = "%s%s";
  view_.SetText(TCampaignLabel::lbAF, rds::AF2Str(rds.AF(), NumberLocale::c(), &kAFFormat));
  view_.SetText(TCampaignLabel::lbPTY, std::string(rds::PTYName(host_.Settings().APP_RDSMode, rds.PTY())));
  view_.SetText(TCampaignLabel::lbBER, printf1("%.5f", vBER));
}

void TCampaignController::Do_RSQ(const TZK2_RSQ& rsq, double, bool settled) {
  if (host_.Settings().TUNER_Source == TTunerSource::tsrcMPX) return;
  const int32_t freq = int32_t(rsq.RSQ.FREQ) * 10;
  showStation(freq);
  identifyPeak(freq);
  // Another IF bandwidth set by the campaign unsettles the station's
  // readings as a retune does, though the program's data count as settled.
  const bool measured = settled && !settling();
  if (measured)
    settledFreq_ = freq;
  else if (settledFreq_ != 0)
    forgetReadings();
  takeReadings(rsq, freq, measured);
}

void TCampaignController::showStation(int32_t freq) {
  view_.SetText(TCampaignLabel::lbFreq, mhz(freq));
  if (statusFreq_ == freq) return;
  // The first record of this station: what its RDS said meanwhile joins its frequency.
  statusFreq_ = freq;
  if (const rds::TRDSDataCollector* rds = host_.RDSCollector()) showRDS(*rds, sch_.DataPool().FP.vBER);
}

void TCampaignController::identifyPeak(int32_t freq) {
  if (pf_.CurrXRef() != freq) view_.RepaintChart();
  pf_.SetCurrXRef(freq);
  TPeak* peak = pf_.FindNearestX(freq, 0);
  if (!peak) return;
  TPeakInfo& info = pf_.EnsureInfo(*peak);
  if (const rds::TRDSDataCollector* rds = host_.RDSCollector()) {
    info.PI = rds->PI();
    info.PS = rds->PSCodes().substr(0, TPeakInfo::kPSMax);
    info.PTY = uint16_t(rds->PTY());
    info.RTA = rds->RTACodes().substr(0, TPeakInfo::kRTMax);
    info.RTB = rds->RTBCodes().substr(0, TPeakInfo::kRTMax);
    info.AF = rds->AF();
  }
  info.Stereo = host_.Stereo() ? 1 : 0;
  view_.RepaintChart();
}

void TCampaignController::takeReadings(const TZK2_RSQ& rsq, int32_t freq, bool measured) {
  const TConfigData& s = host_.Settings();
  const TAvgPeak* rf = measured ? host_.FindAP(kMeterRF) : nullptr;
  const double level = rf ? rf->Average() : NAN;
  if (rf) {
    view_.SetText(TCampaignLabel::lbLevel, dbuv(level));
    view_.SetRed(TCampaignLabel::lbLevel, s.SCH_LowLevelThreshold > level);
  }
  const double agc = AGCIndexToDB(rsq.AGC.FMAGC1);
  const TAvgPeak* mp = host_.FindAP(kMeterMultipath);
  const TAvgPeak* usn = host_.FindAP(kMeterUSN);
  const TAvgPeak* snr = host_.FindAP(kMeterSNR);
  const TAvgPeak* ifbw = host_.FindAP(kMeterIFBW);
  const bool stereo = host_.Stereo();
  sch_.ModifyPool([&](TSchedulerDataPool& p) {
    p.FP.Freq = freq;
    p.FP.vAGCAtt = agc;
    p.FP.Stereo = stereo ? 1 : 0;
    if (!measured) {
      // Nothing measured on this station yet: no reading of the one before,
      // none of the settling between.
      forgetPoolReadings(p.FP);
      return;
    }
    if (rf) p.FP.vRF = level;
    if (mp) p.FP.vMultipath = mp->Average();
    if (usn) p.FP.vUSN = usn->Average();
    if (snr) p.FP.vSNR = snr->Average();
    if (ifbw) p.FP.vIFBW = ifbw->Average();
  });
}

bool TCampaignController::MayUpdateVisuals() {
  const int64_t nowMs = DateTimeToLinearMs(host_.Now());
  return view_.BaseMayUpdateVisuals() && nowMs - lastVisUpdateMs_ > view_.MinVisualTimeMs();
}

void TCampaignController::UpdateSignals() {
  struct Meter {
    int id;
    TCampaignLabel label;
    double FPart::*field;
    TMPXUnit TConfigData::*unit;
  };
  static constexpr Meter kMeters[] = {
      {kMeterMPX, TCampaignLabel::lbMPX, &FPart::vMPX, &TConfigData::APP_MPXUnits},
      {kMeterRDS, TCampaignLabel::lbRDS, &FPart::vRDS, &TConfigData::APP_RDSUnits},
      {kMeterPILOT, TCampaignLabel::lbPILOT, &FPart::vPILOT, &TConfigData::APP_PILOTUnits},
      {kMeterLEFT, TCampaignLabel::lbLEFT, &FPart::vLEFT, nullptr},
      {kMeterRIGHT, TCampaignLabel::lbRIGHT, &FPart::vRIGHT, nullptr},
      {kMeterMultipath, TCampaignLabel::lbMultipath, nullptr, nullptr},
      {kMeterQuality, TCampaignLabel::lbQuality, nullptr, nullptr},
  };
  // Only settled statistics come here; a campaign's new IF bandwidth still
  // unsettles them.
  const bool measured = !settling();
  const bool may = MayUpdateVisuals();
  const TConfigData& s = host_.Settings();
  double values[std::size(kMeters)];
  bool have[std::size(kMeters)] = {};
  for (size_t i = 0; i < std::size(kMeters); ++i) {
    const Meter& m = kMeters[i];
    const TAvgPeak* ap = host_.FindAP(m.id);
    if (!ap) continue;
    const double avg = ap->Average();
    values[i] = avg;
    have[i] = true;
    if (!measured || !may || std::isnan(avg) || !readingsShown()) continue;
    std::string units = host_.MeterUnits(m.id);
    char buf[96];
    if (m.id == kMeterQuality) {
      std::snprintf(buf, sizeof buf, "%d", int(std::trunc(avg)));
    } else {
      double v = avg;
      if (m.unit && s.*m.unit == TMPXUnit::mpxuPERC) {
        v *= 1.3333333333333333;
        units = "%";
      }
      std::snprintf(buf, sizeof buf, "%.1f %s", v, units.c_str());
    }
    view_.SetText(m.label, buf);
  }
  if (may) lastVisUpdateMs_ = DateTimeToLinearMs(host_.Now());
  if (!measured) return;
  sch_.ModifyPool([&](TSchedulerDataPool& p) {
    for (size_t i = 0; i < std::size(kMeters); ++i)
      if (have[i] && kMeters[i].field) p.FP.*kMeters[i].field = values[i];
  });
}

// --- the scheduler event ---

void TCampaignController::logEvent(int32_t code) {
  const TConfigData& s = host_.Settings();
  TCampaignLogContext ctx;
  ctx.Ident = ident_;
  ctx.LowLevelThreshold = s.SCH_LowLevelThreshold;
  ctx.BufferingTime = s.SCH_BufferingTime;
  ctx.BandScanFast = s.SCH_BS_FAST;
  ctx.StationConfirmed = stationShown();
  if (code == clInfo) ctx.Setup = host_.SetupInfo();
  if (code == clBandScan) {
    copyHistory(host_.BandScanHistory(), TSignalType::stAverage, scan_);
    copyHistory(host_.BandScanSmoothHistory(), TSignalType::stRAW, smooth_);
    ctx.Scan = scan_;
    ctx.Smoothed = smooth_;
  }
  const bool stored = logger_.LogCampaignEvent(code, ctx);
  if (OnLogged) OnLogged(code, stored);
}

uint32_t TCampaignController::elapsed() const { return uint32_t(host_.TickCount() - startTimeMeasure_); }

std::string TCampaignController::piText(int64_t pi) const {
  return rds::TRDSDataCollector::PI2Str(host_.Settings().APP_RDSMode, pi);
}

void TCampaignController::timeAndCounters() {
  const double now = host_.Now();
  if (durLimit_) {
    const int64_t remaining = DateTimeToLinearMs(campaignEnd_) - DateTimeToLinearMs(now);
    view_.SetText(TCampaignLabel::lbRemaining, FormatElapsedHMS(remaining));
    view_.SetRed(TCampaignLabel::lbRemaining, remaining < kRedRemainingMs);
    if (now > campaignEnd_) {
      logEvent(clAutoStop);
      StopCampaign();
    }
  } else {
    view_.SetText(TCampaignLabel::lbRemaining, "\xE2\x88\x9E");
  }
  view_.SetText(TCampaignLabel::lbElapsed,
                FormatElapsedHMS(DateTimeToLinearMs(now) - DateTimeToLinearMs(campaignStart_)));
  view_.SetText(TCampaignLabel::lbLoops, std::to_string(sch_.TaskLoops()));
}

void TCampaignController::actionRows(S state) {
  const int st = int(state);
  if ((st >= int(S::ssIdle) && st <= int(S::ssMatchPI)) || (st >= int(S::ssCheckPIChange) && st <= int(S::ssPIChange)) ||
      state == S::ssBandScan) {
    view_.SetActionRow(0, std::string(SchedulerStateText(state)));
    for (int r = 1; r < 4; ++r) view_.SetActionRow(r, {});
    return;
  }
  switch (state) {
    case S::ssTune:
      view_.SetActionRow(2, printf1("Tune: %.2f MHz", sch_.TuneFreq() / 1000.0));
      // The buffering or observing time of the tune before is over.
      view_.SetActionRow(3, {});
      break;
    case S::ssBuffering: view_.SetActionRow(3, "Buffering: " + FormatElapsedMSZ(elapsed())); break;
    case S::ssObserving: view_.SetActionRow(3, "Observing: " + FormatElapsedMSZ(elapsed())); break;
    case S::ssGetNextFreq: {
      // The state's rule has already moved the index on to the candidate it
      // tunes now. Past the last one nothing is measured: the row keeps the
      // last candidate rather than count beyond the list.
      const int idx = sch_.FreqIdx(), count = int(sch_.FreqList().size());
      if (idx < 0 || idx >= count) break;
      char buf[64];
      std::snprintf(buf, sizeof buf, "Freq %d from %d", idx + 1, count);
      view_.SetActionRow(1, buf);
      break;
    }
    default: break;
  }
}

void TCampaignController::taskStatus() {
  struct Shown {
    bool any = false;
    TCampaignType type = TCampaignType::cmptNone;
    int32_t taskFreq = 0;
    bool hasInfo = false;
    TTaskInfo info;
  } sh;
  sch_.ReadBound([&](const TCampaign* c, const TCampaignTask* t, const std::vector<TFreqInfo>&) {
    if (!c || !t) return;
    sh.any = true;
    sh.type = c->CType;
    sh.taskFreq = t->Freq;
    if (const TTaskInfo* i = t->Info()) {
      sh.hasInfo = true;
      sh.info = *i;
    }
  });
  if (!sh.any) return;
  using L = TCampaignLabel;
  if (sh.type == TCampaignType::cmptFreq) {
    view_.SetText(L::lbTFreq, mhz(sh.taskFreq));
    view_.SetText(L::lbTPI, sh.hasInfo ? piText(sh.info.PI) : "??");
    view_.SetText(L::lbTLevel, sh.hasInfo ? dbuv(sh.info.RF) : "??");
    view_.SetText(L::lbSwType, "N/A");
    view_.SetText(L::lbSwFrom, "N/A");
  } else if (sh.type == TCampaignType::cmptPI) {
    view_.SetText(L::lbTPI, piText(sh.taskFreq));
    if (sh.hasInfo) {
      static const char* kTypes[] = {"None", "Band Scan", "AF", "PI Lost", "RF Low"};
      const int t = int(sh.info.SwitchType);
      view_.SetText(L::lbTFreq, mhz(sh.info.Freq));
      view_.SetText(L::lbTLevel, dbuv(sh.info.RF));
      view_.SetText(L::lbSwType, t >= 0 && t < 5 ? kTypes[t] : "");
      // As the campaign log's grid, CSV and map balloon show the same row.
      view_.SetText(L::lbSwFrom, sh.info.SwitchFrom < 1 ? "??" : mhz(sh.info.SwitchFrom));
    } else {
      for (L l : {L::lbTFreq, L::lbTLevel, L::lbSwType, L::lbSwFrom}) view_.SetText(l, "??");
    }
  }
}

void TCampaignController::findPeaks() {
  freqList_.clear();
  const TCustomSignalHistory* h = host_.BandScanHistory();
  if (h) {
    pf_.CalcPeaksA(*h, host_.BandScanOnSignal(), host_.BandScanTunerStep(), 10.0, TPeakFindMode::pfmCustomRef,
                   host_.Settings().SCH_LowLevelThreshold);
  } else {
    pf_.Clear();
  }
  for (int i = 0; i < pf_.PeakCount(); ++i) {
    const TPeak* p = pf_.GetPeak(i);
    freqList_.push_back(TFreqInfo{int32_t(std::trunc(double(p->Value.X))), -1, double(p->Value.Y)});
  }
}

void TCampaignController::restoreDevice() {
  TConfigData& s = host_.Settings();
  if (savedPrev_) {
    host_.SetFreq(prevFreq_);
    host_.SetSourceInput(prevTunerSource_);
  }
  if (savedIFBW_) {
    s.TUNER_IFBandwidth = prevIFBW_;
    TFTDIConfig cfg;
    if (host_.GetDSPConfig(cfg)) {
      cfg.IFBandwidth = prevIFBW_;
      host_.SetDSPConfig(cfg);
    }
  }
  savedPrev_ = savedIFBW_ = false;
  restorePending_ = false;
  host_.AlertForm({}, {}, {afgConfChange});
}

// The GUI half of each state: one handler per kind of state.
void TCampaignController::guiRule(S state, S& next) {
  if (state == S::ssStart || RecordsMeasurement(state)) {
    logOutcome(state);
    return;
  }
  switch (state) {
    case S::ssIdle:
      if (running_) next = S::ssPrepare;
      break;
    case S::ssPrepare: rememberUsersReceiver(); break;
    case S::ssInit: setUpReceiver(); break;
    case S::ssWaitGPSFixToResume:
    case S::ssBeforeStart:
    case S::ssWaitGPSFix:
    case S::ssCheckGPSFix: goOnWithFix(state, next); break;
    case S::ssStop: restoreDevice(); break;
    case S::ssCheckRF:
      if (sch_.DataPool().FP.vRF < host_.Settings().SCH_LowLevelThreshold) next = S::ssRFLow;
      break;
    case S::ssTune: tune(next); break;
    case S::ssCheckTune: waitForTunedStation(next); break;
    case S::ssBuffering: waitBuffering(next); break;
    case S::ssObserving: observe(next); break;
    case S::ssTuneFinish: view_.RepaintChart(); break;
    case S::ssBandScan: startBandScan(next); break;
    case S::ssWaitBandScan: waitForBandScan(next); break;
    case S::ssBandScanStop: next = S::ssFindPeaks; break;
    case S::ssFindPeaks: handPeaksOn(next); break;
    default: break;
  }
}

void TCampaignController::rememberUsersReceiver() {
  prevTunerSource_ = host_.Settings().TUNER_Source;
  prevFreq_ = host_.GetLastFreq();
  savedPrev_ = true;
  restorePending_ = true;
}

// The campaign measures on the antenna input with an IF bandwidth of 100 kHz.
void TCampaignController::setUpReceiver() {
  TConfigData& s = host_.Settings();
  const bool inputChanged = s.TUNER_Source != TTunerSource::tsrcAntenna;
  if (inputChanged) host_.SetSourceInput(TTunerSource::tsrcAntenna);
  prevIFBW_ = s.TUNER_IFBandwidth;
  savedIFBW_ = true;
  restorePending_ = true;
  s.TUNER_IFBandwidth = ifbw100;
  TFTDIConfig cfg;
  if (host_.GetDSPConfig(cfg)) {
    cfg.IFBandwidth = s.TUNER_IFBandwidth;
    host_.SetDSPConfig(cfg);
  }
  // Another IF bandwidth changes what the receiver measures, and its
  // averages swing for a second (on the station already tuned too): the
  // tuner status waits for settled readings as after a retune. The
  // station stays the one tuned, with its frequency and RDS; another
  // input is another station, which comes with its first record.
  if (inputChanged) {
    forgetStation();
    view_.SetText(TCampaignLabel::lbFreq, {});
    settleFromTick_ = host_.TickCount();
  } else if (prevIFBW_ != s.TUNER_IFBandwidth) {
    forgetReadings();
    settleFromTick_ = host_.TickCount();
  }
  sch_.SetActiveCampaign(selected_);
}

// The states that wait for a three-dimensional GPS fix: whether it lets
// the campaign go on (a lost one in ssCheckGPSFix starts it again).
void TCampaignController::goOnWithFix(S state, S& next) {
  const bool fix3 = sch_.DataPool().FP.Fix == 3;
  switch (state) {
    case S::ssWaitGPSFixToResume:
      if (!fix3) break;
      next = S::ssStart;
      if (host_.Settings().TUNER_Source != TTunerSource::tsrcAntenna)
        host_.SetSourceInput(TTunerSource::tsrcAntenna);
      logEvent(clResume);
      break;
    case S::ssBeforeStart:
      if (fix3) next = S::ssStart;
      break;
    case S::ssWaitGPSFix:
      if (fix3) next = S::ssCheckGPSFix;
      break;
    case S::ssCheckGPSFix:
      if (!fix3) logEvent(clGPSFixLost);
      next = fix3 ? S::ssGetNextTask : S::ssStart;
      break;
    default: break;
  }
}

// The start and the states that record what the run has measured: the
// record of each.
void TCampaignController::logOutcome(S state) {
  const auto switchedBy = [&](TTaskSwitchType how) {
    const TCampaignTask* t = sch_.Task();
    return t && t->Info() && t->Info()->SwitchType == how;
  };
  switch (state) {
    case S::ssStart: logEvent(clInfo); break;
    case S::ssSave: logEvent(clTask); break;
    case S::ssMatchPI:
      logEvent(clAnalyzePeak);
      if (switchedBy(TTaskSwitchType::tswtBandScan)) logEvent(clSwitchFromBandScan);
      break;
    case S::ssNoMatchPI: logEvent(clFreqNotFound); break;
    case S::ssCheckBetterAF:
      logEvent(clAnalyzeAF);
      if (switchedBy(TTaskSwitchType::tswtAF)) logEvent(clSwitchFromAF);
      break;
    case S::ssPIChange: logEvent(clPILost); break;
    case S::ssRFLow: logEvent(clRFLow); break;
    case S::ssBandScanFinish: logEvent(clBandScan); break;
    default: break;
  }
}

void TCampaignController::tune(S& next) {
  startTimeMeasure_ = host_.TickCount();
  host_.SetFreq(sch_.TuneFreq() / 10);
  next = S::ssCheckTune;
}

// Whether the receiver has the frequency asked for with settled readings
// (then buffering starts), or has not confirmed it for more than a second
// (then it is tuned again).
void TCampaignController::waitForTunedStation(S& next) {
  // Confirmed in the receiver's 10 kHz units, so an off-grid frequency
  // is not tuned again forever.
  const int want = sch_.TuneFreq() / 10;
  if (host_.GetLastFreq() != want) {
    if (elapsed() > kTuneRetryMs) next = S::ssTune;
    return;
  }
  // The pool's frequency alone would pass a retune to the frequency
  // already measured at once, and buffering and observing would then run
  // on readings of the tuning before, or on none until the new ones
  // settle: the task's record would carry them. The station counts from
  // its first settled record.
  if (!stationSettledOn(want)) return;
  view_.SetText(TCampaignLabel::lbFreq, mhz(sch_.DataPool().FP.Freq));
  next = S::ssBuffering;
  startTimeMeasure_ = host_.TickCount();
  view_.SetActionRow(3, {});
}

void TCampaignController::waitBuffering(S& next) {
  const int buf = sch_.TuneBuf() == -1 ? host_.Settings().SCH_BufferingTime : sch_.TuneBuf();
  if (int64_t(elapsed()) <= int64_t(buf) * 1000) return;
  startTimeMeasure_ = host_.TickCount();
  next = S::ssObserving;
  view_.SetActionRow(3, {});
}

// Whether the observation is over: after its time, or, when adaptive, as
// soon as a PI came or the level is under the threshold.
void TCampaignController::observe(S& next) {
  const int observe = sch_.TuneObserve();
  if (int64_t(elapsed()) > int64_t(std::abs(observe)) * 1000) {
    next = S::ssTuneFinish;
  } else if (observe < 0) {
    const FPart fp = sch_.DataPool().FP;
    if (fp.PI != -1 || fp.vRF < host_.Settings().SCH_LowLevelThreshold) next = S::ssTuneFinish;
  }
}

void TCampaignController::startBandScan(S& next) {
  const TConfigData& s = host_.Settings();
  // An old scan's completion must not end the wait for this one.
  bandScanFinished_ = false;
  TBandScanInnerCommand cmd = BandScanStart(s.SCH_BS_START, s.SCH_BS_END, s.SCH_BS_STEP, 1, s.SCH_BS_FAST == 1 ? 1 : 6);
  host_.BandScan(cmd);
  next = S::ssWaitBandScan;
  startTimeMeasure_ = host_.TickCount();
}

// Whether the scan has finished, or is stopped after its time limit.
void TCampaignController::waitForBandScan(S& next) {
  if (bandScanFinished_) {
    bandScanFinished_ = false;
    next = S::ssBandScanStop;
  }
  if (elapsed() > kBandScanLimitMs) {
    next = S::ssBandScanStop;
    TBandScanInnerCommand stop;
    stop.CmdID = 3;
    host_.BandScan(stop);
  }
}

// The scan's peaks become the scheduler's frequency list.
void TCampaignController::handPeaksOn(S& next) {
  findPeaks();
  sch_.SetFreqList(std::move(freqList_));
  freqList_.clear();
  next = S::ssBandScanFinish;
  view_.RepaintChart();
}

bool TCampaignController::RecordsMeasurement(S state) {
  switch (state) {
    case S::ssSave:
    case S::ssMatchPI:
    case S::ssNoMatchPI:
    case S::ssCheckBetterAF:
    case S::ssPIChange:
    case S::ssRFLow:
    case S::ssBandScanFinish: return true;
    default: return false;
  }
}

void TCampaignController::OnEvent(TScheduler& sender, S& next) {
  if (&sender != &sch_) return;
  // A tick that raced with the scheduler being switched off does nothing.
  if (!sch_.Active()) return;
  const S state = sch_.State();
  if (state != S::ssIdle && state != S::ssStop) timeAndCounters();
  actionRows(state);
  taskStatus();
  // A pending stop (Stop button, time limit) skips the state's own rule, so
  // nothing is started that the stop would leave running (a band scan) and
  // nothing is set up that it would only undo. The rules that record what
  // the run has just measured still run: those records come after the
  // stop's own.
  if (!wantStop_ || RecordsMeasurement(state)) guiRule(state, next);
  if (wantStart_) {
    next = S::ssPrepare;
    wantStart_ = false;
  }
  if (wantResume_) {
    next = S::ssResume;
    wantResume_ = false;
  }
  if (wantStop_) {
    next = S::ssStop;
    wantStop_ = false;
  }
}

}  // namespace zk::campaigns
