/*
 * Tests the replay format layer: the Md5 digest, the byte layout of chunk and main headers through
 * encode and decode, the start time range check, the name stored in a header, the identifier text
 * with the UID and scramble digests hashed from it, and zlib inflation with its limits. Field
 * positions are checked by reading the encoded buffer with zk::readLE, which pins the layout to
 * little-endian byte offsets.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "core/endian.h"
#include "storage/replay/md5.h"
#include "storage/replay/replay_format.h"

namespace {

using namespace zk::replay;

// Two lowercase hex digits per byte; the 3-byte buffer leaves room for snprintf's terminator.
std::string hex(const T128BitDigest& d) {
  std::string s;
  char b[3];
  for (uint8_t x : d) {
    std::snprintf(b, sizeof(b), "%02x", x);
    s += b;
  }
  return s;
}

TEST(ReplayMd5, Rfc1321TestSuite) {
  struct Case {
    const char* text;
    const char* digest;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // Each text is hashed in one piece and compared with its expected hex digest.
  for (const Case& c : cases) EXPECT_EQ(hex(md5(std::string(c.text))), c.digest) << '"' << c.text << '"';
  // Fed in pieces that straddle the 64-byte blocks, the digest is the same.
  const std::string text = cases[6].text;
  Md5 m;
  // For the 80-character text this is eleven pieces of 7 and one of 3, so updates cross each
  // 64-byte boundary in mid-piece.
  for (size_t i = 0; i < text.size(); i += 7) m.update(text.data() + i, std::min<size_t>(7, text.size() - i));
  EXPECT_EQ(hex(m.finish()), cases[6].digest);
}

TEST(ReplayFormat, ChunkHeaderFieldsAtTheirOffsets) {
  TRSChunkHeader h;
  h.OffsetToNext = 0x01020304;
  h.Index = 7;
  h.DataType = -2;
  h.TS = 46082.5;
  h.HRTS = 1.25;
  h.GPS.Lat.dd = 48;
  h.GPS.Lat.dir = 'N';
  h.GPS.Lon.dir = 'E';
  h.GPS.Altitude = 520.5;
  h.GPS.Fix = 3;
  h.GPS.Speed = 12.5;
  h.GPS.HAccuracy = 2.5;
  h.Flags = 1;
  h.DataLen = 0x0A0B0C0D;
  uint8_t b[kChunkHeaderSize];
  // The 0xCC fill shows that each checked byte was written by encode.
  std::memset(b, 0xCC, sizeof(b));
  h.encode(b);
  EXPECT_EQ(zk::readLE<uint32_t>(b + 0), 0x01020304u);
  EXPECT_EQ(b[0], 0x04);
  EXPECT_EQ(zk::readLE<uint32_t>(b + 4), 7u);
  EXPECT_EQ(zk::readLE<int32_t>(b + 8), -2);
  EXPECT_EQ(zk::readLE<double>(b + 12), 46082.5);
  EXPECT_EQ(zk::readLE<double>(b + 20), 1.25);
  // GPS starts at byte 28; latitude sits at +9 within it and longitude at +18, each with dd at +1
  // and dir at +6.
  EXPECT_EQ(b[28 + 9 + 1], 48);    // GPS.Lat.dd
  EXPECT_EQ(b[28 + 9 + 6], 'N');   // GPS.Lat.dir
  EXPECT_EQ(b[28 + 18 + 6], 'E');  // GPS.Lon.dir
  EXPECT_EQ(zk::readLE<double>(b + 28 + 27), 520.5);
  EXPECT_EQ(zk::readLE<int32_t>(b + 28 + 35), 3);
  EXPECT_EQ(zk::readLE<double>(b + 28 + 39), 12.5);
  EXPECT_EQ(zk::readLE<double>(b + 28 + 47), 2.5);
  EXPECT_EQ(zk::readLE<uint32_t>(b + 83), 1u);
  EXPECT_EQ(zk::readLE<uint32_t>(b + 87), 0x0A0B0C0Du);

  const TRSChunkHeader d = TRSChunkHeader::decode(b);
  uint8_t again[kChunkHeaderSize];
  // Decoding and re-encoding must reproduce the buffer byte for byte.
  d.encode(again);
  EXPECT_EQ(std::memcmp(b, again, sizeof(b)), 0);
}

TEST(ReplayFormat, MainHeaderFieldsAtTheirOffsets) {
  TRSMainHeader h;
  h.Version = 2;
  h.setFileNameBytes("drive.zrs");
  h.TS = 46082.25;
  for (int i = 0; i < 16; ++i) h.UID[i] = static_cast<uint8_t>(0xA0 + i);
  h.Part = 5;
  h.MandatoryChunks = 2;
  uint8_t b[kMainHeaderSize];
  std::memset(b, 0xCC, sizeof(b));
  h.encode(b);
  EXPECT_EQ(zk::readLE<uint32_t>(b), 2u);
  EXPECT_EQ(b[4], 9);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 5), 9), "drive.zrs");
  EXPECT_EQ(b[5 + 9], 0);  // the rest of the name field is zero
  // The name field runs from byte 5 to 127, room for 123 bytes, the length headerFileName cuts to.
  EXPECT_EQ(b[127], 0);
  EXPECT_EQ(zk::readLE<double>(b + 128), 46082.25);
  EXPECT_EQ(b[136], 0xA0);
  EXPECT_EQ(b[151], 0xAF);
  EXPECT_EQ(zk::readLE<uint32_t>(b + 152), 5u);
  EXPECT_EQ(zk::readLE<int32_t>(b + 156), 2);
  EXPECT_EQ(TRSMainHeader::decode(b).fileNameBytes(), "drive.zrs");
}

TEST(ReplayFormat, StartTimeRangeOfAHeader) {
  // Accepted are zero, a negative value and both ends of the years 1 to 9999; NaN, infinity, a day
  // outside either end and huge values are refused.
  for (double good : {0.0, -1.25, zk::EncodeDateTime(1, 1, 1), zk::EncodeDateTime(1, 1, 1, 23, 59, 59),
                      zk::EncodeDateTime(9999, 12, 31, 23, 59, 59), 46082.5})
    EXPECT_TRUE(dateTimeInRange(good)) << good;
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     zk::EncodeDateTime(1, 1, 1) - 1.0, zk::EncodeDateTime(9999, 12, 31) + 1.0, 1e300})
    EXPECT_FALSE(dateTimeInRange(bad)) << bad;
}

TEST(ReplayFormat, HeaderFileNameIsTheNameCutTo123Characters) {
  // The folder is dropped and the UTF-8 name is stored one byte per character; a character the
  // code page lacks becomes '?'.
  EXPECT_EQ(headerFileName("/rec/Fahrt \xC3\xBC\x62\x65r \xE2\x82\xAC.zrs"), "Fahrt \xFC" "ber \x80.zrs");
  EXPECT_EQ(headerFileName("\xE4\xB8\xAD.zrs"), "?.zrs");  // not in the code page
  std::string longName = "/rec/";
  for (int i = 0; i < 130; ++i) longName += "\xC3\xA9";  // é, two UTF-8 bytes each
  // 130 two-byte characters plus the extension become 123 single bytes, so the extension is cut
  // off as well.
  EXPECT_EQ(headerFileName(longName + ".zrs"), std::string(123, '\xE9'));
}

TEST(ReplayFormat, IdentifierTextAndDigests) {
  TRSMainHeader h;
  h.Version = 2;
  h.setFileNameBytes("drive.zrs");
  h.TS = zk::EncodeDateTime(2026, 3, 7, 9, 5, 59);
  // Name, then day, month, year, hour and minute joined by underscores, then the version digit; at
  // 09:05:59 the minute stays 05, so seconds are dropped, not rounded.
  EXPECT_EQ(identifierText(h), "drive.zrs07_03_2026_09_052");
  // The same text with two different salts gives the UID and the scramble sequence.
  EXPECT_EQ(recordingUid(h), md5(std::string("drive.zrs07_03_2026_09_052") + kHeaderSalt));
  EXPECT_EQ(scrambleSequence(h), md5(std::string("drive.zrs07_03_2026_09_052") + kScrambleSalt));
  EXPECT_NE(recordingUid(h), scrambleSequence(h));
  h.Version = 1;  // older files name the month (the test locale is C)
  EXPECT_EQ(identifierText(h), "drive.zrs07_Mar_2026_09_051");
}

TEST(ReplayFormat, InflateRefusesDamageAndOversize) {
  std::vector<uint8_t> raw(3000);
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i * 31);
  std::vector<uint8_t> z = deflateData(raw.data(), raw.size());
  std::vector<uint8_t> out;
  inflateData(z.data(), z.size(), out);
  EXPECT_EQ(out, raw);

  // A limit one byte below the real size throws rather than returning cut output.
  EXPECT_THROW(inflateData(z.data(), z.size(), out, raw.size() - 1), FormatError);
  EXPECT_THROW(inflateData(z.data(), z.size() / 2, out), FormatError);  // cut short
  std::vector<uint8_t> bad = z;
  bad[0] ^= 0xFF;  // not a zlib header
  EXPECT_THROW(inflateData(bad.data(), bad.size(), out), FormatError);

  // kMaxChunkData + 1 zero bytes deflate to under 2000 bytes, yet the default limit still refuses
  // them once inflated.
  const std::vector<uint8_t> zeros(kMaxChunkData + 1, 0);
  const std::vector<uint8_t> bomb = deflateData(zeros.data(), zeros.size());
  EXPECT_LT(bomb.size(), 2000u);
  EXPECT_THROW(inflateData(bomb.data(), bomb.size(), out), FormatError);
}

}  // namespace
