#pragma once
// A poster that queues posted items per target for the test to inspect and
// release, standing in for the GUI event loop.
#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "core/message_poster.h"
#include "link/conn_messages.h"

namespace zk::test {

class FakePoster final : public IMessagePoster {
 public:
  struct Posted {
    ListenerHandle target;
    uint32_t message;
    const void* sender;
    TConnAMessage* record;
  };

  // Like an event loop that ends: what is still queued is discarded and released.
  ~FakePoster() override {
    for (auto& [h, q] : queues_)
      for (auto& p : q) p.record->ReleasePosted();
  }

  void AddTarget(ListenerHandle h) {
    std::lock_guard lk(m_);
    alive_.insert(h);
  }
  // The target is destroyed: what was queued for it is released, as the GUI
  // side does for events still pending on a destroyed object.
  void DestroyTarget(ListenerHandle h) {
    std::deque<Posted> drop;
    {
      std::lock_guard lk(m_);
      alive_.erase(h);
      drop.swap(queues_[h]);
    }
    for (auto& p : drop) p.record->ReleasePosted();
  }
  bool TargetExists(ListenerHandle target) const override {
    std::lock_guard lk(m_);
    return alive_.count(target) != 0;
  }
  PostResult Post(ListenerHandle target, uint32_t message, const void* sender, IPostedItem* item) override {
    std::lock_guard lk(m_);
    if (!alive_.count(target)) return PostResult::Gone;
    if (failNext_ > 0) {
      --failNext_;
      ++failures_;
      return PostResult::Failed;
    }
    queues_[target].push_back({target, message, sender, static_cast<TConnAMessage*>(item)});
    ++posted_;
    return PostResult::Posted;
  }
  void FailNext(int n) {
    std::lock_guard lk(m_);
    failNext_ = n;
  }
  // Takes what is queued for a target (the receiver then owns one release each).
  std::deque<Posted> Take(ListenerHandle h) {
    std::lock_guard lk(m_);
    std::deque<Posted> out;
    out.swap(queues_[h]);
    return out;
  }
  size_t Queued(ListenerHandle h) const {
    std::lock_guard lk(m_);
    auto it = queues_.find(h);
    return it == queues_.end() ? 0 : it->second.size();
  }
  // Handles and releases everything queued for a target.
  void ReleaseAll(ListenerHandle h) {
    for (auto& p : Take(h)) p.record->ReleasePosted();
  }
  uint64_t PostedCount() const {
    std::lock_guard lk(m_);
    return posted_;
  }
  int Failures() const {
    std::lock_guard lk(m_);
    return failures_;
  }

 private:
  mutable std::mutex m_;
  std::set<ListenerHandle> alive_;
  std::map<ListenerHandle, std::deque<Posted>> queues_;
  uint64_t posted_ = 0;
  int failNext_ = 0;
  int failures_ = 0;
};

}  // namespace zk::test
