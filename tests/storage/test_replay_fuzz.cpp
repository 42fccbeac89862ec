// The part-file reader against arbitrary bytes. Built as the libFuzzer target
// fuzz_replay_file (with ZK_FUZZ_ENTRY), and as a test that runs the same
// body over deterministic damage of a real recording.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "storage/replay/replay_file.h"
#include "storage/replay/replay_reader.h"

namespace {

using namespace zk::replay;
using zk::DirectInvoker;

// A header that passes the check, so that the input reaches the chunks.
std::vector<uint8_t> validHeader() {
  TRSMainHeader h;
  h.Version = 2;
  h.setFileNameBytes("fuzz.zrs");
  h.TS = zk::EncodeDateTime(2026, 3, 1, 12, 0, 0);
  h.MandatoryChunks = 2;
  const T128BitDigest uid = recordingUid(h);
  std::memcpy(h.UID, uid.data(), uid.size());
  std::vector<uint8_t> b(kMainHeaderSize);
  h.encode(b.data());
  return b;
}

std::string scratchFile() {
  return (std::filesystem::temp_directory_path() / ("zk_replay_fuzz_" + std::to_string(::getpid()) + ".zrs"))
      .string();
}

struct Outcome {
  int32_t valid = 0;
  uint32_t lastChunk = 0;
  uint32_t chunkCount = 0;
  int chunksRead = 0;
};

// Input: first byte odd = the bytes are the whole file; even = a valid header
// is put before the rest.
Outcome runOne(const uint8_t* data, size_t size) {
  Outcome o;
  if (size == 0) return o;
  static const std::vector<uint8_t> header = validHeader();
  static const std::string path = scratchFile();
  {
    // A fresh file each time: rewriting a truncated file makes some file
    // systems flush it on close.
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!(data[0] & 1)) out.write(reinterpret_cast<const char*>(header.data()), header.size());
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  auto file = std::make_unique<TReplayStreamFile>(path);
  o.valid = file->Valid();
  if (file->Valid() != kRSValid) return o;
  file->Process();
  o.lastChunk = file->LastChunkIdx();
  o.chunkCount = file->ChunkCount();
  TRSChunkHeader h;
  const uint8_t* d = nullptr;
  uint32_t n = 0;
  const uint32_t first = file->FirstChunkIdx(), last = file->LastChunkIdx();
  if (first) {
    for (uint32_t c : {last, first, first + (last - first) / 2, last, first + 1})
      if (file->GetChunk(c, h, d, n) == ChunkRead::Ok && n) (void)d[n - 1];
  }
  // One reader for the whole run: Clear is what a new replay does too.
  static DirectInvoker invoker;
  static TReplayStreamReader reader(invoker);
  reader.Clear();
  reader.AddFile(file);
  (void)reader.GetEvents();
  (void)reader.GetDeviceInfo();
  reader.Last();
  reader.First();
  // As many reads in sequence as the recording has positions.
  const uint32_t positions = reader.LastIdx();
  for (uint32_t i = 0; i < positions && reader.GetChunk(h, d, n, 1); ++i) {
    ++o.chunksRead;
    if (n) (void)d[n - 1];
  }
  return o;
}

}  // namespace

#ifdef ZK_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  runOne(data, size);
  return 0;
}
#else
#include <gtest/gtest.h>

#include "test_replay_support.h"

TEST(ReplayFuzzBody, DamagedCopiesOfARecordingAreReadSafely) {
  using namespace zk::replay::testing;
  TempDir dir;
  std::vector<ChunkSpec> chunks = rsqChunks(4);
  chunks.push_back({kChunkIQ, syntheticIQ(3), true, testStart()});
  chunks.push_back({kChunkBandScan, syntheticScanBlock(8750, 10, 20, true), true, testStart()});
  const auto parts = writeRecording(dir.file("seed.zrs"), chunks);
  const std::vector<uint8_t> file = readAll(parts[0]);
  std::vector<uint8_t> input(file.size() + 1);
  input[0] = 1;  // odd: the file as it is
  std::copy(file.begin(), file.end(), input.begin() + 1);
  const Outcome whole = runOne(input.data(), input.size());
  ASSERT_EQ(whole.valid, kRSValid);
  ASSERT_EQ(whole.lastChunk, 8u);
  EXPECT_EQ(whole.chunksRead, 6);
  // Where each chunk ends, in input bytes.
  std::vector<size_t> ends;
  for (size_t pos = kMainHeaderSize; pos < file.size();) {
    pos += TRSChunkHeader::decode(file.data() + pos).OffsetToNext;
    ends.push_back(pos + 1);
  }
  // Cut anywhere, a part keeps exactly its complete chunks.
  uint32_t x = 12345;
  for (size_t cut = kMainHeaderSize + 1; cut < input.size(); cut += (cut < 3000 ? 1 : 97)) {
    const Outcome o = runOne(input.data(), cut);
    const auto complete = static_cast<uint32_t>(std::upper_bound(ends.begin(), ends.end(), cut) - ends.begin());
    ASSERT_EQ(o.lastChunk, complete) << "cut at " << cut;
    ASSERT_LE(o.chunksRead, static_cast<int>(complete > 2 ? complete - 2 : 0));
  }
  EXPECT_EQ(runOne(input.data(), kMainHeaderSize).valid, kRSTooShort);
  for (int i = 0; i < 400; ++i) {
    std::vector<uint8_t> m = input;
    for (int k = 0; k < 1 + i % 4; ++k) {
      x = x * 1103515245u + 12345u;
      const size_t at = kMainHeaderSize + 1 + (x >> 8) % (m.size() - kMainHeaderSize - 1);
      m[at] ^= static_cast<uint8_t>(1u << (x % 8));
    }
    const Outcome o = runOne(m.data(), m.size());
    ASSERT_LE(o.chunkCount, 8u);
    ASSERT_LE(o.chunksRead, 6);
  }
  std::filesystem::remove(scratchFile());
}
#endif
