// The real Linux backend. ALSA prints its own errors to stderr unless a handler
// is set; with no sound card that is a screenful per open, so it is silenced.
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <mutex>

#include "platform/audio/audio_output.h"

namespace zk::audio {
namespace {

void quietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsa() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(&quietAlsaErrors); });
}

class AlsaAudioOutput final : public AudioOutput {
 public:
  AlsaAudioOutput(std::string name, std::string pcm) : AudioOutput(std::move(name), pcm), pcm_(std::move(pcm)) {}
  ~AlsaAudioOutput() override { doClose(); }

  AudioCaps caps() const override { return AudioCaps{8000, 192000}; }

 protected:
  int32_t doOpen(uint32_t rate, uint32_t bufferBytes) override {
    silenceAlsa();
    const std::string dev = pcm_.empty() ? "default" : pcm_;
    if (snd_pcm_open(&h_, dev.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
      h_ = nullptr;
      return kAudioErrOpen;
    }
    const unsigned latencyUs = static_cast<unsigned>(uint64_t(bufferBytes) / 4 * 1000000ull / rate);
    if (snd_pcm_set_params(h_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2, rate, 1, latencyUs) < 0)
      return kAudioErrFormat;
    snd_pcm_uframes_t buf = 0, period = 0;
    if (snd_pcm_get_params(h_, &buf, &period) == 0) frames_ = buf;
    // snd_pcm_set_params starts the stream only once the ring is full; the
    // player keeps far less than that queued, so start with the first write.
    snd_pcm_sw_params_t* sw = nullptr;
    if (snd_pcm_sw_params_malloc(&sw) == 0) {
      if (snd_pcm_sw_params_current(h_, sw) == 0 && snd_pcm_sw_params_set_start_threshold(h_, sw, 1) == 0)
        snd_pcm_sw_params(h_, sw);
      snd_pcm_sw_params_free(sw);
    }
    return kAudioOk;
  }

  void doClose() override {
    if (h_) {
      snd_pcm_drop(h_);
      snd_pcm_close(h_);
      h_ = nullptr;
    }
  }

  int32_t doStart() override {
    if (!h_) return kAudioErrStart;
    // Start with silence so the stream runs even before the first audio.
    snd_pcm_prepare(h_);
    return kAudioOk;
  }

  uint32_t doFreeBytes() override {
    if (!h_) return 0;
    snd_pcm_sframes_t avail = snd_pcm_avail_update(h_);
    if (avail < 0) {
      // Underrun: ALSA stops the stream; recover and go on (the gap was silence).
      if (snd_pcm_recover(h_, static_cast<int>(avail), 1) < 0) return 0;
      avail = snd_pcm_avail_update(h_);
      if (avail < 0) return 0;
    }
    return static_cast<uint32_t>(avail) * 4;
  }

  uint32_t doUnplayedBytes() override {
    if (!h_) return 0;
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(h_, &delay) < 0 || delay < 0) return 0;
    return static_cast<uint32_t>(delay) * 4;
  }

  int32_t doWrite(const uint8_t* data, uint32_t size) override {
    if (!h_) return kAudioErrWrite;
    snd_pcm_uframes_t frames = size / 4;
    while (frames > 0) {
      snd_pcm_sframes_t n = snd_pcm_writei(h_, data, frames);
      if (n == -EAGAIN) return kAudioOk;  // device full: the rest is dropped, never blocks the player
      if (n < 0) {
        if (snd_pcm_recover(h_, static_cast<int>(n), 1) < 0) return kAudioErrWrite;
        continue;
      }
      frames -= static_cast<snd_pcm_uframes_t>(n);
      data += n * 4;
    }
    return kAudioOk;
  }

 private:
  std::string pcm_;
  snd_pcm_t* h_ = nullptr;
  snd_pcm_uframes_t frames_ = 0;
};

}  // namespace

bool alsaAvailable() {
  silenceAlsa();
  snd_pcm_t* h = nullptr;
  if (snd_pcm_open(&h, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return false;
  snd_pcm_close(h);
  return true;
}

std::unique_ptr<AudioDeviceList> createAlsaDevices() {
  silenceAlsa();
  auto list = std::make_unique<AudioDeviceList>();
  list->add(std::make_unique<AlsaAudioOutput>("Default device", ""));
  void** hints = nullptr;
  if (snd_device_name_hint(-1, "pcm", &hints) == 0 && hints) {
    for (void** h = hints; *h; ++h) {
      char* name = snd_device_name_get_hint(*h, "NAME");
      char* desc = snd_device_name_get_hint(*h, "DESC");
      char* ioid = snd_device_name_get_hint(*h, "IOID");
      const bool output = !ioid || std::strcmp(ioid, "Output") == 0;
      if (name && output && std::strcmp(name, "default") != 0 && std::strcmp(name, "null") != 0) {
        std::string label = desc ? desc : name;
        std::replace(label.begin(), label.end(), '\n', ' ');
        list->add(std::make_unique<AlsaAudioOutput>(label, name));
      }
      free(name);
      free(desc);
      free(ioid);
    }
    snd_device_name_free_hint(hints);
  }
  return list;
}

}  // namespace zk::audio
