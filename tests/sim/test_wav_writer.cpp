/*
 * Each writer is exercised by writing samples into a scratch folder under the build tree, closing
 * it in its own scope, then reading the whole file back and checking bytes at fixed offsets. For
 * WAV output the checks cover the RIFF size, the fmt fields derived from channel count and bit
 * depth, a data chunk that ends the file, and for float a fact chunk holding the frame count.
 * Writing a sample type that differs from the file's format must throw. The raw writer is checked
 * for its packet layout, and both writers must throw on a path that cannot be opened.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/endian.h"
#include "core/files.h"
#include "sim/wav_writer.h"
#include "support/wav_reader.h"

namespace zk::sim {
namespace {

// The folder is created on every call, so each test can run alone on a fresh build tree.
std::string tempPath(const std::string& name) {
  const auto dir = std::filesystem::path(ZK_BINARY_DIR) / "test_tmp" / "sim";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

TEST(WavWriter, HeadersAndSamplesOfEachFormat) {
  struct Case {
    WavFormat format;
    uint16_t channels;
    uint16_t tag;
    uint16_t bits;
  };
  const Case cases[] = {{WavFormat::Int16, 2, 1, 16}, {WavFormat::Int32, 1, 1, 32}, {WavFormat::Float32, 1, 3, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.format));
    const std::string path = tempPath("w" + std::to_string(int(c.format)) + ".wav");
    const size_t frames = 5;
    {
      WavWriter w(path, c.channels, 192000, c.format);
      if (c.format == WavFormat::Int16) {
        const int16_t i[5] = {1, -2, 3, -32768, 32767}, q[5] = {10, 20, 30, 40, 50};
        w.writeIQ(i, q, 3);
        w.writeIQ(i + 3, q + 3, 2);
      } else if (c.format == WavFormat::Int32) {
        const int32_t x[5] = {1, -1, INT32_MIN, INT32_MAX, 7};
        w.write(x, frames);
      } else {
        const float x[5] = {0.5f, -0.25f, 1.0f, -1.0f, 0.125f};
        w.write(x, frames);
      }
      // A sample type other than the file's is refused.
      if (c.format == WavFormat::Int16)
        EXPECT_THROW(w.write(static_cast<const float*>(nullptr), 0), std::invalid_argument);
      else
        EXPECT_THROW(w.write(static_cast<const int16_t*>(nullptr), 0), std::invalid_argument);
      w.close();
    }
    const auto b = ReadWholeFile(path, 64u << 20);
    ASSERT_GE(b.size(), 44u);
    EXPECT_TRUE(std::equal(b.begin(), b.begin() + 4, "RIFF"));
    // The RIFF size field counts everything after its own 8-byte header.
    EXPECT_EQ(readLE<uint32_t>(&b[4]), b.size() - 8);
    EXPECT_TRUE(std::equal(b.begin() + 8, b.begin() + 12, "WAVE"));
    const auto [fmt, fmtSize] = zk::test::findWavChunk(b, "fmt ");
    ASSERT_NE(fmt, 0u);
    EXPECT_EQ(readLE<uint16_t>(&b[fmt]), c.tag);
    EXPECT_EQ(readLE<uint16_t>(&b[fmt + 2]), c.channels);
    EXPECT_EQ(readLE<uint32_t>(&b[fmt + 4]), 192000u);
    // Byte rate is rate times block align; for the stereo 16-bit case 192000 × 2 × 16 / 8 =
    // 768000.
    EXPECT_EQ(readLE<uint32_t>(&b[fmt + 8]), 192000u * c.channels * c.bits / 8);
    EXPECT_EQ(readLE<uint16_t>(&b[fmt + 12]), c.channels * c.bits / 8);
    EXPECT_EQ(readLE<uint16_t>(&b[fmt + 14]), c.bits);
    const auto [data, dataSize] = zk::test::findWavChunk(b, "data");
    ASSERT_NE(data, 0u);
    EXPECT_EQ(dataSize, frames * c.channels * c.bits / 8);
    EXPECT_EQ(data + dataSize, b.size());
    if (c.format == WavFormat::Int16) {
      EXPECT_EQ(readLE<int16_t>(&b[data]), 1);        // I0
      EXPECT_EQ(readLE<int16_t>(&b[data + 2]), 10);   // Q0
      // Frame 3 starts at 3 frames × 4 bytes = 12; Q of frame 4 sits at 4 × 4 + 2 = 18.
      EXPECT_EQ(readLE<int16_t>(&b[data + 12]), -32768);  // I3
      EXPECT_EQ(readLE<int16_t>(&b[data + 18]), 50);  // Q4
    } else if (c.format == WavFormat::Int32) {
      EXPECT_EQ(readLE<int32_t>(&b[data + 8]), INT32_MIN);
    } else {
      EXPECT_EQ(readLE<float>(&b[data + 4]), -0.25f);
      const auto [fact, factSize] = zk::test::findWavChunk(b, "fact");
      ASSERT_NE(fact, 0u);
      // Only the float file carries a fact chunk; its first field must equal the 5 frames written.
      EXPECT_EQ(readLE<uint32_t>(&b[fact]), frames);
    }
  }
}

TEST(WavWriter, RawFileKeepsThePacketLayout) {
  const std::string path = tempPath("packets.raw");
  {
    RawWriter w(path);
    const int16_t i[3] = {1, 2, 3}, q[3] = {-1, -2, -3};
    w.writeIQPacket(i, q, 3);
    const int32_t x[2] = {0x01020304, -5};
    w.writeMPX(x, 2);
    w.close();
  }
  const auto b = ReadWholeFile(path, 64u << 20);
  ASSERT_EQ(b.size(), 12u + 8u);
  // All I values of the packet, then all Q values.
  EXPECT_EQ(readLE<int16_t>(&b[0]), 1);
  EXPECT_EQ(readLE<int16_t>(&b[4]), 3);
  EXPECT_EQ(readLE<int16_t>(&b[6]), -1);
  EXPECT_EQ(readLE<int16_t>(&b[10]), -3);
  // Little-endian order puts the low byte 0x04 of 0x01020304 first, right after the IQ packet.
  EXPECT_EQ(b[12], 0x04);
  EXPECT_EQ(readLE<int32_t>(&b[16]), -5);
}

TEST(WavWriter, UnwritablePathThrows) {
  EXPECT_THROW(WavWriter("/nonexistent-dir/x.wav", 1, 192000, WavFormat::Int32), std::runtime_error);
  EXPECT_THROW(RawWriter("/nonexistent-dir/x.raw"), std::runtime_error);
}

}  // namespace
}  // namespace zk::sim
