// Fuzz entry for the display skin reader: arbitrary bytes as a compressed
// skin file and as an uncompressed body.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/skin_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> rest(data + 1, size - 1);
  try {
    const zk::SkinData s = (data[0] & 1) ? zk::DecodeSkin(rest) : zk::DecodeSkinBody(rest);
    // What was read must write and read back unchanged (as version 1).
    zk::SkinData again = zk::DecodeSkinBody(zk::EncodeSkinBody(s));
    again.version = s.version;
    if (zk::SkinHasTints(s.version) && !(again == s)) __builtin_trap();
  } catch (const zk::SkinStreamError&) {
  }
  return 0;
}
