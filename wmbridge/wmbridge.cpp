// The watermark bridge. It keeps no global state, starts no thread and takes
// no lock; every export catches everything, so no exception reaches the
// caller's run time.
#include "wmbridge/wmbridge.h"

#include <atomic>
#include <new>

#include "platform/wmkit/acr_detection.h"

#define WMBRIDGE_API __attribute__((visibility("default")))

// The kit's listener constants, exported as read-only data.
WMBRIDGE_API const int64_t wmkit::ACRDetectionListener::CONTENT_ID_UNDEFINED = -1;
WMBRIDGE_API const double wmkit::ACRDetectionListener::TIMESTAMP_UNDEFINED = -1.0;

namespace {

// Both kinds of handle start with the kit's listener base, so that either
// delete export ends either object through one virtual destructor, and a
// listener handle is at the same time the listener the kit is given.
class BridgeObject : public wmkit::ACRDetectionListener {
 public:
  void onDetection(const void*) override {}
  void onStateChange(const void*) override {}
  void onStatistics(const void*) override {}
  void onDebugMessage(const char*&) override {}
};

class ACRDetectionListenerSample final : public BridgeObject {
 public:
  void onDetection(const void* a) override { Forward(1, const_cast<void*>(a)); }
  void onStateChange(const void* a) override { Forward(2, const_cast<void*>(a)); }
  void onStatistics(const void* a) override { Forward(3, const_cast<void*>(a)); }
  // The callback gets the text itself, not the address of the kit's pointer.
  void onDebugMessage(const char*& text) override { Forward(4, const_cast<char*>(text)); }
  void onSyncFound(const void* a) override { Forward(5, const_cast<void*>(a)); }
  void onSyncLost(const void* a) override { Forward(6, const_cast<void*>(a)); }

  // Read on the kit's threads.
  std::atomic<WmListenerCallback> callback{nullptr};

 private:
  void Forward(int32_t kind, void* arg) {
    const WmListenerCallback cb = callback.load(std::memory_order_acquire);
    if (!cb) return;  // no callback: dropped
    cb(static_cast<wmkit::ACRDetectionListener*>(this), kind, arg);
  }
};

class Detector final : public BridgeObject {
 public:
  ~Detector() override { wmkit::ACRDetectionFactory::Destroy(detection); }
  wmkit::ACRDetection* detection = nullptr;
};

BridgeObject* FromHandle(void* h) { return static_cast<BridgeObject*>(static_cast<wmkit::ACRDetectionListener*>(h)); }
void* ToHandle(BridgeObject* o) { return static_cast<wmkit::ACRDetectionListener*>(o); }

const char* const kNoDetector = "no detector";
const char* const kNoConfiguration = "no configuration";

}  // namespace

extern "C" {

WMBRIDGE_API void* CreateListenerA(void) {
  try {
    auto* l = new (std::nothrow) ACRDetectionListenerSample;
    return l ? ToHandle(l) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

WMBRIDGE_API void RegisterListenerCallback(void* listener, WmListenerCallback callback) {
  if (!listener) return;
  auto* l = dynamic_cast<ACRDetectionListenerSample*>(FromHandle(listener));
  if (l) l->callback.store(callback, std::memory_order_release);
}

WMBRIDGE_API void* CreateDetectorA(void) {
  try {
    auto* d = new (std::nothrow) Detector;
    return d ? ToHandle(d) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

WMBRIDGE_API const char* InitDetectorA(void* detector, const void* configuration, const char** resultText,
                                       const char** errorText) {
  const char* result = nullptr;
  const char* error = nullptr;
  try {
    auto* d = detector ? dynamic_cast<Detector*>(FromHandle(detector)) : nullptr;
    if (!d) {
      error = kNoDetector;
    } else if (!configuration) {
      error = kNoConfiguration;
    } else {
      // A second set-up replaces the first detection object.
      wmkit::ACRDetectionFactory::Destroy(d->detection);
      d->detection = CreateACRDetection(
          *static_cast<const wmkit::ACRDetection::WatermarkDetectorConfiguration*>(configuration), &result);
      if (!d->detection) result = nullptr;
      error = ACRDetection_GetLastError();
    }
  } catch (...) {
    result = nullptr;
    error = "detector set-up failed";
  }
  if (resultText) *resultText = result;
  if (errorText) *errorText = error;
  return error;
}

WMBRIDGE_API bool PushAudioBuffer(void* detector, const int16_t* samples, int32_t size) {
  try {
    auto* d = detector ? dynamic_cast<Detector*>(FromHandle(detector)) : nullptr;
    if (!d || !d->detection) return false;
    return d->detection->pushAudio(samples, size);
  } catch (...) {
    return false;
  }
}

WMBRIDGE_API void DeleteDetectorA(void* handle) {
  if (!handle) return;
  try {
    delete FromHandle(handle);
  } catch (...) {
  }
}

WMBRIDGE_API void DeleteListenerA(void* handle) { DeleteDetectorA(handle); }

}  // extern "C"
