#pragma once
// A synthetic recording (for the developer tool, tests and benchmarks) and a
// readable dump of any recording.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "storage/replay/replay_format.h"

namespace zk::replay {

struct SynthOptions {
  double seconds = 3.0;                  // recorded time, 10 ms per sample packet
  uint64_t partSize = kDefaultPartSize;  // part size limit of the writer
  double startTS = 0;                    // date-time of the first packet; 0 = 2026-03-01 12:00
};

struct SynthResult {
  std::vector<std::string> parts;  // part files written
  uint32_t chunks = 0;             // chunks written, mandatory ones included
};

// Writes a recording: antenna input with signal-quality records that change
// the frequency once, then the MPX input, then one band-scan sweep, then the
// antenna again; the GPS fix in the chunk headers moves every second.
SynthResult writeSyntheticRecording(const std::string& fileName, const SynthOptions& options = {});

// The device records the synthetic recording carries.
std::vector<uint8_t> syntheticDeviceInfo();
std::vector<uint8_t> syntheticCalibration();
// One signal-quality record (40 bytes) for a frequency in 10 kHz units.
std::vector<uint8_t> syntheticRsq(uint16_t freq10kHz);
// One type-9 band-scan block.
std::vector<uint8_t> syntheticScanBlock(uint16_t start10kHz, uint8_t step, uint8_t count, bool lastBlock);
// One I/Q packet payload (6500 I values, then 6500 Q values) of a tone.
std::vector<uint8_t> syntheticIQ(uint32_t packetNo);

// Prints the validation code, main headers, chunks (when listChunks), events
// and problems of the recording that fileName belongs to. Returns the chosen
// file's validation code.
int32_t dumpRecording(const std::string& fileName, std::ostream& out, bool listChunks = true);

std::string formatDateTime(double dt);  // "yyyy-mm-dd hh:nn:ss.zzz"

}  // namespace zk::replay
