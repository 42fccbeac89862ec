// Buffer header, statistics, and the posted buffer stream with its reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/endian.h"
#include "dsp/audio_decoder.h"
#include "dsp_test_util.h"

namespace zk {
namespace {

// Checks every destination buffer right after construction. The table index equals Dest. The
// sample-rate-conversion buffer is the only one typed as floats. The level starts at NaN, which
// marks it as not yet started.
TEST(DataBuffer, ConstructionState) {
  TAudioDecoder e;
  for (int i = 0; i < kDestBufferCount; ++i) {
    const TDataBuffer* b = e.GetBuffer(i);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Dest, i);
    // DataSize is a byte count: two float samples give 8 later on.
    EXPECT_EQ(b->DataSize, 52000);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b->Data) % 16, 0u);
    EXPECT_EQ(b->SamplesType, i == dbSampleRateConv ? ndtSingle : ndtByte);
    EXPECT_EQ(b->Channels, 1);
    EXPECT_TRUE(std::isnan(b->FAvgValue));
    EXPECT_EQ(b->FAlpha1, 0.95);
    EXPECT_EQ(b->FPeakAlpha, 0.1);
    EXPECT_EQ(b->FPeakHold, 1000);
  }
  // An index past the table gives nullptr rather than failing.
  EXPECT_EQ(e.GetBuffer(65), nullptr);
  EXPECT_EQ(e.IFBW(), ifbwWide);
}

// writeHeader lays the buffer out as a 248-byte record, with each field at a fixed little-endian
// offset. readHeader reverses it. The round trip has to give back the same struct once the pointer
// and the NaN level are set aside.
TEST(DataBuffer, HeaderBytesAreLittleEndianAtTheirOffsets) {
  TDataBuffer b;
  initDataBuffer(b, dbFIR19);
  b.DataSize = 6500;
  b.DataBufferSize = 52000;
  b.SamplesType = ndtSingle;
  b.Channels = 2;
  b.TimeStamp = 46000.5;
  b.VMinBuf[7] = -3.5f;
  b.VMaxBufIdx = 5;
  b.FPeakMax = 12.25;
  b.FIRGain = 0.9636f;
  b.MPXPowerReady = 1;
  b.MPXPowerSum = 312866.5;
  uint8_t bytes[248];
  writeHeader(bytes, b);
  EXPECT_EQ(bytes[0], dbFIR19);
  EXPECT_EQ(readLE<uint64_t>(bytes + 8), 0u);  // the pointer means nothing outside
  EXPECT_EQ(readLE<int32_t>(bytes + 16), 6500);
  EXPECT_EQ(readLE<int32_t>(bytes + 20), 52000);
  EXPECT_EQ(bytes[24], ndtSingle);
  EXPECT_EQ(readLE<int32_t>(bytes + 28), 2);
  EXPECT_EQ(readLE<double>(bytes + 32), 46000.5);
  // VMinBuf starts at offset 60, so element 7 sits at 60 + 7 * 4 = 88.
  EXPECT_EQ(readLE<float>(bytes + 60 + 28), -3.5f);
  EXPECT_EQ(readLE<int32_t>(bytes + 128), 5);
  EXPECT_TRUE(std::isnan(readLE<double>(bytes + 136)));  // the level has not started
  EXPECT_EQ(readLE<double>(bytes + 168), 12.25);
  // FPeakHold is not set above; 1000 comes from initDataBuffer.
  EXPECT_EQ(readLE<int32_t>(bytes + 176), 1000);
  EXPECT_EQ(readLE<float>(bytes + 208), 0.9636f);
  EXPECT_EQ(bytes[232], 1);
  EXPECT_EQ(readLE<double>(bytes + 240), 312866.5);
  TDataBuffer back;
  readHeader(bytes, back);
  // The record carries a zero pointer, so the copy read back has no Data. The source is cleared to
  // match before the byte comparison.
  b.Data = nullptr;
  EXPECT_TRUE(std::isnan(back.FAvgValue));
  // Both levels are zeroed so that the comparison does not depend on which NaN bit pattern each
  // side holds.
  back.FAvgValue = b.FAvgValue = 0;
  EXPECT_EQ(std::memcmp(&back, &b, sizeof b), 0);
}

// ReallocBuffer grows capacity, never lowers it, zero-fills new storage and keeps 16-byte
// alignment. FreeBuffer can be repeated.
TEST(DataBuffer, ReallocNeverShrinksAndZeroesNewMemory) {
  TDataBuffer b;
  initDataBuffer(b, dbAdd);
  ReallocBuffer(nullptr, 10);  // nil-safe
  ReallocBuffer(&b, 100);
  EXPECT_EQ(b.DataSize, 100);
  EXPECT_EQ(b.DataBufferSize, 100);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(b.Data[i], 0);
  uint8_t* first = b.Data;
  // Shrinking only lowers DataSize; the block and its capacity stay, so the pointer is unchanged.
  ReallocBuffer(&b, 40);
  EXPECT_EQ(b.Data, first);
  EXPECT_EQ(b.DataSize, 40);
  EXPECT_EQ(b.DataBufferSize, 100);
  ReallocBuffer(&b, 400);
  EXPECT_EQ(b.DataBufferSize, 400);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b.Data) % 16, 0u);
  FreeBuffer(&b);
  // A second FreeBuffer on a freed buffer does nothing and Data stays null.
  FreeBuffer(&b);
  EXPECT_EQ(b.Data, nullptr);
}

// The manual clock lets the tests step time by hand for the peak hold.
class Statistics : public ::testing::Test {
 protected:
  ManualClock clock{1000};
  TAudioDecoder e{clock};
  // This reference binds into e, so it must stay declared after e.
  TDataBuffer& b = *e.GetBuffer(dbFIR15);

  // Writes three samples (lo, hi and their midpoint) and clears MMADone so that MinMaxAvg treats
  // the block as not yet measured.
  void block(float lo, float hi) {
    dsptest::setSamples(b, {lo, hi, 0.5f * (lo + hi)});
    b.MMADone = 0;
    e.MinMaxAvg(dbFIR15);
  }
};

// VMin and VMax are taken over the per-block records of the last eight blocks. Block 1 holds 3;
// blocks 2 to 8 hold 0.5, so the maximum stays 3. Block 9 pushes block 1 out.
TEST_F(Statistics, ExtremesAreHeldOverEightBlocks) {
  e.ResetBuffersMMA();
  block(-2.0f, 3.0f);
  EXPECT_EQ(b.VMin, -2.0f);
  EXPECT_EQ(b.VMax, 3.0f);
  EXPECT_EQ(b.VMinAbs, 2.0f);
  EXPECT_EQ(b.VMaxAbs, 3.0f);
  EXPECT_TRUE(b.MMADone);
  for (int i = 0; i < 7; ++i) block(-0.5f, 0.5f);
  EXPECT_EQ(b.VMax, 3.0f);  // eighth block still holds the first
  block(-0.5f, 0.5f);
  EXPECT_EQ(b.VMax, 0.5f);
  EXPECT_EQ(b.VMin, -0.5f);
}

TEST_F(Statistics, AllNaNBlocksGiveNaNAndOtherTypesAreSkipped) {
  e.ResetBuffersMMA();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  block(nan, nan);
  EXPECT_TRUE(std::isnan(b.VMin));
  EXPECT_TRUE(std::isnan(b.VMax));
  // A raw buffer is never touched by statistics.
  TDataBuffer& raw = *e.GetBuffer(dbANT_Raw);
  // A 16-bit buffer: MinMaxAvg leaves it alone, and MMADone stays false.
  raw.SamplesType = ndtSmallInt;
  e.MinMaxAvg(dbANT_Raw);
  EXPECT_FALSE(raw.MMADone);
}

TEST_F(Statistics, LongBlocksSkipNaNsWhereverTheyLie) {
  // Blocks long enough for the four-lane pass, with the extremes and NaNs
  // in the lanes and in the tail after the last whole group of four.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int n;
    std::vector<std::pair<int, float>> set;  // index, value
  };
  // Lengths 8 (two whole groups), 9 and 13 (a tail of one) and 1625, with overrides placed both in
  // the groups and in the tail.
  const Case cases[] = {
      {8, {{0, nan}, {3, -4.0f}, {6, 5.0f}}},
      {9, {{8, -7.0f}, {1, nan}, {2, nan}}},
      {13, {{12, 9.0f}, {11, nan}, {4, -0.25f}}},
      {1625, {{1624, -3.5f}, {17, 2.5f}, {0, nan}, {1623, nan}}},
      {12, {{0, nan}, {1, nan}, {2, nan}, {3, nan}, {5, 6.0f}}},  // one lane never sees a number
  };
  for (const Case& c : cases) {
    std::vector<float> x(static_cast<size_t>(c.n));
    // The background values run from -0.002 to 0.004, so the overrides are the extremes.
    for (int i = 0; i < c.n; ++i) x[static_cast<size_t>(i)] = 0.001f * static_cast<float>(i % 7) - 0.002f;
    for (const auto& [i, v] : c.set) x[static_cast<size_t>(i)] = v;
    // The expected extremes skip NaNs, starting from +inf and -inf.
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    for (const float v : x)
      if (!std::isnan(v)) lo = std::min(lo, v), hi = std::max(hi, v);
    // Resets first so that no earlier case stays in the eight-block window.
    e.ResetBuffersMMA();
    dsptest::setSamples(b, x);
    b.MMADone = 0;
    e.MinMaxAvg(dbFIR15);
    EXPECT_EQ(b.VMin, lo) << c.n;
    EXPECT_EQ(b.VMax, hi) << c.n;
  }
  // A long block of NaNs only has no extremes.
  e.ResetBuffersMMA();
  dsptest::setSamples(b, std::vector<float>(40, nan));
  b.MMADone = 0;
  e.MinMaxAvg(dbFIR15);
  EXPECT_TRUE(std::isnan(b.VMin));
  EXPECT_TRUE(std::isnan(b.VMax));
}

TEST_F(Statistics, LevelSmoothsAndPeakHoldsThenDecays) {
  e.ResetBuffersMMA();
  block(-1.0f, 1.0f);  // starts the level
  EXPECT_EQ(b.FAvgValue, 1.0);
  EXPECT_EQ(b.FPeakMax, 1.0);
  clock.advanceMs(10);
  block(-3.0f, 3.0f);
  // FAlpha1 is 0.95: 0.95 * 1.0 + 0.05 * 3.0 = 1.1.
  EXPECT_NEAR(b.FAvgValue, 1.0 + 0.05 * 2.0, 1e-12);  // 5 % of the way per block
  EXPECT_EQ(b.FPeakMax, 3.0);                          // at once
  // The level drops; the held extremes keep VMaxAbs at 3 for 8 blocks.
  for (int i = 0; i < 8; ++i) {
    clock.advanceMs(10);
    block(-1.0f, 1.0f);
  }
  EXPECT_EQ(b.VMaxAbs, 1.0f);
  EXPECT_NEAR(b.FPeakMax, 3.0, 1e-12);
  clock.advanceMs(1000);  // past the hold: 0.1 per block
  block(-1.0f, 1.0f);
  // The peak steps down by a fixed 0.1 per block (3.0, 2.9, 2.8), the same value as FPeakAlpha,
  // rather than by a fraction of the level.
  EXPECT_NEAR(b.FPeakMax, 2.9, 1e-12);
  clock.advanceMs(10);
  block(-1.0f, 1.0f);
  EXPECT_NEAR(b.FPeakMax, 2.8, 1e-12);
}

TEST(PostedStream, PacksInAscendingOrderWithOrWithoutSamples) {
  TAudioDecoder e;
  dsptest::setSamples(*e.GetBuffer(dbFIR19), {1.0f, 2.0f});
  dsptest::setSamples(*e.GetBuffer(dbAdd), {3.0f});
  TDestBufferSet want;
  // The order of the set does not matter; records come out in ascending Dest order.
  want.set(dbLoudness).set(dbAdd).set(dbFIR19).set(dbf2PCM);
  PostedStream s;
  e.CopyBuffersA(want, s);
  // Four headers, plus 8 bytes (two floats), 4 bytes (one float) and two untouched 52000-byte
  // buffers.
  ASSERT_EQ(s.size(), 4 * 248 + 8 + 4 + 52000 + 52000);
  std::vector<int> order;
  std::vector<int32_t> sizes;
  // true means the samples follow each header. The callback runs once per record.
  const auto r = readPostedStream(s.data(), static_cast<size_t>(s.size()), true, [&](const TDataBuffer& h) {
    order.push_back(h.Dest);
    sizes.push_back(h.DataSize);
    if (h.Dest == dbFIR19) {
      EXPECT_EQ(floats(h)[1], 2.0f);
    }
    if (h.Dest == dbf2PCM) {  // never written in this engine: construction zeros, as bytes
      EXPECT_EQ(h.SamplesType, ndtByte);
      for (int i = 0; i < h.DataSize; ++i) ASSERT_EQ(h.Data[i], 0);
    }
  });
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.records, 4);
  EXPECT_EQ(order, (std::vector<int>{dbFIR19, dbAdd, dbf2PCM, dbLoudness}));
  EXPECT_EQ(sizes, (std::vector<int32_t>{8, 4, 52000, 52000}));

  PostedStream h;
  e.CopyBuffersNoDataA(want, h);
  EXPECT_EQ(h.size(), 4 * 248);
  order.clear();
  // false reads headers only, so the delivered records carry no Data.
  ASSERT_TRUE(readPostedStream(h.data(), 4 * 248, false, [&](const TDataBuffer& x) {
                order.push_back(x.Dest);
                EXPECT_EQ(x.Data, nullptr);
              }).ok);
  EXPECT_EQ(order, (std::vector<int>{dbFIR19, dbAdd, dbf2PCM, dbLoudness}));
}

TEST(PostedStream, EmptySetGivesEmptyStreamAndBlockOnlyGrows) {
  TAudioDecoder e;
  PostedStream s;
  e.CopyBuffersA(TDestBufferSet{}, s);
  EXPECT_EQ(s.size(), 0);
  EXPECT_EQ(s.data(), nullptr);  // untouched
  TDestBufferSet one;
  one.set(dbFIR15);
  // The first non-empty copy allocates the block; later copies reuse it.
  e.CopyBuffersA(one, s);
  const uint8_t* block = s.data();
  const int32_t cap = s.allocated();
  dsptest::setSamples(*e.GetBuffer(dbFIR15), {1.0f});
  e.CopyBuffersA(one, s);
  // One header plus one float: 248 + 4.
  EXPECT_EQ(s.size(), 252);
  EXPECT_EQ(s.data(), block);
  EXPECT_EQ(s.allocated(), cap);
  // An empty set resets the size but keeps the block.
  e.CopyBuffersA(TDestBufferSet{}, s);
  EXPECT_EQ(s.size(), 0);
  EXPECT_EQ(s.data(), block);
  int calls = 0;
  // A null stream of length zero is accepted and yields no records.
  EXPECT_TRUE(readPostedStream(nullptr, 0, true, [&](const TDataBuffer&) { ++calls; }).ok);
  EXPECT_EQ(calls, 0);
}

TEST(PostedStream, ReaderRefusesDamagedStreamsAndDeliversNothing) {
  TAudioDecoder e;
  dsptest::setSamples(*e.GetBuffer(dbFIR19), {1.0f, 2.0f});
  dsptest::setSamples(*e.GetBuffer(dbAdd), {3.0f});
  TDestBufferSet want;
  want.set(dbFIR19).set(dbAdd);
  PostedStream s;
  e.CopyBuffersA(want, s);
  const std::vector<uint8_t> good(s.data(), s.data() + s.size());
  // Two headers, plus 8 and 4 bytes of samples.
  ASSERT_EQ(good.size(), 2u * 248 + 12);

  struct Damage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
  };
  // The second header starts at 248 + 8 = 256. Offset 16 in a header is DataSize, 24 is the sample
  // type and 28 is the channel count. Byte 0 is Dest.
  const Damage cases[] = {
      {"truncated samples", [](auto& v) { v.pop_back(); }},
      {"truncated header", [](auto& v) { v.resize(248 + 8 + 100); }},
      {"negative size", [](auto& v) { writeLE<int32_t>(v.data() + 248 + 8 + 16, -4); }},
      {"size beyond the end", [](auto& v) { writeLE<int32_t>(v.data() + 16, 0x7FFFFFFF); }},
      {"unknown buffer", [](auto& v) { v[248 + 8] = 65; }},
      {"unknown sample type", [](auto& v) { v[24] = 9; }},
      {"no channels", [](auto& v) { writeLE<int32_t>(v.data() + 28, 0); }},
  };
  for (const auto& c : cases) {
    auto bytes = good;
    c.apply(bytes);
    int delivered = 0;
    const auto r = readPostedStream(bytes.data(), bytes.size(), true, [&](const TDataBuffer&) { ++delivered; });
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_FALSE(r.error.empty()) << c.what;
    // Even when only the second record is damaged, the first is not delivered either: the whole
    // stream is checked before any callback runs.
    EXPECT_EQ(delivered, 0) << c.what;
  }
  // A header-only stream cut inside a header is refused too.
  EXPECT_FALSE(readPostedStream(good.data(), 247, false, [](const TDataBuffer&) {}).ok);
}

TEST(Engine, CopyBufferKeepsIdentityAndComputesMissingStatistics) {
  TAudioDecoder e;
  TDataBuffer& src = *e.GetBuffer(dbFIR15);
  dsptest::setSamples(src, {-1.0f, 4.0f});
  // With MMADone clear, CopyBuffer measures the source first, so the copy carries VMaxAbs 4.
  src.MMADone = 0;
  src.TimeStamp = 7.0;
  TDataBuffer& dst = *e.GetBuffer(dbAdd);
  e.CopyBuffer(&src, &dst);
  EXPECT_TRUE(src.MMADone);
  // The destination keeps its own Dest and its own storage while taking the size, time stamp,
  // statistics and samples.
  EXPECT_EQ(dst.Dest, dbAdd);
  EXPECT_NE(dst.Data, src.Data);
  EXPECT_EQ(dst.DataSize, 8);
  EXPECT_EQ(dst.TimeStamp, 7.0);
  EXPECT_EQ(dst.VMaxAbs, 4.0f);
  EXPECT_EQ(floats(dst)[1], 4.0f);
}

TEST(Engine, ResetClearsBuffersStatisticsAndStateButKeepsCoefficients) {
  TAudioDecoder e;
  // Coefficients are captured before the reset to show that it leaves them alone.
  const auto coeffs = e.GetCoeffs(fpLPF15);
  TDataBuffer& b = *e.GetBuffer(dbFIR15);
  dsptest::setSamples(b, {1.0f, 2.0f});
  e.MinMaxAvg(dbFIR15);
  e.ResetBuffersMMA();
  EXPECT_EQ(floats(b)[1], 0.0f);
  EXPECT_TRUE(std::isnan(b.FAvgValue));
  // The eight-block records go back to NaN and the ring index goes back to 0.
  EXPECT_TRUE(std::isnan(b.VMinBuf[0]));
  EXPECT_EQ(b.VMinBufIdx, 0);
  EXPECT_FALSE(b.MMADone);
  EXPECT_EQ(e.GetCoeffs(fpLPF15), coeffs);
}

}  // namespace
}  // namespace zk
