#include "storage/replay/replay_format.h"

#include <langinfo.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/endian.h"

namespace zk::replay {

// ---- records ----------------------------------------------------------------

void TRSGPS::encode(uint8_t* p) const {
  UTCDateTime.store(p + 0);
  Lat.store(p + 9);
  Lon.store(p + 18);
  writeLE<double>(p + 27, Altitude);
  writeLE<int32_t>(p + 35, Fix);
  writeLE<double>(p + 39, Speed);
  writeLE<double>(p + 47, HAccuracy);
}

TRSGPS TRSGPS::decode(const uint8_t* p) {
  TRSGPS g;
  g.UTCDateTime = TUTCDateTime::load(p + 0);
  g.Lat = TGPSCoord::load(p + 9);
  g.Lon = TGPSCoord::load(p + 18);
  g.Altitude = readLE<double>(p + 27);
  g.Fix = readLE<int32_t>(p + 35);
  g.Speed = readLE<double>(p + 39);
  g.HAccuracy = readLE<double>(p + 47);
  return g;
}

void TRSMainHeader::encode(uint8_t* p) const {
  writeLE<uint32_t>(p + 0, Version);
  std::memcpy(p + 4, FileName, sizeof(FileName));
  writeLE<double>(p + 128, TS);
  std::memcpy(p + 136, UID, sizeof(UID));
  writeLE<uint32_t>(p + 152, Part);
  writeLE<int32_t>(p + 156, MandatoryChunks);
}

TRSMainHeader TRSMainHeader::decode(const uint8_t* p) {
  TRSMainHeader h;
  h.Version = readLE<uint32_t>(p + 0);
  std::memcpy(h.FileName, p + 4, sizeof(h.FileName));
  h.TS = readLE<double>(p + 128);
  std::memcpy(h.UID, p + 136, sizeof(h.UID));
  h.Part = readLE<uint32_t>(p + 152);
  h.MandatoryChunks = readLE<int32_t>(p + 156);
  return h;
}

std::string TRSMainHeader::fileNameBytes() const {
  const size_t n = std::min<size_t>(FileName[0], kMaxFileNameChars);
  return std::string(reinterpret_cast<const char*>(FileName + 1), n);
}

void TRSMainHeader::setFileNameBytes(const std::string& bytes) {
  std::memset(FileName, 0, sizeof(FileName));
  const size_t n = std::min(bytes.size(), kMaxFileNameChars);
  FileName[0] = static_cast<uint8_t>(n);
  std::memcpy(FileName + 1, bytes.data(), n);
}

void TRSChunkHeader::encode(uint8_t* p) const {
  writeLE<uint32_t>(p + 0, OffsetToNext);
  writeLE<uint32_t>(p + 4, Index);
  writeLE<int32_t>(p + 8, DataType);
  writeLE<double>(p + 12, TS);
  writeLE<double>(p + 20, HRTS);
  GPS.encode(p + 28);
  writeLE<uint32_t>(p + 83, Flags);
  writeLE<uint32_t>(p + 87, DataLen);
}

TRSChunkHeader TRSChunkHeader::decode(const uint8_t* p) {
  TRSChunkHeader h;
  h.OffsetToNext = readLE<uint32_t>(p + 0);
  h.Index = readLE<uint32_t>(p + 4);
  h.DataType = readLE<int32_t>(p + 8);
  h.TS = readLE<double>(p + 12);
  h.HRTS = readLE<double>(p + 20);
  h.GPS = TRSGPS::decode(p + 28);
  h.Flags = readLE<uint32_t>(p + 83);
  h.DataLen = readLE<uint32_t>(p + 87);
  return h;
}

// ---- date-times -------------------------------------------------------------

namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

constexpr int64_t kUnixEpochDays = 25569;  // 1970-01-01 as a date-time
const double kMinDateTime = static_cast<double>(daysFromCivil(1, 1, 1) + kUnixEpochDays);
const double kMaxDateTime = static_cast<double>(daysFromCivil(9999, 12, 31) + kUnixEpochDays + 1);

}  // namespace

double encodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms) {
  const double days = static_cast<double>(daysFromCivil(year, month, day) + kUnixEpochDays);
  const double frac = ((hour * 60.0 + minute) * 60.0 + second + ms / 1000.0) / 86400.0;
  return days >= 0 ? days + frac : days - frac;
}

// Before 1899-12-30 the fraction counts backwards, so the first day's values
// lie between kMinDateTime - 1 (exclusive) and kMinDateTime.
bool dateTimeInRange(double dt) { return std::isfinite(dt) && dt > kMinDateTime - 1.0 && dt < kMaxDateTime; }

DateTimeParts decodeDateTime(double dt) {
  DateTimeParts p;
  if (!dateTimeInRange(dt)) return p;
  const double whole = std::trunc(dt);
  int64_t msOfDay = std::llround(std::fabs(dt - whole) * 86400000.0);
  if (msOfDay >= 86400000) msOfDay = 86399999;
  civilFromDays(static_cast<int64_t>(whole) - kUnixEpochDays, p.year, p.month, p.day);
  p.hour = static_cast<int>(msOfDay / 3600000);
  p.minute = static_cast<int>(msOfDay / 60000 % 60);
  p.second = static_cast<int>(msOfDay / 1000 % 60);
  p.ms = static_cast<int>(msOfDay % 1000);
  return p;
}

double localNowDateTime() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  return encodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                        ms < 0 ? 0 : ms);
}

// ---- text -------------------------------------------------------------------

namespace {

// Code points of the Windows-1252 bytes 0x80..0x9F (0 = unassigned).
constexpr uint16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Decodes one UTF-8 sequence; malformed input yields U+FFFD and moves one byte.
uint32_t nextCodePoint(const std::string& s, size_t& i) {
  const auto b0 = static_cast<uint8_t>(s[i]);
  auto cont = [&](size_t k) { return i + k < s.size() && (static_cast<uint8_t>(s[i + k]) & 0xC0) == 0x80; };
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  if ((b0 & 0xE0) == 0xC0 && cont(1)) {
    const uint32_t cp = ((b0 & 0x1Fu) << 6) | (static_cast<uint8_t>(s[i + 1]) & 0x3Fu);
    i += 2;
    return cp;
  }
  if ((b0 & 0xF0) == 0xE0 && cont(1) && cont(2)) {
    const uint32_t cp = ((b0 & 0x0Fu) << 12) | ((static_cast<uint8_t>(s[i + 1]) & 0x3Fu) << 6) |
                        (static_cast<uint8_t>(s[i + 2]) & 0x3Fu);
    i += 3;
    return cp;
  }
  if ((b0 & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
    const uint32_t cp = ((b0 & 0x07u) << 18) | ((static_cast<uint8_t>(s[i + 1]) & 0x3Fu) << 12) |
                        ((static_cast<uint8_t>(s[i + 2]) & 0x3Fu) << 6) | (static_cast<uint8_t>(s[i + 3]) & 0x3Fu);
    i += 4;
    return cp;
  }
  ++i;
  return 0xFFFD;
}

void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string utf8ToAnsi(const std::string& utf8, size_t maxChars) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size() && out.size() < maxChars) {
    const uint32_t cp = nextCodePoint(utf8, i);
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
      continue;
    }
    char mapped = '?';
    for (int k = 0; k < 32; ++k)
      if (kCp1252High[k] != 0 && kCp1252High[k] == cp) mapped = static_cast<char>(0x80 + k);
    out += mapped;
  }
  return out;
}

std::string ansiToUtf8(const std::string& ansi) {
  std::string out;
  for (char c : ansi) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 0x80 && b < 0xA0)
      appendUtf8(out, kCp1252High[b - 0x80] ? kCp1252High[b - 0x80] : 0xFFFD);
    else
      appendUtf8(out, b);
  }
  return out;
}

// ---- identifier -------------------------------------------------------------

std::string shortMonthName(int month) {
  if (month < 1 || month > 12) return {};
  return nl_langinfo(static_cast<nl_item>(ABMON_1 + month - 1));
}

std::string identifierText(const TRSMainHeader& h) {
  const DateTimeParts t = decodeDateTime(h.TS);
  char date[64];
  if (h.Version == 1)
    std::snprintf(date, sizeof(date), "%02d_%s_%04d_%02d_%02d", t.day, shortMonthName(t.month).c_str(), t.year,
                  t.hour, t.minute);
  else
    std::snprintf(date, sizeof(date), "%02d_%02d_%04d_%02d_%02d", t.day, t.month, t.year, t.hour, t.minute);
  // The stored name is already 8-bit; the month name comes from the locale.
  return h.fileNameBytes() + utf8ToAnsi(date) + std::to_string(h.Version);
}

T128BitDigest recordingUid(const TRSMainHeader& h) { return md5(identifierText(h) + kHeaderSalt); }

T128BitDigest scrambleSequence(const TRSMainHeader& h) { return md5(identifierText(h) + kScrambleSalt); }

// ---- chunk data -------------------------------------------------------------

std::vector<uint8_t> deflateData(const uint8_t* data, size_t size) {
  uLongf n = compressBound(static_cast<uLong>(size));
  std::vector<uint8_t> out(n);
  static const uint8_t empty = 0;
  const int rc = compress2(out.data(), &n, size ? data : &empty, static_cast<uLong>(size), Z_DEFAULT_COMPRESSION);
  if (rc != Z_OK) throw FormatError("zlib deflate failed (" + std::to_string(rc) + ")");
  out.resize(n);
  return out;
}

void inflateData(const uint8_t* data, size_t size, std::vector<uint8_t>& out, size_t maxOut) {
  out.clear();
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw FormatError("zlib inflate could not start");
  zs.next_in = const_cast<Bytef*>(data);
  zs.avail_in = static_cast<uInt>(size);
  uint8_t buf[16384];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    zs.next_out = buf;
    zs.avail_out = sizeof(buf);
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&zs);
      throw FormatError(rc == Z_BUF_ERROR ? "compressed chunk data is incomplete"
                                          : "compressed chunk data is damaged");
    }
    const size_t got = sizeof(buf) - zs.avail_out;
    if (out.size() + got > maxOut) {
      inflateEnd(&zs);
      throw FormatError("compressed chunk inflates to more than " + std::to_string(maxOut) + " bytes");
    }
    out.insert(out.end(), buf, buf + got);
    if (rc == Z_OK && got == 0 && zs.avail_in == 0) {
      inflateEnd(&zs);
      throw FormatError("compressed chunk data is incomplete");
    }
  }
  inflateEnd(&zs);
}

void scramble(uint8_t* data, size_t size, const T128BitDigest& seq) {
  if (size < kScrambleBytes) return;
  for (size_t i = 0; i < kScrambleBytes; ++i) data[i] ^= seq[i];
}

const char* chunkTypeName(int32_t type) {
  switch (type) {
    case kChunkDeviceInfo: return "device information";
    case kChunkDeviceCalibration: return "device calibration";
    case kChunkIQ: return "I/Q samples";
    case kChunkMPX: return "MPX samples";
    case kChunkRSQ: return "signal quality";
    case kChunkBandScan: return "band scan";
    default: return "unknown";
  }
}

}  // namespace zk::replay
