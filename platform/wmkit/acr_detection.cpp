// The stand-in kit's detection object: a bounded queue of pushed audio and
// one worker thread that decodes it and notifies the listener.
#include "platform/wmkit/acr_detection.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core/thread_name.h"
#include "core/wav_file.h"
#include "platform/wmkit/test_hooks.h"
#include "platform/wmkit/wm_code.h"

namespace wmkit {

namespace {

constexpr int32_t kRate = 48000;
// At 4 bytes a frame, the ring holds 480000 frames.
constexpr size_t kQueueFrames = size_t(kRate) * 10;  // 10 s of audio may wait
// The worker takes at most this many frames per pass, which sizes work_ at 9600 samples and lets
// pushes reach the queue between passes.
constexpr size_t kWorkFrames = 4800;                 // decoded per pass (100 ms)
constexpr const char* kTechnology = "ZK stand-in mark";

// The calling thread's last error and result text: valid until its next kit call.
thread_local std::string tLastError;
// Reassigning either string ends the life of any pointer handed out from it earlier on the same
// thread.
thread_local std::string tResultText;

void SetError(std::string text) { tLastError = std::move(text); }

// strnlen stops at the 32-byte array end, so an unterminated name is cut there rather than
// overrun; an empty name becomes "detector".
std::string NameOf(const ACRDetection::WatermarkDetectorConfiguration& c) {
  const size_t n = strnlen(c.name, sizeof c.name);
  return n ? std::string(c.name, n) : std::string("detector");
}

class Detection final : public ACRDetection {
 public:
  // A zero threshold or unmarked time becomes 0.75 or 5.0, which keeps the decoder's (0, 1]
  // threshold rule satisfied. The worker starts in the body, after every member is built.
  explicit Detection(const WatermarkDetectorConfiguration& cfg)
      : listener_(cfg.listener),
        name_(NameOf(cfg)),
        decoder_(zk::wm::DecoderConfig{uint32_t(kRate), cfg.threshold > 0.0 ? cfg.threshold : 0.75,
                                      cfg.unmarkedSeconds > 0.0 ? cfg.unmarkedSeconds : 5.0}) {
    work_.resize(kWorkFrames * 2);
    found_.reserve(16);
    worker_ = std::thread([this] { Run(); });
  }

  // stop_ is set under mu_ so the worker's wait predicate sees it. The worker returns on stop_
  // even with audio or injected notifications still queued, and those are discarded. Capture is
  // closed only after the join.
  ~Detection() override {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
    StopCapture();
  }

  bool pushAudio(const void* samples, int32_t sizeBytes) override {
    SetError({});
    if (!samples || sizeBytes <= 0 || sizeBytes % 4 != 0) {
      // A negative size adds 0 to the refused count.
      refused_ += uint64_t(std::max<int32_t>(sizeBytes, 0));
      Refuse(samples ? "push of " + std::to_string(sizeBytes) +
                           " bytes refused: not a whole number of 16-bit stereo frames"
                     : std::string("push refused: no samples"));
      return false;
    }
    const auto* in = static_cast<const int16_t*>(samples);
    size_t frames = size_t(sizeBytes) / 4;
    bool report = false;
    uint64_t dropped = 0;
    {
      std::lock_guard lock(mu_);
      // The recording gets the whole push, including any part trimmed below.
      Capture(in, frames);
      // For example, a 12 s push of 576000 frames keeps its newest 480000: 96000 frames (384000
      // bytes) are dropped and in skips 192000 samples.
      if (frames > kQueueFrames) {  // only the newest 10 s of this push fit at all
        dropped += uint64_t(frames - kQueueFrames) * 4;
        in += (frames - kQueueFrames) * 2;
        frames = kQueueFrames;
      }
      // Oldest queued frames make room: with 470000 queued and 20000 pushed, head_ advances by
      // 10000 frames.
      const size_t over = size_ + frames > kQueueFrames ? size_ + frames - kQueueFrames : 0;
      if (over) {
        head_ = (head_ + over) % kQueueFrames;
        size_ -= over;
        dropped += uint64_t(over) * 4;
      }
      if (dropped) {
        gap_ = true;
        // Only the first drop since the worker last drained the queue is reported; the worker
        // clears dropEpisode_ when idle.
        if (!dropEpisode_) report = dropEpisode_ = true;
      }
      // The copy wraps at the ring's end, so it takes at most two pieces.
      size_t tail = (head_ + size_) % kQueueFrames;
      size_t left = frames;
      while (left) {
        const size_t n = std::min(left, kQueueFrames - tail);
        std::memcpy(&queue_[tail * 2], in, n * 4);
        in += n * 2;
        left -= n;
        tail = (tail + n) % kQueueFrames;
      }
      size_ += frames;
    }
    wake_.notify_one();
    // Accepted bytes include any part of this push that was dropped.
    accepted_ += uint64_t(sizeBytes);
    dropped_ += dropped;
    // The report runs after mu_ is released, so the listener may call back into the object.
    if (report) {
      std::string text = name_ + ": audio queue full, oldest audio dropped";
      SetError(text);
      Notify(4, text.c_str());
    }
    return true;
  }

  // Without fromWorker the listener runs on the caller's thread. Otherwise the pair is queued, and
  // the worker delivers it before its next decode pass.
  bool Inject(int kind, const void* arg, bool fromWorker) {
    if (kind < 1 || kind > 6) return false;
    if (!fromWorker) {
      Notify(kind, arg);
      return true;
    }
    {
      std::lock_guard lock(mu_);
      injected_.push_back({kind, arg});
    }
    wake_.notify_one();
    return true;
  }

  // busy_ stays true while the worker handles a batch, so this returns true only after the worker
  // is back waiting with nothing queued. It returns false on time-out.
  bool WaitIdle(int timeoutMs) {
    std::unique_lock lock(mu_);
    return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [this] { return size_ == 0 && injected_.empty() && !busy_; });
  }

  // An earlier recording is closed first, completing its header. The header written here has a
  // zero data size and is rewritten on close.
  bool StartCapture(const char* path) {
    std::lock_guard lock(mu_);
    CloseCapture();
    wav_ = path ? std::fopen(path, "wb") : nullptr;
    if (!wav_) return false;
    const auto h = zk::wavHeader(zk::WavFormat::Int16, 2, uint32_t(kRate), 0);
    wavBytes_ = 0;
    return std::fwrite(h.data(), 1, h.size(), wav_) == h.size();
  }

  bool StopCapture() {
    std::lock_guard lock(mu_);
    return CloseCapture();
  }

  // Each counter is read atomically, but the three are not one snapshot.
  test::Counters Counts() const { return {accepted_.load(), refused_.load(), dropped_.load()}; }

 private:
  struct Injected {
    int kind;
    const void* arg;
  };

  // This runs on the pushing thread, inside pushAudio.
  void Refuse(const std::string& text) {
    SetError(text);
    Notify(4, text.c_str());
  }

  // Runs the listener's notification; nothing of the kit is locked.
  void Notify(int kind, const void* arg) {
    switch (kind) {
      case 1: listener_->onDetection(arg); break;
      case 2: listener_->onStateChange(arg); break;
      case 3: listener_->onStatistics(arg); break;
      // onDebugMessage takes a reference to a pointer, so the text needs a named local.
      case 4: {
        const char* text = static_cast<const char*>(arg);
        listener_->onDebugMessage(text);
        break;
      }
      case 5: listener_->onSyncFound(arg); break;
      case 6: listener_->onSyncLost(arg); break;
      default: break;
    }
  }

  void Capture(const int16_t* in, size_t frames) {
    if (!wav_) return;
    // wavBytes_ grows only when the whole block was written.
    if (std::fwrite(in, 4, frames, wav_) == frames) wavBytes_ += uint64_t(frames) * 4;
  }

  // Returns false when nothing is open or any step fails; the file is closed and wav_ cleared
  // either way.
  bool CloseCapture() {
    if (!wav_) return false;
    const auto h = zk::wavHeader(zk::WavFormat::Int16, 2, uint32_t(kRate), wavBytes_);
    bool ok = std::fseek(wav_, 0, SEEK_SET) == 0 && std::fwrite(h.data(), 1, h.size(), wav_) == h.size();
    ok = std::fclose(wav_) == 0 && ok;
    wav_ = nullptr;
    return ok;
  }

  // Each pass marks the worker idle if nothing waits, sleeps until work or stop, then takes up to
  // 4800 frames and all injected notifications under mu_. It delivers and decodes without the
  // lock.
  void Run() {
    zk::SetCurrentThreadName("wmkit detect");
    std::vector<Injected> injected;
    for (;;) {
      size_t frames = 0;
      bool gap = false;
      {
        std::unique_lock lock(mu_);
        busy_ = false;
        if (size_ == 0 && injected_.empty()) {
          dropEpisode_ = false;  // the worker caught up: a new overflow is a new episode
          idle_.notify_all();
        }
        wake_.wait(lock, [this] { return stop_ || size_ > 0 || !injected_.empty(); });
        if (stop_) return;
        busy_ = true;
        // Copying to the local vector lets listeners run without mu_ held.
        injected.assign(injected_.begin(), injected_.end());
        injected_.clear();
        frames = std::min(size_, kWorkFrames);
        // With head_ 479000 and 4800 frames, 1000 come from the ring's end and 3800 from its
        // start.
        const size_t first = std::min(frames, kQueueFrames - head_);
        std::memcpy(work_.data(), &queue_[head_ * 2], first * 4);
        if (frames > first) std::memcpy(work_.data() + first * 2, queue_.get(), (frames - first) * 4);
        head_ = (head_ + frames) % kQueueFrames;
        size_ -= frames;
        gap = gap_;
        gap_ = false;
      }
      for (const Injected& i : injected) Notify(i.kind, i.arg);
      // After dropped audio, the decoder forgets partial frames, so bits from either side of the
      // gap are not joined.
      if (gap) decoder_.reset();
      found_.clear();
      decoder_.process(work_.data(), frames, found_);
      for (const zk::wm::Detection& d : found_) Report(d);
    }
  }

  // The result lives on this stack and is valid only during the notification.
  void Report(const zk::wm::Detection& d) {
    ACRDetectionResult r{};
    r.technology = kTechnology;
    r.contentId = "";
    r.position = uint64_t(d.endFrame);
    r.contentIdNumber = kContentIdUndefined;
    r.timeStamp = kTimestampUndefined;
    // For example, a correlation of 0.8765 gives 876.5 + 0.5, truncated to 877 per mille.
    r.confidence = uint32_t(std::clamp(d.correlation, 0.0, 1.0) * 1000.0 + 0.5);
    // A 32-bit number needs at most 10 digits, so 16 bytes hold it. contentId points here and so
    // stays valid only during Notify.
    char id[16] = "";
    using K = zk::wm::Detection::Kind;
    if (d.kind == K::NotMarked) {
      r.type = kResultNotMarked;
    } else if (d.kind == K::BadCheck) {
      r.type = kResultUnidentified;
    } else if (d.type == uint8_t(zk::wm::FrameType::StaticId)) {
      r.type = kResultPayload;
      const uint32_t n = zk::wm::PayloadHigh32(d.payload);
      std::snprintf(id, sizeof id, "%u", n);
      r.contentId = id;
      r.contentIdNumber = n;
    } else if (d.type == uint8_t(zk::wm::FrameType::TimeStamp)) {
      r.type = kResultPayload;
      r.referenceTime = zk::wm::PayloadHigh32(d.payload);
      r.offset = zk::wm::PayloadOffset(d.payload);
      // For example, reference 100 and offset -5 give a time stamp of 95.0.
      r.timeStamp = double(r.referenceTime) + double(r.offset);
    } else {
      r.type = kResultUnknownType;
    }
    Notify(1, &r);
  }

  ACRDetectionListener* const listener_;
  const std::string name_;
  // After construction, decoder_, work_ and found_ are touched only by the worker.
  zk::wm::Decoder decoder_;  // worker only
  std::vector<int16_t> work_;
  std::vector<zk::wm::Detection> found_;

  std::mutex mu_;  // guards everything below up to the counters
  std::condition_variable wake_, idle_;
  // Ring of kQueueFrames stereo frames (10 s, 1.9 MB). Only frames pushed
  // are ever read, so it is left unfilled: a set-up need not write it all.
  std::unique_ptr<int16_t[]> queue_{new int16_t[kQueueFrames * 2]};
  size_t head_ = 0, size_ = 0;
  bool gap_ = false, dropEpisode_ = false, stop_ = false, busy_ = false;
  std::deque<Injected> injected_;
  std::FILE* wav_ = nullptr;
  uint64_t wavBytes_ = 0;

  // These are atomic because pushing threads update them after releasing mu_.
  std::atomic<uint64_t> accepted_{0}, refused_{0}, dropped_{0};
  // As the last member, the thread is built after everything Run uses.
  std::thread worker_;
};

// Returns the first failing rule's text, or an empty string. A NaN threshold or unmarked time
// fails, since every comparison with NaN is false.
std::string CheckConfig(const ACRDetection::WatermarkDetectorConfiguration& c) {
  if (c.sampleRate != kRate)
    return "sample rate " + std::to_string(c.sampleRate) + " Hz not supported: the detector takes 48000 Hz";
  if (c.bitsPerSample != 16)
    return std::to_string(c.bitsPerSample) + " bits per sample not supported: the detector takes 16 bits";
  if (c.channels != 2)
    return std::to_string(c.channels) + " channels not supported: the detector takes 2 channels";
  if (!c.listener) return "no listener in the configuration";
  if (!(c.threshold >= 0.0 && c.threshold <= 1.0)) return "threshold outside 0..1";
  if (!(c.unmarkedSeconds >= 0.0 && c.unmarkedSeconds <= 86400.0)) return "unmarked time outside 0..86400 s";
  return {};
}

}  // namespace

ACRDetectionListener::~ACRDetectionListener() = default;
// The defaults do nothing, so listeners need not override sync notifications.
void ACRDetectionListener::onSyncFound(const void*) {}
void ACRDetectionListener::onSyncLost(const void*) {}

ACRDetection::~ACRDetection() = default;

ACRDetection* ACRDetectionFactory::CreateACRDetection(const ACRDetection::WatermarkDetectorConfiguration& config,
                                                      const char** resultText) {
  // Output and error are cleared first, so any failure leaves *resultText null.
  if (resultText) *resultText = nullptr;
  SetError({});
  const std::string why = CheckConfig(config);
  if (!why.empty()) {
    SetError(why);
    return nullptr;
  }
  // Exceptions from the constructor, such as a failed allocation or thread start, become the last
  // error instead of escaping.
  try {
    auto* d = new Detection(config);
    tResultText = "detector \"" + NameOf(config) + "\" ready: 48000 Hz, 16 bits, 2 channels";
    if (resultText) *resultText = tResultText.c_str();
    return d;
  } catch (const std::exception& e) {
    SetError(std::string("cannot create the detector: ") + e.what());
  } catch (...) {
    SetError("cannot create the detector");
  }
  return nullptr;
}

void ACRDetectionFactory::Destroy(ACRDetection*& detection) {
  SetError({});
  // Deleting null does nothing. Otherwise the destructor stops and joins the worker before the
  // memory goes.
  delete detection;
  detection = nullptr;
}

namespace test {

bool InjectNotification(ACRDetection* d, int kind, const void* arg, bool fromWorker) {
  // The cast holds for objects from the factory, which creates only Detection.
  return d && static_cast<Detection*>(d)->Inject(kind, arg, fromWorker);
}
bool WaitIdle(ACRDetection* d, int timeoutMs) { return d && static_cast<Detection*>(d)->WaitIdle(timeoutMs); }
bool StartCapture(ACRDetection* d, const char* path) { return d && static_cast<Detection*>(d)->StartCapture(path); }
bool StopCapture(ACRDetection* d) { return d && static_cast<Detection*>(d)->StopCapture(); }
Counters GetCounters(ACRDetection* d) { return d ? static_cast<Detection*>(d)->Counts() : Counters{}; }

}  // namespace test
}  // namespace wmkit

extern "C" {
wmkit::ACRDetection* CreateACRDetection(const wmkit::ACRDetection::WatermarkDetectorConfiguration& config,
                                        const char** resultText) {
  // No exception crosses the C interface; any failure returns null.
  try {
    return wmkit::ACRDetectionFactory::CreateACRDetection(config, resultText);
  } catch (...) {
    return nullptr;
  }
}

const char* ACRDetection_GetLastError() { return wmkit::tLastError.c_str(); }
}
