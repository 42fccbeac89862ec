#pragma once
// RIFF/WAVE headers for files whose sample data follows the header directly.
#include <cstdint>
#include <vector>

namespace zk {

enum class WavFormat { Int16, Int32, Float32 };

// Bytes one sample of a format takes.
uint16_t wavBytesPerSample(WavFormat format);

// The whole header up to and including the "data" chunk's size: a "fmt " chunk
// (PCM for the integer formats, IEEE float otherwise, which also gets the
// "fact" chunk non-PCM files need) and the "data" chunk header. A writer puts
// it first with dataBytes 0 and rewrites it with the final size when it
// closes. Sizes past what the 32-bit RIFF fields hold are clamped.
std::vector<uint8_t> wavHeader(WavFormat format, uint16_t channels, uint32_t sampleRate, uint64_t dataBytes);

}  // namespace zk
