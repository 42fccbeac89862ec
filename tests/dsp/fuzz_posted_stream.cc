// Fuzzes the bounded reader of the posted buffer stream: any byte sequence is
// either walked within its bounds or refused.
#include <cstddef>
#include <cstdint>

#include "dsp/data_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool withSamples : {true, false}) {
    size_t seen = 0;
    const auto r = zk::readPostedStream(data, size, withSamples, [&](const zk::TDataBuffer& h) {
      // Touch every sample byte the reader vouches for.
      if (withSamples && h.DataSize > 0) seen += h.Data[h.DataSize - 1];
      seen += h.Dest;
    });
    if (!r.ok && r.error.empty()) __builtin_trap();
    (void)seen;
  }
  return 0;
}
