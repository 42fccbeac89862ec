/*
 * Keeps a pool of reusable message records for one connection and posts each filled record to the
 * listeners that want it. AddMessage takes the most recently used free record, or a new one while
 * the pool's buffer bytes stay within memoryLimit_, then copies the payload in, stamps it and
 * hands it to PostToListeners. A record's Pending holds its outstanding receiver shares, and zero
 * means it is free for reuse. bufMutex_ guards the pool and info_, and listenersMutex_ guards the
 * listener list and posting.
 */
#include "link/conn_messages.h"

#include <algorithm>
#include <cstring>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "core/datetime.h"

namespace zk {

TConnAMessageBuffer::TConnAMessageBuffer(Clock& clock, const void* sender) : clock_(clock), sender_(sender) {}

TConnAMessageBuffer::~TConnAMessageBuffer() { PurgeMessages(); }

void TConnAMessageBuffer::SetPoster(IMessagePoster* poster) { poster_.store(poster); }

// An injected now_ function, when set, replaces the local clock for record timestamps and discard
// times.
double TConnAMessageBuffer::NowDateTime() const { return now_ ? now_() : NowLocal(); }

void TConnAMessageBuffer::AddWindowListener(ListenerHandle wnd, TMessageTypeSet messages,
                                            std::vector<int32_t> packets, std::vector<int32_t> cids) {
  std::lock_guard lk(listenersMutex_);
  // A listener is keyed by its handle: a repeated call replaces its mask and id lists rather than
  // adding a second entry.
  auto it = std::find_if(listeners_.begin(), listeners_.end(),
                         [&](const TMessageListener& l) { return l.ListenerContext == wnd; });
  // An empty type mask unregisters the handle; for an unknown handle it does nothing.
  if (messages == 0) {
    if (it != listeners_.end()) listeners_.erase(it);
    return;
  }
  if (it == listeners_.end()) {
    listeners_.emplace_back();
    it = std::prev(listeners_.end());
    it->ListenerContext = wnd;
  }
  // Bit t of the mask enables message type t: a mask of 0b101 enables types 0 and 2 and clears
  // every other.
  for (int t = 0; t < kMessageTypeCount; ++t) it->Messages[t] = (messages >> t) & 1;
  it->ReqPacket = std::move(packets);
  it->ReqCID = std::move(cids);
}

size_t TConnAMessageBuffer::ListenerCount() const {
  std::lock_guard lk(listenersMutex_);
  return listeners_.size();
}

namespace {
// Released record memory worth handing back to the system, and what was
// released since the last time (all pools together: the heap is one).
constexpr size_t kTrimAfterBytes = size_t{1} << 20;
std::atomic<size_t> releasedRecordBytes{0};

void ReturnFreedMemory() {
  // The records a lagging GUI thread piled up were allocated among others
  // that live on; freeing them leaves holes the allocator keeps. Hand the
  // whole free pages back so the process shrinks again once the pile is gone.
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}
}  // namespace

TConnAMessage* TConnAMessageBuffer::FindFreeMessage(bool create, size_t size) {
  std::unique_lock lk(bufMutex_);
  const int64_t now = clock_.nowMs();
  // The candidate is the most recently used free record (newest first keeps
  // the working set small); a linear walk finds it without reordering the pool.
  TConnAMessage* candidate = nullptr;
  // Starting at INT64_MIN with >= makes any free record a candidate; among equal use times the
  // last one in the pool wins.
  int64_t candidateUsed = INT64_MIN;
  // The pass also totals every record's buffer bytes, busy ones included, for the limit check and
  // msgmem.
  int64_t sum = 0;
  int freeCount = 0;
  for (const auto& r : pool_) {
    sum += static_cast<int64_t>(r->BufferSize());
    if (r->Pending.load(std::memory_order_acquire) == 0) {
      ++freeCount;
      const int64_t used = r->usedMs_.load();
      if (used >= candidateUsed) {
        candidateUsed = used;
        candidate = r.get();
      }
    }
  }
  TConnAMessage* taken = nullptr;
  if (candidate) {
    // Pruning runs only when a free record was found: other free records idle longer than
    // kMessageIdleMs are erased, and their bytes count toward the trim threshold.
    for (auto it = pool_.begin(); it != pool_.end();) {
      TConnAMessage* r = it->get();
      if (r != candidate && r->Pending.load(std::memory_order_acquire) == 0 &&
          now - r->usedMs_.load() > kMessageIdleMs) {
        sum -= static_cast<int64_t>(r->BufferSize());
        releasedRecordBytes += sizeof(TConnAMessage) + r->BufferSize();
        --freeCount;
        it = pool_.erase(it);
      } else {
        ++it;
      }
    }
    // Finding a free record ends a discard run, so the next drop starts a new run with a new
    // first-discard time.
    discardRun_ = false;
    info_.mfirstdiscard = 0;
    taken = candidate;
  } else if (create) {
    // The limit is checked against the buffer bytes already held, not counting this request's size
    // or the record headers; over it, nothing is taken and the drop is counted.
    if (sum > memoryLimit_.load()) {
      ++info_.mdiscarded;
      if (!discardRun_) {
        discardRun_ = true;
        firstDiscardMs_ = now;
        info_.mfirstdiscard = NowDateTime();
      }
    } else {
      pool_.push_back(std::make_unique<TConnAMessage>());
      taken = pool_.back().get();
    }
  }
  if (taken) {
    taken->Pending.store(TConnAMessage::kTaken, std::memory_order_release);
    // Buffers only grow, so a reused record keeps its larger buffer; sum follows the growth so
    // msgmem reports it.
    if (taken->buffer_.size() < size) {
      sum += static_cast<int64_t>(size - taken->buffer_.size());
      taken->buffer_.resize(size);
    }
    // A new record was never counted as free, so only a reused candidate lowers the free count.
    if (taken == candidate) --freeCount;
  }
  info_.msgcnt = static_cast<int32_t>(pool_.size());
  info_.msgmem = static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
  info_.mfree = freeCount;
  lk.unlock();
  // The plain load skips the exchange on most calls, and the exchange zeroes the counter so one
  // caller trims. For example, 0.6 MB and then 0.5 MB released gives 1.1 MB, which trims and
  // restarts the count at 0.
  if (releasedRecordBytes.load() >= kTrimAfterBytes && releasedRecordBytes.exchange(0) >= kTrimAfterBytes)
    ReturnFreedMemory();
  return taken;
}

void TConnAMessageBuffer::Fill(TConnAMessage& rec, TMessageType type, int32_t subId, int64_t streamPosition) {
  rec.MsgType = type;
  rec.SubID = subId;
  rec.StreamPosition = streamPosition;
  // MsgID numbers every record filled; SentID stays 0 until the record is posted to a first
  // receiver.
  rec.MsgID = msgId_.fetch_add(1);
  rec.SentID = 0;
  rec.TimeStamp = NowDateTime();
  rec.Ticks = static_cast<double>(clock_.nowUs()) / 1e6;
  rec.usedMs_.store(clock_.nowMs());
}

bool TConnAMessageBuffer::AddMessage(TMessageType type, const void* data, size_t size, int32_t subId) {
  return AddMessage(type, data, size, subId, streamPosition_.load());
}

bool TConnAMessageBuffer::AddMessage(TMessageType type, const void* data, size_t size, int32_t subId,
                                     int64_t streamPosition) {
  TConnAMessage* rec = FindFreeMessage(true, size);
  if (!rec) {
    {
      std::lock_guard lk(bufMutex_);
      // Drop quietly for a while; then say so once per connection.
      if (clock_.nowMs() - firstDiscardMs_ <= kMessageIdleMs || discardErrorSent_) return false;
      discardErrorSent_ = true;
      info_.mdiscarderrorsent = NowDateTime();
      // The report record is marked taken under the lock so no concurrent FindFreeMessage can
      // claim it.
      pool_.push_back(std::make_unique<TConnAMessage>());  // outside the limit
      rec = pool_.back().get();
      rec->Pending.store(TConnAMessage::kTaken);
    }
    rec->dataSize_ = 0;
    Fill(*rec, TMessageType::mtSystem, kSysMemoryExceeded, streamPosition);
    PostToListeners(*rec);
    return false;
  }
  rec->dataSize_ = size;
  if (size) std::memcpy(rec->buffer_.data(), data, size);
  Fill(*rec, type, subId, streamPosition);
  PostToListeners(*rec);
  return true;
}

namespace {
// kAllIds in the list matches any id; an empty list matches none.
bool Contains(const std::vector<int32_t>& ids, int32_t id) {
  return std::any_of(ids.begin(), ids.end(), [&](int32_t v) { return v == id || v == kAllIds; });
}
bool Wants(const TMessageListener& l, const TConnAMessage& rec) {
  // The type mask is checked first; packet and custom messages then also need their SubID in the
  // matching id list.
  if (!l.Messages[static_cast<int>(rec.MsgType)]) return false;
  if (rec.MsgType == TMessageType::mtPacket) return Contains(l.ReqPacket, rec.SubID);
  if (rec.MsgType == TMessageType::mtCustom) return Contains(l.ReqCID, rec.SubID);
  return true;
}
}  // namespace

void TConnAMessageBuffer::PostToListeners(TConnAMessage& rec) {
  std::lock_guard lk(listenersMutex_);
  rec.CustomData = customData_.load();
  IMessagePoster* poster = poster_.load();
  // Reuse one list of receivers: steady posting allocates nothing.
  std::vector<ListenerHandle> receivers;
  receivers.swap(receiversScratch_);
  receivers.clear();
  if (poster) {
    for (auto it = listeners_.begin(); it != listeners_.end();) {
      // Listeners whose target has gone are pruned while posting; with no poster set, the list is
      // left as it is and nothing is sent.
      if (!poster->TargetExists(it->ListenerContext)) {
        it = listeners_.erase(it);
        continue;
      }
      if (Wants(*it, rec)) receivers.push_back(it->ListenerContext);
      ++it;
    }
  }
  // Stamped again here, so TimeStamp and usedMs_ give the time of posting rather than the time of
  // filling.
  rec.TimeStamp = NowDateTime();
  rec.usedMs_.store(clock_.nowMs());
  if (receivers.empty()) {
    rec.Pending.store(0, std::memory_order_release);  // free again at once
    receivers.swap(receiversScratch_);
    return;
  }
  // Pending holds every share before the first Post, so a receiver releasing early cannot bring it
  // to zero while later posts are still due.
  rec.Pending.store(static_cast<int32_t>(receivers.size()), std::memory_order_release);
  const uint32_t message = ConnMessageNumber(rec.MsgType);
  for (ListenerHandle h : receivers) {
    if (rec.SentID == 0) rec.SentID = sentId_.fetch_add(1);
    // A result other than Posted or Gone is retried up to kPostRetries times unless the buffer is
    // terminating.
    for (int tries = 0;; ++tries) {
      const PostResult r = poster->Post(h, message, sender_, &rec);
      if (r == PostResult::Posted) break;
      // Nobody will release this share: the target is gone, or posting keeps failing.
      if (r == PostResult::Gone || tries >= kPostRetries || terminating_.load()) {
        rec.ReleasePosted();
        break;
      }
    }
  }
  receivers.swap(receiversScratch_);
}

TCCAInfo TConnAMessageBuffer::Info() const {
  std::lock_guard lk(bufMutex_);
  return info_;
}

void TConnAMessageBuffer::CountPacket() {
  std::lock_guard lk(bufMutex_);
  ++info_.NumPackets;
}

void TConnAMessageBuffer::ResetPacketCount() {
  std::lock_guard lk(bufMutex_);
  info_.NumPackets = 0;
}

void TConnAMessageBuffer::SetCustomInfo(uint64_t address) {
  std::lock_guard lk(bufMutex_);
  info_.CustomInfo = address;
}

void TConnAMessageBuffer::ResetDiscardStats() {
  std::lock_guard lk(bufMutex_);
  info_.mdiscarded = 0;
  info_.mfirstdiscard = 0;
  info_.mdiscarderrorsent = 0;
  discardRun_ = false;
  discardErrorSent_ = false;
}

void TConnAMessageBuffer::PostInfo() {
  // The snapshot goes through AddMessage like any message, so under the memory limit it can be
  // dropped too.
  const TCCAInfo info = Info();
  AddMessage(TMessageType::mtInfo, &info, sizeof info, 0);
}

size_t TConnAMessageBuffer::RecordCount() const {
  std::lock_guard lk(bufMutex_);
  return pool_.size();
}

size_t TConnAMessageBuffer::PendingCount() const {
  std::lock_guard lk(bufMutex_);
  return static_cast<size_t>(
      std::count_if(pool_.begin(), pool_.end(), [](const auto& r) { return r->Pending.load() != 0; }));
}

void TConnAMessageBuffer::PurgeMessages() {
  std::lock_guard lk(bufMutex_);
  for (auto& r : pool_) {
    // Receivers that still hold a record free it with their last release.
    const int32_t before = r->Pending.fetch_or(TConnAMessage::kOrphaned, std::memory_order_acq_rel);
    // Records still pending leave the unique_ptr's ownership, so clearing the pool below does not
    // delete them.
    if (before > 0) r.release();
  }
  pool_.clear();
}

}  // namespace zk
