#pragma once
// How a worker thread runs a call on the GUI thread and waits for it. The
// program's invoker hands the call to the GUI thread's event loop; tests use
// DirectInvoker (the call runs on the worker) or QueuedInvoker (a test thread
// plays the GUI thread). A stop request breaks a wait for a call that has not
// started, so a thread that is being stopped never hangs on the GUI thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

namespace zk {

class IGuiInvoker {
 public:
  virtual ~IGuiInvoker() = default;
  // Runs fn on the GUI thread and returns once it has run (true), or once stop
  // was requested before it started (false; fn then never runs).
  virtual bool invoke(const std::function<void()>& fn, std::stop_token stop) = 0;
};

class DirectInvoker final : public IGuiInvoker {
 public:
  bool invoke(const std::function<void()>& fn, std::stop_token stop) override;
};

// Calls wait in a queue until the GUI thread runs runPending(). onPending (if
// set) is called on the worker after a call was queued, for example to post
// an event that makes the GUI thread call runPending().
class QueuedInvoker final : public IGuiInvoker {
 public:
  bool invoke(const std::function<void()>& fn, std::stop_token stop) override;
  // GUI thread: runs every queued call in order; returns how many ran.
  size_t runPending();
  size_t pending() const;
  std::function<void()> onPending;

 private:
  struct Call {
    std::function<void()> fn;
    bool started = false;
    bool done = false;
  };
  mutable std::mutex m_;
  std::condition_variable_any cv_;
  std::deque<std::shared_ptr<Call>> queue_;
};

}  // namespace zk
