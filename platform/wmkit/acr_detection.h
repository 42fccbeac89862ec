#pragma once
// Our stand-in for the outside watermark detection kit: the same object
// interface (a factory, a detection object, a listener base class), with a
// detector for our own mark (platform/wmkit/wm_code.h) behind it. No licence,
// key or network: every detector works offline.
//
// Threads: each detection object decodes on one worker thread of its own.
// Listener notifications run on that worker, or synchronously inside
// pushAudio when a buffer is refused or audio had to be dropped.
#include <cstddef>
#include <cstdint>

// Users may build with hidden visibility; the kit's interface stays visible.
#define WMKIT_API __attribute__((visibility("default")))

namespace wmkit {

// Undefined values, for code of the kit and of callers that do not link the
// listener constants below.
constexpr int64_t kContentIdUndefined = -1;
constexpr double kTimestampUndefined = -1.0;

// Result types of notification 1.
enum ResultType : int32_t {
  kResultPayload = 0,     // a payload was decoded
  kResultNotMarked = 1,   // a stretch of programme without a mark
  kResultUnidentified = 2,  // a mark's sync was found, its check failed
  kResultUnknownType = 7,   // a valid frame of a payload type the kit does not know
};

// The record of notification 1; valid only during the notification.
struct ACRDetectionResult {
  int32_t type;                // ResultType
  uint32_t reserved0;
  const char* technology;      // name of the watermark technology
  const char* contentId;       // content identifier as text ("" when undefined)
  uint64_t position;           // audio frames decoded up to the end of the frame
  int64_t contentIdNumber;     // -1 when undefined
  double timeStamp;            // reference time + offset, s; -1.0 when undefined
  uint32_t confidence;         // sync correlation in per mille
  uint32_t reserved1;
  uint64_t referenceTime;      // seconds since 2006-01-01 00:00 carried by the frame
  int32_t offset;              // seconds
  uint32_t reserved2;
};
static_assert(sizeof(ACRDetectionResult) == 72);
static_assert(offsetof(ACRDetectionResult, type) == 0);
static_assert(offsetof(ACRDetectionResult, technology) == 8);
static_assert(offsetof(ACRDetectionResult, contentId) == 16);
static_assert(offsetof(ACRDetectionResult, position) == 24);
static_assert(offsetof(ACRDetectionResult, contentIdNumber) == 32);
static_assert(offsetof(ACRDetectionResult, timeStamp) == 40);
static_assert(offsetof(ACRDetectionResult, confidence) == 48);
static_assert(offsetof(ACRDetectionResult, referenceTime) == 56);
static_assert(offsetof(ACRDetectionResult, offset) == 64);

class WMKIT_API ACRDetectionListener {
 public:
  // Defined as read-only data where the listener implementation lives (the
  // bridge); code of the kit uses kContentIdUndefined / kTimestampUndefined.
  static const int64_t CONTENT_ID_UNDEFINED;  // -1
  static const double TIMESTAMP_UNDEFINED;    // -1.0

  virtual ~ACRDetectionListener();
  // 1: a detection (an ACRDetectionResult).
  virtual void onDetection(const void* result) = 0;
  // 2, 3: state and statistics records of the kit.
  virtual void onStateChange(const void* state) = 0;
  virtual void onStatistics(const void* statistics) = 0;
  // 4: a zero-terminated debug text, by reference to its pointer.
  virtual void onDebugMessage(const char*& text) = 0;
  // 5, 6: sync found and lost; most listeners ignore them.
  virtual void onSyncFound(const void* info);
  virtual void onSyncLost(const void* info);
};

class ACRDetectionFactory;

class WMKIT_API ACRDetection {
 public:
  struct WatermarkDetectorConfiguration {
    int32_t sampleRate;       // must be 48000
    int32_t bitsPerSample;    // must be 16
    int32_t channels;         // must be 2
    uint32_t reserved0;
    ACRDetectionListener* listener;  // required
    // Our own fields; zero gives the default.
    double threshold;         // least sync correlation, 0..1 (0.75)
    double unmarkedSeconds;   // programme without a mark before "not marked" (5 s)
    char name[32];            // shown in texts; zero-terminated
  };

  // Queues interleaved 16-bit stereo; size in bytes, a positive multiple of 4.
  // Never blocks: past 10 s of waiting audio the oldest is dropped.
  virtual bool pushAudio(const void* samples, int32_t sizeBytes) = 0;

 protected:
  ACRDetection() = default;
  virtual ~ACRDetection();
  friend class ACRDetectionFactory;
};

static_assert(sizeof(ACRDetection::WatermarkDetectorConfiguration) == 72);
static_assert(offsetof(ACRDetection::WatermarkDetectorConfiguration, listener) == 16);
static_assert(offsetof(ACRDetection::WatermarkDetectorConfiguration, threshold) == 24);
static_assert(offsetof(ACRDetection::WatermarkDetectorConfiguration, unmarkedSeconds) == 32);
static_assert(offsetof(ACRDetection::WatermarkDetectorConfiguration, name) == 40);

class WMKIT_API ACRDetectionFactory {
 public:
  // A new detection object, or null (then *resultText is null and the last
  // error says why). On success *resultText is a non-empty text owned by the
  // kit, valid until the calling thread's next kit call.
  static ACRDetection* CreateACRDetection(const ACRDetection::WatermarkDetectorConfiguration& config,
                                         const char** resultText);
  // Stops the object's worker, waits for it, frees the object and sets the
  // pointer to null. Null is ignored.
  static void Destroy(ACRDetection*& detection);
};

}  // namespace wmkit

extern "C" {
WMKIT_API wmkit::ACRDetection* CreateACRDetection(const wmkit::ACRDetection::WatermarkDetectorConfiguration& config,
                                                  const char** resultText);
// The calling thread's last error text ("" when the last kit call succeeded);
// owned by the kit, valid until the thread's next kit call.
WMKIT_API const char* ACRDetection_GetLastError();
}
