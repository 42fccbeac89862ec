#pragma once
// The program's way for a worker thread (replay reader, campaign scheduler,
// map tiles) to run a call on the GUI thread: the calls wait in a
// QueuedInvoker, and each queued call posts an event that makes the GUI
// thread's event loop run them.
#include <QObject>
#include <cstddef>
#include <functional>
#include <mutex>
#include <stop_token>

#include "core/gui_invoker.h"

namespace zk::ui {

class TGuiThreadInvoker final : public IGuiInvoker {
 public:
  // The calls run on context's thread and only while context lives: once it
  // is destroyed, queued calls never run and their workers wait until they
  // are stopped. Build and destroy the invoker on context's thread.
  explicit TGuiThreadInvoker(QObject& context);
  ~TGuiThreadInvoker() override;
  TGuiThreadInvoker(const TGuiThreadInvoker&) = delete;
  TGuiThreadInvoker& operator=(const TGuiThreadInvoker&) = delete;

  // From a worker thread only: the GUI thread would wait for itself.
  bool invoke(const std::function<void()>& fn, std::stop_token stop) override;
  // Calls queued and not yet started.
  size_t pending() const;

 private:
  void post();

  QueuedInvoker queue_;
  mutable std::mutex m_;
  // The events are posted to this child of the context, not to the context:
  // deleting it (with the context, or with this invoker) drops the events
  // still in the loop, so none reaches a dead invoker. Guarded by m_.
  QObject* receiver_;
};

}  // namespace zk::ui
