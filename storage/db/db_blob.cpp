#include "storage/db/db_blob.h"

#include "core/endian.h"

namespace zk::db {

namespace {

void need(BlobBytes blob, uint32_t cursor, uint64_t n, const char* what) {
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

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

}  // namespace

void ReadBlobByte(BlobBytes blob, uint32_t& cursor, uint8_t& value) { readField(blob, cursor, value, "byte"); }
void ReadBlobInt32(BlobBytes blob, uint32_t& cursor, int32_t& value) { readField(blob, cursor, value, "int32"); }
void ReadBlobValue32(BlobBytes blob, uint32_t& cursor, uint32_t& value) { readField(blob, cursor, value, "uint32"); }
void ReadBlobInt64(BlobBytes blob, uint32_t& cursor, int64_t& value) { readField(blob, cursor, value, "int64"); }

void ReadBlobString(BlobBytes blob, uint32_t& cursor, std::string& value) {
  need(blob, cursor, 4, "text length");
  const int32_t len = readLE<int32_t>(blob.data() + cursor);
  if (len < 0) throw BlobReadError("blob text with negative length " + std::to_string(len) + " at offset " +
                                   std::to_string(cursor));
  need(blob, cursor, 4 + uint64_t(len), "text");
  const uint8_t* p = blob.data() + cursor + 4;
  std::u16string units(size_t(len) / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) units[i] = char16_t(readLE<uint16_t>(p + 2 * i));
  value = Utf16ToUtf8(units);
  cursor += 4u + uint32_t(len);
}

void WriteStreamString(std::vector<uint8_t>& stream, std::string_view utf8) {
  const std::u16string units = Utf8ToUtf16(utf8);
  const size_t base = stream.size();
  stream.resize(base + 4 + 2 * units.size());
  writeLE<int32_t>(stream.data() + base, int32_t(2 * units.size()));
  for (size_t i = 0; i < units.size(); ++i) writeLE<uint16_t>(stream.data() + base + 4 + 2 * i, uint16_t(units[i]));
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const uint8_t b = uint8_t(s[i]);
    char32_t c = 0xFFFD;
    size_t n = 1;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0 || (b & 0xF0) == 0xE0 || (b & 0xF8) == 0xF0) {
      const size_t len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
      char32_t v = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
      size_t k = 1;
      for (; k < len && i + k < s.size() && (uint8_t(s[i + k]) & 0xC0) == 0x80; ++k)
        v = (v << 6) | (uint8_t(s[i + k]) & 0x3F);
      n = k;
      static constexpr char32_t minOf[] = {0, 0, 0x80, 0x800, 0x10000};
      if (k == len && v >= minOf[len] && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) c = v;
    }
    i += n;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += char16_t(0xD800 + (c >> 10));
      out += char16_t(0xDC00 + (c & 0x3FF));
    } else {
      out += char16_t(c);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    appendUtf8(out, c);
  }
  return out;
}

}  // namespace zk::db
