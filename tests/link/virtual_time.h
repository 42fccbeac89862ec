#pragma once
// Drives link worker threads through virtual time: waits until every worker
// sits in its wait with nothing pending, then moves the clock to the earliest
// deadline, and again, until the target time. Each step is deterministic
// because nothing happens between a worker settling and the clock moving.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/worker_wait.h"

namespace zk::test {

// Real-time guard against a worker that never settles (a hang is a failure).
inline bool SettleAll(const std::vector<TWorkerWait*>& workers, int guardMs = 10000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
  for (;;) {
    if (std::all_of(workers.begin(), workers.end(), [](TWorkerWait* w) { return w->Settled(); })) return true;
    if (std::chrono::steady_clock::now() > until) {
      ADD_FAILURE() << "worker did not settle";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

inline void RunUntil(ManualClock& clock, const std::vector<TWorkerWait*>& workers, int64_t targetMs) {
  for (;;) {
    if (!SettleAll(workers)) return;
    int64_t next = INT64_MAX;
    for (TWorkerWait* w : workers)
      if (!w->StopRequested()) next = std::min(next, w->Deadline());
    if (next > targetMs) {
      if (clock.nowMs() < targetMs) clock.setMs(targetMs);
      SettleAll(workers);
      return;
    }
    clock.setMs(next);
  }
}

inline void RunFor(ManualClock& clock, const std::vector<TWorkerWait*>& workers, int64_t ms) {
  RunUntil(clock, workers, clock.nowMs() + ms);
}

}  // namespace zk::test
