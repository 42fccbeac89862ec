#pragma once
// Delivery of connection messages to GUI objects through the Qt event loop.
// A connection posts records from its worker threads; this poster turns each
// into a TConnEvent queued for the target QObject. The event owns the
// receiver's share of the record and releases it in its destructor, whether
// the event was handled or discarded with a target destroyed while events
// were still pending, so nothing stays counted against the pool.
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <map>
#include <mutex>

#include "core/message_poster.h"
#include "link/conn_messages.h"

namespace zk {

class TConnEvent final : public QEvent {
 public:
  // Qt event type of a connection message number (0x110D + message type).
  static QEvent::Type TypeFor(uint32_t message) { return static_cast<QEvent::Type>(QEvent::User + message); }
  static QEvent::Type TypeFor(TMessageType t) { return TypeFor(ConnMessageNumber(t)); }

  TConnEvent(uint32_t message, const void* connection, IPostedItem* item);
  // An event over a record whose release stays with the caller (a host that
  // hands one delivered record to a view by sendEvent and releases it itself).
  struct Borrowed {};
  TConnEvent(uint32_t message, const void* connection, const IPostedItem* item, Borrowed);
  ~TConnEvent() override;
  TConnEvent(const TConnEvent&) = delete;
  TConnEvent& operator=(const TConnEvent&) = delete;

  // The posting connection, and the record (valid while the event lives).
  const void* Connection() const { return connection_; }
  const TConnAMessage* Record() const { return static_cast<const TConnAMessage*>(item_); }
  // The posted record as it was given, for messages that carry another kind.
  const IPostedItem* Item() const { return item_; }

 private:
  const void* connection_;
  IPostedItem* item_;
  bool owns_ = true;
};

class TConnEventPoster final : public IMessagePoster {
 public:
  TConnEventPoster() = default;
  ~TConnEventPoster() override;
  TConnEventPoster(const TConnEventPoster&) = delete;
  TConnEventPoster& operator=(const TConnEventPoster&) = delete;

  // GUI thread: makes `target` reachable; pass the handle to AddWindowListener.
  ListenerHandle Register(QObject* target);
  void Unregister(ListenerHandle handle);

  bool TargetExists(ListenerHandle target) const override;
  PostResult Post(ListenerHandle target, uint32_t message, const void* sender, IPostedItem* item) override;

 private:
  struct Target {
    QPointer<QObject> object;
    QMetaObject::Connection destroyed;
  };
  // Guards the targets. Held while posting, and taken by a target's
  // destroyed() handler, so an object is never posted to once its destruction began.
  mutable std::mutex m_;
  std::map<ListenerHandle, Target> targets_;
  ListenerHandle next_ = 1;
};

}  // namespace zk
