/*
 * Wraps zlib deflate and inflate streams held on the heap, created once and reset on each call.
 * deflate sizes its output from deflateBound, grows it by doubling, and feeds input in slices of
 * at most 2^30 bytes so zlib's 32-bit counters hold. inflate decodes into a 64 KiB stack buffer,
 * appends each piece while checking the limit, and turns zlib errors into ZlibError kinds.
 * CompressStream and DecompressStream each use a throwaway stream.
 */
#include "core/zlib_stream.h"

#include <zlib.h>

#include <algorithm>
#include <string>

namespace zk {

struct ZlibDeflater::Stream {
  z_stream zs{};
};

ZlibDeflater::ZlibDeflater() : z_(std::make_unique<Stream>()) {
  if (deflateInit(&z_->zs, Z_DEFAULT_COMPRESSION) != Z_OK) throw ZlibError("deflate: cannot initialise");
}

ZlibDeflater::~ZlibDeflater() { deflateEnd(&z_->zs); }

void ZlibDeflater::deflate(std::span<const uint8_t> source, std::vector<uint8_t>& out) {
  z_stream& zs = z_->zs;
  if (deflateReset(&zs) != Z_OK) throw ZlibError("deflate: cannot reset");
  // The +64 adds slack, and sizes above 0x7FFFFFFF are clamped for deflateBound; the doubling
  // below covers any shortfall.
  out.resize(deflateBound(&zs, static_cast<uLong>(std::min<size_t>(source.size(), 0x7FFFFFFF))) + 64);
  size_t pos = 0;
  size_t inLeft = source.size();
  static const uint8_t empty = 0;
  // An empty source points at a static byte so that next_in is never null; the Z_FINISH pass then
  // writes a stream holding no data.
  const uint8_t* in = inLeft ? source.data() : &empty;
  int rc = Z_OK;
  do {
    // zlib counts in 32 bits: feed large buffers in slices.
    const uInt chunk = static_cast<uInt>(std::min<size_t>(inLeft, 1u << 30));
    zs.next_in = const_cast<Bytef*>(in);
    zs.avail_in = chunk;
    // Only the last slice finishes the stream. An empty source is its own last slice, since chunk
    // and inLeft are both 0.
    const int flush = chunk == inLeft ? Z_FINISH : Z_NO_FLUSH;
    do {
      // When the buffer is full it doubles. pos stays valid because it is an offset, and next_out
      // is re-pointed on each pass.
      if (pos == out.size()) out.resize(out.size() * 2);
      zs.next_out = out.data() + pos;
      zs.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - pos, 1u << 30));
      const uInt before = zs.avail_out;
      rc = ::deflate(&zs, flush);
      if (rc == Z_STREAM_ERROR) throw ZlibError("deflate failed");
      pos += before - zs.avail_out;
    } while (zs.avail_in > 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    in += chunk;
    inLeft -= chunk;
  } while (rc != Z_STREAM_END);
  out.resize(pos);
}

struct ZlibInflater::Stream {
  z_stream zs{};
};

ZlibInflater::ZlibInflater() : z_(std::make_unique<Stream>()) {
  if (inflateInit(&z_->zs) != Z_OK) throw ZlibError("inflate: cannot initialise");
}

ZlibInflater::~ZlibInflater() { inflateEnd(&z_->zs); }

void ZlibInflater::inflate(std::span<const uint8_t> source, std::vector<uint8_t>& out, size_t maxOutput) {
  z_stream& zs = z_->zs;
  if (inflateReset(&zs) != Z_OK) throw ZlibError("inflate: cannot reset");
  out.clear();
  zs.next_in = nullptr;  // nothing left over from the previous stream
  zs.avail_in = 0;
  const uint8_t* in = source.data();
  size_t inLeft = source.size();
  uint8_t buf[64 * 1024];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (zs.avail_in == 0) {
      if (inLeft == 0) break;
      const uInt chunk = static_cast<uInt>(std::min<size_t>(inLeft, 1u << 30));
      zs.next_in = const_cast<Bytef*>(in);
      zs.avail_in = chunk;
      in += chunk;
      inLeft -= chunk;
    }
    zs.next_out = buf;
    zs.avail_out = sizeof buf;
    rc = ::inflate(&zs, Z_NO_FLUSH);
    if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
      const std::string msg = zs.msg ? zs.msg : "error " + std::to_string(rc);
      throw ZlibError("inflate: corrupt data (" + msg + ") at input offset " + std::to_string(zs.total_in),
                      ZlibError::Kind::Corrupt);
    }
    const size_t produced = sizeof buf - zs.avail_out;
    // Compares against the room left, maxOutput - out.size(), which cannot underflow because out
    // never grows past maxOutput.
    if (produced > maxOutput - out.size())
      throw ZlibError("inflate: output exceeds the limit of " + std::to_string(maxOutput) + " bytes",
                      ZlibError::Kind::TooLarge);
    out.insert(out.end(), buf, buf + produced);
    // Z_BUF_ERROR with no input left means zlib can go no further, so the check after the loop
    // throws Truncated.
    if (rc == Z_BUF_ERROR && zs.avail_in == 0 && inLeft == 0) break;
  }
  if (rc != Z_STREAM_END)
    throw ZlibError("inflate: data ends before the end of the compressed stream", ZlibError::Kind::Truncated);
}

std::string ZlibError::Plain() const {
  switch (kind_) {
    case Kind::Truncated:
      return "the file is cut short (its compressed data ends early)";
    case Kind::Corrupt:
      return "the file is damaged (its compressed data is corrupt)";
    case Kind::TooLarge:
      return "the file is damaged (its compressed data unpacks to more than it may hold)";
    case Kind::Other:
      break;
  }
  return what();
}

std::vector<uint8_t> CompressStream(std::span<const uint8_t> source) {
  std::vector<uint8_t> out;
  ZlibDeflater().deflate(source, out);
  return out;
}

std::vector<uint8_t> DecompressStream(std::span<const uint8_t> source, size_t maxOutput) {
  std::vector<uint8_t> out;
  // Empty input gives empty output here, whereas ZlibInflater::inflate alone would throw Truncated
  // for it.
  if (!source.empty()) ZlibInflater().inflate(source, out, maxOutput);
  return out;
}

}  // namespace zk
