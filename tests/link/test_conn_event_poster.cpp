#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "core/endian.h"
#include "link/conn_event_poster.h"
#include "link/conn_messages.h"

namespace zk {
namespace {

class Receiver : public QObject {
 public:
  struct Got {
    int type;
    TMessageType msgType;
    int32_t subId;
    std::vector<uint8_t> data;
    const void* connection;
  };
  std::vector<Got> got;
  // Runs after a record was taken down, with its index in `got`.
  std::function<void(size_t)> afterEach;

 protected:
  bool event(QEvent* e) override {
    if (auto* ce = dynamic_cast<TConnEvent*>(e)) {
      const TConnAMessage* r = ce->Record();
      got.push_back(
          {e->type(), r->MsgType, r->SubID, {r->Bytes().begin(), r->Bytes().end()}, ce->Connection()});
      if (afterEach) afterEach(got.size() - 1);
      return true;
    }
    return QObject::event(e);
  }
};

class ConnEventPosterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "tests_link";
      static char* argv[] = {name, nullptr};
      app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    pool_.SetPoster(&poster_);
  }
  void TearDown() override { app_.reset(); }

  // Posts from a worker thread, as the connection does.
  void PostFromWorker(std::function<void()> f) {
    std::thread t(std::move(f));
    t.join();
  }

  std::unique_ptr<QCoreApplication> app_;
  int connection_ = 0;
  ManualClock clock_{0};
  TConnEventPoster poster_;
  TConnAMessageBuffer pool_{clock_, &connection_};
};

TEST_F(ConnEventPosterTest, EventsCarryTheRecordAndReleaseItAfterDelivery) {
  Receiver rx;
  const ListenerHandle h = poster_.Register(&rx);
  pool_.AddWindowListener(h, MessageSet({TMessageType::mtStatus, TMessageType::mtPacket}), {4}, {});
  PostFromWorker([&] {
    uint8_t status[4];
    writeLE<int32_t>(status, 3);
    pool_.AddMessage(TMessageType::mtStatus, status, 4, 0);
    const uint8_t frame[] = {1, 2, 3};
    pool_.AddMessage(TMessageType::mtPacket, frame, 3, 4);
    pool_.AddMessage(TMessageType::mtPacket, frame, 3, 0);  // type 0 not wanted
  });
  EXPECT_EQ(pool_.PendingCount(), 2u);
  QCoreApplication::sendPostedEvents();
  ASSERT_EQ(rx.got.size(), 2u);
  EXPECT_EQ(rx.got[0].type, QEvent::User + 0x110E);
  EXPECT_EQ(rx.got[0].msgType, TMessageType::mtStatus);
  EXPECT_EQ(readLE<int32_t>(rx.got[0].data.data()), 3);
  EXPECT_EQ(rx.got[0].connection, &connection_);
  EXPECT_EQ(rx.got[1].type, QEvent::User + 0x1112);
  EXPECT_EQ(rx.got[1].subId, 4);
  EXPECT_EQ(rx.got[1].data, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(pool_.PendingCount(), 0u);
}

TEST_F(ConnEventPosterTest, ReceiverDestroyedWithEventsPendingLeaksNothing) {
  auto rx = std::make_unique<Receiver>();
  const ListenerHandle h = poster_.Register(rx.get());
  pool_.AddWindowListener(h, MessageSet({TMessageType::mtPacket}), {kAllIds}, {});
  PostFromWorker([&] {
    const uint8_t frame[] = {9};
    for (int i = 0; i < 3; ++i) pool_.AddMessage(TMessageType::mtPacket, frame, 1, i);
  });
  EXPECT_EQ(pool_.PendingCount(), 3u);
  rx.reset();  // its pending events are discarded, and release their records
  EXPECT_EQ(pool_.PendingCount(), 0u);
  EXPECT_FALSE(poster_.TargetExists(h));
  PostFromWorker([&] {
    const uint8_t frame[] = {9};
    pool_.AddMessage(TMessageType::mtPacket, frame, 1, 7);
  });
  EXPECT_EQ(pool_.ListenerCount(), 0u);  // dropped at the first post after its end
  EXPECT_EQ(pool_.PendingCount(), 0u);
  QCoreApplication::sendPostedEvents();
}

// Counts what the GUI thread's event loop hands out: the connection's
// messages, and every other event (the wake-ups).
class LoopEventCounter : public QObject {
 public:
  int messages = 0;
  int others = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (dynamic_cast<TConnEvent*>(e))
      ++messages;
    else
      ++others;
    return false;
  }
};

// Packets 0..count-1 of `firstId` on, one record each, in order.
void PostPacketBurst(TConnAMessageBuffer& pool, int firstId, int count) {
  for (int i = firstId; i < firstId + count; ++i) {
    const uint8_t frame[] = {static_cast<uint8_t>(i)};
    pool.AddMessage(TMessageType::mtPacket, frame, 1, i);
  }
}

std::vector<int32_t> SubIds(const Receiver& rx) {
  std::vector<int32_t> ids;
  for (const auto& g : rx.got) ids.push_back(g.subId);
  return ids;
}

TEST_F(ConnEventPosterTest, BurstReachesEverySubscribedViewInOrderWithOneWakeUp) {
  constexpr int kBurst = 40;
  Receiver all, even, none;
  pool_.AddWindowListener(poster_.Register(&all), MessageSet({TMessageType::mtPacket}), {kAllIds}, {});
  std::vector<int32_t> evens;
  for (int i = 0; i < kBurst; i += 2) evens.push_back(i);
  pool_.AddWindowListener(poster_.Register(&even), MessageSet({TMessageType::mtPacket}), evens, {});
  pool_.AddWindowListener(poster_.Register(&none), MessageSet({TMessageType::mtStatus}), {}, {});
  QCoreApplication::sendPostedEvents();  // nothing left over from before

  PostFromWorker([&] { PostPacketBurst(pool_, 0, kBurst); });
  EXPECT_TRUE(all.got.empty());  // nothing is delivered on the worker
  LoopEventCounter counter;
  QCoreApplication::instance()->installEventFilter(&counter);
  QCoreApplication::sendPostedEvents();
  QCoreApplication::instance()->removeEventFilter(&counter);

  std::vector<int32_t> everyId(kBurst);
  for (int i = 0; i < kBurst; ++i) everyId[static_cast<size_t>(i)] = i;
  EXPECT_EQ(SubIds(all), everyId);
  EXPECT_EQ(SubIds(even), evens);
  EXPECT_TRUE(none.got.empty());
  for (size_t i = 0; i < all.got.size(); ++i)
    EXPECT_EQ(all.got[i].data, (std::vector<uint8_t>{static_cast<uint8_t>(i)}));
  EXPECT_EQ(counter.messages, kBurst + kBurst / 2);
  EXPECT_EQ(counter.others, 1);  // the whole burst took one trip through the loop
  EXPECT_EQ(pool_.PendingCount(), 0u);
}

TEST_F(ConnEventPosterTest, BatchWakesTheGuiThreadOnceAtItsEnd) {
  // The GUI thread idles while the worker posts one read's messages: without
  // the batch each message would find it awake for its own trip.
  Receiver rx;
  pool_.AddWindowListener(poster_.Register(&rx), MessageSet({TMessageType::mtPacket, TMessageType::mtStatus}),
                          {kAllIds}, {});
  QCoreApplication::sendPostedEvents();
  std::promise<void> posted, looked;
  std::thread worker([&] {
    {
      const TConnAMessageBuffer::Batch outer(pool_);
      PostPacketBurst(pool_, 0, 3);
      {
        const TConnAMessageBuffer::Batch inner(pool_);  // nested: still one batch
        PostPacketBurst(pool_, 3, 3);
      }
      posted.set_value();
      looked.get_future().wait();
      PostPacketBurst(pool_, 6, 2);
    }
    uint8_t status[4];
    writeLE<int32_t>(status, 3);
    // After the batch, before the GUI thread got there: the same wake-up serves.
    pool_.AddMessage(TMessageType::mtStatus, status, 4, 0);
  });
  posted.get_future().wait();
  QCoreApplication::sendPostedEvents();
  const bool deliveredInsideTheBatch = !rx.got.empty();
  looked.set_value();
  worker.join();
  LoopEventCounter counter;
  QCoreApplication::instance()->installEventFilter(&counter);
  QCoreApplication::sendPostedEvents();
  QCoreApplication::instance()->removeEventFilter(&counter);

  EXPECT_FALSE(deliveredInsideTheBatch);
  ASSERT_EQ(rx.got.size(), 9u);
  EXPECT_EQ(rx.got.back().msgType, TMessageType::mtStatus);
  rx.got.pop_back();
  EXPECT_EQ(SubIds(rx), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(counter.messages, 9);
  EXPECT_EQ(counter.others, 1);
  EXPECT_EQ(pool_.PendingCount(), 0u);
}

TEST_F(ConnEventPosterTest, HandlerRunningTheLoopKeepsTheOrder) {
  // A view that runs the event loop from its handler (a modal box, a
  // repaint) while more messages arrive: the rest of the first burst still
  // comes before the second, for every view.
  Receiver a, b;
  pool_.AddWindowListener(poster_.Register(&a), MessageSet({TMessageType::mtPacket}), {kAllIds}, {});
  pool_.AddWindowListener(poster_.Register(&b), MessageSet({TMessageType::mtPacket}), {kAllIds}, {});
  a.afterEach = [&](size_t index) {
    if (index != 1) return;
    PostFromWorker([&] { PostPacketBurst(pool_, 5, 5); });
    QCoreApplication::sendPostedEvents();
  };
  PostFromWorker([&] { PostPacketBurst(pool_, 0, 5); });
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents();

  const std::vector<int32_t> expected{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(SubIds(a), expected);
  EXPECT_EQ(SubIds(b), expected);
  EXPECT_EQ(pool_.PendingCount(), 0u);
}

TEST_F(ConnEventPosterTest, WorkerPostsWhileViewsComeAndGo) {
  // The connection posts read after read while the GUI thread delivers and
  // views open and close, as in the running program: every view gets its
  // records in order, and none stays counted once all is delivered.
  constexpr int kReads = 400, kPerRead = 4;
  Receiver steady;
  pool_.AddWindowListener(poster_.Register(&steady), MessageSet({TMessageType::mtPacket}), {kAllIds}, {});
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int read = 0; read < kReads; ++read) {
      const TConnAMessageBuffer::Batch batch(pool_);
      PostPacketBurst(pool_, read * kPerRead, kPerRead);
    }
    done = true;
  });
  std::vector<std::unique_ptr<Receiver>> closed;
  std::unique_ptr<Receiver> passing;
  for (int round = 0; !done; ++round) {
    QCoreApplication::sendPostedEvents();
    if (round % 16 == 0) {
      if (passing) closed.push_back(std::move(passing));  // closed below, with records maybe queued
      passing = std::make_unique<Receiver>();
      pool_.AddWindowListener(poster_.Register(passing.get()), MessageSet({TMessageType::mtPacket}),
                              {kAllIds}, {});
    } else if (round % 16 == 8 && !closed.empty()) {
      std::vector<int32_t> ids = SubIds(*closed.back());
      EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
      EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
      closed.back().reset();
    }
    std::this_thread::yield();
  }
  worker.join();
  passing.reset();
  QCoreApplication::sendPostedEvents();

  std::vector<int32_t> everyId(kReads * kPerRead);
  for (size_t i = 0; i < everyId.size(); ++i) everyId[i] = int32_t(i);
  EXPECT_EQ(SubIds(steady), everyId);
  EXPECT_EQ(pool_.PendingCount(), 0u);
}

TEST_F(ConnEventPosterTest, RecordsStillQueuedWhenThePosterGoesAreReleased) {
  auto poster = std::make_unique<TConnEventPoster>();
  pool_.SetPoster(poster.get());
  Receiver rx;
  pool_.AddWindowListener(poster->Register(&rx), MessageSet({TMessageType::mtPacket}), {kAllIds}, {});
  PostFromWorker([&] { PostPacketBurst(pool_, 0, 3); });
  EXPECT_EQ(pool_.PendingCount(), 3u);
  pool_.SetPoster(nullptr);
  poster.reset();
  EXPECT_EQ(pool_.PendingCount(), 0u);
  QCoreApplication::sendPostedEvents();  // the wake-up went with the poster
  EXPECT_TRUE(rx.got.empty());
}

}  // namespace
}  // namespace zk
