// The scheduler's state machine through Step() with a scripted GUI half that
// plays a small world of stations, the hand-over rules, stale ticks, errors,
// and the thread itself in virtual time.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "campaigns/campaign_model.h"
#include "campaigns/scheduler.h"
#include "core/clock.h"
#include "core/gui_invoker.h"

namespace zk::campaigns {
namespace {

using S = TSchedulerState;
using T = TCampaignType;

// A station as the receiver would measure it.
struct Station {
  int32_t PI = -1;  // -1: no RDS
  double RF = 0.0;
  rds::TAFList AFS;
};

// Calls fn before every call it runs: a write "between rule and event".
class HookInvoker final : public IGuiInvoker {
 public:
  bool invoke(const std::function<void()>& fn, std::stop_token) override {
    if (before) before();
    fn();
    return true;
  }
  std::function<void()> before;
};

// The scheduler driven by Step() with a GUI half that does just enough of
// the campaign tab's rules: start, a permanent 3-D fix, tuning into the
// world, band scans that find every station as a peak, and the RF check.
struct Rig {
  ManualClock clock;
  HookInvoker invoker;
  TScheduler sch{clock, invoker, false};
  TCampaignManager manager;
  std::map<int32_t, Station> world;  // kHz -> station
  double threshold = 20.0;
  bool startWanted = false;
  TCampaign* campaign = nullptr;
  std::vector<S> ran;                    // states whose event ran, in order
  std::vector<std::string> tasksChosen;  // task names after ssGetNextTask
  std::function<void(S, S&)> extra;      // test-specific GUI behaviour

  Rig() {
    sch.SetOnSchedulerEvent([this](TScheduler& s, S& next) { gui(s, next); });
    sch.SetActive(true);
  }

  void gui(TScheduler& s, S& next) {
    const S st = s.State();
    ran.push_back(st);
    switch (st) {
      case S::ssIdle:
        if (startWanted) next = S::ssPrepare, startWanted = false;
        break;
      case S::ssInit: s.SetActiveCampaign(campaign); break;
      case S::ssBeforeStart:
      case S::ssWaitGPSFixToResume: next = S::ssStart; break;
      case S::ssWaitGPSFix: next = S::ssCheckGPSFix; break;
      case S::ssCheckGPSFix: next = S::ssGetNextTask; break;
      case S::ssTune: {
        const int32_t f = s.TuneFreq();
        const auto it = world.find(f);
        s.ModifyPool([&](TSchedulerDataPool& p) {
          p.FP.Freq = f;
          p.FP.PI = it == world.end() ? -1 : it->second.PI;
          p.FP.vRF = it == world.end() ? 0.0 : it->second.RF;
          p.VP.AFS = it == world.end() ? rds::TAFList{} : it->second.AFS;
        });
        next = S::ssCheckTune;
        break;
      }
      case S::ssCheckTune: next = S::ssBuffering; break;
      case S::ssBuffering: next = S::ssObserving; break;
      case S::ssObserving: next = S::ssTuneFinish; break;
      case S::ssBandScan: next = S::ssWaitBandScan; break;
      case S::ssWaitBandScan: next = S::ssBandScanStop; break;
      case S::ssBandScanStop: next = S::ssFindPeaks; break;
      case S::ssFindPeaks: {
        std::vector<TFreqInfo> peaks;
        for (const auto& [f, st2] : world) peaks.push_back(TFreqInfo{f, -1, st2.RF});
        s.SetFreqList(std::move(peaks));
        next = S::ssBandScanFinish;
        break;
      }
      case S::ssCheckRF:
        if (s.DataPool().FP.vRF < threshold) next = S::ssRFLow;
        break;
      default: break;
    }
    if (st == S::ssGetNextTask && s.Task()) tasksChosen.push_back(s.Task()->Name);
    if (extra) extra(st, next);
  }

  TCampaign* make(T type, std::vector<std::pair<std::string, int32_t>> tasks) {
    campaign = manager.AddCampaign(-1, 0, "C", type);
    int pos = 0;
    for (auto& [name, freq] : tasks)
      campaign->AddTask(-1, pos++, name, freq, 10,
                        type == T::cmptPI ? TTaskSwitchMode::tsmPIAF : TTaskSwitchMode::tsmNone);
    return campaign;
  }
  void start() { startWanted = true; }
  // Steps until the state whose event just ran is st for the n-th time.
  bool runUntil(S st, int n = 1, int maxTicks = 2000) {
    for (int i = 0; i < maxTicks; ++i) {
      const size_t before = ran.size();
      sch.Step();
      if (ran.size() > before && ran.back() == st && --n == 0) return true;
    }
    return false;
  }
  TCampaignTask* task(int i) { return campaign->GetTask(i); }
  int count(S st) const { return int(std::count(ran.begin(), ran.end(), st)); }
};

TEST(SchedulerStates, TextsAndCount) {
  EXPECT_EQ(SchedulerStateText(S::ssIdle), "Idle");
  EXPECT_EQ(SchedulerStateText(S::ssBeforeStart), "Wait GPS Fix to Start");
  EXPECT_EQ(SchedulerStateText(S::ssNoMatchPI), "Freq not found");
  EXPECT_EQ(SchedulerStateText(S::ssBeforeTunePI), "Tune PI");
  EXPECT_EQ(SchedulerStateText(S::ssAnalyzeFinish), "Analyze Finish");
  EXPECT_EQ(int(S::ssAnalyzeFinish), kSchedulerStateCount - 1);
  EXPECT_EQ(SchedulerStateText(TSchedulerState(40)), "");
}

TEST(SchedulerStates, EdgeCases) {
  struct Case {
    const char* name;
    std::function<void(Rig&)> run;
  };
  const Case cases[] = {
      {"a frequency campaign cycles A, B, A and counts a loop on the second A",
       [](Rig& r) {
         r.make(T::cmptFreq, {{"A", 98000}, {"B", 99000}});
         r.world[98000] = {0x1234, 50.0, {}};
         int loopsAtSecondA = -1;
         r.extra = [&](S st, S&) {
           if (st == S::ssSave && r.tasksChosen.size() == 3) loopsAtSecondA = r.sch.TaskLoops();
         };
         r.start();
         ASSERT_TRUE(r.runUntil(S::ssSave, 3));
         EXPECT_EQ(r.tasksChosen, (std::vector<std::string>{"A", "B", "A"}));
         EXPECT_EQ(loopsAtSecondA, 1);
         ASSERT_NE(r.task(0)->Info(), nullptr);
         EXPECT_EQ(r.task(0)->Info()->Freq, 98000);
         EXPECT_EQ(r.task(0)->Info()->PI, 0x1234);
         EXPECT_EQ(r.task(0)->Info()->RF, 50.0);
         ASSERT_NE(r.task(1)->Info(), nullptr);
         EXPECT_EQ(r.task(1)->Info()->PI, -1);  // nothing on air at 99.0
       }},
      {"a PI heard on two peaks takes the stronger one, switched by band scan",
       [](Rig& r) {
         r.make(T::cmptPI, {{"P", 0xD3C2}});
         r.world[90100] = {0xD3C2, 40.0, {}};
         r.world[95500] = {0xD3C2, 61.5, {}};
         r.world[101000] = {0x1111, 70.0, {}};
         r.start();
         ASSERT_TRUE(r.runUntil(S::ssSave));
         const TTaskInfo* info = r.task(0)->Info();
         ASSERT_NE(info, nullptr);
         EXPECT_EQ(info->Freq, 95500);
         EXPECT_EQ(info->RF, 61.5);
         EXPECT_EQ(info->SwitchType, TTaskSwitchType::tswtBandScan);
         EXPECT_EQ(info->SwitchFrom, 0);
         EXPECT_EQ(r.count(S::ssFreqChange), 1);
       }},
      {"one band scan matches two PI tasks; only the current one changes frequency now",
       [](Rig& r) {
         r.make(T::cmptPI, {{"P1", 0x1001}, {"P2", 0x2002}});
         r.world[90000] = {0x1001, 45.0, {}};
         r.world[92000] = {0x2002, 55.0, {}};
         r.start();
         ASSERT_TRUE(r.runUntil(S::ssSave, 2));
         EXPECT_EQ(r.count(S::ssBandScan), 1);
         EXPECT_EQ(r.count(S::ssFreqChange), 1);
         EXPECT_EQ(r.count(S::ssCheckPIChange), 1);  // P2's turn: it already has its frequency
         EXPECT_EQ(r.task(0)->Info()->Freq, 90000);
         EXPECT_EQ(r.task(1)->Info()->Freq, 92000);
         EXPECT_EQ(r.task(1)->Info()->SwitchType, TTaskSwitchType::tswtBandScan);
       }},
      {"a PI task that heard no PI at its last observation loses its frequency at its next turn",
       [](Rig& r) {
         r.make(T::cmptPI, {{"P", 0x3003}});
         r.world[93000] = {0x3003, 50.0, {}};
         r.start();
         ASSERT_TRUE(r.runUntil(S::ssSave));
         r.world[93000].PI = -1;  // the station goes silent on RDS
         ASSERT_TRUE(r.runUntil(S::ssSave));  // observed again without a PI
         ASSERT_TRUE(r.runUntil(S::ssPIChange));
         const TTaskInfo* info = r.task(0)->Info();
         EXPECT_EQ(info->Freq, 0);
         EXPECT_EQ(info->SwitchFrom, 93000);
         EXPECT_EQ(info->SwitchType, TTaskSwitchType::tswtPILost);
       }},
      {"an AF as strong as the current frequency is not taken; a stronger one is",
       [](Rig& r) {
         r.make(T::cmptPI, {{"P", 0x4004}});
         // AF codes 5 (88.0), 25 (90.0) and 35 (91.0).
         const rds::TAFList afs = {{5, rds::TAFRegion::afrUnknown},
                                   {25, rds::TAFRegion::afrUnknown},
                                   {35, rds::TAFRegion::afrUnknown}};
         r.world[88000] = {0x4004, 50.0, afs};
         r.world[90000] = {0x4004, 50.0, afs};
         r.world[91000] = {0x9999, 80.0, afs};  // other programme
         r.start();
         ASSERT_TRUE(r.runUntil(S::ssSave));
         EXPECT_EQ(r.task(0)->Info()->Freq, 88000);  // the first of the equal peaks stays first
         ASSERT_TRUE(r.runUntil(S::ssCheckBetterAF));
         EXPECT_EQ(r.sch.FreqList().size(), 2u);  // 90.0 and 91.0, not the current 88.0
         EXPECT_EQ(r.count(S::ssFreqChange), 1);  // only the band-scan switch
         r.world[90000].RF = 50.5;
         ASSERT_TRUE(r.runUntil(S::ssCheckBetterAF));
         const TTaskInfo* info = r.task(0)->Info();
         EXPECT_EQ(info->Freq, 90000);
         EXPECT_EQ(info->SwitchFrom, 88000);
         EXPECT_EQ(info->SwitchType, TTaskSwitchType::tswtAF);
         EXPECT_EQ(r.sch.State(), S::ssFreqChange);
       }},
      {"an AF list holding only the current frequency goes straight to tuning",
       [](Rig& r) {
         r.make(T::cmptPI, {{"P", 0x5005}});
         r.world[88000] = {0x5005, 50.0, {{5, rds::TAFRegion::afrUnknown}}};
         r.start();
         ASSERT_TRUE(r.runUntil(S::ssSave));
         ASSERT_TRUE(r.runUntil(S::ssStartAnalyzeAF));
         r.sch.Step();
         EXPECT_EQ(r.sch.State(), S::ssTune);
         EXPECT_EQ(r.sch.TuneFreq(), 88000);
         EXPECT_EQ(r.count(S::ssStartAnalyze), 1);  // the band scan's analysis only
       }},
      {"a pop on an empty stack goes through ssError and ssStop to ssIdle",
       [](Rig& r) {
         r.extra = [&](S st, S& next) {
           if (st == S::ssIdle && r.ran.size() == 1) next = S::ssTuneFinish;
         };
         r.sch.Step();
         for (int i = 0; i < 3; ++i) r.sch.Step();
         EXPECT_EQ(r.ran, (std::vector<S>{S::ssIdle, S::ssTuneFinish, S::ssError, S::ssStop}));
         EXPECT_EQ(r.sch.State(), S::ssIdle);
       }},
      {"a stop inside a sub-routine leaves its return state below later pushes",
       [](Rig& r) {
         r.make(T::cmptFreq, {{"A", 98000}});
         r.world[98000] = {0x1234, 50.0, {}};
         r.extra = [&](S st, S& next) {
           if (st == S::ssBuffering && r.count(S::ssBuffering) == 1) next = S::ssStop;
         };
         r.start();
         ASSERT_TRUE(r.runUntil(S::ssStop));
         EXPECT_EQ(r.sch.StackDepth(), 1u);
         r.start();
         ASSERT_TRUE(r.runUntil(S::ssSave));
         EXPECT_EQ(r.sch.StackDepth(), 1u);
         EXPECT_EQ(r.sch.PopState(), S::ssSave);  // the stale return state, never popped
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    c.run(r);
  }
}

TEST(SchedulerHandOver, ActiveActiveCampaignAndFreqList) {
  Rig r;
  r.make(T::cmptFreq, {{"A", 98000}, {"B", 99000}});
  r.world[98000] = {0x1234, 50.0, {}};
  r.start();
  ASSERT_TRUE(r.runUntil(S::ssSave, 2));
  ASSERT_TRUE(r.runUntil(S::ssTune));  // inside the tune sub-routine, task A again
  EXPECT_EQ(r.sch.TaskIdx(), 0);
  EXPECT_EQ(r.sch.TaskLoops(), 1);
  EXPECT_EQ(r.sch.StackDepth(), 1u);

  std::vector<TFreqInfo> given = {{90000, -1, 1.0}, {91000, 7, 2.0}};
  r.sch.SetFreqList(std::move(given));
  EXPECT_TRUE(given.empty());
  EXPECT_EQ(r.sch.FreqList().size(), 2u);

  // ActiveCampaign: the task and its index go, loops and state stay.
  const S before = r.sch.State();
  r.sch.SetActiveCampaign(r.campaign);
  EXPECT_EQ(r.sch.Task(), nullptr);
  EXPECT_EQ(r.sch.TaskIdx(), -1);
  EXPECT_EQ(r.sch.TaskLoops(), 1);
  EXPECT_EQ(r.sch.State(), before);

  // Active: ssIdle and an empty list, the stack untouched.
  r.sch.SetActive(false);
  EXPECT_FALSE(r.sch.Step());
  r.sch.SetActive(true);
  EXPECT_EQ(r.sch.State(), S::ssIdle);
  EXPECT_TRUE(r.sch.FreqList().empty());
  EXPECT_EQ(r.sch.StackDepth(), 1u);
  EXPECT_EQ(r.sch.ActiveCampaign(), r.campaign);

  // Resuming skips ssInit: the campaign and the loop count stay.
  r.tasksChosen.clear();
  r.extra = [&](S st, S& next) {
    if (st == S::ssIdle) next = S::ssResume;
  };
  ASSERT_TRUE(r.runUntil(S::ssGetNextTask));
  r.extra = nullptr;
  ASSERT_TRUE(r.runUntil(S::ssGetNextTask));
  EXPECT_EQ(r.tasksChosen, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(r.sch.TaskLoops(), 1);
}

TEST(SchedulerHandOver, AnActiveWriteBetweenRuleAndEventDropsTheTick) {
  Rig r;
  r.make(T::cmptFreq, {{"A", 98000}});
  r.start();
  ASSERT_TRUE(r.runUntil(S::ssCheckGPSFix));
  ASSERT_EQ(r.sch.State(), S::ssGetNextTask);
  const size_t events = r.ran.size();
  // An unexpected stop lands after the rule picked the task.
  r.invoker.before = [&] { r.sch.SetActive(false); };
  EXPECT_FALSE(r.sch.Step());
  r.invoker.before = nullptr;
  EXPECT_EQ(r.ran.size(), events);  // the old state's GUI rule did not run
  EXPECT_EQ(r.sch.State(), S::ssIdle);  // and nothing was committed over it
  EXPECT_FALSE(r.sch.Step());  // inactive now

  // The same from inside the event: the event ran, its choice is not stored.
  r.sch.SetActive(true);
  r.extra = [&](S st, S& next) {
    if (st == S::ssIdle) {
      next = S::ssPrepare;
      r.sch.SetActive(true);
    }
  };
  EXPECT_FALSE(r.sch.Step());
  EXPECT_EQ(r.sch.State(), S::ssIdle);
}

TEST(SchedulerHandOver, AnExceptionIsReportedOnceAndEndsInIdleThroughStop) {
  Rig r;
  r.make(T::cmptFreq, {{"A", 98000}});
  std::vector<std::string> errors;
  r.sch.SetOnError([&](const std::string& e) { errors.push_back(e); });
  r.extra = [&](S st, S&) {
    if (st == S::ssCheckTune) throw std::runtime_error("receiver went away");
  };
  r.start();
  ASSERT_TRUE(r.runUntil(S::ssCheckTune));
  EXPECT_EQ(r.sch.State(), S::ssError);
  r.sch.Step();
  r.sch.Step();
  EXPECT_EQ(r.sch.State(), S::ssIdle);
  EXPECT_EQ(std::vector<S>(r.ran.end() - 3, r.ran.end()),
            (std::vector<S>{S::ssCheckTune, S::ssError, S::ssStop}));  // ssStop's GUI half restores
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("receiver went away"), std::string::npos);
  EXPECT_NE(errors[0].find("Wait Tune"), std::string::npos);
}

// --- the thread ---

TEST(SchedulerThread, TenThousandTicksWithTheGuiOnAnotherThread) {
  ManualClock clock;
  QueuedInvoker invoker;
  TCampaignManager manager;
  TCampaign* c = manager.AddCampaign(1, 0, "C", T::cmptFreq);
  c->AddTask(1, 0, "A", 98000, 1, TTaskSwitchMode::tsmNone);
  c->AddTask(2, 1, "B", 99000, 1, TTaskSwitchMode::tsmNone);
  TScheduler sch(clock, invoker, true);
  std::atomic<int> ticks{0};
  int saves = 0;
  // A GUI half that never waits: every state moves on at once.
  sch.SetOnSchedulerEvent([&](TScheduler& s, S& next) {
    ++ticks;
    switch (s.State()) {
      case S::ssIdle: next = S::ssPrepare; break;
      case S::ssInit: s.SetActiveCampaign(c); break;
      case S::ssBeforeStart: next = S::ssStart; break;
      case S::ssWaitGPSFix: next = S::ssCheckGPSFix; break;
      case S::ssCheckGPSFix: next = S::ssGetNextTask; break;
      case S::ssTune: next = S::ssCheckTune; break;
      case S::ssCheckTune: next = S::ssBuffering; break;
      case S::ssBuffering: next = S::ssObserving; break;
      case S::ssObserving: next = S::ssTuneFinish; break;
      case S::ssSave: ++saves; break;
      default: break;
    }
  });
  sch.SetActive(true);
  int64_t pool = 0;
  while (ticks.load() < 10000) {
    // The feeds write the pool while the thread reads it in ssSave.
    sch.ModifyPool([&](TSchedulerDataPool& p) { p.FP.Freq = int32_t(98000 + (++pool % 2) * 1000); });
    (void)sch.DataPool();
    if (TCampaign* bound = sch.ActiveCampaign()) {
      EXPECT_EQ(bound, c);
    }
    invoker.runPending();
    clock.advanceMs(100);
    std::this_thread::yield();
  }
  sch.Terminate();
  invoker.runPending();
  EXPECT_GT(saves, 1000);
  EXPECT_GT(sch.TaskLoops(), 500);
  ASSERT_NE(c->GetTask(0)->Info(), nullptr);
}

TEST(SchedulerThread, StopWhileWaitingOnAGuiCallThatNeverRunsStillJoins) {
  ManualClock clock;
  QueuedInvoker invoker;
  bool ran = false;
  {
    TScheduler sch(clock, invoker, true);
    sch.SetOnSchedulerEvent([&](TScheduler&, S&) { ran = true; });
    sch.SetActive(true);
    for (int i = 0; i < 20000 && invoker.pending() == 0; ++i) {
      clock.advanceMs(100);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ASSERT_EQ(invoker.pending(), 1u);
    sch.Terminate();  // returns although the GUI thread never ran the call
    EXPECT_EQ(invoker.pending(), 0u);
  }
  EXPECT_FALSE(ran);
}

TEST(SchedulerThread, StopWhileSleepingJoinsWithoutTimeMoving) {
  ManualClock clock;
  QueuedInvoker invoker;
  TScheduler sch(clock, invoker, true);  // inactive: sleeps 1000 ms of virtual time per loop
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  sch.Terminate();
  EXPECT_EQ(invoker.pending(), 0u);
}

}  // namespace
}  // namespace zk::campaigns
