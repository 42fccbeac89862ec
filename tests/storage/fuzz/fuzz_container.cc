// Container loader on arbitrary bytes: it may refuse them, never misbehave.
// The first byte picks between a fixed signature and discovery from the file.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>

#include "storage/files/custom_data_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  zk::files::TCustomDataFile f(data[0] & 1 ? "ZKGROUP3" : "", "");
  f.AddRecord(1, std::span<const uint8_t>(data, size > 8 ? 8 : size));
  try {
    // A small cap keeps bombs cheap; the check is the same at any cap.
    if (f.LoadFromStream(std::span<const uint8_t>(data + 1, size - 1), 4u << 20)) {
      std::vector<uint8_t> again;
      f.SaveToStream(again);
    }
  } catch (const std::exception&) {
  }
  return 0;
}
