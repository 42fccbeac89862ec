// Fuzzes the RDS display model with random groups through the real collector
// in both PI notations, with small grid pages, and checks the bounds of every
// history. (A .cc file so the test glob skips it.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/clock.h"
#include "data/rds/rds_collector.h"
#include "data/rds/rds_display_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zk::ManualClock clock;
  zk::rds::TRDSDataCollector c(clock, [] { return 46000.25; });
  zk::rds::TRdsDisplayModel m;
  double t = 46000.0;
  size_t pos = 0;
  while (pos + 13 <= size) {
    const uint8_t op = data[pos++];
    t += 88.0 / 86400000.0;
    clock.advanceMs(10);
    if ((op & 0xF0) == 0xF0) {
      m.SetMode(static_cast<zk::rds::TRDSMode>(op % 3));
      m.Grid("ng3")->PageRows = op & 7;
      if (op & 8) m.Clear();
    }
    c.AddData(data + pos, 12, t, zk::rds::kRDSInputGroup);
    pos += 12;
    for (int i = 0; i < c.GetChangeCount(); ++i) m.ShowRDSChange(*c.GetChange(i));
    c.ClearChanges();
    if (op == 0xEE) m.ShowLatestFields(c);
    if (m.AFSequences().size() > 20 || m.Grid("ngRTP")->RowCount() > 50 || m.Grid("ngTMC")->RowCount() > 50 ||
        m.Grid("ng14")->RowCount() > 14 || m.Memo("memVCHistory").size() > 20 ||
        m.Memo("AFPairs").size() > 104)
      abort();
    const auto& d = m.RTPDraw();
    if (d.SM1 > static_cast<int>(d.RT.size()) ||
        d.SM1 + static_cast<int>(d.RT1.size()) > static_cast<int>(d.RT.size()))
      abort();
  }
  return 0;
}
