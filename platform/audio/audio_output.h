#pragma once
// The audio output device layer: a list of output devices (entry 0 is the
// system's default device, so settings can store an index) and, per device, one
// streaming ring buffer of 16-bit stereo PCM that the player fills as the device
// frees room. Backends: ALSA, a null device paced by a clock, and a WAV capture.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/clock.h"

namespace zk::audio {

// Results of the device calls: 0 is success.
enum AudioResult : int32_t {
  kAudioOk = 0,
  kAudioErrOpen = 1,        // the device could not be opened
  kAudioErrFormat = 2,      // the device refused the format or rate
  kAudioErrStart = 3,       // the device would not start playing
  kAudioErrWrite = 4,       // writing into the device failed
  kAudioErrNotPrepared = 5, // call needs a prepared device
};

struct AudioCaps {
  uint32_t minSecondaryRate = 8000;
  uint32_t maxSecondaryRate = 192000;
};

// Volume in hundredths of a decibel: 0 is full scale, -10000 is silent.
constexpr int32_t kVolumeFull = 0;
constexpr int32_t kVolumeSilent = -10000;
float volumeToGain(int32_t hundredthsDb);

// Scales interleaved 16-bit samples in place by a volume.
void applyVolume(int16_t* samples, size_t count, int32_t hundredthsDb);

// One output device. The public calls keep the bookkeeping (format, buffer
// size, volume); backends implement the protected hooks. Not thread-safe by
// itself: the player serialises every call under its own lock.
class AudioOutput {
 public:
  AudioOutput(std::string name, std::string id);
  virtual ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  const std::string& name() const { return name_; }
  // Backend-specific identity; empty for the default device.
  const std::string& id() const { return id_; }
  virtual AudioCaps caps() const { return AudioCaps{}; }

  // Opens the stream. A rate of 0 or above the maximum becomes the maximum, one
  // below the minimum becomes the minimum; bits are forced to 16 and channels
  // to 2. The ring holds latencyMs() x 4 of audio and starts filled with silence.
  int32_t prepare(uint32_t rate, uint32_t bits, uint32_t channels);
  // Stops and releases the stream.
  void unprepare();
  bool prepared() const { return prepared_; }
  int32_t play();
  // Bytes the device can take now without overwriting unplayed audio.
  uint32_t freeBytes();
  // Bytes written and not yet played (what the device still holds); the
  // player counts them into its queue depth.
  uint32_t unplayedBytes();
  int32_t write(const void* data, uint32_t size);

  void setVolume(int32_t hundredthsDb);
  int32_t volume() const { return volume_; }

  uint32_t sampleRate() const { return rate_; }
  uint32_t channels() const { return channels_; }
  uint32_t bitsPerSample() const { return bits_; }
  uint32_t sampleSize() const { return bits_ / 8 * channels_; }
  uint32_t bufferSize() const { return bufferSize_; }
  uint32_t latencyMs() const { return latencyMs_; }
  void setLatencyMs(uint32_t ms) { latencyMs_ = ms < 10 ? 10 : ms; }

 protected:
  virtual int32_t doOpen(uint32_t rate, uint32_t bufferBytes) = 0;
  virtual void doClose() = 0;
  virtual int32_t doStart() = 0;
  virtual uint32_t doFreeBytes() = 0;
  virtual uint32_t doUnplayedBytes();
  virtual int32_t doWrite(const uint8_t* data, uint32_t size) = 0;

 private:
  std::string name_;
  std::string id_;
  bool prepared_ = false;
  uint32_t rate_ = 0;
  uint32_t channels_ = 2;
  uint32_t bits_ = 16;
  uint32_t latencyMs_ = 100;
  uint32_t bufferSize_ = 0;
  int32_t volume_ = kVolumeFull;
  std::vector<int16_t> scratch_;
};

// A device that consumes audio at its rate by a clock (real or virtual), with an
// optional clock drift in ppm. On underrun it "plays" silence: the missing
// bytes are counted, never replayed from old data.
class NullAudioOutput : public AudioOutput {
 public:
  NullAudioOutput(std::string name, std::string id, Clock& clock, double driftPpm = 0.0,
                  AudioCaps caps = AudioCaps{8000, 192000});
  AudioCaps caps() const override { return caps_; }

  // Statistics, for tests and diagnosis.
  uint64_t bytesWritten() const { return written_; }
  uint64_t underrunBytes() const { return underrun_; }
  uint32_t queuedBytes();

 protected:
  int32_t doOpen(uint32_t rate, uint32_t bufferBytes) override;
  void doClose() override;
  int32_t doStart() override;
  uint32_t doFreeBytes() override;
  uint32_t doUnplayedBytes() override;
  int32_t doWrite(const uint8_t* data, uint32_t size) override;
  // Called with the silence that was played since the last write (bytes).
  virtual void onSilence(uint64_t bytes) {}
  virtual void onPlayed(const uint8_t* data, uint32_t size) {}

 private:
  void advance();
  Clock& clock_;
  double driftPpm_;
  AudioCaps caps_;
  uint32_t rate_ = 0;
  uint32_t buffer_ = 0;
  bool playing_ = false;
  int64_t lastUs_ = 0;
  double consumedFrac_ = 0;   // fractional frames carried between updates
  uint64_t queued_ = 0;
  uint64_t written_ = 0;
  uint64_t underrun_ = 0;
  uint64_t pendingSilence_ = 0;
};

// A null device that also captures what would be played into a 16-bit stereo
// WAV file, silence of underruns included.
class WavAudioOutput final : public NullAudioOutput {
 public:
  WavAudioOutput(std::string path, Clock& clock, double driftPpm = 0.0);
  ~WavAudioOutput() override;

 protected:
  int32_t doOpen(uint32_t rate, uint32_t bufferBytes) override;
  void doClose() override;
  void onSilence(uint64_t bytes) override;
  void onPlayed(const uint8_t* data, uint32_t size) override;

 private:
  void finish();
  std::string path_;
  std::FILE* file_ = nullptr;
  uint32_t rate_ = 0;
  uint64_t dataBytes_ = 0;
};

// The devices of one backend. Index 0 is always the default device.
class AudioDeviceList {
 public:
  void add(std::unique_ptr<AudioOutput> device) { devices_.push_back(std::move(device)); }
  int count() const { return static_cast<int>(devices_.size()); }
  // nullptr when the index names no device.
  AudioOutput* device(int index) const {
    return index >= 0 && index < count() ? devices_[static_cast<size_t>(index)].get() : nullptr;
  }

 private:
  std::vector<std::unique_ptr<AudioOutput>> devices_;
};

enum class AudioBackend { Auto, Alsa, Null, Wav };

struct AudioBackendChoice {
  AudioBackend backend = AudioBackend::Auto;
  std::string wavPath;   // for Wav
};

// Reads ZK_AUDIO_BACKEND: "alsa", "null", "wav:<path>"; anything else is Auto.
AudioBackendChoice audioBackendFromEnvironment();

struct AudioDevicesResult {
  std::unique_ptr<AudioDeviceList> devices;
  AudioBackend backend = AudioBackend::Null;
  // Set when the wanted backend was not available and the null one is used.
  std::string fallbackMessage;
};

// Lists the devices of the chosen backend. Auto and Alsa use ALSA when a sound
// device opens, and otherwise fall back to the null backend with a message.
AudioDevicesResult createAudioDevices(const AudioBackendChoice& choice, Clock& clock = systemClock());

// ALSA: true when the default PCM device can be opened for playback.
bool alsaAvailable();
// ALSA device list: "default" first, then the playback PCMs the system names.
std::unique_ptr<AudioDeviceList> createAlsaDevices();

}  // namespace zk::audio
