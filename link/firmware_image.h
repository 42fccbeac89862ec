#pragma once
// A receiver firmware image (".bin"): a one-byte header version '1', four
// bytes the host does not read, the version text (up to 256 bytes,
// zero-terminated), the body's CRC (CRC-16 start 0x1D0F, no inversion,
// little-endian) and the body. The body is a run of records, each 3 bytes
// the device never gets followed by up to 2048 data bytes; every record but
// the last is full. The boot loader is sent one upload part per record: the
// opcode 0x83 followed by the record's data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zk {

class TFirmwareImage {
 public:
  static constexpr size_t kVersionOffset = 5;
  static constexpr size_t kVersionSize = 256;
  static constexpr size_t kCrcOffset = 261;
  static constexpr size_t kBodyOffset = 263;
  static constexpr size_t kRecordSkip = 3;
  static constexpr size_t kMaxRecordData = 2048;
  static constexpr uint16_t kCrcStart = 0x1D0F;
  // Larger files are no firmware of this receiver and are not read.
  static constexpr size_t kMaxFileSize = 16u << 20;

  // What Check found: -1 unusable, 0 the receiver's own version, 1 older
  // (a downgrade), 2 newer; Message is the reason or the version text.
  struct Verdict {
    int Result = -1;
    std::string Message;
  };

  // Reads the whole file. On failure (missing, unreadable, too large) the
  // image held so far stays and why says what went wrong.
  bool Load(const std::string& path, std::string& why);
  void Assign(std::vector<uint8_t> bytes) { bytes_ = std::move(bytes); }
  void Clear() { bytes_.clear(); }

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  size_t Size() const { return bytes_.size(); }

  // The header and body check, and the version against the receiver's
  // (deviceFW as VersionTextToInt makes it).
  Verdict Check(uint32_t deviceFW) const;
  // The version text: up to the first NUL within its 256 bytes (all 256
  // without one); empty when the file is too short to hold it.
  std::string VersionText() const;
  // The upload parts of the body, each 0x83 followed by one record's data.
  // A trailing record of 3 bytes or fewer holds no data and gives no part;
  // skipped (when given) tells so.
  std::vector<std::vector<uint8_t>> Parts(std::string* skipped = nullptr) const;

 private:
  std::vector<uint8_t> bytes_;
};

// The body CRC of an image file's bytes from offset 263 on.
uint16_t FirmwareBodyCrc(const uint8_t* body, size_t size);

}  // namespace zk
