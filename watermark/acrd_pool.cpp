#include "watermark/acrd_pool.h"

#include <algorithm>
#include <cfenv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <shared_mutex>

#include "core/thread_name.h"
#include "dsp/audio_decoder.h"
#include "platform/wmkit/acr_detection.h"
#include "wmbridge/wmbridge.h"

namespace zk::watermark {

namespace {

// Every listener gets one plain callback; it hands each notification to the
// pools alive at that moment. A pool leaves the list before it ends, and
// waits for calls already running.
std::shared_mutex gPoolsMu;
std::vector<TACRDPool*> gPools;

void ListenerCallback(void* listener, int32_t kind, void* arg) {
  std::shared_lock lock(gPoolsMu);
  for (TACRDPool* p : gPools) p->OnEvent(listener, kind, arg);
}

// A kit text into a 256-byte field: at most 255 bytes and a zero; null reads as empty.
void CopyText(char (&field)[256], const char* text) {
  if (!text) return;
  const size_t n = strnlen(text, sizeof field - 1);
  std::memcpy(field, text, n);
  field[n] = 0;
}

}  // namespace

// --- slots -----------------------------------------------------------------------------------

TACRDMessage::~TACRDMessage() { std::free(Data); }

void TACRDMessage::unref() {
  if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void TACRDMessage::ReleasePosted() {
  Busy.fetch_sub(1, std::memory_order_acq_rel);
  unref();
}

const std::vector<TACRDDetectorEntry>& DefaultDetectorEntries() {
  static const std::vector<TACRDDetectorEntry> kEntries{{"Watermark", 0.75, 5.0}};
  return kEntries;
}

// --- life ------------------------------------------------------------------------------------

const TWmBridgeCalls& BridgeExports() {
  static const TWmBridgeCalls kCalls{CreateListenerA, RegisterListenerCallback, CreateDetectorA,
                                     InitDetectorA,   PushAudioBuffer,          DeleteDetectorA,
                                     DeleteListenerA};
  return kCalls;
}

TACRDPool::TACRDPool(IMessagePoster& poster, ListenerHandle target, Clock& clock,
                     const TWmBridgeCalls& bridge)
    : poster_(poster), target_(target), bridge_(bridge), wait_(clock) {
  initDataBuffer(inBuf_, dbPlaySource);
  initDataBuffer(outBuf_, dbSampleRateConv);
  initDataBuffer(pcmBuf_, dbf2PCM);
  {
    std::unique_lock lock(gPoolsMu);
    gPools.push_back(this);
  }
  // Nothing runs here: the work happens on the callers' threads. The thread
  // only names the pool for debuggers and stops with it.
  thread_ = std::thread([this] {
    SetCurrentThreadName("ACRDPool");
    while (!wait_.StopRequested()) wait_.Wait(1000);
  });
}

TACRDPool::~TACRDPool() {
  wait_.RequestStop();
  if (thread_.joinable()) thread_.join();
  {
    // Calls already inside OnEvent finish first.
    std::unique_lock lock(gPoolsMu);
    gPools.erase(std::remove(gPools.begin(), gPools.end(), this), gPools.end());
  }
  dropDetectors();
  std::vector<TACRDMessage*> slots;
  {
    std::lock_guard lock(cs_);
    slots.swap(slots_);
  }
  // A posted slot lives on until its event lets go of it.
  for (TACRDMessage* s : slots) s->unref();
  FreeBuffer(&inBuf_);
  FreeBuffer(&outBuf_);
  FreeBuffer(&pcmBuf_);
}

void TACRDPool::dropDetectors() {
  std::vector<void*> listeners, detectors;
  {
    std::lock_guard lock(cs_);
    listeners.swap(listeners_);
    detectors.swap(detectors_);
    for (void* l : listeners) detached_.emplace_back(l, detectorsFreq_);
  }
  for (void* d : detectors) bridge_.DeleteDetector(d);  // null is ignored
  // Their detection objects are gone, so the kit calls them no more. Only the
  // GUI thread drops detectors, one set at a time: these are all detached.
  {
    std::lock_guard lock(cs_);
    detached_.clear();
  }
  for (void* l : listeners) bridge_.DeleteListener(l);
}

void TACRDPool::SetupDetectors(const std::vector<TACRDDetectorEntry>* entries) {
  if (!entries) return;
  dropDetectors();
  std::lock_guard lock(cs_);
  entries_ = *entries;
  buildDetectors();
}

void TACRDPool::SetAudioFreq(int32_t freq) {
  {
    std::lock_guard lock(cs_);
    if (freq == 0 || freq == freq_) {
      freq_ = freq;
      return;
    }
    // Another station, or audio again after a time of none (a tune, a seek,
    // a sweep, a jump in a recording): a frame begun before cannot end in
    // this audio, so the detectors start afresh.
    freq_ = 0;
  }
  dropDetectors();
  std::lock_guard lock(cs_);
  freq_ = freq;
  buildDetectors();
}

int32_t TACRDPool::AudioFreq() const {
  std::lock_guard lock(cs_);
  return freq_;
}

void TACRDPool::buildDetectors() {
  detectorsFreq_ = freq_;
  for (const TACRDDetectorEntry& e : entries_) {
    wmkit::ACRDetection::WatermarkDetectorConfiguration c;
    std::memset(&c, 0, sizeof c);
    c.sampleRate = static_cast<int32_t>(kOutSampleRate);
    c.bitsPerSample = 16;
    c.channels = 2;
    c.threshold = e.Threshold;
    c.unmarkedSeconds = e.UnmarkedSeconds;
    std::strncpy(c.name, e.Name.c_str(), sizeof c.name - 1);
    void* listener = bridge_.CreateListener();
    listeners_.push_back(listener);
    c.listener = static_cast<wmkit::ACRDetectionListener*>(listener);
    bridge_.RegisterCallback(listener, ListenerCallback);
    void* detector = bridge_.CreateDetector();
    const char* result = nullptr;
    const char* error = nullptr;
    {
      // The kit's start-up may compute with values that would trap.
      std::fenv_t env;
      std::feholdexcept(&env);
      if (detector && listener) bridge_.InitDetector(detector, &c, &result, &error);
      std::fesetenv(&env);
    }
    if (result && *result) {
      detectors_.push_back(detector);
    } else {
      bridge_.DeleteDetector(detector);
      detectors_.push_back(nullptr);
    }
  }
}

std::vector<void*> TACRDPool::Listeners() const {
  std::lock_guard lock(cs_);
  return listeners_;
}

std::vector<void*> TACRDPool::Detectors() const {
  std::lock_guard lock(cs_);
  return detectors_;
}

TACRDPoolStats TACRDPool::Stats() const {
  std::lock_guard lock(cs_);
  return {posted_.load(), dropped_.load(), slots_.size()};
}

const TACRDMessage* TACRDPool::SlotAt(size_t index) const {
  std::lock_guard lock(cs_);
  return index < slots_.size() ? slots_[index] : nullptr;
}

// --- audio -----------------------------------------------------------------------------------

void TACRDPool::WriteData(const void* data, int32_t size) {
  if (!data || size <= 0) return;
  const double ratio = double(kOutSampleRate) / double(kInSampleRate);
  ReallocBuffer(&inBuf_, size);
  std::memcpy(inBuf_.Data, data, static_cast<size_t>(size));
  inBuf_.SamplesType = ndtSingle;
  inBuf_.Channels = 2;
  TAudioDecoder::SampleRateConvertorLib0_P(&inBuf_, &outBuf_, src_, 2, ratio);
  TAudioDecoder::f2pcm_P(&outBuf_, &pcmBuf_);
  if (pcmBuf_.DataSize <= 0) return;
  std::lock_guard lock(cs_);
  // Audio of no known frequency could be either station's: nobody hears it.
  if (freq_ == 0) return;
  for (void* d : detectors_)
    if (d) bridge_.PushAudio(d, reinterpret_cast<const int16_t*>(pcmBuf_.Data), pcmBuf_.DataSize);
}

// --- events ----------------------------------------------------------------------------------

void TACRDPool::OnEvent(void* listener, int32_t kind, const void* arg) noexcept {
  try {
    if (!arg) return;
    if (kind == kACRDKindResult) {
      const auto& r = *static_cast<const wmkit::ACRDetectionResult*>(arg);
      TACRDEventRecord e;
      std::memset(&e, 0, sizeof e);
      switch (r.type) {
        case wmkit::kResultPayload: {
          const bool id = r.contentIdNumber != wmkit::kContentIdUndefined;
          // A NaN time stamp is not the undefined value.
          const bool ts = !(r.timeStamp == wmkit::kTimestampUndefined);
          if (id && !ts) {
            e.ResultType = 1;
            CopyText(e.ContentID, r.contentId);
            e.Confidence = r.confidence;
            CopyText(e.Tech, r.technology);
          } else if (!id && ts) {
            e.ResultType = 2;
            e.TimeStamp = r.timeStamp;
            e.RefTime = r.referenceTime;
            e.Offset = r.offset;
          } else {
            return;
          }
          break;
        }
        case wmkit::kResultNotMarked:
          e.ResultType = 3;
          CopyText(e.Tech, r.technology);
          break;
        case wmkit::kResultUnidentified:
          e.ResultType = 4;
          CopyText(e.Tech, r.technology);
          break;
        default:
          e.ResultType = 5;
          break;
      }
      postEvent(listener, kACRDKindResult, &e, sizeof e);
    } else if (kind == kACRDKindText) {
      // The kit's bytes as they are, in its 8-bit code page.
      std::string text = "Debug:";
      text += static_cast<const char*>(arg);
      postEvent(listener, kACRDKindText, text.data(), static_cast<int32_t>(text.size()));
    }
  } catch (...) {
    dropped_.fetch_add(1);
  }
}

void TACRDPool::postEvent(void* listener, int32_t kind, const void* data, int32_t size) {
  TACRDMessage* slot = nullptr;
  {
    std::lock_guard lock(cs_);
    for (TACRDMessage* s : slots_)
      if (s->Busy.load(std::memory_order_acquire) == 0) {
        slot = s;
        break;
      }
    if (!slot) {
      if (slots_.size() >= kACRDMaxSlots) {
        dropped_.fetch_add(1);
        return;
      }
      slots_.reserve(kACRDMaxSlots);
      slot = new TACRDMessage;
      slots_.push_back(slot);
    }
    if (slot->Capacity < size) {
      void* grown = std::realloc(slot->Data, static_cast<size_t>(size));
      if (!grown) {
        dropped_.fetch_add(1);
        return;
      }
      slot->Data = static_cast<uint8_t*>(grown);
      slot->Capacity = size;
    }
    slot->DataSize = size;
    slot->Kind = kind;
    if (size > 0) std::memcpy(slot->Data, data, static_cast<size_t>(size));
    const auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    slot->ListenerIndex = it == listeners_.end() ? -1 : static_cast<int32_t>(it - listeners_.begin());
    slot->Freq = 0;
    if (it != listeners_.end()) {
      slot->Freq = detectorsFreq_;
    } else {
      for (const auto& [l, f] : detached_)
        if (l == listener) slot->Freq = f;
    }
    // The posted share: taken before posting, so a quick receiver cannot end
    // the slot under us.
    slot->refs_.fetch_add(1, std::memory_order_relaxed);
    slot->Busy.store(1, std::memory_order_release);
  }
  if (poster_.Post(target_, kACRDMessage, this, slot) == PostResult::Posted) {
    posted_.fetch_add(1);
    return;
  }
  // Not posted: the slot is free again at once.
  dropped_.fetch_add(1);
  slot->ReleasePosted();
}

}  // namespace zk::watermark
