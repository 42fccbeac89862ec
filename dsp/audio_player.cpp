#include "dsp/audio_player.h"
#include "core/thread_name.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zk {

// ------------------------------------------------------------------ the meter

void TMeasurePacket::Clear() {
  ByteCount = ByteCountPrev = 0;
  BCovf = false;
  FirstEntry = LastEntry = 0;
  Started = false;
  k = 0.8;
  kPrev = 0.0;
  kovf = false;
  Rate = 0.0;
}

void TMeasurePacket::Add(int64_t n, int64_t nowMs) {
  if (n <= 0) return;
  ByteCount += n;
  BCovf = ByteCount < ByteCountPrev;
  ByteCountPrev = ByteCount;
  if (!Started) {
    FirstEntry = nowMs;
    Started = true;
  }
  LastEntry = nowMs;
  // The first 100 ms give no rate: too few bytes to say anything.
  if (nowMs - FirstEntry <= 100) return;
  Rate = Rate * k + (1.0 - k) * static_cast<double>(ByteCount) / static_cast<double>(nowMs - FirstEntry + 1);
  k = std::min(k + 0.01, 0.99);
  // kPrev is 0 after a clear, so only the first update after it sets this.
  kovf = std::trunc((k - kPrev) * 100.0) >= 2.0;
  kPrev = k;
}

// ---------------------------------------------------------------- the devices

TDSDevice::TDSDevice(audio::AudioOutput& out) : out_(out) {}

TDSDevice::~TDSDevice() { Unprepare(); }

int32_t TDSDevice::Prepare(uint32_t rate, uint32_t bits, uint32_t channels) {
  return out_.prepare(rate, bits, channels);
}

void TDSDevice::Unprepare() { out_.unprepare(); }

int32_t TDSDevice::Play() { return out_.play(); }

uint32_t TDSDevice::FreeSpace() { return out_.freeBytes(); }

uint32_t TDSDevice::Unplayed() { return out_.unplayedBytes(); }

int32_t TDSDevice::Write(const void* data, uint32_t size) { return out_.write(data, size); }

TDSDevices::TDSDevices(std::unique_ptr<audio::AudioDeviceList> list)
    : list_(list ? std::move(list) : std::make_unique<audio::AudioDeviceList>()) {
  for (int i = 0; i < list_->count(); ++i) devices_.push_back(std::make_unique<TDSDevice>(*list_->device(i)));
}

TDSDevices::~TDSDevices() {
  devices_.clear();  // the wrappers release their streams before the outputs go
}

void TDSDevices::Add(std::unique_ptr<audio::AudioOutput> out) {
  if (!out) return;
  audio::AudioOutput& ref = *out;
  list_->add(std::move(out));
  devices_.push_back(std::make_unique<TDSDevice>(ref));
}

TDSDevice* TDSDevices::GetDevice(int index) const {
  return index >= 0 && index < Count() ? devices_[static_cast<size_t>(index)].get() : nullptr;
}

// ----------------------------------------------------------------- the player

namespace {

// As high as the system lets this thread go; failing is fine.
void raiseThreadPriority() {
  sched_param p{};
  p.sched_priority = sched_get_priority_max(SCHED_FIFO);
  if (p.sched_priority > 0 && pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0) return;
  const auto tid = static_cast<id_t>(gettid());
  if (setpriority(PRIO_PROCESS, tid, -20) == 0) return;
  rlimit lim{};
  if (getrlimit(RLIMIT_NICE, &lim) == 0 && lim.rlim_cur > 0 && lim.rlim_cur != RLIM_INFINITY) {
    const int floorNice = 20 - static_cast<int>(std::min<rlim_t>(lim.rlim_cur, 40));
    setpriority(PRIO_PROCESS, tid, floorNice);
  }
}

// The ratios the converter takes.
constexpr double kMaxRatio = TSRCStream::kMaxRatio;
constexpr double kMinRatio = TSRCStream::kMinRatio;

}  // namespace

TDSRawAudioB::TDSRawAudioB(Clock& clock)
    : TDSRawAudioB(clock, audio::createAudioDevices(audio::audioBackendFromEnvironment(), clock)) {}

TDSRawAudioB::TDSRawAudioB(Clock& clock, audio::AudioDevicesResult devices, bool startThread)
    : clock_(clock), devices_(std::move(devices.devices)), dspsrc_(clock) {
  if (!devices.fallbackMessage.empty()) status(devices.fallbackMessage);
  buffers_.resize(kKeptChunks);
  for (auto& c : buffers_) c.data.resize(kChunkSize);
  bytesIn_.Clear();
  bytesOut_.Clear();
  convBufIn_.reserve(static_cast<size_t>(kChunkSize) * 8);
  if (startThread) thread_ = std::thread([this] { execute(); });
}

TDSRawAudioB::~TDSRawAudioB() {
  Terminate();
  std::lock_guard lk(fcs_);
  for (int i = 0; i < devices_.Count(); ++i) devices_.GetDevice(i)->Unprepare();
}

void TDSRawAudioB::Terminate() {
  wait_.RequestStop();
  if (thread_.joinable()) thread_.join();
}

void TDSRawAudioB::execute() {
  SetCurrentThreadName("DSRawAudio");
  // A virtual clock means a test: no reason to compete with the machine.
  if (!clock_.isVirtual()) raiseThreadPriority();
  sleepLatency_.store(20);
  while (!wait_.StopRequested()) {
    const int32_t ms = RunPass();
    passes_.fetch_add(1);
    wait_.Wait(std::max<int64_t>(ms, 0));  // a negative time would mean "until woken"
  }
}

int32_t TDSRawAudioB::RunPass() {
  int32_t res = 0;
  int32_t sleep = kNoDeviceSleepMs;
  {
    std::lock_guard lk(fcs_);
    TDSDevice* d = currentDevice();
    const bool playing = active_.load() && d;
    if (playing) res = tick(d);
    // Trunc toward zero, as the period always was: a deficit shortens it by at
    // least 1 ms per pass, a surplus lengthens it only from 0.01 up.
    const double next = std::trunc(sleepLatency_.load() + static_cast<double>(stretch_.load()) * 100.0);
    sleepLatency_.store(static_cast<int32_t>(std::clamp(next, 10.0, 100.0)));
    doOutputRes_.store(res);
    if (playing) sleep = sleepLatency_.load();
  }
  if (res != 0) {
    std::function<void(int32_t)> f;
    {
      std::lock_guard lk(statusMutex_);
      f = onStatus_;
    }
    if (f) f(res);
  }
  return sleep;
}

TDSDevice* TDSRawAudioB::currentDevice() const { return devices_.GetDevice(deviceNumber_); }

uint32_t TDSRawAudioB::bytesForMs(const TDSDevice& d, int32_t ms) const {
  const uint64_t rate = d.Prepared() ? d.SampleRate() : outSampleRate_.load();
  const uint32_t ss = d.SampleSize() ? d.SampleSize() : 4;
  return static_cast<uint32_t>(rate * static_cast<uint64_t>(ms) / 1000 * ss);
}

uint32_t TDSRawAudioB::queuedBytes() const {
  uint64_t n = 0;
  for (const auto& c : buffers_)
    if (c.state == kQueued) n += c.data.size();
  return static_cast<uint32_t>(n);
}

void TDSRawAudioB::resetChunks(int32_t code) {
  if (buffers_.size() > static_cast<size_t>(kKeptChunks)) buffers_.resize(kKeptChunks);
  for (auto& c : buffers_) c.state = kFree;
  bytesIn_.Clear();
  bytesOut_.Clear();
  writeRate_.store(0.0);
  readRate_.store(0.0);
  stretch_.store(0.0f);
  stretchK_ = 0.999f;
  bytesIn_.ClearID = code;
  bytesOut_.ClearID = code;
  priming_ = true;
}

void TDSRawAudioB::queue(const uint8_t* data, uint32_t size) {
  const int64_t now = clock_.nowMs();
  uint32_t pos = 0;
  auto fill = [&](Chunk& c) {
    const uint32_t n = std::min<uint32_t>(kChunkSize, size - pos);
    if (c.data.size() != n) c.data.resize(n);
    std::memcpy(c.data.data(), data + pos, n);
    c.state = kQueued;
    c.tick = now;
    pos += n;
  };
  for (auto& c : buffers_) {
    if (pos >= size) break;
    if (c.state == kFree) fill(c);
  }
  while (pos < size) {
    buffers_.emplace_back();
    fill(buffers_.back());
  }
}

uint32_t TDSRawAudioB::takeQueued(uint8_t* out, uint32_t n) {
  uint32_t got = 0;
  for (auto& c : buffers_) {
    if (got >= n) break;
    if (c.state != kQueued) continue;
    const uint32_t need = n - got;
    const auto size = static_cast<uint32_t>(c.data.size());
    if (size > need) {
      // The chunk gives its first bytes; the rest stays queued at its front.
      if (out) std::memcpy(out + got, c.data.data(), need);
      std::memmove(c.data.data(), c.data.data() + need, size - need);
      c.data.resize(size - need);
      got += need;
    } else {
      if (out) std::memcpy(out + got, c.data.data(), size);
      c.state = kHanded;
      got += size;
    }
  }
  recycle();
  return got;
}

void TDSRawAudioB::recycle() {
  // Handed chunks become free and move to the end, so the list stays queued
  // chunks first (oldest first), then free ones.
  std::stable_partition(buffers_.begin(), buffers_.end(),
                        [](const Chunk& c) { return c.state != kHanded; });
  for (auto& c : buffers_)
    if (c.state == kHanded) c.state = kFree;
}

int32_t TDSRawAudioB::tick(TDSDevice* d) {
  if (!d || !d->Prepared()) return kResNoDevice;
  int32_t res = 0;
  const uint32_t free = d->FreeSpace() & ~3u;
  if (free == 0) res |= kResDeviceFull;
  const uint32_t queued = queuedBytes();
  // After a start, or when the device ran dry, hold the output back until
  // the queue holds the target depth, so short gaps in the input don't turn
  // into clicks at once.
  if (!priming_ && queued == 0 && d->Unplayed() == 0) priming_ = true;
  if (priming_ && queued >= bytesForMs(*d, kTargetDepthMs)) priming_ = false;
  uint32_t n = 0;
  if (!priming_ && free > 0 && queued > 0) {
    convBufIn_.resize(free);
    n = takeQueued(convBufIn_.data(), free);
  }
  if (n > 0) {
    if (d->Write(convBufIn_.data(), n) != audio::kAudioOk) res |= kResWriteError;
    bytesOut_.Add(n, clock_.nowMs());
    readRate_.store(bytesOut_.Rate);
    if (bytesOut_.BCovf) res |= kResCountWrapped;
    if (bytesOut_.kovf) res |= kResFirstRate;
  }
  if (bytesOut_.ClearID != 0) {
    res |= kResReset | (bytesOut_.ClearID << 8);
    bytesOut_.ClearID = 0;
    bytesIn_.ClearID = 0;
  }
  return res;
}

void TDSRawAudioB::WriteData(const void* rawData, int32_t rawDataSize, bool doPlay) {
  // A block without a whole stereo frame has nothing to play.
  const int32_t frames = rawData && rawDataSize > 0 ? rawDataSize / 8 : 0;
  if (frames <= 0) return;
  std::lock_guard lk(fcs_);
  const int64_t now = clock_.nowMs();
  if (muteStart_ && now - *muteStart_ < kMuteMs) return;
  TDSDevice* d = currentDevice();
  if (!d) return;
  bytesIn_.Add(rawDataSize, now);
  writeRate_.store(bytesIn_.Rate);

  // Trim idle chunks beyond the kept ten.
  size_t count = buffers_.size();
  for (auto it = buffers_.begin(); it != buffers_.end() && count > static_cast<size_t>(kKeptChunks);) {
    if (it->state == kFree && (now - it->tick > sleepLatency_.load() || it->data.size() != kChunkSize)) {
      it = buffers_.erase(it);
      --count;
    } else {
      ++it;
    }
  }
  if (!active_.load()) return;

  double ratio = 1.0;
  if (doPlay) {
    const double devRate = d->Prepared() ? d->SampleRate() : outSampleRate_.load();
    if (readRate_.load() != 0.0) {
      // The surplus of buffered audio over the target depth, as the rate in
      // bytes per ms that would clear it over the horizon. It covers every
      // clock at once: receiver, sound card and host.
      const double depth = static_cast<double>(queuedBytes()) + d->Unplayed();
      const double surplus = (depth - bytesForMs(*d, kTargetDepthMs)) / kDepthHorizonMs;
      float s = stretch_.load() * stretchK_ + (1.0f - stretchK_) * static_cast<float>(surplus);
      stretch_.store(std::clamp(s, -1.0f, 1.0f));
      stretchK_ = std::min(stretchK_ + 0.0001f, 0.999f);
    }
    // Every block is 10 ms: without a rate from the caller, the block tells it.
    uint32_t inRate = inSampleRate_.load();
    if (inRate == 0) inRate = static_cast<uint32_t>(frames) * 100;
    ratio = (devRate - stretch_.load() * 100.0) / inRate;
    if (!(ratio >= kMinRatio)) ratio = kMinRatio;  // also NaN
    ratio = std::min(ratio, kMaxRatio);
  }
  stretchFactor_.store(ratio);
  if (!doPlay) return;

  TDataBuffer* raw = dspsrc_.GetBuffer(dbANT_Raw);
  const int32_t bytes = frames * 8;
  ReallocBuffer(raw, bytes);
  std::memcpy(raw->Data, rawData, static_cast<size_t>(bytes));
  raw->SamplesType = ndtSingle;
  raw->Channels = 2;
  raw->MMADone = 0;
  TDataBuffer* conv = dspsrc_.GetBuffer(dbSampleRateConv);
  TAudioDecoder::SampleRateConvertorLib0_P(raw, conv, ausrc0_, 2, ratio);
  conv->MMADone = 0;
  TDataBuffer* pcm = dspsrc_.GetBuffer(dbf2PCM);
  TAudioDecoder::f2pcm_P(conv, pcm);
  const auto pcmBytes = static_cast<uint32_t>(std::max(0, pcm->DataSize)) & ~3u;
  if (pcmBytes > 0) queue(pcm->Data, pcmBytes);

  // A receiver clock faster than the sound card (or a stalled device) must not
  // grow latency and memory without bound: beyond the maximum depth the oldest
  // queued audio goes, back to the target.
  const uint64_t queued = queuedBytes();
  const uint64_t depth = queued + d->Unplayed();
  if (depth > bytesForMs(*d, kMaxDepthMs)) {
    const uint64_t excess = depth - bytesForMs(*d, kTargetDepthMs);
    const auto n = static_cast<uint32_t>(std::min(excess, queued) & ~uint64_t{3});
    dropped_.fetch_add(takeQueued(nullptr, n));
  }
}

void TDSRawAudioB::CopyBuffer(TDataBuffer* dst) {
  if (!dst) return;
  dspsrc_.CopyBuffer(dspsrc_.GetBuffer(dst->Dest), dst);
}

void TDSRawAudioB::startDevice(TDSDevice* d, int32_t code) {
  d->Prepare(outSampleRate_.load(), 16, 2);
  resetChunks(code);
  d->Play();
  d->setVolume(volume_);
}

void TDSRawAudioB::setActive(bool on) {
  std::string failure;
  {
    std::lock_guard lk(fcs_);
    if (on == active_.load()) return;
    active_.store(on);
    TDSDevice* d = currentDevice();
    if (!on) {
      resetChunks(100);
      if (d) {
        d->Unprepare();
        resetChunks(1);
      }
      return;
    }
    if (!d) return;
    d->Unprepare();
    int32_t code = 2;
    const int32_t pr = d->Prepare(outSampleRate_.load(), 16, 2);
    if (pr != audio::kAudioOk) {
      active_.store(false);
      code += 20;
      failure = "The audio device \"" + d->Name() + "\" could not be opened (error " + std::to_string(pr) + ")";
    }
    resetChunks(code);
    const int32_t pl = d->Play();
    if (pl != audio::kAudioOk) {
      active_.store(false);
      code += 200;
      resetChunks(code);
      d->Unprepare();  // an inactive player holds no stream open
      if (failure.empty())
        failure = "The audio device \"" + d->Name() + "\" could not be started (error " + std::to_string(pl) + ")";
    }
    d->setVolume(volume_);
  }
  if (!failure.empty()) status(failure);
}

void TDSRawAudioB::setDeviceNumber(int32_t index) {
  std::string message;
  {
    std::lock_guard lk(fcs_);
    if (index == requestedDevice_) return;
    requestedDevice_ = index;
    int32_t eff = index < 0 ? -1 : index;
    if (index >= 0 && !devices_.GetDevice(index)) {
      // The settings name a device that is gone: play on the default one.
      eff = devices_.Count() > 0 ? 0 : -1;
      message = "Audio device " + std::to_string(index) + " is not available: " +
                (eff == 0 ? "the default device is used" : "there is no audio device");
    }
    if (eff != deviceNumber_) {
      if (TDSDevice* old = currentDevice()) old->Unprepare();
      deviceNumber_ = eff;
      if (TDSDevice* d = currentDevice()) {
        d->Unprepare();
        if (active_.load()) startDevice(d, 3);
      }
    }
  }
  if (!message.empty()) status(message);
}

int32_t TDSRawAudioB::DeviceNumber() const {
  std::lock_guard lk(fcs_);
  return deviceNumber_;
}

void TDSRawAudioB::setOutSampleRate(uint32_t rate) {
  std::lock_guard lk(fcs_);
  if (rate == outSampleRate_.load()) return;
  outSampleRate_.store(rate);
  if (TDSDevice* d = currentDevice()) {
    d->Unprepare();
    if (active_.load()) startDevice(d, 4);
  }
}

void TDSRawAudioB::setVolume(int32_t hundredthsDb) {
  std::lock_guard lk(fcs_);
  if (TDSDevice* d = currentDevice()) d->setVolume(hundredthsDb);
  volume_ = hundredthsDb;
}

int32_t TDSRawAudioB::Volume() const {
  std::lock_guard lk(fcs_);
  return volume_;
}

void TDSRawAudioB::setMuteStart(int64_t clockMs) {
  std::lock_guard lk(fcs_);
  muteStart_ = clockMs;
}

uint32_t TDSRawAudioB::BufferCount() {
  std::lock_guard lk(fcs_);
  return static_cast<uint32_t>(buffers_.size());
}

uint32_t TDSRawAudioB::GetBufferSize(int32_t state) {
  std::lock_guard lk(fcs_);
  uint64_t n = 0;
  for (const auto& c : buffers_)
    if (c.state == state) n += c.data.size();
  return static_cast<uint32_t>(n);
}

TMeasurePacket TDSRawAudioB::BytesIn() {
  std::lock_guard lk(fcs_);
  return bytesIn_;
}

TMeasurePacket TDSRawAudioB::BytesOut() {
  std::lock_guard lk(fcs_);
  return bytesOut_;
}

uint32_t TDSRawAudioB::QueueDepthBytes() {
  std::lock_guard lk(fcs_);
  TDSDevice* d = currentDevice();
  return queuedBytes() + (d ? d->Unplayed() : 0);
}

void TDSRawAudioB::setOnStatusAsync(std::function<void(int32_t)> f) {
  std::lock_guard lk(statusMutex_);
  onStatus_ = std::move(f);
}

void TDSRawAudioB::status(std::string text) {
  std::lock_guard lk(statusMutex_);
  statusTexts_.push_back(std::move(text));
}

std::vector<std::string> TDSRawAudioB::takeStatusTexts() {
  std::lock_guard lk(statusMutex_);
  std::vector<std::string> out;
  out.swap(statusTexts_);
  return out;
}

}  // namespace zk
