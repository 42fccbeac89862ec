// Arbitrary bytes in arbitrary push sizes into one detection object of the
// stand-in watermark kit: every push is either refused or decoded, and the
// notifications' records and texts are well formed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/wmkit/acr_detection.h"
#include "platform/wmkit/test_hooks.h"

namespace {

class Listener : public wmkit::ACRDetectionListener {
 public:
  void onDetection(const void* r) override {
    const auto* x = static_cast<const wmkit::ACRDetectionResult*>(r);
    sink += std::strlen(x->technology) + std::strlen(x->contentId) + size_t(x->type);
  }
  void onStateChange(const void*) override {}
  void onStatistics(const void*) override {}
  void onDebugMessage(const char*& text) override { sink += std::strlen(text); }
  size_t sink = 0;
};

Listener gListener;

wmkit::ACRDetection* Detector() {
  static wmkit::ACRDetection* d = [] {
    wmkit::ACRDetection::WatermarkDetectorConfiguration c;
    std::memset(&c, 0, sizeof c);
    c.sampleRate = 48000;
    c.bitsPerSample = 16;
    c.channels = 2;
    c.listener = &gListener;
    c.threshold = 0.3;  // low, so that random input reaches the frame reader
    return CreateACRDetection(c, nullptr);
  }();
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wmkit::ACRDetection* d = Detector();
  if (!d) return 0;
  std::vector<uint8_t> buf;
  size_t at = 0;
  // Each push: a signed 16-bit size, then up to that many bytes of audio.
  while (at + 2 <= size) {
    const auto n = int16_t(uint16_t(data[at] | (data[at + 1] << 8)));
    at += 2;
    const size_t take = n > 0 ? std::min(size - at, size_t(n)) : 0;
    buf.assign(data + at, data + at + take);
    buf.resize(n > 0 ? size_t(n) : 1, 0);
    d->pushAudio(buf.data(), n);
    at += take;
  }
  wmkit::test::WaitIdle(d, 10000);
  return 0;
}
