// Feeds arbitrary bytes, cut where the input says, to the GPS automaton and
// collector.
#include <cstddef>
#include <cstdint>

#include "data/gps/gps_collector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zk::ManualClock clock;
  zk::TGPSDataCollector c(clock, [] { return 45000.0; });
  c.Clear();
  size_t pos = 0;
  while (pos < size) {
    const size_t n = 1 + data[pos] % 64;
    const size_t take = n < size - pos ? n : size - pos;
    c.AddData(data + pos, static_cast<int>(take), 0, 0);
    pos += take;
    if (c.GetChangeCount() > 64) c.ClearChanges();
  }
  c.GetSats(false);
  c.GetUsedSats();
  return 0;
}
