/*
 * Runs a worker's call on the GUI thread and waits for it. DirectInvoker runs the call in place.
 * QueuedInvoker shares a mutex-guarded queue of Call records between invoke on the worker and
 * runPending on the GUI thread, and wakes waiters through the condition variable. A stop request
 * drops a call that has not started, but a call already running is waited out.
 */
#include "core/gui_invoker.h"

#include <algorithm>

namespace zk {

bool DirectInvoker::invoke(const std::function<void()>& fn, std::stop_token stop) {
  if (stop.stop_requested()) return false;
  fn();
  return true;
}

bool QueuedInvoker::invoke(const std::function<void()>& fn, std::stop_token stop) {
  auto call = std::make_shared<Call>();
  call->fn = fn;
  {
    std::lock_guard lk(m_);
    if (stop.stop_requested()) return false;
    queue_.push_back(call);
  }
  if (onPending) onPending();
  std::unique_lock lk(m_);
  // The stop_token overload of wait also returns when stop is requested, so done has to be checked
  // again after it.
  cv_.wait(lk, stop, [&] { return call->done; });
  if (call->done) return true;
  if (!call->started) {
    queue_.erase(std::remove(queue_.begin(), queue_.end(), call), queue_.end());
    return false;
  }
  // Already running on the GUI thread: it refers to the caller's data, so
  // wait until it has finished.
  cv_.wait(lk, [&] { return call->done; });
  return true;
}

size_t QueuedInvoker::runPending() {
  size_t ran = 0;
  for (;;) {
    std::shared_ptr<Call> call;
    {
      std::lock_guard lk(m_);
      if (queue_.empty()) break;
      call = queue_.front();
      queue_.pop_front();
      call->started = true;
    }
    // fn runs outside the lock, so workers can queue further calls while it runs.
    call->fn();
    {
      std::lock_guard lk(m_);
      call->done = true;
    }
    cv_.notify_all();
    ++ran;
  }
  return ran;
}

size_t QueuedInvoker::pending() const {
  std::lock_guard lk(m_);
  return queue_.size();
}

}  // namespace zk
