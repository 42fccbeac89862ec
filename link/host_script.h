#pragma once
// A headless host for the receiver connection: what the main window does with
// the connection's messages at start-up and after (the information request,
// the first burst between markers 8 and 4, the GPS receiver set-up, markers 1
// and 3, tuning and input selection, reconnecting on stDisconnected, the
// calibration fed into the DSP settings), without any window. Tests and the
// chain tool drive the link with it; the program's main window does the same
// with its own code.
//
// Threads: the connection posts into a THostPoster; the host's own thread
// (the one that plays the GUI thread) calls Pump, which handles and releases
// every queued message.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/message_poster.h"
#include "link/conn_messages.h"
#include "link/receiver_connection.h"
#include "dsp/rds_group.h"
#include "link/zk2_records.h"

namespace zk {

// Posted records queued per listener until the host's thread takes them.
class THostPoster final : public IMessagePoster {
 public:
  ~THostPoster() override;  // what is still queued is released

  void AddTarget(ListenerHandle h);
  // The listener is gone: what was queued for it is released.
  void RemoveTarget(ListenerHandle h);
  bool TargetExists(ListenerHandle target) const override;
  PostResult Post(ListenerHandle target, uint32_t message, const void* sender, IPostedItem* item) override;

  // Takes what is queued for a listener; the caller releases each record once.
  std::vector<TConnAMessage*> Take(ListenerHandle h);
  size_t Queued(ListenerHandle h) const;
  // Waits (real time) until something is queued for any listener or ms pass.
  bool WaitForAny(int64_t ms);

 private:
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::set<ListenerHandle> alive_;
  std::map<ListenerHandle, std::deque<TConnAMessage*>> queues_;
};

enum class THostInput : uint8_t { Antenna, Mpx };

struct THostScriptOptions {
  uint32_t FreqKHz = 98500;
  THostInput Input = THostInput::Antenna;
  // Settings the main window applies at start (PopulateSettings).
  TDeemphasis Deemphasis = dmph50;
  TIFBandwidth IFBandwidth = ifbw100;
  int32_t LoudnessPeriod = 10;
  float MPXInputLevel = 4.0f;  // the MPX input level setting (dB); 4 gives MPX_Input_REFK 1
  // Software RDS: unset follows the main window (off on the antenna input,
  // on for the MPX input and in replay mode).
  std::optional<bool> ProcessRDS;
  // The device is to stay in (or go to) its boot loader.
  bool StayInBootLoader = false;
  // Replay mode: the connection is offline and fed by PutData.
  bool Replay = false;
};

class THostScript {
 public:
  static constexpr ListenerHandle kMainWindow = 1;
  // The packet types and custom sub-ids the main window listens to.
  static const std::vector<int32_t>& ListenedPacketTypes();

  THostScript(TFTDIConnA& conn, THostPoster& poster, THostScriptOptions options = {});
  ~THostScript();

  // Listeners (set before Start). Each is called on the host's thread.
  std::function<void(const std::string&)> OnLog;           // the main window's event log
  std::function<void(const std::string&)> OnDebug;         // the connection's debug texts
  std::function<void(TConnAStatus)> OnStatus;
  std::function<void(const TRDSGroup&, bool software)> OnRdsGroup;
  std::function<void(const TZK2_RSQ&)> OnRsq;
  std::function<void(const TConnAMessage&)> OnPacket;      // every packet, after the script's own reaction
  std::function<void(bool)> SetAudioActive;                // the control tab's play/stop
  std::function<void()> OnReady;                           // marker 3: the device is ready

  // Registers as the main window, applies the settings and connects (PostInit).
  void Start();
  // Handles and releases everything queued for the main window; the count handled.
  size_t Pump();
  void Handle(const TConnAMessage& m);

  // Device control, as the main window does it.
  void Tune(uint32_t kHz);
  void SelectInput(THostInput input);
  void ResetDevice();

  // --- what the script has seen ---
  bool Ready() const { return ready_; }
  char Mode() const { return mode_; }
  uint32_t TunedKHz() const { return tunedKHz_; }
  const std::optional<TZK2_ANS_INFO>& DeviceInfo() const { return info_; }
  const std::optional<TDeviceCalibration>& Calibration() const { return calibration_; }
  bool CalibrationApplied() const { return calibrationApplied_; }
  const std::vector<TConnAStatus>& Statuses() const { return statuses_; }
  const std::vector<std::string>& Log() const { return log_; }
  const std::vector<std::string>& DebugTexts() const { return debug_; }
  // Markers reported by the queue, in order.
  const std::vector<int32_t>& Markers() const { return markers_; }
  int CommandTimeouts() const { return timeouts_; }
  uint64_t Packets(int type) const;
  int Reconnects() const { return reconnects_; }

 private:
  void OnConnStatus(TConnAStatus s);
  void OnSystem(const TConnAMessage& m);
  void OnPacketMessage(const TConnAMessage& m);
  void OnAnswer(std::span<const uint8_t> payload);
  void Queue(const std::vector<uint8_t>& cmd) { conn_.AddCQCommand(cmd, kCQExpectAnswer); }
  void Queue(uint8_t opcode) { Queue(std::vector<uint8_t>{opcode}); }
  void Marker(int32_t m) { conn_.AddCQSysCommand(m); }
  void PopulateSettings();
  void PopulateCalibration();
  void Logged(const std::string& text);

  TFTDIConnA& conn_;
  THostPoster& poster_;
  THostScriptOptions opt_;
  bool ready_ = false;
  char mode_ = 0;
  uint32_t tunedKHz_ = 0;
  std::optional<TZK2_ANS_INFO> info_;
  std::optional<TDeviceCalibration> calibration_;
  bool calibrationApplied_ = false;
  std::vector<TConnAStatus> statuses_;
  std::vector<std::string> log_, debug_;
  std::vector<int32_t> markers_;
  int timeouts_ = 0;
  int reconnects_ = 0;
  std::map<int, uint64_t> packets_;
};

}  // namespace zk
