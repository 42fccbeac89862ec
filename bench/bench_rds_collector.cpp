// Decoding speed of the RDS collector on a steady station: name, AF list,
// RadioText with RadioText Plus, clock time and other-network groups, with
// the consumer cycle (walk the changes, ClearChanges) after every group.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "data/rds/rds_collector.h"

namespace {

using zk::rds::RDSGroupInput;

// The type goes in bits 12 to 15 and the version flag in bit 11, bit 10 is always set, 10 goes in
// bits 5 to 9 and low5 in bits 0 to 4. For example, bw(2, 0, 5) gives 0x2000 + 0x400 + 0x140 + 5 =
// 0x2545.
uint16_t bw(int type, int versionB, int low5) {
  return static_cast<uint16_t>(type << 12 | versionB << 11 | 1 << 10 | 10 << 5 | (low5 & 0x1F));
}
// Each char is cast to uint8_t before shifting so that characters above 127 do not sign-extend
// into the other byte.
uint16_t chars(char a, char b) { return static_cast<uint16_t>(static_cast<uint8_t>(a) << 8 | static_cast<uint8_t>(b)); }

// The stream has one opening group, then four rounds of 23 groups, 93 in all, each with the same
// first block. The 8-char name takes 2 chars per group, and the 64-char text takes 4 per group
// over 16 groups, so no index passes 63.
std::vector<RDSGroupInput> station() {
  std::vector<RDSGroupInput> out;
  auto add = [&](uint16_t b, uint16_t c, uint16_t d) {
    RDSGroupInput g;
    g.Blocks[0] = 0xD312;
    g.Blocks[1] = b;
    g.Blocks[2] = c;
    g.Blocks[3] = d;
    out.push_back(g);
  };
  const std::string ps = "RADIO 1 ";
  const std::string rt = "Now playing: Song by Artist on the best radio in town, all day!!";
  const uint16_t af[] = {0xE60A, 0x1428, 0x3250, 0x6478};
  add(bw(3, 0, 22), 0, 0x4BD7);
  for (int round = 0; round < 4; ++round) {
    for (int s = 0; s < 4; ++s) add(bw(0, 0, s), af[s], chars(ps[2 * s], ps[2 * s + 1]));
    for (int s = 0; s < 16; ++s)
      add(bw(2, 0, s), chars(rt[4 * s], rt[4 * s + 1]), chars(rt[4 * s + 2], rt[4 * s + 3]));
    add(bw(11, 0, 0x08), 0x2006, 0x2105);
    // The low bits and the last block change with the round, so repeated rounds still carry
    // changing values.
    add(bw(14, 0, 0x10 | round), chars('O', 'N'), 0xD555);
    add(bw(4, 0, 1), 0xDA08, static_cast<uint16_t>(0xDB42 + round * 64));
  }
  return out;
}

void BM_RdsCollectorGroups(benchmark::State& state) {
  const std::vector<RDSGroupInput> groups = station();
  zk::ManualClock clock;
  zk::rds::TRDSDataCollector c(clock, [] { return 46000.0; });
  double t = 46000.0;
  size_t i = 0;
  int64_t changes = 0;
  for (auto _ : state) {
    const auto bytes = groups[i].Bytes();
    // Each group is stamped 88 ms after the one before, written as a fraction of a day.
    t += 88.0 / 86400000.0;
    c.AddData(bytes.data(), static_cast<int>(bytes.size()), t, zk::rds::kRDSInputGroup);
    // Every change is read and then cleared, so each group starts from an empty change list. The
    // count is summed for the per-group average.
    for (int k = 0; k < c.GetChangeCount(); ++k) benchmark::DoNotOptimize(c.GetChange(k)->AsInteger());
    changes += c.GetChangeCount();
    c.ClearChanges();
    if (++i == groups.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["changes/group"] = static_cast<double>(changes) / static_cast<double>(state.iterations());
  // The pool counter is read once, after the run.
  state.counters["pool"] = c.GetCacheChangeCount();
}
BENCHMARK(BM_RdsCollectorGroups);

}  // namespace
