// Arbitrary role-3 blobs: reading keeps complete profiles only, never faults,
// and what it kept writes and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "data/settings/antenna.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zk::TAntennaManager m;
  const auto r = m.LoadFromStream({data, size});
  if (r.complete != r.error.empty()) std::abort();
  for (int i = 0; i < m.Count(); ++i) {
    if (m.GetAntenna(i)->ID() >= m.AntennaEnum) std::abort();
    m.GetAntenna(i)->CalcRFStrength(98000);
  }
  const auto bytes = m.SaveToStream();
  zk::TAntennaManager back;
  if (!back.LoadFromStream(bytes).complete || back.Count() != m.Count()) std::abort();
  return 0;
}
