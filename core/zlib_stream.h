#pragma once
// Whole-buffer zlib streams (RFC 1950), readable by any zlib.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace zk {

class ZlibError : public std::runtime_error {
 public:
  enum class Kind { Other, Corrupt, Truncated, TooLarge };
  explicit ZlibError(const std::string& what, Kind kind = Kind::Other) : std::runtime_error(what), kind_(kind) {}
  Kind kind() const { return kind_; }
  // What is wrong with the data that held the stream, in a user's words
  // ("the file is cut short (its compressed data ends early)").
  std::string Plain() const;

 private:
  Kind kind_;
};

// A deflate stream kept for many buffers: setting one up costs far more than
// compressing a small buffer, so a caller that packs many keeps one.
class ZlibDeflater {
 public:
  ZlibDeflater();
  ~ZlibDeflater();
  ZlibDeflater(const ZlibDeflater&) = delete;
  ZlibDeflater& operator=(const ZlibDeflater&) = delete;
  // Replaces out with all of source deflated at the default level as one zlib
  // stream.
  void deflate(std::span<const uint8_t> source, std::vector<uint8_t>& out);

 private:
  struct Stream;
  std::unique_ptr<Stream> z_;
};

// An inflate stream kept for many buffers, like ZlibDeflater.
class ZlibInflater {
 public:
  ZlibInflater();
  ~ZlibInflater();
  ZlibInflater(const ZlibInflater&) = delete;
  ZlibInflater& operator=(const ZlibInflater&) = delete;
  // Replaces out with one zlib stream from source inflated; bytes after its
  // end are ignored. Empty, corrupt or truncated data, or output beyond
  // maxOutput bytes, throws ZlibError.
  void inflate(std::span<const uint8_t> source, std::vector<uint8_t>& out,
               size_t maxOutput = std::numeric_limits<size_t>::max());

 private:
  struct Stream;
  std::unique_ptr<Stream> z_;
};

// Deflates all of source at the default level as one zlib stream.
std::vector<uint8_t> CompressStream(std::span<const uint8_t> source);

// Inflates one zlib stream; bytes after its end are ignored. Empty input gives
// empty output. Corrupt or
// truncated data, or output beyond maxOutput bytes, throws ZlibError; every
// reader of stored or outside data passes a limit.
std::vector<uint8_t> DecompressStream(std::span<const uint8_t> source,
                                      size_t maxOutput = std::numeric_limits<size_t>::max());

}  // namespace zk
