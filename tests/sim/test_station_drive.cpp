// Levels that follow the simulated drive, and the clock time the simulated
// stations send, as the receiver reports them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "core/agc_index.h"
#include "link/zk2_commands.h"
#include "sim/device_model.h"
#include "sim/rds_encoder.h"
#include "sim/station_table.h"
#include "sim/tuner.h"
#include "test_device_host.h"

namespace zk {
namespace {

using test::DeviceHost;
using test::RxPacket;

sim::SignalParams SitedStation(uint64_t seed) {
  sim::SignalParams p;
  p.station.site = sim::GeoPoint{48.30, 16.40};
  p.seed = seed;
  return p;
}

TEST(StationDrive, LevelShiftFollowsDistanceAndFadesAlongTheRoad) {
  const sim::GeoPoint start{48.20, 16.40};
  const sim::SignalParams sited = SitedStation(11);
  sim::SignalParams unsited = sited;
  unsited.station.site.reset();

  // At the start, and for a station without a site, nothing changes.
  EXPECT_EQ(sim::DriveLevelShiftDb(sited, {start, start, 0.0}), 0.0);
  EXPECT_EQ(sim::DriveLevelShiftDb(unsited, {{48.25, 16.40}, start, 1234.0}), 0.0);

  // Halfway to the site without fading (back where the waves start): the
  // path loss of half the distance.
  const sim::GeoPoint half{48.25, 16.40};
  const double expectedGain = sim::kPathLossDbPerDecade *
                              std::log10(sim::GeoDistanceM(start, *sited.station.site) /
                                         sim::GeoDistanceM(half, *sited.station.site));
  EXPECT_NEAR(sim::DriveLevelShiftDb(sited, {half, start, 0.0}), expectedGain, 1e-9);
  EXPECT_GT(expectedGain, 10.0);

  // Along the road at one distance from the site the fading moves the level
  // a few dB either way, the same for the same seed and another for another.
  double lo = 0, hi = 0;
  std::vector<double> a, b;
  for (double m = 0; m <= 2000; m += 5) {
    const double s = sim::DriveLevelShiftDb(sited, {start, start, m});
    lo = std::min(lo, s);
    hi = std::max(hi, s);
    a.push_back(s);
    EXPECT_EQ(s, sim::DriveLevelShiftDb(SitedStation(11), {start, start, m}));
    b.push_back(sim::DriveLevelShiftDb(SitedStation(12), {start, start, m}));
  }
  EXPECT_GT(hi - lo, 3.0);
  EXPECT_LT(std::max(-lo, hi), 10.0);
  EXPECT_NE(a, b);
}

TEST(StationDrive, ReceivedLevelVariesOverAMinuteOfDriveFromTheStationsLevel) {
  DeviceHost host;
  ASSERT_TRUE(host.Call(zk2cmd::Tune(9850)));
  host.packets.clear();
  host.Advance(60000);
  std::vector<double> levels;
  for (const RxPacket& k : host.OfType(zk2pt::RSQ)) {
    const auto r = DecodeRsqPacket(k.payload);
    ASSERT_TRUE(r.has_value());
    levels.push_back(r->RSQ.RSSI + AGCIndexToDB(r->AGC.FMAGC1));
  }
  ASSERT_GE(levels.size(), 500u);
  const auto st = host.device().Stations()->At(98500);
  ASSERT_TRUE(st.has_value());
  // The first second is close to the drive's start: the station's own level.
  EXPECT_NEAR(levels.front(), st->station.levelDbuV, 1.5);
  const auto [lo, hi] = std::minmax_element(levels.begin(), levels.end());
  EXPECT_GE(*hi - *lo, 3.0) << "the level stays flat over a minute of drive";
}

// The antenna samples carry the level the signal-quality records report,
// packet by packet as the drive moves on: their power, with the gains the
// records report added back, is the RF level, for a station the AGC
// attenuates and for one it leaves at full gain.
TEST(StationDrive, AntennaSamplesCarryTheReportedLevelAlongTheDrive) {
  for (const uint16_t freq10k : {uint16_t{9850}, uint16_t{10690}}) {
    DeviceHost host;
    ASSERT_TRUE(host.Call(zk2cmd::Tune(freq10k)));
    for (const Bytes& c : zk2cmd::AntennaInputSequence()) ASSERT_TRUE(host.Call(c));
    host.packets.clear();
    host.Advance(10000);
    const std::vector<uint8_t>* iq = nullptr;
    double lo = 1e9, hi = -1e9, worst = 0.0;
    int compared = 0;
    for (const RxPacket& k : host.packets) {
      if (k.header.Type == zk2pt::IQ) iq = &k.payload;
      if (k.header.Type != zk2pt::RSQ || !iq) continue;
      const auto r = DecodeRsqPacket(k.payload);
      ASSERT_TRUE(r.has_value());
      const double level = r->RSQ.RSSI + AGCIndexToDB(r->AGC.FMAGC1);
      const double gains = AGCIndexToDB(r->AGC.FMAGC1) + (32.0 - r->AGC.PGAGAIN) + (8.0 - r->AGC.FMLNAG);
      // 6500 I values, then 6500 Q values.
      const size_t n = iq->size() / 4;
      double power = 0.0;
      for (size_t s = 0; s < n; ++s) {
        const double i = readLE<int16_t>(iq->data() + 2 * s), q = readLE<int16_t>(iq->data() + 2 * (n + s));
        power += i * i + q * q;
      }
      const double a = sim::kFullGainReferenceAmplitude;
      const double samples = 10.0 * std::log10(power / double(n) / (a * a)) + sim::kFullGainReferenceDbuV + gains;
      worst = std::max(worst, std::abs(samples - level));
      lo = std::min(lo, level);
      hi = std::max(hi, level);
      ++compared;
    }
    EXPECT_GE(compared, 95) << freq10k;
    EXPECT_GE(hi - lo, 2.0) << freq10k << ": the level stays flat";
    // The level byte is whole dB.
    EXPECT_LE(worst, 0.8) << freq10k << ": level " << lo << ".." << hi;
  }
}

TEST(StationDrive, ClockTimeIsTheDevicesUtcAtTheMinuteEdge) {
  DeviceHost host;
  ASSERT_TRUE(host.Call(zk2cmd::Tune(9850)));
  host.packets.clear();
  host.Advance(125000);
  // The device's UTC is the GPS drive's start plus the device's own time,
  // which runs behind the host's clock by the time before it was opened.
  const int64_t startUtcMs = sim::DeviceModelConfig{}.gps.startUtcMs;
  const int64_t deviceBehindMs = host.clock.nowMs() - host.device().DeviceTimeMs();
  int clockGroups = 0;
  for (const RxPacket& k : host.OfType(zk2pt::RDS)) {
    const auto g = DecodeRdsPacket(k.payload);
    ASSERT_TRUE(g.has_value());
    // A copy: the group record is packed, so its blocks may sit unaligned.
    uint16_t bl[4];
    std::memcpy(bl, &g->Group.Blocks, sizeof bl);
    if ((bl[1] >> 11) != sim::rdsGroupCode(4)) continue;
    ++clockGroups;
    const uint32_t mjd = static_cast<uint32_t>((bl[1] & 3) << 15 | bl[2] >> 1);
    const int hour = (bl[2] & 1) << 4 | bl[3] >> 12;
    const int minute = (bl[3] >> 6) & 0x3F;
    // Read within a group time (and a 10 ms read) after the edge it tells.
    const int64_t utcMs = startUtcMs + k.atMs - deviceBehindMs;
    const int64_t edgeSec = utcMs / 1000 / 60 * 60;
    EXPECT_EQ(mjd, static_cast<uint32_t>(edgeSec / 86400 + 40587));
    EXPECT_EQ(hour, edgeSec % 86400 / 3600);
    EXPECT_EQ(minute, edgeSec % 3600 / 60);
    EXPECT_LE(utcMs - edgeSec * 1000, 200);
  }
  EXPECT_EQ(clockGroups, 2);
}

}  // namespace
}  // namespace zk
