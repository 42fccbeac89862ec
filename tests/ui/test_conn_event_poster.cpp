// The connection's records posted to views: every real target is a widget,
// and a widget announces its end (destroyed()) before its guards are cleared.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>
#include <memory>
#include <thread>

#include "link/conn_event_poster.h"
#include "link/conn_messages.h"
#include "support/qt_app.h"

namespace zk {
namespace {

TEST(ConnEventPosterWidget, RecordsQueuedForAClosedViewAreReleasedAtOnce) {
  test::qtApp();
  int connection = 0;
  ManualClock clock{0};
  TConnEventPoster poster;
  TConnAMessageBuffer pool{clock, &connection};
  pool.SetPoster(&poster);
  auto view = std::make_unique<QWidget>();
  const ListenerHandle h = poster.Register(view.get());
  pool.AddWindowListener(h, MessageSet({TMessageType::mtPacket}), {kAllIds}, {});
  std::thread worker([&] {
    const uint8_t frame[] = {9};
    for (int i = 0; i < 3; ++i) pool.AddMessage(TMessageType::mtPacket, frame, 1, i);
  });
  worker.join();
  ASSERT_EQ(pool.PendingCount(), 3u);

  // What was queued for the view goes with it, not at the next delivery
  // (which may be long in coming when no other view listens).
  view.reset();
  EXPECT_FALSE(poster.TargetExists(h));
  EXPECT_EQ(pool.PendingCount(), 0u);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(pool.PendingCount(), 0u);
}

}  // namespace
}  // namespace zk
