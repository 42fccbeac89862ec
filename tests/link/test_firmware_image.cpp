// The firmware image codec: header and body checks, the version against the
// receiver's, the cutting into upload parts, loading, and images written by
// an outside writer.
#include <gtest/gtest.h>

#include <fstream>

#include "core/endian.h"
#include "core/text_format.h"
#include "link/firmware_image.h"
#include "support/firmware_writer.h"
#include "support/temp_dir.h"

namespace zk::test {
namespace {

using Img = std::vector<uint8_t>;

// Header '1', the version text, the right CRC, then the body.
Img makeImage(const std::string& version, const Img& body, char headerVersion = '1') {
  // Zero-filled, so the version text ends at the first NUL after the copied characters.
  Img b(TFirmwareImage::kBodyOffset, 0);
  b[0] = static_cast<uint8_t>(headerVersion);
  std::copy(version.begin(), version.end(), b.begin() + TFirmwareImage::kVersionOffset);
  // The CRC covers the body only, so any later change to the body needs it recomputed, as the
  // 256-byte test below does.
  writeLE<uint16_t>(b.data() + TFirmwareImage::kCrcOffset, FirmwareBodyCrc(body.data(), body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

Img filled(size_t n, uint8_t from) {
  Img b(n);
  // Steps of 7 wrap around 256 and give distinct neighbouring bytes, so a misplaced or flipped
  // byte shows.
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(from + i * 7);
  return b;
}

TEST(FirmwareImage, CheckVerdicts) {
  // This is the receiver's version. Result is -1 for a rejected image, 0 for the same version, 1
  // for older and 2 for newer, and Message is the version text when the image passes.
  const uint32_t device = VersionTextToInt("1.2.0");
  Img flipped = makeImage("1.3.0", filled(40, 1));
  // Flips one body byte after the CRC was written, so only the CRC check fails.
  flipped[TFirmwareImage::kBodyOffset + 17] ^= 0x10;
  // The 263 bytes of '1' hold a header but no body and are refused as an incompatible header.
  const struct {
    const char* name;
    Img bytes;
    int result;
    std::string message;
  } cases[] = {
      {"empty", {}, -1, "Empty File!"},
      {"263 bytes", Img(263, '1'), -1, "Incompatible Header!"},
      {"header version", makeImage("1.3.0", filled(10, 1), '2'), -1, "Incompatible Header Version!"},
      {"flipped body byte", flipped, -1, "File CRC Error!"},
      {"one body byte", makeImage("1.3.0", {0x5A}), 2, "1.3.0"},
      {"older", makeImage("1.1.9 beta", filled(10, 1)), 1, "1.1.9 beta"},
      {"same", makeImage("1.2.0", filled(10, 1)), 0, "1.2.0"},
      {"newer", makeImage("2.0.0", filled(10, 1)), 2, "2.0.0"},
  };
  for (const auto& c : cases) {
    TFirmwareImage img;
    img.Assign(c.bytes);
    const auto v = img.Check(device);
    EXPECT_EQ(v.Result, c.result) << c.name;
    EXPECT_EQ(v.Message, c.message) << c.name;
  }
  // 264 bytes pass, but the one body byte is no record: nothing to send.
  TFirmwareImage one;
  one.Assign(makeImage("1.3.0", {0x5A}));
  EXPECT_EQ(one.Size(), 264u);
  EXPECT_TRUE(one.Parts().empty());
}

TEST(FirmwareImage, VersionTextEndsAtNulOrAfter256Bytes) {
  Img b = makeImage("", filled(8, 3));
  std::fill_n(b.begin() + TFirmwareImage::kVersionOffset, 256, 'x');
  // The text now fills all 256 bytes, so the CRC is recomputed over the 8-byte body at offset 263.
  writeLE<uint16_t>(b.data() + TFirmwareImage::kCrcOffset, FirmwareBodyCrc(b.data() + 263, 8));
  TFirmwareImage img;
  img.Assign(b);
  EXPECT_EQ(img.VersionText(), std::string(256, 'x'));  // the CRC's bytes are no part of it
  EXPECT_EQ(img.Check(0).Result, 0);                    // no three numbers: version 0
  img.Assign(Img{'1', 0, 0, 0, 0, '3', '.', '1'});      // cut short inside the text
  EXPECT_EQ(img.VersionText(), "3.1");
  EXPECT_EQ(img.Check(0).Message, "Incompatible Header!");
}

TEST(FirmwareImage, PartsSkipThreeBytesPerRecord) {
  Img body;
  // Two records, each made of three skipped bytes and then data: 2048 bytes, then a short last
  // record of 10.
  const Img skip1{0xE1, 0xE2, 0xE3}, data1 = filled(2048, 10), skip2{0xF1, 0xF2, 0xF3},
                                     data2 = filled(10, 99);
  for (const Img* p : {&skip1, &data1, &skip2, &data2}) body.insert(body.end(), p->begin(), p->end());
  TFirmwareImage img;
  img.Assign(makeImage("1.0.0", body));
  const auto parts = img.Parts();
  ASSERT_EQ(parts.size(), 2u);
  ASSERT_EQ(parts[0].size(), 2049u);
  ASSERT_EQ(parts[1].size(), 11u);
  // Each part starts with the byte 0x83, followed by its record's data.
  EXPECT_EQ(parts[0][0], 0x83);
  EXPECT_EQ(parts[1][0], 0x83);
  EXPECT_TRUE(std::equal(data1.begin(), data1.end(), parts[0].begin() + 1));
  EXPECT_TRUE(std::equal(data2.begin(), data2.end(), parts[1].begin() + 1));

  // A trailing fragment of 3 bytes or fewer holds no data: no empty command.
  for (size_t tail : {1u, 2u, 3u}) {
    // Keeps the first full record and appends a fragment of 1 to 3 bytes. That fragment is left
    // out and described in skipped.
    Img b2(body.begin(), body.begin() + 3 + 2048);
    b2.insert(b2.end(), tail, 0xAA);
    img.Assign(makeImage("1.0.0", b2));
    std::string skipped;
    const auto p2 = img.Parts(&skipped);
    ASSERT_EQ(p2.size(), 1u) << tail;
    EXPECT_EQ(p2[0].size(), 2049u);
    EXPECT_FALSE(skipped.empty()) << tail;
  }
}

TEST(FirmwareImage, LoadKeepsTheImageWhenTheFileIsUnusable) {
  TempDir dir;
  const Img good = makeImage("1.4.0", filled(100, 5));
  std::ofstream(dir.str("good.bin"), std::ios::binary)
      .write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size()));
  TFirmwareImage img;
  std::string why;
  ASSERT_TRUE(img.Load(dir.str("good.bin"), why)) << why;
  EXPECT_EQ(img.Bytes(), good);
  EXPECT_FALSE(img.Load(dir.str("missing.bin"), why));
  EXPECT_EQ(why, "cannot be read");
  {  // one byte over the limit, sparse
    std::ofstream big(dir.str("big.bin"), std::ios::binary);
    // Seeking past kMaxFileSize and writing one byte gives a file one byte over the limit without
    // writing the bytes before it.
    big.seekp(static_cast<std::streamoff>(TFirmwareImage::kMaxFileSize));
    big.put('\0');
  }
  EXPECT_FALSE(img.Load(dir.str("big.bin"), why));
  EXPECT_NE(why.find("16 MiB"), std::string::npos) << why;
  // The failed loads leave the earlier good image in place.
  EXPECT_EQ(img.Bytes(), good);
}

TEST(FirmwareImage, OutsideWriterImagesAreAcceptedAndAFlippedByteIsNot) {
  TempDir dir;
  ASSERT_TRUE(WriteFirmwareImage(dir.path(), "ok.bin", "3.1.4 rc", 5000));
  // The extra argument makes the writer produce an image whose CRC check fails, as the last check
  // confirms.
  ASSERT_TRUE(WriteFirmwareImage(dir.path(), "bad.bin", "3.1.4 rc", 5000, 2100));
  TFirmwareImage img;
  std::string why;
  ASSERT_TRUE(img.Load(dir.str("ok.bin"), why));
  // "3.1.4 rc" compares equal to 3.1.4, so text after the three numbers does not affect the
  // result.
  const auto v = img.Check(VersionTextToInt("3.1.4"));
  EXPECT_EQ(v.Result, 0);
  EXPECT_EQ(v.Message, "3.1.4 rc");
  // The parts carry exactly the data the writer put in, in order.
  std::ifstream in(dir.str("ok.bin.data"), std::ios::binary);
  const Img data((std::istreambuf_iterator<char>(in)), {});
  Img sent;
  // Dropping each part's leading byte and joining the rest must give exactly that data, in order.
  for (const auto& p : img.Parts()) sent.insert(sent.end(), p.begin() + 1, p.end());
  EXPECT_EQ(sent, data);
  ASSERT_TRUE(img.Load(dir.str("bad.bin"), why));
  EXPECT_EQ(img.Check(0).Message, "File CRC Error!");
}

}  // namespace
}  // namespace zk::test
