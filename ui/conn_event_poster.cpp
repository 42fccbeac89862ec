/*
 * Wraps records posted from connection threads in Qt events and queues them for registered
 * QObjects. Register hands out a handle and watches the target's destroyed() signal so its entry
 * leaves the map with it. Post looks the handle up under the mutex and gives a new TConnEvent to
 * the event loop. The event's destructor releases the record unless it was built as Borrowed.
 */
#include "ui/conn_event_poster.h"

#include <QCoreApplication>

namespace zk {

TConnEvent::TConnEvent(uint32_t message, const void* connection, IPostedItem* item)
    : QEvent(TypeFor(message)), connection_(connection), item_(item) {}

TConnEvent::TConnEvent(uint32_t message, const void* connection, const IPostedItem* item, Borrowed)
    : QEvent(TypeFor(message)),
      connection_(connection),
      item_(const_cast<IPostedItem*>(item)),
      owns_(false) {}

TConnEvent::~TConnEvent() {
  // Only an owning event releases the record; a borrowed one leaves the release to whoever built
  // it.
  if (item_ && owns_) item_->ReleasePosted();
}

TConnEventPoster::~TConnEventPoster() {
  std::lock_guard lk(m_);
  // The destroyed() handlers capture this, so they are disconnected first; a target destroyed
  // after the poster would otherwise call into freed memory.
  for (auto& [h, t] : targets_) QObject::disconnect(t.destroyed);
  targets_.clear();
}

ListenerHandle TConnEventPoster::Register(QObject* target) {
  std::lock_guard lk(m_);
  const ListenerHandle h = next_++;
  Target t;
  t.object = target;
  t.destroyed = QObject::connect(
      target, &QObject::destroyed, target,
      [this, h] {
        std::lock_guard lk2(m_);
        targets_.erase(h);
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
  // A handle whose entry is still present but whose object is already gone counts as Gone too.
  if (it == targets_.end() || it->second.object.isNull()) return PostResult::Gone;
  // From here the event owns the receiver's share; Qt deletes it after
  // delivery or when the target goes first.
  QCoreApplication::postEvent(it->second.object.data(), new TConnEvent(message, sender, item));
  return PostResult::Posted;
}

}  // namespace zk
