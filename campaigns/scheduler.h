#pragma once
// The scheduler: a thread that runs a campaign's state machine on a 100 ms
// tick. Each tick runs the thread-side rule of the current state under the
// state lock, then the GUI half (OnSchedulerEvent) on the GUI thread through
// the invoker with no lock held, then stores the next state under the state
// lock. The GUI half runs second, so its choice of the next state wins.
//
// Locks: the state lock guards the state, the campaign binding, the task,
// the tune fields, the state stack, the frequency list and the tasks' Info
// objects; the pool lock guards the data pool. The order is always state
// lock, then pool lock.
//
// Every write of Active bumps a generation. A tick whose rule ran before
// such a write neither runs its event nor stores its next state, so a stop
// or restart in between is never overwritten by the old tick.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "campaigns/campaign_model.h"
#include "campaigns/scheduler_types.h"
#include "core/clock.h"
#include "core/gui_invoker.h"

namespace zk::campaigns {

class TScheduler {
 public:
  // The GUI half of a tick: the sender and the next state, which it may change.
  using TOnSchedulerEvent = std::function<void(TScheduler& sender, TSchedulerState& nextState)>;
  using TErrorEvent = std::function<void(const std::string& message)>;

  // startThread false: no thread; tests drive the machine with Step().
  TScheduler(Clock& clock, IGuiInvoker& invoker, bool startThread = true);
  ~TScheduler();  // Terminate()
  TScheduler(const TScheduler&) = delete;
  TScheduler& operator=(const TScheduler&) = delete;

  // Stops the thread (also while it sleeps or waits on the GUI thread) and
  // joins it. Idempotent.
  void Terminate();

  // One tick on the caller's thread: the rule, the event through the
  // invoker (a DirectInvoker runs it right there), the commit. No sleeping
  // (the idle pause included). False when inactive or the tick was dropped.
  bool Step();

  // Handlers: set them on the GUI thread (they are called there).
  void SetOnSchedulerEvent(TOnSchedulerEvent handler) { onEvent_ = std::move(handler); }
  // An exception from a rule or the event, reported once; the machine then
  // goes through ssError and ssStop to ssIdle.
  void SetOnError(TErrorEvent handler) { onError_ = std::move(handler); }

  bool Active() const { return active_.load(); }
  // Stores the flag, then ssIdle and an empty frequency list. The state stack
  // keeps what it holds.
  void SetActive(bool active);

  TCampaign* ActiveCampaign() const;
  // Binds the campaign; the current task is cleared and the index set to -1.
  void SetActiveCampaign(TCampaign* campaign);
  // Drops every reference to a campaign or task that is about to be freed.
  void Unbind(const TCampaign* campaign);
  void Unbind(const TCampaignTask* task);

  TSchedulerDataPool DataPool() const;
  void SetDataPool(const TSchedulerDataPool& pool);
  // Changes pool fields in place under the pool lock.
  template <class F>
  void ModifyPool(F&& fn) {
    std::lock_guard lk(poolMutex_);
    fn(pool_);
  }

  // The list itself: read it only from the event (the thread waits then).
  const std::vector<TFreqInfo>& FreqList() const { return freqList_; }
  // Replaces the frequency list (the caller's vector is taken over).
  void SetFreqList(std::vector<TFreqInfo>&& list);

  // Reads the bound campaign, the current task and the frequency list under
  // the state lock (log records written outside the event).
  template <class F>
  void ReadBound(F&& fn) const {
    std::lock_guard lk(stateMutex_);
    fn(campaign_, task_, freqList_);
  }

  // Sub-routine calls: PushState stores returnTo and answers target;
  // PopState answers the top of the stack, or ssError when it is empty.
  TSchedulerState PushState(TSchedulerState target, TSchedulerState returnTo);
  TSchedulerState PopState();
  size_t StackDepth() const;

  TSchedulerState State() const;
  TCampaignTask* Task() const;
  int TaskIdx() const;
  int TuneFreq() const;
  int TuneBuf() const;
  int TuneObserve() const;
  int TaskLoops() const;
  int FreqIdx() const;

 private:
  void run(std::stop_token stop);
  // Interruptible sleep on the injected clock; false when stop was requested.
  bool sleep(int64_t ms, std::stop_token stop);
  // One tick; invoke runs the GUI half. Answers whether the state was stored.
  bool tick(const std::function<bool(const std::function<void()>&)>& invoke);
  void applyRule(TSchedulerState state, TSchedulerState& next);  // state lock held
  void clearFreqList();                                         // state lock held
  TSchedulerState popLocked();                                  // state lock held
  void tune(int32_t freq, int32_t buf, int32_t observe, TSchedulerState returnTo, TSchedulerState& next);
  void nextTask(TSchedulerState& next);
  void save();
  void matchPI(TSchedulerState& next);
  void startAnalyzeAF(TSchedulerState& next);
  void checkBetterAF(TSchedulerState& next);
  void getNextFreq(TSchedulerState& next);
  void saveAnalyze();

  Clock& clock_;
  IGuiInvoker& invoker_;
  TOnSchedulerEvent onEvent_;
  TErrorEvent onError_;

  mutable std::mutex stateMutex_;
  mutable std::mutex poolMutex_;
  std::atomic<bool> active_{false};
  std::atomic<uint64_t> generation_{0};

  // Guarded by stateMutex_.
  TSchedulerState state_ = TSchedulerState::ssIdle;
  TCampaign* campaign_ = nullptr;
  TCampaignTask* task_ = nullptr;
  int taskIdx_ = -1;
  int tuneFreq_ = 0;
  int tuneBuf_ = -1;
  int tuneObserve_ = 0;
  int taskLoops_ = 0;
  std::vector<TSchedulerState> stack_;
  std::vector<TFreqInfo> freqList_;
  int freqIdx_ = -1;

  // Guarded by poolMutex_.
  TSchedulerDataPool pool_;

  std::mutex sleepMutex_;
  std::condition_variable sleepCv_;
  std::jthread thread_;
};

}  // namespace zk::campaigns
