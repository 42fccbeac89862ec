/*
 * Tests the replay stream writer and the cached file stream it writes through. The fixture hands
 * each writer a clock and a free-space probe that read its own fields, so a test can change them
 * between writes, and a hook that supplies the device-info and calibration chunks every new part
 * starts with. Each test writes chunks, closes the writer and reads the part files back byte by
 * byte with rawChunks, checking headers, chunk indexes, the XOR over compressed data, part naming
 * and how dropped chunks are counted and reported.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/endian.h"
#include "storage/replay/replay_file.h"
#include "storage/replay/replay_writer.h"
#include "test_replay_support.h"

namespace {

using namespace zk::replay;
using namespace zk::replay::testing;
namespace fs = std::filesystem;

class ReplayWriterTest : public ::testing::Test {
 protected:
  // The lambdas capture this, so the writer sees each later change to now and freeSpace when it
  // calls them; the fixture must outlive the writer.
  ReplayWriterOptions options(uint64_t partSize = kDefaultPartSize) {
    ReplayWriterOptions o;
    o.partSize = partSize;
    o.now = [this] { return now; };
    o.freeSpace = [this](const std::string&) { return freeSpace; };
    return o;
  }
  void giveMandatoryChunks(TReplayStreamWriter& w) {
    // The pushed entries point into info and cal, which stay alive as fixture fields for as long
    // as the writer may start a part.
    w.OnNewPart = [this](TReplayStreamWriter&, TRSChunkSourceArray& m) {
      m.push_back({0, kChunkDeviceInfo, static_cast<uint32_t>(info.size()), info.data()});
      m.push_back({1, kChunkDeviceCalibration, static_cast<uint32_t>(cal.size()), cal.data()});
    };
  }
  TempDir dir;
  double now = testStart();
  int64_t freeSpace = int64_t{1} << 40;
  std::vector<uint8_t> info = syntheticDeviceInfo();
  std::vector<uint8_t> cal = syntheticCalibration();
};

// Walks the chunks of a part file's bytes.
struct RawChunk {
  TRSChunkHeader h;
  std::vector<uint8_t> data;
  uint32_t trailer;
};
// Starts right after the main header, copies DataLen bytes after each chunk header, reads the
// little-endian trailer that follows them and jumps by OffsetToNext; it stops once fewer bytes
// than a chunk header remain.
std::vector<RawChunk> rawChunks(const std::vector<uint8_t>& f) {
  std::vector<RawChunk> out;
  size_t pos = kMainHeaderSize;
  while (pos + kChunkHeaderSize <= f.size()) {
    RawChunk c;
    c.h = TRSChunkHeader::decode(f.data() + pos);
    c.data.assign(f.begin() + pos + kChunkHeaderSize, f.begin() + pos + kChunkHeaderSize + c.h.DataLen);
    c.trailer = zk::readLE<uint32_t>(f.data() + pos + kChunkHeaderSize + c.h.DataLen);
    out.push_back(c);
    pos += c.h.OffsetToNext;
  }
  return out;
}

TEST_F(ReplayWriterTest, PlainEmptyChunkAndScrambleThreshold) {
  TReplayStreamWriter w(dir.file("rec.zrs"), options());
  giveMandatoryChunks(w);
  std::vector<uint8_t> big(4000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + i / 13);
  ASSERT_TRUE(w.WriteChunk(kChunkRSQ, nullptr, 0, false, now, 0));           // 0 bytes plain
  ASSERT_TRUE(w.WriteChunk(kChunkIQ, big.data(), 5, true, now, 0));          // compresses to < 16 bytes
  ASSERT_TRUE(w.WriteChunk(kChunkIQ, big.data(), big.size(), true, now, 0));  // >= 16 bytes
  // A chunk no reader would accept is refused before anything is written.
  const std::vector<uint8_t> huge(kMaxChunkData + 1);
  EXPECT_THROW(w.WriteChunk(kChunkIQ, huge.data(), static_cast<uint32_t>(huge.size()), true, now, 0),
               std::length_error);
  w.Close();
  ASSERT_EQ(w.PartFiles(), std::vector<std::string>{dir.file("rec(0).zrs")});
  const std::vector<RawChunk> c = rawChunks(readAll(w.PartFiles()[0]));
  // Two mandatory chunks plus the three accepted writes; the refused oversized chunk adds nothing.
  ASSERT_EQ(c.size(), 5u);

  EXPECT_EQ(+c[2].h.DataLen, 0u);
  // An empty chunk spans 95 bytes: a 91-byte header and a 4-byte trailer whose value, 91, is the
  // header plus the data length. That is why c[4] expects z.size()+95 and z.size()+91.
  EXPECT_EQ(+c[2].h.OffsetToNext, 95u);
  EXPECT_EQ(+c[2].trailer, 91u);
  EXPECT_EQ(+c[2].h.Flags, 0u);

  const std::vector<uint8_t> small = deflateData(big.data(), 5);
  ASSERT_LT(small.size(), 16u);
  // Flag 1 marks compressed data; the payload is stored as deflated, because it is shorter than
  // the 16 bytes the XOR covers.
  EXPECT_EQ(+c[3].h.Flags, 1u);
  EXPECT_EQ(c[3].data, small);  // stored without the XOR

  const std::vector<uint8_t> z = deflateData(big.data(), big.size());
  ASSERT_EQ(c[4].data.size(), z.size());
  // Only the first 16 bytes are XORed with the writer's sequence; every byte after them is stored
  // as deflated.
  for (size_t i = 0; i < z.size(); ++i)
    EXPECT_EQ(+c[4].data[i], i < 16 ? static_cast<uint8_t>(z[i] ^ w.CryptSeq()[i]) : z[i]) << "byte " << i;
  EXPECT_EQ(+c[4].h.OffsetToNext, z.size() + 95);
  EXPECT_EQ(+c[4].trailer, z.size() + 91);
}

TEST_F(ReplayWriterTest, PartsShareIdentifierAndRepeatMandatoryChunks) {
  const std::vector<uint8_t> rsq = syntheticRsq(9850);
  // The part size leaves room for three data chunks after the mandatory ones, so the fifth write
  // opens part 1.
  TReplayStreamWriter w(dir.file("drive.zrs"), options(partSizeFor(3, rsq.size())));
  w.OnNewPart = [this](TReplayStreamWriter&, TRSChunkSourceArray& m) {
    m.push_back({0, kChunkDeviceInfo, static_cast<uint32_t>(info.size()), info.data()});
    m.push_back({0, kChunkDeviceCalibration, static_cast<uint32_t>(cal.size()), cal.data()});
  };
  w.RSCH.GPS.Fix = 3;
  w.RSCH.GPS.Lat.dd = 48;
  // The last argument is the high-resolution time, so the fourth write, the second data chunk of
  // part 1, carries 103.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(w.WriteChunk(kChunkRSQ, rsq.data(), 40, false, now, 100.0 + i));
  w.Close();
  ASSERT_EQ(w.PartFiles(), (std::vector<std::string>{dir.file("drive(0).zrs"), dir.file("drive(1).zrs")}));

  const std::vector<uint8_t> p0 = readAll(w.PartFiles()[0]), p1 = readAll(w.PartFiles()[1]);
  const TRSMainHeader h0 = TRSMainHeader::decode(p0.data()), h1 = TRSMainHeader::decode(p1.data());
  EXPECT_EQ(+h0.Part, 0u);
  EXPECT_EQ(+h1.Part, 1u);
  EXPECT_EQ(+h0.Version, 2u);
  EXPECT_EQ(+h0.MandatoryChunks, 2);
  EXPECT_EQ(h0.fileNameBytes(), "drive.zrs");
  EXPECT_EQ(h1.fileNameBytes(), h0.fileNameBytes());
  // Every part carries the first part's time and UID, and the UID is the one recordingUid derives
  // from that header.
  EXPECT_EQ(+h1.TS, +h0.TS);
  EXPECT_EQ(std::memcmp(h0.UID, h1.UID, 16), 0);
  const T128BitDigest uid = recordingUid(h0);
  EXPECT_EQ(std::memcmp(h0.UID, uid.data(), 16), 0);

  const auto c0 = rawChunks(p0), c1 = rawChunks(p1);
  ASSERT_EQ(c0.size(), 5u);
  ASSERT_EQ(c1.size(), 4u);
  // Indexes run on across parts (1 to 5, then 6 to 9), and the repeated mandatory chunks take
  // indexes too, with types -1 and -2.
  const std::vector<std::pair<uint32_t, int32_t>> expect0 = {{1, -1}, {2, -2}, {3, 4}, {4, 4}, {5, 4}};
  const std::vector<std::pair<uint32_t, int32_t>> expect1 = {{6, -1}, {7, -2}, {8, 4}, {9, 4}};
  for (size_t i = 0; i < c0.size(); ++i) EXPECT_EQ(std::make_pair(+c0[i].h.Index, +c0[i].h.DataType), expect0[i]);
  for (size_t i = 0; i < c1.size(); ++i) EXPECT_EQ(std::make_pair(+c1[i].h.Index, +c1[i].h.DataType), expect1[i]);
  // Mandatory chunks carry no high-resolution time; every chunk carries the GPS fix.
  EXPECT_EQ(+c1[0].h.HRTS, 0.0);
  EXPECT_EQ(+c1[2].h.HRTS, 103.0);
  EXPECT_EQ(+c1[3].h.GPS.Fix, 3);
  EXPECT_EQ(+c1[3].h.GPS.Lat.dd, 48);
  EXPECT_EQ(c0[1].data, cal);  // stored as given (plain here)
}

TEST_F(ReplayWriterTest, ExistingPartNameGetsTheCollisionSuffix) {
  // Both names already exist, so the writer must pass over suffix (1) and take (2) for part 0.
  writeAll(dir.file("drive(0).zrs"), {1, 2, 3});
  writeAll(dir.file("drive(0)(1).zrs"), {4});
  TReplayStreamWriter w(dir.file("drive.zrs"), options());
  giveMandatoryChunks(w);
  ASSERT_TRUE(w.WriteChunk(kChunkRSQ, nullptr, 0, false, now, 0));
  w.Close();
  EXPECT_EQ(w.PartFiles(), std::vector<std::string>{dir.file("drive(0)(2).zrs")});
  EXPECT_EQ(readAll(dir.file("drive(0).zrs")), (std::vector<uint8_t>{1, 2, 3}));  // untouched
}

TEST_F(ReplayWriterTest, LongNameIsCutAndTheFileStillValidates) {
  const std::string stem(140, 'x');
  TReplayStreamWriter w(dir.file(stem + ".zrs"), options());
  giveMandatoryChunks(w);
  ASSERT_TRUE(w.WriteChunk(kChunkRSQ, nullptr, 0, false, 0, 0));  // TS 0: the time of writing
  w.Close();
  const std::vector<uint8_t> f = readAll(w.PartFiles()[0]);
  const TRSMainHeader h = TRSMainHeader::decode(f.data());
  // A 140-character name plus its extension is stored cut to its first 123 bytes.
  EXPECT_EQ(h.fileNameBytes(), std::string(123, 'x'));
  EXPECT_EQ(TReplayStreamFile(w.PartFiles()[0]).Valid(), kRSValid);
  // Chunk 2 is the first data chunk; its timestamp of 0 was replaced by the clock's time.
  EXPECT_EQ(+rawChunks(f)[2].h.TS, now);
}

TEST_F(ReplayWriterTest, DroppedChunksAreReportedOncePerEpisode) {
  const std::vector<uint8_t> rsq = syntheticRsq(9850);
  TReplayStreamWriter w(dir.file("drive.zrs"), options(partSizeFor(2, rsq.size())));
  std::vector<std::pair<RecordDropReason, std::string>> reports;
  w.OnDropped = [&](RecordDropReason r, const std::string& text) { reports.emplace_back(r, text); };
  bool ready = false;
  w.OnNewPart = [&](TReplayStreamWriter&, TRSChunkSourceArray& m) {
    // Until ready, the hook supplies no mandatory chunks, and the writer then refuses the write
    // and creates no part file.
    if (!ready) return;
    m.push_back({0, kChunkDeviceInfo, static_cast<uint32_t>(info.size()), info.data()});
    m.push_back({0, kChunkDeviceCalibration, static_cast<uint32_t>(cal.size()), cal.data()});
  };
  auto write = [&] { return w.WriteChunk(kChunkRSQ, rsq.data(), 40, false, now, 0); };

  // No device records yet: nothing is created, one report for the run.
  EXPECT_FALSE(write());
  EXPECT_FALSE(write());
  EXPECT_TRUE(w.PartFiles().empty());
  ready = true;
  EXPECT_TRUE(write());
  EXPECT_TRUE(write());
  // The part is full and the drive has too little room: dropped, part stays open.
  freeSpace = 1000;
  // These two writes need a new part, since the part holds two chunks, and 1000 bytes of room is
  // too little to start one.
  EXPECT_FALSE(write());
  EXPECT_FALSE(write());
  freeSpace = -1;  // unknown counts as too little
  EXPECT_FALSE(write());
  freeSpace = int64_t{1} << 40;
  EXPECT_TRUE(write());
  // The writes that fail cluster in two runs, and each run is reported once; all five are still
  // counted as dropped.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].first, RecordDropReason::NoMandatoryChunks);
  EXPECT_EQ(reports[1].first, RecordDropReason::NoFreeSpace);
  EXPECT_NE(reports[1].second.find(dir.path().string()), std::string::npos);
  EXPECT_EQ(w.DroppedChunks(), 5u);
  // Part 0 from the first successful writes and part 1 from the last one; nothing was created
  // while space was short.
  EXPECT_EQ(w.PartFiles().size(), 2u);
}

TEST_F(ReplayWriterTest, PartThatCannotBeCreatedIsReported) {
  TReplayStreamWriter w(dir.file("missing/drive.zrs"), options());
  giveMandatoryChunks(w);
  std::vector<RecordDropReason> reasons;
  w.OnDropped = [&](RecordDropReason r, const std::string&) { reasons.push_back(r); };
  EXPECT_FALSE(w.WriteChunk(kChunkRSQ, nullptr, 0, false, now, 0));
  EXPECT_FALSE(w.WriteChunk(kChunkRSQ, nullptr, 0, false, now, 0));
  // Two failed writes give a single report; the writer retries opening the part on each write, so
  // the one after the folder exists succeeds.
  EXPECT_EQ(reasons, std::vector<RecordDropReason>{RecordDropReason::CannotOpenPart});
  fs::create_directory(dir.file("missing"));
  EXPECT_TRUE(w.WriteChunk(kChunkRSQ, nullptr, 0, false, now, 0));
}

TEST(ReplayWriteStream, SmallWritesReachTheFileInCacheSizedBlocks) {
  TempDir dir;
  std::vector<uint8_t> expect;
  int64_t writes = 0;
  {
    // The scope closes the stream before the file is read back.
    WriteCachedFileStream s(dir.file("f.bin"));
    for (int i = 0; i < 3000; ++i) {
      uint8_t rec[40];
      for (int k = 0; k < 40; ++k) rec[k] = static_cast<uint8_t>(i + k);
      s.write(rec, sizeof(rec));
      expect.insert(expect.end(), rec, rec + sizeof(rec));
    }
    s.seek(10);  // a write before the cached run writes the run out first
    const uint8_t patch[3] = {0xAA, 0xBB, 0xCC};
    s.write(patch, 3);
    std::copy(patch, patch + 3, expect.begin() + 10);
    s.close();
    writes = s.fileWrites();
  }
  EXPECT_EQ(readAll(dir.file("f.bin")), expect);
  // 3000 writes of 40 bytes make 120000 bytes; the bound allows one file write per full cache
  // block, plus one for the last partial run and one for the patch after the seek.
  EXPECT_LE(writes, static_cast<int64_t>(expect.size() / kDefaultCacheSize + 2));
}

}  // namespace
