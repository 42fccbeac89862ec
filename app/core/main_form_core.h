#pragma once
// The main window's logic without a window: the state broadcast to every view,
// the accessors of the main-window interface, the change and watermark logs,
// applying settings and calibration, and the device commands. The Qt main
// window owns one and forwards its interface calls here; everything outside
// is reached through the ports of shell_ports.h. GUI thread only.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/core/rds_change_log.h"
#include "app/core/settings_store.h"
#include "app/core/shell_ports.h"
#include "core/alert_flags.h"
#include "core/clock.h"
#include "core/datetime.h"
#include "data/rds/rds_signal_clock.h"
#include "data/settings/config_data.h"
#include "data/settings/inner_commands.h"
#include "data/settings/presets.h"
#include "data/signal/debug_signals.h"
#include "data/signal/signal_store.h"
#include "dsp/rds_group.h"
#include "link/receiver_connection.h"
#include "link/zk2_records.h"
#include "storage/db/custom_db_module.h"
#include "storage/db/db_records.h"
#include "storage/replay/replay_reader.h"
#include "storage/replay/replay_writer.h"

namespace zk {
class TConnAMessage;
class TGPSDataCollector;
struct TZK2_RSQ;
class TFFTProcessor;

namespace rds {
class TRDSDataCollector;
}
}  // namespace zk

namespace zk::app {

// Change codes of the change log (list 6).
using db::kChangeFrequency;
using db::kChangeText;

// The name of the program's session autostart entry.
inline constexpr std::string_view kAutoStartName = "Zentrik 2";

// The meter id of the MPX power averager, whose first and last entries time the session.
inline constexpr int32_t kSessionSignalId = 105;

// Size of the buffer in which a replayed device answer is re-injected.
inline constexpr size_t kReinjectBufferSize = 16396;

// Result size of a watermark detection (event kind 1).
inline constexpr size_t kACRDResultSize = 544;
inline constexpr int32_t kACRDEventResult = 1;
inline constexpr int32_t kACRDEventDebugText = 4;

// One of the watermark pool's slots as posted to the main window.
struct TACRDSlotRef {
  int32_t EventKind = 0;
  std::span<const uint8_t> Data;         // the slot's data (its data size); a null pointer: none
  std::atomic<int32_t>* Busy = nullptr;  // decremented once when the window is done
  // Where the audio of the detection was received: kHz, 1 for the MPX
  // input, 0 when not known (then the slot makes no row).
  int32_t Freq = 0;
};

// The log row of a watermark slot's data, or null when it makes none;
// listenerValid: the pool named one of its listeners; freq: kHz, 1 for MPX.
std::shared_ptr<db::TACRDLOGRecord> ACRDRecordOf(bool listenerValid, int32_t kind,
                                                 std::span<const uint8_t> data, int32_t freq,
                                                 const std::function<DateTime()>& now);

// What the main window listens to on the connection: the packet types of the
// device it dispatches, and the custom messages it handles itself (the
// statistics headers that feed the signal store, one software-decoded RDS group).
inline constexpr std::array<int32_t, 13> kMainWindowPacketTypes = {8,  5,   7, 3, 4,   6,  9,
                                                                   10, 104, 0, 2, 100, 102};
inline constexpr std::array<int32_t, 2> kMainWindowCustomIds = {kCustomDSPStatBuffers, kCustomRDSGroup};
// The statistics headers the signal store is fed from.
TDestBufferSet SignalStoreBuffers();

// The calibration used when the device's own is missing or damaged: version
// -1, the nominal gains of the receiver, neutral compensation filters (taps
// 1, 0, 0) and its CRC.
TDeviceCalibration DefaultDeviceCalibration();

// The advice that ends both time-out messages.
extern const char* const kTimeoutAdvice;

class TMainFormCore {
 public:
  struct Ports {
    IShellLink* link = nullptr;  // null while there is no connection
    IShellAudio* audio = nullptr;
    db::ICustomDataBaseModule* db = nullptr;
    IShellViews* views = nullptr;
    IShellUi* ui = nullptr;
    IMessageFormPresenter* messages = nullptr;
    Clock* clock = nullptr;         // monotonic; the system clock when null
    std::function<DateTime()> now;  // wall clock; NowLocal when empty
  };

  explicit TMainFormCore(Ports ports);
  TMainFormCore(const TMainFormCore&) = delete;
  TMainFormCore& operator=(const TMainFormCore&) = delete;

  // Objects that the window creates and hands over (all optional).
  void SetReplay(IShellReplay* replay) { replay_ = replay; }
  void SetLayouts(IShellLayouts* layouts) { layouts_ = layouts; }
  void SetRDSC(rds::TRDSDataCollector* rdsc) { _RDSC = rdsc; }
  void SetFFTP(TFFTProcessor* fftp) { _FFTP = fftp; }
  // Registers the main window with the connection under h (what it listens
  // to, and the statistics the signal store is fed from); debugMessages adds
  // the connection's debug texts.
  void RegisterMainWindow(ListenerHandle h, bool debugMessages = false);
  ListenerHandle MainWindowHandle() const { return FListener; }

  // The program's signal store: one history per meter definition and the
  // averagers of the measured ids, fed here from the signal-quality records,
  // the statistics headers and the RDS analysis; views read it and are pushed to.
  TSignalStore& SignalStore() { return *FSignalStore; }
  // What the debug panel lists of the signals; the store's histories are in
  // it from the start, named by their meter definitions.
  TDebugSignals& DebugSignals() { return FDebugSignals; }
  // The preset manager's selection tunes; its edits become list writes.
  void ConnectPresetManager(TPresetManager& manager);
  // The store that writes the application settings while the program runs
  // (a confirmed station, applied settings); null without a database. The
  // record is read and written at the ends through it too, so that one
  // store knows what the database holds.
  TSettingsStore* ConfigStore() { return store_.get(); }

  // --- alert broadcast -------------------------------------------------------
  void AlertForm(TAlertFlagSet incFlags, TAlertFlagSet exFlags, TAlertFlagSet oneShotFlags);

  // --- main-window interface accessors ----------------------------------------
  bool GetAppReady() const;
  bool GetDataSettled() const;
  // 0 valid, 1 other version, 2 bad CRC.
  int32_t GetCalibrationValid() const;
  uint32_t GetFW() const;
  int32_t GetLastFreq() const { return FLastFreq; }
  int32_t GetStayInMode() const { return FStayInMode; }
  void SetStayInMode(int32_t value);
  bool GetSchedulerOrReplay() const;
  TConfigData* GetAppConfig() { return &_AppConfig; }
  TVisualConfigData* GetAppVisConfig() { return &_AppVisConfig; }
  TDeviceCalibration* GetDevCalibration() { return &_DevCalibration; }
  TZK2_ANS_INFO* GetDeviceInfo() { return &_TANS_INFO; }
  rds::TRDSDataCollector* GetRDSC() const { return _RDSC; }
  TFFTProcessor* GetFFTP() const { return _FFTP; }
  int32_t GetVectoredLogoIdx() const { return _VectoredLogoIdx; }
  float GetAgcAtt() const { return _agcAtt; }
  void SetAgcAtt(float v) { _agcAtt = v; }
  float GetPGA() const { return _PGA; }
  void SetPGA(float v) { _PGA = v; }
  float GetFMLNA() const { return _FMLNA; }
  void SetFMLNA(float v) { _FMLNA = v; }
  int32_t GetStereo();
  void SetStereo(int32_t value);
  double GetQuality() const { return _Quality; }
  void SetQuality(double value);
  bool GetRecordMode() const { return _RecordMode; }
  void SetRecordMode(bool v) { _RecordMode = v; }
  bool GetReplayMode() const { return _ReplayMode; }
  void SetReplayMode(bool v) { _ReplayMode = v; }
  bool GetReplayPlaying() const;
  // Formats a date-time with the settings' format (DT_USEDEF 1: the system's).
  std::string OnDateTimeFormat(DateTime dt, bool wantDate, bool wantTime, bool asFormat) const;
  // The same as the database module's date and time callback.
  db::TOnDateTimeFormat DateTimeFormatter();

  // --- change log and watermark log ---------------------------------------------
  void RegisterChange(int32_t changeId, std::string_view textUtf8);
  void RegisterChange(int32_t changeId, const void* data, int32_t dataSize);
  // A failure the user must see: a line of the message form (a repeat of
  // textId replaces its own line), the status bar's free panel in red, and
  // the system log.
  void ReportFailure(const std::string& textId, const std::string& text);
  // A watermark message: listenerValid tells whether the pool named one of its
  // listeners; a null slot is ignored. The row takes the slot's frequency, the
  // one its audio was received on: the tuner may have moved on since.
  void OnACRD(bool listenerValid, const TACRDSlotRef* slot);
  // Where the audio now arriving is received: kHz, 1 for the MPX input, 0
  // while not known (from a tune or an input switch until the receiver
  // confirms the station or the new input's audio arrives).
  int32_t AudioFreqKHz() const;
  // Called with AudioFreqKHz whenever it changes; the watermark pool follows it.
  std::function<void(int32_t kHz)> OnAudioFreq;

  // --- settings and calibration ---------------------------------------------------
  void PopulateSettings();
  void PopulateDSRASettings();
  void PopulateCalibration();
  void CollectSettings();

  // --- device commands --------------------------------------------------------------
  void SetFreq(uint16_t freqKHz);
  void SetSourceInput(TTunerSource input);
  void BandScan(TBandScanInnerCommand& cmd);
  void BandScanSendCommand(const TBandScanInnerCommand& cmd);
  // A band-scan packet ended a sweep: the next sweep, or the scan is finished.
  void BandScanSweepDone();
  void FreqSeek(TFreqSeekInnerCommand& cmd);
  void FreqSeekBroadcast(const TFreqSeekInnerCommand&) {}
  void FFTCommand(TFFTInnerCommand& cmd);
  void FFTCommandBroadcast(const TFFTInnerCommand& cmd);
  void ResetDevice();

  // --- presets, main-window side -------------------------------------------------------
  void OnPresetSelect(TPreset& preset);
  // tag: the save button's slot (0-4).
  void OnPresetSaveClick(int32_t tag);

  // --- state (the window's fields, by their names) ---------------------------------------
  TAlertFlagSet FAlertFlags{};
  TAlertFlagSet FResumeFlags{};
  bool FAppReady = false;
  int64_t FAppReadyWhen = 0;  // monotonic ms
  int32_t FLastFreq = 0;      // confirmed, 10 kHz units
  bool FLastFreqIsSet = false;
  bool FMpxAudio = false;  // the MPX input's audio has arrived since it was selected
  bool FInBandScan = false;
  bool FInSeek = false;
  TBandScanInnerCommand FLastScanCmd{};
  int32_t FStayInMode = 0;
  float _agcAtt = 0, _PGA = 0, _FMLNA = 0;
  double _Quality = 0;
  bool _RecordMode = false;
  bool _ReplayMode = false;
  int32_t _VectoredLogoIdx = 6;
  TConfigData _AppConfig = kDefaultConfigData;
  TVisualConfigData _AppVisConfig = kDefaultVisualConfigData;
  TDeviceCalibration _DevCalibration{};
  TZK2_ANS_INFO _TANS_INFO{};

  // The one change row and its list, reused for every write.
  const db::TChangeRecord& ChangeRow() const { return *FTCR; }

  // ==== connection messages, device start-up, packet dispatch, recording and replay ====
  ~TMainFormCore();
  // Entry points of the connection's messages. None releases the record:
  // whoever delivered it (the window's event, the headless pump) releases it
  // once after the call returns or throws. A handler's exception is caught
  // here and reported.
  void OnFTDIStat(const TConnAMessage& m);
  void OnFTDISystem(const TConnAMessage& m);
  void OnFTDIPacket(const TConnAMessage& m);
  void OnFTDICUSTOM(const TConnAMessage& m);
  // One statistics message (custom sub-id 2): renews the request and feeds
  // every header to the signal store.
  void OnFTDIDSPSTAT(const TConnAMessage& m);
  // By message type (the headless pump); other types are ignored.
  void OnConnMessage(const TConnAMessage& m);
  // Hands a posted record to OnConnMessage and releases it once, whatever happens.
  void DeliverAndRelease(TConnAMessage* m);

  void OnConnStatus(TConnAStatus status);
  void EnableApp(bool enable, char mode);
  // Timer continuations on the core's clock (the GPS set-up's second half);
  // the window calls this from a timer, the headless pump after every step.
  void ProcessTimers();
  bool TimerPending() const { return gpsSetup_.has_value(); }

  void SetGPSC(TGPSDataCollector* gpsc) { _GPSC = gpsc; }
  TGPSDataCollector* GetGPSC() const { return _GPSC; }
  // Every system-log text of the connection handling, as it is written (a
  // headless host prints them).
  std::function<void(const std::string&)> OnSystemLog;

  // frame: a whole device frame (header, payload, stop magic); type: its packet type;
  // streamPos: the message's place in the sample stream (-1: none).
  void ProcessPacket(int32_t type, std::span<const uint8_t> frame, double ts, double hrts,
                     int64_t streamPos = -1);
  void Do_RSQ(std::span<const uint8_t> data, double ts);
  // isHard: a receiver's record, whose streamPos is where it came in the
  // stream; otherwise a software-decoded group, whose streamPos is its own.
  void Do_RDS(std::span<const uint8_t> data, double ts, bool isHard, int64_t streamPos = -1);
  void OnSoftRDS(const TRDSGroup& group, double ts, int64_t streamPos = -1);
  void Do_GPS(std::span<const uint8_t> data);
  void Do_Seek(std::span<const uint8_t> data, double ts);
  void Do_BandScan(std::span<const uint8_t> data);
  void Do_BandScan2(std::span<const uint8_t> data);
  // Packets dropped because they were short or malformed (the debug panel shows it).
  uint64_t DroppedPackets() const { return FDroppedPackets; }

  // Recording and replay.
  void ToggleRecordMode();
  void ToggleReplayMode();
  replay::TReplayStreamWriter* GetRecordWriter() const { return FRSW.get(); }
  replay::TReplayStreamReader* GetReplayReader() const { return FRSR.get(); }
  // The reader's events (the window hooks them; tests call them directly).
  void OnReplayChange(const replay::RSNotification& ctx);
  void OnReplayChangeAsync(const replay::RSNotification& ctx);
  // Creates the reader on first use (the window gives its GUI invoker).
  std::function<std::unique_ptr<replay::TReplayStreamReader>()> MakeReplayReader;
  // Runs when a broadcast says a replay stopped (the watermark detectors start afresh).
  std::function<void()> OnReplayStop;
  // Options of new recordings (tests give a free-space probe and a clock).
  std::function<std::unique_ptr<replay::TReplayStreamWriter>(const std::string& fileName)> MakeRecordWriter;
  // Before the settings are stored at closing: during a replay, the frequency
  // and input of before it come back, as stopping the replay would do.
  void PrepareClose();

  bool FFWUpdateButtonPressed = false;
  uint32_t FLastUIDLo = 0, FLastUIDHi = 0;
  bool FReadOnlyMode = false;
  std::optional<int64_t> FBadLevelTime, FGoodLevelTime;  // monotonic ms; none: not in that range
  // The caption of the blinking RF-level panel as the window was last told; none: hidden.
  std::optional<std::string> FAlertShown;
  int64_t FLastRecRDS = 0;                               // monotonic ms
  int64_t FLastSumLog = 0;                               // monotonic ms
  int64_t FLastRMButtonTick = 0;                         // monotonic ms
  bool isFirstBSPacket = true;
  int32_t wasAtFreq = 0;
  TTunerSource wasAtSource = TTunerSource::tsrcAntenna;

 private:
  enum WriteTarget { wtChanges, wtWatermarks, wtSettings, wtPresets, wtCount };
  bool writeList(WriteTarget target, int listId, db::TDBList& list);
  void reportWriteFailure(WriteTarget target, const std::string& what);
  void writeSucceeded(WriteTarget target) { failing_[target] = false; }
  void queue(const std::vector<uint8_t>& command);
  void resetDSPE();
  // Tells OnAudioFreq when AudioFreqKHz has changed.
  void followAudioFreq();
  // From a tune, a seek, a sweep or a replay jump until the receiver (or the
  // recording) reports the station, the audio and the groups are nobody's.
  void unconfirmStation();
  // Keeps a confirmed station in the stored settings, so that a start after
  // a crash or a power cut tunes where the measurement was.
  void storeTunedStation();
  int32_t audioFreqTold_ = 0;
  int64_t nowMs() const { return clock_->nowMs(); }
  DateTime now() const { return now_(); }
  void reinjectReplayAnswers();

  // The calibration record as it was when its CRC was last worked out, and
  // whether the CRC matched: the check runs for every statistics header,
  // while the record changes only when the receiver answers.
  mutable TDeviceCalibration calChecked_{};
  mutable bool calCheckedCrcOk_ = false;
  mutable bool calCheckedOnce_ = false;

  IShellLink* link_;
  IShellAudio* audio_;
  db::ICustomDataBaseModule* db_;
  IShellViews* views_;
  IShellUi* ui_;
  IMessageFormPresenter* messages_;
  Clock* clock_;
  std::function<DateTime()> now_;
  IShellReplay* replay_ = nullptr;
  IShellLayouts* layouts_ = nullptr;
  class StoreHost;
  std::unique_ptr<StoreHost> storeHost_;
  std::unique_ptr<TSignalStore> FSignalStore;
  TDebugSignals FDebugSignals;
  ListenerHandle FListener = 0;
  // The store's part of a broadcast, where the graphs view stood in the order.
  void storeAlert(TAlertFlagSet flags);
  rds::TRDSDataCollector* _RDSC = nullptr;
  TFFTProcessor* _FFTP = nullptr;
  std::unique_ptr<TSettingsStore> store_;

  std::shared_ptr<db::TChangeRecord> FTCR;
  db::TDBList LST_PRES;
  db::TDBList LST_ACRDLOG;
  std::array<bool, wtCount> failing_{};

  // ==== connection messages, packets, recording and replay ====
  void guarded(const char* where, const std::function<void()>& fn);
  void logText(const std::string& text) {
    RegisterChange(kChangeText, text);
    if (OnSystemLog) OnSystemLog(text);
  }
  void rememberUID();
  int32_t showErrorModal(int32_t textId, const std::string& text);
  void afterTimeoutForm();
  void onSystemCommandTimeout(std::span<const uint8_t> frame);
  void onMarker3();
  void onMarker4();
  void onAnswer(std::span<const uint8_t> payload);
  void onDeviceInfo(std::span<const uint8_t> data);
  void onCalibration(std::span<const uint8_t> data);
  void resetAlertPanel();
  void rfLevelAlert();
  void showAlertPanel(std::optional<std::string> caption);
  void recordingStep(int32_t type, std::span<const uint8_t> payload, double ts, double hrts);
  void writeRawRds(std::span<const uint8_t> record, double ts, double groupTime);
  void writeRdsSummary();
  void writeRdsList(int listId, bool& failing);
  void logRdsChanges();
  void bandScanBlock(int32_t cmdId, std::span<const uint8_t> data, bool lastBlock);
  int32_t rdsFreqKHz() const;
  bool rdsLoggable() const;
  void reinject(int32_t dataType, const uint8_t* data, int32_t size, double ts);
  void tunerFollowUp(const replay::TRSChunkHeader& h, const uint8_t* data, int32_t size, bool stepping);
  void stopRecording();
  // Asks for a recording and adds its parts to the reader; true when at least one was added.
  bool openReplayFiles();
  void dropped() { ++FDroppedPackets; }

  TGPSDataCollector* _GPSC = nullptr;
  uint64_t FDroppedPackets = 0;
  uint64_t connGeneration_ = 0;  // bumped on every disconnect
  struct GpsSetup {
    int64_t dueMs;
    uint64_t generation;
  };
  std::optional<GpsSetup> gpsSetup_;
  bool formModal_ = false;  // the error window's modal loop runs
  std::shared_ptr<db::TRDSRawLogRecord> FRawRow;
  std::shared_ptr<db::TRDSSummaryRecord> FTRSR;
  db::TDBList LST_RDSRAWLOG;
  bool rawWriteFailing_ = false, summaryWriteFailing_ = false;
  TRdsChangeLog FRdsChangeLog;  // the field rows written for the station
  rds::TRdsSignalClock FRdsClock;                  // when each group went out
  std::vector<uint8_t> newPartInfo_, newPartCal_;  // the mandatory chunks of a new part
  std::unique_ptr<replay::TReplayStreamWriter> FRSW;
  // Set by the writer's drop report when the recording cannot go on; the
  // recording stops once the writer has returned.
  std::string recordFailure_;
  // The status bar's free panel shows what the replay reported (a damaged
  // or cut recording); it goes when Live resumes.
  bool replayStatus_ = false;
  bool replayChoosing_ = false;  // a recording is being chosen and its files checked
  std::unique_ptr<replay::TReplayStreamReader> FRSR;
  std::unique_ptr<IShellReplay> readerPort_;  // over FRSR when the window gave none
};

}  // namespace zk::app
