#include "sim/wav_writer.h"

#include <stdexcept>
#include <vector>

#include "core/endian.h"

namespace zk::sim {

namespace {
constexpr uint64_t kMaxRiffData = 0xFFFFFFFFull - 64;  // RIFF sizes are 32-bit

template <typename T>
void appendLE(std::vector<uint8_t>& buf, T v) {
  const size_t at = buf.size();
  buf.resize(at + sizeof(T));
  writeLE<T>(buf.data() + at, v);
}
}  // namespace

WavWriter::WavWriter(const std::string& path, uint16_t channels, uint32_t sampleRate, WavFormat format)
    : path_(path), channels_(channels), format_(format) {
  if (channels == 0 || sampleRate == 0) throw std::invalid_argument("WAV needs channels and a sample rate");
  bytesPerSample_ = format == WavFormat::Int16 ? 2 : 4;
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) throw std::runtime_error("cannot create " + path);
  const bool isFloat = format == WavFormat::Float32;
  std::vector<uint8_t> h;
  h.insert(h.end(), {'R', 'I', 'F', 'F'});
  appendLE<uint32_t>(h, 0);  // completed by close()
  h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  appendLE<uint32_t>(h, isFloat ? 18 : 16);
  appendLE<uint16_t>(h, isFloat ? 3 : 1);
  appendLE<uint16_t>(h, channels);
  appendLE<uint32_t>(h, sampleRate);
  appendLE<uint32_t>(h, sampleRate * channels * bytesPerSample_);
  appendLE<uint16_t>(h, static_cast<uint16_t>(channels * bytesPerSample_));
  appendLE<uint16_t>(h, static_cast<uint16_t>(bytesPerSample_ * 8));
  if (isFloat) {
    appendLE<uint16_t>(h, 0);  // cbSize
    h.insert(h.end(), {'f', 'a', 'c', 't'});
    appendLE<uint32_t>(h, 4);
    factOffset_ = static_cast<uint32_t>(h.size());
    appendLE<uint32_t>(h, 0);
  }
  h.insert(h.end(), {'d', 'a', 't', 'a'});
  dataSizeOffset_ = static_cast<uint32_t>(h.size());
  appendLE<uint32_t>(h, 0);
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
  if (!out_) throw std::runtime_error("write failed: " + path_);
}

void WavWriter::checkFormat(WavFormat f) const {
  if (closed_) throw std::logic_error("WAV file already closed: " + path_);
  if (f != format_) throw std::invalid_argument("sample type does not match the WAV format");
}

void WavWriter::reserve(size_t frames) {
  const uint64_t bytes = (frames_ + frames) * channels_ * bytesPerSample_;
  if (bytes > kMaxRiffData) throw std::runtime_error("WAV file would exceed 4 GiB: " + path_);
}

void WavWriter::write(const int16_t* s, size_t frames) {
  checkFormat(WavFormat::Int16);
  reserve(frames);
  std::vector<uint8_t> buf(frames * channels_ * 2);
  for (size_t k = 0; k < frames * channels_; ++k) writeLE<int16_t>(buf.data() + 2 * k, s[k]);
  writeBytes(buf.data(), buf.size());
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
  closed_ = true;
  const uint64_t dataBytes = frames_ * channels_ * bytesPerSample_;
  uint8_t b[4];
  auto patch = [&](uint32_t offset, uint32_t value) {
    writeLE<uint32_t>(b, value);
    out_.seekp(offset);
    out_.write(reinterpret_cast<const char*>(b), 4);
  };
  patch(4, static_cast<uint32_t>(dataSizeOffset_ + 4 + dataBytes - 8));
  patch(dataSizeOffset_, static_cast<uint32_t>(dataBytes));
  if (factOffset_) patch(factOffset_, static_cast<uint32_t>(frames_));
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

void RawWriter::close() {
  out_.close();
  if (!out_) throw std::runtime_error("could not complete " + path_);
}

}  // namespace zk::sim
