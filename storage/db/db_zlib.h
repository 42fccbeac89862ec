#pragma once
// Whole-buffer zlib (RFC 1950) streams for the settings cells.
#include <cstdint>
#include <span>
#include <vector>

#include "storage/db/db_error.h"

namespace zk::db {

// Deflates at zlib's default level. Empty input gives the stream of zero bytes.
std::vector<uint8_t> ZDeflate(std::span<const uint8_t> data);

// Inflates exactly one zlib stream. Throws DbError when the bytes are not a
// complete stream, carry trailing bytes, or inflate past maxOut.
std::vector<uint8_t> ZInflate(std::span<const uint8_t> data, size_t maxOut);

}  // namespace zk::db
