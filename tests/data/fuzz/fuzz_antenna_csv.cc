// Arbitrary CSV files for the antenna profile import.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data/settings/antenna.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zk::TAntennaManager m;
  const auto r = zk::ImportAntennaCSV(m, "fuzz.csv", std::string_view(reinterpret_cast<const char*>(data), size));
  // An import succeeds exactly when it adds one profile to the empty manager. A successful one
  // must hold its points in frequency order, and export and evaluate without faulting.
  if (r.ok() != (m.Count() == 1)) std::abort();
  if (r.ok()) {
    for (int i = 1; i < r.antenna->PointCount(); ++i)
      if (r.antenna->GetFactorPoint(i - 1)->Freq > r.antenna->GetFactorPoint(i)->Freq) std::abort();
    zk::ExportAntennaCSV(*r.antenna, ',');
    r.antenna->CalcRFStrength(100000);
  }
  return 0;
}
