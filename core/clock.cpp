/*
 * SteadyClock reads std::chrono::steady_clock and sleeps for real. ManualClock sleepers block on a
 * condition variable until advanceUs or setMs moves virtual time past their deadline.
 */
#include "core/clock.h"

#include <thread>

namespace zk {

int64_t SteadyClock::nowMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t SteadyClock::nowUs() const {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::sleepMs(int64_t ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

Clock& systemClock() {
  static SteadyClock clock;
  return clock;
}

void ManualClock::sleepMs(int64_t ms) {
  std::unique_lock lk(m_);
  const int64_t deadline = nowUs_.load() + ms * 1000;
  ++sleepers_;
  cv_.wait(lk, [&] { return nowUs_.load() >= deadline; });
  --sleepers_;
}

void ManualClock::advanceUs(int64_t us) {
  {
    std::lock_guard lk(m_);
    nowUs_ += us;
  }
  cv_.notify_all();
}

void ManualClock::setMs(int64_t ms) {
  {
    std::lock_guard lk(m_);
    // Only moves time forward: a value at or below the current time is ignored, so the clock never
    // goes backwards.
    if (ms * 1000 > nowUs_.load()) nowUs_ = ms * 1000;
  }
  cv_.notify_all();
}

}  // namespace zk
