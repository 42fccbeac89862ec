// Worker calls reach the GUI thread through its event loop, a stop releases a
// waiting worker, and nothing runs or crashes once the context or the invoker
// is gone.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QTest>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "support/qt_app.h"
#include "ui/gui_thread_invoker.h"

namespace zk::ui {
namespace {

// Waits for a worker's progress while the GUI thread runs no event, so that
// queued calls stay queued.
bool WaitWithoutEvents(const std::function<bool()>& done) {
  QDeadlineTimer deadline(30000);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    std::this_thread::yield();
  }
  return true;
}

bool SpinEventsUntil(const std::function<bool()>& done) { return QTest::qWaitFor(done, 30000); }

// A worker whose one call goes through the invoker. result is -1 while the
// call waits, then 1 when it ran or 0 when a stop withdrew it.
struct WaitingCall {
  WaitingCall(TGuiThreadInvoker& invoker, std::function<void()> fn)
      : worker([this, &invoker, fn = std::move(fn)](std::stop_token stop) {
          result = invoker.invoke(fn, stop) ? 1 : 0;
        }) {}
  void Stop() {
    worker.request_stop();
    worker.join();
  }
  std::atomic<int> result{-1};
  std::jthread worker;
};

bool Queued(const TGuiThreadInvoker& invoker, size_t calls) {
  return WaitWithoutEvents([&] { return invoker.pending() == calls; });
}

TEST(GuiThreadInvoker, WorkerCallsRunOnTheGuiThreadInTheOrderQueued) {
  test::qtApp();
  QObject context;
  TGuiThreadInvoker invoker(context);
  constexpr int kWorkers = 3;
  std::vector<int> order;   // GUI thread
  std::vector<bool> onGui;  // GUI thread
  std::vector<std::unique_ptr<WaitingCall>> calls;
  // Each worker's call is queued before the next worker starts and before
  // the GUI thread runs any of them.
  for (int i = 0; i < kWorkers; ++i) {
    calls.push_back(std::make_unique<WaitingCall>(invoker, [&, i] {
      order.push_back(i);
      onGui.push_back(QThread::currentThread() == context.thread());
    }));
    ASSERT_TRUE(Queued(invoker, i + 1));
  }
  ASSERT_TRUE(SpinEventsUntil([&] {
    for (const auto& c : calls)
      if (c->result.load() < 0) return false;
    return true;
  }));
  // Every worker's wait returned, each after its call had run.
  for (int i = 0; i < kWorkers; ++i) EXPECT_EQ(calls[i]->result.load(), 1) << i;
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(onGui, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(invoker.pending(), 0u);
}

TEST(GuiThreadInvoker, StopReleasesAWorkerWhoseCallWaits) {
  test::qtApp();
  QObject context;
  TGuiThreadInvoker invoker(context);
  bool ran = false;
  WaitingCall call(invoker, [&] { ran = true; });
  ASSERT_TRUE(Queued(invoker, 1));
  call.Stop();
  EXPECT_EQ(call.result.load(), 0);
  EXPECT_EQ(invoker.pending(), 0u);
  // The event posted for the withdrawn call finds nothing to run.
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
}

TEST(GuiThreadInvoker, CallsPendingWhenTheContextIsDestroyedNeverRun) {
  test::qtApp();
  auto context = std::make_unique<QObject>();
  TGuiThreadInvoker invoker(*context);
  // A withdrawn call leaves its event surely posted; a second call waits
  // behind it, which that event would run if it were still delivered.
  WaitingCall first(invoker, [] {});
  ASSERT_TRUE(Queued(invoker, 1));
  first.Stop();
  bool ran = false;
  WaitingCall second(invoker, [&] { ran = true; });
  ASSERT_TRUE(Queued(invoker, 1));

  context.reset();
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
  EXPECT_EQ(second.result.load(), -1);  // still waiting

  // A call queued now has nowhere to go either; stopping releases both.
  WaitingCall third(invoker, [&] { ran = true; });
  ASSERT_TRUE(Queued(invoker, 2));
  second.Stop();
  third.Stop();
  QCoreApplication::processEvents();
  EXPECT_EQ(second.result.load(), 0);
  EXPECT_EQ(third.result.load(), 0);
  EXPECT_FALSE(ran);
}

TEST(GuiThreadInvoker, InvokerDestroyedWithItsEventQueuedLeavesTheContextClean) {
  test::qtApp();
  QObject context;
  auto invoker = std::make_unique<TGuiThreadInvoker>(context);
  {
    WaitingCall call(*invoker, [] {});
    ASSERT_TRUE(Queued(*invoker, 1));
    call.Stop();  // its event is now in the loop
  }
  invoker.reset();
  EXPECT_TRUE(context.children().isEmpty());
  // The event went with the invoker; delivering it would reach a dead one.
  QCoreApplication::processEvents();
  EXPECT_TRUE(context.children().isEmpty());
}

}  // namespace
}  // namespace zk::ui
