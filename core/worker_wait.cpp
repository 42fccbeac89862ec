/*
 * Guards the wake and stop flags and the wait state with one mutex. Wake and RequestStop set their
 * flag under the lock, then notify. Wait sleeps until either flag is set or its time runs out. The
 * queries read that shared state for tests.
 */
#include "core/worker_wait.h"

#include <chrono>
#include <limits>

namespace zk {

bool TWorkerWait::Wait(int64_t ms) {
  std::unique_lock lk(m_);
  auto news = [&] { return wake_ || stop_; };
  // A pending wake or stop skips the sleep entirely, so no deadline is recorded and waits_ does
  // not grow.
  if (!news()) {
    const bool forever = ms < 0;
    deadline_ = forever ? std::numeric_limits<int64_t>::max() : clock_.nowMs() + ms;
    waiting_ = true;
    ++waits_;
    if (!clock_.isVirtual()) {
      if (forever)
        cv_.wait(lk, news);
      else
        cv_.wait_for(lk, std::chrono::milliseconds(ms), news);
    } else {
      // Virtual time moves only when a test advances it: poll its deadline in
      // short real waits while staying responsive to Wake and RequestStop.
      while (!news() && clock_.nowMs() < deadline_) cv_.wait_for(lk, std::chrono::microseconds(100));
    }
    waiting_ = false;
  }
  // Only wake_ is consumed; stop_ stays set, so every later Wait returns at once.
  const bool early = news();
  wake_ = false;
  return early;
}

void TWorkerWait::Wake() {
  {
    std::lock_guard lk(m_);
    wake_ = true;
  }
  cv_.notify_all();
}

void TWorkerWait::RequestStop() {
  {
    std::lock_guard lk(m_);
    stop_ = true;
  }
  cv_.notify_all();
}

bool TWorkerWait::StopRequested() const {
  std::lock_guard lk(m_);
  return stop_;
}

bool TWorkerWait::Settled() const {
  std::lock_guard lk(m_);
  return stop_ || (waiting_ && !wake_ && deadline_ > clock_.nowMs());
}

int64_t TWorkerWait::Deadline() const {
  std::lock_guard lk(m_);
  return waiting_ ? deadline_ : clock_.nowMs();
}

uint64_t TWorkerWait::WaitCount() const {
  std::lock_guard lk(m_);
  return waits_;
}

}  // namespace zk
