/*
 * Sends queued commands to the device one at a time on the queue's own thread, pairs each with an
 * answer, and times out, retries, spaces sends and clears. AddCommand, AddResponse and Clear run
 * on any thread: they append under cmdMutex_ or resMutex_, or bump the clear count, and then wake
 * the worker. Execute cycles through the idle, send, wait-for-answer and timeout states. Each pass
 * first drops entries older than the latest Clear. Events fire under eventsMutex_ alone, so
 * DetachEvents can cut them off.
 */
#include "link/consecutive_queue.h"

#include <cstring>
#include <optional>

#include "core/endian.h"
#include "core/thread_name.h"
#include "link/zk2_commands.h"

namespace zk {

// The thread starts in the constructor, after clock_ and wait_ have been initialised.
TConsecutiveQueueA::TConsecutiveQueueA(Clock& clock) : clock_(clock), wait_(clock) {
  thread_ = std::thread([this] { Execute(); });
}

TConsecutiveQueueA::~TConsecutiveQueueA() {
  Terminate();
  WaitFor();
}

void TConsecutiveQueueA::Terminate() { wait_.RequestStop(); }

void TConsecutiveQueueA::WaitFor() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void TConsecutiveQueueA::AddCommand(const void* data, size_t size, uint32_t flags) {
  auto e = std::make_unique<TCQCommand>();
  if (data && size) {
    const auto* p = static_cast<const uint8_t*>(data);
    e->Data.assign(p, p + size);
  }
  // Markers never wait for an answer: kCQMarker|kCQExpectAnswer is stored as kCQMarker alone.
  e->Flags = (flags & kCQMarker) ? (flags & ~kCQExpectAnswer) : flags;
  // The retry count is copied when the entry is added, so later changes leave queued entries
  // alone.
  e->Retries = retries_.load();
  {
    std::lock_guard lk(cmdMutex_);
    // The entry takes the current clear count. A later Clear raises that count above it, and
    // ApplyClear then drops the entry. For example, an entry added at count 3 is dropped once
    // Clear makes the count 4.
    e->Generation = clearRequested_;
    cmd_.push_back(std::move(e));
  }
  wait_.Wake();
}

void TConsecutiveQueueA::AddResponse(const void* data, size_t size) {
  auto e = std::make_unique<TCQCommand>();
  if (data && size) {
    const auto* p = static_cast<const uint8_t*>(data);
    e->Data.assign(p, p + size);
  }
  {
    std::lock_guard lk(cmdMutex_);
    // clearRequested_ is guarded by cmdMutex_. The two locks are taken one after the other, never
    // together.
    e->Generation = clearRequested_;
  }
  {
    std::lock_guard lk(resMutex_);
    res_.push_back(std::move(e));
  }
  wait_.Wake();
}

void TConsecutiveQueueA::Clear() {
  {
    std::lock_guard lk(cmdMutex_);
    // Clear only counts. The worker does the dropping on its next pass, so it is woken.
    ++clearRequested_;
  }
  wait_.Wake();
}

size_t TConsecutiveQueueA::QueuedCount() const {
  std::lock_guard lk(cmdMutex_);
  size_t n = 0;
  // Entries already cleared but not yet dropped are not counted.
  for (const auto& e : cmd_)
    if (e->Generation >= clearRequested_) ++n;
  return n;
}

size_t TConsecutiveQueueA::ResponseCount() const {
  uint64_t gen;
  {
    std::lock_guard lk(cmdMutex_);
    gen = clearRequested_;
  }
  std::lock_guard lk(resMutex_);
  size_t n = 0;
  for (const auto& e : res_)
    if (e->Generation >= gen) ++n;
  return n;
}

void TConsecutiveQueueA::SetOnCommandAsync(CommandEvent ev) {
  std::lock_guard lk(eventsMutex_);
  onCommand_ = std::move(ev);
}
void TConsecutiveQueueA::SetOnResponseAsync(ResponseEvent ev) {
  std::lock_guard lk(eventsMutex_);
  onResponse_ = std::move(ev);
}
void TConsecutiveQueueA::SetOnTimeoutAsync(ResponseEvent ev) {
  std::lock_guard lk(eventsMutex_);
  onTimeout_ = std::move(ev);
}
void TConsecutiveQueueA::SetOnDebugAsync(DebugEvent ev) {
  std::lock_guard lk(eventsMutex_);
  onDebug_ = std::move(ev);
}
void TConsecutiveQueueA::DetachEvents() {
  std::lock_guard lk(eventsMutex_);
  onCommand_ = nullptr;
  onResponse_ = nullptr;
  onTimeout_ = nullptr;
  onDebug_ = nullptr;
}

// Events are called under eventsMutex_ (never together with a queue lock) so
// that DetachEvents can guarantee no call is still running when it returns.
void TConsecutiveQueueA::FireCommand(TCQCommand& cmd) {
  std::lock_guard lk(eventsMutex_);
  if (onCommand_) onCommand_(*this, cmd);
}
void TConsecutiveQueueA::FireResponse(TCQCommand& req, const TCQCommand* resp) {
  std::lock_guard lk(eventsMutex_);
  if (onResponse_) onResponse_(*this, req, resp);
}
void TConsecutiveQueueA::FireTimeout(TCQCommand& req) {
  std::lock_guard lk(eventsMutex_);
  if (onTimeout_) onTimeout_(*this, req, nullptr);
}
void TConsecutiveQueueA::FireDebug(const std::string& text) {
  std::lock_guard lk(eventsMutex_);
  if (onDebug_) onDebug_(*this, text);
}

void TConsecutiveQueueA::ApplyClear() {
  uint64_t gen;
  // Dropped entries are moved here and freed when the function returns, after both locks are
  // released.
  std::deque<std::unique_ptr<TCQCommand>> dropped;
  {
    std::lock_guard lk(cmdMutex_);
    gen = clearRequested_;
    if (gen == clearApplied_) return;
    // Commands carry non-decreasing generations from the front, so dropping stops at the first
    // entry that is kept.
    while (!cmd_.empty() && cmd_.front()->Generation < gen) {
      dropped.push_back(std::move(cmd_.front()));
      cmd_.pop_front();
    }
  }
  {
    std::lock_guard lk(resMutex_);
    while (!res_.empty() && res_.front()->Generation < gen) {
      dropped.push_back(std::move(res_.front()));
      res_.pop_front();
    }
  }
  clearApplied_ = gen;
  // An exchange cut off by the clear is not resumed.
  state_ = TCQState::cqsIdle;
}

TCQCommand* TConsecutiveQueueA::Head() {
  std::lock_guard lk(cmdMutex_);
  // No head is given while a clear is pending, so a cleared command is never sent.
  if (clearRequested_ != clearApplied_ || cmd_.empty()) return nullptr;
  cmdCount_ = static_cast<uint32_t>(cmd_.size());
  return cmd_.front().get();
}

void TConsecutiveQueueA::PopHead() {
  // Declared before the lock, so the entry is freed after the lock is released.
  std::unique_ptr<TCQCommand> e;
  std::lock_guard lk(cmdMutex_);
  if (!cmd_.empty()) {
    e = std::move(cmd_.front());
    cmd_.pop_front();
  }
}

namespace {
// Echoed counter of an answer frame (payload offset 0).
std::optional<uint32_t> AnswerCounter(const TCQCommand& answer) {
  const auto payload = PacketPayload(answer.Data);
  if (payload.size() < 4) return std::nullopt;
  return readLE<uint32_t>(payload.data());
}
}  // namespace

std::unique_ptr<TCQCommand> TConsecutiveQueueA::TakeResponse(const TCQCommand& head) {
  const auto headCounter = CommandFrameCounter(head.Data);
  for (;;) {
    std::unique_ptr<TCQCommand> r;
    {
      std::lock_guard lk(resMutex_);
      if (res_.empty()) return nullptr;
      r = std::move(res_.front());
      res_.pop_front();
    }
    const auto counter = AnswerCounter(*r);
    if (!counter) {
      FireDebug("Answer too short to pair: " + std::to_string(r->Data.size()) + " bytes, discarded");
      continue;
    }
    // Wrap-safe comparison. Answer 5 against head 7 gives -2 and is dropped, and answer 2 against
    // head 0xFFFFFFFF gives 3 and is kept. With no head counter, any answer long enough is kept.
    if (headCounter && static_cast<int32_t>(*counter - *headCounter) < 0) {
      FireDebug("Late answer discarded: counter " + std::to_string(*counter) + ", expecting " +
                std::to_string(*headCounter));
      continue;
    }
    return r;
  }
}

void TConsecutiveQueueA::Execute() {
  SetCurrentThreadName(kThreadName);
  // When the last command went out; none yet, or reset after a marker. A
  // flag beside the time rather than an optional, which GCC's sanitizer
  // builds take for read uninitialised in the wait below.
  bool sent = false;
  int64_t lastSend = 0;
  while (!wait_.StopRequested()) {
    ApplyClear();
    const int64_t now = clock_.nowMs();
    switch (state_.load()) {
      case TCQState::cqsIdle: {
        const int gap = delay_.load();
        // With a 50 ms gap, a send at 1000 and a clock at 1030, the queue waits 20 ms more.
        if (!sent || now - lastSend >= gap) {
          state_ = TCQState::cqsDoCommand;
          continue;
        }
        wait_.Wait(lastSend + gap - now);
        break;
      }
      case TCQState::cqsDoCommand: {
        TCQCommand* head = Head();
        if (!head) {
          state_ = TCQState::cqsIdle;
          // Nothing is queued, so the queue sleeps until AddCommand, Clear or Terminate wakes it.
          wait_.Wait(TWorkerWait::kForever);
          break;
        }
        head->Sent = now;
        FireCommand(*head);
        // Read after the event, which may renew Sent after the actual write.
        lastSend = head->Sent;
        sent = true;
        state_ = TCQState::cqsWaitResponse;
        continue;
      }
      case TCQState::cqsWaitResponse: {
        TCQCommand* head = Head();
        if (!head) {
          state_ = TCQState::cqsIdle;
          continue;
        }
        if (head->Flags & kCQExpectAnswer) {
          if (auto resp = TakeResponse(*head)) {
            FireResponse(*head, resp.get());
            // kCQKeepHead leaves the head waiting for further answers, and its timeout still
            // counts from Sent.
            if (!(head->Flags & kCQKeepHead)) {
              PopHead();
              state_ = TCQState::cqsIdle;
            }
            continue;
          }
          const int64_t due = head->Sent + timeout_.load();
          if (now >= due) {
            state_ = TCQState::cqsTimeout;
            continue;
          }
          wait_.Wait(due - now);
          break;
        }
        // No answer expected: a marker is reported; either way the next
        // entry may go out without the gap.
        if (head->Flags & kCQMarker) FireResponse(*head, nullptr);
        PopHead();
        sent = false;
        state_ = TCQState::cqsIdle;
        continue;
      }
      case TCQState::cqsTimeout: {
        if (TCQCommand* head = Head()) {
          if (head->Retries > 0) {
            // The same head goes out again once the gap has passed. Retries of 2 means three sends
            // before the timeout event fires and the head is removed.
            --head->Retries;  // sent again after the gap
          } else {
            FireTimeout(*head);
            PopHead();
          }
        }
        state_ = TCQState::cqsIdle;
        wait_.Wait(100);
        break;
      }
      default:
        wait_.Wait(100);
        break;
    }
  }
}

}  // namespace zk
