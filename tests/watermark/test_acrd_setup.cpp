// The watermark pool with the real bridge and kit: detector set-ups, the
// audio it pushes, and set-ups while the kit delivers events.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/wmkit/acr_detection.h"
#include "platform/wmkit/test_hooks.h"
#include "pool_rig.h"
#include "support/temp_dir.h"
#include "support/wav_reader.h"
#include "watermark/acrd_pool.h"
#include "wmbridge/wmbridge.h"

namespace zk::watermark {
namespace {

using test::SlotPoster;

TEST(ACRDPoolSetup, RefusedDetectorKeepsItsPlaceAndNullKeepsTheSetUp) {
  SlotPoster poster;
  TACRDPool pool(poster, 1);
  // The kit refuses a threshold outside 0..1.
  const std::vector<TACRDDetectorEntry> entries{{"one", 0.75, 5.0}, {"two", 2.0, 5.0}, {"three", 0.5, 5.0}};
  pool.SetupDetectors(&entries);
  const auto listeners = pool.Listeners();
  const auto detectors = pool.Detectors();
  ASSERT_EQ(listeners.size(), 3u);
  ASSERT_EQ(detectors.size(), 3u);
  for (void* l : listeners) EXPECT_NE(l, nullptr);
  EXPECT_NE(detectors[0], nullptr);
  EXPECT_EQ(detectors[1], nullptr);
  EXPECT_NE(detectors[2], nullptr);

  // An event of the third listener names index 2.
  wmkit::ACRDetectionResult r{};
  r.type = wmkit::kResultNotMarked;
  pool.OnEvent(listeners[2], 1, &r);
  auto q = poster.Take();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].slot->ListenerIndex, 2);
  q[0].slot->ReleasePosted();

  pool.SetupDetectors(nullptr);
  EXPECT_EQ(pool.Listeners(), listeners);
  EXPECT_EQ(pool.Detectors(), detectors);

  // The built-in entry sets up one working detector.
  pool.SetupDetectors(&DefaultDetectorEntries());
  ASSERT_EQ(pool.Detectors().size(), 1u);
  EXPECT_NE(pool.Detectors()[0], nullptr);
}

// Interleaved float stereo, both channels alike, at the play-source rate.
std::vector<float> SinePacket(double amplitude, int64_t& frame) {
  constexpr int kFrames = 1625;  // 10 ms at 162.5 kHz
  std::vector<float> p(2 * kFrames);
  for (int i = 0; i < kFrames; ++i, ++frame) {
    const double t = double(frame) / TACRDPool::kInSampleRate;
    p[2 * i] = p[2 * i + 1] = float(amplitude * std::sin(2.0 * std::numbers::pi * 1000.0 * t));
  }
  return p;
}

TEST(ACRDPoolSetup, OnlyTheListedDetectorsHearAnything) {
  // With no detector the audio is converted and goes nowhere.
  SlotPoster poster;
  TACRDPool pool(poster, 1);
  int64_t frame = 0;
  for (int i = 0; i < 20; ++i) {
    const auto p = SinePacket(0.5, frame);
    pool.WriteData(p.data(), int32_t(p.size() * sizeof(float)));
  }
  EXPECT_EQ(poster.Queued(), 0u);
  pool.WriteData(nullptr, 100);
  pool.WriteData(&frame, -4);
}

// A bridge that counts the audio each detector is handed; ending a detector
// raises one last event of its listener, as a kit thread still delivering
// while it is ended would.
struct CountingBridge {
  struct Object {
    uint64_t pushedBytes = 0;
  };
  static inline TACRDPool* pool = nullptr;
  static inline std::vector<void*> listenersEnded;
  static void* CreateListener() { return new Object; }
  static void Register(void*, void (*)(void*, int32_t, void*)) {}
  static void* CreateDetector() { return new Object; }
  static const char* Init(void*, const void* cfg, const char** result, const char** error) {
    // The detector's listener is named in its configuration.
    const auto& c = *static_cast<const wmkit::ACRDetection::WatermarkDetectorConfiguration*>(cfg);
    detectorListener.push_back(c.listener);
    *result = "ready";
    *error = "";
    return "";
  }
  static bool Push(void* d, const int16_t*, int32_t size) {
    static_cast<Object*>(d)->pushedBytes += uint64_t(size);
    return true;
  }
  static void DeleteDetector(void* d) {
    if (!d) return;
    wmkit::ACRDetectionResult r{};
    r.type = wmkit::kResultNotMarked;
    if (pool && !detectorListener.empty()) pool->OnEvent(detectorListener.front(), 1, &r);
    detectorListener.erase(detectorListener.begin());
    delete static_cast<Object*>(d);
  }
  static void DeleteListener(void* l) {
    listenersEnded.push_back(l);
    delete static_cast<Object*>(l);
  }
  static TWmBridgeCalls Calls() {
    return {CreateListener, Register, CreateDetector, Init, Push, DeleteDetector, DeleteListener};
  }
  static uint64_t Pushed(void* detector) { return static_cast<Object*>(detector)->pushedBytes; }
  static inline std::vector<void*> detectorListener;
};

TEST(ACRDPoolAudio, DetectorsHearOneStationAndItsSlotsCarryItsFrequency) {
  SlotPoster poster;
  const TWmBridgeCalls calls = CountingBridge::Calls();
  TACRDPool pool(poster, 1, systemClock(), calls);
  CountingBridge::pool = &pool;
  int64_t frame = 0;
  auto audio = [&] {
    for (int i = 0; i < 5; ++i) {
      const auto p = SinePacket(0.5, frame);
      pool.WriteData(p.data(), int32_t(p.size() * sizeof(float)));
    }
  };
  wmkit::ACRDetectionResult notMarked{};
  notMarked.type = wmkit::kResultNotMarked;
  // The frequency an event of this listener is posted with (and its index).
  auto eventOf = [&](void* listener) {
    pool.OnEvent(listener, 1, &notMarked);
    auto q = poster.Take();
    EXPECT_EQ(q.size(), 1u);
    if (q.empty()) return std::pair<int32_t, int32_t>{-2, -2};
    const std::pair<int32_t, int32_t> r{q[0].slot->Freq, q[0].slot->ListenerIndex};
    q[0].slot->ReleasePosted();
    return r;
  };

  // Until a frequency is known, no audio reaches the detectors.
  pool.SetupDetectors(&DefaultDetectorEntries());
  EXPECT_EQ(pool.AudioFreq(), 0);
  const void* unknownSet = pool.Listeners()[0];
  audio();
  EXPECT_EQ(CountingBridge::Pushed(pool.Detectors()[0]), 0u);

  // A known one: detectors of their own, which hear the audio.
  pool.SetAudioFreq(100600);
  poster.DiscardAll();  // the ended detectors' last event
  void* first = pool.Listeners()[0];
  void* firstDetector = pool.Detectors()[0];
  EXPECT_NE(first, unknownSet);
  audio();
  const uint64_t heard = CountingBridge::Pushed(firstDetector);
  EXPECT_GT(heard, 0u);
  EXPECT_EQ(eventOf(first), (std::pair<int32_t, int32_t>{100600, 0}));

  // Not known again (a tune went out): they hear nothing more, and what they
  // still find is their station's.
  pool.SetAudioFreq(0);
  audio();
  EXPECT_EQ(CountingBridge::Pushed(firstDetector), heard);
  EXPECT_EQ(eventOf(first), (std::pair<int32_t, int32_t>{100600, 0}));
  // The same station after that time: its audio has a gap that no frame
  // can span, so fresh detectors hear it; what the ended ones still raise is
  // the station's.
  poster.DiscardAll();
  pool.SetAudioFreq(100600);
  {
    auto q = poster.Take();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].slot->Freq, 100600);
    q[0].slot->ReleasePosted();
  }
  ASSERT_EQ(CountingBridge::listenersEnded.back(), first);
  first = pool.Listeners()[0];
  EXPECT_NE(CountingBridge::listenersEnded.back(), first);
  audio();
  EXPECT_GT(CountingBridge::Pushed(pool.Detectors()[0]), 0u);
  // Told the same station again without a gap: the same detectors listen on.
  pool.SetAudioFreq(100600);
  EXPECT_EQ(pool.Listeners()[0], first);

  // Another station: fresh detectors. The event the old detector raised
  // while it was ended carries the old station's frequency.
  pool.SetAudioFreq(0);
  poster.DiscardAll();
  pool.SetAudioFreq(98500);
  auto q = poster.Take();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].slot->Freq, 100600);
  EXPECT_EQ(q[0].slot->ListenerIndex, -1);
  q[0].slot->ReleasePosted();
  ASSERT_EQ(CountingBridge::listenersEnded.back(), first);
  void* second = pool.Listeners()[0];
  EXPECT_NE(second, first);
  EXPECT_EQ(eventOf(second), (std::pair<int32_t, int32_t>{98500, 0}));
  // Settings applied: the new detectors hear the same station.
  pool.SetupDetectors(&DefaultDetectorEntries());
  poster.DiscardAll();
  EXPECT_EQ(eventOf(pool.Listeners()[0]).first, 98500);
  // A listener the pool does not know: no frequency.
  EXPECT_EQ(eventOf(nullptr).first, 0);
  CountingBridge::pool = nullptr;
}

// The kit's capture hook behind the bridge's init and push: the one
// detection object the pool makes records every buffer pushed to it.
struct CaptureKit {
  static inline wmkit::ACRDetection* kit = nullptr;
  static inline std::string path;
  static const char* Init(void*, const void* cfg, const char** result, const char** error) {
    kit = CreateACRDetection(*static_cast<const wmkit::ACRDetection::WatermarkDetectorConfiguration*>(cfg),
                             result);
    if (kit) wmkit::test::StartCapture(kit, path.c_str());
    if (error) *error = "";
    return "";
  }
  static bool Push(void*, const int16_t* s, int32_t n) { return kit && kit->pushAudio(s, n); }
  static void Delete(void* h) {
    if (kit) {
      wmkit::test::StopCapture(kit);
      wmkit::ACRDetectionFactory::Destroy(kit);
    }
    DeleteDetectorA(h);
  }
  static TWmBridgeCalls Calls() {
    TWmBridgeCalls c = BridgeExports();
    c.InitDetector = Init;
    c.PushAudio = Push;
    c.DeleteDetector = Delete;
    return c;
  }
};

std::string Shell(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen((cmd + " 2>&1").c_str(), "r")) {
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

double StatOf(const std::string& stat, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(stat, m, std::regex(name + ":\\s+(-?[0-9.]+)"))) return NAN;
  return std::stod(m[1]);
}

TEST(ACRDPoolAudio, PushesSixteenBitStereoAtFortyEightKilohertz) {
  if (std::string(ZK_SOX).empty() || std::string(ZK_SOXI).empty()) GTEST_SKIP() << "sox is not installed";
  test::TempDir dir;
  const struct {
    double amplitude;
    bool clamped;
  } cases[] = {{0.5, false}, {1.5, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amplitude);
    CaptureKit::path = (dir.path() / ("pushed_" + std::to_string(int(c.amplitude * 10)) + ".wav")).string();
    const TWmBridgeCalls calls = CaptureKit::Calls();
    {
      SlotPoster poster;
      TACRDPool pool(poster, 1, systemClock(), calls);
      pool.SetupDetectors(&DefaultDetectorEntries());
      pool.SetAudioFreq(98500);
      ASSERT_NE(CaptureKit::kit, nullptr);
      int64_t frame = 0;
      for (int i = 0; i < 200; ++i) {  // 2 s
        const auto p = SinePacket(c.amplitude, frame);
        pool.WriteData(p.data(), int32_t(p.size() * sizeof(float)));
      }
    }  // the pool ends its detector: the capture is complete
    const std::string file = CaptureKit::path;
    EXPECT_EQ(Shell(std::string(ZK_SOXI) + " -r '" + file + "'"), "48000\n");
    EXPECT_EQ(Shell(std::string(ZK_SOXI) + " -c '" + file + "'"), "2\n");
    EXPECT_EQ(Shell(std::string(ZK_SOXI) + " -b '" + file + "'"), "16\n");
    const double seconds = std::stod(Shell(std::string(ZK_SOXI) + " -D '" + file + "'"));
    EXPECT_NEAR(seconds, 2.0, 0.020);
    if (!c.clamped) {
      for (const char* channel : {"1", "2"}) {
        // One channel at a time: sox estimates the frequency of one.
        const std::string stat = Shell(std::string(ZK_SOX) + " '" + file + "' -n remix " + channel + " stat");
        EXPECT_NEAR(StatOf(stat, "RMS\\s+amplitude"), 0.5 / std::sqrt(2.0), 0.00354) << stat;
        EXPECT_NEAR(StatOf(stat, "Rough\\s+frequency"), 1000.0, 10.0) << stat;
      }
    } else {
      std::ifstream in(file, std::ios::binary);
      const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
      const test::WavContent w = test::readWav16(bytes);
      int top = 0, bottom = 0;
      for (int16_t s : w.samples) {
        top += s == 32767;
        bottom += s == -32768;
      }
      // A third of every period lies beyond full scale, on both sides.
      EXPECT_GT(top, int(w.samples.size() / 8));
      EXPECT_GT(bottom, int(w.samples.size() / 8));
    }
  }
}

TEST(ACRDPoolSetup, ManySetUpsWhileTheKitDelivers) {
  SlotPoster poster;
  TACRDPool pool(poster, 1);
  const std::vector<TACRDDetectorEntry> entries{{"a", 0.75, 5.0}, {"b", 0.75, 5.0}};
  pool.SetupDetectors(&entries);
  pool.SetAudioFreq(98500);
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> handled{0};
  std::thread audio([&] {
    int64_t frame = 0;
    while (!stop) {
      const auto p = SinePacket(0.5, frame);
      pool.WriteData(p.data(), int32_t(p.size() * sizeof(float)));
    }
  });
  std::thread receiver([&] {
    while (!stop) {
      for (auto& p : poster.Take()) {
        handled += p.slot->DataSize > 0;
        p.slot->ReleasePosted();
      }
      std::this_thread::yield();
    }
  });
  // Events as the kit's threads raise them, from listeners current and gone.
  std::thread events([&] {
    wmkit::ACRDetectionResult r{};
    r.type = wmkit::kResultNotMarked;
    r.technology = "ZKMark";
    for (size_t i = 0; !stop; ++i) {
      const auto listeners = pool.Listeners();
      pool.OnEvent(listeners.empty() ? nullptr : listeners[i % listeners.size()], 1, &r);
      pool.OnEvent(nullptr, 4, "sync lost");
    }
  });
  // Two hundred set-ups cross every point of the events and the audio many
  // times over: with a guard of the pool taken away (the old detectors
  // deleted while still listed for the audio, a listener looked up or audio
  // pushed outside the lock) the thread sanitizer stops the run within its
  // first seconds. More only lengthen it (a thousand take six times as long
  // there, where the three busy threads share two cores with this one).
  // The station changes between them as often: each new one sets the
  // detectors up afresh, and events of the detached ones still find theirs.
  const int32_t freqs[] = {98500, 0, 100600, 100600};
  for (int i = 0; i < 200; ++i) {
    pool.SetupDetectors(&entries);
    pool.SetAudioFreq(freqs[i % 4]);
  }
  stop = true;
  audio.join();
  events.join();
  receiver.join();
  poster.DiscardAll();
  EXPECT_GT(handled.load(), 0u);
  EXPECT_LE(pool.Stats().slotCount, kACRDMaxSlots);
  EXPECT_EQ(pool.Detectors().size(), 2u);
}

}  // namespace
}  // namespace zk::watermark
