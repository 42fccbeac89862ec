/*
 * Tests CompressStream and DecompressStream on generated data. It covers round trips from empty to
 * multi-block sizes and exchange with Python's zlib through files in a temporary directory. It
 * also checks that over-limit, truncated, damaged and checksum-failing input throws ZlibError,
 * while bytes after a complete stream are ignored.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/zlib_stream.h"
#include "support/python_runner.h"
#include "support/temp_dir.h"

namespace {

// Blocks of 4096 bytes alternate: even blocks take the top byte of a linear congruential
// generator, and odd ones repeat each value of i/64 for 64 bytes.
std::vector<uint8_t> sample(size_t n) {
  std::vector<uint8_t> v(n);
  uint32_t x = 7;
  // Half noise, half runs: both stored and compressed deflate blocks occur.
  for (size_t i = 0; i < n; ++i)
    v[i] = (i / 4096) % 2 ? static_cast<uint8_t>(i / 64)
                          : static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
  return v;
}

std::vector<uint8_t> readAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

void writeAll(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Runs Python's zlib (an independent implementation of the format) on files.
int python(const zk::test::TempDir& dir, const std::string& code, const std::vector<std::string>& args) {
  int rc = -1;
  zk::test::RunPython(dir.path(), code, args, rc);
  return rc;
}

TEST(ZlibStream, RoundTripAndEmptyInput) {
  for (size_t n : {size_t{0}, size_t{1}, size_t{65536}, size_t{300001}}) {
    const auto data = sample(n);
    const auto packed = zk::CompressStream(data);
    ASSERT_GE(packed.size(), 2u);
    EXPECT_EQ(packed[0], 0x78);  // zlib header, 32 KiB window
    EXPECT_EQ(zk::DecompressStream(packed), data) << n;
  }
  // Empty input yields empty output instead of an error.
  EXPECT_TRUE(zk::DecompressStream({}).empty());
}

TEST(ZlibStream, PythonReadsOursAndWeReadPythons) {
  zk::test::TempDir dir;
  const auto data = sample(200 * 1024);
  writeAll(dir.str("plain"), data);
  writeAll(dir.str("ours.z"), zk::CompressStream(data));
  // The first script exits with 3 when its output differs from the plain file; the second
  // compresses at level 9 for this side to read back.
  ASSERT_EQ(python(dir,
                   "import zlib, sys\nd = zlib.decompress(open(sys.argv[1], 'rb').read())\n"
                   "sys.exit(0 if d == open(sys.argv[2], 'rb').read() else 3)\n",
                   {dir.str("ours.z"), dir.str("plain")}),
            0);
  ASSERT_EQ(python(dir,
                   "import zlib, sys\n"
                   "open(sys.argv[1], 'wb').write(zlib.compress(open(sys.argv[2], 'rb').read(), 9))\n",
                   {dir.str("theirs.z"), dir.str("plain")}),
            0);
  EXPECT_EQ(zk::DecompressStream(readAll(dir.str("theirs.z"))), data);
}

TEST(ZlibStream, LimitCorruptionAndTruncation) {
  const auto data = sample(100000);
  const auto packed = zk::CompressStream(data);
  EXPECT_EQ(zk::DecompressStream(packed, data.size()), data);  // exactly at the limit
  auto trailing = packed;
  trailing.insert(trailing.end(), {1, 2, 3});
  EXPECT_EQ(zk::DecompressStream(trailing), data);
  // One byte under the output size already throws.
  EXPECT_THROW(zk::DecompressStream(packed, data.size() - 1), zk::ZlibError);

  // A tiny bomb: 16 MiB of zeros inflates from a few KiB and is stopped at 1 MiB.
  const auto bomb = zk::CompressStream(std::vector<uint8_t>(16u << 20, 0));
  // The input must really be small, so the throw below comes from the output limit.
  EXPECT_LT(bomb.size(), 64u * 1024);
  EXPECT_THROW(zk::DecompressStream(bomb, 1u << 20), zk::ZlibError);

  auto truncated = packed;
  // Half a stream lacks its end and checksum, so decoding runs out of input and must throw rather
  // than return partial data.
  truncated.resize(packed.size() / 2);
  EXPECT_THROW(zk::DecompressStream(truncated), zk::ZlibError);

  auto corrupt = packed;
  corrupt[0] = 0x12;  // bad header
  EXPECT_THROW(zk::DecompressStream(corrupt), zk::ZlibError);
  auto badSum = packed;
  badSum.back() ^= 0xFF;  // Adler-32 mismatch
  EXPECT_THROW(zk::DecompressStream(badSum), zk::ZlibError);
}

}  // namespace
