/*
 * Converts between the 973-byte little-endian stored form of a meter definition and the typed
 * record, field by field at the vvb offsets. Container tables are parsed entry by entry into
 * zero-filled buffers, keeping only current-version entries. Both built-in lists are parsed once,
 * on first use, and handed out as copies. Lookup by id, ordering by SubPos and the LED cell fit
 * complete the helpers.
 */
#include "data/meters/visual_value.h"

#include <algorithm>
#include <cstring>

#include "core/byte_reader.h"
#include "core/endian.h"
#include "core/utf16.h"

namespace zk {

namespace {

// Stops at the first zero code unit or after all 32, so a full field has no terminator.
std::string TextOf(const TVisualText& t) {
  size_t n = 0;
  while (n < t.size() && t[n] != 0) ++n;
  return Utf16ToUtf8(std::u16string_view(t.data(), n));
}

// The fixed-extent span type guarantees 973 bytes, so every vvb offset is in range.
template <typename T>
T At(std::span<const uint8_t, kVisualValueSize> b, size_t offset) {
  return readLE<T>(b.data() + offset);
}

}  // namespace

std::string TVisualValueB::NameText() const { return TextOf(Name); }
std::string TVisualValueB::UnitsText() const { return TextOf(Units); }

// Reserved bytes are copied too, so ToBytes(FromBytes(b)) returns b except when a stored MarkCount
// above 32 is clamped.
TVisualValueB FromBytes(std::span<const uint8_t, kVisualValueSize> b) {
  TVisualValueB v;
  v.DBID = At<int32_t>(b, vvb::DBID);
  v.SubPos = At<int32_t>(b, vvb::SubPos);
  v.Version = At<int32_t>(b, vvb::Version);
  v.ID = At<int32_t>(b, vvb::ID);
  v.Color = At<uint32_t>(b, vvb::Color);
  v.Visible = b[vvb::Visible];
  v.LedVisible = b[vvb::LedVisible];
  v.SigVisible = b[vvb::SigVisible];
  for (size_t i = 0; i < kVisualValueTextUnits; ++i) {
    v.Name[i] = At<uint16_t>(b, vvb::Name + 2 * i);
    v.Units[i] = At<uint16_t>(b, vvb::Units + 2 * i);
  }
  v.MinValue = At<double>(b, vvb::MinValue);
  v.MaxValue = At<double>(b, vvb::MaxValue);
  v.ScaleStep = At<double>(b, vvb::ScaleStep);
  // A corrupt count must never index past the 32 marks.
  v.MarkCount = std::min<uint8_t>(b[vvb::MarkCount], kVisualValueMarks);
  for (size_t i = 0; i < kVisualValueMarks; ++i) {
    v.ValMark[i] = At<double>(b, vvb::ValMark + 8 * i);
    v.ColMark[i] = At<uint32_t>(b, vvb::ColMark + 4 * i);
  }
  v.LedTheme = static_cast<TLedTheme>(b[vvb::LedTheme]);
  v.LedGutColor = At<uint32_t>(b, vvb::LedGutColor);
  v.LineWidth = At<int32_t>(b, vvb::LineWidth);
  v.LineStyle = At<int32_t>(b, vvb::LineStyle);
  v.Flags = At<uint32_t>(b, vvb::Flags);
  v.PeakHoldTime = At<int32_t>(b, vvb::PeakHoldTime);
  v.LedAverage = At<int32_t>(b, vvb::LedAverage);
  v.SigAverage = At<int32_t>(b, vvb::SigAverage);
  v.PeakMinColor = At<uint32_t>(b, vvb::PeakMinColor);
  v.PeakMaxColor = At<uint32_t>(b, vvb::PeakMaxColor);
  std::memcpy(v.reservedC.data(), b.data() + vvb::reservedC, v.reservedC.size());
  v.reservedD1 = At<double>(b, vvb::reservedD1);
  v.reservedD2 = At<double>(b, vvb::reservedD2);
  std::memcpy(v.reservedD.data(), b.data() + vvb::reservedD, v.reservedD.size());
  return v;
}

// Needs 16 bytes so that ID (offset 12, 4 bytes) is present; a 709-byte row reads its remaining
// fields as zero, and bytes past 973 are ignored.
std::optional<TVisualValueB> FromStoredBytes(std::span<const uint8_t> row) {
  if (row.size() < vvb::ID + 4) return std::nullopt;
  TVisualValueBytes b{};
  std::memcpy(b.data(), row.data(), std::min(row.size(), kVisualValueSize));
  return FromBytes(b);
}

// Example: a count of 3 with only 8 bytes after it fails at once, since three size fields alone
// need 12.
TVisualValueList LoadVisualValueTable(std::span<const uint8_t> table) {
  ByteReader r(table);
  TVisualValueList out;
  try {
    const uint32_t count = r.le<uint32_t>("entry count");
    // Each entry needs at least its size field: a count beyond that is a lie.
    if (count > r.remaining() / 4)
      throw TVisualValueTableError("meter definition table: " + std::to_string(count) + " entries cannot fit in " +
                                   std::to_string(table.size()) + " bytes");
    for (uint32_t i = 0; i < count; ++i) {
      const std::string entry = "meter definition table entry " + std::to_string(i + 1);
      const uint32_t size = r.le<uint32_t>("entry size");
      // A size of 0 is accepted and gives an all-zero record whose Version 0 is then dropped.
      if (size > kVisualValueSize)
        throw TVisualValueTableError(entry + " is " + std::to_string(size) + " bytes, more than the " +
                                     std::to_string(kVisualValueSize) + " of a definition");
      if (size > r.remaining())
        throw TVisualValueTableError(entry + " needs " + std::to_string(size) + " bytes, only " +
                                     std::to_string(r.remaining()) + " remain");
      TVisualValueBytes b{};
      r.copy(b.data(), size, "entry");
      TVisualValueB v = FromBytes(b);
      // Other versions are skipped without an error, which is how the built-in id 117 is left out.
      if (v.Version == kVisualValueVersion) out.push_back(v);
    }
  } catch (const ByteReaderError& e) {
    throw TVisualValueTableError(std::string("meter definition table: ") + e.what());
  }
  return out;
}

namespace {

// Function-local static: parsed once on first call, with initialisation that is thread-safe in the
// language; if parsing throws, the next call tries again.
const TVisualValueList& Defaults() {
  static const TVisualValueList list = LoadVisualValueTable(DefaultVisualValuesTable());
  return list;
}
const TVisualValueList& MiscDefaults() {
  static const TVisualValueList list = LoadVisualValueTable(DefaultMiscVisualValuesTable());
  return list;
}

// One body serves both overloads; the return type takes the constness of the list's elements. The
// search is linear and returns the first match.
template <typename List>
auto FindIn(List* list, int32_t id) -> decltype(&(*list)[0]) {
  if (!list) return nullptr;
  for (auto& v : *list)
    if (v.ID == id) return &v;
  return nullptr;
}

}  // namespace

TVisualValueList CopyDefaultVisualValues() { return Defaults(); }
TVisualValueList CopyDefaultMiscVisualValues() { return MiscDefaults(); }

const TVisualValueB* FindVisualValue(const TVisualValueList* list, int32_t id) { return FindIn(list, id); }
TVisualValueB* FindVisualValue(TVisualValueList* list, int32_t id) { return FindIn(list, id); }

// stable_sort keeps the input order of equal SubPos values.
void SortVisualValues(TVisualValueList& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const TVisualValueB& a, const TVisualValueB& b) { return a.SubPos < b.SubPos; });
}

// Length 100 with pitches 6 to 10: pitch 6 leaves 4 over, pitch 7 leaves 2 and gives 14 cells. If
// no pitch fits, n comes from pmax; a length of 0 still gives 1. pmin is raised to at least 1 so
// the division never sees zero.
int FitCells(int length, int pmin, int pmax) {
  pmin = std::max(pmin, 1);
  pmax = std::max(pmax, pmin);
  int n = 0;
  for (int p = pmin; p <= pmax; ++p) {
    n = length / p;
    const int leftover = length - n * p;
    if (leftover >= 1 && leftover <= 3) break;
  }
  return std::max(n, 1);
}

}  // namespace zk
