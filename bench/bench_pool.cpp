// Connection message pool: post and release of sample-sized (26 KB) and
// small (248 B) messages to three listeners. Reports messages per second and
// the heap allocations per message once the pool has warmed up (should be 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "link/conn_messages.h"

namespace {

std::atomic<uint64_t> g_allocations{0};

// Collects posts per target like an event queue; releasing drains it.
class QueuePoster final : public zk::IMessagePoster {
 public:
  QueuePoster() { posted_.reserve(64); }
  bool TargetExists(zk::ListenerHandle) const override { return true; }
  zk::PostResult Post(zk::ListenerHandle, uint32_t, const void*, zk::IPostedItem* item) override {
    posted_.push_back(item);
    return zk::PostResult::Posted;
  }
  void ReleaseAll() {
    for (auto* p : posted_) p->ReleasePosted();
    posted_.clear();
  }

 private:
  std::vector<zk::IPostedItem*> posted_;
};

void BM_PostAndRelease(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  zk::ManualClock clock(0);
  QueuePoster poster;
  int sender = 0;
  zk::TConnAMessageBuffer pool(clock, &sender);
  pool.SetPoster(&poster);
  for (zk::ListenerHandle h : {1, 2, 3})
    pool.AddWindowListener(h, zk::MessageSet({zk::TMessageType::mtPacket, zk::TMessageType::mtCustom}),
                           {zk::kAllIds}, {zk::kAllIds});
  std::vector<uint8_t> payload(size, 0x5A);
  // Warm-up: a few messages in flight at once, as the GUI lags behind.
  for (int i = 0; i < 8; ++i) pool.AddMessage(zk::TMessageType::mtPacket, payload.data(), size, 0);
  poster.ReleaseAll();

  const uint64_t before = g_allocations.load();
  uint64_t messages = 0;
  for (auto _ : state) {
    pool.AddMessage(zk::TMessageType::mtPacket, payload.data(), size, 0);
    pool.AddMessage(zk::TMessageType::mtCustom, payload.data(), size, 1);
    poster.ReleaseAll();
    messages += 2;
  }
  const uint64_t allocations = g_allocations.load() - before;
  state.counters["msgs_per_s"] = benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
  state.counters["allocs_per_msg"] = static_cast<double>(allocations) / static_cast<double>(messages);
  state.SetBytesProcessed(static_cast<int64_t>(messages * size));
}
BENCHMARK(BM_PostAndRelease)->Arg(26000)->Arg(248);

}  // namespace

// Counts every allocation of the process (the pool's included).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
