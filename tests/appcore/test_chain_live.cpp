// The whole chain against the simulated receiver, in virtual time: the
// start-up handshake, sample packets through the engine with three views
// requesting buffers, software RDS and audio to a null device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/core/host_chain.h"
#include "dsp/data_buffer.h"

namespace zk {
namespace {

// Seconds of signal to run: a minute normally; sanitizer builds run far
// slower, so they take a shorter stretch of the same run.
int RunSeconds() {
  if (const char* v = std::getenv("ZK_CHAIN_SECONDS")) return std::max(1, std::atoi(v));
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return 5;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  return 5;
#else
  return 60;
#endif
#else
  return 60;
#endif
}

// PI and PS from the groups as a listener would piece them together.
struct RdsText {
  uint16_t pi = 0;
  char ps[9] = "????????";
  int groups = 0;
  void Add(const TRDSGroup& g) {
    ++groups;
    if (g.BlocksE[0] <= 1) pi = g.Blocks[0];
    const int type = g.Blocks[1] >> 11;  // group type and version
    if ((type >> 1) == 0 && g.BlocksE[1] <= 1 && g.BlocksE[3] <= 1) {
      const int seg = g.Blocks[1] & 3;
      ps[2 * seg] = char(g.Blocks[3] >> 8);
      ps[2 * seg + 1] = char(g.Blocks[3] & 0xFF);
    }
  }
};

TDestBufferSet Set(std::initializer_list<TDestBuffer> bs) {
  TDestBufferSet s;
  for (auto b : bs) s.set(b);
  return s;
}

TEST(ChainLive, VirtualRunAgainstTheSimulatedReceiver) {
  const int seconds = RunSeconds();
  THostChainOptions o;
  o.Shell.FreqKHz = 98500;
  o.Shell.Input = THostInput::Antenna;
  o.Shell.IFBandwidth = ifbw100;
  o.Shell.ProcessRDS = true;
  THostChain chain(o);

  // Three views, each checking every stream it gets.
  struct ViewStats {
    int withSamples = 0, headers = 0, bad = 0, records = 0;
  };
  ViewStats views[3];
  const TDestBufferSet sets[3][2] = {{Set({dbLRdi}), Set({dbLoudness})},
                                     {Set({dbStereoDecoderIN, dbFIR19}), Set({dbStereoDecoderIN})},
                                     {Set({dbDmphL, dbDmphR}), Set({dbANT_IFDemod, dbAGC})}};
  for (int v = 0; v < 3; ++v) {
    chain.AddView(ListenerHandle(11 + v), sets[v][0], sets[v][1], [&views, v](const TConnAMessage& m) {
      const bool with = m.SubID == kCustomDSPBuffers;
      (with ? views[v].withSamples : views[v].headers)++;
      const auto r = readPostedStream(m.Data(), m.DataSize(), with, [](const TDataBuffer&) {});
      if (!r.ok) ++views[v].bad;
      views[v].records += r.records;
    });
  }
  RdsText software;
  chain.Shell().OnRdsGroup = [&](const TRDSGroup& g, bool sw) {
    if (sw) software.Add(g);
  };
  chain.Start();
  chain.RunFor(5000);  // handshake, streaming starts, the player fills its queue
  ASSERT_TRUE(chain.Shell().Ready());
  ASSERT_TRUE(chain.Player().Active());
  const uint64_t underrunBefore = chain.UnderrunBytes();
  const uint64_t packetsBefore = chain.Conn().EnginePackets();
  const double cpuBefore = chain.Conn().ThreadCpuSeconds();
  const double handlerBefore = chain.Conn().HandlerCpuSeconds();
  for (auto& v : views) v = {};

  chain.RunFor(int64_t(seconds) * 1000);

  const double cpu = chain.Conn().ThreadCpuSeconds() - cpuBefore;
  const double handler = chain.Conn().HandlerCpuSeconds() - handlerBefore;
  const uint64_t packets = chain.Conn().EnginePackets() - packetsBefore;
  EXPECT_NEAR(double(packets), seconds * 100.0, 3.0);
  for (const auto& t : chain.Shell().DebugTexts())
    EXPECT_EQ(t.rfind("Packet Number:", 0), std::string::npos) << t;
  EXPECT_EQ(+chain.Conn().Messages().Info().mdiscarded, 0);
  EXPECT_EQ(chain.UnderrunBytes(), underrunBefore) << "audio ran dry";
  EXPECT_GT(chain.PlayedBytes(), 0u);
  for (int v = 0; v < 3; ++v) {
    EXPECT_NEAR(views[v].withSamples, double(packets), 3.0) << v;
    EXPECT_EQ(views[v].withSamples, views[v].headers) << v;
    EXPECT_EQ(views[v].bad, 0) << v;
    // Every view gets the union of all requests, the shell's own for the
    // signal store included.
    const int perPacket = int((sets[0][0] | sets[1][0] | sets[2][0]).count() +
                              (sets[0][1] | sets[1][1] | sets[2][1] | app::SignalStoreBuffers()).count());
    EXPECT_EQ(views[v].records, perPacket * views[v].withSamples) << v;
  }
  EXPECT_EQ(software.pi, 0xD3C2);
  EXPECT_EQ(std::string(software.ps), "ZK TEST ");
  // The shell confirmed the tune and its collector holds the station.
  EXPECT_EQ(chain.Shell().Core().GetLastFreq(), 9850);
  EXPECT_EQ(chain.Shell().RDSC().PI(), 0xD3C2);
  EXPECT_EQ(chain.Shell().RDSC().PS(), "ZK TEST ");
  EXPECT_EQ(chain.Shell().CommandTimeouts(), 0);
  // The shell's signal store was fed from the statistics headers and the
  // signal-quality records.
  TSignalStore& store = chain.Shell().Core().SignalStore();
  EXPECT_GT(store.FindAP(104)->Average(), 0.0);
  EXPECT_FALSE(std::isnan(store.FindAP(100)->Average()));
  // Speed figures, not checks. In virtual time the thread's own total also
  // holds its polling of the virtual clock; the handler's share is the work
  // it would do in real time (the real-time figure comes from zk_chain --realtime).
  std::printf(
      "connection thread CPU: %.3f s in total, %.3f s in the packet handler, for %d s of signal "
      "(handler %.1f %% of one core); %d software RDS groups\n",
      cpu, handler, seconds, 100.0 * handler / seconds, software.groups);
  chain.Stop();
}

}  // namespace
}  // namespace zk
