#pragma once
// The command queue: a worker thread that sends queued device commands
// strictly one at a time, keeps a minimum gap after each send, waits for the
// answer of a command that expects one, gives up after a time-out (with
// optional retries), and reports answers and time-outs through events on its
// own thread. Markers are entries that are never sent but reported when they
// reach the head, so the owner learns when a whole burst has been answered.
//
// Answers are paired with the head command; one whose echoed counter is older
// than the head command's is a late answer to an earlier command and is
// discarded, so a single late answer cannot shift every later pairing.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/worker_wait.h"

namespace zk {

// Flag bits of a queue entry.
inline constexpr uint32_t kCQKeepHead = 1;      // keep at the head after an answer (only with kCQExpectAnswer)
inline constexpr uint32_t kCQExpectAnswer = 2;  // an answer is expected
inline constexpr uint32_t kCQMarker = 4;        // never sent; reported when it reaches the head

struct TCQCommand {
  std::vector<uint8_t> Data;  // a device command's whole frame, or a marker's 4 bytes
  uint32_t Flags = 0;
  int64_t Sent = 0;  // monotonic ms of the last send
  int Retries = 0;   // sends still allowed after a time-out
  uint64_t Generation = 0;

  uint32_t DataSize() const { return static_cast<uint32_t>(Data.size()); }
};
using PCQCommand = TCQCommand*;

enum class TCQState : uint8_t { cqsUnknown, cqsIdle, cqsDoCommand, cqsWaitResponse, cqsTimeout };

class TConsecutiveQueueA {
 public:
  // Events run on the queue thread with no queue lock held.
  using CommandEvent = std::function<void(TConsecutiveQueueA&, TCQCommand& cmd)>;
  using ResponseEvent = std::function<void(TConsecutiveQueueA&, TCQCommand& req, const TCQCommand* resp)>;
  using DebugEvent = std::function<void(TConsecutiveQueueA&, const std::string& text)>;

  static constexpr const char* kThreadName = "ConsecutiveQueueA:1";

  explicit TConsecutiveQueueA(Clock& clock = systemClock());
  // Stops the thread (if not yet stopped) and releases every entry.
  ~TConsecutiveQueueA();
  TConsecutiveQueueA(const TConsecutiveQueueA&) = delete;
  TConsecutiveQueueA& operator=(const TConsecutiveQueueA&) = delete;

  // Appends an entry with the current Retries; a marker never expects an answer.
  void AddCommand(const void* data, size_t size, uint32_t flags);
  void AddCommand(const std::vector<uint8_t>& data, uint32_t flags) { AddCommand(data.data(), data.size(), flags); }
  // Holds one received answer (a whole type-5 packet frame).
  void AddResponse(const void* data, size_t size);
  void AddResponse(const std::vector<uint8_t>& frame) { AddResponse(frame.data(), frame.size()); }
  // Discards every entry and answer queued so far, without any report. The
  // queue thread carries it out, so an entry it is using is never freed under
  // it; entries added after this call are kept.
  void Clear();

  void Terminate();
  void WaitFor();

  int Delay() const { return delay_.load(); }
  void SetDelay(int ms) { delay_.store(ms); }
  int Timeout() const { return timeout_.load(); }
  void SetTimeout(int ms) { timeout_.store(ms); }
  int Retries() const { return retries_.load(); }
  void SetRetries(int n) { retries_.store(n); }
  // Queue length seen the last time the head was looked at while not empty.
  uint32_t CommandCount() const { return cmdCount_.load(); }
  TCQState State() const { return state_.load(); }
  size_t QueuedCount() const;
  size_t ResponseCount() const;

  void SetOnCommandAsync(CommandEvent ev);
  void SetOnResponseAsync(ResponseEvent ev);
  void SetOnTimeoutAsync(ResponseEvent ev);
  void SetOnDebugAsync(DebugEvent ev);
  // Detaches all events; when it returns no event is running or will run.
  void DetachEvents();

  TWorkerWait& Waiter() { return wait_; }
  Clock& clock() const { return clock_; }

 private:
  void Execute();
  // Carries out a requested Clear. Queue thread only.
  void ApplyClear();
  // The head entry, or nullptr when the queue is empty or a Clear is pending.
  TCQCommand* Head();
  void PopHead();
  // The first held answer for `head`, discarding late answers to older commands.
  std::unique_ptr<TCQCommand> TakeResponse(const TCQCommand& head);

  void FireCommand(TCQCommand& cmd);
  void FireResponse(TCQCommand& req, const TCQCommand* resp);
  void FireTimeout(TCQCommand& req);
  void FireDebug(const std::string& text);

  Clock& clock_;
  TWorkerWait wait_;

  mutable std::mutex cmdMutex_;  // FCmdCS
  std::deque<std::unique_ptr<TCQCommand>> cmd_;
  uint64_t clearRequested_ = 0;  // generation; guarded by cmdMutex_
  uint64_t clearApplied_ = 0;    // queue thread only

  mutable std::mutex resMutex_;  // FResCS
  std::deque<std::unique_ptr<TCQCommand>> res_;

  std::mutex eventsMutex_;
  CommandEvent onCommand_;
  ResponseEvent onResponse_, onTimeout_;
  DebugEvent onDebug_;

  std::atomic<TCQState> state_{TCQState::cqsIdle};
  std::atomic<int> delay_{100};
  std::atomic<int> timeout_{5000};
  std::atomic<int> retries_{0};
  std::atomic<uint32_t> cmdCount_{0};

  std::thread thread_;
};

}  // namespace zk
