/*
 * Builds and checks UBX frames. UbxFrame lays out the sync bytes, class, id, length and payload,
 * then checksums everything from class to the payload's end. UbxFrameValid recomputes that same
 * range and compares it with the stored trailer.
 */
#include "core/ubx_frame.h"

#include <algorithm>

#include "core/endian.h"

namespace zk {

uint16_t UbxChecksum(std::span<const uint8_t> bytes) {
  uint8_t a = 0, b = 0;
  for (uint8_t x : bytes) {
    a = static_cast<uint8_t>(a + x);
    b = static_cast<uint8_t>(b + a);
  }
  return static_cast<uint16_t>((b << 8) | a);
}

std::vector<uint8_t> UbxFrame(uint8_t cls, uint8_t id, std::span<const uint8_t> payload) {
  // The payload is cut to what the 16-bit length field holds, and the copy below uses len rather
  // than the span's size.
  const size_t len = std::min<size_t>(payload.size(), 0xFFFF);
  std::vector<uint8_t> f(len + 8);
  f[0] = 0xB5;
  f[1] = 0x62;
  f[2] = cls;
  f[3] = id;
  writeLE<uint16_t>(f.data() + 4, static_cast<uint16_t>(len));
  std::copy_n(payload.begin(), len, f.begin() + 6);
  // The checksum covers 4 + len bytes from offset 2: class, id, the two length bytes and the
  // payload.
  writeLE<uint16_t>(f.data() + 6 + len, UbxChecksum(std::span<const uint8_t>(f).subspan(2, 4 + len)));
  return f;
}

bool UbxFrameValid(std::span<const uint8_t> frame) {
  if (frame.size() < 8 || frame[0] != 0xB5 || frame[1] != 0x62) return false;
  const size_t len = readLE<uint16_t>(frame.data() + 4);
  // Trailing bytes or a short frame fail here, before the checksum is read beyond the end.
  if (frame.size() != len + 8) return false;
  return readLE<uint16_t>(frame.data() + 6 + len) == UbxChecksum(frame.subspan(2, 4 + len));
}

}  // namespace zk
