#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/crc16.h"

namespace {

// Bit-by-bit reference, independent of the table-driven implementation.
uint16_t crcBitwise(const uint8_t* p, size_t n, uint16_t crc, bool invert) {
  for (size_t i = 0; i < n; ++i) {
    crc ^= static_cast<uint16_t>(p[i] << 8);
    for (int b = 0; b < 8; ++b) crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return invert ? static_cast<uint16_t>(~crc) : crc;
}

TEST(Crc16, CheckValuesOfTheParameterSetsInUse) {
  const char* check = "123456789";
  EXPECT_EQ(zk::Crc16Ccitt(check, 9, 0xFFFF, true), 0xD64E);   // GENIBUS
  EXPECT_EQ(zk::Crc16Ccitt(check, 9, 0x1D0F, false), 0xE5CC);  // AUG-CCITT
  EXPECT_EQ(zk::Crc16Ccitt(check, 9, 0xFFFF, false), 0x29B1);  // CCITT-FALSE
  EXPECT_EQ(zk::Crc16Ccitt(check, 9, 0x0000, false), 0x31C3);  // XMODEM
  EXPECT_EQ(zk::Crc16Ccitt(check, 0, 0xFFFF, true), 0x0000);
  EXPECT_EQ(zk::Crc16Ccitt(check, 0, 0x1D0F, false), 0x1D0F);
}

TEST(Crc16, LargeBufferMatchesBitwiseReference) {
  std::vector<uint8_t> buf(200 * 1024);
  uint32_t x = 12345;
  for (auto& b : buf) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
  EXPECT_EQ(zk::Crc16Ccitt(buf.data(), buf.size()), crcBitwise(buf.data(), buf.size(), 0xFFFF, true));
}

}  // namespace
