/*
 * Checks that a kept ZlibDeflater and ZlibInflater give, call after call, the same bytes as the
 * one-shot CompressStream, and that the inflater still works after failed or over-long inputs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/zlib_stream.h"

namespace zk {
namespace {

std::vector<uint8_t> bytes(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * seed) >> 3);
  return v;
}

TEST(ZlibReuse, KeptStreamsPackEachBufferAsIfFresh) {
  ZlibDeflater deflater;
  ZlibInflater inflater;
  std::vector<uint8_t> packed, unpacked;
  for (size_t n : {size_t{5000}, size_t{0}, size_t{70000}, size_t{1}}) {
    const auto data = bytes(n, static_cast<uint8_t>(n | 1));
    deflater.deflate(data, packed);
    EXPECT_EQ(packed, CompressStream(data)) << n;
    inflater.inflate(packed, unpacked);
    EXPECT_EQ(unpacked, data) << n;
  }
}

TEST(ZlibReuse, InflaterRecoversFromBadStreamsAndForgetsTrailingBytes) {
  ZlibInflater inflater;
  const auto data = bytes(3000, 7);
  auto packed = CompressStream(data);
  std::vector<uint8_t> out;

  auto withTail = packed;
  withTail.insert(withTail.end(), {1, 2, 3, 4});
  inflater.inflate(withTail, out);
  EXPECT_EQ(out, data);
  // The tail of the previous stream is not taken as the start of this one.
  EXPECT_THROW(inflater.inflate({}, out), ZlibError);

  EXPECT_THROW(inflater.inflate(std::span(packed).first(packed.size() / 2), out), ZlibError);
  // A size limit one byte below the real output size must fail.
  EXPECT_THROW(inflater.inflate(packed, out, data.size() - 1), ZlibError);
  auto damaged = packed;
  damaged[0] ^= 0xFF;
  EXPECT_THROW(inflater.inflate(damaged, out), ZlibError);

  // After four throws in a row, the same inflater still decodes a good stream at its exact size
  // limit.
  inflater.inflate(packed, out, data.size());
  EXPECT_EQ(out, data);
}

}  // namespace
}  // namespace zk
