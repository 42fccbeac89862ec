#pragma once
// Builds posted DSP streams (custom sub-id 1: headers with samples, 2:
// headers only) and posts them through a real connection message pool, so
// view tests dispatch records exactly as the connection delivers them.
#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "core/clock.h"
#include "dsp/data_buffer.h"
#include "link/conn_messages.h"
#include "link/receiver_connection.h"

namespace zk::test {

// The set of the given DSP buffers, as a view requests them.
inline TDestBufferSet setOf(std::initializer_list<TDestBuffer> l) {
  TDestBufferSet s;
  for (auto d : l) s.set(d);
  return s;
}

// One buffer of a stream: its identifier and float samples (none for sub-id 2).
struct StreamBuffer {
  TDestBuffer dest;
  std::vector<float> samples;
};

// The bytes of a stream: each buffer's 248-byte header, then (withSamples)
// its samples.
inline std::vector<uint8_t> BuildDSPStream(const std::vector<StreamBuffer>& buffers, bool withSamples) {
  std::vector<uint8_t> out;
  for (const auto& b : buffers) {
    TDataBuffer h;
    initDataBuffer(h, b.dest);
    h.SamplesType = ndtSingle;
    h.DataSize = static_cast<int32_t>(b.samples.size() * sizeof(float));
    h.DataBufferSize = h.DataSize;
    h.VMin = b.samples.empty() ? 0.f : b.samples.front();
    const size_t at = out.size();
    out.resize(at + kDataBufferHeaderSize);
    writeHeader(out.data() + at, h);
    if (withSamples && !b.samples.empty()) {
      const size_t s = out.size();
      out.resize(s + b.samples.size() * sizeof(float));
      std::memcpy(out.data() + s, b.samples.data(), b.samples.size() * sizeof(float));
    }
  }
  return out;
}

// A pool with one listener whose posted records the test takes and releases.
class DSPStreamPoster final : public IMessagePoster {
 public:
  static constexpr ListenerHandle kView = 7;

  DSPStreamPoster() : pool_(clock_, this) {
    pool_.SetPoster(this);
    pool_.AddWindowListener(kView, MessageSet({TMessageType::mtCustom}), {},
                            {kCustomDSPBuffers, kCustomDSPStatBuffers});
  }
  ~DSPStreamPoster() override {
    for (TConnAMessage* m : queued_) m->ReleasePosted();
    pool_.SetPoster(nullptr);
  }

  bool TargetExists(ListenerHandle t) const override { return t == kView; }
  PostResult Post(ListenerHandle target, uint32_t, const void*, IPostedItem* item) override {
    if (target != kView) return PostResult::Gone;
    std::lock_guard lock(m_);
    queued_.push_back(static_cast<TConnAMessage*>(item));
    return PostResult::Posted;
  }

  // Posts the bytes as custom sub-id subId and returns the delivered record;
  // the caller releases it with ReleasePosted().
  TConnAMessage* Post(const std::vector<uint8_t>& bytes, int32_t subId) {
    pool_.AddMessage(TMessageType::mtCustom, bytes.data(), bytes.size(), subId);
    std::lock_guard lock(m_);
    if (queued_.empty()) return nullptr;
    TConnAMessage* m = queued_.front();
    queued_.pop_front();
    return m;
  }
  TConnAMessageBuffer& pool() { return pool_; }

 private:
  ManualClock clock_{1000};
  std::mutex m_;
  std::deque<TConnAMessage*> queued_;
  TConnAMessageBuffer pool_;
};

}  // namespace zk::test
