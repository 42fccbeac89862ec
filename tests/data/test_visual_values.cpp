// Meter definitions: the stored byte layout, the built-in tables and their
// loader, stored rows from the database, sorting and cell fitting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/endian.h"
#include "data/meters/visual_value.h"
#include "support/python_runner.h"
#include "support/temp_dir.h"

namespace {

using namespace zk;

// Every field set to a distinct value, so that a wrong offset shows.
TVisualValueB Distinct() {
  TVisualValueB v;
  v.DBID = -7;
  v.SubPos = 0x01020304;
  v.Version = 2;
  v.ID = 122;
  v.Color = 0x00A1B2C3;
  v.Visible = 1;
  v.LedVisible = 2;
  v.SigVisible = 3;
  // The µ is the tenth UTF-16 unit of the name and the third of the units, which the layout test
  // reads back at 23 + 2·9 and 87 + 2·2.
  v.Name = VisualText(u"Loudness \u00B5");
  v.Units = VisualText(u"dB\u00B5V/m");
  v.MinValue = -70.5;
  v.MaxValue = 1e6;
  v.ScaleStep = 0.25;
  // All 32 mark slots are in use, so every value and colour pair is written out and compared.
  v.MarkCount = 32;
  for (size_t i = 0; i < 32; ++i) {
    v.ValMark[i] = -1.5 * static_cast<double>(i);
    v.ColMark[i] = 0x00100000u + static_cast<uint32_t>(i);
  }
  v.LedTheme = TLedTheme::ltClear;
  v.LedGutColor = 0x00112233;
  v.LineWidth = 3;
  v.LineStyle = 4;
  v.Flags = 28;
  v.PeakHoldTime = 10000;
  v.LedAverage = 5;
  v.SigAverage = 6;
  v.PeakMinColor = 0x00FF0000;
  v.PeakMaxColor = 0x000000FF;
  // Only the first and last byte of each reserved block is set, which shows where each block
  // starts and ends in the stored form.
  v.reservedC[0] = 0xC1;
  v.reservedC[119] = 0xC2;
  v.reservedD1 = 1.25;
  v.reservedD2 = -2.5;
  v.reservedD[0] = 0xD1;
  v.reservedD[239] = 0xD2;
  return v;
}

// The offsets add up as follows: name at 23 is 32 UTF-16 units (64 bytes), so units start at 87
// and also take 64 bytes. Three doubles follow at 151, 159 and 167, then the mark count byte at
// 175, 32 mark doubles from 176 and 32 colours from 432. Further fields run to the 240-byte
// reservedD at 733, which ends at 972, giving 973 bytes.
TEST(VisualValues, StoredLayoutPutsEveryFieldAtItsOffset) {
  const TVisualValueB v = Distinct();
  const TVisualValueBytes b = ToBytes(v);
  static_assert(std::tuple_size_v<TVisualValueBytes> == 973);
  auto i32 = [&](size_t o) { return readLE<int32_t>(b.data() + o); };
  auto u32 = [&](size_t o) { return readLE<uint32_t>(b.data() + o); };
  auto f64 = [&](size_t o) { return readLE<double>(b.data() + o); };
  EXPECT_EQ(i32(0), -7);
  EXPECT_EQ(i32(4), 0x01020304);
  EXPECT_EQ(i32(8), 2);
  EXPECT_EQ(i32(12), 122);
  EXPECT_EQ(u32(16), 0x00A1B2C3u);
  EXPECT_EQ(b[20], 1);
  EXPECT_EQ(b[21], 2);
  EXPECT_EQ(b[22], 3);
  EXPECT_EQ(readLE<uint16_t>(b.data() + 23), u'L');
  EXPECT_EQ(readLE<uint16_t>(b.data() + 23 + 2 * 9), 0x00B5);
  EXPECT_EQ(readLE<uint16_t>(b.data() + 87), u'd');
  EXPECT_EQ(readLE<uint16_t>(b.data() + 87 + 4), 0x00B5);
  EXPECT_EQ(f64(151), -70.5);
  EXPECT_EQ(f64(159), 1e6);
  EXPECT_EQ(f64(167), 0.25);
  EXPECT_EQ(b[175], 32);
  // ValMark[31] is -1.5·31 = -46.5, stored at 176 + 8·31 = 424.
  EXPECT_EQ(f64(176 + 8 * 31), -46.5);
  EXPECT_EQ(u32(432 + 4 * 31), 0x0010001Fu);
  EXPECT_EQ(b[560], 3);
  EXPECT_EQ(u32(561), 0x00112233u);
  EXPECT_EQ(i32(565), 3);
  EXPECT_EQ(i32(569), 4);
  EXPECT_EQ(u32(573), 28u);
  EXPECT_EQ(i32(577), 10000);
  EXPECT_EQ(i32(581), 5);
  EXPECT_EQ(i32(585), 6);
  EXPECT_EQ(u32(589), 0x00FF0000u);
  EXPECT_EQ(u32(593), 0x000000FFu);
  EXPECT_EQ(b[597], 0xC1);
  EXPECT_EQ(b[716], 0xC2);
  EXPECT_EQ(f64(717), 1.25);
  EXPECT_EQ(f64(725), -2.5);
  EXPECT_EQ(b[733], 0xD1);
  EXPECT_EQ(b[972], 0xD2);
  // Reading the bytes back must give a definition equal to the original, so ToBytes and FromBytes
  // are inverses for a full definition.
  EXPECT_EQ(FromBytes(b), v);
  // The texts are converted from UTF-16 to UTF-8, so U+00B5 becomes the two bytes C2 B5.
  EXPECT_EQ(v.NameText(), "Loudness \xC2\xB5");
  EXPECT_EQ(v.UnitsText(), "dB\xC2\xB5V/m");
}

TEST(VisualValues, BuiltInTablesHoldTheDefaults) {
  // These are the byte sizes of the raw built-in tables; the loader turns them into 21 and 15
  // definitions.
  EXPECT_EQ(DefaultVisualValuesTable().size(), 21498u);
  EXPECT_EQ(DefaultMiscVisualValuesTable().size(), 10699u);

  TVisualValueList defs = CopyDefaultVisualValues();
  const TVisualValueList misc = CopyDefaultMiscVisualValues();
  ASSERT_EQ(defs.size(), 21u);
  ASSERT_EQ(misc.size(), 15u);
  EXPECT_EQ(FindVisualValue(&defs, 117), nullptr);  // stored with version 0
  EXPECT_EQ(FindVisualValue(static_cast<TVisualValueList*>(nullptr), 100), nullptr);

  const TVisualValueB* loud = FindVisualValue(&defs, 122);
  ASSERT_NE(loud, nullptr);
  EXPECT_EQ(loud->NameText(), "Loudness Long");
  EXPECT_EQ(loud->UnitsText(), "LKFS");
  EXPECT_EQ(loud->PeakMinColor, 0xFF0000u);  // clBlue
  EXPECT_EQ(loud->PeakMaxColor, 0x0000FFu);  // clRed
  EXPECT_TRUE(loud->HasFlags(vvfIndividualPeaks | vvfPeakMinColor | vvfPeakMaxColor));

  const TVisualValueB* rf = FindVisualValue(&defs, 100);
  ASSERT_NE(rf, nullptr);
  EXPECT_EQ(rf->UnitsText(), "dB\xC2\xB5V");
  EXPECT_EQ(rf->DBID, -1);
  EXPECT_EQ(FindVisualValue(&misc, 1101)->UnitsText(), "dB\xC2\xB5V/m");

  // Map entries are 709 bytes long: everything after reads as zero.
  for (const auto& m : misc) {
    const TVisualValueBytes b = ToBytes(m);
    // The stored form is 973 bytes, so every byte from 709 to 972 must be zero for each misc
    // entry, including both reserved doubles.
    for (size_t i = 709; i < b.size(); ++i) ASSERT_EQ(b[i], 0) << "id " << m.ID << " byte " << i;
    EXPECT_EQ(m.reservedD1, 0.0);
    EXPECT_EQ(m.reservedD2, 0.0);
  }
  EXPECT_EQ(FindVisualValue(&misc, 1100)->Marks(), 11u);

  // Copies are private: changing one leaves the defaults alone.
  FindVisualValue(&defs, 100)->MaxValue = 1;
  const TVisualValueList fresh = CopyDefaultVisualValues();
  // A fresh copy still has the built-in MaxValue of 110 after the earlier copy was changed to 1.
  EXPECT_EQ(FindVisualValue(&fresh, 100)->MaxValue, 110);
}

// The table format is a little-endian uint32 entry count, then each entry as a uint32 byte size
// followed by that many bytes.
std::vector<uint8_t> TableOf(const std::vector<std::vector<uint8_t>>& entries) {
  std::vector<uint8_t> t(4);
  writeLE<uint32_t>(t.data(), static_cast<uint32_t>(entries.size()));
  for (const auto& e : entries) {
    uint8_t n[4];
    writeLE<uint32_t>(n, static_cast<uint32_t>(e.size()));
    t.insert(t.end(), n, n + 4);
    t.insert(t.end(), e.begin(), e.end());
  }
  return t;
}

// Takes the first size bytes of the stored form; sizes past 973 are padded with zeros, so a size
// of 974 gives one extra zero byte.
std::vector<uint8_t> EntryBytes(const TVisualValueB& v, size_t size) {
  const TVisualValueBytes b = ToBytes(v);
  std::vector<uint8_t> e(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(size, b.size())));
  e.resize(size, 0);
  return e;
}

TEST(VisualValues, LoaderRefusesBadTables) {
  TVisualValueB v = Distinct();
  struct Case {
    const char* what;
    std::vector<uint8_t> table;
    const char* message;  // empty: loads
  };
  // Each case breaks one framing rule, and the expected message text must appear in the error.
  // Entries are counted from 1, so the second, 974-byte entry is reported as entry 2.
  std::vector<Case> cases = {
      {"oversize entry", TableOf({EntryBytes(v, 973), EntryBytes(v, 974)}), "entry 2 is 974 bytes"},
      {"entry cut short", [&] {
         auto t = TableOf({EntryBytes(v, 973)});
         t.resize(t.size() - 1);
         return t;
       }(), "entry 1 needs 973 bytes"},
      {"count larger than the bytes", [&] {
         auto t = TableOf({EntryBytes(v, 100)});
         // One real entry but a count of 0xFFFFFFFF: the loader must refuse the count against the
         // bytes present rather than try to read that many entries.
         writeLE<uint32_t>(t.data(), 0xFFFFFFFFu);
         return t;
       }(), "entries cannot fit"},
      {"no count", {1, 2}, "entry count"},
      {"size field cut", [&] {
         auto t = TableOf({EntryBytes(v, 10)});
         // The count says two entries, but after the first one only a single byte remains where
         // the second 4-byte size field should be.
         writeLE<uint32_t>(t.data(), 2);
         t.push_back(0);
         return t;
       }(), "entry size"},
  };
  for (const auto& c : cases) {
    try {
      LoadVisualValueTable(c.table);
      // A table that loads without throwing fails the case; any TVisualValueTableError is caught
      // and its message checked.
      ADD_FAILURE() << c.what << " loaded";
    } catch (const TVisualValueTableError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }

  // Short entries load with the rest zero; entries of other versions are dropped.
  TVisualValueB old = v;
  old.Version = 1;
  // Sixteen bytes reach through DBID, SubPos, Version and ID (offsets 0–15), so the short entry
  // keeps version 2 and ID 122 with everything else zero. The version 1 entry and the empty entry,
  // whose version reads as zero, are left out.
  const auto list = LoadVisualValueTable(TableOf({EntryBytes(v, 16), EntryBytes(old, 973), {}}));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].ID, 122);
  EXPECT_EQ(list[0].Color, 0u);
  EXPECT_EQ(list[0].LineWidth, 0);
  // A table whose count is zero loads as an empty list.
  EXPECT_TRUE(LoadVisualValueTable(TableOf({})).empty());
}

TEST(VisualValues, StoredRowsMayBeShortLongOrCorrupt) {
  const TVisualValueBytes full = ToBytes(Distinct());
  std::vector<uint8_t> row(full.begin(), full.end());

  // A row needs the 16-byte header through ID; anything shorter, 15 bytes included, is refused.
  EXPECT_FALSE(FromStoredBytes({}).has_value());
  EXPECT_FALSE(FromStoredBytes(std::span(row.data(), 15)).has_value());

  auto head = FromStoredBytes(std::span(row.data(), 16));
  ASSERT_TRUE(head.has_value());
  EXPECT_EQ(head->ID, 122);
  EXPECT_EQ(head->Version, 2);
  EXPECT_EQ(head->Color, 0u);
  EXPECT_EQ(head->NameText(), "");
  // Nothing past the 16 bytes given is kept: byte 16 of the stored form is zero.
  EXPECT_EQ(ToBytes(*head)[16], 0);

  // Longer than a definition: only the first 973 bytes count.
  std::vector<uint8_t> longer = row;
  longer.resize(5000, 0xEE);
  EXPECT_EQ(*FromStoredBytes(longer), Distinct());

  // A count beyond the marks is clamped; texts need no terminator.
  std::vector<uint8_t> corrupt = row;
  // Byte 175 is the mark count; 200 is clamped to the 32 slots that exist.
  corrupt[175] = 200;
  for (size_t i = 0; i < 32; ++i) {
    // Every one of the 32 units of both texts is non-zero, so the whole field is read: letters A
    // to Z, then A to F again.
    writeLE<uint16_t>(corrupt.data() + 23 + 2 * i, u'A' + static_cast<char16_t>(i % 26));
    writeLE<uint16_t>(corrupt.data() + 87 + 2 * i, u'z');
  }
  const auto c = FromStoredBytes(corrupt);
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->MarkCount, 32);
  EXPECT_EQ(c->NameText(), "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF");
  EXPECT_EQ(c->UnitsText(), std::string(32, 'z'));
  TVisualValueB raw = *c;
  raw.MarkCount = 255;  // set in memory past the loader: still read as 32
  // Marks() clamps on its own as well, so code that reads MarkCount through it never goes past 32
  // marks.
  EXPECT_EQ(raw.Marks(), 32u);
}

TEST(VisualValues, SortBySubPos) {
  TVisualValueList list = CopyDefaultVisualValues();
  // Reversing the list first makes the sort reorder it, and -5 is below every other SubPos, so
  // that entry must come first.
  std::reverse(list.begin(), list.end());
  list[3].SubPos = -5;
  SortVisualValues(list);
  EXPECT_EQ(list[0].SubPos, -5);
  for (size_t i = 1; i < list.size(); ++i) EXPECT_LE(list[i - 1].SubPos, list[i].SubPos);
  // Among the defaults' own SubPos values, ID 100 comes first and ID 124 last.
  EXPECT_EQ(list[1].ID, 100);
  EXPECT_EQ(list.back().ID, 124);
}

TEST(VisualValues, FitCells) {
  struct Case {
    int length, pmin, pmax, cells;
  } cases[] = {
      {100, 3, 5, 33},  // pitch 3 leaves 1
      {60, 3, 5, 12},   // 3 and 4 leave 0: the largest pitch
      {2, 3, 5, 1},     // never fewer than one cell
      {0, 3, 5, 1},   {-10, 3, 5, 1}, {101, 3, 5, 33}, {64, 4, 4, 16}, {50, 0, 0, 50},  // a pitch below 1 counts as 1
  };
  // The message prints the length and the pitch range of any case that fails.
  for (const auto& c : cases)
    EXPECT_EQ(FitCells(c.length, c.pmin, c.pmax), c.cells) << c.length << " " << c.pmin << ".." << c.pmax;
}

TEST(VisualValues, PythonReadsTheRawTablesLikeTheDefinitionTables) {
  // The test is skipped when python3 or the built vvb_dump tool is missing, rather than failing.
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 missing";
  const std::string dump = std::string(ZK_BINARY_DIR) + "/tools/vvb_dump";
  if (!std::ifstream(dump).good()) GTEST_SKIP() << "vvb_dump not built";
  std::ifstream f(std::string(ZK_SOURCE_DIR) + "/tests/data/meters_reference.py");
  std::stringstream script;
  script << f.rdbuf();
  test::TempDir dir;
  int rc = -1;
  // The reference script gets the dump tool's path and the reference CSV as arguments. The test
  // passes only when the script exits with 0 and prints exactly the expected line.
  const std::string out = test::RunPython(
      dir.path(), script.str(), {dump, std::string(ZK_SOURCE_DIR) + "/tests/data/meters_reference.csv"}, rc);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_EQ(out, "ok 37\n");
}

}  // namespace
