#pragma once
// Small helpers shared by the replay suites: a temporary folder and a writer
// of recordings from a list of chunks.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "storage/replay/replay_synth.h"
#include "support/temp_dir.h"
#include "storage/replay/replay_writer.h"

namespace zk::replay::testing {

// The shared temporary folder, with a name-to-path helper.
class TempDir : public zk::test::TempDir {
 public:
  std::string file(const std::string& name) const { return str(name); }
};

struct ChunkSpec {
  int32_t type = kChunkRSQ;
  std::vector<uint8_t> data;
  bool compressed = false;
  double ts = 0;
};

inline double testStart() { return zk::EncodeDateTime(2026, 3, 1, 12, 0, 0); }
inline double plusMs(double dt, double ms) { return dt + ms / 86400000.0; }

// Size of a part's header and its two (plain) mandatory chunks.
inline uint64_t mandatoryBytes() {
  return kMainHeaderSize + (kDeviceInfoSize + kChunkOverhead) + (kDeviceCalibrationSize + kChunkOverhead);
}
// A part size that holds exactly n plain data chunks of dataSize bytes.
inline uint64_t partSizeFor(size_t n, size_t dataSize) {
  return mandatoryBytes() + n * (dataSize + kChunkOverhead) + dataSize + kChunkHeaderSize - 1;
}

// Writes the chunks as one recording (plain mandatory chunks first in each
// part); returns the part files.
inline std::vector<std::string> writeRecording(const std::string& fileName, const std::vector<ChunkSpec>& chunks,
                                               uint64_t partSize = kDefaultPartSize, double start = testStart()) {
  ReplayWriterOptions o;
  o.partSize = partSize;
  o.now = [start] { return start; };
  o.freeSpace = [](const std::string&) { return int64_t{1} << 40; };
  TReplayStreamWriter w(fileName, o);
  static const std::vector<uint8_t> info = syntheticDeviceInfo();
  static const std::vector<uint8_t> cal = syntheticCalibration();
  w.OnNewPart = [&](TReplayStreamWriter&, TRSChunkSourceArray& m) {
    m.push_back({0, kChunkDeviceInfo, static_cast<uint32_t>(info.size()), info.data()});
    m.push_back({0, kChunkDeviceCalibration, static_cast<uint32_t>(cal.size()), cal.data()});
  };
  for (const ChunkSpec& c : chunks)
    w.WriteChunk(c.type, c.data.data(), static_cast<uint32_t>(c.data.size()), c.compressed,
                 c.ts != 0 ? c.ts : start, 0);
  w.Close();
  return w.PartFiles();
}

// n signal-quality chunks 10 ms apart, all at one frequency.
inline std::vector<ChunkSpec> rsqChunks(size_t n, uint16_t freq = 9850, double start = testStart()) {
  std::vector<ChunkSpec> v;
  for (size_t i = 0; i < n; ++i) v.push_back({kChunkRSQ, syntheticRsq(freq), false, plusMs(start, 10.0 * i)});
  return v;
}

inline std::vector<uint8_t> readAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeAll(const std::string& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace zk::replay::testing
