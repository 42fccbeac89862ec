/*
 * Builds a WAVE header field by field with appendLE, which grows the buffer and writes each value
 * little-endian. Float32 gets an 18-byte fmt chunk with cbSize plus a fact chunk, making the
 * header 58 bytes instead of 44.
 */
#include "core/wav_file.h"

#include <algorithm>

#include "core/endian.h"

namespace zk {

namespace {
template <typename T>
void appendLE(std::vector<uint8_t>& buf, T v) {
  const size_t at = buf.size();
  buf.resize(at + sizeof(T));
  writeLE<T>(buf.data() + at, v);
}
}  // namespace

uint16_t wavBytesPerSample(WavFormat format) { return format == WavFormat::Int16 ? 2 : 4; }

std::vector<uint8_t> wavHeader(WavFormat format, uint16_t channels, uint32_t sampleRate, uint64_t dataBytes) {
  const bool isFloat = format == WavFormat::Float32;
  const uint16_t bytesPerSample = wavBytesPerSample(format);
  const uint16_t blockAlign = static_cast<uint16_t>(channels * bytesPerSample);
  const size_t headerSize = isFloat ? 58 : 44;
  // Clamped so that the RIFF size, headerSize - 8 + data, still fits in 32 bits.
  const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(dataBytes, 0xFFFFFFFFull - (headerSize - 8)));
  std::vector<uint8_t> h;
  h.reserve(headerSize);
  h.insert(h.end(), {'R', 'I', 'F', 'F'});
  appendLE<uint32_t>(h, static_cast<uint32_t>(headerSize - 8 + data));
  h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  appendLE<uint32_t>(h, isFloat ? 18 : 16);
  appendLE<uint16_t>(h, isFloat ? 3 : 1);
  appendLE<uint16_t>(h, channels);
  appendLE<uint32_t>(h, sampleRate);
  // This is the byte rate. For example, 2 channels of Int16 give blockAlign 4, so 48000 Hz gives
  // 192000.
  appendLE<uint32_t>(h, sampleRate * blockAlign);
  appendLE<uint16_t>(h, blockAlign);
  appendLE<uint16_t>(h, static_cast<uint16_t>(bytesPerSample * 8));
  if (isFloat) {
    appendLE<uint16_t>(h, 0);  // cbSize
    h.insert(h.end(), {'f', 'a', 'c', 't'});
    appendLE<uint32_t>(h, 4);
    // This is the frame count for the fact chunk. Zero channels make blockAlign 0, so 0 is written
    // instead of dividing.
    appendLE<uint32_t>(h, blockAlign ? data / blockAlign : 0);  // frames
  }
  h.insert(h.end(), {'d', 'a', 't', 'a'});
  appendLE<uint32_t>(h, data);
  return h;
}

}  // namespace zk
