// The simulated receiver's streams, parsed with the protocol core.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "core/endian.h"
#include "link/frame_parser.h"
#include "link/zk2_commands.h"
#include "sim/device_model.h"
#include "test_device_host.h"

namespace zk {
namespace {

using test::DeviceHost;
using test::RxPacket;

struct Parsed {
  std::vector<RxPacket> packets;
};

Parsed ParseStream(const std::vector<uint8_t>& bytes) {
  Parsed out;
  TPAZK2 pa;
  pa.SetOnPacket([&](TCustomAutomata& a) {
    for (size_t i = 0; i < a.PacketCount(); ++i) {
      const auto b = a.GetPacket(i)->Bytes();
      const auto h = DecodePacketHeader(b);
      ASSERT_TRUE(h.has_value());
      const auto p = PacketPayload(b);
      out.packets.push_back({*h, {p.begin(), p.end()}, 0});
    }
  });
  // Feed in uneven batches, as USB reads would cut it.
  size_t pos = 0, step = 4093;
  while (pos < bytes.size()) {
    const size_t n = std::min(step, bytes.size() - pos);
    pa.OnData(bytes.data() + pos, n);
    pos += n;
    step = step * 3 % 65521 + 1;
  }
  return out;
}

std::vector<uint8_t> RunTool(const std::string& args, const std::string& name) {
  const std::string out = std::string(ZK_BINARY_DIR) + "/" + name;
  const std::string cmd = std::string(ZK_SIM_STREAM_TOOL) + " --out " + out + " " + args;
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream f(out, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::remove(out.c_str());
  return bytes;
}

TEST(DeviceStream, ToolWritesFiveSecondsOfAntennaStream) {
  const std::vector<uint8_t> bytes = RunTool("--seconds 5 --freq 98.5 --input antenna", "device_stream_iq.bin");
  ASSERT_FALSE(bytes.empty());
  const Parsed p = ParseStream(bytes);
  ASSERT_FALSE(p.packets.empty());

  size_t iq = 0, rsq = 0, rds = 0;
  for (size_t i = 0; i < p.packets.size(); ++i) {
    const RxPacket& k = p.packets[i];
    if (i > 0) {
      EXPECT_EQ(k.header.Count, p.packets[i - 1].header.Count + 1) << "frame " << i;
    }
    EXPECT_EQ(k.header.FailCount, 0);
    EXPECT_NE(k.header.Voltage, 0);
    switch (k.header.Type) {
      case zk2pt::IQ:
        ++iq;
        EXPECT_EQ(k.payload.size() + kZK2PacketOverhead, 26020u);
        break;
      case zk2pt::RSQ: {
        ++rsq;
        const auto r = DecodeRsqPacket(k.payload);
        ASSERT_TRUE(r.has_value());
        EXPECT_TRUE(r->RSQ.Valid());
        EXPECT_EQ(+r->RSQ.FREQ, 9850);
        break;
      }
      case zk2pt::RDS: ++rds; break;
      default: break;
    }
  }
  EXPECT_EQ(iq, 500u);
  EXPECT_EQ(rsq, 50u);
  // 1187.5 bit/s in 104-bit groups: about 11.4 groups a second.
  EXPECT_NEAR(static_cast<double>(rds), 5 * 1187.5 / 104, 1.0);
}

TEST(DeviceStream, ToolWritesMpxStream) {
  const Parsed p = ParseStream(RunTool("--seconds 1 --freq 95.7 --input mpx", "device_stream_mpx.bin"));
  size_t mpx = 0;
  for (const RxPacket& k : p.packets)
    if (k.header.Type == zk2pt::MPX) {
      ++mpx;
      EXPECT_EQ(k.payload.size(), 1920u * 4);
    }
  EXPECT_EQ(mpx, 100u);
}

TEST(DeviceStream, ToolRejectsBadArguments) {
  for (const char* args : {"--seconds 0", "--freq 120", "--input cable", "--bogus"}) {
    const std::string cmd = std::string(ZK_SIM_STREAM_TOOL) + " --out /dev/null " + args + " 2>/dev/null";
    EXPECT_NE(std::system(cmd.c_str()), 0) << args;
  }
}

// The sample payload is the synthesis of the tuned station, and the
// receiver's RDS groups are the groups that signal carries.
TEST(DeviceStream, SamplesAndRdsGroupsComeFromTheTunedStation) {
  // The vehicle stands at the start of the drive, where the station has the
  // table's level: the samples follow the level at the receiver.
  sim::DeviceModelConfig cfg;
  cfg.gps.speedMps = 0.0;
  DeviceHost host(cfg);
  ASSERT_TRUE(host.Call(zk2cmd::Tune(9850)));
  for (const Bytes& c : zk2cmd::AntennaInputSequence()) ASSERT_TRUE(host.Call(c));
  host.packets.clear();
  host.Advance(1000);

  const sim::StationTable table = sim::StationTable::Default();
  const auto st = table.At(98500);
  ASSERT_TRUE(st.has_value());
  sim::SignalGenerator ref(sim::StationTable::ForSynthesis(*st, table.ReceptionAt(98500)));
  std::vector<int16_t> i(sim::kIqSamplesPerPacket), q(sim::kIqSamplesPerPacket);
  const auto iqPackets = host.OfType(zk2pt::IQ);
  ASSERT_GE(iqPackets.size(), 99u);
  for (size_t n = 0; n < 3; ++n) {
    ref.nextIQ(i.data(), q.data());
    const auto& pl = iqPackets[n].payload;
    ASSERT_EQ(pl.size(), 26000u);
    for (size_t s = 0; s < sim::kIqSamplesPerPacket; s += 97) {
      ASSERT_EQ(readLE<int16_t>(pl.data() + 2 * s), i[s]) << "packet " << n << " I " << s;
      ASSERT_EQ(readLE<int16_t>(pl.data() + 13000 + 2 * s), q[s]) << "packet " << n << " Q " << s;
    }
  }
  for (size_t n = 3; n < iqPackets.size(); ++n) ref.nextIQ(i.data(), q.data());
  const auto sent = ref.takeSentGroupsIQ();

  std::vector<TRDSGroup> received;
  for (const RxPacket& k : host.OfType(zk2pt::RDS)) {
    const auto g = DecodeRdsPacket(k.payload);
    ASSERT_TRUE(g.has_value());
    EXPECT_TRUE(g->Valid);
    received.push_back(g->Group);
  }
  ASSERT_GE(received.size(), 10u);
  ASSERT_GE(sent.size(), received.size() - 1);
  for (size_t n = 0; n + 1 < received.size(); ++n)
    for (int b = 0; b < 4; ++b) EXPECT_EQ(+received[n].Blocks[b], sent[n].group.blocks[b]) << "group " << n;
}

TEST(DeviceStream, SignalQualityMatchesTheStationTable) {
  DeviceHost host;
  struct Case {
    uint16_t freq10k;
    bool station;
  };
  for (const Case c : {Case{9850, true}, Case{9853, true}, Case{9140, true}, Case{9000, false}}) {
    ASSERT_TRUE(host.Call(zk2cmd::Tune(c.freq10k)));
    host.packets.clear();
    host.Advance(300);
    const auto rsq = host.OfType(zk2pt::RSQ);
    ASSERT_GE(rsq.size(), 2u) << c.freq10k;
    const auto r = DecodeRsqPacket(rsq.back().payload);
    ASSERT_TRUE(r.has_value());
    // Sited stations have their level where the drive has got to.
    const sim::DrivePlace place = host.device().Place();
    const double level = host.device().Stations()->LevelAt(c.freq10k * 10u, &place);
    EXPECT_EQ(+r->RSQ.FREQ, c.freq10k);
    EXPECT_NEAR(r->RSQ.RSSI + AGCIndexToDB(r->AGC.FMAGC1), level, 0.5);
    EXPECT_EQ(+r->RSQ.SNR, std::lround(level - sim::StationTable::kNoiseFloorDbuV));
    const auto st = host.device().Stations()->At(c.freq10k * 10u, &place);
    EXPECT_EQ(st.has_value(), c.station);
    EXPECT_EQ(+r->RSQ.RDSPI, st ? st->station.pi : 0);
    EXPECT_EQ(r->RSQ.PILOTDEV > 0, st && st->station.stereo);
    // Tuned beside a carrier: the offset in kHz, carrier minus tuned.
    EXPECT_EQ(+r->RSQ.FREQOFF, st ? static_cast<int>(st->station.frequencyKHz) - c.freq10k * 10 : 0);
    // The AGC index and level byte give back the level.
    EXPECT_LE(AGCIndexToDB(r->AGC.FMAGC1), std::max(0.0, level - 60.0) + 3.0);
  }
}

TEST(DeviceStream, SilentReceiverSendsZeroSamples) {
  sim::DeviceModelConfig cfg;
  cfg.synthesize = false;
  DeviceHost host(cfg);
  ASSERT_TRUE(host.Call(zk2cmd::Tune(9850)));
  for (const Bytes& c : zk2cmd::MpxInputSequence()) ASSERT_TRUE(host.Call(c));
  host.packets.clear();
  host.Advance(100);
  const auto mpx = host.OfType(zk2pt::MPX);
  ASSERT_GE(mpx.size(), 9u);
  for (const RxPacket& k : mpx) EXPECT_EQ(std::count(k.payload.begin(), k.payload.end(), 0), 7680);
}

// Real-time pacing runs exactly 100 sample packets per second of the clock,
// whatever the host's read rhythm; on-demand pacing makes the next 10 ms
// each time the host finds nothing waiting.
TEST(DeviceStream, PacingFollowsTheClockOrTheReader) {
  DeviceHost host;
  for (const Bytes& c : zk2cmd::AntennaInputSequence()) ASSERT_TRUE(host.Call(c));
  host.packets.clear();
  host.clock.advanceMs(370);
  host.Pump();
  host.Advance(630);
  EXPECT_EQ(host.OfType(zk2pt::IQ).size(), 100u);

  sim::DeviceModelConfig cfg;
  cfg.pacing = sim::Pacing::OnDemand;
  cfg.synthesize = false;
  sim::DeviceModel dev(cfg);
  dev.HostOpened();
  TPAZK2 pa;
  for (const Bytes& c : zk2cmd::MpxInputSequence()) {
    const auto f = pa.FormatCommand(c);
    dev.HostWrite(f.data(), f.size());
  }
  std::vector<uint8_t> buf(1 << 16);
  while (dev.HostRead(buf.data(), buf.size()) > 0) {
  }
  const int64_t t0 = dev.DeviceTimeMs();
  for (int n = 0; n < 25; ++n) {
    ASSERT_GT(dev.Pending(), 0u);
    while (dev.HostRead(buf.data(), buf.size()) > 0) {
    }
  }
  EXPECT_EQ(dev.DeviceTimeMs() - t0, 250);
}

TEST(DeviceStream, FullFifoDropsFramesAndCountsFailures) {
  sim::DeviceModelConfig cfg;
  cfg.fifoCapacity = 100000;  // three I/Q frames
  cfg.synthesize = false;
  DeviceHost host(cfg);
  for (const Bytes& c : zk2cmd::AntennaInputSequence()) ASSERT_TRUE(host.Call(c));
  host.packets.clear();
  host.clock.advanceMs(100);  // ten frames made, not read
  host.Pump();
  host.Advance(50);
  const auto iq = host.OfType(zk2pt::IQ);
  ASSERT_GE(iq.size(), 5u);
  // The frames that fitted, then a jump in Count and a FailCount that went up.
  size_t jump = 0;
  for (size_t n = 1; n < iq.size(); ++n)
    if (iq[n].header.Count != iq[n - 1].header.Count + 1) jump = n;
  ASSERT_GT(jump, 0u);
  EXPECT_GT(iq[jump].header.FailCount, iq[jump - 1].header.FailCount);
  EXPECT_GT(host.device().FailCount(), 0);
}

}  // namespace
}  // namespace zk

namespace zk {
namespace {

// Left unread for a long while, the device does not make up the missed
// time frame by frame: it skips it, and the host sees the loss.
TEST(DeviceStream, LongUnreadPauseIsSkippedAndCountedAsLost) {
  sim::DeviceModelConfig cfg;
  cfg.synthesize = false;
  test::DeviceHost host(cfg);
  for (const Bytes& c : zk2cmd::MpxInputSequence()) ASSERT_TRUE(host.Call(c));
  host.Advance(50);
  host.packets.clear();
  const uint32_t before = host.device().NextCount();
  host.clock.advanceMs(60000);
  host.Pump();
  host.Advance(20);
  const auto mpx = host.OfType(zk2pt::MPX);
  ASSERT_FALSE(mpx.empty());
  EXPECT_LE(mpx.size(), static_cast<size_t>(sim::DeviceModel::kMaxCatchUpTicks) + 2);
  EXPECT_GE(host.device().NextCount() - before, 6000u) << "the skipped time still shows in Count";
  EXPECT_GT(mpx.front().header.FailCount, 0);
}

}  // namespace
}  // namespace zk
