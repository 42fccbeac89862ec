#pragma once
// Hands records from worker threads to the GUI side without touching a widget.
// A worker posts an item to a listener (a window, named by an opaque handle);
// whoever ends up holding the posted item releases it exactly once: the
// receiver after handling it, or the GUI side when the target vanished with
// the item still queued. The GUI side implements the poster (with its event
// loop); tests implement it with a recording fake.
#include <cstdint>

namespace zk {

// Something posted across threads that must be released exactly once.
class IPostedItem {
 public:
  virtual void ReleasePosted() = 0;

 protected:
  ~IPostedItem() = default;
};

using ListenerHandle = uint64_t;

enum class PostResult : uint8_t {
  Posted,  // queued; the receiving side now owns one release of the item
  Failed,  // not queued this time (the caller may try again); nothing to release
  Gone,    // the target no longer exists; nothing to release
};

class IMessagePoster {
 public:
  virtual ~IMessagePoster() = default;
  // Whether the listener still exists. Safe from any thread.
  virtual bool TargetExists(ListenerHandle target) const = 0;
  // Queues `message` for `target`, carrying the sender and the item. Safe from
  // any thread; never waits for the receiver.
  virtual PostResult Post(ListenerHandle target, uint32_t message, const void* sender, IPostedItem* item) = 0;
  // The calling thread posts several items that belong together (what one
  // read of the device brought) between these two: a receiving side that
  // wakes its thread per arrival may wake it once, at the end. Nested pairs
  // count as one; every BeginBatch has its EndBatch on the same thread.
  virtual void BeginBatch() {}
  virtual void EndBatch() {}
};

}  // namespace zk
