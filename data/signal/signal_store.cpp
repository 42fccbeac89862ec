/*
 * Turns incoming tuner, DSP and RDS records into per-id averagers and signal histories, and tells
 * registered push targets when data changed. Ids 100 to 124 resolve through two fixed arrays
 * indexed by id minus 100; other signal ids are found by scanning sigs_. For most readings the
 * averager is fed first and the history then records what the averager shows. Selected ids also
 * feed the quality measure, whose result is averaged again as id 121. Tuner and DSP readings are
 * taken only once the host reports settled data, and tuner and RDS records are ignored while the
 * tuner source is MPX.
 */
#include "data/signal/signal_store.h"

#include <algorithm>
#include <cmath>

#include "core/agc_index.h"
#include "data/changes/data_collector.h"
#include "data/rds/rds_analyze.h"
#include "data/settings/antenna.h"
#include "data/settings/config_data.h"
#include "link/zk2_records.h"

namespace zk {

namespace {
constexpr int kFirstId = 100;
constexpr int kLastId = 124;
constexpr bool inRange(int id) { return id >= kFirstId && id <= kLastId; }
// Bit of RESP2 that says the record carries an SNR.
constexpr uint8_t kSnrValidBit = 0x20;
// The deviations are calibrated to a full scale of 75 kHz.
constexpr double kDevFullScaleKHz = 75.0;
}  // namespace

// byId_ gets a slot for each id in kAvgIds. The final clearValues finds no signals yet, so it
// resets only the averagers and the quality measure.
TSignalStore::TSignalStore(IStoreHost& host, Clock& clock) : host_(host), clock_(clock) {
  avgs_.reserve(kAvgIds.size());
  for (int id : kAvgIds) {
    avgs_.push_back(std::make_unique<TAvgPeak>(id, clock_));
    byId_[id - kFirstId] = avgs_.back().get();
  }
  // The MPX power is a power in dBr: its averages are taken as powers.
  FindAP(105)->SetPowerDomain(true);
  clearValues();
}

TSignalStore::~TSignalStore() = default;

TCustomSignal* TSignalStore::FindSig(int vvbId) const {
  // For an in-range id only the array is consulted, so an in-range signal must be registered
  // there, as FindSig(vvb, true) does.
  if (inRange(vvbId)) return sigById_[vvbId - kFirstId];
  for (const auto& s : sigs_)
    if (s->ID() == vvbId) return s.get();
  return nullptr;
}

TCustomSignal* TSignalStore::FindSig(const TVisualValueB& vvb, bool autoCreate) {
  TCustomSignal* s = FindSig(vvb.ID);
  if (!s && autoCreate) {
    sigs_.push_back(std::make_unique<TCustomSignal>(vvb.ID));
    s = sigs_.back().get();
    if (inRange(vvb.ID)) sigById_[vvb.ID - kFirstId] = s;
  }
  return s;
}

TAvgPeak* TSignalStore::FindAP(int vvbId) const { return inRange(vvbId) ? byId_[vvbId - kFirstId] : nullptr; }

TVisualValueList* TSignalStore::Definitions(TConfigData* cfg) {
  return cfg ? static_cast<TVisualValueList*>(cfg->VisualValues) : nullptr;
}

TSignalStore::UnitView TSignalStore::UnitsFor(int id, const TConfigData* cfg) {
  UnitView u;
  // Without a config the default UnitView is returned; with one, only the ids below get other
  // units.
  if (!cfg) return u;
  auto percent = [&](TMPXUnit unit) {
    if (unit == TMPXUnit::mpxuPERC) {
      // The deviations are calibrated to a full scale of 75 kHz, and 75 times 4/3 is 100.
      u.factor = 4.0 / 3.0;
      u.units = "%";
    }
  };
  if (id >= 102 && id <= 104)
    percent(cfg->APP_MPXUnits);
  else if (id == 106)
    percent(cfg->APP_PILOTUnits);
  else if (id == 107)
    percent(cfg->APP_RDSUnits);
  else if (id >= 122 && id <= 124 && cfg->APP_LOUDNESS_UNITS == TLoudnessUnits::louduLUFS)
    u.units = "LUFS";
  return u;
}

void TSignalStore::ApplyDefinitions(const TVisualValueList& defs) {
  for (const TVisualValueB& d : defs) {
    FindSig(d, true);
    if (TAvgPeak* ap = FindAP(d.ID)) {
      // Without the peak-hold flag the hold time is 0, whatever PeakHoldTime holds.
      ap->SetPeakHoldTime(d.HasFlags(vvfPeakHold) ? d.PeakHoldTime : 0);
      // A stored value outside the known kinds shows the last value.
      const int kind = d.SigAverage;
      ap->SetShowAverage(kind >= 0 && kind <= static_cast<int>(TAverageType::avgCMA)
                             ? static_cast<TAverageType>(kind)
                             : TAverageType::avgNone);
    }
  }
}

void TSignalStore::AddPushTarget(ISignalPushTarget* t) {
  // Null and already registered targets are ignored, so each target is notified once per event.
  if (t && std::find(targets_.begin(), targets_.end(), t) == targets_.end()) targets_.push_back(t);
}

void TSignalStore::RemovePushTarget(ISignalPushTarget* t) { std::erase(targets_, t); }

bool TSignalStore::mpxInput() const {
  const TConfigData* cfg = host_.AppConfig();
  return cfg && cfg->TUNER_Source == TTunerSource::tsrcMPX;
}

// PutValue, then the history gets what the averager shows.
void TSignalStore::feed(int id, double v, double ts) {
  TAvgPeak* ap = FindAP(id);
  if (!ap) return;
  ap->PutValue(v);
  // The history gets the averager's shown value, not the raw reading, and only when a signal
  // exists for the id.
  if (TCustomSignal* s = FindSig(id)) s->History().AddValue(ts, ap->AverageU());
}

void TSignalStore::qualityStep(int id, double ts) {
  if (TAvgPeak* ap = FindAP(id)) {
    qm_.SetValue(id, ap->GetAverage(TAverageType::avgEMA));
    // A nonzero TS is what lets feedRsq compute the overall quality (id 121); qm_.Clear sets it
    // back to 0.
    qm_.TS = ts;
  }
}

void TSignalStore::refresh() {
  for (ISignalPushTarget* t : targets_) t->SignalsRefreshed();
}

void TSignalStore::fanOut() {
  for (ISignalPushTarget* t : targets_) t->UpdateSignals(false);
  for (ISignalPushTarget* t : targets_) t->UpdateMPXPowerSignal(false);
}

void TSignalStore::Do_RSQ(const TZK2_RSQ* rsq, double ts) {
  if (!rsq || mpxInput()) return;
  // Targets always receive the record and are told whether it was also stored. An unsettled record
  // is not fed and triggers no refresh.
  const bool settled = host_.DataSettled();
  if (settled) feedRsq(*rsq, ts);
  for (ISignalPushTarget* t : targets_) t->UpdateRSQ(*rsq, ts, settled);
  if (settled) refresh();
}

void TSignalStore::feedRsq(const TZK2_RSQ& rsq, double ts) {
  const TZK2_FMRSQ& q = rsq.RSQ;
  // The AGC attenuation is stored before rf is computed, because rf reads it back through
  // GetAgcAtt.
  host_.SetAgcAtt(AGCIndexToDB(rsq.AGC.FMAGC1));
  host_.SetPGA(32.0f - static_cast<float>(rsq.AGC.PGAGAIN));
  host_.SetFMLNA(8.0f - static_cast<float>(rsq.AGC.FMLNAG));
  const double rf = static_cast<double>(q.RSSI) + host_.GetAgcAtt();

  feed(100, rf, ts);
  qualityStep(100, ts);

  TConfigData* cfg = host_.AppConfig();
  double h = 0.0;
  if (cfg) {
    // Id 101 corrects id 100 by the external attenuator and the cable loss. When the current
    // antenna profile exists, it also adds that antenna's correction for FREQ times 10.
    h = cfg->ExternalAttenuator + cfg->CableLoss;
    if (cfg->AntennaManager)
      if (const TAntenna* a = cfg->AntennaManager->GetAntennaByID(cfg->CurrentAntennaProfileID))
        h += a->CalcRFStrength(static_cast<int32_t>(q.FREQ) * 10);
  }
  feed(101, rf + h, ts);

  feed(116, q.FREQOFF * 0.2, ts);

  double snr = q.SNR;
  // Without the SNR bit, the reading is replaced by the configured minimum of id 114, or by
  // kNoSnrValue when there is no such definition, so the history still gets a point for each
  // record.
  if ((q.RESP2 & kSnrValidBit) == 0) {
    const TVisualValueB* d = FindVisualValue(Definitions(cfg), 114);
    snr = d ? d->MinValue : kNoSnrValue;
  }
  feed(114, snr, ts);
  qualityStep(114, ts);

  // Negated so that a larger USN reads lower, in line with quality table 115, whose X values run
  // from -34 down to -70.
  feed(115, -static_cast<double>(q.USN), ts);
  qualityStep(115, ts);

  // Fed as in feed(), but the multipath push also fires, and only when signal 113 exists.
  if (TAvgPeak* ap = FindAP(113)) {
    ap->PutValue(q.MULT);
    if (TCustomSignal* s = FindSig(113)) {
      s->History().AddValue(ts, ap->AverageU());
      for (ISignalPushTarget* t : targets_) t->UpdateMultipathSignal(false);
    }
  }
  qualityStep(113, ts);

  // Quality scores id 117 as 9 at a bandwidth of 128 or more and as 0 below.
  feed(117, rsq.ACF.CHANBW, ts);
  qualityStep(117, ts);

  // qm_.TS is restamped by every qualityStep that finds its averager, and the quality history is
  // stamped with that TS.
  if (qm_.TS != 0.0) {
    TAvgPeak* ap = FindAP(121);
    // Quality() is the integer mean of the truncated 0..9 scores over every id entered so far,
    // including 108 from RDS.
    ap->PutValue(qm_.Quality());
    if (TCustomSignal* s = FindSig(121)) {
      s->History().AddValue(qm_.TS, ap->AverageU());
      host_.SetQuality(ap->GetAverage(TAverageType::avgEMA));
    }
  }
}

void TSignalStore::stereoDecision() {
  TFTDIConfig dsp;
  // haveConn records whether the DSP config could be read. The config is written back only then,
  // while the stereo state is reported to the host either way.
  const bool haveConn = host_.GetDSPConfig(dsp);
  // The pilot average decides mono, and forced mono overrides it and reports stereo state 2.
  dsp.PlayMono = PlayMonoFor(FindAP(106)->GetAverage(TAverageType::avgEMA));
  const TConfigData* cfg = host_.AppConfig();
  if (cfg && cfg->TUNER_ForcedMono) {
    dsp.PlayMono = true;
    host_.SetStereo(2);
  } else {
    host_.SetStereo(dsp.PlayMono ? 0 : 1);
  }
  if (haveConn) host_.SetDSPConfig(dsp);
}

void TSignalStore::AddDSPStatData(const TDataBuffer& adb) {
  if (!host_.DataSettled()) return;
  const TDeviceCalibration* dc = host_.DevCalibration();
  // A buffer is fed only when CalibrationValid() returns 0 and a calibration exists. The refresh
  // and fan-out below still run for every settled buffer.
  if (host_.CalibrationValid() == 0 && dc) {
    const TCalibration& k = dc->Cal;
    const double ts = adb.TimeStamp;
    const double vabs = adb.VMaxAbs;
    auto level = [&](int id, double scaled) {
      // Example: a scaled value of 0.1 gives -20 dB. Anything at or below kLevelFloor reads as the
      // floor's level.
      feed(id, 20.0 * std::log10(std::max(scaled, kLevelFloor)), ts);
    };
    switch (adb.Dest) {
      case dbStereoDecoderIN: {
        const double c = double(k.kMPX) * kDevFullScaleKHz;
        const double vmin = adb.VMin, vmax = adb.VMax;
        // Example with kMPX 1: vmin -0.8 and vmax 1.0 give 102 = 75, 103 = 60 and 104, their mean,
        // 67.5.
        feed(104, (std::fabs(vmin) + vmax) / 2.0 * c, ts);
        feed(102, vmax * c, ts);
        feed(103, std::fabs(vmin) * c, ts);
        TAvgPeak* p = FindAP(105);
        p->FirstEntry = adb.MPXPowerFirstEntry;
        p->FirstValidEntry = adb.MPXPowerFirstValidEntry;
        p->LastEntry = ts;
        // Silence is a reading too: a sum at or near 0 reads as the floor,
        // never as minus infinity or a figure hundreds of dB down.
        if (adb.MPXPowerReady && std::isfinite(adb.MPXPowerSum) && adb.MPXPowerSum >= 0.0) {
          const double v = 10.0 * std::log10(std::max(adb.MPXPowerSum / kMPXPowerRef, kPowerFloor));
          // The history receives the computed power itself rather than the averager's shown value.
          p->PutValueA(v);
          if (TCustomSignal* s = FindSig(105)) s->History().AddValue(ts, v);
        }
        for (ISignalPushTarget* t : targets_) t->UpdateMPXHistSignal(false);
        break;
      }
      case dbFIR57:
        feed(107, vabs * k.kRDS * kDevFullScaleKHz, ts);
        break;
      case dbFIR15:
        level(111, vabs * k.kLPR);
        break;
      case dbGain:
        level(112, vabs * k.kLMR);
        break;
      case dbDmphL:
        level(109, vabs * k.kLEFT);
        break;
      case dbDmphR:
        level(110, vabs * k.kRIGHT);
        break;
      case dbFIR19:
        feed(106, vabs * k.kPILOT * kDevFullScaleKHz, ts);
        // Called after the pilot is fed, so the decision reads the averager with this reading
        // included.
        stereoDecision();
        break;
      case dbLoudness: {
        for (int id : {122, 123, 124}) {
          TAvgPeak* p = FindAP(id);
          // Reset to no averaging on every loudness buffer, which overrides what ApplyDefinitions
          // set for these ids.
          p->SetShowAverage(TAverageType::avgNone);
          // Below the gate the engine has no long-term loudness: neither has
          // the averager then, rather than the last one it was given.
          if (std::isnan(adb.FAvgValue))
            p->Clear();
          else
            p->PutValueA(adb.FAvgValue);
          p->SetPeakMin(adb.FPeakMin);
          p->SetPeakMax(adb.FPeakMax);
        }
        // All three averagers got the same figures, but each history takes a different view: 122
        // the value, 123 the minimum peak and 124 the maximum peak.
        if (TCustomSignal* s = FindSig(122)) s->History().AddValue(ts, FindAP(122)->Value());
        if (TCustomSignal* s = FindSig(123)) s->History().AddValue(ts, FindAP(123)->PeakMin());
        if (TCustomSignal* s = FindSig(124)) s->History().AddValue(ts, FindAP(124)->PeakMax());
        for (ISignalPushTarget* t : targets_) t->UpdateLoudnessSignal(false);
        break;
      }
      default:
        break;
    }
  }
  refresh();
  fanOut();
}

void TSignalStore::AddRDSData(const IDataCollector& rdsc) {
  if (mpxInput()) return;
  const int n = rdsc.GetChangeCount();
  for (int i = 0; i < n; ++i) {
    const DataChangePtr c = rdsc.GetChange(i);
    // Only analysis and no-RDS changes are used; any other change in the collector is skipped.
    if (!c || (c->GetID() != kRdsAnalyzeChange && c->GetID() != kRdsNoRdsChange)) continue;
    rds::TRDSAnalyzeData a;
    // A short payload carries no analysis: nothing is fed.
    if (!rds::TRDSAnalyzeData::Decode(c->Bytes(), a)) continue;
    TAvgPeak* ap = FindAP(108);
    ap->PutValue(a.Ber);
    if (TCustomSignal* s = FindSig(108)) s->History().AddValue(c->GetTimeStamp(), ap->AverageU());
    // The BER enters the quality measure without touching qm_.TS, so id 121 picks it up only on
    // the next tuner record.
    qm_.SetValue(108, ap->GetAverage(TAverageType::avgEMA));
  }
  // Runs once per call, even when no change was fed.
  refresh();
}

void TSignalStore::clearValues() {
  for (auto& s : sigs_) s->Clear();
  for (auto& a : avgs_) a->Clear();
  // With TS back at 0, id 121 is not fed again until a qualityStep restamps it.
  qm_.Clear();
}

void TSignalStore::ClearSignals() {
  clearValues();
  RestartLoudness();
}

// The engine integrates the long-term loudness over a window of its own (up
// to two minutes) that no retune empties.
void TSignalStore::RestartLoudness() {
  TFTDIConfig dsp;
  // The reset is requested only when the DSP config can be read; otherwise nothing is sent.
  if (host_.GetDSPConfig(dsp)) {
    dsp.resetLoudness = true;
    host_.SetDSPConfig(dsp);
  }
}

}  // namespace zk
