// Peak identity blobs come from band files: Load must reject or read any
// bytes safely, and what it reads must save back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "data/signal/peak.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zk::TPeakInfo info;
  if (info.Load(data, size)) {
    const auto blob = info.Save();
    if (blob.size() > size) std::abort();
    for (size_t i = 0; i < blob.size(); ++i)
      if (blob[i] != data[i]) std::abort();
  }
  return 0;
}
