#pragma once
// Builders for NMEA sentences and UBX frames with checksums computed here,
// independently of the automaton under test.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zk::gpstest {

inline std::string nmea(const std::string& body) {
  uint8_t x = 0;
  for (char c : body) x ^= static_cast<uint8_t>(c);
  char cs[3];
  std::snprintf(cs, sizeof cs, "%02X", x);
  return "$" + body + "*" + cs + "\r\n";
}

inline std::vector<uint8_t> ubx(uint8_t cls, uint8_t id, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> f = {0xB5, 0x62, cls, id, static_cast<uint8_t>(payload.size() & 0xFF),
                            static_cast<uint8_t>(payload.size() >> 8)};
  f.insert(f.end(), payload.begin(), payload.end());
  uint8_t a = 0, b = 0;
  for (size_t i = 2; i < f.size(); ++i) {
    a = static_cast<uint8_t>(a + f[i]);
    b = static_cast<uint8_t>(b + a);
  }
  f.push_back(a);
  f.push_back(b);
  return f;
}

inline std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A complete GGA sentence with a valid checksum.
inline const std::string kGGA = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";

}  // namespace zk::gpstest
