// Arbitrary preset exchange files merged into a manager that already holds a
// region, then written out again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "data/settings/presets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;  // the parser's own cost is not what is tested here
  zk::TPresetManager m;
  zk::TPresetRegion* r = m.AddRegion(1, 0, "General");
  m.AddPreset(1, 0, "One", 98000, r);
  m.SetSelectedRegion(r);
  zk::PresetsFromXML(m, {data, size});
  for (int i = 0; i < m.RegionCount(); ++i) {
    const zk::TPresetRegion* region = m.GetRegion(i);
    if (region->Name.empty()) std::abort();
    for (int k = 0; k < region->PresetCount(); ++k) {
      const zk::TPreset* p = region->GetPreset(k);
      if (p->Owner() != region) std::abort();
      if (p->ID == -1 && (p->Freq < zk::kPresetImportMinFreq || p->Freq > zk::kPresetImportMaxFreq)) std::abort();
    }
  }
  zk::PresetsToXML(m);
  return 0;
}
