#pragma once
// Whole-buffer zlib streams (RFC 1950), readable by any zlib.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <vector>

namespace zk {

class ZlibError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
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
