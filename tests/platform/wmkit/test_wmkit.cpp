// The stand-in watermark kit: configuration checks, refused pushes, decoding
// of every frame type at 48 kHz, the unmarked and damaged reports, the queue
// bound and the joining destruction.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "platform/wmkit/acr_detection.h"
#include "platform/wmkit/test_hooks.h"
#include "platform/wmkit/wm_code.h"
#include "support/temp_dir.h"
#include "support/wm_audio.h"
#include "platform/wmkit/recording_listener.h"

namespace zk {
namespace {

using Config = wmkit::ACRDetection::WatermarkDetectorConfiguration;
using test::RecordingListener;

// A detection object that ends itself.
struct Kit {
  // The result text from creation is kept in result. d is null when the configuration is refused.
  explicit Kit(const Config& c) { d = wmkit::ACRDetectionFactory::CreateACRDetection(c, &result); }
  // Destroy accepts null, so a refused configuration is cleaned up the same way.
  ~Kit() { wmkit::ACRDetectionFactory::Destroy(d); }
  // Pushes in 10 ms blocks, as the receiver connection does, then waits for the worker.
  void Push(const std::vector<int16_t>& pcm) {
    // 960 samples are 480 stereo frames, which is 10 ms at 48 kHz. pushAudio takes its size in
    // bytes, hence n * 2.
    for (size_t at = 0; at < pcm.size(); at += 960) {
      const size_t n = std::min<size_t>(960, pcm.size() - at);
      ASSERT_TRUE(d->pushAudio(pcm.data() + at, int32_t(n * 2)));
      // Stay below the queue's bound, so nothing is dropped.
      if (at % (960 * 400) == 0) {
        ASSERT_TRUE(wmkit::test::WaitIdle(d, 10000));
      }
    }
    ASSERT_TRUE(wmkit::test::WaitIdle(d, 10000));
    // A drop would make the result counts checked afterwards meaningless, so it fails inside Push.
    ASSERT_EQ(wmkit::test::GetCounters(d).droppedBytes, 0u);
  }
  wmkit::ACRDetection* d = nullptr;
  const char* result = nullptr;
};

// Each case spoils one field of a good configuration. Creation must return null, set the result
// text to null, and leave a last error that names the bad value.
TEST(WmKit, ConfigurationsOtherThan48kStereo16OrWithoutListenerAreRefused) {
  RecordingListener l;
  struct Case {
    const char* what;
    void (*change)(Config&);
    const char* mentions;
  };
  const Case cases[] = {
      {"44.1 kHz", [](Config& c) { c.sampleRate = 44100; }, "44100 Hz"},
      {"24 bits", [](Config& c) { c.bitsPerSample = 24; }, "24 bits"},
      {"mono", [](Config& c) { c.channels = 1; }, "1 channels"},
      {"no listener", [](Config& c) { c.listener = nullptr; }, "listener"},
      {"threshold", [](Config& c) { c.threshold = 2.0; }, "threshold"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Config c = test::GoodConfig(&l);
    k.change(c);
    const char* result = "untouched";
    EXPECT_EQ(CreateACRDetection(c, &result), nullptr);
    // The result text is overwritten even on refusal, from "untouched" to null.
    EXPECT_EQ(result, nullptr);
    EXPECT_NE(std::string(ACRDetection_GetLastError()).find(k.mentions), std::string::npos)
        << ACRDetection_GetLastError();
  }
  // A good one: a result text, and the error of the refusal before is gone.
  const char* result = nullptr;
  wmkit::ACRDetection* d = CreateACRDetection(test::GoodConfig(&l), &result);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(result, nullptr);
  EXPECT_GT(std::strlen(result), 0u);
  // A successful creation clears the previous refusal's error.
  EXPECT_STREQ(ACRDetection_GetLastError(), "");
  wmkit::ACRDetectionFactory::Destroy(d);
  // Destroy takes the pointer by reference and sets it to null, so the second call gets null and
  // does nothing.
  EXPECT_EQ(d, nullptr);
  wmkit::ACRDetectionFactory::Destroy(d);  // null: nothing
}

// The error from a refused creation on this thread is not seen by a new thread, which reads an
// empty text.
TEST(WmKit, LastErrorBelongsToTheCallingThread) {
  RecordingListener l;
  Config bad = test::GoodConfig(&l);
  bad.channels = 6;
  const char* result = nullptr;
  ASSERT_EQ(CreateACRDetection(bad, &result), nullptr);
  std::string other;
  std::thread([&] { other = ACRDetection_GetLastError(); }).join();
  EXPECT_EQ(other, "");
  EXPECT_NE(std::string(ACRDetection_GetLastError()).find("6 channels"), std::string::npos);
}

// A push is refused if its size is not a whole number of 4-byte frames, or is zero or negative.
// Its debug text arrives on the pushing thread before pushAudio returns.
TEST(WmKit, PushesOfNoWholeFrameAreRefusedAndReportedInsideThePush) {
  RecordingListener l;
  Kit kit(test::GoodConfig(&l));
  ASSERT_NE(kit.d, nullptr);
  const int16_t pcm[4] = {1, 2, 3, 4};
  for (int32_t size : {6, 0, -4}) {
    SCOPED_TRACE(size);
    const size_t before = l.Texts().size();
    EXPECT_FALSE(kit.d->pushAudio(pcm, size));
    // Raised on this thread before the push returned.
    const auto texts = l.Texts();
    ASSERT_EQ(texts.size(), before + 1);
    EXPECT_EQ(l.threads.back(), std::this_thread::get_id());
    // Only the 6-byte case is checked for the size appearing in the text.
    if (size == 6) {
      EXPECT_NE(texts.back().find("6 bytes"), std::string::npos) << texts.back();
    }
  }
  EXPECT_FALSE(kit.d->pushAudio(nullptr, 4));
  EXPECT_TRUE(kit.d->pushAudio(pcm, 8));
  ASSERT_TRUE(wmkit::test::WaitIdle(kit.d, 5000));
  const auto c = wmkit::test::GetCounters(kit.d);
  EXPECT_EQ(c.acceptedBytes, 8u);
  // Refused bytes count only positive sizes: 6 from the odd push and 4 from the null pointer. The
  // 0 and -4 pushes add nothing.
  EXPECT_EQ(c.refusedBytes, 6u + 4u);  // the 6-byte push and the null one
  EXPECT_EQ(c.droppedBytes, 0u);
}

// Each whole frame yields exactly one result. The private type is reported as type 7 and a damaged
// frame as type 2.
TEST(WmKit, DecodesEveryFrameTypeOncePerFrame) {
  constexpr uint32_t kStart = 662688000;
  struct Case {
    const char* what;
    wm::CodeParams code;
    int32_t type;
  };
  wm::CodeParams id, ts, priv, damaged;
  id.type = wm::FrameType::StaticId;
  id.contentId = 4000000123u;
  ts.type = wm::FrameType::TimeStamp;
  ts.startSeconds = kStart;
  ts.offsetSeconds = -90;
  priv.type = wm::FrameType::Private;
  priv.privatePayload = 0x123456789ABCull;
  damaged = id;
  damaged.damaged = true;
  const Case cases[] = {{"static id", id, 0}, {"time stamp", ts, 0}, {"unknown type", priv, 7}, {"damaged", damaged, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    RecordingListener l;
    Kit kit(test::GoodConfig(&l));
    test::MarkedAudio a;
    a.code = k.code;
    a.fromSeconds = 0.3;
    a.seconds = 4.0;  // frames 1, 2 and 3 lie wholly inside (they end at 2.08, 3.12, 4.16 s)
    kit.Push(test::MakeMarkedPcm(a));
    const auto r = l.Results();
    // Three whole frames must give three results, none missed and none repeated.
    ASSERT_EQ(r.size(), 3u);
    for (size_t i = 0; i < r.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(r[i].type, k.type);
      EXPECT_EQ(r[i].technology, "ZK stand-in mark");
      EXPECT_GT(r[i].confidence, 900u);
      if (k.code.type == wm::FrameType::StaticId && !k.code.damaged) {
        EXPECT_EQ(r[i].contentId, "4000000123");
        EXPECT_EQ(r[i].number, 4000000123ll);
        EXPECT_EQ(r[i].timeStamp, -1.0);
      } else if (k.code.type == wm::FrameType::TimeStamp) {
        // Frame n starts at 1.04 n s.
        EXPECT_EQ(r[i].referenceTime, kStart + (i + 1) * 104 / 100);
        EXPECT_EQ(r[i].offset, -90);
        // The time stamp is the reference time plus the -90 s offset.
        EXPECT_EQ(r[i].timeStamp, double(r[i].referenceTime) - 90.0);
        EXPECT_EQ(r[i].number, -1);
        EXPECT_EQ(r[i].contentId, "");
      } else {
        EXPECT_EQ(r[i].number, -1);
        EXPECT_EQ(r[i].timeStamp, -1.0);
      }
    }
  }
}

// With unmarkedSeconds at 3, ten seconds of plain audio give a single type-1 result rather than
// one every three seconds.
TEST(WmKit, UnmarkedProgrammeIsReportedOncePerStretch) {
  RecordingListener l;
  Config c = test::GoodConfig(&l);
  c.unmarkedSeconds = 3.0;
  Kit kit(c);
  test::MarkedAudio plain;
  plain.marked = false;
  plain.seconds = 10.0;
  kit.Push(test::MakeMarkedPcm(plain));
  auto r = l.Results();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].type, 1);
  EXPECT_EQ(r[0].number, -1);
  // A mark ends the stretch; unmarked programme after it is a new one.
  test::MarkedAudio marked;
  marked.code.contentId = 7;
  marked.fromSeconds = 10.3;
  marked.seconds = 2.5;
  kit.Push(test::MakeMarkedPcm(marked));
  kit.Push(test::MakeMarkedPcm(plain));
  r = l.Results();
  // The marked stretch adds at least one payload result, and the plain audio after it starts a
  // second unmarked report.
  ASSERT_GE(r.size(), 3u);
  EXPECT_EQ(r.back().type, 1);
  int payloads = 0, unmarked = 0;
  for (const auto& x : r) {
    (x.type == 0 ? payloads : unmarked) += 1;
  }
  EXPECT_GE(payloads, 1);
  EXPECT_EQ(unmarked, 2);
}

// Loud noise in the whole band for half a minute: no sync is ever found.
TEST(WmKit, NoisyUnmarkedProgrammeGivesNoFalseFrames) {
  RecordingListener l;
  Kit kit(test::GoodConfig(&l));
  // 30 s of stereo noise from a linear congruential generator, with the same value on both
  // channels.
  std::vector<int16_t> pcm(2 * 48000 * 30);
  uint32_t x = 12345;
  for (size_t k = 0; k < pcm.size(); k += 2) {
    x = x * 1664525u + 1013904223u;
    // x >> 16 lies in 0..65535. Subtracting 32768 centres it, and dividing by 3 keeps it to about
    // a third of full scale.
    pcm[k] = pcm[k + 1] = int16_t(int32_t(x >> 16) - 32768) / 3;
  }
  kit.Push(pcm);
  const auto r = l.Results();
  // Only the unmarked report appears, and no frame is found in the noise.
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].type, 1);
}

// Kinds 0 and 7 are rejected. With the last argument false, kind 5 is delivered on the caller's
// thread; with it true, kind 6 and the kind-4 debug text go through the worker.
TEST(WmKit, NotificationsInjectedOnTheCallerOrTheWorker) {
  RecordingListener l;
  Kit kit(test::GoodConfig(&l));
  const int dummy = 0;
  EXPECT_FALSE(wmkit::test::InjectNotification(kit.d, 0, &dummy, false));
  EXPECT_FALSE(wmkit::test::InjectNotification(kit.d, 7, &dummy, false));
  EXPECT_TRUE(wmkit::test::InjectNotification(kit.d, 5, &dummy, false));
  ASSERT_EQ(l.threads.size(), 1u);
  EXPECT_EQ(l.threads[0], std::this_thread::get_id());
  EXPECT_TRUE(wmkit::test::InjectNotification(kit.d, 6, &dummy, true));
  EXPECT_TRUE(wmkit::test::InjectNotification(kit.d, 4, "from the worker", true));
  ASSERT_TRUE(wmkit::test::WaitIdle(kit.d, 5000));
  // mu is held because kinds, threads and texts are read directly here.
  std::lock_guard lock(l.mu);
  ASSERT_EQ(l.threads.size(), 3u);
  EXPECT_NE(l.threads[1], std::this_thread::get_id());
  // kinds holds only the numbered callbacks. The kind-4 text goes to texts instead.
  EXPECT_EQ(l.kinds, (std::vector<int>{5, 6}));
  EXPECT_EQ(l.texts, (std::vector<std::string>{"from the worker"}));
}

// The capture holds exactly the accepted bytes after a 44-byte header. The refused 3-byte push
// adds nothing, and a second StopCapture reports that no capture is running.
TEST(WmKit, CaptureRecordsTheAcceptedAudioAsWav) {
  test::TempDir dir;
  RecordingListener l;
  Kit kit(test::GoodConfig(&l));
  const std::string path = dir.str("pushed.wav");
  ASSERT_TRUE(wmkit::test::StartCapture(kit.d, path.c_str()));
  std::vector<int16_t> pcm(2 * 4800, 0x1234);
  ASSERT_TRUE(kit.d->pushAudio(pcm.data(), int32_t(pcm.size() * 2)));
  EXPECT_FALSE(kit.d->pushAudio(pcm.data(), 3));  // refused audio is not recorded
  ASSERT_TRUE(wmkit::test::StopCapture(kit.d));
  EXPECT_FALSE(wmkit::test::StopCapture(kit.d));
  std::ifstream f(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), {});
  ASSERT_EQ(bytes.size(), 44u + pcm.size() * 2);
  EXPECT_EQ(std::string(bytes.data(), 4), "RIFF");
  uint32_t dataSize = 0;
  std::memcpy(&dataSize, bytes.data() + 40, 4);
  EXPECT_EQ(dataSize, pcm.size() * 2);
  // The data chunk matches the pushed samples byte for byte.
  EXPECT_EQ(std::memcmp(bytes.data() + 44, pcm.data(), pcm.size() * 2), 0);
}

// A listener whose kind-2 notification blocks the worker until released.
class BlockingListener : public RecordingListener {
 public:
  // Signals that the worker has entered the callback, then holds it there until the test sets
  // release.
  void onStateChange(const void*) override {
    blocked.set_value();
    release.get_future().wait();
  }
  std::promise<void> blocked, release;
};

// The worker is held inside onStateChange, so pushed audio piles up in the queue.
TEST(WmKit, FullQueueDropsTheOldestAndDestroyJoinsTheWorker) {
  BlockingListener l;
  wmkit::ACRDetection* d = CreateACRDetection(test::GoodConfig(&l), nullptr);
  ASSERT_NE(d, nullptr);
  const int dummy = 0;
  // Kind 2 sent through the worker reaches onStateChange, which blocks there.
  ASSERT_TRUE(wmkit::test::InjectNotification(d, 2, &dummy, true));
  l.blocked.get_future().wait();
  // 12 s while the worker is stuck: the push never blocks, the oldest 2 s go,
  // and the overflow is told once, inside the push that caused it.
  std::vector<int16_t> block(2 * 48000, 100);
  // Each block is 1 s: 96000 samples, 192000 bytes. All 12 s are accepted, the queue keeps 10 s,
  // and the oldest 2 s (384000 bytes) are dropped.
  for (int s = 0; s < 12; ++s) ASSERT_TRUE(d->pushAudio(block.data(), int32_t(block.size() * 2)));
  const auto c = wmkit::test::GetCounters(d);
  EXPECT_EQ(c.acceptedBytes, 12u * 192000u);
  EXPECT_EQ(c.droppedBytes, 2u * 192000u);
  auto texts = l.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("queue full"), std::string::npos);
  // The queue-full text was raised on the pushing thread, not on the stuck worker.
  EXPECT_EQ(l.threads.back(), std::this_thread::get_id());

  std::atomic<bool> destroyed{false};
  std::thread t([&] {
    wmkit::ACRDetectionFactory::Destroy(d);
    destroyed = true;
  });
  // For these 50 ms, Destroy must still be waiting for the blocked worker.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(destroyed.load()) << "Destroy returned while the worker was still in the listener";
  // Releasing the listener lets the worker finish, and Destroy then returns.
  l.release.set_value();
  t.join();
  EXPECT_TRUE(destroyed.load());
  EXPECT_EQ(d, nullptr);
  // The worker is gone: nothing more reaches the listener.
  const size_t seen = l.threads.size();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::lock_guard lock(l.mu);
  EXPECT_EQ(l.threads.size(), seen);
}

}  // namespace
}  // namespace zk
