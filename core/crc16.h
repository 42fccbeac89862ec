#pragma once
// CRC-16 with polynomial 0x1021 (CCITT), generic in start value and final
// inversion. The receiver's calibration and user-data blocks use start 0xFFFF
// with inversion (CRC-16/GENIBUS).
#include <cstddef>
#include <cstdint>

namespace zk {

// A length of 0 gives 0.
uint16_t Crc16Ccitt(const void* data, size_t length, uint16_t init = 0xFFFF, bool invert = true);

}  // namespace zk
