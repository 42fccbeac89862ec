// Cost of one 10 ms packet of synthesised signal; the simulated receiver
// paces itself in real time, so each must stay far below 10 ms.
#include <benchmark/benchmark.h>

#include "core/clock.h"
#include "link/frame_parser.h"
#include "link/zk2_commands.h"
#include "sim/device_model.h"
#include "sim/signal_generator.h"
#include "sim/station_table.h"

namespace {

zk::sim::SignalParams params(zk::sim::ProgrammeParams::Kind kind, bool marked = false) {
  zk::sim::SignalParams p;
  p.station.rt = "Benchmark radiotext";
  p.programme.kind = kind;
  p.rf.snrDb = 30.0;
  p.programme.watermark.enabled = marked;
  return p;
}

void BM_IqPacket(benchmark::State& state) {
  zk::sim::SignalGenerator gen(params(static_cast<zk::sim::ProgrammeParams::Kind>(state.range(0))));
  std::vector<int16_t> i(zk::sim::kIqSamplesPerPacket), q(zk::sim::kIqSamplesPerPacket);
  for (auto _ : state) {
    gen.nextIQ(i.data(), q.data());
    benchmark::DoNotOptimize(i.data());
  }
}
BENCHMARK(BM_IqPacket)
    ->Arg(static_cast<int>(zk::sim::ProgrammeParams::Kind::Tone))
    ->Arg(static_cast<int>(zk::sim::ProgrammeParams::Kind::Noise));

void BM_MpxPacket(benchmark::State& state) {
  zk::sim::SignalGenerator gen(params(static_cast<zk::sim::ProgrammeParams::Kind>(state.range(0))));
  std::vector<int32_t> x(zk::sim::kMpxSamplesPerPacket);
  for (auto _ : state) {
    gen.nextMPX(x.data());
    benchmark::DoNotOptimize(x.data());
  }
}
BENCHMARK(BM_MpxPacket)
    ->Arg(static_cast<int>(zk::sim::ProgrammeParams::Kind::Tone))
    ->Arg(static_cast<int>(zk::sim::ProgrammeParams::Kind::Noise));

// A station whose programme carries the watermark, against the same station
// unmarked (argument 0 / 1): the mark should cost at most 10 %.
void BM_IqPacketMarked(benchmark::State& state) {
  zk::sim::SignalGenerator gen(params(zk::sim::ProgrammeParams::Kind::Tone, state.range(0) != 0));
  std::vector<int16_t> i(zk::sim::kIqSamplesPerPacket), q(zk::sim::kIqSamplesPerPacket);
  for (auto _ : state) {
    gen.nextIQ(i.data(), q.data());
    benchmark::DoNotOptimize(i.data());
  }
}
BENCHMARK(BM_IqPacketMarked)->Arg(0)->Arg(1);

// The packet the program's simulated receiver makes tuned to the test
// station at 98.5 MHz (stereo tone, RDS, the limiter and the noise of its
// reception): what the connection thread pays for 100 times a second.
void BM_IqPacketTestStation(benchmark::State& state) {
  const auto table = zk::sim::StationTable::Default();
  const auto st = table.At(98500);
  if (!st) {
    state.SkipWithError("no station at 98.5 MHz");
    return;
  }
  zk::sim::SignalGenerator gen(zk::sim::StationTable::ForSynthesis(*st, table.ReceptionAt(98500)));
  std::vector<int16_t> i(zk::sim::kIqSamplesPerPacket), q(zk::sim::kIqSamplesPerPacket);
  for (auto _ : state) {
    gen.nextIQ(i.data(), q.data());
    gen.takeSentGroupsIQ();
    benchmark::DoNotOptimize(i.data());
  }
}
BENCHMARK(BM_IqPacketTestStation);

// The simulated receiver's whole 10 ms on the antenna input at 98.5 MHz:
// the station's packet at the level where the drive has got to, the
// tuner's gains for it, the RDS and signal-quality frames, the framing.
void BM_DeviceAntennaTick(benchmark::State& state) {
  zk::ManualClock clock;
  zk::sim::DeviceModelConfig cfg;
  cfg.clock = &clock;
  cfg.pacing = zk::sim::Pacing::OnDemand;
  zk::sim::DeviceModel dev(cfg);
  dev.HostOpened();
  zk::TPAZK2 pa;
  for (const zk::Bytes& c : zk::zk2cmd::AntennaInputSequence()) {
    const auto f = pa.FormatCommand(c);
    dev.HostWrite(f.data(), f.size());
  }
  std::vector<uint8_t> buf(1 << 16);
  for (auto _ : state) {
    dev.RunTicks(1);
    while (dev.HostRead(buf.data(), buf.size()) > 0) {
    }
    benchmark::DoNotOptimize(buf.data());
  }
}
BENCHMARK(BM_DeviceAntennaTick);

}  // namespace
