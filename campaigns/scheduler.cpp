/*
 * Runs campaigns as a state machine whose every step is split in two: tick applies the state's
 * rule under the state lock, hands the GUI half (the event and error callbacks) to the invoker,
 * and only then commits the next state. A generation counter, bumped by SetActive, drops any step
 * that was already under way when the switch happened. Tuning, band scans and the analysis of a
 * frequency list work as subroutines: the caller pushes its return state on stack_, and the
 * matching finish state pops it. The measured values sit in a data pool behind their own mutex,
 * which rules lock while they already hold the state lock.
 */
#include "campaigns/scheduler.h"

#include <algorithm>
#include <array>
#include <exception>

#include "core/thread_name.h"

namespace zk::campaigns {

using S = TSchedulerState;

// Indexes the table by the enum's value, so the table must follow the enum's order; a value past
// the table gives an empty view.
std::string_view SchedulerStateText(TSchedulerState s) {
  static constexpr std::array<std::string_view, kSchedulerStateCount> kTexts = {
      "Idle",
      "Prepare",
      "Init",
      "Resume",
      "Wait GPS Fix",
      "Wait GPS Fix to Start",
      "Start",
      "Wait for GPS Fix",
      "Check GPS Fix",
      "Get Next Task",
      "Observe Task",
      "Save",
      "Stop",
      "Error",
      "Check Freq",
      "Analyze Peaks",
      "Match PI",
      "Freq not found",
      "Check PI Change",
      "Analyze AFs",
      "Check for Better AF",
      "Freq Change",
      "Tune PI",
      "PI Change",
      "Check RF Level",
      "RF Low",
      "Tune",
      "Wait Tune",
      "Buffering",
      "Observing",
      "Tune Finish",
      "Band Scan",
      "Wait Band Scan",
      "Band Scan Stop",
      "Find Peaks",
      "Band Scan Finish",
      "Start Analyze",
      "Get Next Freq",
      "Save Analyze",
      "Analyze Finish",
  };
  const auto i = size_t(s);
  return i < kTexts.size() ? kTexts[i] : std::string_view();
}

namespace {

// Strongest first; equal levels keep their order.
void sortByRFDescending(std::vector<TFreqInfo>& list) {
  // For example, RF levels 5, 9, 5 come out as 9, then the first 5, then the second 5.
  std::stable_sort(list.begin(), list.end(), [](const TFreqInfo& a, const TFreqInfo& b) { return b.RF < a.RF; });
}

}  // namespace

TScheduler::TScheduler(Clock& clock, IGuiInvoker& invoker, bool startThread)
    : clock_(clock), invoker_(invoker) {
  // Without the thread nothing ticks on its own, and the owner must call Step.
  if (startThread) thread_ = std::jthread([this](std::stop_token st) { run(st); });
}

TScheduler::~TScheduler() { Terminate(); }

// Safe to call twice: the second call finds the thread already joined and returns. Requesting the
// stop also wakes a pending sleep through its stop callback.
void TScheduler::Terminate() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  thread_.join();
}

// --- thread ---

bool TScheduler::sleep(int64_t ms, std::stop_token stop) {
  // Notifies under the sleep mutex, so the wakeup cannot fall between the predicate check and the
  // wait. Returns false as soon as a stop is requested, which ends the run loop.
  std::stop_callback wake(stop, [this] {
    std::lock_guard lk(sleepMutex_);
    sleepCv_.notify_all();
  });
  std::unique_lock lk(sleepMutex_);
  clock_.waitFor(sleepCv_, lk, ms, [&] { return stop.stop_requested(); });
  return !stop.stop_requested();
}

void TScheduler::run(std::stop_token stop) {
  SetCurrentThreadName("Scheduler");
  const auto invoke = [&](const std::function<void()>& fn) { return invoker_.invoke(fn, stop); };
  while (!stop.stop_requested()) {
    // While inactive it only polls once a second.
    if (!active_.load()) {
      if (!sleep(1000, stop)) break;
      continue;
    }
    // The idle pause is slept before the tick and outside the state lock, so
    // a GUI call that takes the lock never waits for it.
    if (State() == S::ssIdle) {
      if (!sleep(1000, stop)) break;
      // SetActive(false) may have arrived during the pause.
      if (!active_.load()) continue;
    }
    tick(invoke);
    if (!sleep(100, stop)) break;
  }
}

// Runs one step on the caller's thread. It returns false when inactive, and otherwise gives the
// same result as tick.
bool TScheduler::Step() {
  if (!active_.load()) return false;
  // The invoker still carries the call, so a test invoker can act between
  // the rule and the event; a token without a source never stops it.
  return tick([this](const std::function<void()>& fn) { return invoker_.invoke(fn, std::stop_token()); });
}

// Returns true only when the next state was committed; a failed invoke, a stale generation or a
// dropped step all leave state_ as it was.
bool TScheduler::tick(const std::function<bool(const std::function<void()>&)>& invoke) {
  uint64_t gen = 0;
  S current{}, next{};
  std::string error;
  {
    std::lock_guard lk(stateMutex_);
    // The generation is read under the same lock that SetActive takes to bump it, so a switch
    // lands either before the rule or after it, never in the middle.
    gen = generation_.load();
    current = next = state_;
    try {
      // next starts equal to current, so a rule that sets nothing keeps the state. An exception
      // becomes error text rather than leaving the thread.
      applyRule(current, next);
    } catch (const std::exception& e) {
      error = "Scheduler: " + std::string(e.what()) + " in state \"" + std::string(SchedulerStateText(current)) + "\"";
    } catch (...) {
      error = "Scheduler: unknown error in state \"" + std::string(SchedulerStateText(current)) + "\"";
    }
  }
  bool dropped = false;
  const auto gui = [&] {
    // An Active write since the rule ran makes this tick stale.
    if (generation_.load() != gen) {
      dropped = true;
      if (!error.empty() && onError_) onError_(error);  // the rule's failure is still told
      return;
    }
    // The event handler sees the proposed next state before it is committed, and only when the
    // rule succeeded.
    if (error.empty() && onEvent_) {
      try {
        onEvent_(*this, next);
      } catch (const std::exception& e) {
        error = "Scheduler event: " + std::string(e.what()) + " in state \"" +
                std::string(SchedulerStateText(current)) + "\"";
      } catch (...) {
        error = "Scheduler event: unknown error in state \"" + std::string(SchedulerStateText(current)) + "\"";
      }
    }
    if (!error.empty() && onError_) onError_(error);
  };
  if (!invoke(gui) || dropped) return false;
  std::lock_guard lk(stateMutex_);
  // SetActive may run between the GUI half and here; its ssIdle then stands.
  if (generation_.load() != gen) return false;
  // A failure in either the rule or the event goes to ssError, whose rule leads to ssStop and then
  // to ssIdle.
  state_ = error.empty() ? next : S::ssError;
  return true;
}

// --- rules (state lock held) ---

void TScheduler::clearFreqList() { freqList_.clear(); }

// The GUI states starting at ssTune use these values; ssTuneFinish pops returnTo. getNextFreq, for
// example, passes buffer 0 and observe -1 with ssSaveAnalyze as the return.
void TScheduler::tune(int32_t freq, int32_t buf, int32_t observe, S returnTo, S& next) {
  tuneFreq_ = freq;
  tuneBuf_ = buf;
  tuneObserve_ = observe;
  stack_.push_back(returnTo);
  next = S::ssTune;
}

void TScheduler::applyRule(S state, S& next) {
  // Read once before the switch; rules that replace the task's info read it afresh.
  TTaskInfo* info = task_ ? task_->Info() : nullptr;
  switch (state) {
    case S::ssPrepare: next = S::ssInit; break;
    case S::ssInit:
      next = S::ssBeforeStart;
      taskLoops_ = 0;
      break;
    case S::ssResume: next = S::ssWaitGPSFixToResume; break;
    case S::ssStart:
      next = S::ssWaitGPSFix;
      // A PI campaign looks for its frequencies afresh on every start.
      if (campaign_ && campaign_->CType == TCampaignType::cmptPI)
        for (int i = 0; i < campaign_->TaskCount(); ++i) campaign_->GetTask(i)->SetInfo(nullptr);
      break;
    case S::ssGetNextTask: nextTask(next); break;
    case S::ssCheckTaskType:
      next = S::ssStop;
      if (campaign_ && task_) {
        if (campaign_->CType == TCampaignType::cmptFreq)
          tune(task_->Freq, -1, task_->Observe, S::ssSave, next);
        else if (campaign_->CType == TCampaignType::cmptPI)
          next = S::ssCheckFreq;
      }
      break;
    case S::ssSave:
      next = S::ssCheckGPSFix;
      save();
      break;
    case S::ssStop:
      clearFreqList();
      next = S::ssIdle;
      break;
    case S::ssError: next = S::ssStop; break;
    // With no frequency found yet, the chain runs ssBandScan, then ssBandScanFinish pops to
    // ssStartAnalyzePeaks, which pushes ssMatchPI and analyzes the list; ssAnalyzeFinish then pops
    // to ssMatchPI.
    case S::ssCheckFreq:
      if (!task_) {
        next = S::ssStop;
      } else if (!info || info->Freq == 0) {
        stack_.push_back(S::ssStartAnalyzePeaks);
        next = S::ssBandScan;
      } else {
        next = S::ssCheckPIChange;
      }
      break;
    case S::ssStartAnalyzePeaks:
      stack_.push_back(S::ssMatchPI);
      next = S::ssStartAnalyze;
      break;
    case S::ssMatchPI:
      next = S::ssNoMatchPI;
      matchPI(next);
      break;
    case S::ssNoMatchPI: next = S::ssCheckGPSFix; break;
    case S::ssCheckPIChange:
      // In a PI campaign the task's Freq holds the PI it looks for, which is the same comparison
      // matchPI makes.
      next = (info && task_ && info->PI != task_->Freq) ? S::ssPIChange : S::ssCheckRF;
      break;
    case S::ssStartAnalyzeAF: startAnalyzeAF(next); break;
    case S::ssCheckBetterAF:
      next = S::ssBeforeTunePI;
      checkBetterAF(next);
      break;
    case S::ssFreqChange: next = S::ssBeforeTunePI; break;
    case S::ssBeforeTunePI:
      if (info && task_)
        tune(info->Freq, -1, task_->Observe, S::ssSave, next);
      else
        next = S::ssStop;
      break;
    case S::ssPIChange:
    case S::ssRFLow:
      if (info) {
        // Zeroing Freq makes the next ssCheckFreq on this task scan the band again, while
        // SwitchFrom keeps the lost frequency.
        info->SwitchType = state == S::ssPIChange ? TTaskSwitchType::tswtPILost : TTaskSwitchType::tswtRFLow;
        info->SwitchFrom = info->Freq;
        info->Freq = 0;
      }
      next = S::ssCheckGPSFix;
      break;
    case S::ssCheckRF: next = S::ssStartAnalyzeAF; break;
    case S::ssTuneFinish:
    case S::ssBandScanFinish:
    case S::ssAnalyzeFinish:
      // With an empty stack, popLocked gives ssError.
      next = popLocked();
      break;
    case S::ssStartAnalyze:
      next = S::ssGetNextFreq;
      // Starting at -1 lets the first getNextFreq land on index 0.
      freqIdx_ = -1;
      break;
    case S::ssGetNextFreq: getNextFreq(next); break;
    case S::ssSaveAnalyze:
      saveAnalyze();
      next = S::ssGetNextFreq;
      break;
    default: break;  // states whose work is all on the GUI side
  }
}

// Wraps around and counts the loops: with 3 tasks and taskIdx_ at 2, the index becomes 3, is out
// of range, and resets to 0 while taskLoops_ grows by one. An empty or unset campaign leads to
// ssStop.
void TScheduler::nextTask(S& next) {
  task_ = nullptr;
  if (campaign_) {
    ++taskIdx_;
    const int n = campaign_->TaskCount();
    if (taskIdx_ >= 0 && taskIdx_ < n) {
      task_ = campaign_->GetTask(taskIdx_);
    } else if (n > 0) {
      taskIdx_ = 0;
      task_ = campaign_->GetTask(0);
      ++taskLoops_;
    }
  }
  next = task_ ? S::ssCheckTaskType : S::ssStop;
}

// Copies the pool's tuned values into the task's info. A new info is attached only after it is
// filled.
void TScheduler::save() {
  if (!task_) return;
  std::unique_ptr<TTaskInfo> fresh;
  TTaskInfo* info = task_->Info();
  if (!info) {
    fresh = std::make_unique<TTaskInfo>();
    info = fresh.get();
  }
  {
    std::lock_guard lk(poolMutex_);
    info->Freq = pool_.FP.Freq;
    info->PI = pool_.FP.PI;
    info->RF = pool_.FP.vRF;
    info->AFS = pool_.VP.AFS;
  }
  if (fresh) task_->SetInfo(std::move(fresh));
}

// The list is sorted first so that each unmatched task takes the strongest entry carrying its PI;
// two tasks with the same PI get the same entry. next changes only when the current task is
// matched; otherwise it stays ssNoMatchPI.
void TScheduler::matchPI(S& next) {
  sortByRFDescending(freqList_);
  if (!campaign_) return;
  for (int i = 0; i < campaign_->TaskCount(); ++i) {
    TCampaignTask* t = campaign_->GetTask(i);
    if (t->Info() && t->Info()->Freq != 0) continue;
    const auto it = std::find_if(freqList_.begin(), freqList_.end(),
                                 [&](const TFreqInfo& f) { return f.PI == t->Freq; });
    if (it == freqList_.end()) continue;
    auto info = std::make_unique<TTaskInfo>();
    info->Freq = it->Freq;
    info->RF = it->RF;
    info->PI = it->PI;
    info->SwitchType = TTaskSwitchType::tswtBandScan;
    info->SwitchFrom = 0;
    t->SetInfo(std::move(info));
    if (t == task_) next = S::ssFreqChange;
  }
}

void TScheduler::startAnalyzeAF(S& next) {
  clearFreqList();
  const TTaskInfo* info = task_ ? task_->Info() : nullptr;
  if (info && !info->AFS.empty()) {
    rds::TAFListInfo converted;
    rds::AF2Info(info->AFS, converted);
    for (const rds::TAFreq& af : converted.AFS) {
      // An AF code of 1, for example, gives (1 + 875) * 100 = 87600. The task's current frequency
      // is left out of the candidates.
      const int32_t freq = (int32_t(af.Freq) + 875) * 100;
      if (freq != info->Freq) freqList_.push_back(TFreqInfo{freq, -1, 0.0});
    }
  }
  // With no alternatives, the current frequency is tuned directly.
  if (freqList_.empty()) {
    next = S::ssBeforeTunePI;
  } else {
    stack_.push_back(S::ssCheckBetterAF);
    next = S::ssStartAnalyze;
  }
}

// Picks the strongest candidate carrying the task's PI whose level beats the stored one; when none
// qualifies, next stays ssBeforeTunePI.
void TScheduler::checkBetterAF(S& next) {
  TTaskInfo* info = task_ ? task_->Info() : nullptr;
  if (!info) return;
  const int32_t old = info->Freq;
  sortByRFDescending(freqList_);
  const auto it = std::find_if(freqList_.begin(), freqList_.end(),
                               [&](const TFreqInfo& f) { return f.PI == task_->Freq && f.RF > info->RF; });
  if (it == freqList_.end()) return;
  info->Freq = it->Freq;
  info->RF = it->RF;
  info->SwitchType = TTaskSwitchType::tswtAF;
  info->SwitchFrom = old;
  next = S::ssFreqChange;
}

void TScheduler::getNextFreq(S& next) {
  ++freqIdx_;
  if (freqIdx_ >= 0 && freqIdx_ < int(freqList_.size())) {
    // Each candidate is observed until a PI arrives, at most one second.
    {
      std::lock_guard lk(poolMutex_);
      // The reset to -1 means saveAnalyze records -1 when no PI arrived during the observation.
      pool_.FP.PI = -1;
    }
    tune(freqList_[size_t(freqIdx_)].Freq, 0, -1, S::ssSaveAnalyze, next);
  } else {
    next = S::ssAnalyzeFinish;
  }
}

void TScheduler::saveAnalyze() {
  // Guards against an index that ssStartAnalyze has reset or that a new list has outgrown.
  if (freqIdx_ < 0 || freqIdx_ >= int(freqList_.size())) return;
  TFreqInfo& item = freqList_[size_t(freqIdx_)];
  std::lock_guard lk(poolMutex_);
  item.PI = pool_.FP.PI;
  item.Freq = pool_.FP.Freq;
  item.RF = pool_.FP.vRF;
}

// --- accessors ---

void TScheduler::SetActive(bool active) {
  // Any step already in flight is dropped because of the generation bump, and the machine restarts
  // from ssIdle.
  active_.store(active);
  std::lock_guard lk(stateMutex_);
  generation_.fetch_add(1);
  state_ = S::ssIdle;
  clearFreqList();
}

TCampaign* TScheduler::ActiveCampaign() const {
  std::lock_guard lk(stateMutex_);
  return campaign_;
}

// Resetting taskIdx_ to -1 makes the next ssGetNextTask begin at task 0.
void TScheduler::SetActiveCampaign(TCampaign* campaign) {
  std::lock_guard lk(stateMutex_);
  campaign_ = campaign;
  task_ = nullptr;
  taskIdx_ = -1;
}

void TScheduler::Unbind(const TCampaign* campaign) {
  std::lock_guard lk(stateMutex_);
  // Clears the pointers only when they refer to the campaign being removed; a null argument does
  // nothing.
  if (campaign && campaign_ == campaign) {
    campaign_ = nullptr;
    task_ = nullptr;
    taskIdx_ = -1;
  }
}

void TScheduler::Unbind(const TCampaignTask* task) {
  std::lock_guard lk(stateMutex_);
  if (task && task_ == task) task_ = nullptr;
}

TSchedulerDataPool TScheduler::DataPool() const {
  std::lock_guard lk(poolMutex_);
  return pool_;
}

void TScheduler::SetDataPool(const TSchedulerDataPool& pool) {
  std::lock_guard lk(poolMutex_);
  pool_ = pool;
}

void TScheduler::SetFreqList(std::vector<TFreqInfo>&& list) {
  std::lock_guard lk(stateMutex_);
  freqList_ = std::move(list);
  // Leaves the caller's vector empty whatever the move left behind.
  list.clear();
}

// Does not touch state_; the caller uses the returned target as its next state, and the matching
// finish later pops returnTo.
TSchedulerState TScheduler::PushState(S target, S returnTo) {
  std::lock_guard lk(stateMutex_);
  stack_.push_back(returnTo);
  return target;
}

TSchedulerState TScheduler::PopState() {
  std::lock_guard lk(stateMutex_);
  return popLocked();
}

// Expects stateMutex_ to be held already.
TSchedulerState TScheduler::popLocked() {
  if (stack_.empty()) return S::ssError;
  const S top = stack_.back();
  stack_.pop_back();
  return top;
}

size_t TScheduler::StackDepth() const {
  std::lock_guard lk(stateMutex_);
  return stack_.size();
}

// Each getter takes the state lock, so it never reads a value that a rule is halfway through
// changing.
#define ZK_LOCKED_GETTER(type, name, field) \
  type TScheduler::name() const {           \
    std::lock_guard lk(stateMutex_);        \
    return field;                           \
  }
ZK_LOCKED_GETTER(TSchedulerState, State, state_)
ZK_LOCKED_GETTER(TCampaignTask*, Task, task_)
ZK_LOCKED_GETTER(int, TaskIdx, taskIdx_)
ZK_LOCKED_GETTER(int, TuneFreq, tuneFreq_)
ZK_LOCKED_GETTER(int, TuneBuf, tuneBuf_)
ZK_LOCKED_GETTER(int, TuneObserve, tuneObserve_)
ZK_LOCKED_GETTER(int, TaskLoops, taskLoops_)
ZK_LOCKED_GETTER(int, FreqIdx, freqIdx_)
#undef ZK_LOCKED_GETTER

}  // namespace zk::campaigns
