#pragma once
// Monotonic time for intervals, time-outs and rate control. Code that waits or
// measures takes a Clock& so tests can substitute a ManualClock and run in
// virtual time. Wall-clock date-times live in core/datetime.h.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace zk {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary fixed origin; never goes backwards.
  virtual int64_t nowMs() const = 0;
  virtual int64_t nowUs() const { return nowMs() * 1000; }
  // Sleeps (or, for a virtual clock, waits until time has been advanced) for ms.
  virtual void sleepMs(int64_t ms) = 0;
  // Waits on cv until pred() holds or ms pass. Returns pred().
  // The lock must be held by the caller, as with std::condition_variable.
  template <typename Pred>
  bool waitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, int64_t ms, Pred pred);
  virtual bool isVirtual() const { return false; }
};

class SteadyClock final : public Clock {
 public:
  int64_t nowMs() const override;
  int64_t nowUs() const override;
  void sleepMs(int64_t ms) override;
};

// The process-wide real clock.
Clock& systemClock();

// A clock that only moves when told to. Threads sleeping on it wake when
// advance() passes their deadline, so threaded code runs in virtual time.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(int64_t startMs = 0) : nowUs_(startMs * 1000) {}
  int64_t nowMs() const override { return nowUs_.load() / 1000; }
  int64_t nowUs() const override { return nowUs_.load(); }
  void sleepMs(int64_t ms) override;
  bool isVirtual() const override { return true; }

  void advanceMs(int64_t ms) { advanceUs(ms * 1000); }
  void advanceUs(int64_t us);
  void setMs(int64_t ms);
  // Number of threads currently blocked in sleepMs().
  int sleepers() const { return sleepers_.load(); }

 private:
  std::atomic<int64_t> nowUs_;
  std::atomic<int> sleepers_{0};
  mutable std::mutex m_;
  std::condition_variable cv_;
};

template <typename Pred>
bool Clock::waitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, int64_t ms, Pred pred) {
  if (!isVirtual()) return cv.wait_for(lk, std::chrono::milliseconds(ms), pred);
  // Virtual time: poll the predicate in short real waits while watching the
  // virtual deadline, so a test that advances the clock wakes us.
  const int64_t deadline = nowMs() + ms;
  while (!pred()) {
    if (nowMs() >= deadline) return pred();
    cv.wait_for(lk, std::chrono::microseconds(200));
  }
  return true;
}

}  // namespace zk
