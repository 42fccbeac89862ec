/*
 * Implements the device bookkeeping that every backend shares, and two clock-paced backends.
 * prepare clamps the rate, fixes 16-bit stereo, sizes the ring and opens the backend; until it
 * succeeds, the other calls do nothing or fail. Volume is applied to a private copy before
 * doWrite. The null device drains its queue by elapsed clock time and treats any shortfall as
 * silence. The WAV device also writes that stream to a file whose header is rewritten on close.
 * The factory falls back to null when ALSA cannot open.
 */
#include "platform/audio/audio_output.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/wav_file.h"

namespace zk::audio {

// Converts hundredths of a decibel to a linear factor, 10^(dB/20): -600 is -6 dB and gives about
// 0.501, and -2000 gives 0.1. Since the result never exceeds 1, scaled samples cannot overflow.
float volumeToGain(int32_t hundredthsDb) {
  if (hundredthsDb >= 0) return 1.0f;
  if (hundredthsDb <= kVolumeSilent) return 0.0f;
  return static_cast<float>(std::pow(10.0, hundredthsDb / 100.0 / 20.0));
}

void applyVolume(int16_t* samples, size_t count, int32_t hundredthsDb) {
  if (hundredthsDb >= 0) return;
  const float g = volumeToGain(hundredthsDb);
  for (size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(std::lrintf(samples[i] * g));
}

AudioOutput::AudioOutput(std::string name, std::string id) : name_(std::move(name)), id_(std::move(id)) {}

AudioOutput::~AudioOutput() = default;

int32_t AudioOutput::prepare(uint32_t rate, uint32_t /*bits*/, uint32_t /*channels*/) {
  if (prepared_) unprepare();
  const AudioCaps c = caps();
  // With the default caps, a rate of 0 becomes 192000 and 4000 becomes 8000. The integer steps
  // truncate: at 44100 Hz, rate*4/1000 is 176, which gives a 70400-byte ring.
  if (rate == 0 || rate > c.maxSecondaryRate) rate = c.maxSecondaryRate;
  if (rate < c.minSecondaryRate) rate = c.minSecondaryRate;
  bits_ = 16;
  channels_ = 2;
  rate_ = rate;
  // The ring holds four times the latency: 400 ms at the default 100 ms,
  // 76800 bytes at 48 kHz.
  bufferSize_ = latencyMs_ * (rate * sampleSize() / 1000) * sampleSize();
  const int32_t r = doOpen(rate, bufferSize_);
  // Closing after a failed open releases whatever the backend opened part of, and prepared_ stays
  // false.
  if (r != kAudioOk) {
    doClose();
    return r;
  }
  prepared_ = true;
  return kAudioOk;
}

void AudioOutput::unprepare() {
  if (prepared_) doClose();
  prepared_ = false;
}

int32_t AudioOutput::play() {
  if (!prepared_) return kAudioOk;  // nothing to play: not a failure
  return doStart();
}

uint32_t AudioOutput::freeBytes() {
  if (!prepared_) return 0;
  return doFreeBytes();
}

uint32_t AudioOutput::unplayedBytes() {
  if (!prepared_) return 0;
  return doUnplayedBytes();
}

// Works out the default as ring size minus free room, never below zero.
uint32_t AudioOutput::doUnplayedBytes() {
  const uint32_t f = doFreeBytes();
  return f >= bufferSize_ ? 0 : bufferSize_ - f;
}

int32_t AudioOutput::write(const void* data, uint32_t size) {
  if (!prepared_) return kAudioErrNotPrepared;
  if (size == 0) return kAudioOk;
  if (volume_ >= 0) return doWrite(static_cast<const uint8_t*>(data), size);
  // Volume is applied on a copy: the caller's chunk stays as queued.
  scratch_.resize(size / 2);
  std::memcpy(scratch_.data(), data, scratch_.size() * 2);
  applyVolume(scratch_.data(), scratch_.size(), volume_);
  return doWrite(reinterpret_cast<const uint8_t*>(scratch_.data()), static_cast<uint32_t>(scratch_.size() * 2));
}

// Positive values clamp to full scale, so the gain never rises above 1.
void AudioOutput::setVolume(int32_t hundredthsDb) {
  volume_ = std::clamp(hundredthsDb, kVolumeSilent, kVolumeFull);
}

// ---------------------------------------------------------------- null device

NullAudioOutput::NullAudioOutput(std::string name, std::string id, Clock& clock, double driftPpm, AudioCaps caps)
    : AudioOutput(std::move(name), std::move(id)), clock_(clock), driftPpm_(driftPpm), caps_(caps) {}

// Resets the pacing state but keeps written_ and underrun_, so the statistics add up across opens.
int32_t NullAudioOutput::doOpen(uint32_t rate, uint32_t bufferBytes) {
  rate_ = rate;
  buffer_ = bufferBytes;
  playing_ = false;
  queued_ = 0;
  consumedFrac_ = 0;
  pendingSilence_ = 0;
  return kAudioOk;
}

void NullAudioOutput::doClose() { playing_ = false; }

int32_t NullAudioOutput::doStart() {
  playing_ = true;
  lastUs_ = clock_.nowUs();
  return kAudioOk;
}

// Consumes frames for the elapsed time and carries the fraction over. At 22050 Hz, 1000 µs is
// 22.05 frames: 22 are taken (88 bytes) and 0.05 carries, so every 20th update takes one more
// frame.
void NullAudioOutput::advance() {
  if (!playing_) return;
  const int64_t now = clock_.nowUs();
  const int64_t dt = now - lastUs_;
  // When the clock has not moved or has gone back, lastUs_ is kept, so nothing is consumed until
  // the clock passes it again.
  if (dt <= 0) return;
  lastUs_ = now;
  const double frames = static_cast<double>(dt) * rate_ * (1.0 + driftPpm_ * 1e-6) / 1e6 + consumedFrac_;
  const auto whole = static_cast<uint64_t>(frames);
  consumedFrac_ = frames - static_cast<double>(whole);
  const uint64_t bytes = whole * 4;
  if (bytes <= queued_) {
    queued_ -= bytes;
  } else {
    const uint64_t gap = bytes - queued_;
    queued_ = 0;
    // Only a device that had audio and ran dry counts as an underrun; the
    // ring of a freshly started device is silence by design.
    if (written_ > 0) underrun_ += gap;
    pendingSilence_ += gap;
  }
}

uint32_t NullAudioOutput::queuedBytes() {
  advance();
  return static_cast<uint32_t>(queued_);
}

uint32_t NullAudioOutput::doFreeBytes() {
  advance();
  return queued_ >= buffer_ ? 0 : static_cast<uint32_t>(buffer_ - queued_);
}

uint32_t NullAudioOutput::doUnplayedBytes() { return queuedBytes(); }

int32_t NullAudioOutput::doWrite(const uint8_t* data, uint32_t size) {
  advance();
  // Silence is reported only after the first real audio; the silence before it is discarded.
  if (pendingSilence_ > 0 && written_ > 0) onSilence(pendingSilence_);
  pendingSilence_ = 0;
  const uint64_t room = queued_ >= buffer_ ? 0 : buffer_ - queued_;
  // A write larger than the room overwrites audio not yet played, as a ring
  // would; the caller asks freeBytes() first, so this only guards misuse.
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(size, room));
  queued_ += n;
  written_ += n;
  onPlayed(data, n);
  return kAudioOk;
}

// ----------------------------------------------------------------- WAV capture

WavAudioOutput::WavAudioOutput(std::string path, Clock& clock, double driftPpm)
    : NullAudioOutput("WAV capture", "wav:" + path, clock, driftPpm), path_(std::move(path)) {}

WavAudioOutput::~WavAudioOutput() { finish(); }

namespace {
// Rewrites the header at the start of the file, then seeks back to the end so later writes append.
void writeWavHeader(std::FILE* f, uint32_t rate, uint64_t dataBytes) {
  const std::vector<uint8_t> h = wavHeader(WavFormat::Int16, 2, rate, dataBytes);
  std::fseek(f, 0, SEEK_SET);
  std::fwrite(h.data(), 1, h.size(), f);
  std::fseek(f, 0, SEEK_END);
}
}  // namespace

// Writes a header with a length of zero, which finish replaces with the real length.
int32_t WavAudioOutput::doOpen(uint32_t rate, uint32_t bufferBytes) {
  finish();
  file_ = std::fopen(path_.c_str(), "wb");
  if (!file_) return kAudioErrOpen;
  rate_ = rate;
  dataBytes_ = 0;
  writeWavHeader(file_, rate_, 0);
  return NullAudioOutput::doOpen(rate, bufferBytes);
}

void WavAudioOutput::doClose() {
  NullAudioOutput::doClose();
  finish();
}

// Safe to call twice: both doClose and the destructor call it, and the null file check ends the
// second call.
void WavAudioOutput::finish() {
  if (!file_) return;
  writeWavHeader(file_, rate_, dataBytes_);
  std::fclose(file_);
  file_ = nullptr;
}

void WavAudioOutput::onSilence(uint64_t bytes) {
  if (!file_) return;
  static const uint8_t zeros[4096] = {};
  while (bytes > 0) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(bytes, sizeof zeros));
    std::fwrite(zeros, 1, n, file_);
    dataBytes_ += n;
    bytes -= n;
  }
}

void WavAudioOutput::onPlayed(const uint8_t* data, uint32_t size) {
  if (!file_ || size == 0) return;
  std::fwrite(data, 1, size, file_);
  dataBytes_ += size;
}

// -------------------------------------------------------------------- factory

AudioBackendChoice audioBackendFromEnvironment() {
  // "wav:" with no path, or any unknown value, leaves the choice at Auto; "wav:out.wav" picks the
  // path "out.wav".
  AudioBackendChoice c;
  const char* v = std::getenv("ZK_AUDIO_BACKEND");
  if (!v) return c;
  const std::string s(v);
  if (s == "alsa") c.backend = AudioBackend::Alsa;
  else if (s == "null") c.backend = AudioBackend::Null;
  else if (s.rfind("wav:", 0) == 0 && s.size() > 4) {
    c.backend = AudioBackend::Wav;
    c.wavPath = s.substr(4);
  }
  return c;
}

namespace {
std::unique_ptr<AudioDeviceList> nullDevices(Clock& clock) {
  auto list = std::make_unique<AudioDeviceList>();
  list->add(std::make_unique<NullAudioOutput>("Null output", "", clock));
  return list;
}
}  // namespace

// Only Auto and Alsa probe ALSA. Null and Wav are built directly with one device each, and any
// ALSA failure gives a single null device together with a message.
AudioDevicesResult createAudioDevices(const AudioBackendChoice& choice, Clock& clock) {
  AudioDevicesResult r;
  switch (choice.backend) {
    case AudioBackend::Null:
      r.devices = nullDevices(clock);
      r.backend = AudioBackend::Null;
      return r;
    case AudioBackend::Wav: {
      r.devices = std::make_unique<AudioDeviceList>();
      r.devices->add(std::make_unique<WavAudioOutput>(choice.wavPath, clock));
      r.backend = AudioBackend::Wav;
      return r;
    }
    case AudioBackend::Auto:
    case AudioBackend::Alsa:
      if (alsaAvailable()) {
        r.devices = createAlsaDevices();
        r.backend = AudioBackend::Alsa;
        return r;
      }
      r.devices = nullDevices(clock);
      r.backend = AudioBackend::Null;
      r.fallbackMessage = "No sound device could be opened: audio is not played (null output)";
      return r;
  }
  return r;
}

}  // namespace zk::audio
