#pragma once
// Where the connection's messages go when there is no window: a queue per
// listener, which the host's own thread (the one that plays the GUI thread)
// takes and releases.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/message_poster.h"
#include "link/conn_messages.h"

namespace zk {

// Posted records queued per listener until the host's thread takes them.
class THostPoster final : public IMessagePoster {
 public:
  ~THostPoster() override;  // what is still queued is released

  void AddTarget(ListenerHandle h);
  // The listener is gone: what was queued for it is released.
  void RemoveTarget(ListenerHandle h);
  bool TargetExists(ListenerHandle target) const override;
  PostResult Post(ListenerHandle target, uint32_t message, const void* sender, IPostedItem* item) override;

  // Takes what is queued for a listener; the caller releases each record once.
  std::vector<TConnAMessage*> Take(ListenerHandle h);
  size_t Queued(ListenerHandle h) const;
  // Waits (real time) until something is queued for any listener or ms pass.
  bool WaitForAny(int64_t ms);

 private:
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::set<ListenerHandle> alive_;
  std::map<ListenerHandle, std::deque<TConnAMessage*>> queues_;
};

}  // namespace zk
