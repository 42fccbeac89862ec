#pragma once
// Framing of UBX messages for u-blox style GPS receivers: sync bytes 0xB5 0x62,
// class, id, little-endian payload length, payload and an 8-bit Fletcher
// checksum over class to payload end.
#include <cstdint>
#include <span>
#include <vector>

namespace zk {

// 8-bit Fletcher checksum over class, id, length and payload: (B << 8) | A.
uint16_t UbxChecksum(std::span<const uint8_t> classToPayloadEnd);
// A whole UBX frame. A payload longer than the 16-bit length field can say is
// cut to 65535 bytes.
std::vector<uint8_t> UbxFrame(uint8_t cls, uint8_t id, std::span<const uint8_t> payload);
// True when `frame` is exactly one UBX frame with a matching checksum.
bool UbxFrameValid(std::span<const uint8_t> frame);

}  // namespace zk
