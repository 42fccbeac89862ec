#pragma once
// The audio output player. The play audio leaves the engine 100 times a second
// as float32 stereo on the receiver's clock; the sound card runs on its own.
// TDSRawAudioB resamples each block to the device rate with a ratio it nudges
// so that the audio buffered between the two neither runs dry nor piles up,
// converts it to 16-bit PCM, queues it in chunks, and its own thread
// ("DSRawAudio") moves queued audio into the device as the device frees room.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/worker_wait.h"
#include "dsp/audio_decoder.h"
#include "platform/audio/audio_output.h"

namespace zk {

// A byte-rate meter: bytes per ms since the last clear, smoothed.
struct TMeasurePacket {
  int64_t ByteCount = 0;
  int64_t ByteCountPrev = 0;
  bool BCovf = false;        // the count wrapped
  int64_t FirstEntry = 0;    // ms on the monotonic clock
  int64_t LastEntry = 0;
  bool Started = false;      // FirstEntry is set
  double k = 0.8;
  double kPrev = 0.0;
  bool kovf = false;         // set by the first rate update after a clear
  double Rate = 0.0;         // bytes per ms
  int32_t ClearID = 0;       // reset code waiting to be reported

  void Clear();
  void Add(int64_t n, int64_t nowMs);
};

// One output device, over the platform's audio layer.
class TDSDevice {
 public:
  explicit TDSDevice(audio::AudioOutput& out);
  ~TDSDevice();
  TDSDevice(const TDSDevice&) = delete;
  TDSDevice& operator=(const TDSDevice&) = delete;

  // 0 or the failing result of the device layer.
  int32_t Prepare(uint32_t rate, uint32_t bits, uint32_t channels);
  void Unprepare();
  int32_t Play();
  uint32_t FreeSpace();
  uint32_t Unplayed();
  int32_t Write(const void* data, uint32_t size);

  bool Prepared() const { return out_.prepared(); }
  uint32_t Channels() const { return out_.channels(); }
  uint32_t SampleRate() const { return out_.sampleRate(); }
  uint32_t BitsPerSample() const { return out_.bitsPerSample(); }
  uint32_t SampleSize() const { return out_.sampleSize(); }
  uint32_t BufferSize() const { return out_.bufferSize(); }
  audio::AudioCaps DevCaps() const { return out_.caps(); }
  // Reads 0 while the device has no stream.
  int32_t Volume() const { return Prepared() ? out_.volume() : 0; }
  void setVolume(int32_t hundredthsDb) { out_.setVolume(hundredthsDb); }
  const std::string& Name() const { return out_.name(); }
  audio::AudioOutput& output() { return out_; }

 private:
  audio::AudioOutput& out_;
};

// The output devices; entry 0 is the default device.
class TDSDevices {
 public:
  explicit TDSDevices(std::unique_ptr<audio::AudioDeviceList> list = nullptr);
  ~TDSDevices();
  TDSDevices(const TDSDevices&) = delete;
  TDSDevices& operator=(const TDSDevices&) = delete;
  void Add(std::unique_ptr<audio::AudioOutput> out);
  // nullptr out of range.
  TDSDevice* GetDevice(int index) const;
  int Count() const { return static_cast<int>(devices_.size()); }

 private:
  std::unique_ptr<audio::AudioDeviceList> list_;
  std::vector<std::unique_ptr<TDSDevice>> devices_;
};

class TDSRawAudioB {
 public:
  static constexpr int32_t kChunkSize = 9600;
  static constexpr int kKeptChunks = 10;
  static constexpr int64_t kMuteMs = 3000;
  static constexpr int32_t kNoDeviceSleepMs = 200;
  // Audio buffered between the engine and the loudspeaker (queued chunks plus
  // what the device still holds): the rate control aims at the target, and
  // beyond the maximum the oldest queued audio is dropped back to the target.
  static constexpr int32_t kTargetDepthMs = 150;
  static constexpr int32_t kMaxDepthMs = 1000;
  // The depth error is turned into a rate (bytes per ms) that would clear it
  // over this time.
  static constexpr int32_t kDepthHorizonMs = 10000;

  // Result bits of one output tick.
  static constexpr int32_t kResNoDevice = 255;
  static constexpr int32_t kResDeviceFull = 1;
  static constexpr int32_t kResWriteError = 2;
  static constexpr int32_t kResCountWrapped = 16;
  static constexpr int32_t kResFirstRate = 32;
  static constexpr int32_t kResReset = 64;  // with the reset code shifted left by 8

  // Chunk states.
  static constexpr int32_t kFree = 0;
  static constexpr int32_t kQueued = 2;
  static constexpr int32_t kHanded = 4;

  // Devices from the backend the environment names (ALSA, or the null output
  // when there is no sound card).
  explicit TDSRawAudioB(Clock& clock = systemClock());
  // startThread false: nobody runs the output passes but the caller (RunPass),
  // so that tests can interleave blocks and passes exactly in virtual time.
  TDSRawAudioB(Clock& clock, audio::AudioDevicesResult devices, bool startThread = true);
  ~TDSRawAudioB();
  TDSRawAudioB(const TDSRawAudioB&) = delete;
  TDSRawAudioB& operator=(const TDSRawAudioB&) = delete;

  // Stops the thread and waits for it; prompt also while it sleeps.
  void Terminate();

  // One block of float32 stereo from the connection thread.
  void WriteData(const void* rawData, int32_t rawDataSize, bool doPlay);
  // Copies the player's own buffer with dst's Dest into dst (connection thread).
  void CopyBuffer(TDataBuffer* dst);

  void setActive(bool on);
  bool Active() const { return active_.load(); }
  // An index that names no device falls back to the default device (reported
  // once as a status text); a negative index chooses no device.
  void setDeviceNumber(int32_t index);
  int32_t DeviceNumber() const;
  void setOutSampleRate(uint32_t rate);
  uint32_t OutSampleRate() const { return outSampleRate_.load(); }
  void setVolume(int32_t hundredthsDb);
  int32_t Volume() const;
  // Blocks written within 3000 ms after this time (monotonic clock, ms) are dropped.
  void setMuteStart(int64_t clockMs);
  void muteNow() { setMuteStart(clock_.nowMs()); }
  // Set by the connection before each block: the block's frames x 100. While
  // it is 0 the player takes that from each block itself.
  void setInSampleRate(uint32_t rate) { inSampleRate_.store(rate); }
  uint32_t InSampleRate() const { return inSampleRate_.load(); }

  // Statistics.
  uint32_t BufferCount();
  uint32_t GetBufferSize(int32_t state);
  double WriteRate() const { return writeRate_.load(); }
  double ReadRate() const { return readRate_.load(); }
  float Stretch() const { return stretch_.load(); }
  int32_t SleepLatency() const { return sleepLatency_.load(); }
  double StretchSR() const { return stretchFactor_.load(); }
  int32_t DoOutputRes() const { return doOutputRes_.load(); }
  TMeasurePacket BytesIn();
  TMeasurePacket BytesOut();
  // Queued audio dropped because the queue grew beyond kMaxDepthMs.
  uint64_t DroppedBytes() const { return dropped_.load(); }
  // Queued chunk bytes plus what the device still holds, in bytes of the device format.
  uint32_t QueueDepthBytes();

  TDSDevice* GetDevice(int index) const { return devices_.GetDevice(index); }
  int DeviceCount() const { return devices_.Count(); }

  // Called on the player's thread after a pass whose result is not 0.
  void setOnStatusAsync(std::function<void(int32_t)> f);
  // Messages for the shell (backend fallback, device fallback, a start that
  // failed); each is handed out once.
  std::vector<std::string> takeStatusTexts();

  // One pass of the output thread: the tick on the current device; returns the
  // time to sleep in ms.
  int32_t RunPass();
  // For tests that follow the thread in virtual time.
  uint64_t passCount() const { return passes_.load(); }
  // Virtual time the thread's current sleep ends (now while it is not asleep),
  // and whether it sits in that sleep: taken from the wait itself, so a test
  // that advances the clock after settled() cannot find a deadline the thread
  // has not set yet.
  int64_t nextWakeMs() const { return wait_.Deadline(); }
  bool settled() const { return wait_.Settled(); }

 private:
  struct Chunk {
    std::vector<uint8_t> data;
    int32_t state = kFree;
    int64_t tick = 0;
  };

  void execute();
  TDSDevice* currentDevice() const;  // under fcs_
  void resetChunks(int32_t code);     // under fcs_
  void queue(const uint8_t* data, uint32_t size);  // under fcs_
  // Moves up to n queued bytes, oldest first, into out (or drops them when out is null).
  uint32_t takeQueued(uint8_t* out, uint32_t n);  // under fcs_
  void recycle();                                 // under fcs_
  uint32_t queuedBytes() const;                   // under fcs_
  uint32_t bytesForMs(const TDSDevice& d, int32_t ms) const;
  int32_t tick(TDSDevice* d);                     // under fcs_
  void startDevice(TDSDevice* d, int32_t code);   // under fcs_
  void status(std::string text);

  Clock& clock_;
  mutable std::mutex fcs_;
  TDSDevices devices_;
  std::vector<Chunk> buffers_;
  int32_t deviceNumber_ = -1;
  int32_t requestedDevice_ = -1;
  std::atomic<bool> active_{false};
  std::atomic<uint32_t> inSampleRate_{0};
  std::atomic<uint32_t> outSampleRate_{0};
  std::atomic<float> stretch_{0.0f};
  float stretchK_ = 0.999f;
  int32_t volume_ = audio::kVolumeFull;
  std::optional<int64_t> muteStart_;
  std::atomic<int32_t> sleepLatency_{20};
  TMeasurePacket bytesIn_, bytesOut_;
  std::atomic<double> writeRate_{0.0}, readRate_{0.0};
  std::vector<uint8_t> convBufIn_;
  bool priming_ = true;  // holding output back until the queue reaches the target depth
  std::atomic<uint64_t> dropped_{0};
  std::atomic<int32_t> doOutputRes_{0};

  // Used only by the thread that calls WriteData and CopyBuffer.
  TAudioDecoder dspsrc_;
  TSRCStream ausrc0_{TSRCStream::kVariableRatio};
  std::atomic<double> stretchFactor_{1.0};

  std::mutex statusMutex_;
  std::vector<std::string> statusTexts_;
  std::function<void(int32_t)> onStatus_;  // under statusMutex_

  TWorkerWait wait_{clock_};
  std::atomic<uint64_t> passes_{0};
  std::thread thread_;
};

}  // namespace zk
