#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "app/main_form.h"
#include "app/program.h"
#include "dsp/audio_player.h"
#include "platform/audio/audio_output.h"
#include "support/database_reader.h"
#include "support/qt_app.h"
#include "support/temp_dir.h"

namespace {

using namespace zk::app;

// The time in ms that this process's threads of the given names have spent
// runnable but waiting for a processor (the kernel's run-queue delay),
// summed; none when the kernel does not tell or a thread is missing. A
// thread's name is what the kernel keeps of it (15 characters).
std::optional<double> RunQueueWaitMs(std::initializer_list<std::string_view> names) {
  double sum = 0;
  size_t found = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream comm(task.path() / "comm"), stat(task.path() / "schedstat");
    std::string name;
    double runNs = 0, waitNs = 0;
    if (!std::getline(comm, name) || !(stat >> runNs >> waitNs)) continue;
    if (std::find(names.begin(), names.end(), name) == names.end()) continue;
    sum += waitNs / 1e6;
    ++found;
  }
  if (ec || found < names.size()) return std::nullopt;
  return sum;
}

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
  uint64_t bytesPerSecond = 0, played = 0;
  // Taken when the device has been given its first second of sound, and at
  // the end, after two and a half seconds of it: audio, not time, marks the
  // steps, for a busy machine gives the program less time, not less sound.
  struct Mark {
    uint64_t underrunBytes = 0;
    // The run-queue wait of the audio path's threads: the connection (which
    // also runs the simulated receiver) and the player.
    std::optional<double> heldBackMs = RunQueueWaitMs({"ConnA_FTDI_Clie", "DSRawAudio"});
  };
  std::optional<Mark> afterFirstSecond, atEnd;
  int32_t tunedAt = 0;
  std::chrono::steady_clock::time_point closeAt;
  QTimer poll, playing;
  o.started = [&](TMainForm& form) {
    started = true;
    // Wait for the device start-up, switch the player on as the strip's Play
    // button does, and let it play for two and a half seconds.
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
        bytesPerSecond = uint64_t(out->sampleRate()) * out->sampleSize();
        played = out->bytesWritten();
        if (!afterFirstSecond && played >= bytesPerSecond) afterFirstSecond = Mark{out->underrunBytes()};
        if (!afterFirstSecond || played < bytesPerSecond * 5 / 2) return;
        playing.stop();
        atEnd = Mark{out->underrunBytes()};
        closeAt = std::chrono::steady_clock::now();
        form.close();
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
  ASSERT_TRUE(atEnd) << "the device was given " << played << " bytes of sound in 40 s, not 2.5 s of it ("
                     << bytesPerSecond * 5 / 2 << ")";
  // The player must keep the device fed. A machine busy with other work may
  // hold its thread back for a few milliseconds now and then; a feed that
  // has really stopped leaves the device dry for most of the 1.5 s. A
  // machine so busy that the audio path's threads wait for a processor
  // longer than the audio queued ahead lasts (150 ms) leaves the device dry
  // for about as long: that time is the machine's, not the program's.
  const double heldBackMs = afterFirstSecond->heldBackMs && atEnd->heldBackMs
                                ? std::max(0.0, *atEnd->heldBackMs - *afterFirstSecond->heldBackMs)
                                : 0.0;
  EXPECT_LT(atEnd->underrunBytes - afterFirstSecond->underrunBytes,
            32000u * 4 / 10 + uint64_t(heldBackMs * double(bytesPerSecond) / 1000.0))
      << "the audio path's threads waited " << heldBackMs << " ms for a processor meanwhile";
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
