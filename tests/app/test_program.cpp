#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>

#include "app/main_form.h"
#include "app/program.h"
#include "support/qt_app.h"
#include "support/temp_dir.h"
#include "system_log_reader.h"

namespace {

using namespace zk::app;

// The whole program on the simulated receiver with the null audio device:
// it starts, runs a few seconds, closes as its close button does, and leaves
// the session in the system log.
TEST(Program, RunsOnTheSimulatedReceiverAndLogsTheSession) {
  QApplication& app = zk::test::qtApp();
  zk::test::TempDir dir;
  TProgramOptions o;
  o.dataFolder = dir.path();
  o.instanceFolder = dir.path() / "instance";
  bool started = false;
  std::chrono::steady_clock::time_point closeAt;
  o.started = [&](TMainForm& form) {
    started = true;
    QTimer::singleShot(3000, &form, [&] {
      closeAt = std::chrono::steady_clock::now();
      form.close();
    });
  };
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&app] { app.exit(99); });
  watchdog.start(30000);
  const int rc = RunProgram(app, o);
  const auto closeMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closeAt).count();
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(started);
  std::fprintf(stderr, "close took %lld ms\n", static_cast<long long>(closeMs));
  const auto texts = zk::test::SystemLogTexts(dir.path() / "conf" / "zk2.fdb");
  if (texts) {
    ASSERT_GE(texts->size(), 2u);
    EXPECT_EQ(texts->front(), "Program Started");
    EXPECT_EQ(texts->back(), "Program Closed");
  }
}

}  // namespace
