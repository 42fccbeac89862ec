/*
 * Loads a receiver firmware image into memory, checks its header, body CRC and version against the
 * receiver's, and cuts the body into upload parts. Load or Assign fill the one byte buffer that
 * Check, VersionText and Parts then only read.
 */
#include "link/firmware_image.h"

#include <algorithm>
#include <fstream>

#include "core/crc16.h"
#include "core/endian.h"
#include "core/text_format.h"
#include "link/zk2_commands.h"

namespace zk {

uint16_t FirmwareBodyCrc(const uint8_t* body, size_t size) {
  return Crc16Ccitt(body, size, TFirmwareImage::kCrcStart, false);
}

bool TFirmwareImage::Load(const std::string& path, std::string& why) {
  // Opening at the end makes tellg give the file size without a separate seek.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    why = "cannot be read";
    return false;
  }
  const std::streamoff size = in.tellg();
  if (size < 0) {
    why = "cannot be read";
    return false;
  }
  // The size is checked before anything is allocated, so an oversized file is never read into
  // memory.
  if (static_cast<uint64_t>(size) > kMaxFileSize) {
    why = "larger than " + std::to_string(kMaxFileSize >> 20) + " MiB";
    return false;
  }
  std::vector<uint8_t> data(static_cast<size_t>(size));
  in.seekg(0);
  // The read is skipped for an empty file, which loads as an empty image that Check later reports
  // as "Empty File!".
  if (!data.empty() && !in.read(reinterpret_cast<char*>(data.data()), size)) {
    why = "cannot be read";
    return false;
  }
  // bytes_ is replaced only after a full read, so every failure path leaves the earlier image in
  // place.
  bytes_ = std::move(data);
  return true;
}

std::string TFirmwareImage::VersionText() const {
  if (bytes_.size() <= kVersionOffset) return {};
  // Clamped to what the file holds: a 100-byte file gives avail 95, read up to the first NUL.
  const size_t avail = std::min(kVersionSize, bytes_.size() - kVersionOffset);
  const auto first = bytes_.begin() + kVersionOffset;
  const auto end = std::find(first, first + static_cast<std::ptrdiff_t>(avail), uint8_t{0});
  return std::string(first, end);
}

TFirmwareImage::Verdict TFirmwareImage::Check(uint32_t deviceFW) const {
  if (bytes_.empty()) return {-1, "Empty File!"};
  // At least one body byte is required, which also keeps the two CRC bytes at offsets 261 and 262
  // in bounds; a file of exactly 263 bytes is refused.
  if (bytes_.size() <= kBodyOffset) return {-1, "Incompatible Header!"};
  if (bytes_[0] != '1') return {-1, "Incompatible Header Version!"};
  const uint16_t stored = readLE<uint16_t>(bytes_.data() + kCrcOffset);
  if (FirmwareBodyCrc(bytes_.data() + kBodyOffset, bytes_.size() - kBodyOffset) != stored)
    return {-1, "File CRC Error!"};
  const std::string version = VersionText();
  const uint32_t mine = VersionTextToInt(version);
  const int result = mine < deviceFW ? 1 : mine > deviceFW ? 2 : 0;
  return {result, version};
}

std::vector<std::vector<uint8_t>> TFirmwareImage::Parts(std::string* skipped) const {
  std::vector<std::vector<uint8_t>> parts;
  if (bytes_.size() <= kBodyOffset) return parts;
  size_t pos = kBodyOffset;
  while (pos < bytes_.size()) {
    const size_t left = bytes_.size() - pos;
    if (left <= kRecordSkip) {
      // Nothing to program: an upload command without data is never sent.
      if (skipped) *skipped = "Trailing record of " + std::to_string(left) + " bytes skipped";
      break;
    }
    // Example: a 4100-byte body gives n 2048 (pos moves 2051), then with 2049 left n 2046 (pos
    // moves 2049), so two parts of 2049 and 2047 bytes including the opcode.
    const size_t n = std::min(kMaxRecordData, left - kRecordSkip);
    std::vector<uint8_t> part;
    part.reserve(n + 1);
    part.push_back(zk2op::UploadPart);
    const auto from = bytes_.begin() + static_cast<std::ptrdiff_t>(pos + kRecordSkip);
    part.insert(part.end(), from, from + static_cast<std::ptrdiff_t>(n));
    parts.push_back(std::move(part));
    pos += kRecordSkip + n;
  }
  return parts;
}

}  // namespace zk
