#pragma once
// A watermark pool posting into a queue that the test drains, as the main
// window's event loop would.
#include <deque>
#include <memory>
#include <mutex>

#include "core/message_poster.h"
#include "watermark/acrd_pool.h"

namespace zk::test {

class SlotPoster final : public IMessagePoster {
 public:
  struct Posted {
    uint32_t message;
    const void* sender;
    watermark::TACRDMessage* slot;
  };
  ~SlotPoster() override { DiscardAll(); }

  bool TargetExists(ListenerHandle) const override { return true; }
  PostResult Post(ListenerHandle target, uint32_t message, const void* sender, IPostedItem* item) override {
    std::lock_guard lk(m_);
    if (gone_) return PostResult::Gone;
    if (failNext_ > 0) {
      --failNext_;
      return PostResult::Failed;
    }
    q_.push_back({message, sender, static_cast<watermark::TACRDMessage*>(item)});
    return PostResult::Posted;
  }
  void FailNext(int n) {
    std::lock_guard lk(m_);
    failNext_ = n;
  }
  void SetGone(bool g) {
    std::lock_guard lk(m_);
    gone_ = g;
  }
  std::deque<Posted> Take() {
    std::lock_guard lk(m_);
    std::deque<Posted> out;
    out.swap(q_);
    return out;
  }
  size_t Queued() const {
    std::lock_guard lk(m_);
    return q_.size();
  }
  // What an event loop does with events it drops: each releases its slot.
  void DiscardAll() {
    for (auto& p : Take()) p.slot->ReleasePosted();
  }

 private:
  mutable std::mutex m_;
  std::deque<Posted> q_;
  int failNext_ = 0;
  bool gone_ = false;
};

}  // namespace zk::test
