/*
 * Builds device-side packet frames to feed the frame parser in tests. Each frame is a start magic,
 * then little-endian count, payload length, voltage, type and fail count filling the first 16
 * bytes, then the payload and a stop magic. Append joins frames into one stream.
 */
#pragma once
// Builders of device-side frames for tests (the host side is TPAZK2::FormatCommand).
#include <cstdint>
#include <vector>

#include "core/endian.h"
#include "link/frame_parser.h"

namespace zk::test {

inline std::vector<uint8_t> PacketFrame(uint16_t type, const std::vector<uint8_t>& payload, uint32_t count = 1,
                                        uint16_t voltage = 0, uint16_t failCount = 0) {
  // The overhead covers the header plus the trailing stop magic.
  std::vector<uint8_t> f(payload.size() + kZK2PacketOverhead);
  writeLE<uint32_t>(f.data(), kZK2StartMagic);
  writeLE<uint32_t>(f.data() + 4, count);
  writeLE<uint16_t>(f.data() + 8, static_cast<uint16_t>(payload.size()));
  writeLE<uint16_t>(f.data() + 10, voltage);
  writeLE<uint16_t>(f.data() + 12, type);
  writeLE<uint16_t>(f.data() + 14, failCount);
  std::copy(payload.begin(), payload.end(), f.begin() + kZK2PacketHeaderSize);
  writeLE<uint32_t>(f.data() + kZK2PacketHeaderSize + payload.size(), kZK2StopMagic);
  return f;
}

inline void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

}  // namespace zk::test
