#pragma once
// The whole receiver chain run headless: the simulated receiver on its
// simulated USB bus, the receiver connection with its DSP engine, the host
// script playing the main window, the audio player on a null or WAV-file
// device, and any number of view listeners that request DSP buffers. Runs in
// virtual time (a manual clock stepped 10 ms at a time, as fast as the
// machine allows) or in real time.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "dsp/audio_player.h"
#include "link/receiver_connection.h"
#include "link/receiver_audio_output.h"
#include "link/host_script.h"
#include "sim/receiver_backend.h"

namespace zk {

struct THostChainOptions {
  THostScriptOptions Script;
  bool VirtualTime = true;
  // Where the played audio goes: empty for a null device, else a WAV file.
  std::string WavPath;
  // The player is switched on once the device is ready (the play button).
  bool PlayAudio = true;
  uint32_t AudioRate = 48000;
  // The simulated receiver; its clock is the chain's.
  sim::DeviceModelConfig Device;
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
  void AddView(ListenerHandle h, const TDestBufferSet& buffers, const TDestBufferSet& stats, ViewHandler handler);
  // Starts the connection thread and the host (which connects).
  void Start();
  // Runs the chain for ms of its clock, handling messages every 10 ms.
  void RunFor(int64_t ms);
  // Stops the threads (connection and queue first, then the player).
  void Stop();

  Clock& clock() { return *clock_; }
  int64_t ElapsedMs() const;
  TFTDIConnA& Conn() { return *conn_; }
  THostScript& Script() { return *script_; }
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
  std::unique_ptr<THostScript> script_;
  struct View {
    ListenerHandle Handle;
    ViewHandler Handler;
  };
  std::vector<View> views_;
  int64_t nextPassMs_ = 0;
  bool stopped_ = false;
};

}  // namespace zk
