// Fuzzes the RDS collector with arbitrary groups, error levels, block records
// and receiver packets, and describes every change it publishes (which runs
// the payload decoders of the views). (A .cc file so the test glob skips it.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/clock.h"
#include "data/rds/rds_collector.h"
#include "data/rds/rds_group_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zk::ManualClock clock;
  zk::rds::TRDSDataCollector c(clock, [] { return 46000.0; });
  const zk::NumberLocale locale{std::string(",")};
  double t = 46000.0;
  size_t pos = 0;
  auto need = [&](size_t n) { return pos + n <= size; };
  while (need(1)) {
    const uint8_t op = data[pos++];
    t += (op & 0x80 ? 2000.0 : 88.0) / 86400000.0;
    clock.advanceMs(op & 0x40 ? 1500 : 10);
    switch (op & 7) {
      case 5:
        if (!need(8)) return 0;
        c.AddData(data + pos, 8, t, zk::rds::kRDSInputBlock);
        pos += 8;
        break;
      case 6: {
        if (!need(16)) return 0;
        zk::rds::RDSGroupInput g;
        if (zk::rds::RDSGroupFromReceiverPacket({data + pos, 16}, g)) c.AddGroup(g, t);
        pos += 16;
        break;
      }
      case 7:
        if (!need(1)) return 0;
        if (data[pos] & 1) c.Clear();
        c.SetRDSMode(static_cast<zk::rds::TRDSMode>(data[pos] % 3));
        ++pos;
        break;
      default:
        // Raw bytes as kind 0, error levels above 3 included.
        if (!need(12)) return 0;
        c.AddData(data + pos, 12, t, (op & 0x20) ? 2 : zk::rds::kRDSInputGroup);
        pos += 12;
        break;
    }
    for (int i = 0; i < c.GetChangeCount(); ++i) {
      const auto ch = c.GetChange(i);
      if (!ch || ch->GetID() < 4097 || ch->GetID() > 4183) abort();
      (void)zk::rds::DescribeRDSChange(*ch, zk::rds::TRDSMode::modeRBDS, locale);
    }
    c.ClearChanges();
    // The history holds at most one change per id.
    if (c.HistoryChanges().size() > 4183 - 4097 + 1) abort();
  }
  (void)zk::rds::RDSSummary(c, locale);
  return 0;
}
