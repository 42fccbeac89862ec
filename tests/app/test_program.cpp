#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>

#include "app/main_form.h"
#include "app/program.h"
#include "dsp/audio_player.h"
#include "platform/audio/audio_output.h"
#include "support/database_reader.h"
#include "support/qt_app.h"
#include "support/temp_dir.h"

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
  bool started = false, ready = false;
  uint64_t underrunAfterFirstSecond = 0, underrunAtEnd = 0, played = 0;
  int32_t tunedAt = 0;
  std::chrono::steady_clock::time_point closeAt;
  QTimer poll, playing;
  o.started = [&](TMainForm& form) {
    started = true;
    // Wait for the device start-up, switch the player on as the strip's Play
    // button does, and let it play for two seconds.
    QObject::connect(&poll, &QTimer::timeout, &form, [&] {
      // Ready, and the tune (after the start-up band scan) confirmed.
      if (!form.DeviceReady() || form.GetLastFreq() == 0) return;
      poll.stop();
      ready = true;
      tunedAt = form.GetLastFreq();
      form.Player()->setActive(true);
      auto* out = dynamic_cast<const zk::audio::NullAudioOutput*>(&form.Player()->GetDevice(0)->output());
      ASSERT_NE(out, nullptr);
      // A tune mutes the output for a moment; from the first second of
      // sound on, the device must never run dry.
      QObject::connect(&playing, &QTimer::timeout, &form, [&, out] {
        if (out->bytesWritten() == 0) return;
        playing.stop();
        QTimer::singleShot(1000, &form, [&, out] { underrunAfterFirstSecond = out->underrunBytes(); });
        QTimer::singleShot(2500, &form, [&, out] {
          underrunAtEnd = out->underrunBytes();
          played = out->bytesWritten();
          closeAt = std::chrono::steady_clock::now();
          form.close();
        });
      });
      playing.start(20);
    });
    poll.start(50);
  };
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&app] { app.exit(99); });
  watchdog.start(40000);
  const int rc = RunProgram(app, o);
  const auto closeMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closeAt)
          .count();
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(started);
  ASSERT_TRUE(ready);
  EXPECT_GT(tunedAt, 0);
  EXPECT_GT(played, 32000u * 4);
  // The player must keep the device fed. A machine busy with other work may
  // hold its thread back for a few milliseconds now and then; a feed that
  // has really stopped leaves the device dry for most of the 1.5 s.
  EXPECT_LT(underrunAtEnd - underrunAfterFirstSecond, 32000u * 4 / 10);
  std::fprintf(stderr, "close took %lld ms\n", static_cast<long long>(closeMs));
  const auto texts = zk::test::SystemLogTexts(dir.path() / "conf" / "zk2.fdb");
  if (texts) {
    std::string all;
    for (const auto& t : *texts) all += t + "\n";
    ASSERT_GE(texts->size(), 7u) << all;
    EXPECT_EQ(texts->at(0), "Program Started") << all;
    EXPECT_EQ(texts->at(1), "Settings Populated") << all;
    EXPECT_EQ(texts->at(2), "Device Connected") << all;
    EXPECT_EQ(texts->at(3).rfind("Device Serial: ", 0), 0u) << all;
    EXPECT_EQ(texts->at(4).rfind("Device BFW: ", 0), 0u) << all;
    EXPECT_EQ(texts->at(5).rfind("Device FW: ", 0), 0u) << all;
    EXPECT_NE(all.find("Band Scan: 87.00-108.00MHz @ 50kHz\n"), std::string::npos) << all;
    EXPECT_EQ(texts->back(), "Program Closed") << all;
  }
}

}  // namespace
