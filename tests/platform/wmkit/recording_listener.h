/*
 * Collects every callback a detection object delivers, under one mutex, so the test thread can
 * inspect them after the worker has run. Detections are copied into RecordedResult values, with
 * null strings replaced by "(null)", and debug texts are stored the same way. The other callbacks
 * are reduced to a kind number. Each callback also records the id of the thread it arrived on.
 * GoodConfig builds the 48 kHz, 16-bit stereo configuration that the tests start from.
 */
#pragma once
// A kit listener that records what it is told, for the kit's tests.
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/wmkit/acr_detection.h"

namespace zk::test {

struct RecordedResult {
  // The -99 default differs from every type value the tests expect (0, 1, 2 and 7).
  int32_t type = -99;
  std::string technology, contentId;
  int64_t number = 0;
  double timeStamp = 0.0;
  uint64_t referenceTime = 0;
  int32_t offset = 0;
  uint32_t confidence = 0;
};

class RecordingListener : public wmkit::ACRDetectionListener {
 public:
  // The result's strings are copied into owned strings before the lock is taken. threads gains one
  // entry per callback, in arrival order across all kinds.
  void onDetection(const void* r) override {
    const auto* x = static_cast<const wmkit::ACRDetectionResult*>(r);
    RecordedResult o;
    o.type = x->type;
    o.technology = x->technology ? x->technology : "(null)";
    o.contentId = x->contentId ? x->contentId : "(null)";
    o.number = x->contentIdNumber;
    o.timeStamp = x->timeStamp;
    o.referenceTime = x->referenceTime;
    o.offset = x->offset;
    o.confidence = x->confidence;
    std::lock_guard lock(mu);
    results.push_back(o);
    threads.push_back(std::this_thread::get_id());
  }
  // Kinds 2, 3, 5 and 6 are recorded by number. These are the numbers the tests inject and compare
  // against.
  void onStateChange(const void*) override { Count(2); }
  void onStatistics(const void*) override { Count(3); }
  void onDebugMessage(const char*& text) override {
    std::lock_guard lock(mu);
    texts.emplace_back(text ? text : "(null)");
    threads.push_back(std::this_thread::get_id());
  }
  void onSyncFound(const void*) override { Count(5); }
  void onSyncLost(const void*) override { Count(6); }

  std::vector<RecordedResult> Results() {
    std::lock_guard lock(mu);
    return results;
  }
  std::vector<std::string> Texts() {
    std::lock_guard lock(mu);
    return texts;
  }

  // Results and Texts return copies taken under mu. kinds and threads have no accessor and are
  // read directly.
  std::mutex mu;
  std::vector<RecordedResult> results;
  std::vector<std::string> texts;
  std::vector<int> kinds;
  std::vector<std::thread::id> threads;

 private:
  void Count(int kind) {
    std::lock_guard lock(mu);
    kinds.push_back(kind);
    threads.push_back(std::this_thread::get_id());
  }
};

// memset clears every field first, so unset members such as threshold and unmarkedSeconds start at
// zero.
inline wmkit::ACRDetection::WatermarkDetectorConfiguration GoodConfig(wmkit::ACRDetectionListener* l) {
  wmkit::ACRDetection::WatermarkDetectorConfiguration c;
  std::memset(&c, 0, sizeof c);
  c.sampleRate = 48000;
  c.bitsPerSample = 16;
  c.channels = 2;
  c.listener = l;
  return c;
}

}  // namespace zk::test
