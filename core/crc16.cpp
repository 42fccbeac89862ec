#include "core/crc16.h"

#include <array>

namespace zk {
namespace {

constexpr std::array<uint16_t, 256> makeTable() {
  std::array<uint16_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    uint16_t c = static_cast<uint16_t>(i << 8);
    for (int b = 0; b < 8; ++b) c = (c & 0x8000) ? static_cast<uint16_t>((c << 1) ^ 0x1021) : static_cast<uint16_t>(c << 1);
    t[i] = c;
  }
  return t;
}
constexpr auto kTable = makeTable();

}  // namespace

uint16_t Crc16Ccitt(const void* data, size_t length, uint16_t init, bool invert) {
  // An empty block has CRC 0 whatever the start value: stored records rely on it.
  if (length == 0) return 0;
  const auto* p = static_cast<const uint8_t*>(data);
  uint16_t crc = init;
  for (size_t i = 0; i < length; ++i)
    crc = static_cast<uint16_t>((crc << 8) ^ kTable[((crc >> 8) ^ p[i]) & 0xFF]);
  return invert ? static_cast<uint16_t>(~crc) : crc;
}

}  // namespace zk
