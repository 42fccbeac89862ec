#pragma once
// Meter definitions: how one measured quantity (a signal id) is shown by the
// LED bar meters, the graphs and the map layers. A definition is stored byte
// for byte (973 bytes, little-endian) in the built-in tables and in database
// list 4, so its byte layout is a storage format; the record below is the
// typed form and converts through ToBytes/FromBytes only.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/colors.h"
#include "core/enums.h"

namespace zk {

constexpr size_t kVisualValueSize = 973;
constexpr size_t kVisualValueMarks = 32;
constexpr size_t kVisualValueTextUnits = 32;
// The layout version the program writes and the built-in loader keeps.
constexpr int32_t kVisualValueVersion = 2;

// The MPX deviation signal, which several views show by its number.
constexpr int kMPXMeter = 104;

// Flags bits.
constexpr uint32_t vvfStriped = 0x1;          // value-colour scale drawn in bands, one per mark
constexpr uint32_t vvfPeakHold = 0x2;         // the signal's averager holds peaks for PeakHoldTime
constexpr uint32_t vvfIndividualPeaks = 0x4;  // individual peak colours in use
constexpr uint32_t vvfPeakMinColor = 0x8;     // with vvfIndividualPeaks: minimum peak in PeakMinColor
constexpr uint32_t vvfPeakMaxColor = 0x10;    // with vvfIndividualPeaks: maximum peak in PeakMaxColor

// Byte offsets of the stored form.
namespace vvb {
constexpr size_t DBID = 0, SubPos = 4, Version = 8, ID = 12, Color = 16, Visible = 20, LedVisible = 21,
                 SigVisible = 22, Name = 23, Units = 87, MinValue = 151, MaxValue = 159, ScaleStep = 167,
                 MarkCount = 175, ValMark = 176, ColMark = 432, LedTheme = 560, LedGutColor = 561,
                 LineWidth = 565, LineStyle = 569, Flags = 573, PeakHoldTime = 577, LedAverage = 581,
                 SigAverage = 585, PeakMinColor = 589, PeakMaxColor = 593, reservedC = 597,
                 reservedD1 = 717, reservedD2 = 725, reservedD = 733;
}  // namespace vvb

using TVisualText = std::array<char16_t, kVisualValueTextUnits>;

// Up to 32 code units of a text field; shorter texts are zero-terminated.
constexpr TVisualText VisualText(std::u16string_view s) {
  TVisualText t{};
  for (size_t i = 0; i < s.size() && i < t.size(); ++i) t[i] = s[i];
  return t;
}

struct TVisualValueB {
  int32_t DBID = -1;
  int32_t SubPos = 0;
  int32_t Version = kVisualValueVersion;
  int32_t ID = 0;
  TColor Color = 0;
  uint8_t Visible = 0;
  uint8_t LedVisible = 0;
  uint8_t SigVisible = 0;
  TVisualText Name{};
  TVisualText Units{};
  double MinValue = 0.0;
  double MaxValue = 0.0;
  double ScaleStep = 0.0;
  // As stored; may exceed 32 in a corrupt row, so read it through Marks().
  uint8_t MarkCount = 0;
  std::array<double, kVisualValueMarks> ValMark{};
  std::array<TColor, kVisualValueMarks> ColMark{};
  TLedTheme LedTheme = TLedTheme::ltSharp;
  TColor LedGutColor = 0;
  int32_t LineWidth = 1;
  int32_t LineStyle = 0;
  uint32_t Flags = 0;
  int32_t PeakHoldTime = 1000;
  int32_t LedAverage = 1;
  int32_t SigAverage = 1;
  TColor PeakMinColor = 0;
  TColor PeakMaxColor = 0;
  // Reserved bytes are kept so that a stored row round-trips unchanged.
  std::array<uint8_t, 120> reservedC{};
  double reservedD1 = 0.0;
  double reservedD2 = 0.0;
  std::array<uint8_t, 240> reservedD{};

  // The number of colour marks in use, never more than the record holds.
  constexpr size_t Marks() const { return std::min<size_t>(MarkCount, kVisualValueMarks); }
  constexpr bool HasFlags(uint32_t mask) const { return (Flags & mask) == mask; }
  // Name and Units as UTF-8, up to the first zero or all 32 code units.
  std::string NameText() const;
  std::string UnitsText() const;

  friend bool operator==(const TVisualValueB&, const TVisualValueB&) = default;
};

using TVisualValueList = std::vector<TVisualValueB>;
using TVisualValueBytes = std::array<uint8_t, kVisualValueSize>;

namespace detail {
template <typename T>
constexpr void PutLE(TVisualValueBytes& b, size_t at, T v) {
  using U = std::conditional_t<sizeof(T) == 1, uint8_t,
            std::conditional_t<sizeof(T) == 2, uint16_t,
            std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
  const U u = std::bit_cast<U>(v);
  for (size_t i = 0; i < sizeof(T); ++i) b[at + i] = static_cast<uint8_t>(u >> (8 * i));
}
}  // namespace detail

// The stored form. constexpr so that the built-in tables are made at compile time.
constexpr TVisualValueBytes ToBytes(const TVisualValueB& v) {
  using detail::PutLE;
  TVisualValueBytes b{};
  PutLE(b, vvb::DBID, v.DBID);
  PutLE(b, vvb::SubPos, v.SubPos);
  PutLE(b, vvb::Version, v.Version);
  PutLE(b, vvb::ID, v.ID);
  PutLE(b, vvb::Color, v.Color);
  b[vvb::Visible] = v.Visible;
  b[vvb::LedVisible] = v.LedVisible;
  b[vvb::SigVisible] = v.SigVisible;
  for (size_t i = 0; i < kVisualValueTextUnits; ++i) {
    PutLE(b, vvb::Name + 2 * i, v.Name[i]);
    PutLE(b, vvb::Units + 2 * i, v.Units[i]);
  }
  PutLE(b, vvb::MinValue, v.MinValue);
  PutLE(b, vvb::MaxValue, v.MaxValue);
  PutLE(b, vvb::ScaleStep, v.ScaleStep);
  b[vvb::MarkCount] = v.MarkCount;
  for (size_t i = 0; i < kVisualValueMarks; ++i) {
    PutLE(b, vvb::ValMark + 8 * i, v.ValMark[i]);
    PutLE(b, vvb::ColMark + 4 * i, v.ColMark[i]);
  }
  b[vvb::LedTheme] = static_cast<uint8_t>(v.LedTheme);
  PutLE(b, vvb::LedGutColor, v.LedGutColor);
  PutLE(b, vvb::LineWidth, v.LineWidth);
  PutLE(b, vvb::LineStyle, v.LineStyle);
  PutLE(b, vvb::Flags, v.Flags);
  PutLE(b, vvb::PeakHoldTime, v.PeakHoldTime);
  PutLE(b, vvb::LedAverage, v.LedAverage);
  PutLE(b, vvb::SigAverage, v.SigAverage);
  PutLE(b, vvb::PeakMinColor, v.PeakMinColor);
  PutLE(b, vvb::PeakMaxColor, v.PeakMaxColor);
  for (size_t i = 0; i < v.reservedC.size(); ++i) b[vvb::reservedC + i] = v.reservedC[i];
  PutLE(b, vvb::reservedD1, v.reservedD1);
  PutLE(b, vvb::reservedD2, v.reservedD2);
  for (size_t i = 0; i < v.reservedD.size(); ++i) b[vvb::reservedD + i] = v.reservedD[i];
  return b;
}

// The typed form of exactly 973 stored bytes.
TVisualValueB FromBytes(std::span<const uint8_t, kVisualValueSize> bytes);

// A stored row (database list 4) as a definition: nothing for rows shorter
// than 16 bytes (no id and version to merge by); at most 973 bytes are taken
// and the rest of a short row reads as zero.
std::optional<TVisualValueB> FromStoredBytes(std::span<const uint8_t> row);

class TVisualValueTableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a table in the built-in container layout (u32 count, then per entry a
// u32 size and that many bytes of a definition from its start, the rest
// zero) and keeps the entries whose Version is 2. Throws
// TVisualValueTableError naming the entry on truncated input or an entry
// larger than a definition.
TVisualValueList LoadVisualValueTable(std::span<const uint8_t> table);

// The built-in tables in the container layout.
std::span<const uint8_t> DefaultVisualValuesTable();      // readings, ids 100 to 124
std::span<const uint8_t> DefaultMiscVisualValuesTable();  // map markers and layers, ids 1000 and up

// Private copies of the default definitions, in table order.
TVisualValueList CopyDefaultVisualValues();
TVisualValueList CopyDefaultMiscVisualValues();

// The first definition with that signal id; nothing for an absent list or id.
const TVisualValueB* FindVisualValue(const TVisualValueList* list, int32_t id);
TVisualValueB* FindVisualValue(TVisualValueList* list, int32_t id);

// Sorts by SubPos ascending (equal SubPos in no defined order).
void SortVisualValues(TVisualValueList& list);

// LED cells along a meter of `length` pixels: for pitches pmin upward, the
// first that leaves 1 to 3 pixels over, else the largest pitch. At least 1.
int FitCells(int length, int pmin, int pmax);

}  // namespace zk
