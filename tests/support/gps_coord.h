#pragma once
// GPS coordinates for fixtures: signed decimal degrees as the receiver's
// degrees, minutes, seconds and ten-thousandths with the direction letter.
#include <cmath>
#include <cstdint>

#include "data/gps/gps_records.h"

namespace zk::test {

// A coordinate of signed decimal degrees, to 1/10000 of an arc second.
inline TGPSCoord CoordOf(double deg, bool latitude) {
  TGPSCoord c;
  c.dir = latitude ? (deg < 0 ? 'S' : 'N') : (deg < 0 ? 'W' : 'E');
  int64_t t = std::llround(std::fabs(deg) * 36000000.0);  // 1/10000 s
  c.dd = uint8_t(t / 36000000);
  t %= 36000000;
  c.mm = uint8_t(t / 600000);
  t %= 600000;
  c.ss = uint8_t(t / 10000);
  c.ms = uint16_t(t % 10000);
  return c;
}

}  // namespace zk::test
