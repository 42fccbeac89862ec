#pragma once
// Reads back RIFF/WAVE files that tests wrote: finds chunks and decodes the
// "fmt " fields and 16-bit samples.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/endian.h"

namespace zk::test {

struct WavChunk {
  size_t offset = 0;  // of the payload; 0 when the chunk is missing
  uint32_t size = 0;
};

// The first chunk with the id (four characters) after the RIFF/WAVE header.
inline WavChunk findWavChunk(const std::vector<uint8_t>& b, const char* id) {
  size_t at = 12;
  while (at + 8 <= b.size()) {
    const uint32_t size = readLE<uint32_t>(&b[at + 4]);
    if (std::memcmp(&b[at], id, 4) == 0) return {at + 8, size};
    at += 8 + size + (size & 1);
  }
  return {};
}

struct WavContent {
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  std::vector<int16_t> samples;  // the data chunk read as 16-bit samples
};

// Empty fields when the bytes are no RIFF/WAVE file.
inline WavContent readWav16(const std::vector<uint8_t>& b) {
  WavContent w;
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return w;
  const WavChunk fmt = findWavChunk(b, "fmt ");
  if (fmt.offset != 0 && fmt.size >= 16 && fmt.offset + 16 <= b.size()) {
    w.format = readLE<uint16_t>(&b[fmt.offset]);
    w.channels = readLE<uint16_t>(&b[fmt.offset + 2]);
    w.rate = readLE<uint32_t>(&b[fmt.offset + 4]);
    w.bits = readLE<uint16_t>(&b[fmt.offset + 14]);
  }
  const WavChunk data = findWavChunk(b, "data");
  if (data.offset != 0 && data.offset + data.size <= b.size())
    for (size_t i = 0; i + 1 < data.size; i += 2) w.samples.push_back(readLE<int16_t>(&b[data.offset + i]));
  return w;
}

}  // namespace zk::test
