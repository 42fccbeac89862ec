#include "ui/gui_thread_invoker.h"

#include <utility>

namespace zk::ui {

TGuiThreadInvoker::TGuiThreadInvoker(QObject& context) : receiver_(new QObject(&context)) {
  // Runs on the GUI thread when the context deletes its children, before the
  // receiver's pending events are dropped; no worker posts after this.
  QObject::connect(receiver_, &QObject::destroyed, [this] {
    std::lock_guard lk(m_);
    receiver_ = nullptr;
  });
  queue_.onPending = [this] { post(); };
}

TGuiThreadInvoker::~TGuiThreadInvoker() {
  QObject* receiver;
  {
    std::lock_guard lk(m_);
    receiver = std::exchange(receiver_, nullptr);
  }
  delete receiver;
}

bool TGuiThreadInvoker::invoke(const std::function<void()>& fn, std::stop_token stop) {
  return queue_.invoke(fn, stop);
}

size_t TGuiThreadInvoker::pending() const { return queue_.pending(); }

void TGuiThreadInvoker::post() {
  // The lock is held while posting so that the receiver cannot be deleted
  // between the check and the post; Qt's own queue lock is the only one
  // taken under it, and the GUI thread never holds that one while taking m_.
  std::lock_guard lk(m_);
  if (!receiver_) return;
  QMetaObject::invokeMethod(
      receiver_, [this] { queue_.runPending(); }, Qt::QueuedConnection);
}

}  // namespace zk::ui
