#pragma once
// Coding of the program's structured blobs: little-endian fields read at a
// byte cursor, texts as a signed 32-bit byte count followed by UTF-16LE code
// units. Blob bytes come from the database file and are untrusted: every
// reader takes the blob's size and throws BlobReadError (leaving the cursor
// and the destination unchanged) when a field would pass its end.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/db/db_error.h"

namespace zk::db {

using BlobBytes = std::span<const uint8_t>;

void ReadBlobByte(BlobBytes blob, uint32_t& cursor, uint8_t& value);
void ReadBlobInt32(BlobBytes blob, uint32_t& cursor, int32_t& value);
void ReadBlobValue32(BlobBytes blob, uint32_t& cursor, uint32_t& value);
void ReadBlobInt64(BlobBytes blob, uint32_t& cursor, int64_t& value);
// Reads the byte count L, then L div 2 UTF-16 code units (returned as UTF-8);
// the cursor moves by 4 + L, so an odd count skips its last byte. A negative
// count, or one that passes the blob's end, is refused.
void ReadBlobString(BlobBytes blob, uint32_t& cursor, std::string& value);

// Appends the byte count (2 x the UTF-16 code units) and the code units of a
// UTF-8 text. An empty text writes only the count 0.
void WriteStreamString(std::vector<uint8_t>& stream, std::string_view utf8);

}  // namespace zk::db
