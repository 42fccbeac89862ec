#pragma once
// Writers for synthesised signals: RIFF/WAVE files (int16, int32 or float32
// samples, any channel count; I/Q as two channels I, Q) and raw
// little-endian sample files in the receiver's packet layout.
#include <cstdint>
#include <fstream>
#include <string>

#include "core/wav_file.h"

namespace zk::sim {

class WavWriter {
 public:
  // Throws std::runtime_error when the file cannot be created.
  WavWriter(const std::string& path, uint16_t channels, uint32_t sampleRate, WavFormat format);
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Interleaved frames; the sample type must match the format.
  void write(const int16_t* interleaved, size_t frames);
  void write(const int32_t* interleaved, size_t frames);
  void write(const float* interleaved, size_t frames);
  // Two-channel int16 file from separate I and Q blocks.
  void writeIQ(const int16_t* i, const int16_t* q, size_t n);

  // Completes the header sizes; throws when the file could not be written.
  void close();
  uint64_t framesWritten() const { return frames_; }

 private:
  void writeBytes(const uint8_t* p, size_t n);
  void checkFormat(WavFormat f) const;
  void reserve(size_t frames);

  std::ofstream out_;
  std::string path_;
  uint16_t channels_;
  uint32_t sampleRate_;
  WavFormat format_;
  uint16_t bytesPerSample_;
  uint64_t frames_ = 0;
  bool closed_ = false;
};

// Raw file of the receiver's payloads: per I/Q packet n int16 I then n int16
// Q; MPX as int32; all little-endian.
class RawWriter {
 public:
  explicit RawWriter(const std::string& path);
  void writeIQPacket(const int16_t* i, const int16_t* q, size_t n);
  void writeMPX(const int32_t* x, size_t n);
  void writeFloat(const float* x, size_t n);
  void close();

 private:
  std::ofstream out_;
  std::string path_;
};

}  // namespace zk::sim
