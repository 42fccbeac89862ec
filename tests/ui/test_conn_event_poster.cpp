#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <thread>

#include "core/endian.h"
#include "link/conn_messages.h"
#include "ui/conn_event_poster.h"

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

 protected:
  bool event(QEvent* e) override {
    if (auto* ce = dynamic_cast<TConnEvent*>(e)) {
      const TConnAMessage* r = ce->Record();
      got.push_back({e->type(), r->MsgType, r->SubID, {r->Bytes().begin(), r->Bytes().end()}, ce->Connection()});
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
      static char name[] = "tests_ui";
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

}  // namespace
}  // namespace zk
