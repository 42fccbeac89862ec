// Arbitrary bytes as a meter definition table and as a stored row.
#include <cstddef>
#include <cstdint>

#include "data/meters/visual_value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> in(data, size);
  // The table loader may fail only with TVisualValueTableError; any other exception, or a mark
  // count above kVisualValueMarks, stops the fuzzer.
  try {
    for (const auto& v : zk::LoadVisualValueTable(in)) {
      if (v.Marks() > zk::kVisualValueMarks) __builtin_trap();
      (void)v.NameText();
    }
  } catch (const zk::TVisualValueTableError&) {
  }
  // A stored row must survive ToBytes and FromBytes without faulting.
  if (auto v = zk::FromStoredBytes(in)) {
    if (v->Marks() > zk::kVisualValueMarks) __builtin_trap();
    (void)v->NameText();
    (void)v->UnitsText();
    (void)zk::FromBytes(zk::ToBytes(*v));
  }
  return 0;
}
