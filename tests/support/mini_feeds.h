#pragma once
// Feeds for the GPS and RDS views: NMEA sentences and RDS groups built from
// plain values and sent through the real collectors, whose changes a view
// then reads as the main window hands them over.
#include <cstdint>
#include <string>
#include <vector>

#include "core/clock.h"
#include "data/gps/gps_collector.h"
#include "data/gps_test_util.h"
#include "data/rds/rds_collector.h"
#include "data/rds/rds_group_input.h"

namespace zk::test {

using gpstest::nmea;

struct TFeedSat {
  int num, elevation, azimuth;
  int snr;  // below 0: no signal (an empty field)
  bool used;
};

// The GSV sentences of the satellites, four to a sentence.
inline std::string GsvSentences(const std::vector<TFeedSat>& sats) {
  const size_t total = std::max<size_t>(1, (sats.size() + 3) / 4);
  std::string out;
  for (size_t s = 0; s < total; ++s) {
    std::string body =
        "GPGSV," + std::to_string(total) + "," + std::to_string(s + 1) + "," + std::to_string(sats.size());
    for (size_t i = s * 4; i < sats.size() && i < s * 4 + 4; ++i) {
      const TFeedSat& t = sats[i];
      body += "," + std::to_string(t.num) + "," + std::to_string(t.elevation) + "," +
              std::to_string(t.azimuth) + "," + (t.snr < 0 ? std::string() : std::to_string(t.snr));
    }
    out += nmea(body);
  }
  return out;
}

// The GSA sentence: mode, fix and up to 12 used satellites.
inline std::string GsaSentence(const std::vector<TFeedSat>& sats, char mode, int fix) {
  std::string body = std::string("GPGSA,") + mode + "," + std::to_string(fix);
  int n = 0;
  for (const TFeedSat& s : sats)
    if (s.used && n < 12) {
      body += "," + std::to_string(s.num);
      ++n;
    }
  for (; n < 12; ++n) body += ",";
  return nmea(body + ",1.8,1.0,1.5");
}

// The GPS collector with what a view reads from it.
class TGpsFeed {
 public:
  explicit TGpsFeed(Clock& clock = systemClock()) : gpsc(clock) {}
  void Feed(const std::string& bytes) { gpsc.AddData(bytes.data(), static_cast<int>(bytes.size()), 0, 0); }
  // One epoch: GGA, GSA, the GSV cycle and RMC. The satellites of a GSV cycle
  // are published when the next cycle starts, so an epoch is sent twice.
  void Epoch(const std::string& gga, const std::vector<TFeedSat>& sats, const std::string& rmc,
             char mode = 'A', int fix = 3) {
    for (int i = 0; i < 2; ++i) Feed(gga + GsaSentence(sats, mode, fix) + GsvSentences(sats) + rmc);
  }
  // Hands the pending changes to a view, then drops them as the main window does.
  template <typename View>
  void Deliver(View& view) {
    view.AddGPSData(static_cast<const IDataCollector&>(gpsc));
    gpsc.ClearChanges();
  }
  TGPSDataCollector gpsc;
};

// The RDS collector with group builders.
class TRdsFeed {
 public:
  explicit TRdsFeed(Clock& clock = systemClock(), TRDSMode mode = TRDSMode::modeRDS) : rdsc(clock) {
    rdsc.SetRDSMode(mode);
  }
  void Group(uint16_t a, uint16_t b, uint16_t c, uint16_t d, std::array<uint8_t, 4> levels = {0, 0, 0, 0}) {
    rds::RDSGroupInput g;
    g.Blocks[0] = a;
    g.Blocks[1] = b;
    g.Blocks[2] = c;
    g.Blocks[3] = d;
    for (int i = 0; i < 4; ++i) g.Levels[i] = levels[static_cast<size_t>(i)];
    const auto bytes = g.Bytes();
    rdsc.AddData(bytes.data(), static_cast<int>(bytes.size()), 0, rds::kRDSInputGroup);
  }
  // Block B's common part: type, version, TP and PTY.
  static uint16_t BlockB(int type, bool versionB, bool tp, int pty, int low5) {
    return static_cast<uint16_t>(type << 12 | (versionB ? 1 : 0) << 11 | (tp ? 1 : 0) << 10 |
                                 (pty & 31) << 5 | (low5 & 31));
  }
  // The four 0A groups of a PS, with TA off, music and the DI bits (bit 3
  // first), and AF pairs in block C (filler once they run out).
  void PS(uint16_t pi, int pty, const std::string& ps, int di = 0b1001,
          const std::vector<uint16_t>& afPairs = {}) {
    for (int seg = 0; seg < 4; ++seg) {
      const int diBit = (di >> (3 - seg)) & 1;
      const uint16_t c =
          static_cast<size_t>(seg) < afPairs.size() ? afPairs[static_cast<size_t>(seg)] : 0xCDCD;
      Group(pi, BlockB(0, false, true, pty, 1 << 3 | diBit << 2 | seg), c,
            static_cast<uint16_t>(uint8_t(ps[static_cast<size_t>(seg) * 2]) << 8 |
                                  uint8_t(ps[static_cast<size_t>(seg) * 2 + 1])));
    }
  }
  // The 2A groups of a RadioText, padded to whole segments with blanks and
  // ended with a carriage return when shorter than 64.
  void RadioText(uint16_t pi, int pty, std::string text, bool flagB = false) {
    if (text.size() < 64) text += '\r';
    while (text.size() % 4) text += ' ';
    for (size_t seg = 0; seg * 4 < text.size() && seg < 16; ++seg) {
      auto ch = [&](size_t i) { return static_cast<uint8_t>(text[seg * 4 + i]); };
      Group(pi, BlockB(2, false, true, pty, (flagB ? 1 : 0) << 4 | static_cast<int>(seg)),
            static_cast<uint16_t>(ch(0) << 8 | ch(1)), static_cast<uint16_t>(ch(2) << 8 | ch(3)));
    }
  }
  // One 4A clock-time group; offset in half hours, negative west.
  void ClockTime(uint16_t pi, int pty, uint32_t mjd, int hour, int minute, int offset) {
    const int sign = offset < 0 ? 1 : 0, ofs = offset < 0 ? -offset : offset;
    Group(pi, BlockB(4, false, true, pty, static_cast<int>(mjd >> 15) & 3),
          static_cast<uint16_t>((mjd & 0x7FFF) << 1 | ((hour >> 4) & 1)),
          static_cast<uint16_t>((hour & 15) << 12 | (minute & 63) << 6 | sign << 5 | (ofs & 31)));
  }
  template <typename View>
  void Deliver(View& view) {
    view.AddRDSData(static_cast<const IDataCollector&>(rdsc));
    rdsc.ClearChanges();
  }
  rds::TRDSDataCollector rdsc;
};

}  // namespace zk::test
