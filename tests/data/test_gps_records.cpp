/*
 * Checks that a GPS coordinate, a UTC date and time and a satellite entry each store into a 9-byte
 * buffer, with multi-byte fields low byte first, and that load reads the same fields back.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "data/gps/gps_records.h"

namespace {

using zk::TGPSCoord;
using zk::TGPSSatellite;
using zk::TUTCDateTime;

TEST(GpsRecords, CoordinateBytesAndCompareValue) {
  TGPSCoord c;
  c.compact = 1;
  c.dd = 48;
  c.mm = 7;
  c.ss = 2;
  c.ms = 2800;  // 0x0AF0
  c.dir = 'N';
  std::array<uint8_t, 9> b{};
  c.store(b.data());
  EXPECT_EQ(b, (std::array<uint8_t, 9>{1, 48, 7, 2, 0xF0, 0x0A, 'N', 0, 0}));
  // Bytes 1-8 read as one little-endian value; the compact flag is not part of it.
  EXPECT_EQ(c.Coord(), 0x00004E0AF0020730ull);
  const TGPSCoord back = TGPSCoord::load(b.data());
  // Unary plus hands EXPECT_EQ a copied value instead of a reference to the record's field.
  EXPECT_EQ(+back.Coord(), c.Coord());
  EXPECT_EQ(back.dir, 'N');  // one byte: no alignment to lose
  EXPECT_EQ(+back.ms, 2800);
}

TEST(GpsRecords, DateTimeAndSatelliteBytes) {
  TUTCDateTime t;
  t.dd = 31;
  t.mon = 12;
  t.yy = 2026;  // 0x07EA
  t.hh = 23;
  t.min = 59;
  t.ss = 58;
  t.sss = 99;
  std::array<uint8_t, 9> b{};
  t.store(b.data());
  EXPECT_EQ(b, (std::array<uint8_t, 9>{0, 31, 12, 0xEA, 0x07, 23, 59, 58, 99}));
  EXPECT_EQ(TUTCDateTime::load(b.data()).DateTime(), t.DateTime());
  EXPECT_EQ(+TUTCDateTime::load(b.data()).yy, 2026);

  TGPSSatellite s;
  s.Num = 27;
  s.Used = 1;
  s.InView = 1;
  s.Elevation = 45;
  s.Azimuth = 300;  // 0x012C
  s.SNR = -1;
  s.store(b.data());
  // The buffer still held the date's bytes, so the exact match shows that the satellite store
  // writes all nine; an SNR of -1 fills two bytes as 0xFF 0xFF.
  EXPECT_EQ(b, (std::array<uint8_t, 9>{27, 0, 1, 1, 45, 0x2C, 0x01, 0xFF, 0xFF}));
  const TGPSSatellite r = TGPSSatellite::load(b.data());
  EXPECT_EQ(+r.Num, 27);
  EXPECT_EQ(+r.Azimuth, 300);
  EXPECT_EQ(+r.SNR, -1);
}

}  // namespace
