/*
 * Streams synthesised samples to disk in two shapes. WavWriter writes a RIFF/WAVE header with zero
 * sizes at construction, appends each block of interleaved frames as little-endian bytes after
 * checking the sample type and the 32-bit size limit, and rewrites the header with the final data
 * size in close(); the destructor calls close() if the caller did not. frames_ counts what reached
 * the file, and closed_ refuses writes after close. RawWriter has no header and no size
 * bookkeeping: it appends I/Q packets (all I, then all Q), int32 or float samples, little-endian.
 */
#include "sim/wav_writer.h"

#include <stdexcept>
#include <vector>

#include "core/endian.h"

namespace zk::sim {

namespace {
// Limit on the data bytes, below the 32-bit RIFF size field with a 64-byte margin; reserve()
// checks each block against it before anything is written.
constexpr uint64_t kMaxRiffData = 0xFFFFFFFFull - 64;  // RIFF sizes are 32-bit
}  // namespace

WavWriter::WavWriter(const std::string& path, uint16_t channels, uint32_t sampleRate, WavFormat format)
    : path_(path), channels_(channels), sampleRate_(sampleRate), format_(format) {
  // Checked before the file is opened, so a bad call leaves no file behind.
  if (channels == 0 || sampleRate == 0) throw std::invalid_argument("WAV needs channels and a sample rate");
  bytesPerSample_ = wavBytesPerSample(format);
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) throw std::runtime_error("cannot create " + path);
  // With data size 0 here, a file that is never closed keeps that 0 in its header.
  const std::vector<uint8_t> h = wavHeader(format_, channels_, sampleRate_, 0);  // sizes completed by close()
  writeBytes(h.data(), h.size());
}

WavWriter::~WavWriter() {
  if (!closed_) {
    try {
      close();
    } catch (...) {
      // A destructor cannot report; callers that care call close().
    }
  }
}

void WavWriter::writeBytes(const uint8_t* p, size_t n) {
  out_.write(reinterpret_cast<const char*>(p), static_cast<std::streamsize>(n));
  // The stream's fail state stays set, so after one failed write every later write throws as well.
  if (!out_) throw std::runtime_error("write failed: " + path_);
}

void WavWriter::checkFormat(WavFormat f) const {
  // Writes after close() are refused, since the header has already been completed with the final
  // size.
  if (closed_) throw std::logic_error("WAV file already closed: " + path_);
  if (f != format_) throw std::invalid_argument("sample type does not match the WAV format");
}

void WavWriter::reserve(size_t frames) {
  // Projected total in 64 bits: 2-channel int16 at 1,000,000 frames plus 500 more gives 1,000,500
  // x 2 x 2 = 4,002,000 bytes. A refused block leaves the file unchanged.
  const uint64_t bytes = (frames_ + frames) * channels_ * bytesPerSample_;
  if (bytes > kMaxRiffData) throw std::runtime_error("WAV file would exceed 4 GiB: " + path_);
}

void WavWriter::write(const int16_t* s, size_t frames) {
  checkFormat(WavFormat::Int16);
  reserve(frames);
  // Samples are converted into a scratch buffer so the file's byte order does not depend on the
  // host's.
  std::vector<uint8_t> buf(frames * channels_ * 2);
  for (size_t k = 0; k < frames * channels_; ++k) writeLE<int16_t>(buf.data() + 2 * k, s[k]);
  writeBytes(buf.data(), buf.size());
  // Counted only after writeBytes succeeds, so a failed write does not enter the size close()
  // records.
  frames_ += frames;
}

void WavWriter::write(const int32_t* s, size_t frames) {
  checkFormat(WavFormat::Int32);
  reserve(frames);
  std::vector<uint8_t> buf(frames * channels_ * 4);
  for (size_t k = 0; k < frames * channels_; ++k) writeLE<int32_t>(buf.data() + 4 * k, s[k]);
  writeBytes(buf.data(), buf.size());
  frames_ += frames;
}

void WavWriter::write(const float* s, size_t frames) {
  checkFormat(WavFormat::Float32);
  reserve(frames);
  std::vector<uint8_t> buf(frames * channels_ * 4);
  for (size_t k = 0; k < frames * channels_; ++k) writeLE<float>(buf.data() + 4 * k, s[k]);
  writeBytes(buf.data(), buf.size());
  frames_ += frames;
}

void WavWriter::writeIQ(const int16_t* i, const int16_t* q, size_t n) {
  if (channels_ != 2) throw std::invalid_argument("I/Q needs a two-channel WAV file");
  std::vector<int16_t> inter(2 * n);
  for (size_t k = 0; k < n; ++k) {
    inter[2 * k] = i[k];
    inter[2 * k + 1] = q[k];
  }
  write(inter.data(), n);
}

void WavWriter::close() {
  if (closed_) return;
  // Set before the header is rewritten, so a throw below does not make the destructor try again,
  // and later writes are refused.
  closed_ = true;
  // Data size in bytes: 48000 frames of 2-channel int16 give 48000 x 2 x 2 = 192000.
  const std::vector<uint8_t> h = wavHeader(format_, channels_, sampleRate_, frames_ * channels_ * bytesPerSample_);
  out_.seekp(0);
  out_.write(reinterpret_cast<const char*>(h.data()), static_cast<std::streamsize>(h.size()));
  out_.close();
  if (!out_) throw std::runtime_error("could not complete " + path_);
}

RawWriter::RawWriter(const std::string& path) : path_(path) {
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) throw std::runtime_error("cannot create " + path);
}

void RawWriter::writeIQPacket(const int16_t* i, const int16_t* q, size_t n) {
  std::vector<uint8_t> buf(4 * n);
  for (size_t k = 0; k < n; ++k) {
    writeLE<int16_t>(buf.data() + 2 * k, i[k]);
    writeLE<int16_t>(buf.data() + 2 * (n + k), q[k]);
  }
  out_.write(reinterpret_cast<const char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
  if (!out_) throw std::runtime_error("write failed: " + path_);
}

void RawWriter::writeMPX(const int32_t* x, size_t n) {
  std::vector<uint8_t> buf(4 * n);
  for (size_t k = 0; k < n; ++k) writeLE<int32_t>(buf.data() + 4 * k, x[k]);
  out_.write(reinterpret_cast<const char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
  if (!out_) throw std::runtime_error("write failed: " + path_);
}

void RawWriter::writeFloat(const float* x, size_t n) {
  std::vector<uint8_t> buf(4 * n);
  for (size_t k = 0; k < n; ++k) writeLE<float>(buf.data() + 4 * k, x[k]);
  out_.write(reinterpret_cast<const char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
  if (!out_) throw std::runtime_error("write failed: " + path_);
}

// No header to complete; a failed seek-free flush or close shows up here as a throw.
void RawWriter::close() {
  out_.close();
  if (!out_) throw std::runtime_error("could not complete " + path_);
}

}  // namespace zk::sim
