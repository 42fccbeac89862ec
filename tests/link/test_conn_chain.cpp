// The whole chain from device frames to posted DSP results: frames recorded
// from a live run and fed back as replay packets give the same results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "conn_fixture.h"
#include "core/endian.h"
#include "dsp/data_buffer.h"
#include "link/zk2_commands.h"
#include "sim/signal_generator.h"
#include "zk2_frames.h"

namespace zk {
namespace {

using M = TMessageType;

// What one sample packet produced, as a view receives it.
struct PacketResult {
  std::vector<TDataBuffer> headers;        // sub-id 1 then sub-id 2 headers (Data cleared)
  std::vector<std::vector<uint8_t>> samples;  // sub-id 1 sample bytes, per record
  std::vector<std::vector<uint8_t>> groups;   // sub-id 3
  std::vector<int64_t> groupPlaces;           // their places in the sample stream
};

constexpr double kStart = 46000.25;
constexpr double kPacketDays = 0.01 / 86400.0;

// One connection, live on a scripted driver or offline, with a view that
// requests buffers with samples and headers.
class ChainRig : public test::ConnFixture {
 public:
  static constexpr ListenerHandle kView = 20;

  ChainRig() {
    poster_.AddTarget(kView);
    conn_->AddWindowListener(kView, MessageSet({M::mtCustom}), {},
                             {kCustomDSPBuffers, kCustomDSPStatBuffers, kCustomRDSGroup});
    // Arrival stamps that advance 10 ms per packet, so two runs can be compared.
    conn_->SetDateTimeSource([this] { return kStart + double(calls_++) * kPacketDays; });
    TFTDIConfig c = conn_->Config();
    c.ANT_GainIN = 1.3793f;
    c.MPX_GainIN = 2.0f;
    c.ANT_GainValue = 2.0f;
    c.MPX_GainValue = 2.0f;
    c.IFBandwidth = ifbw100;
    c.Deemphasis = dmph50;
    c.ProcessRDS = true;
    conn_->SetConfig(c);
    TDestBufferSet with, stats;
    for (auto b : {dbStereoDecoderIN, dbLRdi, dbPlaySource}) with.set(b);
    for (auto b : {dbStereoDecoderIN, dbDmphL, dbLoudness}) stats.set(b);
    conn_->ReqDSPBuffers(kView, with);
    conn_->ReqDSPSTATBuffers(kView, stats);
  }
  void TestBody() override {}

  std::vector<PacketResult> Live(uint16_t type, const std::vector<std::vector<uint8_t>>& payloads) {
    ConnectLive();
    std::vector<PacketResult> out;
    for (size_t i = 0; i < payloads.size(); i += 10) {
      std::vector<uint8_t> batch;
      for (size_t k = i; k < std::min(i + 10, payloads.size()); ++k)
        test::Append(batch, test::PacketFrame(type, payloads[k], uint32_t(k + 1)));
      driver_.PushIncoming(batch);
      RunFor(100);
      Collect(out);
    }
    return out;
  }
  std::vector<PacketResult> Replay(uint16_t type, const std::vector<std::vector<uint8_t>>& payloads) {
    ConnectOffline();
    std::vector<PacketResult> out;
    for (size_t i = 0; i < payloads.size(); ++i) {
      const auto& p = payloads[i];
      conn_->PutData(uint8_t(type + 100), p.data(), int32_t(p.size()), kStart + double(i) * kPacketDays);
      if (i % 10 == 9 || i + 1 == payloads.size()) {
        RunFor(20);
        Collect(out);
      }
    }
    return out;
  }

  // The places of the software-decoded groups of a live run in which the
  // frames [lost.first, lost.second) never arrive (their counts are
  // skipped), and in which nobody takes the messages while the frames
  // [held.first, held.second) come, so that the pool (kept small) drops them.
  std::vector<int64_t> GroupPlaces(uint16_t type, const std::vector<std::vector<uint8_t>>& payloads,
                                   std::pair<size_t, size_t> lost, std::pair<size_t, size_t> held) {
    ConnectLive();
    conn_->Messages().SetMemoryLimit(1 << 20);
    std::vector<int64_t> places;
    for (size_t i = 0; i < payloads.size(); i += 10) {
      std::vector<uint8_t> batch;
      for (size_t k = i; k < std::min(i + 10, payloads.size()); ++k)
        if (k < lost.first || k >= lost.second)
          test::Append(batch, test::PacketFrame(type, payloads[k], uint32_t(k + 1)));
      driver_.PushIncoming(batch);
      RunFor(100);
      if (i >= held.first && i < held.second) continue;
      for (auto& p : poster_.Take(kView)) {
        if (p.record->SubID == kCustomRDSGroup) places.push_back(p.record->StreamPosition);
        p.record->ReleasePosted();
      }
      poster_.ReleaseAll(kWindow);
    }
    dropped = conn_->Messages().Info().mdiscarded;
    return places;
  }
  int32_t dropped = 0;

 private:
  // What the view received, one result per sub-id 1 message.
  void Collect(std::vector<PacketResult>& out) {
    for (auto& p : poster_.Take(kView)) {
      const TConnAMessage& m = *p.record;
      if (m.SubID == kCustomDSPBuffers) {
        out.emplace_back();
        readPostedStream(m.Data(), m.DataSize(), true, [&](const TDataBuffer& b) {
          TDataBuffer h = b;
          out.back().samples.emplace_back(b.Data, b.Data + b.DataSize);
          h.Data = nullptr;
          out.back().headers.push_back(h);
        });
      } else if (m.SubID == kCustomDSPStatBuffers && !out.empty()) {
        readPostedStream(m.Data(), m.DataSize(), false, [&](const TDataBuffer& b) { out.back().headers.push_back(b); });
      } else if (m.SubID == kCustomRDSGroup && !out.empty()) {
        out.back().groups.emplace_back(m.Data(), m.Data() + m.DataSize());
        out.back().groupPlaces.push_back(m.StreamPosition);
      }
      p.record->ReleasePosted();
    }
    poster_.ReleaseAll(kWindow);
  }

  uint64_t calls_ = 0;
};

// The fields that do not depend on when the monotonic clock read the block.
void ExpectSameResult(const PacketResult& a, const PacketResult& b, size_t packet) {
  ASSERT_EQ(a.headers.size(), b.headers.size()) << packet;
  for (size_t i = 0; i < a.headers.size(); ++i) {
    const TDataBuffer &x = a.headers[i], &y = b.headers[i];
    SCOPED_TRACE(testing::Message() << "packet " << packet << " buffer " << int(x.Dest));
    EXPECT_EQ(x.Dest, y.Dest);
    EXPECT_EQ(x.DataSize, y.DataSize);
    EXPECT_EQ(x.Channels, y.Channels);
    EXPECT_EQ(x.TimeStamp, y.TimeStamp);
    auto same = [](double u, double v) { return (std::isnan(u) && std::isnan(v)) || u == v; };
    EXPECT_TRUE(same(x.VMin, y.VMin) && same(x.VMax, y.VMax));
    EXPECT_TRUE(same(x.FAvgValue, y.FAvgValue));
    EXPECT_EQ(x.MPXPowerReady, y.MPXPowerReady);
    EXPECT_TRUE(same(x.MPXPowerSum, y.MPXPowerSum));
    if (x.Dest == dbLoudness) {
      EXPECT_TRUE(same(x.FPeakMax, y.FPeakMax) && same(x.FPeakMin, y.FPeakMin));
    }
  }
  EXPECT_EQ(a.samples, b.samples) << packet;
  EXPECT_EQ(a.groups, b.groups) << packet;
  EXPECT_EQ(a.groupPlaces, b.groupPlaces) << packet;
}

std::vector<std::vector<uint8_t>> Payloads(bool mpx, int packets) {
  sim::SignalParams params;
  params.station.rt = "Chain test radiotext";
  sim::SignalGenerator gen(params);
  std::vector<std::vector<uint8_t>> out;
  for (int i = 0; i < packets; ++i) {
    if (mpx) {
      std::vector<int32_t> x(sim::kMpxSamplesPerPacket);
      gen.nextMPX(x.data());
      std::vector<uint8_t> p(x.size() * 4);
      for (size_t k = 0; k < x.size(); ++k) writeLE<int32_t>(&p[4 * k], x[k]);
      out.push_back(std::move(p));
    } else {
      std::vector<int16_t> iv(sim::kIqSamplesPerPacket), qv(sim::kIqSamplesPerPacket);
      gen.nextIQ(iv.data(), qv.data());
      std::vector<uint8_t> p(iv.size() * 4);
      for (size_t k = 0; k < iv.size(); ++k) {
        writeLE<int16_t>(&p[2 * k], iv[k]);
        writeLE<int16_t>(&p[2 * (iv.size() + k)], qv[k]);
      }
      out.push_back(std::move(p));
    }
  }
  return out;
}

TEST(ConnChain, ReplayedFramesGiveTheSameResultsAsLive) {
  for (const bool mpx : {false, true}) {
    SCOPED_TRACE(mpx ? "MPX input" : "antenna input");
    constexpr int kPackets = 150;
    const auto payloads = Payloads(mpx, kPackets);
    const uint16_t type = mpx ? zk2pt::MPX : zk2pt::IQ;
    std::vector<PacketResult> live, replay;
    {
      ChainRig rig;
      live = rig.Live(type, payloads);
    }
    {
      ChainRig rig;
      replay = rig.Replay(type, payloads);
    }
    ASSERT_EQ(live.size(), size_t(kPackets));
    ASSERT_EQ(replay.size(), size_t(kPackets));
    for (size_t i = 0; i < live.size(); ++i) ExpectSameResult(live[i], replay[i], i);

    // Each software-decoded group went out with its place in the stream,
    // inside the 10 ms block (1625 samples) that decoded it.
    int placed = 0;
    for (size_t i = 0; i < live.size(); ++i)
      for (const int64_t at : live[i].groupPlaces) {
        EXPECT_GE(at, int64_t(i) * 1625 - 3) << i;
        EXPECT_LT(at, int64_t(i + 1) * 1625 + 3) << i;
        ++placed;
      }
    EXPECT_GE(placed, 5);

    // The chain produced something worth comparing: programme audio and its loudness.
    const TDataBuffer* loud = nullptr;
    for (const auto& h : live.back().headers)
      if (h.Dest == dbLoudness) loud = &h;
    ASSERT_NE(loud, nullptr);
    EXPECT_TRUE(std::isfinite(loud->FPeakMax)) << "momentary loudness";
    EXPECT_GT(loud->FPeakMax, -40.0);
    EXPECT_LT(loud->FPeakMax, 0.0);
    float peak = 0;
    const auto& lr = live.back().samples.at(1);  // dbLRdi
    for (size_t k = 0; k + 4 <= lr.size(); k += 4) peak = std::max(peak, std::fabs(readLE<float>(&lr[k])));
    EXPECT_GT(peak, 0.05f);
  }
}

// Signal lost on the way takes its time: after frames missing from the
// receiver's count (30 packets, 0.3 s, 3.43 groups) the software decoder's
// groups lie where the station sent them, as if their signal had all come.
// Messages the full pool drops are lost to the windows only: the groups that
// come through carry the places they have without the drops.
TEST(ConnChain, GroupsAfterLostSignalLieWhereTheStationSentThem) {
  constexpr double kGroupSamples = 104.0 / 1187.5 * 162500.0;
  for (const bool mpx : {false, true}) {
    SCOPED_TRACE(mpx ? "MPX input" : "antenna input");
    constexpr size_t kPackets = 300;
    const auto payloads = Payloads(mpx, kPackets);
    const uint16_t type = mpx ? zk2pt::MPX : zk2pt::IQ;
    std::vector<int64_t> whole, lost, heldBack;
    int32_t drops = 0;
    {
      ChainRig rig;
      whole = rig.GroupPlaces(type, payloads, {}, {});
      EXPECT_EQ(rig.dropped, 0);
    }
    {
      ChainRig rig;
      lost = rig.GroupPlaces(type, payloads, {80, 110}, {});
    }
    {
      ChainRig rig;
      heldBack = rig.GroupPlaces(type, payloads, {}, {100, 160});
      drops = rig.dropped;
    }
    ASSERT_GE(whole.size(), 15u);
    // The nearest group of the whole signal, in groups.
    auto offGrid = [&whole](int64_t at) {
      double best = 1e9;
      for (const int64_t w : whole) best = std::min(best, std::fabs(double(at - w)) / kGroupSamples);
      return best;
    };
    const int64_t gapEnd = 110 * 1625;
    int before = 0, after = 0;
    for (const int64_t at : lost) {
      (at < gapEnd ? before : after)++;
      EXPECT_LT(offGrid(at), 0.1) << "group at " << at;
    }
    EXPECT_GE(before, 1);
    EXPECT_GE(after, 6);

    EXPECT_GT(drops, 0);
    EXPECT_LT(heldBack.size(), whole.size());
    for (const int64_t at : heldBack)
      EXPECT_NE(std::find(whole.begin(), whole.end(), at), whole.end()) << "group at " << at;
  }
}

}  // namespace
}  // namespace zk
