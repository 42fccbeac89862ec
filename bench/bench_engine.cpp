// Whole receiver blocks: milliseconds per 10 ms block of the I/Q path for each
// IF setting, with RDS processing on and off, and of the MPX input path.
// The time column is the time per block (in ms); allocs_per_block counts
// sample memory allocated per block after start-up, which should be 0.
// "RDS on" runs the engine's software RDS demodulator and synchroniser on a
// synthesised station with RDS; BM_RdsDemod times the demodulator alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/endian.h"
#include "dsp/audio_decoder.h"
#include "dsp/block_stream.h"
#include "dsp/rds_demod.h"
#include "sim/rds_encoder.h"
#include "sim/signal_generator.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Ten packets of an FM stereo-like carrier (1 kHz at 60 kHz deviation plus a
// 19 kHz pilot at 6.75 kHz deviation), cycled through.
std::vector<std::vector<uint8_t>> iqPackets() {
  std::vector<std::vector<uint8_t>> out;
  double phase = 0;
  long n = 0;
  for (int p = 0; p < 10; ++p) {
    std::vector<uint8_t> pk(6500 * 4);
    for (int k = 0; k < 6500; ++k, ++n) {
      const double t = n / 650000.0;
      const double dev = 60000 * std::sin(2 * kPi * 1000 * t) + 6750 * std::sin(2 * kPi * 19000 * t);
      phase += 2 * kPi * dev / 650000.0;
      zk::writeLE<int16_t>(pk.data() + 2 * k, static_cast<int16_t>(12000 * std::cos(phase)));
      zk::writeLE<int16_t>(pk.data() + 2 * (6500 + k), static_cast<int16_t>(12000 * std::sin(phase)));
    }
    out.push_back(std::move(pk));
  }
  return out;
}

std::vector<std::vector<uint8_t>> mpxPackets() {
  std::vector<std::vector<uint8_t>> out;
  long n = 0;
  for (int p = 0; p < 10; ++p) {
    std::vector<uint8_t> pk(1920 * 4);
    for (int k = 0; k < 1920; ++k, ++n) {
      const double t = n / 192000.0;
      const double l = std::sin(2 * kPi * 1000 * t);
      const double v =
          0.4 * l + 0.4 * l * std::sin(2 * kPi * 38000 * t) + 0.09 * std::sin(2 * kPi * 19000 * t);
      zk::writeLE<int32_t>(pk.data() + 4 * k, static_cast<int32_t>(v * 2e9));
    }
    out.push_back(std::move(pk));
  }
  return out;
}

// Ten packets of a synthesised stereo station with RDS (4 % injection).
zk::sim::SignalParams rdsStation() {
  zk::sim::SignalParams p;
  p.station.rt = "Benchmark radiotext";
  p.programme.kind = zk::sim::ProgrammeParams::Kind::Noise;
  p.rf.snrDb = 30;
  return p;
}

std::vector<std::vector<uint8_t>> iqRdsPackets() {
  zk::sim::SignalGenerator gen(rdsStation());
  std::vector<std::vector<uint8_t>> out;
  std::vector<int16_t> i(6500), q(6500);
  for (int p = 0; p < 10; ++p) {
    gen.nextIQ(i.data(), q.data());
    std::vector<uint8_t> pk(6500 * 4);
    for (int k = 0; k < 6500; ++k) {
      zk::writeLE<int16_t>(pk.data() + 2 * k, i[k]);
      zk::writeLE<int16_t>(pk.data() + 2 * (6500 + k), q[k]);
    }
    out.push_back(std::move(pk));
  }
  return out;
}

std::vector<std::vector<uint8_t>> mpxRdsPackets() {
  zk::sim::SignalGenerator gen(rdsStation());
  std::vector<std::vector<uint8_t>> out;
  std::vector<int32_t> m(1920);
  for (int p = 0; p < 10; ++p) {
    gen.nextMPX(m.data());
    std::vector<uint8_t> pk(1920 * 4);
    for (int k = 0; k < 1920; ++k) zk::writeLE<int32_t>(pk.data() + 4 * k, m[k]);
    out.push_back(std::move(pk));
  }
  return out;
}

void report(benchmark::State& st, uint64_t allocs) {
  st.counters["allocs_per_block"] = static_cast<double>(allocs) / static_cast<double>(st.iterations());
}

// args: IF setting (0 wide, 1 100 kHz, 2 200 kHz), RDS (0/1)
void BM_WriteDataIQ(benchmark::State& st) {
  static const auto plain = iqPackets();
  static const auto withRds = iqRdsPackets();
  const auto& packets = st.range(1) ? withRds : plain;
  zk::TAudioDecoder e;
  e.ANT_GainIN = 1.3793f;
  e.setIFBW(static_cast<zk::TIFBandwidth>(st.range(0)));
  e.setProcessRDS(st.range(1) != 0);
  for (int i = 0; i < 10; ++i)  // start-up: buffers reach their block sizes
    e.WriteDataIQ(packets[i].data(), 6500 * 4, false, zk::dmph50, 45000.0);
  size_t i = 0;
  const uint64_t before = zk::sampleAllocations();
  for (auto _ : st) {
    const auto& p = packets[i++ % packets.size()];
    e.WriteDataIQ(p.data(), static_cast<int32_t>(p.size()), false, zk::dmph50, 45000.0);
  }
  report(st, zk::sampleAllocations() - before);
  static const char* names[] = {"wide", "100 kHz", "200 kHz"};
  st.SetLabel(std::string(names[st.range(0)]) + (st.range(1) ? ", RDS on" : ", RDS off"));
}
BENCHMARK(BM_WriteDataIQ)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

// arg: RDS (0/1)
void BM_WriteDataMPX(benchmark::State& st) {
  static const auto plain = mpxPackets();
  static const auto withRds = mpxRdsPackets();
  const auto& packets = st.range(0) ? withRds : plain;
  zk::TAudioDecoder e;
  e.MPX_GainIN = 2.0f;
  e.setProcessRDS(st.range(0) != 0);
  for (int i = 0; i < 10; ++i) e.WriteDataMPX(packets[i].data(), 1920 * 4, false, zk::dmph50, 45000.0);
  size_t i = 0;
  const uint64_t before = zk::sampleAllocations();
  for (auto _ : st) {
    const auto& p = packets[i++ % packets.size()];
    e.WriteDataMPX(p.data(), static_cast<int32_t>(p.size()), false, zk::dmph50, 45000.0);
  }
  report(st, zk::sampleAllocations() - before);
  st.SetLabel(st.range(0) ? "RDS on" : "RDS off");
}
BENCHMARK(BM_WriteDataMPX)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The demodulator alone on one 1625-sample stereo-decoder block (mixer, two
// decimating FIRs, matched filters, carrier loop, symbol filter, clock,
// bit decisions and the synchroniser), in microseconds.
void BM_RdsDemod(benchmark::State& st) {
  static const auto packets = iqRdsPackets();
  zk::TAudioDecoder e;
  e.ANT_GainIN = 1.3793f;
  e.setProcessRDS(true);
  for (const auto& p : packets) e.WriteDataIQ(p.data(), 6500 * 4, false, zk::dmph50, 45000.0);
  zk::TRdsDemod& d = e.rdsDemod();
  const uint64_t before = zk::sampleAllocations();
  for (auto _ : st) {
    d.RDSDemod(e);
    e.RDSDecD().FlushGroups();
  }
  report(st, zk::sampleAllocations() - before);
}
BENCHMARK(BM_RdsDemod)->Unit(benchmark::kMicrosecond);

// The synchroniser alone: bits per second it can take while in sync.
void BM_BlockSync(benchmark::State& st) {
  std::vector<int> bits;
  uint32_t x = 0x12345678;
  for (int i = 0; i < 26 * 4 * 64; ++i) {  // pseudo-random bits: searching all the time
    x = x * 1664525u + 1013904223u;
    bits.push_back(static_cast<int>(x >> 31));
  }
  zk::TBlockStreamD s;
  for (auto _ : st) {
    for (int b : bits) s.ProcessNewRdsBit(b);
    s.FlushGroups();
  }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(bits.size()));
  st.SetLabel("searching, random bits");
}
BENCHMARK(BM_BlockSync);

// The synchroniser on a weak signal: valid groups sent as differentially
// coded symbols, decided through Gaussian noise at 2 dB Eb/N0 (about one
// symbol in 25 wrong, most blocks with errors), each bit with the size of its
// decision sample and of the quadrature noise beside it. The soft-decision
// search runs on every errored block; a 10 ms block of samples carries
// 11.875 bits.
void BM_BlockSyncWeakSignal(benchmark::State& st) {
  std::vector<int> bits;
  std::vector<float> rel, quad;
  uint32_t x = 0x9E3779B9u;
  const auto next = [&] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  const double sigma = 1.0 / std::sqrt(2.0 * std::pow(10.0, 0.2));
  int sent = 0, decided = 0;
  for (int g = 0; g < 64; ++g) {
    zk::sim::RdsGroup group;
    for (uint16_t& b : group.blocks) b = static_cast<uint16_t>(next());
    for (uint32_t w : zk::sim::rdsEncodeGroup(group))
      for (int i = 25; i >= 0; --i) {
        sent ^= static_cast<int>((w >> i) & 1u);
        // Box-Muller from two uniforms in (0, 1].
        const double u1 = (next() + 1.0) / 4294967296.0, u2 = (next() + 1.0) / 4294967296.0;
        const double radius = sigma * std::sqrt(-2.0 * std::log(u1));
        const double y = (sent ? 1.0 : -1.0) + radius * std::cos(2 * kPi * u2);
        const int d = y >= 0 ? 1 : 0;
        bits.push_back(d ^ decided);
        rel.push_back(static_cast<float>(std::fabs(y)));
        quad.push_back(static_cast<float>(std::fabs(radius * std::sin(2 * kPi * u2))));
        decided = d;
      }
  }
  zk::TBlockStreamD s;
  int64_t groups = 0;
  for (auto _ : st) {
    for (size_t i = 0; i < bits.size(); ++i) s.ProcessNewRdsBit(bits[i], rel[i], quad[i]);
    groups += static_cast<int64_t>(s.Groups().size());
    s.FlushGroups();
  }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(bits.size()));
  st.counters["groups_per_pass"] = static_cast<double>(groups) / static_cast<double>(st.iterations());
  st.SetLabel("2 dB Eb/N0, with reliabilities");
}
BENCHMARK(BM_BlockSyncWeakSignal);

}  // namespace
