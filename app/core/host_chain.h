#pragma once
// The main window's logic run headless: THostShell wires the shell core to a
// receiver connection with no widgets (empty view slots, a message form that
// closes by its count-down), and THostChain runs the whole receiver chain
// with it: the simulated receiver on its simulated USB bus, the connection
// with its DSP engine, the audio player on a null or WAV-file device, and any
// number of view listeners that request DSP buffers. Runs in virtual time (a
// manual clock stepped 10 ms at a time, as fast as the machine allows) or in
// real time. Every date-time the chain stamps follows that clock too.
// Tests and the chain tool drive the link with it.
//
// Threads: the connection posts into a THostPoster; the host's own thread
// (the one that plays the GUI thread) calls Pump, which hands every queued
// message to the core and releases it once.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/main_form_core.h"
#include "core/clock.h"
#include "core/datetime.h"
#include "core/gui_invoker.h"
#include "data/gps/gps_collector.h"
#include "data/rds/rds_collector.h"
#include "dsp/audio_player.h"
#include "link/host_poster.h"
#include "link/receiver_audio_output.h"
#include "link/receiver_connection.h"
#include "sim/receiver_backend.h"

namespace zk {

enum class THostInput : uint8_t { Antenna, Mpx };

struct THostShellOptions {
  uint32_t FreqKHz = 98500;
  THostInput Input = THostInput::Antenna;
  // Settings the main window applies at start.
  TDeemphasis Deemphasis = dmph50;
  TIFBandwidth IFBandwidth = ifbw100;
  int32_t LoudnessPeriod = 10;
  float MPXInputLevel = 4.0f;  // the MPX input level setting (dB); 4 gives MPX_Input_REFK 1
  // Software RDS: unset follows the main window (off on the antenna input,
  // on for the MPX input and in replay mode).
  std::optional<bool> ProcessRDS;
  // The device is to stay in (or go to) its boot loader.
  bool StayInBootLoader = false;
  // Where the shell's fan-outs, broadcasts and commands for the views go (a
  // host of real views); none: the view slots are empty.
  app::IShellViews* Views = nullptr;
  // The wall clock of the shell and its collectors; none: the local time.
  // THostChain sets its own.
  std::function<DateTime()> Now;
};

class THostShell {
 public:
  static constexpr ListenerHandle kMainWindow = 1;

  // db: where the logs go (none: nothing is stored); player: the audio player
  // the core switches (none: no audio).
  THostShell(TFTDIConnA& conn, THostPoster& poster, Clock& clock, THostShellOptions options = {},
             TDSRawAudioB* player = nullptr, db::ICustomDataBaseModule* db = nullptr);
  ~THostShell();
  THostShell(const THostShell&) = delete;
  THostShell& operator=(const THostShell&) = delete;

  // Listeners (set before Start), each called on the host's thread.
  std::function<void(const std::string&)> OnLog;    // the system log
  std::function<void(const std::string&)> OnDebug;  // the connection's debug texts
  std::function<void(TConnAStatus)> OnStatus;
  std::function<void(const TRDSGroup&, bool software)> OnRdsGroup;
  std::function<void(const TZK2_RSQ&)> OnRsq;          // records the tuner strip is given
  std::function<void(const TConnAMessage&)> OnPacket;  // every packet, before the core's reaction
  std::function<void()> OnReady;                       // the device became ready

  // Registers as the main window, applies the settings and connects.
  void Start();
  // Hands everything queued for the main window to the core, releases it,
  // and runs the core's due timers; the count handled.
  size_t Pump();

  // Device control, as the main window does it.
  void Tune(uint32_t kHz);
  void SelectInput(THostInput input);
  void ResetDevice();
  // Recording and replay, as the tuner strip's buttons with the file already
  // chosen: start (to or from file) or stop. A replay uses every part.
  void ToggleRecording(const std::string& file);
  void ToggleReplay(const std::string& file);
  // Starts the playback of a replay (the strip's play button); false without one.
  bool PlayReplay(bool throttle = true);

  app::TMainFormCore& Core() { return *core_; }
  rds::TRDSDataCollector& RDSC() { return rdsc_; }
  TGPSDataCollector& GPSC() { return gpsc_; }

  // --- what the host has seen ---
  bool Ready() const { return core_->GetAppReady(); }
  char Mode() const { return static_cast<char>(core_->_TANS_INFO.Mode); }
  uint32_t TunedKHz() const { return static_cast<uint32_t>(core_->_AppConfig.TUNER_LastFreq) * 10; }
  const std::vector<TConnAStatus>& Statuses() const { return statuses_; }
  const std::vector<std::string>& Log() const { return log_; }
  const std::vector<std::string>& DebugTexts() const { return debug_; }
  const std::vector<int32_t>& Markers() const { return markers_; }  // reached, in order
  int CommandTimeouts() const { return timeouts_; }
  uint64_t Packets(int type) const;
  int Reconnects() const { return reconnects_; }

 private:
  class Ports;
  void Logged(const std::string& text);
  void Observe(const TConnAMessage& m);
  void ApplyRdsChoice();

  TFTDIConnA& conn_;
  THostPoster& poster_;
  THostShellOptions opt_;
  rds::TRDSDataCollector rdsc_;
  TGPSDataCollector gpsc_;
  QueuedInvoker invoker_;  // the replay reader's calls for this thread
  std::unique_ptr<Ports> ports_;
  std::unique_ptr<app::TMainFormCore> core_;
  bool wasReady_ = false;
  std::vector<TConnAStatus> statuses_;
  std::vector<std::string> log_, debug_;
  std::vector<int32_t> markers_;
  int timeouts_ = 0;
  int reconnects_ = 0;
  std::map<int, uint64_t> packets_;
};

struct THostChainOptions {
  THostShellOptions Shell;
  bool VirtualTime = true;
  // Where the played audio goes: empty for a null device, else a WAV file.
  std::string WavPath;
  // The player is switched on once the device is ready (the play button).
  bool PlayAudio = true;
  uint32_t AudioRate = 48000;
  // The simulated receiver; its clock is the chain's.
  sim::DeviceModelConfig Device;
  // Where the shell writes its logs (none: nothing is stored).
  db::ICustomDataBaseModule* Database = nullptr;
  // The date-time when the chain is made; 0: the local time then. The
  // chain's date-times (the connection's arrival stamps, its messages', the
  // shell's and its collectors', in place of Shell.Now) run on from it with
  // the chain's clock, so that virtual time never mixes with the wall clock.
  DateTime StartDateTime = 0;
};

class THostChain {
 public:
  using ViewHandler = std::function<void(const TConnAMessage&)>;

  explicit THostChain(THostChainOptions options);
  ~THostChain();
  THostChain(const THostChain&) = delete;
  THostChain& operator=(const THostChain&) = delete;

  // A window that requests DSP buffers (with samples) and headers; its
  // handler sees every sub-id 1 and 2 message it receives.
  void AddView(ListenerHandle h, const TDestBufferSet& buffers, const TDestBufferSet& stats,
               ViewHandler handler);
  // A window that listens as spec says (connection states, system messages,
  // a packet type, a custom sub-id) and asks for the given buffers at once;
  // its handler sees every message it receives, before the record is released.
  void AddView(ListenerHandle h, const app::TListenSpec& spec, const TDestBufferSet& buffers,
               const TDestBufferSet& stats, ViewHandler handler);
  // The window is gone: nothing more is posted or requested for it.
  void RemoveView(ListenerHandle h);
  // Starts the connection thread and the host (which connects).
  void Start();
  // Runs the chain for ms of its clock, handling messages every 10 ms.
  void RunFor(int64_t ms);
  // Stops the threads (connection and queue first, then the player).
  void Stop();

  Clock& clock() { return *clock_; }
  int64_t ElapsedMs() const;
  // The chain's date-time now: StartDateTime and the chain clock's time since.
  DateTime NowDateTime() const;
  TFTDIConnA& Conn() { return *conn_; }
  THostShell& Shell() { return *shell_; }
  TDSRawAudioB& Player() { return *player_; }
  THostPoster& Poster() { return poster_; }
  sim::DeviceModel& Device() { return *backend_.device; }
  // The receiver drops off the simulated bus, or comes back powered up afresh.
  bool Unplug();
  bool Replug();
  // Bytes of silence the audio device had to play because nothing was queued.
  uint64_t UnderrunBytes() const;
  uint64_t PlayedBytes() const;

 private:
  void Step(int64_t ms);
  void PumpViews();

  THostChainOptions opt_;
  std::unique_ptr<ManualClock> manual_;
  Clock* clock_ = nullptr;
  int64_t startMs_ = 0;
  sim::Backend backend_;
  THostPoster poster_;
  std::unique_ptr<TDSRawAudioB> player_;
  std::unique_ptr<TDSRawAudioBOutput> audio_;
  std::unique_ptr<TFTDIConnA> conn_;
  std::unique_ptr<THostShell> shell_;
  struct View {
    ListenerHandle Handle;
    ViewHandler Handler;
  };
  std::vector<View> views_;
  int64_t nextPassMs_ = 0;
  bool stopped_ = false;
};

}  // namespace zk
