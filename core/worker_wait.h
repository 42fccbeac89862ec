#pragma once
// The one way a worker thread waits: for a time on the replaceable clock,
// or until another thread has news for it (Wake) or wants it to stop.
// With a virtual clock the wait follows virtual time, and the state it exposes
// (waiting, deadline) lets a test advance time exactly to the next deadline
// once every worker has settled.
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "core/clock.h"

namespace zk {

class TWorkerWait {
 public:
  static constexpr int64_t kForever = -1;

  explicit TWorkerWait(Clock& clock) : clock_(clock) {}

  // Waits up to ms (kForever: until woken). Returns true when woken early or
  // asked to stop. A Wake that came while the worker was busy is not lost: the
  // next Wait returns at once.
  bool Wait(int64_t ms);
  void Wake();
  void RequestStop();
  bool StopRequested() const;

  // For tests in virtual time: the worker sits in Wait with no wake pending
  // (or has been asked to stop), and its deadline lies in the future.
  bool Settled() const;
  // Virtual deadline of the current wait; INT64_MAX while waiting forever.
  int64_t Deadline() const;
  // Counts the waits entered so far.
  uint64_t WaitCount() const;

  Clock& clock() const { return clock_; }

 private:
  Clock& clock_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  bool wake_ = false;
  bool stop_ = false;
  bool waiting_ = false;
  int64_t deadline_ = 0;
  uint64_t waits_ = 0;
};

}  // namespace zk
