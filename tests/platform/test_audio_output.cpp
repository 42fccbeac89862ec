/*
 * Tests the audio output layer against a clock that moves only when ManualClock::advanceMs is
 * called, so every byte count can be checked exactly. It covers the null device's rate clamping,
 * its ring sizing, its clock-driven draining with underrun counting and drift, the volume
 * conversion in hundredths of a decibel, the WAV capture device's file contents, and backend
 * selection by detection and by environment variable. Each device test first prepares a stream,
 * then calls play, then writes. Time moves only after that. The rate checks show prepare settling
 * on 16-bit stereo whatever format is asked for.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/clock.h"
#include "core/endian.h"
#include "platform/audio/audio_output.h"
#include "support/temp_dir.h"

using namespace zk;
using namespace zk::audio;

namespace {

// One parameter row: the rate passed to prepare and the rate the device must report afterwards.
struct RateCase {
  uint32_t asked;
  uint32_t used;
};

class AudioRateClamp : public ::testing::TestWithParam<RateCase> {};

TEST_P(AudioRateClamp, RateIsClampedToTheDeviceRange) {
  ManualClock clock;
  // AudioCaps gives the device a supported range of 100 to 200000 Hz. The 0 before it is the drift
  // in ppm, the same argument the drift test sets to +200.
  NullAudioOutput dev("n", "", clock, 0, AudioCaps{100, 200000});
  // Asking for 8 bits and 1 channel still succeeds. The checks below show the device uses 16-bit
  // stereo instead.
  ASSERT_EQ(dev.prepare(GetParam().asked, 8, 1), kAudioOk);
  EXPECT_EQ(dev.sampleRate(), GetParam().used);
  EXPECT_EQ(dev.bitsPerSample(), 16u);
  EXPECT_EQ(dev.channels(), 2u);
}

// A zero rate takes the top of the range, 200000. 250000 is cut to 200000, 50 is raised to 100,
// and 32000 lies inside and is kept.
INSTANTIATE_TEST_SUITE_P(Cases, AudioRateClamp,
                         ::testing::Values(RateCase{32000, 32000}, RateCase{0, 200000}, RateCase{250000, 200000},
                                           RateCase{50, 100}));

// The ring holds four latencies of audio. The clock consumes frames at the sample rate, and time
// that passes after the written audio runs out is counted as underrun bytes.
TEST(NullAudioOutput, RingIsFourLatenciesAndDrainsByTheClock) {
  ManualClock clock;
  NullAudioOutput dev("n", "", clock);
  ASSERT_EQ(dev.prepare(48000, 16, 2), kAudioOk);
  EXPECT_EQ(dev.bufferSize(), 76800u);  // 400 ms at 48 kHz, 4-byte frames
  EXPECT_EQ(dev.freeBytes(), 76800u);
  ASSERT_EQ(dev.play(), kAudioOk);

  std::vector<uint8_t> pcm(76800, 1);
  ASSERT_EQ(dev.write(pcm.data(), 76800), kAudioOk);
  EXPECT_EQ(dev.freeBytes(), 0u);
  clock.advanceMs(100);  // 4800 frames played
  // 100 ms at 48 kHz frees 4800 frames of 4 bytes, which is 19200 bytes.
  EXPECT_EQ(dev.freeBytes(), 4800u * 4);
  EXPECT_EQ(dev.underrunBytes(), 0u);

  clock.advanceMs(400);  // 300 ms of audio left, 400 ms elapsed: 100 ms of silence
  // All 19200 written frames are played and 4800 frames of silence follow. The ring is empty again
  // and the 100 ms gap shows as 19200 underrun bytes.
  EXPECT_EQ(dev.freeBytes(), 76800u);
  EXPECT_EQ(dev.underrunBytes(), 4800u * 4);
}

// +200 ppm makes the device consume slightly faster than nominal. freeBytes counts only whole
// frames, so a fraction of a frame stays hidden.
TEST(NullAudioOutput, DriftChangesTheConsumptionRate) {
  ManualClock clock;
  NullAudioOutput fast("n", "", clock, +200.0);
  ASSERT_EQ(fast.prepare(48000, 16, 2), kAudioOk);
  fast.play();
  std::vector<uint8_t> pcm(fast.bufferSize(), 0);
  fast.write(pcm.data(), fast.bufferSize());
  clock.advanceMs(100);
  // 100 ms at 48 kHz + 200 ppm = 4800.96 frames: one frame a second ahead is not yet visible
  EXPECT_EQ(fast.freeBytes(), 4800u * 4);
  clock.advanceMs(200);
  // After 300 ms: 14400 × 1.0002 = 14402.88 frames, floored to 14402 whole frames.
  EXPECT_EQ(fast.freeBytes(), 14402u * 4);
}

TEST(NullAudioOutput, UnplayedBytesAreWhatWasWrittenLessWhatWasPlayed) {
  ManualClock clock;
  NullAudioOutput dev("n", "", clock);
  EXPECT_EQ(dev.unplayedBytes(), 0u);  // no stream
  ASSERT_EQ(dev.prepare(48000, 16, 2), kAudioOk);
  dev.play();
  EXPECT_EQ(dev.unplayedBytes(), 0u);  // the silence of a fresh ring is not audio
  std::vector<uint8_t> pcm(4800 * 4, 0);
  dev.write(pcm.data(), static_cast<uint32_t>(pcm.size()));
  clock.advanceMs(30);
  // 30 ms plays 1440 of the 4800 written frames, leaving 3360. The next line checks that unplayed
  // and free bytes add up to the ring size at this point.
  EXPECT_EQ(dev.unplayedBytes(), 3360u * 4);
  EXPECT_EQ(dev.unplayedBytes() + dev.freeBytes(), dev.bufferSize());
  clock.advanceMs(100);
  // 130 ms have passed, more than the 100 ms that was written, so nothing is left unplayed.
  EXPECT_EQ(dev.unplayedBytes(), 0u);
}

// Before prepare, write fails with kAudioErrNotPrepared and freeBytes is zero, yet play still
// returns kAudioOk. unprepare returns the device to the same no-room state.
TEST(NullAudioOutput, UnpreparedDeviceRefusesWritesAndHasNoRoom) {
  ManualClock clock;
  NullAudioOutput dev("n", "", clock);
  uint8_t b[4] = {};
  EXPECT_EQ(dev.write(b, 4), kAudioErrNotPrepared);
  EXPECT_EQ(dev.freeBytes(), 0u);
  EXPECT_EQ(dev.play(), kAudioOk);
  ASSERT_EQ(dev.prepare(48000, 16, 2), kAudioOk);
  dev.unprepare();
  EXPECT_FALSE(dev.prepared());
  EXPECT_EQ(dev.freeBytes(), 0u);
}

// 0 is unity gain and -10000 gives exactly zero. -600 is -6 dB, a gain of 10^(-6/20) ≈ 0.5012.
TEST(AudioVolume, HundredthsOfADecibel) {
  EXPECT_FLOAT_EQ(volumeToGain(0), 1.0f);
  EXPECT_FLOAT_EQ(volumeToGain(-10000), 0.0f);
  EXPECT_NEAR(volumeToGain(-600), 0.5012f, 1e-4);  // -6 dB
  int16_t s[2] = {10000, -10000};
  applyVolume(s, 2, -2000);                         // -20 dB
  // -2000 is -20 dB, a gain of 0.1, so 10000 becomes 1000 and -10000 becomes -1000.
  EXPECT_EQ(s[0], 1000);
  EXPECT_EQ(s[1], -1000);
}

// The WAV device records what would be played. The -6 dB volume scales the samples, and a gap
// between writes appears in the file as silence.
TEST(WavAudioOutput, CapturesWhatIsPlayedWithUnderrunSilence) {
  const zk::test::TempDir dir;
  const auto path = dir.path() / "capture.wav";
  ManualClock clock;
  {
    WavAudioOutput dev(path.string(), clock);
    ASSERT_EQ(dev.prepare(48000, 16, 2), kAudioOk);
    dev.setVolume(-600);
    dev.play();
    std::vector<int16_t> pcm(4800 * 2);
    // 100 ms of a 1 kHz sine at amplitude 20000, with the same value on both channels.
    for (size_t i = 0; i < 4800; ++i) pcm[2 * i] = pcm[2 * i + 1] = static_cast<int16_t>(20000 * std::sin(2 * M_PI * 1000 * i / 48000.0));
    ASSERT_EQ(dev.write(pcm.data(), static_cast<uint32_t>(pcm.size() * 2)), kAudioOk);
    clock.advanceMs(200);  // 100 ms of audio, 200 ms elapsed: 100 ms silence before the next write
    ASSERT_EQ(dev.write(pcm.data(), static_cast<uint32_t>(pcm.size() * 2)), kAudioOk);
    // The device is unprepared and destroyed inside this block before the file is opened for
    // reading.
    dev.unprepare();
  }
  std::ifstream f(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
  ASSERT_GE(bytes.size(), 44u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  // These are fields of the canonical 44-byte WAV header: channel count at offset 22, sample rate
  // at 24, bits per sample at 34 and data size at 40.
  EXPECT_EQ(readLE<uint16_t>(&bytes[22]), 2);
  EXPECT_EQ(readLE<uint32_t>(&bytes[24]), 48000u);
  EXPECT_EQ(readLE<uint16_t>(&bytes[34]), 16);
  const uint32_t dataBytes = readLE<uint32_t>(&bytes[40]);
  // Three 100 ms blocks of 4800 four-byte frames: the first write, 100 ms of underrun silence,
  // then the second write.
  EXPECT_EQ(dataBytes, 3u * 4800 * 4);
  ASSERT_EQ(bytes.size(), 44u + dataBytes);
  // The first block is scaled by -6 dB, then 100 ms of silence.
  int16_t peak = 0;
  for (size_t i = 0; i < 4800 * 2; ++i) peak = std::max<int16_t>(peak, readLE<int16_t>(&bytes[44 + 2 * i]));
  // 20000 × 0.5012 ≈ 10024. The tolerance of 30 allows for rounding and for the sampled sine
  // missing its exact peak.
  EXPECT_NEAR(peak, 20000 * 0.5012, 30);
  // Sample slots 9600 to 19199 hold frames 4800 to 9599, the second 100 ms, and must all be zero.
  for (size_t i = 4800 * 2; i < 9600 * 2; ++i) ASSERT_EQ(readLE<int16_t>(&bytes[44 + 2 * i]), 0);
  std::filesystem::remove(path);
}

// The outcome depends on the machine. Where ALSA is available, Auto picks it with no message;
// otherwise Auto falls back to the null output and explains why. Either way at least one device
// exists, and asking for the index one past the end yields null.
TEST(AudioBackends, NoSoundCardFallsBackToTheNullOutputWithAMessage) {
  const auto r = createAudioDevices(AudioBackendChoice{AudioBackend::Auto, {}});
  ASSERT_TRUE(r.devices);
  ASSERT_GE(r.devices->count(), 1);
  EXPECT_NE(r.devices->device(0), nullptr);
  EXPECT_EQ(r.devices->device(r.devices->count()), nullptr);
  if (alsaAvailable()) {
    EXPECT_EQ(r.backend, AudioBackend::Alsa);
    EXPECT_TRUE(r.fallbackMessage.empty());
  } else {
    EXPECT_EQ(r.backend, AudioBackend::Null);
    EXPECT_FALSE(r.fallbackMessage.empty());
  }
}

TEST(AudioBackends, EnvironmentChoosesTheBackend) {
  // "wav:" followed by a path selects the WAV backend with that path. A bare "wav:" with no path
  // is not accepted and gives Auto.
  setenv("ZK_AUDIO_BACKEND", "wav:/tmp/x.wav", 1);
  auto c = audioBackendFromEnvironment();
  EXPECT_EQ(c.backend, AudioBackend::Wav);
  EXPECT_EQ(c.wavPath, "/tmp/x.wav");
  setenv("ZK_AUDIO_BACKEND", "null", 1);
  EXPECT_EQ(audioBackendFromEnvironment().backend, AudioBackend::Null);
  setenv("ZK_AUDIO_BACKEND", "alsa", 1);
  EXPECT_EQ(audioBackendFromEnvironment().backend, AudioBackend::Alsa);
  setenv("ZK_AUDIO_BACKEND", "wav:", 1);
  EXPECT_EQ(audioBackendFromEnvironment().backend, AudioBackend::Auto);
  // Leaves the variable set to the null backend for the rest of the process.
  setenv("ZK_AUDIO_BACKEND", "null", 1);
}

}  // namespace
