// The built-in meter definitions. The typed tables below are turned into the
// container layout at compile time, and the program reads them back through
// the same loader as any other table, so the defaults and the stored format
// can never drift apart.
#include <array>
#include <initializer_list>
#include <utility>

#include "data/meters/visual_value.h"

namespace zk {

namespace {

// Colours pack one byte per channel, with red in the low byte here (clRed 0x0000FF, clBlue
// 0xFF0000); the literal colours in the rows use the same packing.
constexpr TColor clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080, clNavy = 0x800000,
                 clPurple = 0x800080, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00;

// A threshold value and its colour; Make copies each one into the next ValMark/ColMark pair.
struct Mark {
  double value;
  TColor color;
};

// One table line in aggregate order. A line with 12 values stops at `flags`, so `version` falls
// back to kVisualValueVersion and both peak colours to clBlack. Reaching peakMin and peakMax
// requires spelling out `version`, as the Loudness Long line does.
struct Row {
  int32_t id;
  int32_t subPos;
  std::u16string_view name;
  std::u16string_view units;
  double min, max, step;
  TColor color;
  uint8_t visible, ledVisible, sigVisible;
  std::initializer_list<Mark> marks;
  uint32_t flags;
  int32_t version = kVisualValueVersion;
  TColor peakMin = clBlack, peakMax = clBlack;
};

// The line supplies identity, scale, visibility, marks and flags; every definition gets the same
// LED theme, gutter colour, line width and style, peak hold of 1000 and averages of 1. DBID is -1
// for every built-in definition.
constexpr TVisualValueB Make(const Row& r) {
  TVisualValueB v;
  v.DBID = -1;
  v.SubPos = r.subPos;
  v.Version = r.version;
  v.ID = r.id;
  v.Color = r.color;
  v.Visible = r.visible;
  v.LedVisible = r.ledVisible;
  v.SigVisible = r.sigVisible;
  v.Name = VisualText(r.name);
  v.Units = VisualText(r.units);
  v.MinValue = r.min;
  v.MaxValue = r.max;
  v.ScaleStep = r.step;
  // MarkCount starts at 0 and counts the marks as they are copied, so a line with {} leaves it 0
  // and the map RF line ends at 11.
  for (const Mark& m : r.marks) {
    v.ValMark[v.MarkCount] = m.value;
    v.ColMark[v.MarkCount] = m.color;
    ++v.MarkCount;
  }
  v.LedTheme = TLedTheme::ltSharp;
  v.LedGutColor = clBlack;
  v.LineWidth = 1;
  v.LineStyle = 0;
  v.Flags = r.flags;
  v.PeakHoldTime = 1000;
  v.LedAverage = 1;
  v.SigAverage = 1;
  v.PeakMinColor = r.peakMin;
  v.PeakMaxColor = r.peakMax;
  return v;
}

// u32 count, then per entry u32 size and the first `entrySize` bytes of the definition.
template <size_t N, size_t EntrySize>
constexpr auto Container(const std::array<Row, N>& rows) {
  // A 4-byte count, then per entry a 4-byte size and EntrySize bytes; `out{}` starts zeroed so the
  // constant has no undefined bytes.
  std::array<uint8_t, 4 + N * (4 + EntrySize)> out{};
  size_t at = 0;
  // Little-endian, lowest byte first: 709 is written as C5 02 00 00.
  auto u32 = [&](uint32_t x) {
    for (int i = 0; i < 4; ++i) out[at++] = static_cast<uint8_t>(x >> (8 * i));
  };
  u32(N);
  for (const Row& r : rows) {
    u32(EntrySize);
    // The whole record is serialised but only its first EntrySize bytes are kept. The loader
    // zero-fills the rest, so a shortened entry reads back unchanged only while the cut bytes are
    // zero, which holds because Make leaves the reserved fields zero.
    const TVisualValueBytes b = ToBytes(Make(r));
    for (size_t i = 0; i < EntrySize; ++i) out[at++] = b[i];
  }
  return out;
}


// SubPos runs 1 to 22 in line order, so SortVisualValues keeps this order; flags 2 is vvfPeakHold.
constexpr std::array<Row, 22> kReadings{{
    {100, 1, u"RF", u"dB\u00B5V", 0, 110, 10, clBlue, 1, 1, 1, {{-50, clRed}, {20, clLime}}, 2},
    {101, 2, u"RF Strength", u"dB\u00B5V/m", 0, 125, 15, clNavy, 1, 1, 1, {{-50, clRed}, {20, clLime}}, 2},
    {102, 3, u"MPX Pos", u"kHz", 0, 130, 10, clMaroon, 1, 0, 0, {{0, clLime}, {75, clYellow}, {80, clRed}}, 2},
    {103, 4, u"MPX Neg", u"kHz", 0, 130, 10, clBlue, 1, 0, 0, {{0, clLime}, {75, clYellow}, {80, clRed}}, 2},
    {104, 5, u"MPX", u"kHz", 0, 130, 10, clRed, 1, 1, 1, {{0, clLime}, {75, clYellow}, {80, clRed}}, 2},
    {105, 6, u"MPX Power", u"dBr", -12, 12, 2, 0x0080FF, 1, 1, 1, {}, 2},
    {106, 7, u"Pilot", u"kHz", 0, 15, 1, clPurple, 1, 1, 1, {{0, clLime}, {7.5, clRed}}, 2},
    {107, 8, u"RDS", u"kHz", 0, 15, 1, clOlive, 1, 1, 1, {{0, clLime}, {2.5, clYellow}, {3.5, clRed}}, 2},
    {108, 9, u"BER", u"", 0, 1, 0.1, clAqua, 1, 1, 0, {{0, clLime}, {0.1, clYellow}, {0.3, clRed}}, 2},
    {109, 10, u"Left", u"dB", -60, 5, 5, clGreen, 1, 1, 1, {{-100, clLime}, {0, clRed}}, 2},
    {110, 11, u"Right", u"dB", -60, 5, 5, clLime, 1, 1, 1, {{-100, clLime}, {0, clRed}}, 2},
    {111, 12, u"L+R", u"dB", -60, 5, 5, clFuchsia, 1, 1, 0, {{-100, clLime}, {0, clRed}}, 2},
    {112, 13, u"L-R", u"dB", -60, 5, 5, clAqua, 1, 1, 0, {{-100, clLime}, {0, clRed}}, 2},
    {113, 14, u"Multipath", u"%", 0, 100, 10, clNavy, 1, 1, 1, {{0, clLime}, {10, clYellow}, {20, clRed}}, 2},
    {114, 15, u"SNR", u"dB", 0, 60, 10, clLime, 0, 0, 0, {}, 2},
    {115, 16, u"Ultrasonic Noise", u"dBFS", -80, 0, 10, clAqua, 0, 0, 0, {}, 2},
    {116, 17, u"Frequency Offset", u"kHz", -50, 50, 10, clGreen, 0, 0, 0,
     {{-50, clRed}, {-2, clYellow}, {-1, clLime}, {2, clYellow}, {3, clRed}}, 2},
    // Stored with layout version 0: the loader leaves it out, so only a
    // stored copy can supply this definition.
    {117, 18, u"IF Bandwidth", u"kHz", 0, 150, 10, clPurple, 0, 0, 0, {}, 0, 0},
    {121, 19, u"Signal Quality", u"", 0, 9, 1, clGreen, 1, 1, 0,
     {{0, clRed}, {3, clYellow}, {5, clLime}, {7, clAqua}}, 2},
    {122, 20, u"Loudness Long", u"LKFS", -70, 0, 5, clBlue, 1, 1, 1, {},
     vvfIndividualPeaks | vvfPeakMinColor | vvfPeakMaxColor, kVisualValueVersion, clBlue, clRed},
    {123, 21, u"Loudness Short", u"LKFS", -70, 0, 5, clRed, 1, 0, 1, {}, 0},
    {124, 22, u"Loudness Moment", u"LKFS", -70, 0, 5, clGreen, 1, 0, 0, {}, 0},
}};

// The lines from id 1100 repeat readings under the reading id plus 1000, with vvfStriped in place
// of peak hold, so their scale is drawn in one band per mark.
constexpr std::array<Row, 15> kMisc{{
    {1000, 1, u"Band Scan", u"", 0, 100, 10, clBlue, 0, 0, 0, {}, 0},
    {1001, 2, u"Peak Analyze", u"", 0, 100, 10, clBlue, 0, 0, 0, {}, 0},
    {1002, 3, u"AF Analyze", u"", 0, 100, 10, clBlue, 0, 0, 0, {}, 0},
    {1003, 4, u"Path", u"", 0, 100, 10, clRed, 0, 0, 0, {}, 0},
    {1004, 5, u"General Event", u"", 0, 100, 10, clBlue, 0, 0, 0, {}, 0},
    {1100, 6, u"RF", u"dB\u00B5V", 0, 110, 10, clBlue, 1, 1, 1,
     {{-10, clFuchsia},
      {0, clFuchsia},
      {10, clFuchsia},
      {20, 0x0080FF},
      {25, clYellow},
      {30, clLime},
      {35, clRed},
      {40, clGreen},
      {50, 0xA00000},
      {60, clBlue},
      {110, clAqua}},
     vvfStriped},
    {1101, 7, u"RF Strength", u"dB\u00B5V/m", 0, 125, 15, clNavy, 0, 0, 0, {{-50, clRed}, {20, clLime}}, vvfStriped},
    {1104, 8, u"MPX", u"kHz", 0, 130, 10, clRed, 1, 1, 1, {{0, clLime}, {75, clYellow}, {80, clRed}}, vvfStriped},
    {1106, 9, u"Pilot", u"kHz", 0, 15, 1, clPurple, 1, 1, 1, {{0, clLime}, {7.5, clRed}}, vvfStriped},
    {1107, 10, u"RDS", u"kHz", 0, 15, 1, clOlive, 1, 1, 1, {{0, clLime}, {2.5, clYellow}, {3.5, clRed}}, vvfStriped},
    {1108, 11, u"BER", u"", 0, 1, 0.1, clAqua, 0, 0, 0, {{0, clLime}, {0.1, clYellow}, {0.3, clRed}}, vvfStriped},
    {1109, 12, u"Left", u"dB", -60, 5, 5, clGreen, 1, 1, 1, {{-100, clLime}, {0, clRed}}, vvfStriped},
    {1110, 13, u"Right", u"dB", -60, 5, 5, clLime, 1, 1, 1, {{-100, clLime}, {0, clRed}}, vvfStriped},
    {1113, 14, u"Multipath", u"%", 0, 100, 10, clNavy, 1, 1, 0, {{0, clLime}, {10, clYellow}, {20, clRed}},
     vvfStriped},
    {1121, 15, u"Signal Quality", u"", 0, 9, 1, clGreen, 1, 1, 0, {{0, clRed}, {3, clYellow}, {5, clLime}, {7, clAqua}},
     vvfStriped},
}};

// Readings are stored whole; the map table keeps an earlier, shorter length
// of the record that ends inside the reserved bytes.
constexpr size_t kMiscEntrySize = 709;
// Both containers are built at compile time; reading entries keep all 973 bytes of the record.
constexpr auto kReadingsTable = Container<22, kVisualValueSize>(kReadings);
constexpr auto kMiscTable = Container<15, kMiscEntrySize>(kMisc);
// 4 + 22 × (4 + 973) = 21498 and 4 + 15 × (4 + 709) = 10699; changing the record size, a row count
// or kMiscEntrySize breaks the build here.
static_assert(kReadingsTable.size() == 21498);
static_assert(kMiscTable.size() == 10699);

}  // namespace

// The spans point into constexpr arrays with static storage, so callers may keep them for the life
// of the program.
std::span<const uint8_t> DefaultVisualValuesTable() { return kReadingsTable; }
std::span<const uint8_t> DefaultMiscVisualValuesTable() { return kMiscTable; }

}  // namespace zk
