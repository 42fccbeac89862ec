/*
 * Exercises the audio player TDSRawAudioB and its byte-rate meter TMeasurePacket on null and WAV
 * outputs driven by a ManualClock. Most tests build the player without its thread (third
 * constructor argument false, as in ManualPlayer) and call RunPass themselves, moving the clock
 * between writes; the rest start the thread and use settle to wait for its pass after each clock
 * step. Input is interleaved stereo float32 from Tone, handed over by write. Results are read back
 * through byte counters, chunk counts, queue depth, reset codes from DoOutputRes, status texts,
 * and WAV files captured by the output.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/endian.h"
#include "dsp/audio_player.h"
#include "platform/audio/audio_output.h"
#include "support/wav_reader.h"
#include "support/temp_dir.h"

using namespace zk;
using namespace zk::audio;

namespace {

// With 1625 frames per block, each block holds 10 ms of input at this rate.
constexpr uint32_t kEngineRate = 162500;
constexpr int kBlockFrames = 1625;

// Null outputs on the test's clock; caps as the device-rate examples use them.
AudioDevicesResult nullDevices(Clock& clock, int n, double driftPpm = 0.0, AudioCaps caps = AudioCaps{100, 200000}) {
  AudioDevicesResult r;
  r.devices = std::make_unique<AudioDeviceList>();
  // Every device gets the name "null i" and the id i, and shares the test's clock, drift and caps.
  for (int i = 0; i < n; ++i)
    r.devices->add(std::make_unique<NullAudioOutput>("null " + std::to_string(i), std::to_string(i), clock, driftPpm, caps));
  return r;
}

// Interleaved stereo float32: a sine (continuing its phase) or a constant.
struct Tone {
  // phase is kept between calls, so consecutive blocks join without a jump in the waveform.
  double freq, amp, fs;
  double phase = 0;
  std::vector<float> block(int frames) {
    std::vector<float> v(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
      const auto s = static_cast<float>(amp * std::sin(phase));
      v[2 * i] = v[2 * i + 1] = s;
      // Per-frame step 2π·freq/fs; for example 1000 Hz at 162500 Hz is about 0.0387 rad.
      phase += 2 * M_PI * freq / fs;
    }
    // Wrapping to one turn keeps phase small, so sin keeps its precision over long runs.
    phase = std::fmod(phase, 2 * M_PI);
    return v;
  }
};

void write(TDSRawAudioB& p, const std::vector<float>& b) {
  // The size is in bytes: 1625 stereo frames are 1625 × 2 × 4 = 13000 bytes.
  p.WriteData(b.data(), static_cast<int32_t>(b.size() * sizeof(float)), true);
}

// Waits (real time) until the player's thread has finished its pass for the
// current virtual time and sleeps towards a later one. The limit only turns a
// hang into a failure; a loaded sanitizer run can be slow, so it is generous.
void settle(const TDSRawAudioB& p, const ManualClock& clock) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // Requiring at least one pass stops a settled() that is true before the thread ever ran from
  // ending the wait.
  while (p.passCount() == 0 || !p.settled()) {
    ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the player's thread did not run";
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

std::vector<uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  // Reads the whole file; a file that cannot be opened yields an empty vector.
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), {});
}

// A player on null devices without its thread: the test runs the passes.
struct ManualPlayer {
  ManualClock clock;
  TDSRawAudioB player;
  explicit ManualPlayer(int devices = 1, uint32_t rate = 48000)
      : player(clock, nullDevices(clock, devices), false) {
    player.setInSampleRate(kEngineRate);
    player.setOutSampleRate(rate);
  }
  // The cast holds because nullDevices only adds NullAudioOutput devices.
  NullAudioOutput& device(int i) { return static_cast<NullAudioOutput&>(player.GetDevice(i)->output()); }
};

// ---------------------------------------------------------------- the meter

TEST(TMeasurePacket, RateStartsAfter100msFlagsItsFirstUpdateAndConverges) {
  TMeasurePacket m;
  m.Clear();
  // The two adds are exactly 100 ms apart, which is not yet enough for a rate.
  m.Add(1000, 0);
  m.Add(1000, 100);
  EXPECT_EQ(m.Rate, 0.0);  // within the first 100 ms: no rate
  EXPECT_FALSE(m.kovf);
  m.Add(1000, 110);
  EXPECT_GT(m.Rate, 0.0);
  EXPECT_TRUE(m.kovf);     // first update after the clear
  // k is 0.8 after Clear, 0.81 on the first update and reaches 0.99 after many updates.
  EXPECT_DOUBLE_EQ(m.k, 0.81);
  for (int64_t t = 120; t <= 10000; t += 10) {
    m.Add(1000, t);
    ASSERT_FALSE(m.kovf) << t;
  }
  // 1000 bytes every 10 ms gives 100, so Rate is in bytes per millisecond.
  EXPECT_NEAR(m.Rate, 100.0, 1.0);  // 1000 bytes per 10 ms
  EXPECT_DOUBLE_EQ(m.k, 0.99);
  m.Clear();
  EXPECT_EQ(m.ByteCount, 0);
  EXPECT_EQ(m.Rate, 0.0);
  EXPECT_DOUBLE_EQ(m.k, 0.8);
}

// ------------------------------------------------------------- input gating

TEST(TDSRawAudioB, BlocksWithin3000msOfTheMuteStartAreDroppedUnmetered) {
  ManualPlayer t;
  t.player.setDeviceNumber(0);
  t.player.setActive(true);
  Tone tone{1000, 0.5, kEngineRate};
  // The mute starts at 5000 ms rather than at time zero.
  t.clock.advanceMs(5000);
  t.player.muteNow();
  // 300 blocks at 10 ms steps arrive from 0 to 2990 ms after the mute; all of them are dropped.
  for (int ms = 0; ms < 3000; ms += 10) {
    write(t.player, tone.block(kBlockFrames));
    t.clock.advanceMs(10);
  }
  EXPECT_EQ(t.player.BytesIn().ByteCount, 0);
  EXPECT_EQ(t.player.GetBufferSize(TDSRawAudioB::kQueued), 0u);
  write(t.player, tone.block(kBlockFrames));  // exactly 3000 ms after: played
  // One block: 1625 frames × 2 channels × 4 bytes = 13000 bytes.
  EXPECT_EQ(t.player.BytesIn().ByteCount, kBlockFrames * 8);
  EXPECT_GT(t.player.GetBufferSize(TDSRawAudioB::kQueued), 0u);
}

TEST(TDSRawAudioB, BlocksWithoutAWholeFrameAreSkipped) {
  ManualPlayer t;
  t.player.setDeviceNumber(0);
  t.player.setActive(true);
  const float samples[2] = {0.5f, 0.5f};
  struct Case {
    const void* data;
    int32_t size;
  };
  // Zero bytes, 4 bytes (half a stereo frame), a negative size and a null pointer must each be
  // ignored without being counted.
  for (const Case c : {Case{samples, 0}, Case{samples, 4}, Case{samples, -8}, Case{nullptr, 8}}) {
    t.player.WriteData(c.data, c.size, true);
    EXPECT_EQ(t.player.BytesIn().ByteCount, 0) << c.size;
    EXPECT_EQ(t.player.GetBufferSize(TDSRawAudioB::kQueued), 0u) << c.size;
  }
}

TEST(TDSRawAudioB, WithoutADeviceBlocksAreDroppedAndTheThreadSleeps200ms) {
  ManualClock clock;
  // The two-argument constructor starts the player's thread.
  TDSRawAudioB p(clock, nullDevices(clock, 1));
  p.setInSampleRate(kEngineRate);
  p.setOutSampleRate(48000);
  p.setActive(true);  // active, but no device chosen
  EXPECT_EQ(p.DeviceNumber(), -1);
  Tone tone{1000, 0.5, kEngineRate};
  write(p, tone.block(kBlockFrames));
  EXPECT_EQ(p.BytesIn().ByteCount, 0);
  // Ten chunks exist even though nothing was queued.
  EXPECT_EQ(p.BufferCount(), 10u);

  settle(p, clock);
  EXPECT_EQ(p.nextWakeMs() - clock.nowMs(), 200);
  const uint64_t passes = p.passCount();
  // After 199 ms plus 20 ms of real time for the thread to react, no pass may have run; the last
  // millisecond must trigger exactly one.
  clock.advanceMs(199);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(p.passCount(), passes);  // still asleep
  clock.advanceMs(1);
  settle(p, clock);
  EXPECT_EQ(p.passCount(), passes + 1);
  EXPECT_EQ(p.nextWakeMs() - clock.nowMs(), 200);
  EXPECT_EQ(p.DoOutputRes(), 0);

  // The thread carries its name.
  bool named = false;
  // Reads the name of every thread of the process from /proc (Linux only).
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(e.path() / "comm");
    std::string name;
    std::getline(comm, name);
    named = named || name == "DSRawAudio";
  }
  EXPECT_TRUE(named);
}

// ---------------------------------------------------- starting and the rate

struct RateCase {
  uint32_t asked;
  uint32_t used;
};

class PlayerRates : public ::testing::TestWithParam<RateCase> {};

// The asked output rate is clamped to the caps {100, 200000}; asking 0 yields the maximum, 200000.
TEST_P(PlayerRates, DeviceRateIsClampedAndTheRatioStartsAtDeviceRateOverInputRate) {
  ManualPlayer t(1, GetParam().asked);
  t.player.setDeviceNumber(0);
  t.player.setActive(true);
  ASSERT_TRUE(t.player.Active());
  EXPECT_EQ(t.player.GetDevice(0)->SampleRate(), GetParam().used);
  Tone tone{1000, 0.5, kEngineRate};
  write(t.player, tone.block(kBlockFrames));
  // Stretch and ReadRate stay 0 until a pass has run.
  EXPECT_EQ(t.player.Stretch(), 0.0f);
  // For example 48000 / 162500 ≈ 0.2954.
  EXPECT_DOUBLE_EQ(t.player.StretchSR(), static_cast<double>(GetParam().used) / kEngineRate);
  EXPECT_EQ(t.player.ReadRate(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerRates,
                         ::testing::Values(RateCase{32000, 32000}, RateCase{48000, 48000}, RateCase{0, 200000}));

TEST(TDSRawAudioB, RatioIsClampedToTheConverterRange) {
  struct Case {
    uint32_t inRate;
    double ratio;
    bool outputSoon;  // at 1/256 the converter's filter spans many blocks
  };
  constexpr int kFrames = 160;  // short blocks: 256 x up-sampling is costly
  // inRate 1 gives 48000 / 1, clamped to 256; inRate 0 takes 160 frames per 10 ms = 16000 Hz, so
  // 48000 / 16000 = 3; inRate 1e8 gives 0.00048, clamped up to 1/256.
  for (const Case c : {Case{1, 256.0, true}, Case{0, 48000.0 / (kFrames * 100), true},
                       Case{100000000, 1.0 / 256, false}}) {
    ManualPlayer t;
    t.player.setDeviceNumber(0);
    t.player.setActive(true);
    t.player.setInSampleRate(c.inRate);  // 0: taken from the block, 10 ms long
    Tone tone{1000, 0.5, kEngineRate};
    write(t.player, tone.block(kFrames));
    EXPECT_DOUBLE_EQ(t.player.StretchSR(), c.ratio) << c.inRate;
    EXPECT_EQ(t.player.BytesIn().ByteCount, kFrames * 8);  // taken, not refused
    if (c.outputSoon) {
      // The converter fills its filter first: output follows within a few blocks.
      for (int b = 0; b < 4 && t.player.GetBufferSize(TDSRawAudioB::kQueued) == 0; ++b)
        write(t.player, tone.block(kFrames));
      EXPECT_GT(t.player.GetBufferSize(TDSRawAudioB::kQueued), 0u) << c.inRate;
    }
  }
}

TEST(TDSRawAudioB, ResetCodeIsReportedByTheNextTickAfterAFailedStart) {
  ManualClock clock;
  auto devs = nullDevices(clock, 1);
  // The directory does not exist, so this WAV output cannot open its file.
  const auto badPath = std::filesystem::temp_directory_path() / "zk_no_such_dir" / "x.wav";
  devs.devices->add(std::make_unique<WavAudioOutput>(badPath.string(), clock));
  TDSRawAudioB p(clock, std::move(devs), false);
  p.setInSampleRate(kEngineRate);
  p.setOutSampleRate(48000);
  // Index 1 is the WAV output, added after null device 0.
  p.setDeviceNumber(1);
  p.setActive(true);
  EXPECT_FALSE(p.Active());
  const auto texts = p.takeStatusTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("could not be opened"), std::string::npos);
  // RunPass returns the sleep in ms before the next pass.
  EXPECT_EQ(p.RunPass(), 200);  // inactive: no tick, the long sleep
  EXPECT_EQ(p.DoOutputRes(), 0);

  p.setDeviceNumber(0);
  p.setActive(true);
  ASSERT_TRUE(p.Active());
  const int32_t res = p.RunPass();
  EXPECT_LT(res, 200);
  // Bit 64 flags a reset and bits 8–15 carry its code: start is code 2, so 64 + 2·256 = 576.
  EXPECT_EQ(p.DoOutputRes() & 0xFF40, 64 + (2 << 8));
  p.RunPass();
  // The next pass clears the flag, so each code is read once.
  EXPECT_EQ(p.DoOutputRes() & 0xFF40, 0);  // delivered once
}

TEST(TDSRawAudioB, StartDeviceChangeAndRateChangeReportTheirResetCodes) {
  struct Case {
    const char* what;
    int code;
  };
  // Codes expected per cause: start 2, device change 3, rate change 4, stop then start 2 again.
  for (const Case c : {Case{"start", 2}, Case{"device", 3}, Case{"rate", 4}, Case{"stop and start", 2}}) {
    ManualPlayer t(2);
    t.player.setDeviceNumber(0);
    t.player.setActive(true);
    const std::string what = c.what;
    if (what == "device") {
      // This pass consumes the start code, so the pass after the change reports the change's own
      // code.
      t.player.RunPass();
      t.player.setDeviceNumber(1);
      EXPECT_FALSE(t.player.GetDevice(0)->Prepared());
      EXPECT_TRUE(t.player.GetDevice(1)->Prepared());
    } else if (what == "rate") {
      t.player.RunPass();
      t.player.setOutSampleRate(44100);
      EXPECT_EQ(t.player.GetDevice(0)->SampleRate(), 44100u);
    } else if (what == "stop and start") {
      t.player.setActive(false);
      EXPECT_FALSE(t.player.GetDevice(0)->Prepared());
      t.player.setActive(true);
    }
    t.player.RunPass();
    EXPECT_EQ(t.player.DoOutputRes() & 0xFF40, 64 + (c.code << 8)) << what;
  }
}

// ---------------------------------------------------------------- the chunks

TEST(TDSRawAudioB, IdleChunksBeyondTenAreTrimmedQueuedOnesAreKept) {
  for (const bool consumed : {true, false}) {
    ManualPlayer t;
    t.player.setDeviceNumber(0);
    t.player.setActive(true);
    Tone tone{1000, 0.5, kEngineRate};
    // 20 blocks: 200 ms, above the depth the first tick waits for.
    for (int i = 0; i < 20; ++i) write(t.player, tone.block(kBlockFrames));
    // 20 blocks must have needed at least 12 chunks, above the 10 that may stay.
    ASSERT_GE(t.player.BufferCount(), 12u);
    const uint32_t chunks = t.player.BufferCount();
    if (consumed) {
      t.player.RunPass();  // the device takes everything: all chunks free again
      ASSERT_EQ(t.player.GetBufferSize(TDSRawAudioB::kQueued), 0u);
      ASSERT_EQ(t.player.BufferCount(), chunks);
    }
    // Waiting longer than SleepLatency makes the next write trim: down to ten chunks when all are
    // free, while chunks still holding audio are kept and one more is added.
    t.clock.advanceMs(t.player.SleepLatency() + 1);
    write(t.player, tone.block(kBlockFrames));
    if (consumed)
      EXPECT_EQ(t.player.BufferCount(), 10u);
    else
      EXPECT_EQ(t.player.BufferCount(), chunks + 1);
  }
}

TEST(TDSRawAudioB, BeyondOneSecondTheOldestQueuedAudioIsDropped) {
  const zk::test::TempDir dir;
  const auto path = dir.path() / "drop.wav";
  {
    ManualClock clock;
    AudioDevicesResult devs;
    devs.devices = std::make_unique<AudioDeviceList>();
    devs.devices->add(std::make_unique<WavAudioOutput>(path.string(), clock));
    TDSRawAudioB p(clock, std::move(devs), false);
    p.setInSampleRate(kEngineRate);
    p.setOutSampleRate(48000);
    p.setDeviceNumber(0);
    p.setActive(true);
    // Block i holds the constant (i + 1) / 1000 and nothing is played: the
    // queue grows past 1 s.
    for (int i = 0; i < 150; ++i) {
      // Each block is a constant, so any sample in the capture tells which block it came from.
      std::vector<float> b(kBlockFrames * 2, static_cast<float>(i + 1) / 1000.0f);
      write(p, b);
      // The queue never exceeds 48000 × 4 bytes, one second of 4-byte frames at 48 kHz, although
      // 150 blocks are 1.5 s.
      ASSERT_LE(p.QueueDepthBytes(), 48000u * 4) << i;
    }
    EXPECT_GT(p.DroppedBytes(), 0u);
    p.RunPass();  // the device gets the oldest audio that was kept
  }
  const auto bytes = readFile(path);
  ASSERT_GT(bytes.size(), 44u + 4);
  // Byte 44 is the first sample after the 44-byte WAV header; block 99 holds 0.1 → 3276.8 →
  // /32.768 → 100.
  const double first = readLE<int16_t>(&bytes[44]) / 32.768;  // the block number + 1 it came from
  EXPECT_GT(first, 80.0);   // the first second is gone...
  EXPECT_LT(first, 110.0);  // ...and what was kept starts at the target depth behind the newest
  std::filesystem::remove(path);
}

// ------------------------------------------------------------------- devices

TEST(TDSRawAudioB, AMissingDeviceFallsBackToTheDefaultAndIsReportedOnce) {
  ManualPlayer t(2);
  // Only devices 0 and 1 exist, so 5 falls back to 0 with one status text naming 5.
  t.player.setDeviceNumber(5);
  EXPECT_EQ(t.player.DeviceNumber(), 0);
  auto texts = t.player.takeStatusTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("5"), std::string::npos);
  t.player.setDeviceNumber(5);
  // Asking for the same missing device again adds no second text.
  EXPECT_TRUE(t.player.takeStatusTexts().empty());

  t.player.setActive(true);
  EXPECT_TRUE(t.player.GetDevice(0)->Prepared());
  t.player.setDeviceNumber(1);
  EXPECT_EQ(t.player.DeviceNumber(), 1);
  EXPECT_FALSE(t.player.GetDevice(0)->Prepared());
  EXPECT_TRUE(t.player.GetDevice(1)->Prepared());
  EXPECT_TRUE(t.player.takeStatusTexts().empty());

  // -1 closes every device; GetDevice returns nullptr outside the list.
  t.player.setDeviceNumber(-1);  // no device: nothing open, blocks dropped
  EXPECT_EQ(t.player.DeviceNumber(), -1);
  EXPECT_FALSE(t.player.GetDevice(1)->Prepared());
  EXPECT_EQ(t.player.GetDevice(7), nullptr);
}

TEST(TDSRawAudioB, BackendFallbackIsReportedOnce) {
  ManualClock clock;
  auto devs = nullDevices(clock, 1);
  devs.fallbackMessage = "No sound device could be opened: audio is not played (null output)";
  TDSRawAudioB p(clock, std::move(devs), false);
  const auto texts = p.takeStatusTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "No sound device could be opened: audio is not played (null output)");
  EXPECT_TRUE(p.takeStatusTexts().empty());
  // The fallback message leaves the device list as given.
  EXPECT_EQ(p.DeviceCount(), 1);
}

TEST(TDSRawAudioB, VolumeFollowsToTheDevice) {
  ManualPlayer t(2);
  // The volume is set before any device is chosen and is still applied when one is started and
  // after a switch.
  t.player.setVolume(-600);
  t.player.setDeviceNumber(0);
  t.player.setActive(true);
  EXPECT_EQ(t.player.GetDevice(0)->Volume(), -600);
  t.player.setDeviceNumber(1);
  EXPECT_EQ(t.player.GetDevice(1)->Volume(), -600);
  EXPECT_EQ(t.player.GetDevice(0)->Volume(), 0);  // no stream: reads 0
}

// ------------------------------------------------------------- rate control

// Receiver and sound card on clocks that disagree: blocks arrive every 10 ms
// of the receiver's clock, the null device plays by its own. 4 kHz in and out
// keeps 10 minutes of the best sinc converter quick; the control works in ms.
class PlayerDrift : public ::testing::TestWithParam<std::pair<double, double>> {};

TEST_P(PlayerDrift, DepthStaysNearTheTargetWithoutUnderrunOrDrops) {
  const double sourcePpm = GetParam().first;
  const double devicePpm = GetParam().second;
  constexpr uint32_t kRate = 4000;
  ManualClock clock;
  // Caps with a minimum of 1000 Hz let the 4000 Hz rate through unclamped.
  TDSRawAudioB p(clock, nullDevices(clock, 1, devicePpm, AudioCaps{1000, 192000}), false);
  p.setInSampleRate(kRate);
  p.setOutSampleRate(kRate);
  p.setDeviceNumber(0);
  p.setActive(true);
  auto& dev = static_cast<NullAudioOutput&>(p.GetDevice(0)->output());
  Tone tone{440, 0.5, kRate};
  const auto block = tone.block(kRate / 100);

  // 10 minutes of signal: the first minute is warm-up and is not checked; the mean depth comes
  // from the last minute.
  constexpr int64_t kEndUs = 600'000'000, kWarmUs = 60'000'000, kLastMinuteUs = 540'000'000;
  // 4000 frames/s × 4 bytes / 1000 = 16 bytes per ms.
  const double bytesPerMs = kRate * 4 / 1000.0;
  double nextBlock = 0;
  int64_t nextPass = 0;
  uint64_t underrunAtWarm = 0, droppedAtWarm = 0;
  bool warm = false;
  uint32_t maxDepth = 0;
  double lastMinuteSum = 0;
  int lastMinuteCount = 0;
  for (;;) {
    const auto blockAt = static_cast<int64_t>(std::llround(nextBlock));
    // Event loop: jump the clock to whichever comes first, the next block or the next pass; a tie
    // goes to the block.
    const int64_t t = std::min(blockAt, nextPass);
    if (t > kEndUs) break;
    clock.advanceUs(t - clock.nowUs());
    if (!warm && t >= kWarmUs) {
      warm = true;
      underrunAtWarm = dev.underrunBytes();
      droppedAtWarm = p.DroppedBytes();
    }
    if (blockAt <= nextPass) {
      write(p, block);
      // A source at +200 ppm sends a block every 10000 / 1.0002 ≈ 9998 µs.
      nextBlock += 10000.0 / (1.0 + sourcePpm * 1e-6);
      if (warm) {
        const uint32_t depth = p.QueueDepthBytes();
        maxDepth = std::max(maxDepth, depth);
        if (t >= kLastMinuteUs) {
          lastMinuteSum += depth;
          ++lastMinuteCount;
        }
      }
    } else {
      // RunPass returns ms until the next pass, converted here to µs.
      nextPass += static_cast<int64_t>(p.RunPass()) * 1000;
    }
  }
  ASSERT_TRUE(warm);
  // After warm-up the device must never have run short and the player must never have dropped
  // audio.
  EXPECT_EQ(dev.underrunBytes(), underrunAtWarm);
  EXPECT_EQ(p.DroppedBytes(), droppedAtWarm);
  EXPECT_LT(maxDepth / bytesPerMs, 250.0);
  const double meanMs = lastMinuteSum / lastMinuteCount / bytesPerMs;
  // The mean depth must stay within 30 ms of the player's target.
  EXPECT_NEAR(meanMs, TDSRawAudioB::kTargetDepthMs, 30.0);
  // The ratio made up for the drift: receiver fast -> fewer output samples.
  EXPECT_NEAR(p.StretchSR(), (1.0 + devicePpm * 1e-6) / (1.0 + sourcePpm * 1e-6), 150e-6);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerDrift,
                         ::testing::Values(std::make_pair(200.0, 0.0), std::make_pair(-200.0, 0.0)));

// ------------------------------------------------------------ end to end

TEST(TDSRawAudioB, WavCaptureOfA1kHzStreamIsA1kHzTone) {
  const zk::test::TempDir dir;
  const auto path = dir.path() / "tone.wav";
  {
    ManualClock clock;
    AudioDevicesResult devs;
    devs.devices = std::make_unique<AudioDeviceList>();
    devs.devices->add(std::make_unique<WavAudioOutput>(path.string(), clock));
    // With its thread: the test only moves the clock and waits for each pass.
    TDSRawAudioB p(clock, std::move(devs));  // with its thread
    p.setInSampleRate(kEngineRate);
    p.setOutSampleRate(48000);
    p.setDeviceNumber(0);
    p.setActive(true);
    Tone tone{1000, 0.5, kEngineRate};
    for (int i = 0; i < 300; ++i) {  // 3 s
      write(p, tone.block(kBlockFrames));
      clock.advanceMs(10);
      // Waits only when the clock has reached the thread's next wake time.
      if (clock.nowMs() >= p.nextWakeMs()) settle(p, clock);
    }
    p.Terminate();
    p.setActive(false);  // closes the capture
  }
  const test::WavContent w = test::readWav16(readFile(path));
  std::filesystem::remove(path);
  EXPECT_EQ(w.format, 1);
  EXPECT_EQ(w.channels, 2);
  EXPECT_EQ(w.rate, 48000u);
  EXPECT_EQ(w.bits, 16);
  // More than 2 s of stereo samples at 48 kHz.
  ASSERT_GT(w.samples.size(), 48000u * 2 * 2);  // at least 2 s

  // Skip the first 0.5 s; over the next second: frequency from the zero
  // crossings, level from the RMS, channels equal.
  const size_t from = 24000, frames = 48000;
  int crossings = 0;
  double sumSq = 0;
  for (size_t i = from; i < from + frames; ++i) {
    const int l = w.samples[2 * i], r = w.samples[2 * i + 1];
    ASSERT_NEAR(l, r, 1) << i;
    sumSq += double(l) * l;
    if (i > from && (w.samples[2 * (i - 1)] < 0) != (l < 0)) ++crossings;
  }
  // A sine crosses zero twice per cycle, so half the crossings in one second give the frequency.
  EXPECT_NEAR(crossings / 2.0, 1000.0, 3.0);
  const double rms = std::sqrt(sumSq / frames);
  // A sine's RMS is amplitude / √2: 0.5 × 32768 / 1.414 ≈ 11585, within 2 % of full amplitude.
  EXPECT_NEAR(rms, 0.5 * 32768 / std::sqrt(2.0), 0.02 * 0.5 * 32768);
}

// The setters, the feeding thread and the player's thread all at once.
TEST(TDSRawAudioB, SettersFeedingAndThePlayerThreadRunTogether) {
  ManualClock clock;
  TDSRawAudioB p(clock, nullDevices(clock, 2));
  p.setInSampleRate(kEngineRate);
  p.setOutSampleRate(48000);
  p.setDeviceNumber(0);
  p.setActive(true);
  std::atomic<bool> done{false};
  // The feeder writes and reads counters while the main loop calls setters against the running
  // thread.
  std::thread feeder([&] {
    Tone tone{1000, 0.5, kEngineRate};
    for (int i = 0; i < 400; ++i) {
      write(p, tone.block(kBlockFrames));
      (void)p.WriteRate();
      (void)p.GetBufferSize(TDSRawAudioB::kHanded);
      clock.advanceMs(10);
      if (i % 8 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    done = true;
  });
  for (int i = 0; !done; ++i) {
    p.setVolume(-(i % 20) * 100);
    // Every 7th iteration toggles activity, going inactive when i is a multiple of 14.
    if (i % 7 == 0) p.setActive(i % 14 != 0);
    if (i % 11 == 0) p.setDeviceNumber(i % 22 == 0 ? 1 : 0);
    if (i % 13 == 0) p.setOutSampleRate(i % 26 == 0 ? 44100 : 48000);
    (void)p.StretchSR();
    (void)p.Stretch();
    (void)p.ReadRate();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  feeder.join();
  // Ends active so that the final checks see a started player.
  p.setActive(true);
  EXPECT_GE(p.BufferCount(), 10u);
  EXPECT_TRUE(p.Active());
  EXPECT_GT(p.passCount(), 0u);
}

}  // namespace
