#pragma once
// The packed 9-byte GPS records: a coordinate, a UTC date-time and one
// satellite. They travel as change payloads and are stored byte for byte in
// replay chunk headers and campaign records, so their layouts are fixed.
// Files and payloads are read and written through load()/store(), which go
// field by field in little-endian order.
#include <cstddef>
#include <cstdint>

#include "core/endian.h"

namespace zk {

#pragma pack(push, 1)

// Degrees, minutes, seconds and 1/10000 s of one latitude or longitude.
struct TGPSCoord {
  static constexpr size_t kSize = 9;

  uint8_t compact = 0;  // Boolean; the NMEA parser leaves it as it was
  uint8_t dd = 0;       // degrees
  uint8_t mm = 0;       // whole minutes
  uint8_t ss = 0;       // whole seconds
  uint16_t ms = 0;      // rest of the second in 1/10000 s
  char dir = 0;         // hemisphere letter N, S, E or W
  uint8_t reserved[2] = {0, 0};

  // Bytes 1-8 as one unsigned 64-bit value: coordinates are compared this way.
  uint64_t Coord() const {
    uint8_t b[kSize];
    store(b);
    return readLE<uint64_t>(b + 1);
  }

  void store(uint8_t* p) const {
    p[0] = compact;
    p[1] = dd;
    p[2] = mm;
    p[3] = ss;
    writeLE<uint16_t>(p + 4, ms);
    p[6] = static_cast<uint8_t>(dir);
    p[7] = reserved[0];
    p[8] = reserved[1];
  }
  static TGPSCoord load(const uint8_t* p) {
    TGPSCoord c;
    c.compact = p[0];
    c.dd = p[1];
    c.mm = p[2];
    c.ss = p[3];
    c.ms = readLE<uint16_t>(p + 4);
    c.dir = static_cast<char>(p[6]);
    c.reserved[0] = p[7];
    c.reserved[1] = p[8];
    return c;
  }
};

// A UTC date and time as the GPS receiver reported it.
struct TUTCDateTime {
  static constexpr size_t kSize = 9;

  uint8_t compact = 0;  // Boolean; the NMEA parser leaves it as it was
  uint8_t dd = 0;       // day
  uint8_t mon = 0;      // month
  uint16_t yy = 0;      // year
  uint8_t hh = 0;
  uint8_t min = 0;
  uint8_t ss = 0;
  uint8_t sss = 0;  // hundredths of a second

  // Bytes 1-8 as one unsigned 64-bit value.
  uint64_t DateTime() const {
    uint8_t b[kSize];
    store(b);
    return readLE<uint64_t>(b + 1);
  }

  void store(uint8_t* p) const {
    p[0] = compact;
    p[1] = dd;
    p[2] = mon;
    writeLE<uint16_t>(p + 3, yy);
    p[5] = hh;
    p[6] = min;
    p[7] = ss;
    p[8] = sss;
  }
  static TUTCDateTime load(const uint8_t* p) {
    TUTCDateTime t;
    t.compact = p[0];
    t.dd = p[1];
    t.mon = p[2];
    t.yy = readLE<uint16_t>(p + 3);
    t.hh = p[5];
    t.min = p[6];
    t.ss = p[7];
    t.sss = p[8];
    return t;
  }
};

// One satellite as the GSA and GSV sentences describe it.
struct TGPSSatellite {
  static constexpr size_t kSize = 9;

  int16_t Num = 0;        // satellite number from the sentences
  uint8_t Used = 0;       // Boolean: listed in the last GSA run
  uint8_t InView = 0;     // Boolean: listed in the last GSV run
  uint8_t Elevation = 0;  // degrees
  uint16_t Azimuth = 0;   // degrees
  int16_t SNR = -1;       // dB-Hz, -1 when the sentence left it empty

  void store(uint8_t* p) const {
    writeLE<int16_t>(p, Num);
    p[2] = Used;
    p[3] = InView;
    p[4] = Elevation;
    writeLE<uint16_t>(p + 5, Azimuth);
    writeLE<int16_t>(p + 7, SNR);
  }
  static TGPSSatellite load(const uint8_t* p) {
    TGPSSatellite s;
    s.Num = readLE<int16_t>(p);
    s.Used = p[2];
    s.InView = p[3];
    s.Elevation = p[4];
    s.Azimuth = readLE<uint16_t>(p + 5);
    s.SNR = readLE<int16_t>(p + 7);
    return s;
  }
};

#pragma pack(pop)

static_assert(sizeof(TGPSCoord) == 9);
static_assert(offsetof(TGPSCoord, compact) == 0);
static_assert(offsetof(TGPSCoord, dd) == 1);
static_assert(offsetof(TGPSCoord, mm) == 2);
static_assert(offsetof(TGPSCoord, ss) == 3);
static_assert(offsetof(TGPSCoord, ms) == 4);
static_assert(offsetof(TGPSCoord, dir) == 6);
static_assert(offsetof(TGPSCoord, reserved) == 7);

static_assert(sizeof(TUTCDateTime) == 9);
static_assert(offsetof(TUTCDateTime, compact) == 0);
static_assert(offsetof(TUTCDateTime, dd) == 1);
static_assert(offsetof(TUTCDateTime, mon) == 2);
static_assert(offsetof(TUTCDateTime, yy) == 3);
static_assert(offsetof(TUTCDateTime, hh) == 5);
static_assert(offsetof(TUTCDateTime, min) == 6);
static_assert(offsetof(TUTCDateTime, ss) == 7);
static_assert(offsetof(TUTCDateTime, sss) == 8);

static_assert(sizeof(TGPSSatellite) == 9);
static_assert(offsetof(TGPSSatellite, Num) == 0);
static_assert(offsetof(TGPSSatellite, Used) == 2);
static_assert(offsetof(TGPSSatellite, InView) == 3);
static_assert(offsetof(TGPSSatellite, Elevation) == 4);
static_assert(offsetof(TGPSSatellite, Azimuth) == 5);
static_assert(offsetof(TGPSSatellite, SNR) == 7);

}  // namespace zk
