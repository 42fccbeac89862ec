// Arbitrary settings blobs: decoding must never fault, and what it accepts
// must encode to normalised bytes that decode to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "data/settings/config_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte picks the record; the rest, padded or cut to its size,
  // is the blob, so most inputs reach the field decoding.
  if (size == 0) return 0;
  std::vector<uint8_t> blob(data + 1, data + size);
  if (data[0] & 1) {
    blob.resize(zk::TConfigData::kSize);
    zk::TConfigData c{};
    if (!zk::DecodeConfigData(blob, c)) std::abort();
    const auto once = zk::EncodeConfigData(c);
    zk::TConfigData again{};
    if (!zk::DecodeConfigData(once, again) || zk::EncodeConfigData(again) != once) std::abort();
  } else {
    blob.resize(zk::TVisualConfigData::kSize);
    zk::TVisualConfigData v{};
    if (!zk::DecodeVisualConfigData(blob, v)) std::abort();
    const auto once = zk::EncodeVisualConfigData(v);
    zk::TVisualConfigData again{};
    if (!zk::DecodeVisualConfigData(once, again) || zk::EncodeVisualConfigData(again) != once) std::abort();
  }
  return 0;
}
