/*
 * Reads and writes the fields of structured blobs. Every reader checks the bytes it needs against
 * the blob's size with need() before touching the destination or cursor, reads little-endian, and
 * only then advances the cursor. Texts are a signed 32-bit byte count followed by UTF-16 code
 * units, converted to and from UTF-8.
 */
#include "storage/db/db_blob.h"

#include "core/endian.h"
#include "core/utf16.h"

namespace zk::db {

namespace {

void need(BlobBytes blob, uint32_t cursor, uint64_t n, const char* what) {
  // Summed in 64 bits, so a cursor near 4 GiB plus n cannot wrap around and pass the check.
  if (uint64_t(cursor) + n > blob.size())
    throw BlobReadError(std::string("blob too short: ") + what + " needs " + std::to_string(n) +
                        " bytes at offset " + std::to_string(cursor) + " of " + std::to_string(blob.size()));
}

template <typename T>
void readField(BlobBytes blob, uint32_t& cursor, T& value, const char* what) {
  need(blob, cursor, sizeof(T), what);
  value = readLE<T>(blob.data() + cursor);
  cursor += sizeof(T);
}

}  // namespace

void ReadBlobByte(BlobBytes blob, uint32_t& cursor, uint8_t& value) { readField(blob, cursor, value, "byte"); }
void ReadBlobInt32(BlobBytes blob, uint32_t& cursor, int32_t& value) { readField(blob, cursor, value, "int32"); }
void ReadBlobValue32(BlobBytes blob, uint32_t& cursor, uint32_t& value) { readField(blob, cursor, value, "uint32"); }
void ReadBlobInt64(BlobBytes blob, uint32_t& cursor, int64_t& value) { readField(blob, cursor, value, "int64"); }

void ReadBlobString(BlobBytes blob, uint32_t& cursor, std::string& value) {
  need(blob, cursor, 4, "text length");
  const int32_t len = readLE<int32_t>(blob.data() + cursor);
  // Refused with its own message; converted to 64 bits below, a negative count would read as a
  // huge one.
  if (len < 0) throw BlobReadError("blob text with negative length " + std::to_string(len) + " at offset " +
                                   std::to_string(cursor));
  need(blob, cursor, 4 + uint64_t(len), "text");
  const uint8_t* p = blob.data() + cursor + 4;
  // Units are len / 2: a count of 5 gives 2 units, and the fifth byte is only skipped by the
  // cursor step.
  std::u16string units(size_t(len) / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) units[i] = char16_t(readLE<uint16_t>(p + 2 * i));
  value = Utf16ToUtf8(units);
  // The cursor passes the count and all len bytes, odd last byte included.
  cursor += 4u + uint32_t(len);
}

void WriteStreamString(std::vector<uint8_t>& stream, std::string_view utf8) {
  const std::u16string units = Utf8ToUtf16(utf8);
  const size_t base = stream.size();
  stream.resize(base + 4 + 2 * units.size());
  // The count is in bytes, not units: 3 code units write 6.
  writeLE<int32_t>(stream.data() + base, int32_t(2 * units.size()));
  for (size_t i = 0; i < units.size(); ++i) writeLE<uint16_t>(stream.data() + base + 4 + 2 * i, uint16_t(units[i]));
}

}  // namespace zk::db
