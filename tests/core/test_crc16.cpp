/*
 * Checks the CRC-16 with polynomial 0x1021 three ways. The first compares check values of
 * "123456789" under four combinations of start value and final inversion. The second runs a
 * bit-by-bit reference over a 200 KiB pseudo-random buffer. The third runs Python's
 * binascii.crc_hqx as a child process over a second such buffer. The two-argument call is compared
 * with the reference at start 0xFFFF with inversion.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/crc16.h"
#include "support/python_runner.h"
#include "support/temp_dir.h"

namespace {

// Bit-by-bit reference, independent of the table-driven implementation.
uint16_t crcBitwise(const uint8_t* p, size_t n, uint16_t crc, bool invert) {
  for (size_t i = 0; i < n; ++i) {
    // Each byte enters the top of the register, then eight shifts follow; when the top bit falls
    // out, the polynomial is XORed in. Nothing is reflected.
    crc ^= static_cast<uint16_t>(p[i] << 8);
    for (int b = 0; b < 8; ++b)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  // Inversion applies only once, after the last byte.
  return invert ? static_cast<uint16_t>(~crc) : crc;
}

TEST(Crc16, CheckValuesOfTheParameterSetsInUse) {
  const char* check = "123456789";
  EXPECT_EQ(zk::Crc16Ccitt(check, 9, 0xFFFF, true), 0xD64E);   // GENIBUS
  EXPECT_EQ(zk::Crc16Ccitt(check, 9, 0x1D0F, false), 0xE5CC);  // AUG-CCITT
  EXPECT_EQ(zk::Crc16Ccitt(check, 9, 0xFFFF, false), 0x29B1);  // CCITT-FALSE
  EXPECT_EQ(zk::Crc16Ccitt(check, 9, 0x0000, false), 0x31C3);  // XMODEM
  // Empty input yields 0 whatever the start value and inversion. With 0x1D0F and no inversion, or
  // with 0x1234 inverted, the start would otherwise give a nonzero result.
  EXPECT_EQ(zk::Crc16Ccitt(check, 0, 0xFFFF, true), 0x0000);
  EXPECT_EQ(zk::Crc16Ccitt(check, 0, 0x1D0F, false), 0x0000);
  EXPECT_EQ(zk::Crc16Ccitt(nullptr, 0, 0x1234, true), 0x0000);
}

TEST(Crc16, LargeBufferMatchesBitwiseReference) {
  std::vector<uint8_t> buf(200 * 1024);
  uint32_t x = 12345;
  // A linear congruential generator whose bits 16 to 23 make each byte, since its low bits repeat
  // with short periods.
  for (auto& b : buf) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
  EXPECT_EQ(zk::Crc16Ccitt(buf.data(), buf.size()), crcBitwise(buf.data(), buf.size(), 0xFFFF, true));
}

// Python's binascii.crc_hqx is CRC-16/CCITT with a given start value and no
// inversion: an outside implementation to compare a large buffer with.
TEST(Crc16, LargeBufferMatchesPythonCrcHqx) {
  std::vector<uint8_t> buf(200 * 1024);
  uint32_t x = 99;
  for (auto& b : buf) b = static_cast<uint8_t>((x = x * 22695477u + 1u) >> 16);
  zk::test::TempDir dir;
  std::ofstream(dir.str("buf"), std::ios::binary)
      .write(reinterpret_cast<const char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
  int rc = -1;
  const std::string out = zk::test::RunPython(
      dir.path(), "import binascii, sys\nd = open(sys.argv[1], 'rb').read()\n"
                  "print(binascii.crc_hqx(d, 0xFFFF), binascii.crc_hqx(d, 0x1D0F))\n",
      {dir.str("buf")}, rc);
  // A nonzero exit code means Python failed, and the assertion stops the test before it parses
  // empty output.
  ASSERT_EQ(rc, 0);
  unsigned genibusRaw = 0, aug = 0;
  ASSERT_EQ(std::sscanf(out.c_str(), "%u %u", &genibusRaw, &aug), 2);
  // crc_hqx never inverts, so its 0xFFFF result is complemented to compare with the inverted
  // parameter set.
  EXPECT_EQ(zk::Crc16Ccitt(buf.data(), buf.size(), 0xFFFF, true), static_cast<uint16_t>(~genibusRaw));
  EXPECT_EQ(zk::Crc16Ccitt(buf.data(), buf.size(), 0x1D0F, false), aug);
}

}  // namespace
