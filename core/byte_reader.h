/*
 * ByteReader walks a borrowed buffer with one cursor and keeps only a pointer, so the caller must
 * keep the bytes alive while reading. Every read calls require() before touching memory, and the
 * error names the field, the offset and what remains. ByteWriter appends encoded fields to a
 * vector it owns. SpanWriter writes into a fixed caller buffer with the same kind of check. All
 * three leave byte order to readLE, readBE, writeLE and writeBE.
 */
#pragma once
// Bounded sequential access to untrusted bytes: every read checks what remains
// and throws ByteReaderError instead of reading past the end.
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/endian.h"

namespace zk {

class ByteReaderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit ByteReader(std::span<const uint8_t> s) : data_(s.data()), size_(s.size()) {}

  size_t position() const { return pos_; }
  size_t size() const { return size_; }
  size_t remaining() const { return size_ - pos_; }
  bool atEnd() const { return pos_ >= size_; }

  // Compares n with remaining() instead of adding n to pos_, so a huge n cannot wrap around and
  // pass the check.
  void require(size_t n, const char* what = "field") const {
    if (n > remaining())
      throw ByteReaderError(std::string("truncated data: ") + what + " needs " + std::to_string(n) +
                            " bytes at offset " + std::to_string(pos_) + ", only " +
                            std::to_string(remaining()) + " remain");
  }
  // Seeking exactly to size_ is allowed and makes atEnd() true; a position beyond that throws and
  // keeps the old position.
  void seek(size_t pos) {
    if (pos > size_) throw ByteReaderError("seek past end at offset " + std::to_string(pos));
    pos_ = pos;
  }
  void skip(size_t n) {
    require(n, "skip");
    pos_ += n;
  }

  template <typename T>
  T le(const char* what = "value") {
    require(sizeof(T), what);
    T v = readLE<T>(data_ + pos_);
    pos_ += sizeof(T);
    return v;
  }
  template <typename T>
  T be(const char* what = "value") {
    require(sizeof(T), what);
    T v = readBE<T>(data_ + pos_);
    pos_ += sizeof(T);
    return v;
  }
  uint8_t u8(const char* what = "byte") { return le<uint8_t>(what); }

  // The span points into the reader's buffer and copies nothing, so it is valid only while that
  // buffer lives.
  std::span<const uint8_t> bytes(size_t n, const char* what = "bytes") {
    require(n, what);
    std::span<const uint8_t> s(data_ + pos_, n);
    pos_ += n;
    return s;
  }
  // For n == 0, memcpy is not called, so an empty copy never hands dst to memcpy.
  void copy(void* dst, size_t n, const char* what = "bytes") {
    require(n, what);
    if (n) std::memcpy(dst, data_ + pos_, n);
    pos_ += n;
  }
  // Not checked: at the end this points one past the last byte and must not be read.
  const uint8_t* current() const { return data_ + pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Appends little/big-endian fields to a growing byte vector.
class ByteWriter {
 public:
  template <typename T>
  ByteWriter& le(T v) {
    uint8_t b[sizeof(T)];
    writeLE<T>(b, v);
    buf_.insert(buf_.end(), b, b + sizeof(T));
    return *this;
  }
  template <typename T>
  ByteWriter& be(T v) {
    uint8_t b[sizeof(T)];
    writeBE<T>(b, v);
    buf_.insert(buf_.end(), b, b + sizeof(T));
    return *this;
  }
  ByteWriter& bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    buf_.insert(buf_.end(), b, b + n);
    return *this;
  }
  ByteWriter& zeros(size_t n) {
    buf_.insert(buf_.end(), n, 0);
    return *this;
  }
  const std::vector<uint8_t>& data() const { return buf_; }
  // Moves the bytes out instead of copying them; call it when the writer is finished.
  std::vector<uint8_t> take() { return std::move(buf_); }
  size_t size() const { return buf_.size(); }

 private:
  std::vector<uint8_t> buf_;
};

// Writes little-endian fields into a caller's buffer of fixed size, for paths
// that must not allocate; writing past its end throws ByteReaderError.
class SpanWriter {
 public:
  SpanWriter(uint8_t* data, size_t size) : data_(data), size_(size) {}

  template <typename T>
  SpanWriter& le(T v) {
    require(sizeof(T));
    writeLE<T>(data_ + pos_, v);
    pos_ += sizeof(T);
    return *this;
  }
  SpanWriter& zeros(size_t n) {
    require(n);
    if (n) std::memset(data_ + pos_, 0, n);
    pos_ += n;
    return *this;
  }
  size_t position() const { return pos_; }

 private:
  // size_ - pos_ cannot underflow, because every write checks first and pos_ therefore stays at or
  // below size_.
  void require(size_t n) const {
    if (n > size_ - pos_)
      throw ByteReaderError("buffer full: " + std::to_string(n) + " bytes at offset " + std::to_string(pos_) +
                            ", only " + std::to_string(size_ - pos_) + " remain");
  }
  uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace zk
