#include "app/core/main_form_core.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <iostream>

#include "core/cp1252.h"
#include "core/delphi_format.h"
#include "core/endian.h"
#include "core/text_format.h"
#include "core/utf16.h"
#include "data/fft/fft_processor.h"
#include "data/gps/gps_collector.h"
#include "data/rds/rds_collector.h"
#include "link/consecutive_queue.h"
#include "link/zk2_commands.h"
#include "platform/desktop/autostart.h"

namespace zk::app {

namespace {

// The flags that need a ready application before any view hears of them.
constexpr TAlertFlagSet kNeedsReady{afgBandScan, afgBandAnalyze, afgScheduler, afgReplay};

// A zero-terminated 8-bit text inside a fixed field, as UTF-8.
std::string FieldText(std::span<const uint8_t> field) {
  const auto end = std::find(field.begin(), field.end(), uint8_t{0});
  return Windows1252ToUtf8(std::string_view(reinterpret_cast<const char*>(field.data()),
                                            static_cast<size_t>(end - field.begin())));
}

std::string Trimmed(std::string_view s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

}  // namespace

TDestBufferSet SignalStoreBuffers() {
  TDestBufferSet s;
  for (TDestBuffer d : {dbStereoDecoderIN, dbFIR57, dbFIR15, dbFIR19, dbGain, dbDmphL, dbDmphR, dbLoudness})
    s.set(d);
  return s;
}

// What the signal store needs of the shell: its state, and the connection's
// DSP settings for the stereo decision.
class TMainFormCore::StoreHost final : public IStoreHost {
 public:
  explicit StoreHost(TMainFormCore& core) : c_(core) {}
  bool DataSettled() override { return c_.GetDataSettled(); }
  int32_t CalibrationValid() override { return c_.GetCalibrationValid(); }
  const TDeviceCalibration* DevCalibration() override { return &c_._DevCalibration; }
  TConfigData* AppConfig() override { return &c_._AppConfig; }
  float GetAgcAtt() override { return c_._agcAtt; }
  void SetAgcAtt(float v) override { c_._agcAtt = v; }
  void SetPGA(float v) override { c_._PGA = v; }
  void SetFMLNA(float v) override { c_._FMLNA = v; }
  void SetStereo(int32_t v) override { c_.SetStereo(v); }
  void SetQuality(double v) override { c_.SetQuality(v); }
  bool GetDSPConfig(TFTDIConfig& cfg) override {
    if (!c_.link_) return false;
    cfg = c_.link_->GetConfig();
    return true;
  }
  void SetDSPConfig(const TFTDIConfig& cfg) override {
    if (c_.link_) c_.link_->SetConfig(cfg);
  }

 private:
  TMainFormCore& c_;
};

TMainFormCore::TMainFormCore(Ports ports)
    : link_(ports.link),
      audio_(ports.audio),
      db_(ports.db),
      views_(ports.views),
      ui_(ports.ui),
      messages_(ports.messages),
      clock_(ports.clock ? ports.clock : &systemClock()),
      now_(ports.now ? std::move(ports.now) : std::function<DateTime()>([] { return NowLocal(); })),
      FTCR(std::make_shared<db::TChangeRecord>()) {
  storeHost_ = std::make_unique<StoreHost>(*this);
  FSignalStore = std::make_unique<TSignalStore>(*storeHost_, *clock_);
  // The store's histories by the name of their meter definition, or by the
  // id where no definition has it.
  FDebugSignals.Join(TDebugGroup::Graphs, [this](TDebugRows& rows) {
    const TVisualValueList* defs = TSignalStore::Definitions(&_AppConfig);
    for (const auto& s : FSignalStore->Signals()) {
      const TVisualValueB* d = FindVisualValue(defs, s->ID());
      AddHistoryRows(rows, d ? d->NameText() : std::to_string(s->ID()), s->History());
    }
  });
  if (db_) {
    store_ = std::make_unique<TSettingsStore>(
        *db_, TSettingsStore::Options{
                  now_, [this](const std::string& line) { reportWriteFailure(wtPresets, line); }});
  }
}

TMainFormCore::~TMainFormCore() = default;

void TMainFormCore::ConnectPresetManager(TPresetManager& manager) {
  if (store_) store_->ConnectPresetEvents(manager);
  manager.OnPresetSelect = [this](TPreset& p) { OnPresetSelect(p); };
}

void TMainFormCore::ReportFailure(const std::string& textId, const std::string& text) {
  if (messages_) messages_->ShowMessage(textId, text);
  if (ui_) ui_->SetStatusPanelText(0, "!color:0000FF" + text);
  replayStatus_ = false;
  logText(text);
}

// --- database writes ------------------------------------------------------------------

// A failed write is shown once for a run of failures of the same kind, so a
// database that went away does not flood the message form; the next success
// re-arms the report.
void TMainFormCore::reportWriteFailure(WriteTarget target, const std::string& what) {
  if (failing_[target] && target != wtPresets) return;
  failing_[target] = true;
  static constexpr const char* kIds[] = {"DBWRITE_CHANGES", "DBWRITE_WATERMARKS", "DBWRITE_SETTINGS",
                                         "DBWRITE_PRESETS"};
  const std::string text = "Database write failed: " + what;
  if (messages_) messages_->ShowMessage(kIds[target], text);
  std::cerr << text << '\n';
}

bool TMainFormCore::writeList(WriteTarget target, int listId, db::TDBList& list) {
  if (!db_) return false;
  try {
    db_->WriteList(listId, list);
  } catch (const std::exception& e) {
    reportWriteFailure(target, "list " + std::to_string(listId) + ": " + e.what());
    return false;
  }
  writeSucceeded(target);
  return true;
}

// --- alert broadcast --------------------------------------------------------------------

void TMainFormCore::AlertForm(TAlertFlagSet incFlags, TAlertFlagSet exFlags, TAlertFlagSet oneShotFlags) {
  FAlertFlags = (FAlertFlags | incFlags) - exFlags;
  const TAlertFlagSet flags = FAlertFlags | oneShotFlags;
  bool rdsCleared = false;
  for (int bit = 0; bit < kAlertFlagCount; ++bit) {
    const auto f = static_cast<TAlertFlag>(bit);
    if (!flags.contains(f)) continue;
    if (f == afgGlobalDisable) {
      // The GPS views empty themselves on this flag. The collector publishes
      // a value only when it changes, so it must start afresh with them: a
      // steady fix, mode, altitude or DOP would otherwise stay blank for good.
      if (_GPSC) _GPSC->Clear();
    } else if (f == afgFreqChange) {
      if (audio_) audio_->MuteNow();
    } else if (kNeedsReady.contains(f) && !GetAppReady()) {
      return;  // kept in FAlertFlags; the next broadcast after ready carries it
    }
    // The RDS views forget the station on these flags, whichever path raised
    // them (a retune, a scan or its analysis, a seek, a replay, new settings).
    // The collector publishes a field only when it changes, so it forgets
    // with them: otherwise a PI, PTY, TA, TP, MS, DI or AF that stays the same
    // would stay blank until the next retune, while PS and RT, which refresh,
    // come back.
    if (kMeasurementResetFlags.contains(f) && _RDSC && !rdsCleared) {
      _RDSC->Clear();
      rdsCleared = true;
    }
  }
  if (flags.contains(afgReplayStart)) reinjectReplayAnswers();
  if (oneShotFlags.contains(afgReplayStop)) {
    // What the replay said of its files is about a replay that is over.
    if (replayStatus_ && ui_) ui_->SetStatusPanelText(0, "");
    replayStatus_ = false;
    if (OnReplayStop) OnReplayStop();
  }
  int32_t resE = 0;  // each view's answer; the window does not use it
  for (TViewSlot slot : kAlertBroadcastOrder) {
    if (slot == tbGraphs) storeAlert(flags);
    if (views_) views_->AlertForm(slot, flags, resE, false);
  }
}

// The measured values mean nothing after a retune, a new input, a scan or a
// replay's start; a new configuration gives every meter definition a history.
void TMainFormCore::storeAlert(TAlertFlagSet flags) {
  if ((flags & kMeasurementResetFlags).bits() != 0) FSignalStore->ClearSignals();
  if (flags.contains(afgConfChange))
    if (const TVisualValueList* defs = TSignalStore::Definitions(&_AppConfig))
      FSignalStore->ApplyDefinitions(*defs);
}

void TMainFormCore::RegisterMainWindow(ListenerHandle h, bool debugMessages) {
  FListener = h;
  if (!link_) return;
  TMessageTypeSet messages = MessageSet({TMessageType::mtStatus, TMessageType::mtInfo, TMessageType::mtSystem,
                                         TMessageType::mtPacket, TMessageType::mtCustom});
  if (debugMessages) messages |= MessageSet({TMessageType::mtDebugMessage});
  link_->AddWindowListener(h, messages, {kMainWindowPacketTypes.begin(), kMainWindowPacketTypes.end()},
                           {kMainWindowCustomIds.begin(), kMainWindowCustomIds.end()});
  link_->ReqDSPSTATBuffers(h, SignalStoreBuffers());
}

// The recording's device information and calibration go through the offline
// input as ordinary answers, so the start-up handling shows the recorded
// device before any view hears of the replay.
void TMainFormCore::reinjectReplayAnswers() {
  if (!replay_ || !link_) return;
  auto put = [this](uint8_t opcode, std::span<const uint8_t> data) {
    std::vector<uint8_t> buf = EncodeAnswer(0, opcode, kZK2StatusOk, data);
    buf.resize(kReinjectBufferSize, 0);
    link_->PutData(static_cast<uint8_t>(zk2pt::Answer), buf.data(), static_cast<int32_t>(buf.size()), 0);
  };
  const auto info = replay_->DeviceInfo();
  put(zk2op::DeviceInfo, info);
  const auto cal = replay_->DeviceCalibration();
  put(zk2op::ReadCalibration, cal);
}

// --- accessors ---------------------------------------------------------------------------

bool TMainFormCore::GetAppReady() const { return _ReplayMode || FAppReady; }

bool TMainFormCore::GetDataSettled() const {
  if (_ReplayMode) return GetAppReady();
  return FAppReady && nowMs() - FAppReadyWhen > kDataSettleMs;
}

int32_t TMainFormCore::GetCalibrationValid() const {
  if (!calCheckedOnce_ || std::memcmp(&calChecked_, &_DevCalibration, sizeof _DevCalibration) != 0) {
    calChecked_ = _DevCalibration;
    calCheckedCrcOk_ = _DevCalibration.ComputeCRC() == _DevCalibration.CRC;
    calCheckedOnce_ = true;
  }
  if (!calCheckedCrcOk_) return 2;
  return (_DevCalibration.Version == 2 || _DevCalibration.Version == -1) ? 0 : 1;
}

uint32_t TMainFormCore::GetFW() const { return VersionTextToInt(_TANS_INFO.AppFirmware1Text()); }

bool TMainFormCore::GetSchedulerOrReplay() const {
  return FAlertFlags.contains(afgScheduler) || FAlertFlags.contains(afgReplay);
}

void TMainFormCore::SetStayInMode(int32_t value) {
  FStayInMode = value == 1 ? 1 : 0;
  queue({FStayInMode == 1 ? zk2op::EnterBootLoader : zk2op::StartApplication});
}

int32_t TMainFormCore::GetStereo() { return views_ ? views_->GetTunerStereo() : 0; }

void TMainFormCore::SetStereo(int32_t value) {
  if (views_) views_->SetTunerStereo(value);
}

void TMainFormCore::SetQuality(double value) {
  _Quality = value;
  if (views_ && std::isfinite(value)) views_->SetTunerQuality(static_cast<int32_t>(std::trunc(value)));
}

bool TMainFormCore::GetReplayPlaying() const { return replay_ && replay_->IsPlaying(); }

std::string TMainFormCore::OnDateTimeFormat(DateTime dt, bool wantDate, bool wantTime, bool asFormat) const {
  return FormatDateTimeCustom(dt, _AppConfig.DT_USEDEF == 1, _AppConfig.DT_FMT, wantDate, wantTime, asFormat);
}

db::TOnDateTimeFormat TMainFormCore::DateTimeFormatter() {
  return [this](double dt, bool wantDate, bool wantTime, bool asFormat, std::string& dts) {
    dts = OnDateTimeFormat(dt, wantDate, wantTime, asFormat);
  };
}

// --- change log ----------------------------------------------------------------------------

void TMainFormCore::RegisterChange(int32_t changeId, std::string_view textUtf8) {
  const std::u16string text = Utf8ToUtf16(textUtf8);
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  RegisterChange(changeId, bytes.data(), static_cast<int32_t>(bytes.size()));
}

void TMainFormCore::RegisterChange(int32_t changeId, const void* data, int32_t dataSize) {
  if (_ReplayMode) return;  // a replay adds nothing to the change log
  db::TChangeRecord& r = *FTCR;
  r.ID = 0;
  r.DTC = now();
  r.DCID = changeId;
  const size_t n = dataSize > 0 ? static_cast<size_t>(dataSize) : 0;
  // assign keeps the capacity, so the one buffer only ever grows.
  if (data && n > 0) {
    const auto* p = static_cast<const uint8_t*>(data);
    r.Data.assign(p, p + n);
  } else {
    r.Data.assign(n, 0);
  }
  LST_PRES.clear();
  LST_PRES.push_back(FTCR);
  writeList(wtChanges, db::LIST_CHANGES, LST_PRES);
  LST_PRES.clear();
}

// --- watermark log ---------------------------------------------------------------------------

std::shared_ptr<db::TACRDLOGRecord> ACRDRecordOf(bool listenerValid, int32_t kind, std::span<const uint8_t> d,
                                                 int32_t freq, const std::function<DateTime()>& now) {
  if (!d.data()) return nullptr;  // the slot carries no data (possibly none of it yet)
  auto make = [&] {
    auto r = std::make_shared<db::TACRDLOGRecord>();
    r->ID = -1;
    r->DTC = r->DTM = now();
    r->VID = 1;
    r->FREQ = freq;
    return r;
  };
  // A detection is a detection whichever listener raised it: one from a
  // listener of the previous set-up must not be logged as binary text.
  // Of a listener the pool no longer names, only a text becomes a row.
  const bool result = kind == kACRDEventResult && d.size() >= kACRDResultSize;
  if (!listenerValid && !result) {
    if (kind != kACRDEventDebugText) return nullptr;
    auto row = make();
    row->MessageID = -1;
    row->Status = Windows1252ToUtf8(std::string_view(reinterpret_cast<const char*>(d.data()), d.size()));
    return row;
  }
  if (!d.empty() && kind == kACRDEventDebugText) return nullptr;  // the pool's own texts are not logged
  auto row = make();
  if (!result) return row;  // another kind, or a result too short to read: an empty row
  const int32_t type = readLE<int32_t>(d.data());
  row->MessageID = type;
  switch (type) {
    case 1:
      row->Status = "StaticID Detected";
      row->CID = FieldText(d.subspan(4, 260));
      row->Tech = FieldText(d.subspan(264, 256));
      break;
    case 2:
      row->Status = "TimeStamp Detected";
      row->TimeStamp = readLE<double>(d.data() + 520);
      row->RefTime = readLE<uint64_t>(d.data() + 528);
      row->Offset = readLE<int32_t>(d.data() + 536);
      break;
    case 3:
      row->Status = "Content not Marked";
      row->Tech = FieldText(d.subspan(264, 256));
      break;
    case 4:
      row->Status = "Content Marked but not Identified";
      row->Tech = FieldText(d.subspan(264, 256));
      break;
    case 5:
      row->Status = "Unknown Payload Type";
      break;
    default:
      break;
  }
  return row;
}

void TMainFormCore::OnACRD(bool listenerValid, const TACRDSlotRef* slot) {
  if (!slot) return;
  std::shared_ptr<db::TACRDLOGRecord> row;
  {
    // The pool may reuse the slot once it is released: exactly once, also when
    // building the row fails.
    struct Release {
      std::atomic<int32_t>* busy;
      ~Release() {
        if (busy) busy->fetch_sub(1);
      }
    } release{slot->Busy};
    // Audio from before the receiver confirmed a station may be either
    // station's: what was found in it is filed under neither.
    if (slot->Freq == 0) return;
    row = ACRDRecordOf(listenerValid, slot->EventKind, slot->Data, slot->Freq, [this] { return now(); });
  }
  if (!row) return;
  if (views_)
    for (TViewSlot s : kWatermarkFanOut) views_->OnACRD(s, *row);
  if (!_ReplayMode && (_AppConfig.LOG_RDSRAW & 2u)) {
    LST_ACRDLOG.clear();
    LST_ACRDLOG.push_back(row);
    writeList(wtWatermarks, db::LIST_ACRDLOG, LST_ACRDLOG);
    LST_ACRDLOG.clear();
  }
}

// --- settings and calibration -----------------------------------------------------------------

void TMainFormCore::PopulateSettings() {
  TConfigData& c = _AppConfig;
  desktop::SetAutoStart(kAutoStartName, c.APP_AutoStart);
  if (ui_) ui_->SetMinimizeToTray(c.APP_MinimizeToTray);
  PopulateDSRASettings();
  if (views_) views_->SetSigBandScanHBounds(c.TUNER_FREQ_MIN, c.TUNER_FREQ_MAX);
  if (c.PresetManager)
    c.PresetManager->SetSelectedRegion(c.PresetManager->FindRegionByID(c.ActivePresetRegionID));
  if (store_) {
    try {
      store_->SaveConfig(c);
      writeSucceeded(wtSettings);
    } catch (const std::exception& e) {
      reportWriteFailure(wtSettings, std::string("settings: ") + e.what());
    }
  }
  if (layouts_ && layouts_->HasCurrentLayout()) layouts_->UpdateCurrentLayout();

  bool tuneNeeded = false;
  if (link_) {
    if (views_) {
      for (TViewSlot s : {smStereoMon, smMPXMon})
        if (const ListenerHandle h = views_->ListenerOf(s))
          link_->AddWindowListener(h, MessageSet({TMessageType::mtCustom}), {}, {1});
    }
    TFTDIConfig cfg = link_->GetConfig();
    tuneNeeded = cfg.Deemphasis != c.TUNER_Deemphasis ||
                 (cfg.IFBandwidth != c.TUNER_IFBandwidth && c.TUNER_Source == TTunerSource::tsrcAntenna);
    cfg.Deemphasis = c.TUNER_Deemphasis;
    cfg.IFBandwidth = c.TUNER_IFBandwidth;
    cfg.loudnessPeriod = c.TUNER_LOUDNESS_PERIOD;
    cfg.MPX_Input_REFK = static_cast<float>(std::pow(10.0, (4.0 - c.TUNER_MPX_INPUT_FEF) / 20.0));
    link_->SetConfig(cfg);
    link_->ResetDSPE();
  }
  _agcAtt = _PGA = _FMLNA = 0;
  AlertForm({}, {}, {afgConfChange});
  if (tuneNeeded) AlertForm({}, {}, {afgFreqChange});
  RegisterChange(kChangeText, "Settings Populated");
}

void TMainFormCore::PopulateDSRASettings() {
  if (!audio_) return;
  audio_->SetOutSampleRate(_AppConfig.AU_OUT_SR);
  audio_->SetDeviceNumber(_AppConfig.AU_DEV_IDX);
  const int32_t v = _AppConfig.AU_VOLUME;
  audio_->SetVolume(v > 0 ? static_cast<int32_t>(std::trunc(std::log10(v / 100.0) * 2000.0)) : -10000);
}

void TMainFormCore::PopulateCalibration() {
  const int32_t valid = GetCalibrationValid();
  std::string text;
  switch (valid) {
    case 0:
      if (_DevCalibration.Version == -1)
        text = "!color:0000FFCal: DEFAULT";
      else
        text = "Cal: " +
               FormatDateTime("mm-dd-yyyy hh:nn", _DevCalibration.Cal.LastChange, UserFormatSettings());
      break;
    case 1:
      text = "Cal: Wrong Ver";
      break;
    case 2:
      text = "Cal: Wrong CRC";
      break;
    default:
      text = "Cal: Unknown";
      break;
  }
  if (ui_) ui_->SetStatusPanelText(6, text);

  if (valid == 0 && link_) {
    const TCalibration& cal = _DevCalibration.Cal;
    TFTDIConfig cfg = link_->GetConfig();
    cfg.Delay15 = cal.Delay15;
    cfg.Delay2353 = cal.Delay2353;
    cfg.ANT_GainValue = cal.ANT_GainValue;
    cfg.MPX_GainValue = cal.MPX_GainValue;
    cfg.ANT_GainIN = cal.ANT_Gain;
    cfg.MPX_GainIN = cal.MPX_Gain;
    cfg.kLeft = cal.kLEFT;
    cfg.kRight = cal.kRIGHT;
    link_->SetConfig(cfg);

    // The lengths come from the device or a recording: never past the arrays.
    constexpr int32_t kMax = static_cast<int32_t>(std::size(TCalibration{}.ANT_FirCompensate));
    const int32_t antLen = std::clamp(cal.ANT_FirCompensateLen, 0, kMax);
    const int32_t mpxLen = std::clamp(cal.MPX_FirCompensateLen, 0, kMax);
    if (antLen != cal.ANT_FirCompensateLen || mpxLen != cal.MPX_FirCompensateLen)
      RegisterChange(kChangeText, "Calibration: FIR length out of range, clamped");
    if (antLen > 0)
      link_->SetCoeff(fpCompensate,
                      std::vector<float>(cal.ANT_FirCompensate, cal.ANT_FirCompensate + antLen));
    if (mpxLen > 0)
      link_->SetCoeff(fpMPXCompensate,
                      std::vector<float>(cal.MPX_FirCompensate, cal.MPX_FirCompensate + mpxLen));
  }
  if (ui_) ui_->RepaintStatusBar();
}

void TMainFormCore::storeTunedStation() {
  if (!store_ || _ReplayMode) return;
  try {
    store_->SaveLastFreq(_AppConfig);
    writeSucceeded(wtSettings);
  } catch (const std::exception& e) {
    reportWriteFailure(wtSettings, std::string("settings: ") + e.what());
  }
}

void TMainFormCore::CollectSettings() {
  if (layouts_ && layouts_->HasCurrentLayout()) layouts_->CollectCurrentLayout();
  if (_AppConfig.PresetManager)
    if (const TPresetRegion* r = _AppConfig.PresetManager->SelectedRegion())
      _AppConfig.ActivePresetRegionID = r->ID;
}

// --- device commands -------------------------------------------------------------------------------

void TMainFormCore::queue(const std::vector<uint8_t>& command) {
  if (link_) link_->AddCQCommand(command, kCQExpectAnswer);
}

void TMainFormCore::resetDSPE() {
  if (link_) link_->ResetDSPE();
  // The stream breaks off here (a new connection, a tune, another input, a
  // scan, a replay): its count says nothing of the time in between, so the
  // next group starts the groups' clock anew.
  FRdsClock.Reset();
}

void TMainFormCore::SetFreq(uint16_t freqKHz) {
  const int32_t lo = _AppConfig.TUNER_FREQ_MIN / 10;
  const int32_t hi = _AppConfig.TUNER_FREQ_MAX / 10;
  const int32_t f = std::max(lo, std::min<int32_t>(freqKHz, hi));
  if (_ReplayMode) {
    resetDSPE();
    _AppConfig.TUNER_LastFreq = f;
    // The recording's frequency is the confirmed one: nothing will confirm it.
    FLastFreq = f;
    FLastFreqIsSet = true;
    followAudioFreq();
    AlertForm({}, {}, {afgFreqChange});
    return;
  }
  // Before the command goes out: whatever audio arrives from here on may
  // already be the next station's.
  unconfirmStation();
  queue(zk2cmd::Tune(static_cast<uint16_t>(f)));
  resetDSPE();
  FAppReadyWhen = nowMs();
  _AppConfig.TUNER_LastFreq = f;
  AlertForm({}, {}, {afgFreqChange});
}

void TMainFormCore::unconfirmStation() {
  FLastFreqIsSet = false;
  followAudioFreq();
}

int32_t TMainFormCore::AudioFreqKHz() const {
  if (_AppConfig.TUNER_Source == TTunerSource::tsrcMPX) return FMpxAudio ? 1 : 0;
  return FLastFreqIsSet ? FLastFreq * 10 : 0;
}

void TMainFormCore::followAudioFreq() {
  const int32_t f = AudioFreqKHz();
  if (f == audioFreqTold_) return;
  audioFreqTold_ = f;
  if (OnAudioFreq) OnAudioFreq(f);
}

void TMainFormCore::SetSourceInput(TTunerSource input) {
  TConfigData& c = _AppConfig;
  if (_ReplayMode) {
    resetDSPE();
    if (link_) {
      TFTDIConfig cfg = link_->GetConfig();
      cfg.ProcessRDS = true;  // a recording carries no receiver-decoded RDS
      link_->SetConfig(cfg);
    }
    c.TUNER_Source = input;
    FMpxAudio = false;
    followAudioFreq();
    AlertForm({}, {}, {afgInputChange});
    return;
  }
  const bool mpx = input == TTunerSource::tsrcMPX;
  const bool changed = input != c.TUNER_Source;
  // Back on the antenna, the logs' last frequency is the MPX input's: the
  // tuned station counts as unconfirmed until the receiver reports it, whose
  // confirmation logs its frequency row and starts its RDS afresh. The MPX
  // input counts once its audio arrives. Both before the commands go out.
  if (!mpx && changed) FLastFreqIsSet = false;
  FMpxAudio = false;
  c.TUNER_Source = input;
  followAudioFreq();
  for (const auto& cmd : mpx ? zk2cmd::MpxInputSequence() : zk2cmd::AntennaInputSequence()) queue(cmd);
  if (link_) {
    TFTDIConfig cfg = link_->GetConfig();
    cfg.ProcessRDS = mpx;  // on the antenna the receiver decodes RDS itself
    link_->SetConfig(cfg);
  }
  if (mpx && changed) {
    FRdsChangeLog.NewStation();
    if ((c.LOG_RDSCHANGE & 1u) && (c.LOG_RDSCHANGE1 & 1u)) {
      uint8_t one[4];
      writeLE<int32_t>(one, 1);
      RegisterChange(kChangeFrequency, one, 4);
    }
  }
  resetDSPE();
  FAppReadyWhen = nowMs();
  AlertForm({}, {}, {afgInputChange});
}

void TMainFormCore::BandScan(TBandScanInnerCommand& cmd) {
  if (cmd.CmdID == 7) {
    if (views_) views_->ClearSigBandScan();
    BandScanSendCommand(cmd);
    return;
  }
  if (!GetAppReady() || _AppConfig.TUNER_Source != TTunerSource::tsrcAntenna) return;
  switch (cmd.CmdID) {
    case 0:
      RegisterChange(kChangeText, "Band Scan: " + DelphiFormat("%.2f-%.2fMHz @ %dkHz",
                                                               {cmd.Start / 1000.0, cmd.Stop / 1000.0,
                                                                int64_t{cmd.Step}}));
      AlertForm({afgBandScan}, {}, {});
      BandScanSendCommand(cmd);
      cmd.CmdID = 1;
      BandScan(cmd);
      FInBandScan = true;
      break;
    case 1: {
      if (cmd.Start > cmd.Stop) std::swap(cmd.Start, cmd.Stop);
      FLastScanCmd = cmd;
      zk2cmd::BandScanRequest r;
      r.StartKHz = static_cast<uint32_t>(std::max(cmd.Start, 0));
      r.StopKHz = static_cast<uint32_t>(std::max(cmd.Stop, 0));
      r.StepKHz = static_cast<uint32_t>(std::max(cmd.Step, 0));
      r.FreqCount = cmd.FreqCount;
      r.MeasCount = cmd.MeasCount;
      r.SweepsRemaining = cmd.SweepsRemaining;
      r.Wide = cmd.Wide;
      r.Fast = cmd.Fast;
      // As with a seek: the sweep's audio belongs to no station, and the
      // receiver's report after it confirms the station again.
      unconfirmStation();
      queue(zk2cmd::BandScanFor(GetFW(), r));
      BandScanSendCommand(cmd);
      break;
    }
    case 2:
      BandScanSendCommand(cmd);
      break;
    case 3:
      if (!FInBandScan) break;
      RegisterChange(kChangeText, "Band Scan Stopped");
      FLastScanCmd.SweepsRemaining = 0;
      queue(zk2cmd::Simple(zk2op::BandScanStop));
      BandScanSendCommand(cmd);
      break;
    case 4:
      resetDSPE();
      RegisterChange(kChangeText, "Band Scan Finished");
      BandScanSendCommand(cmd);
      AlertForm({}, {afgBandScan}, {afgBandScanStop});
      FInBandScan = false;
      break;
    default:
      break;
  }
}

void TMainFormCore::BandScanSweepDone() {
  --FLastScanCmd.SweepsRemaining;
  ++FLastScanCmd.SweepsPerformed;
  if (FLastScanCmd.SweepsRemaining > 0) {
    TBandScanInnerCommand next = FLastScanCmd;
    next.CmdID = 1;
    next.Data = nullptr;
    next.DataSize = 0;
    BandScan(next);
  } else {
    TBandScanInnerCommand done{};
    done.CmdID = 4;
    done.SweepsPerformed = FLastScanCmd.SweepsPerformed;
    BandScan(done);
  }
}

void TMainFormCore::BandScanSendCommand(const TBandScanInnerCommand& cmd) {
  if (!views_) return;
  for (TViewSlot s : kBandScanCommandFanOut) {
    const TBandScanInnerCommand copy = cmd;  // each view gets its own copy
    views_->CheckBSCommand(s, copy);
  }
}

void TMainFormCore::FreqSeek(TFreqSeekInnerCommand& cmd) {
  const TConfigData& c = _AppConfig;
  if (!GetAppReady() || c.TUNER_Source != TTunerSource::tsrcAntenna) return;
  if (FInSeek && cmd.CmdID == 0) {
    RegisterChange(kChangeText, "Seek Aborted");
    cmd.CmdID = 1;
  }
  switch (cmd.CmdID) {
    case 0: {
      zk2cmd::SeekRequest r;
      r.BandStartKHz = static_cast<uint32_t>(std::max(c.TUNER_FREQ_MIN, 0));
      r.BandStopKHz = static_cast<uint32_t>(std::max(c.TUNER_FREQ_MAX, 0));
      // The odd 200 kHz raster (-200) and any unknown spacing seek in 100 kHz steps.
      r.ChannelSpaceKHz = c.TUNER_Space > 0 ? static_cast<uint32_t>(c.TUNER_Space) : 100;
      r.SnrThreshold = c.TUNER_SEEK_SNR;
      r.RssiThreshold = c.TUNER_SEEK_RSSI;
      r.SeekUp = cmd.SeekUp;
      r.Wrap = c.TUNER_SEEK_WRAP;
      // The receiver leaves the station at once and may stream the audio of
      // every channel it passes: none of it is the station's.
      unconfirmStation();
      queue(zk2cmd::Seek(r));
      const int64_t snr = static_cast<int8_t>(c.TUNER_SEEK_SNR & 0xFF);
      const int64_t rssi = static_cast<int8_t>(c.TUNER_SEEK_RSSI & 0xFF);
      const int64_t step = int64_t{zk2cmd::SeekStep(r.ChannelSpaceKHz)} * 10;
      RegisterChange(kChangeText,
                     "Seek: " + DelphiFormat("SNR=%d dB,RSSI=%d dB\xC2\xB5V,Step=%d kHz", {snr, rssi, step}));
      AlertForm({afgFreqSeek}, {}, {});
      FInSeek = true;
      break;
    }
    case 1:
      if (FInSeek) queue(zk2cmd::Simple(zk2op::SeekStop));  // FInSeek stays until the answer
      break;
    case 2:
      resetDSPE();
      RegisterChange(kChangeText, "Seek Finished");
      AlertForm({}, {afgFreqSeek}, {afgFreqSeekStop});
      FInSeek = false;
      break;
    default:
      break;
  }
}

void TMainFormCore::FFTCommand(TFFTInnerCommand& cmd) {
  if (cmd.CmdID >= 0 && cmd.CmdID <= 2) {
    if (_FFTP) _FFTP->Clear();
    if (views_) {
      views_->ClearSigFFT();
      if (cmd.CmdID == 2) views_->SetSigFFTAveraging(cmd.Average);
    }
  }
  FFTCommandBroadcast(cmd);
}

void TMainFormCore::FFTCommandBroadcast(const TFFTInnerCommand& cmd) {
  if (!views_) return;
  for (TViewSlot s : kFFTCommandFanOut) {
    const TFFTInnerCommand copy = cmd;
    views_->CheckFFTCommand(s, copy);
  }
}

void TMainFormCore::ResetDevice() {
  if (link_) link_->Disconnect(TConnAStatus::stError);
  FStayInMode = 1;  // the next identification takes the device into its boot loader
}

// --- presets --------------------------------------------------------------------------------------------

void TMainFormCore::OnPresetSelect(TPreset& preset) {
  SetFreq(static_cast<uint16_t>(std::clamp(preset.Freq / 10, 0, 0xFFFF)));
}

void TMainFormCore::OnPresetSaveClick(int32_t tag) {
  if (FLastFreq <= 0) return;  // nothing confirmed yet: no frequency to save
  TPresetManager* m = _AppConfig.PresetManager;
  if (!m) return;
  TPresetRegion* region = m->SelectedRegion();
  if (!region) return;
  const std::string name = _AppConfig.UsePSForPreset && _RDSC ? Trimmed(_RDSC->PS()) : std::string();
  m->SavePreset(FLastFreq * 10, tag, name, region);
}

}  // namespace zk::app
