#include "link/conn_event_poster.h"

#include <QCoreApplication>
#include <QThread>
#include <vector>

namespace zk {

namespace {
const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// The calling thread's open batch: on which poster, how deeply nested.
thread_local const void* tlBatchPoster = nullptr;
thread_local int tlBatchDepth = 0;

// Qt's queue of posted events hands an event from the posting thread to the
// receiving one under a lock of its own, which the thread sanitizer cannot
// see (Qt is not built with it). The hand-over of the wake-up is marked for
// it as the release and acquire it is; elsewhere these do nothing.
#if defined(__SANITIZE_THREAD__)
#define ZK_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZK_THREAD_SANITIZER 1
#endif
#endif
#ifdef ZK_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
void HandedOver(QEvent* e) { __tsan_release(e); }
void TakenOver(QEvent* e) { __tsan_acquire(e); }
#else
void HandedOver(QEvent*) {}
void TakenOver(QEvent*) {}
#endif
}  // namespace

// The poster's foothold on the GUI thread: the one wake-up event lands here.
class TConnEventPoster::Waker final : public QObject {
 public:
  explicit Waker(TConnEventPoster& poster) : poster_(poster) {}

 protected:
  bool event(QEvent* e) override {
    TakenOver(e);
    if (e->type() != kWakeEvent) return QObject::event(e);
    poster_.deliverQueued();
    return true;
  }

 private:
  TConnEventPoster& poster_;
};

TConnEvent::TConnEvent(uint32_t message, const void* connection, IPostedItem* item)
    : QEvent(TypeFor(message)), connection_(connection), item_(item) {}

TConnEvent::TConnEvent(uint32_t message, const void* connection, const IPostedItem* item, Borrowed)
    : QEvent(TypeFor(message)),
      connection_(connection),
      item_(const_cast<IPostedItem*>(item)),
      owns_(false) {}

TConnEvent::~TConnEvent() {
  if (item_ && owns_) item_->ReleasePosted();
}

TConnEventPoster::TConnEventPoster() = default;

TConnEventPoster::~TConnEventPoster() {
  std::deque<Queued> left;
  {
    std::lock_guard lk(m_);
    for (auto& [h, t] : targets_) QObject::disconnect(t.destroyed);
    targets_.clear();
    left.swap(queue_);
  }
  for (Queued& q : left) q.item->ReleasePosted();
  waker_.reset();  // a wake-up still queued goes with it
}

ListenerHandle TConnEventPoster::Register(QObject* target) {
  std::lock_guard lk(m_);
  if (!waker_) waker_ = std::make_unique<Waker>(*this);
  const ListenerHandle h = next_++;
  Target t;
  t.object = target;
  t.destroyed = QObject::connect(
      target, &QObject::destroyed, target,
      [this, h] {
        // What is queued for it goes now, as the events posted to a
        // destroyed object would. Found by its handle: a widget says it is
        // destroyed before its guards are cleared.
        std::vector<IPostedItem*> dropped;
        {
          std::lock_guard lk2(m_);
          targets_.erase(h);
          std::erase_if(queue_, [&](const Queued& q) {
            if (q.target != h) return false;
            dropped.push_back(q.item);
            return true;
          });
        }
        for (IPostedItem* item : dropped) item->ReleasePosted();
      },
      Qt::DirectConnection);
  targets_.emplace(h, std::move(t));
  return h;
}

void TConnEventPoster::Unregister(ListenerHandle handle) {
  std::lock_guard lk(m_);
  auto it = targets_.find(handle);
  if (it == targets_.end()) return;
  QObject::disconnect(it->second.destroyed);
  targets_.erase(it);
}

bool TConnEventPoster::TargetExists(ListenerHandle target) const {
  std::lock_guard lk(m_);
  auto it = targets_.find(target);
  return it != targets_.end() && !it->second.object.isNull();
}

PostResult TConnEventPoster::Post(ListenerHandle target, uint32_t message, const void* sender,
                                  IPostedItem* item) {
  std::lock_guard lk(m_);
  auto it = targets_.find(target);
  if (it == targets_.end()) return PostResult::Gone;
  // The guard is read once: the GUI thread may clear it between two reads
  // while it destroys the target. A target still seen here stays in memory
  // until this returns, as its destroyed() handler waits for the lock.
  QObject* object = it->second.object.data();
  if (!object) return PostResult::Gone;
  if (object->thread() != waker_->thread()) {
    // From here the event owns the receiver's share; Qt deletes it after
    // delivery or when the target goes first.
    QCoreApplication::postEvent(object, new TConnEvent(message, sender, item));
    return PostResult::Posted;
  }
  queue_.push_back({target, it->second.object, message, sender, item});
  if (tlBatchPoster != this) wakeLocked();
  return PostResult::Posted;
}

void TConnEventPoster::wakeLocked() {
  if (wakePending_ || queue_.empty() || !waker_) return;
  wakePending_ = true;
  auto* wake = new QEvent(kWakeEvent);
  HandedOver(wake);
  QCoreApplication::postEvent(waker_.get(), wake);
}

void TConnEventPoster::BeginBatch() {
  // A batch on another poster stays that poster's; this thread posts here unbatched.
  if (tlBatchDepth > 0 && tlBatchPoster != this) return;
  tlBatchPoster = this;
  ++tlBatchDepth;
}

void TConnEventPoster::EndBatch() {
  if (tlBatchPoster != this || tlBatchDepth == 0) return;
  if (--tlBatchDepth > 0) return;
  tlBatchPoster = nullptr;
  std::lock_guard lk(m_);
  wakeLocked();
}

void TConnEventPoster::deliverQueued() {
  size_t count;
  {
    std::lock_guard lk(m_);
    // What arrives from now on wakes the GUI thread again.
    wakePending_ = false;
    count = queue_.size();
  }
  // One record at a time from the front: a handler that runs the event loop
  // (and so a nested delivery) cannot reorder the records. The count bounds
  // this round, so a steady stream still lets the loop do other work.
  for (size_t k = 0; k < count; ++k) {
    Queued q;
    {
      std::lock_guard lk(m_);
      if (queue_.empty()) return;
      q = std::move(queue_.front());
      queue_.pop_front();
    }
    // The event releases the record when it goes, handled or not.
    TConnEvent ev(q.message, q.sender, q.item);
    if (QObject* target = q.object.data()) QCoreApplication::sendEvent(target, &ev);
  }
}

}  // namespace zk
