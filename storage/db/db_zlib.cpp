/*
 * Compresses and restores whole buffers as single zlib streams. Deflating is one compress2 call
 * into a buffer sized by compressBound. Inflating hands zlib all input at once and drains the
 * output in 16 KiB chunks under a size cap.
 */
#include "storage/db/db_zlib.h"

#include <zlib.h>

#include <string>

namespace zk::db {

std::vector<uint8_t> ZDeflate(std::span<const uint8_t> data) {
  uLongf outLen = compressBound(uLong(data.size()));
  std::vector<uint8_t> out(outLen);
  const int rc = compress2(out.data(), &outLen, data.data(), uLong(data.size()), Z_DEFAULT_COMPRESSION);
  if (rc != Z_OK) throw DbError("zlib deflate failed (" + std::to_string(rc) + ")");
  out.resize(outLen);
  return out;
}

std::vector<uint8_t> ZInflate(std::span<const uint8_t> data, size_t maxOut) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw DbError("zlib inflate could not start");
  // Frees the zlib state on every return and throw path.
  struct End {
    z_stream* z;
    ~End() { inflateEnd(z); }
  } end{&zs};
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = uInt(data.size());
  std::vector<uint8_t> out;
  uint8_t chunk[16384];
  for (;;) {
    zs.next_out = chunk;
    zs.avail_out = sizeof chunk;
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const size_t got = sizeof chunk - zs.avail_out;
    // Checked before appending, so out never grows past maxOut. With maxOut 10000, a first chunk
    // of 16384 bytes throws.
    if (out.size() + got > maxOut)
      throw DbError("compressed data inflates to more than " + std::to_string(maxOut) + " bytes");
    out.insert(out.end(), chunk, chunk + got);
    if (rc == Z_STREAM_END) break;
    if (rc == Z_OK) continue;
    // Z_BUF_ERROR with no input left means the stream is cut short.
    if (rc == Z_BUF_ERROR && zs.avail_in == 0) throw DbError("compressed data ends before its stream does");
    throw DbError(std::string("compressed data is damaged: ") + (zs.msg ? zs.msg : std::to_string(rc)));
  }
  if (zs.avail_in != 0) throw DbError("compressed data has bytes after its stream");
  return out;
}

}  // namespace zk::db
