/*
 * Tests TReplayStreamFile on single part files written to a temp folder: the header validation
 * codes, the event list built by Process, seeking with GotoChunk and reading with GetChunk, and
 * how cut, oversize or damaged chunks end a part or are refused. Headers come from headerBytes and
 * recordings from writeRecording, whose chunks 1 and 2 are the mandatory ones, so data chunks
 * start at index 3. Opening a file checks its header at once; each test runs Process before it
 * asks for chunk indices, events or problems.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/endian.h"
#include "storage/replay/replay_file.h"
#include "test_replay_support.h"

namespace {

using namespace zk::replay;
using namespace zk::replay::testing;
namespace fs = std::filesystem;

// A bare part file: a main header made valid (or not) on purpose, then chunks.
std::vector<uint8_t> headerBytes(uint32_t version, double ts, bool matchingUid, uint32_t uidVersion = 0) {
  TRSMainHeader h;
  // The UID is computed while Version holds uidVersion, when one is given, and Version is set back
  // afterwards, so a header can claim one version while carrying the identifier pattern of
  // another.
  h.Version = uidVersion ? uidVersion : version;
  h.setFileNameBytes("rec.zrs");
  h.TS = ts;
  const T128BitDigest uid = recordingUid(h);
  std::memcpy(h.UID, uid.data(), 16);
  // Flipping one bit of the first UID byte is enough to make the stored UID disagree with the
  // computed one.
  if (!matchingUid) h.UID[0] ^= 1;
  h.Version = version;
  h.MandatoryChunks = 0;
  std::vector<uint8_t> b(kMainHeaderSize);
  h.encode(b.data());
  return b;
}

TEST(ReplayFile, ValidationCodes) {
  TempDir dir;
  const double ts = testStart();
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t valid;
  };
  std::vector<uint8_t> v1Numeric = headerBytes(1, ts, true, 2);  // version 1 with the numeric date pattern
  // The identifier of a version 1 file names the month.
  TRSMainHeader v1;
  v1.Version = 1;
  v1.setFileNameBytes("rec.zrs");
  v1.TS = ts;
  // Built by hand rather than with recordingUid: the text must be what a version 1 identifier
  // gives for testStart(), with the month as a name and the version digit last, or this case would
  // not be valid.
  const T128BitDigest uid1 = md5("rec.zrs01_Mar_2026_12_001" + std::string(kHeaderSalt));
  std::memcpy(v1.UID, uid1.data(), 16);
  std::vector<uint8_t> v1Month(kMainHeaderSize);
  v1.encode(v1Month.data());

  const std::vector<Case> cases = {
      {"good.zrs", headerBytes(2, ts, true), kRSValid},
      {"v1.zrs", v1Month, kRSValid},
      {"v1numeric.zrs", v1Numeric, kRSBadUid},
      {"short.zrs", std::vector<uint8_t>(159, 0), kRSTooShort},
      {"nan.zrs", headerBytes(2, std::numeric_limits<double>::quiet_NaN(), true), kRSBadTime},
      {"year10000.zrs", headerBytes(2, 2958466.5, true), kRSBadTime},
      {"uid.zrs", headerBytes(2, ts, false), kRSBadUid},
      {"v3.zrs", headerBytes(3, ts, true), kRSBadVersion},
  };
  for (const Case& c : cases) {
    writeAll(dir.file(c.name), c.bytes);
    TReplayStreamFile f(dir.file(c.name));
    EXPECT_EQ(f.Valid(), c.valid) << c.name;
    // A refused header leaves Part and UID at their defaults rather than whatever the bytes held.
    if (c.valid != kRSValid) {
      EXPECT_EQ(f.Part(), 0u);
      EXPECT_EQ(f.UID(), T128BitDigest{});
    }
  }
  EXPECT_EQ(TReplayStreamFile("").Valid(), kRSNoFile);
  EXPECT_EQ(TReplayStreamFile(dir.file("absent.zrs")).Valid(), kRSNoFile);
  // The temp folder exists but cannot be opened as a file, which gives a different code from a
  // missing path.
  EXPECT_EQ(TReplayStreamFile(dir.path().string()).Valid(), kRSCannotOpen);  // a folder
}

// Chunks 1-2 mandatory, then: frequencies 9850, 9850, 10270, 9850; I/Q;
// MPX; a scan of two blocks (the second ends the sweep), a scan block, then I/Q.
std::vector<ChunkSpec> eventChunks() {
  const double t = testStart();
  std::vector<ChunkSpec> c;
  auto at = [&](int i) { return plusMs(t, 10.0 * i); };
  c.push_back({kChunkRSQ, syntheticRsq(9850), false, at(0)});
  // The repeated 9850 makes no event; only a change of frequency does.
  c.push_back({kChunkRSQ, syntheticRsq(9850), false, at(1)});
  c.push_back({kChunkRSQ, syntheticRsq(10270), false, at(2)});
  c.push_back({kChunkRSQ, syntheticRsq(9850), false, at(3)});
  c.push_back({kChunkIQ, syntheticIQ(1), true, at(4)});
  c.push_back({kChunkMPX, std::vector<uint8_t>(7680, 1), true, at(5)});
  c.push_back({kChunkBandScan, syntheticScanBlock(8750, 10, 20, false), true, at(6)});
  c.push_back({kChunkBandScan, syntheticScanBlock(8950, 10, 20, true), true, at(7)});
  c.push_back({kChunkBandScan, syntheticScanBlock(8750, 10, 20, true), true, at(8)});
  c.push_back({kChunkIQ, syntheticIQ(2), true, at(9)});
  return c;
}

TEST(ReplayFile, ScanFindsTheEvents) {
  TempDir dir;
  // All 12 chunks, two mandatory plus ten, land in parts[0], as LastChunkIdx checks below.
  const auto parts = writeRecording(dir.file("rec.zrs"), eventChunks());
  TReplayStreamFile f(parts[0]);
  ASSERT_EQ(f.Valid(), kRSValid);
  int progress = 0;
  f.Process([&](const RSNotification& n) { progress += n.Type == RSContextType::Progress; });
  EXPECT_TRUE(f.Processed());
  EXPECT_EQ(f.FirstChunkIdx(), 1u);
  EXPECT_EQ(f.LastChunkIdx(), 12u);
  EXPECT_EQ(f.CurrentChunkIdx(), 1u);
  EXPECT_TRUE(f.Problems().empty());

  struct E {
    TRSEventType type;
    uint32_t chunk;
    int32_t value, step;
    uint8_t source;
  };
  using T = TRSEventType;
  // Chunk numbers are file indices, so eventChunks()[i] is chunk i + 3. Value is -1 where the
  // event carries no frequency, and Step is set only for scan events.
  const std::vector<E> expect = {
      {T::BeginOfPart, 1, -1, 0, 0},       {T::FreqChange, 3, 9850, 0, 0},     {T::FreqChange, 5, 10270, 0, 0},
      {T::FreqChange, 6, 9850, 0, 0},      {T::SourceChange, 7, -1, 0, 0},     {T::SourceChange, 8, -1, 0, 1},
      {T::BandScanStart, 9, 8750, 10, 0},  {T::BandScanEnd, 10, 8950, 10, 0},  {T::BandScanEnd, 11, 8750, 10, 0},
      // A scan switches to the antenna, so the I/Q chunk after it is no change.
      {T::EndOfPart, 12, 9850, 0, 0},
  };
  ASSERT_EQ(f.Events().size(), expect.size());
  for (size_t i = 0; i < expect.size(); ++i) {
    const TRSEvent& e = *f.Events()[i];
    EXPECT_EQ(e.EventType, expect[i].type) << i;
    EXPECT_EQ(e.ChunkIdx, expect[i].chunk) << i;
    EXPECT_EQ(e.Value, expect[i].value) << i;
    EXPECT_EQ(e.Step, expect[i].step) << i;
    EXPECT_EQ(e.Source, expect[i].source) << i;
    EXPECT_EQ(e.File, &f);
  }
  // The end event points 91 bytes, one chunk header, before the end of the file.
  EXPECT_EQ(f.Events().back()->FilePos, f.FileSize() - 91);
  EXPECT_EQ(progress, static_cast<int>(expect.size()));  // the first call, then one per event but the first

  std::vector<TRSEvent*> list;
  f.AppendEvents(list);
  // A second call into the same list must not add the events again.
  f.AppendEvents(list);
  EXPECT_EQ(list.size(), expect.size());
}

TEST(ReplayFile, GotoChunkFromFirstLastAndCurrent) {
  TempDir dir;
  const auto parts = writeRecording(dir.file("rec.zrs"), rsqChunks(10));
  TReplayStreamFile f(parts[0]);
  f.Process();
  ASSERT_EQ(f.LastChunkIdx(), 12u);
  TRSChunkHeader h;
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  // Each target is reached from wherever the previous step left the stream:
  // near the start, near the end, near the current chunk, and backwards.
  for (uint32_t target : {2u, 11u, 12u, 7u, 6u, 1u, 9u, 3u, 12u, 4u}) {
    ASSERT_TRUE(f.GotoChunk(target)) << target;
    EXPECT_EQ(f.CurrentChunkIdx(), target);
    // GetChunk without an index reads at the current position and then advances it by one.
    ASSERT_EQ(f.GetChunk(h, data, size), ChunkRead::Ok);
    EXPECT_EQ(+h.Index, target);
    EXPECT_EQ(f.CurrentChunkIdx(), target + 1);
  }
  // With an explicit index the read leaves the position after chunk 12, so the next plain read
  // finds the end.
  EXPECT_EQ(f.GetChunk(12, h, data, size), ChunkRead::Ok);
  EXPECT_EQ(f.GetChunk(h, data, size), ChunkRead::End);  // past the last chunk
  ASSERT_TRUE(f.GotoChunk(5));
  EXPECT_FALSE(f.GotoChunk(0));
  EXPECT_FALSE(f.GotoChunk(13));
  ASSERT_EQ(f.GetChunk(h, data, size), ChunkRead::Ok);
  EXPECT_EQ(+h.Index, 5u);  // a refused move leaves the position alone
}

TEST(ReplayFile, TruncatedLastChunkEndsThePartAtTheLastCompleteChunk) {
  TempDir dir;
  const auto parts = writeRecording(dir.file("rec.zrs"), rsqChunks(10));
  std::vector<uint8_t> bytes = readAll(parts[0]);
  for (size_t cut : {1u, 4u, 40u, 93u, 130u}) {  // inside the trailer, data and header of the last chunk
    // The last chunk is 135 bytes: a 91-byte header, 40 bytes of data and a 4-byte trailer. Cuts
    // of 1 and 4 take trailer bytes, 40 takes the trailer and 36 data bytes, 93 and 130 reach into
    // the header; chunk 12 is never complete.
    writeAll(parts[0], std::vector<uint8_t>(bytes.begin(), bytes.end() - cut));
    TReplayStreamFile f(parts[0]);
    f.Process();
    EXPECT_EQ(f.LastChunkIdx(), 11u) << cut;
    ASSERT_EQ(f.Problems().size(), 1u) << cut;
    TRSChunkHeader h;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(f.GetChunk(11, h, data, size), ChunkRead::Ok);
    EXPECT_EQ(f.GetChunk(3, h, data, size), ChunkRead::Ok);
    ASSERT_TRUE(f.GotoChunk(11));  // from the end, which is now the last complete chunk
  }
}

TEST(ReplayFile, OversizeAndDamagedChunksAreRefused) {
  TempDir dir;
  const auto parts = writeRecording(dir.file("rec.zrs"), rsqChunks(3));
  const std::vector<uint8_t> good = readAll(parts[0]);
  const size_t lastPos = good.size() - (40 + kChunkOverhead);  // header of chunk 5

  // Consistent framing around 2 MiB of data: the chunk is skipped, never read.
  {
    std::vector<uint8_t> b(good.begin(), good.begin() + lastPos);
    TRSChunkHeader h = TRSChunkHeader::decode(good.data() + lastPos);
    h.DataLen = 2 * 1024 * 1024;
    // OffsetToNext counts the 91-byte header, the data and the 4-byte trailer, hence DataLen + 95.
    h.OffsetToNext = h.DataLen + 95;
    b.resize(lastPos + kChunkHeaderSize + h.DataLen + 4);
    h.encode(b.data() + lastPos);
    // The trailer holds DataLen + 91, header plus data, so all three length fields agree and only
    // the size itself is too large.
    zk::writeLE<uint32_t>(b.data() + b.size() - 4, h.DataLen + 91);
    writeAll(parts[0], b);
    TReplayStreamFile f(parts[0]);
    f.Process();
    EXPECT_EQ(f.LastChunkIdx(), 5u);
    TRSChunkHeader r;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    // The chunk stays in the index because its framing is intact, but reading it is refused on
    // size; the chunk before it still reads.
    EXPECT_EQ(f.GetChunk(5, r, data, size), ChunkRead::Bad);
    EXPECT_NE(f.LastError().find("more than a chunk can hold"), std::string::npos);
    EXPECT_EQ(f.GetChunk(4, r, data, size), ChunkRead::Ok);
  }
  // A DataLen beyond the file, length fields that disagree, a wrong trailer:
  // the part ends before the chunk.
  auto patch = [&](auto&& edit) {
    std::vector<uint8_t> b = good;
    edit(b);
    writeAll(parts[0], b);
    TReplayStreamFile f(parts[0]);
    f.Process();
    EXPECT_EQ(f.LastChunkIdx(), 4u);
    EXPECT_EQ(f.Problems().size(), 1u);
  };
  patch([&](std::vector<uint8_t>& b) {
    // DataLen at offset 87 is made huge and OffsetToNext at offset 0 matches it, so the chunk
    // claims to run past the end of the file.
    zk::writeLE<uint32_t>(b.data() + lastPos + 87, 0xFFFFFF00u);
    zk::writeLE<uint32_t>(b.data() + lastPos, 0xFFFFFF00u + 95);
  });
  // An OffsetToNext of 136 is one more than the 135 a 40-byte chunk needs, so it disagrees with
  // DataLen.
  patch([&](std::vector<uint8_t>& b) { zk::writeLE<uint32_t>(b.data() + lastPos, 40 + 96); });
  patch([&](std::vector<uint8_t>& b) { b[b.size() - 4] ^= 1; });
  patch([&](std::vector<uint8_t>& b) { zk::writeLE<uint32_t>(b.data() + lastPos + 4, 9); });  // out of sequence
}

TEST(ReplayFile, ScrambledChunksReadBackAndDamagedDataIsSkipped) {
  TempDir dir;
  std::vector<ChunkSpec> chunks = {{kChunkIQ, syntheticIQ(7), true, testStart()},
                                   {kChunkIQ, {1, 2, 3}, true, testStart()},
                                   {kChunkIQ, syntheticIQ(8), true, testStart()}};
  const auto parts = writeRecording(dir.file("rec.zrs"), chunks);
  TReplayStreamFile f(parts[0]);
  f.Process();
  TRSChunkHeader h;
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  // Chunk 3 is the first data chunk; its bytes must come back equal to what writeRecording was
  // given.
  ASSERT_EQ(f.GetChunk(3, h, data, size), ChunkRead::Ok);
  EXPECT_EQ(std::vector<uint8_t>(data, data + size), chunks[0].data);
  ASSERT_EQ(f.GetChunk(4, h, data, size), ChunkRead::Ok);
  EXPECT_EQ(std::vector<uint8_t>(data, data + size), chunks[1].data);

  std::vector<uint8_t> b = readAll(parts[0]);
  // Skips the main header, both mandatory chunks (their data plus 95 bytes of framing) and chunk
  // 3's 91-byte header, then flips byte 20 of chunk 3's data; the framing stays intact, so only
  // the read of chunk 3 fails.
  b[kMainHeaderSize + (kDeviceInfoSize + 95) + (kDeviceCalibrationSize + 95) + 91 + 20] ^= 0x55;
  writeAll(parts[0], b);
  TReplayStreamFile g(parts[0]);
  g.Process();
  EXPECT_EQ(g.GetChunk(3, h, data, size), ChunkRead::Bad);
  EXPECT_EQ(g.CurrentChunkIdx(), 4u);  // moved past it
  ASSERT_EQ(g.GetChunk(h, data, size), ChunkRead::Ok);
  EXPECT_EQ(+h.Index, 4u);
}

}  // namespace
