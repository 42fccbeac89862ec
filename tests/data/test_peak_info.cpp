/*
 * Tests for TPeakInfo's byte-blob form and for the fixed-size peak record. sample() builds a
 * filled info whose Save output is checked byte for byte and then passed back through Load.
 * Further cases cover the text cuts on save, Assign keeping REFID, and Load rejecting malformed or
 * short input without changing its target. The last test writes a TPeak with WritePeakRecord and
 * reads it back with ReadPeakRecord.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/endian.h"
#include "data/signal/peak.h"

namespace zk {
namespace {

TPeakInfo sample() {
  TPeakInfo i;
  i.PI = 0xD3C2;
  i.PTY = 10;
  i.Stereo = 1;
  i.PS = "RADIO 1 ";
  i.AF = {{41, rds::TAFRegion::afrSame}, {96, rds::TAFRegion::afrRegional}};
  i.REFID = 98700;
  return i;
}

TEST(PeakInfoTest, ClearedDefaults) {
  TPeakInfo i = sample();
  i.Clear();
  // Clear marks PI and PTY as unknown with -1 and 65535 rather than zero, while REFID returns to
  // 0.
  EXPECT_EQ(i.PI, -1);
  EXPECT_EQ(i.PTY, 65535);
  EXPECT_EQ(i.Stereo, 0);
  EXPECT_TRUE(i.PS.empty() && i.RTA.empty() && i.RTB.empty() && i.AF.empty());
  EXPECT_EQ(i.REFID, 0);
}

TEST(PeakInfoTest, ByteExactBlob) {
  const std::vector<uint8_t> blob = sample().Save();
  ASSERT_EQ(blob.size(), 39u);  // 27 + 8 + 2 * 2
  // Layout: PI as a little-endian int32, PTY as two bytes, one stereo byte, then PS, RTA and RTB
  // each as an int32 length followed by their bytes, the AF count followed by one frequency byte
  // and one region byte per entry, and REFID as an int32. The fixed part is 4+2+1+4+4+4+4+4 = 27
  // bytes, and 98700 is 0x0001818C.
  std::vector<uint8_t> expected = {0xC2, 0xD3, 0, 0,  // PI
                                   10, 0,              // PTY
                                   1,                  // stereo
                                   8, 0, 0, 0, 'R', 'A', 'D', 'I', 'O', ' ', '1', ' ',
                                   0, 0, 0, 0,         // RTA
                                   0, 0, 0, 0,         // RTB
                                   2, 0, 0, 0, 41, 1, 96, 2,
                                   0x8C, 0x81, 0x01, 0x00};  // REFID 98700
  EXPECT_EQ(blob, expected);

  TPeakInfo back;
  ASSERT_TRUE(back.Load(blob.data(), blob.size()));
  EXPECT_EQ(back.PI, 0xD3C2);
  EXPECT_EQ(back.PTY, 10);
  EXPECT_EQ(back.Stereo, 1);
  EXPECT_EQ(back.PS, "RADIO 1 ");
  ASSERT_EQ(back.AF.size(), 2u);
  EXPECT_EQ(back.AF[1], (rds::TAFreq{96, rds::TAFRegion::afrRegional}));
  EXPECT_EQ(back.REFID, 98700);
  // Re-saving the loaded info gives the same blob, so Load drops nothing that Save writes.
  EXPECT_EQ(back.Save(), blob);
}

TEST(PeakInfoTest, LongTextsRoundTripAtTheirLimits) {
  TPeakInfo i;
  i.RTA = std::string(64, 'a');
  i.RTB = std::string(70, 'b');  // cut when saved
  i.PS = "TOO LONG PS";
  const auto blob = i.Save();
  // PS is cut to 8 bytes and each radio text to 64, so texts of 11, 64 and 70 characters save as 8
  // + 64 + 64 bytes after the 27 fixed ones.
  EXPECT_EQ(blob.size(), 27u + 8 + 64 + 64);
  TPeakInfo back;
  ASSERT_TRUE(back.Load(blob.data(), blob.size()));
  EXPECT_EQ(back.PS, "TOO LONG");
  EXPECT_EQ(back.RTB, std::string(64, 'b'));
}

TEST(PeakInfoTest, AssignKeepsREFID) {
  TPeakInfo src = sample();
  src.RTA = std::string(80, 'x');
  TPeakInfo dst;
  dst.REFID = 7;
  // Assign copies every checked field except REFID and applies the same 64-character cut to RTA.
  dst.Assign(src);
  EXPECT_EQ(dst.REFID, 7);
  EXPECT_EQ(dst.PI, src.PI);
  EXPECT_EQ(dst.PS, src.PS);
  EXPECT_EQ(dst.RTA.size(), 64u);
  EXPECT_EQ(dst.AF, src.AF);
}

TEST(PeakInfoTest, MalformedBlobsAreRejectedWithoutChange) {
  const std::vector<uint8_t> good = sample().Save();
  // Overwrites one little-endian int32 of the good blob. Offsets 7, 19, 23 and 27 are the PS, RTA
  // and RTB lengths and the AF count, since PS takes 8 bytes and both texts are empty. Example: an
  // RTB length of 20 at offset 23 would need bytes 27 to 46 of a 39-byte blob.
  auto withInt = [&](size_t off, int32_t v) {
    std::vector<uint8_t> b = good;
    writeLE<int32_t>(b.data() + off, v);
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> blob;
  } cases[] = {
      {"PS longer than 8", withInt(7, 9)},
      {"PS length negative", withInt(7, -1)},
      {"RTA longer than 64", withInt(19, 65)},
      {"RTB past the end", withInt(23, 20)},
      {"AF count negative", withInt(27, -1)},
      {"AF count past the end", withInt(27, 3)},
      {"AF count huge", withInt(27, 0x7FFFFFFF)},
      {"empty", {}},
  };
  TPeakInfo target;
  target.PI = 42;
  target.PS = "KEEP";
  for (const Case& c : cases) {
    EXPECT_FALSE(target.Load(c.blob.data(), c.blob.size())) << c.what;
    EXPECT_EQ(target.PI, 42) << c.what;
    EXPECT_EQ(target.PS, "KEEP") << c.what;
  }
  // Every prefix shorter than the full blob fails, including length 0.
  for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(target.Load(good.data(), n)) << "truncated to " << n;
  EXPECT_FALSE(target.Load(nullptr, 39));
  // Bytes after the blob are not part of it.
  std::vector<uint8_t> longer = good;
  longer.push_back(0xEE);
  EXPECT_TRUE(target.Load(longer.data(), longer.size()));
  EXPECT_EQ(target.PI, 0xD3C2);
}

TEST(PeakRecordTest, FileLayout) {
  TPeak p;
  p.Value = {98700, 45.5f};
  p.ValueUnAligned = {98750, 45.5f};
  p.MinStart = {98400, 20};
  p.MinEnd = {99100, 21};
  p.Size = {700, 25.5f};
  p.isManual = 1;
  p.reserved[3] = 0x55;
  TPeakInfo info;
  p.Info = &info;
  uint8_t rec[kPeakRecordSize];
  // Filling with 0xCC makes any byte WritePeakRecord leaves untouched show up as non-zero below.
  std::memset(rec, 0xCC, sizeof rec);
  WritePeakRecord(p, rec);
  const float want[10] = {98700, 45.5f, 98750, 45.5f, 98400, 20, 99100, 21, 700, 25.5f};
  // Ten little-endian floats at 4-byte steps: two each for Value, ValueUnAligned, MinStart, MinEnd
  // and Size.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(readLE<float>(rec + 4 * i), want[i]) << i;
  EXPECT_EQ(rec[40], 1);
  for (size_t i = 41; i < kPeakRecordSize; ++i) EXPECT_EQ(rec[i], 0) << i;  // unused bytes and Info

  TPeak back;
  TPeakInfo other;
  back.Info = &other;
  ASSERT_TRUE(ReadPeakRecord(rec, sizeof rec, back));
  EXPECT_EQ(back.Value, p.Value);
  EXPECT_EQ(back.ValueUnAligned, p.ValueUnAligned);
  EXPECT_EQ(back.MinStart, p.MinStart);
  EXPECT_EQ(back.MinEnd, p.MinEnd);
  EXPECT_EQ(back.Size, p.Size);
  EXPECT_EQ(back.isManual, 1);
  // The record stores no pointer, so reading keeps the destination's own Info.
  EXPECT_EQ(back.Info, &other);
  // A buffer one byte short of kPeakRecordSize is rejected.
  EXPECT_FALSE(ReadPeakRecord(rec, kPeakRecordSize - 1, back));
}

}  // namespace
}  // namespace zk
