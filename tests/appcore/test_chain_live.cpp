// The whole chain against the simulated receiver, in virtual time: the
// start-up handshake, sample packets through the engine with three views
// requesting buffers, software RDS and audio to a null device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/core/host_chain.h"
#include "dsp/data_buffer.h"
#include "link/zk2_commands.h"
#include "tests/support/temp_dir.h"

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

// The chain stamps by its own clock: in virtual time the date-times of the
// connection's messages and of the DSP buffers advance as the virtual clock
// does, however much faster or slower than real time the machine runs it.
TEST(ChainLive, TheChainStampsByItsOwnClock) {
  THostChainOptions o;
  o.PlayAudio = false;
  THostChain chain(o);
  struct Seen {
    int64_t elapsedMs;  // the chain's clock when the host saw it
    double stamp;
  };
  std::vector<Seen> packets, buffers;
  chain.Shell().OnPacket = [&](const TConnAMessage& m) {
    if (m.SubID == zk2pt::RSQ) packets.push_back({chain.ElapsedMs(), m.TimeStamp});
  };
  chain.AddView(11, {}, Set({dbStereoDecoderIN}), [&](const TConnAMessage& m) {
    if (m.SubID != kCustomDSPStatBuffers) return;
    readPostedStream(m.Data(), m.DataSize(), false, [&](const TDataBuffer& b) {
      buffers.push_back({chain.ElapsedMs(), b.TimeStamp});
    });
  });
  chain.Start();
  chain.RunFor(4000);
  for (const auto* seen : {&packets, &buffers}) {
    ASSERT_GE(seen->size(), 10u);
    const Seen& first = seen->front();
    double worst = 0;
    for (const Seen& s : *seen)
      worst = std::max(
          worst, std::fabs((s.stamp - first.stamp) * 86400000.0 - double(s.elapsedMs - first.elapsedMs)));
    // Stamped when posted, in the 10 ms step before the host saw it.
    EXPECT_LT(worst, 25.0) << "ms off the chain's clock";
  }
  chain.Stop();
}

// The shell's RDS statistics time each group by where it lies in the signal.
// In virtual time the chain hands seconds of signal over in a moment, as a
// burst of blocks does in real time: groups that reach the shell together
// must still read as the station sent them, never closer than one group
// (104 bits at 1187.5 bit/s, 87.6 ms), on the receiver's records (antenna),
// the software decoder's groups (MPX input) and a replay alike.
TEST(ChainLive, RdsGroupIntervalsAreTheStationsOnEveryPath) {
  struct Case {
    const char* name;
    THostInput input;
    bool replay;
  };
  const Case cases[] = {{"antenna", THostInput::Antenna, false},
                        {"MPX input", THostInput::Mpx, false},
                        {"replay of the antenna", THostInput::Antenna, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    THostChainOptions o;
    o.Shell.FreqKHz = 98500;
    o.Shell.Input = c.input;
    o.PlayAudio = false;
    THostChain chain(o);
    THostShell& shell = chain.Shell();
    chain.Start();
    chain.RunFor(4000);
    ASSERT_TRUE(shell.Ready());
    if (c.replay) {
      shell.ToggleRecording(dir.str("rds.zrs"));
      chain.RunFor(7000);
      shell.ToggleRecording("");
      std::string part;
      for (const auto& e : std::filesystem::directory_iterator(dir.path())) part = e.path().string();
      shell.ToggleReplay(part);
      chain.RunFor(500);
      shell.RDSC().ClearAnalysis();
      ASSERT_TRUE(shell.PlayReplay());
      // The reader hands over a chunk each time the host runs its calls
      // (every 10 ms of the chain's clock at most), from a thread the
      // virtual clock does not wait for: on a loaded machine it misses some
      // of them, and the 7 s recording takes longer to play than its time.
      for (int64_t t = 0; t < 300000 && shell.Core().GetReplayPlaying(); t += 100) chain.RunFor(100);
      ASSERT_FALSE(shell.Core().GetReplayPlaying());
    } else {
      shell.RDSC().ClearAnalysis();
      chain.RunFor(6000);
    }
    const rds::TRDSAnalyzeData& a = shell.RDSC().Analysis();
    ASSERT_GE(a.Groups[0], 20u);  // 0A
    // 11.4 groups a second over the span of the 0A groups: each group once.
    const double rate = double(a.GroupCount) / (double(a.timesAverage[0]) / 1000.0);
    EXPECT_GT(rate, 10.5);
    EXPECT_LT(rate, 12.5);
    for (size_t k = 0; k < a.Groups.size(); ++k) {
      if (a.Groups[k] < 2) continue;
      EXPECT_GE(a.timesMin[k], 87) << "kind " << k;
      // Nothing of the signal was lost: the rarest types (3A, 11A) come once
      // in 14 groups, 1.23 s.
      EXPECT_LT(a.timesPeak[k], 1300) << "kind " << k;
    }
    // Half the groups are 0A: on average every other group.
    const double avg0A = double(a.timesAverage[0]) / double(a.Groups[0] - 1);
    EXPECT_GT(avg0A, 150.0);
    EXPECT_LT(avg0A, 200.0);
    chain.Stop();
  }
}

}  // namespace
}  // namespace zk
