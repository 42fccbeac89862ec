/*
 * Keeps posted messages in one queue per listener until the host takes them. Post accepts messages
 * only for listeners registered with AddTarget; RemoveTarget and the destructor release whatever
 * is still queued, while Take hands the queued messages to the caller, who must release them.
 */
#include "link/host_poster.h"

#include <chrono>

namespace zk {

THostPoster::~THostPoster() {
  for (auto& [h, q] : queues_)
    for (TConnAMessage* r : q) r->ReleasePosted();
}

void THostPoster::AddTarget(ListenerHandle h) {
  std::lock_guard lk(m_);
  alive_.insert(h);
}

void THostPoster::RemoveTarget(ListenerHandle h) {
  std::deque<TConnAMessage*> drop;
  {
    std::lock_guard lk(m_);
    alive_.erase(h);
    // Swapped out under the lock and released after it, so ReleasePosted runs without m_ held.
    drop.swap(queues_[h]);
  }
  for (TConnAMessage* r : drop) r->ReleasePosted();
}

bool THostPoster::TargetExists(ListenerHandle target) const {
  std::lock_guard lk(m_);
  return alive_.count(target) != 0;
}

PostResult THostPoster::Post(ListenerHandle target, uint32_t, const void*, IPostedItem* item) {
  {
    std::lock_guard lk(m_);
    if (!alive_.count(target)) return PostResult::Gone;
    queues_[target].push_back(static_cast<TConnAMessage*>(item));
  }
  // Wakes WaitForAny after the lock is dropped.
  cv_.notify_all();
  return PostResult::Posted;
}

std::vector<TConnAMessage*> THostPoster::Take(ListenerHandle h) {
  std::lock_guard lk(m_);
  // operator[] creates an empty queue for a handle never posted to, so Take returns empty rather
  // than failing.
  auto& q = queues_[h];
  std::vector<TConnAMessage*> out(q.begin(), q.end());
  q.clear();
  return out;
}

size_t THostPoster::Queued(ListenerHandle h) const {
  std::lock_guard lk(m_);
  auto it = queues_.find(h);
  return it == queues_.end() ? 0 : it->second.size();
}

bool THostPoster::WaitForAny(int64_t ms) {
  std::unique_lock lk(m_);
  auto any = [&] {
    for (auto& [h, q] : queues_)
      if (!q.empty()) return true;
    return false;
  };
  // False only when the time runs out with every queue empty; a message for any listener ends the
  // wait.
  return cv_.wait_for(lk, std::chrono::milliseconds(ms), any);
}

}  // namespace zk
