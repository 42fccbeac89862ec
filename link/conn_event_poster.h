#pragma once
// Delivery of connection messages to GUI objects through the Qt event loop.
// A connection posts records from its worker threads; this poster queues them
// in arrival order and wakes the GUI thread once for all that arrived until
// it gets there: a packet's messages to every view (and a burst of packets)
// cost one trip through the event loop, not one per message and view. On the
// GUI thread each record reaches its target as a TConnEvent, in the order
// posted. The event owns the receiver's share of the record and releases it
// in its destructor; a record whose target was destroyed before delivery, or
// that is still queued when the poster goes, is released unhandled, so
// nothing stays counted against the pool.
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <deque>
#include <map>
#include <memory>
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
  TConnEventPoster();
  ~TConnEventPoster() override;
  TConnEventPoster(const TConnEventPoster&) = delete;
  TConnEventPoster& operator=(const TConnEventPoster&) = delete;

  // GUI thread: makes `target` reachable; pass the handle to AddWindowListener.
  // Records for targets of the registering thread are delivered together; a
  // target living on another thread gets its own queued event per record.
  ListenerHandle Register(QObject* target);
  // Records already queued for the target are still delivered while it lives.
  void Unregister(ListenerHandle handle);

  bool TargetExists(ListenerHandle target) const override;
  PostResult Post(ListenerHandle target, uint32_t message, const void* sender, IPostedItem* item) override;
  // What the calling thread posts in between wakes the GUI thread once, at
  // EndBatch; posts from other threads wake it as usual (and deliver what is
  // queued so far, in order).
  void BeginBatch() override;
  void EndBatch() override;

 private:
  class Waker;
  struct Target {
    QPointer<QObject> object;
    QMetaObject::Connection destroyed;
  };
  struct Queued {
    ListenerHandle target = 0;
    QPointer<QObject> object;
    uint32_t message;
    const void* sender;
    IPostedItem* item;
  };
  // GUI thread: hands over what was queued when the wake-up came.
  void deliverQueued();
  // With m_ held: a wake-up unless one is on its way.
  void wakeLocked();

  // Guards the targets and the queue. Held while posting, and taken by a
  // target's destroyed() handler, so an object is never posted to once its
  // destruction began.
  mutable std::mutex m_;
  std::map<ListenerHandle, Target> targets_;
  ListenerHandle next_ = 1;
  std::deque<Queued> queue_;
  bool wakePending_ = false;  // a wake-up is on its way to the GUI thread
  std::unique_ptr<Waker> waker_;  // lives on the thread of the first Register
};

}  // namespace zk
