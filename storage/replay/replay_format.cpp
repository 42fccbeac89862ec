/*
 * Turns the packed header and GPS records into bytes and back, one field at a time at fixed
 * offsets. It also builds a recording's identifier text from its main header and hashes it with
 * one of two salts, giving either the recording's UID or the XOR sequence for chunk data.
 * Inflating wraps the zlib stream and turns each kind of zlib error into a FormatError whose text
 * reads as a clause about the chunk. The scramble XORs the first 16 bytes, so applying it twice
 * gives back the original data.
 */
#include "storage/replay/replay_format.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/cp1252.h"
#include "core/endian.h"

namespace zk::replay {

// ---- records ----------------------------------------------------------------

void TRSGPS::encode(uint8_t* p) const {
  // Each coordinate and the date-time take 9 bytes, so the doubles and the fix start at 27, 35, 39
  // and 47; the last double ends at 47 + 8 = 55, the record's size.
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
  // All 124 bytes are copied, the length byte and any bytes past the name included; TS then starts
  // at 4 + 124 = 128.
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
  // The length byte is clamped, so a damaged value such as 200 still yields only 123 bytes and
  // never reads past the array.
  const size_t n = std::min<size_t>(FileName[0], kMaxFileNameChars);
  return std::string(reinterpret_cast<const char*>(FileName + 1), n);
}

void TRSMainHeader::setFileNameBytes(const std::string& bytes) {
  // Zeroing first leaves the bytes after the name zero, so a shorter name does not keep stale
  // bytes of an earlier one when the header is encoded.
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
  // The GPS record fills bytes 28 to 82; Flags and DataLen follow, and DataLen ends at 87 + 4 =
  // 91, the chunk header size.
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

// ---- date-times and names ----------------------------------------------------

bool dateTimeInRange(double dt) {
  // Before 1899-12-30 the whole part counts backwards and the fraction
  // forwards, so 0001-01-01 23:59 is just above the first day's value.
  static const double kMin = EncodeDateTime(1, 1, 1);
  // One day past 9999-12-31, so every time of that day is below the bound; the lower bound sits
  // one day below kMin so every time of day on the first day passes.
  static const double kMax = EncodeDateTime(9999, 12, 31) + 1.0;
  return std::isfinite(dt) && dt > kMin - 1.0 && dt < kMax;
}

std::string headerFileName(const std::string& path) {
  // Every character becomes one byte, so the first 123 bytes are the first
  // 123 characters.
  return Utf8ToWindows1252(std::filesystem::path(path).filename().string()).substr(0, kMaxFileNameChars);
}

// ---- identifier -------------------------------------------------------------

std::string identifierText(const TRSMainHeader& h) {
  // A non-finite or out-of-range start time gives default parts instead of failing, so even a
  // damaged header yields an identifier.
  const DateTimeParts t = dateTimeInRange(h.TS) ? DecodeDateTime(h.TS) : DateTimeParts{};
  char date[64];
  // Only version 1 uses the locale's month names; the modulo keeps the index within the twelve
  // names for any month value.
  if (h.Version == 1)
    std::snprintf(date, sizeof(date), "%02d_%s_%04d_%02d_%02d", t.day,
                  UserFormatSettings().shortMonthNames[static_cast<size_t>(t.month - 1) % 12].c_str(), t.year, t.hour,
                  t.minute);
  else
    std::snprintf(date, sizeof(date), "%02d_%02d_%04d_%02d_%02d", t.day, t.month, t.year, t.hour, t.minute);
  // The stored name is already 8-bit; the month name comes from the user's locale.
  return h.fileNameBytes() + Utf8ToWindows1252(date) + std::to_string(h.Version);
}

// Both digests hash the same text with different salts, so a change to the name, start time or
// version changes both.
T128BitDigest recordingUid(const TRSMainHeader& h) { return md5(identifierText(h) + kHeaderSalt); }

T128BitDigest scrambleSequence(const TRSMainHeader& h) { return md5(identifierText(h) + kScrambleSalt); }

// ---- chunk data -------------------------------------------------------------

std::vector<uint8_t> deflateData(const uint8_t* data, size_t size) { return CompressStream({data, size}); }

void inflateChunk(ZlibInflater& inflater, const uint8_t* data, size_t size, std::vector<uint8_t>& out,
                  size_t maxOut) {
  // Each known error kind gets its own message; Other leaves the switch and falls through to the
  // generic message carrying the library's text.
  try {
    inflater.inflate({data, size}, out, maxOut);
  } catch (const ZlibError& e) {
    switch (e.kind()) {
      case ZlibError::Kind::Truncated:
        throw FormatError("its compressed data ends early");
      case ZlibError::Kind::Corrupt:
        throw FormatError("its compressed data is corrupt");
      case ZlibError::Kind::TooLarge:
        throw FormatError("its compressed data unpacks to more than a chunk can hold");
      case ZlibError::Kind::Other:
        break;
    }
    throw FormatError(std::string("compressed chunk data: ") + e.what());
  }
}

// A fresh inflater for a single call, for data that is not part of a recording's chunk stream.
void inflateData(const uint8_t* data, size_t size, std::vector<uint8_t>& out, size_t maxOut) {
  ZlibInflater inflater;
  inflateChunk(inflater, data, size, out, maxOut);
}

void scramble(uint8_t* data, size_t size, const T128BitDigest& seq) {
  // Data shorter than 16 bytes is left unchanged.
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
