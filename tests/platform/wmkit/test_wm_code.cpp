// The mark's frame layout and the decoder on its own.
#include <gtest/gtest.h>

#include "core/crc16.h"
#include "platform/wmkit/wm_code.h"
#include "support/wm_audio.h"

namespace zk::wm {
namespace {

// Frame bits are read most-significant first: 32 sync bits, an 8-bit type, a 32-bit value, a
// 16-bit offset and a 16-bit check. For a time stamp, frame 5 carries startSeconds + 5 = 1005 and
// offset -2 as 0xFFFE.
TEST(WmCode, FrameLayoutSyncTypePayloadCheck) {
  CodeParams p;
  p.type = FrameType::TimeStamp;
  p.startSeconds = 1000;
  p.offsetSeconds = -2;
  const FrameBitArray b = FrameBitsFor(p, 5);  // starts at 5.2 s
  auto read = [&](int from, int bits) {
    uint64_t v = 0;
    for (int i = from; i < from + bits; ++i) v = (v << 1) | b[size_t(i)];
    return v;
  };
  EXPECT_EQ(read(0, 32), kSyncWord);
  EXPECT_EQ(read(32, 8), 2u);
  EXPECT_EQ(read(40, 32), 1005u);
  EXPECT_EQ(read(72, 16), 0xFFFEu);
  // The check is a CRC over the seven payload bytes in big-endian order: type 2, then 1005 as
  // 0x000003ED, then 0xFFFE.
  const uint8_t bytes[7] = {2, 0, 0, 0x03, 0xED, 0xFF, 0xFE};
  EXPECT_EQ(read(88, 16), Crc16Ccitt(bytes, 7));
  // A damaged frame carries its check field inverted, so it no longer matches the CRC.
  p.damaged = true;
  EXPECT_EQ(read(88, 16) ^ 0xFFFF, [&] {
    const FrameBitArray d = FrameBitsFor(p, 5);
    uint64_t v = 0;
    for (int i = 88; i < 104; ++i) v = (v << 1) | d[size_t(i)];
    return v;
  }());
}

// The encoder keeps its state between calls. 30000 samples made in one call must equal the same
// samples made in chunks that start at 1 and grow as n × 3 mod 997 + 1. Every sample stays within
// ±1.
TEST(WmCode, EncoderOutputIsTheSameHoweverItIsCut) {
  CodeParams p;
  p.contentId = 99;
  Encoder whole(p, 48000), parts(p, 48000);
  std::vector<double> a(30000), b(30000);
  whole.generate(a.data(), a.size());
  for (size_t at = 0, n = 1; at < b.size(); at += n, n = n * 3 % 997 + 1)
    parts.generate(b.data() + at, std::min(n, b.size() - at));
  EXPECT_EQ(a, b);
  for (double v : a) ASSERT_LE(std::abs(v), 1.0);
}

// The decoder refuses 44100 Hz and a zero second configuration value, and the encoder refuses
// 44110 Hz. Each throws std::invalid_argument.
TEST(WmCode, DecoderRefusesRatesItCannotSplitIntoPhases) {
  EXPECT_THROW(Decoder(DecoderConfig{44100}), std::invalid_argument);
  EXPECT_THROW(Decoder(DecoderConfig{48000, 0.0}), std::invalid_argument);
  EXPECT_THROW(Encoder(CodeParams{}, 44110), std::invalid_argument);
}

// The decoder finds the frame whichever sample the audio starts at, and
// however the audio is cut into blocks.
TEST(WmCode, DecodesAtAnyStartAndBlockSize) {
  // Each start offset within the first second shifts the sample at which a frame begins. Block
  // sizes start at 7 and follow n × 5 mod 3001 + 1.
  for (double from : {0.0013, 0.4567, 0.99}) {
    SCOPED_TRACE(from);
    test::MarkedAudio a;
    a.code.contentId = 31337;
    a.fromSeconds = from;
    a.seconds = 3.2;
    const auto pcm = test::MakeMarkedPcm(a);
    Decoder dec(DecoderConfig{});
    std::vector<Detection> found;
    const size_t frames = pcm.size() / 2;
    for (size_t at = 0, n = 7; at < frames; at += n, n = n * 5 % 3001 + 1)
      dec.process(pcm.data() + 2 * at, std::min(n, frames - at), found);
    // 3.2 s of audio must yield at least two frames, each with 31337 in the high 32 bits of its
    // payload.
    ASSERT_GE(found.size(), 2u);
    for (const auto& d : found) {
      EXPECT_EQ(d.kind, Detection::Kind::Frame);
      EXPECT_EQ(PayloadHigh32(d.payload), 31337u);
    }
  }
}

}  // namespace
}  // namespace zk::wm
