// Band scans and seeks of the simulated receiver over its station table.
#include <gtest/gtest.h>

#include <cmath>

#include "link/zk2_commands.h"
#include "test_device_host.h"

namespace zk {
namespace {

using test::DeviceHost;
using test::RxPacket;

// Collects the band-scan blocks of one sweep into a single list of levels. start10k and step10k
// come from the first block and count in units of 10 kHz, so 8750 means 87.5 MHz. lastFlags counts
// the blocks that carry the LastBlock flag.
struct Sweep {
  uint16_t start10k = 0;
  uint8_t step10k = 0;
  std::vector<float> levels;
  int lastFlags = 0;       // blocks flagged last
  bool lastIsLast = false; // the flag sits on the final block
};

// Decodes every band-scan packet in arrival order, using the legacy or the newer decoder. It
// checks that each block starts where the levels gathered so far end. For example, if the first
// block starts at 8750 with step 10 and holds 16 levels, the next must start at 8910.
Sweep Collect(const DeviceHost& host, bool legacy) {
  Sweep s;
  const auto blocks = host.OfType(legacy ? zk2pt::BandScanLegacy : zk2pt::BandScan);
  for (size_t n = 0; n < blocks.size(); ++n) {
    const auto b = legacy ? DecodeBandScanLegacy(blocks[n].payload) : DecodeBandScan(blocks[n].payload);
    EXPECT_TRUE(b.has_value());
    // A block that fails to decode has already been reported by the EXPECT above. Skipping it
    // keeps Start10k from being read out of an empty optional.
    if (!b) continue;
    if (n == 0) {
      s.start10k = b->Start10k;
      s.step10k = b->Step10k;
    } else {
      EXPECT_EQ(b->Start10k, s.start10k + s.levels.size() * s.step10k) << "block " << n;
    }
    s.levels.insert(s.levels.end(), b->Levels.begin(), b->Levels.end());
    if (b->LastBlock) {
      ++s.lastFlags;
      // This is overwritten at each flagged block, so it describes the latest flagged block.
      // Together with lastFlags == 1 it proves that exactly the final block is flagged.
      s.lastIsLast = n + 1 == blocks.size();
    }
  }
  return s;
}

void ExpectPeaksAtStations(const Sweep& s, const sim::StationTable& table) {
  for (const sim::SignalParams& st : table.All()) {
    // Maps a station to its channel index. For example, 98500 kHz gives 9850, minus 8750 is 1100,
    // and divided by step 10 is index 110.
    const long i = (static_cast<long>(st.station.frequencyKHz / 10) - s.start10k) / s.step10k;
    // Both neighbours must exist, so that i - 1 and i + 1 stay inside the levels when the peak is
    // checked.
    ASSERT_GE(i, 1) << st.station.frequencyKHz;
    ASSERT_LT(i + 1, static_cast<long>(s.levels.size())) << st.station.frequencyKHz;
    EXPECT_GT(s.levels[i], s.levels[i - 1]) << st.station.frequencyKHz;
    EXPECT_GT(s.levels[i], s.levels[i + 1]) << st.station.frequencyKHz;
    EXPECT_NEAR(s.levels[i], st.station.levelDbuV, 1.5) << st.station.frequencyKHz;
  }
}

TEST(DeviceScan, FullBandSweepPeaksAtTheStations) {
  struct Case {
    const char* what;
    bool legacy;
    uint8_t meas;
  };
  // The legacy command takes only the range and the step, so its measurement count is unused.
  for (const Case c : {Case{"type 9, one measurement", false, 1}, Case{"type 9, six measurements", false, 6},
                       Case{"type 6", true, 1}}) {
    DeviceHost host;
    const Bytes cmd = c.legacy ? zk2cmd::BandScanLegacy(8750, 10800, 10)
                               : zk2cmd::BandScan(8750, 10800, 10, 16, c.meas, zk2cmd::kBandScanLastSweep);
    const auto r = host.Call(cmd);
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->opcode, c.legacy ? 18u : 36u);
    EXPECT_EQ(r->status, 0u);
    host.Advance(1000);
    const Sweep s = Collect(host, c.legacy);
    EXPECT_EQ(s.start10k, 8750) << c.what;
    EXPECT_EQ(s.step10k, 10) << c.what;
    // (10800 - 8750) / 10 + 1 = 206 channels, with both band edges included.
    ASSERT_EQ(s.levels.size(), 206u) << c.what;
    EXPECT_EQ(s.lastFlags, 1) << c.what;
    EXPECT_TRUE(s.lastIsLast) << c.what;
    EXPECT_FALSE(host.device().Scanning()) << "one sweep per command";
    ExpectPeaksAtStations(s, *host.device().Stations());
    // Empty channels read near the noise floor.
    EXPECT_NEAR(s.levels[(9300 - 8750) / 10], sim::StationTable::kNoiseFloorDbuV, 1.5) << c.what;
  }
}

TEST(DeviceScan, StopEndsTheSweepAndSamplesResume) {
  DeviceHost host;
  for (const Bytes& c : zk2cmd::AntennaInputSequence()) ASSERT_TRUE(host.Call(c));
  ASSERT_TRUE(host.Call(zk2cmd::BandScan(8750, 10800, 10, 16, 1, 1)));
  host.packets.clear();
  // After 30 ms the sweep is still running, which the IQ check below relies on.
  host.Advance(30);
  EXPECT_TRUE(host.OfType(zk2pt::IQ).empty()) << "the tuner is busy scanning";
  const auto r = host.Call(zk2cmd::Simple(zk2op::BandScanStop));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->opcode, 19u);
  const Sweep s = Collect(host, false);
  // The stop cut the sweep short: there are fewer than the 206 levels of a full sweep and no last
  // flag.
  EXPECT_LT(s.levels.size(), 206u);
  EXPECT_EQ(s.lastFlags, 0);
  host.packets.clear();
  host.Advance(100);
  EXPECT_TRUE(host.OfType(zk2pt::BandScan).empty());
  // At 100 sample packets a second, 100 ms gives about 10 packets, so at least 9 shows that
  // streaming resumed.
  EXPECT_GE(host.OfType(zk2pt::IQ).size(), 9u);
}

// from and endsAt are in units of 10 kHz, while the request's band is in kHz. flag is the expected
// end flag of the seek report.
struct SeekCase {
  const char* what;
  uint16_t from;
  bool up, wrap;
  int8_t snr, rssi;
  uint32_t flag;
  uint16_t endsAt;
};

TEST(DeviceScan, SeekReportsHowItEnded) {
  // With thresholds 100/100 no station qualifies, so a wrapping seek ends where it began, even
  // when it starts off the 100 kHz raster at 9005.
  const SeekCase cases[] = {
      {"up to the next station", 8750, true, false, 0, 0, kSeekFound, 8880},
      {"down to the next station", 10000, false, false, 0, 0, kSeekFound, 9850},
      {"thresholds skip weak stations", 8900, true, false, 30, 50, kSeekFound, 9570},
      {"band limit without wrap", 10700, true, false, 0, 0, kSeekBandLimit, 10800},
      {"full circle with wrap", 9000, true, true, 100, 100, kSeekFullCircle, 9000},
      {"full circle from off the raster", 9005, false, true, 100, 100, kSeekFullCircle, 9005},
      {"wraps to find a station", 10750, true, true, 0, 0, kSeekFound, 8880},
  };
  for (const SeekCase& c : cases) {
    DeviceHost host;
    ASSERT_TRUE(host.Call(zk2cmd::Tune(c.from)));
    zk2cmd::SeekRequest q;
    q.BandStartKHz = 87500;
    q.BandStopKHz = 108000;
    q.ChannelSpaceKHz = 100;
    q.SnrThreshold = c.snr;
    q.RssiThreshold = c.rssi;
    q.SeekUp = c.up;
    q.Wrap = c.wrap;
    const auto r = host.Call(zk2cmd::Seek(q));
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->opcode, 37u);
    EXPECT_EQ(r->status, 0u);
    // The seek has 3000 ms to finish, and exactly one report must follow.
    host.Advance(3000);
    const auto reports = host.OfType(zk2pt::Seek);
    ASSERT_EQ(reports.size(), 1u) << c.what;
    const auto rep = DecodeSeekReport(reports[0].payload);
    ASSERT_TRUE(rep) << c.what;
    EXPECT_EQ(rep->Flags, c.flag) << c.what;
    EXPECT_EQ(+rep->Rsq.FREQ, c.endsAt) << c.what;
    EXPECT_EQ(host.device().TunedFreq10k(), c.endsAt) << c.what;
    // Signal quality then follows the new frequency.
    const auto rsq = host.OfType(zk2pt::RSQ);
    ASSERT_FALSE(rsq.empty());
    EXPECT_EQ(+DecodeRsqPacket(rsq.back().payload)->RSQ.FREQ, c.endsAt) << c.what;
  }
}

TEST(DeviceScan, StoppedSeekReportsAbort) {
  DeviceHost host;
  ASSERT_TRUE(host.Call(zk2cmd::Tune(9000)));
  zk2cmd::SeekRequest q;
  q.BandStartKHz = 87500;
  q.BandStopKHz = 108000;
  // The seek is left running after Advance(50); Wrap keeps it from stopping at a band edge.
  q.SnrThreshold = 100;  // finds nothing
  q.Wrap = true;
  ASSERT_TRUE(host.Call(zk2cmd::Seek(q)));
  host.Advance(50);
  const auto r = host.Call(zk2cmd::Simple(zk2op::SeekStop));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->opcode, 38u);
  // The abort report is already queued when SeekStop returns, with no further Advance.
  const auto reports = host.OfType(zk2pt::Seek);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(DecodeSeekReport(reports[0].payload)->Flags, kSeekAborted);
  EXPECT_FALSE(host.device().Seeking());
}

}  // namespace
}  // namespace zk
