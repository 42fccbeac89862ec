#pragma once
// Test hooks of the stand-in detection kit: notifications on demand, a
// recording of the pushed audio and the queue's byte counters.
#include <cstdint>

#include "platform/wmkit/acr_detection.h"

namespace wmkit::test {

struct Counters {
  uint64_t acceptedBytes = 0;
  uint64_t refusedBytes = 0;  // sizes of refused pushes (negative sizes count 0)
  uint64_t droppedBytes = 0;  // oldest audio dropped from a full queue
};

// Raises notification `kind` (1..6) with `arg` on the detection's listener:
// at once on the calling thread, or queued to the object's worker (then
// `arg` must stay valid until WaitIdle returns). For kind 4, `arg` is the
// text (const char*). False for a null object or a kind outside 1..6.
WMKIT_API bool InjectNotification(ACRDetection* detection, int kind, const void* arg, bool fromWorker);
// Waits until the worker has decoded all queued audio and delivered all
// queued notifications; false on time-out.
WMKIT_API bool WaitIdle(ACRDetection* detection, int timeoutMs);
// Records every accepted push to a 16-bit stereo 48 kHz WAV file from now on,
// until StopCapture (or the object's end) completes the header.
WMKIT_API bool StartCapture(ACRDetection* detection, const char* path);
WMKIT_API bool StopCapture(ACRDetection* detection);
WMKIT_API Counters GetCounters(ACRDetection* detection);

}  // namespace wmkit::test
