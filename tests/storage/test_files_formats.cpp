// Group and campaign data file records and the log CSV text, checked
// against readers written in Python from the file format alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/endian.h"
#include "storage/files/custom_data_file.h"
#include "storage/files/log_file_formats.h"
#include "support/temp_dir.h"
#include "test_files_util.h"

namespace zk::files {
namespace {

using namespace zk::files::testing;
using Bytes = std::vector<uint8_t>;

// Builds a 24-byte group. Byte 7 holds the errors value and bytes 8 to 15 hold the four 16-bit
// blocks in little-endian order, with every other byte left zero.
Bytes groupOf(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint8_t errors) {
  Bytes g(24, 0);
  g[7] = errors;
  writeLE<uint16_t>(&g[8], a);
  writeLE<uint16_t>(&g[10], b);
  writeLE<uint16_t>(&g[12], c);
  writeLE<uint16_t>(&g[14], d);
  return g;
}

// For each separator, every row is written and then a final bare CRLF, and Python's strict csv
// reader must return every field unchanged. That covers embedded quotes, separators, tabs, CR and
// LF inside a field, multibyte UTF-8 and trailing spaces. The bare CRLF reads back as one empty
// row.
TEST(FilesFormats, CsvQuotingAndPythonReadsItBack) {
  const std::vector<std::vector<std::string>> rows = {
      {"Date/Time", "Freq[MHz]", "Text"},
      {"01.03.2024 10:00", "98.50", "say \"hi\""},
      {"", "a,b;c\td", "line one\r\nline two\nthree"},
      {"\"", "Grüße 日本 🙂", "trailing space "},
  };
  test::TempDir dir;
  std::vector<std::string> args;
  std::string want;
  for (const char sep : {',', ';', '\t'}) {
    std::string text;
    for (const auto& r : rows) AppendCsvLine(text, r, std::string_view(&sep, 1));
    text += "\r\n";
    // The file name carries the separator's character code, for example t44.csv for a comma.
    const auto path = dir.path() / ("t" + std::to_string(int(sep)) + ".csv");
    writeText(path, text);
    args.push_back(path.string());
    args.push_back(std::string(1, sep));
    auto expected = rows;
    expected.push_back({});  // the last empty line
    want += csvRowsAsHex(expected);
  }
  int rc = 0;
  const std::string got = test::RunPython(dir.path(), kCsvReader, args, rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(got, want);
  // CsvQuote wraps a value in quotes and doubles every quote inside it. AppendCsvLine quotes every
  // field, even plain ones, and ends the line with CRLF.
  EXPECT_EQ(CsvQuote("a\"b"), "\"a\"\"b\"");
  std::string line;
  AppendCsvLine(line, {"x", "y"}, ";");
  EXPECT_EQ(line, "\"x\";\"y\"\r\n");
}

// A current group record is the int64 DTM at offset 0, the int32 FREQ at offset 8 and the 24 group
// bytes from offset 12, 36 bytes in all.
TEST(FilesFormats, GroupRecordsAndOlderLayouts) {
  const Bytes g = groupOf(0xD3C2, 0xE810, 0x1234, 0xABCD, 0x40);
  const auto rec = MakeGroupRecord(3918000000123, 98500, g);
  EXPECT_EQ(readLE<int64_t>(rec.data()), 3918000000123);
  EXPECT_EQ(readLE<int32_t>(rec.data() + 8), 98500);
  EXPECT_TRUE(std::equal(g.begin(), g.end(), rec.begin() + 12));
  // A short group record is padded, a long one cut.
  const auto shortRec = MakeGroupRecord(1, 1, Bytes{9, 9});
  EXPECT_EQ(shortRec[13], 9);
  EXPECT_EQ(shortRec[14], 0);

  // ReadGroupRows keeps a record only when it has the group ID and the current size, so of the
  // three records only the first is read.
  TCustomDataFile v3(kGroupSignature, kGroupExtension);
  v3.AddRecord(kGroupRecordID, rec);
  v3.AddRecord(7, rec);                  // another ID: not a group
  v3.AddRecord(kGroupRecordID, Bytes(20, 0));  // wrong size
  auto rows = ReadGroupRows(v3);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].DTM, 3918000000123);
  EXPECT_EQ(rows[0].FREQ, 98500);
  EXPECT_TRUE(std::equal(g.begin(), g.end(), rows[0].Group.begin()));

  // In this older 28-byte layout the four blocks are 32-bit values at offsets 8 to 23 and the
  // frequency is the int32 at offset 24. Reading it keeps each block's low 16 bits, sets the
  // errors byte to 0 and sets group byte 2 to 2.
  TCustomDataFile v2(kGroupSignature2, kGroupExtension);
  Bytes r2(28, 0);
  writeLE<int64_t>(&r2[0], 42);
  writeLE<uint32_t>(&r2[8], 0xFFFFD3C2);  // only the low 16 bits are a block
  writeLE<uint32_t>(&r2[12], 0x0400);
  writeLE<uint32_t>(&r2[16], 0x1111);
  writeLE<uint32_t>(&r2[20], 0x2222);
  writeLE<int32_t>(&r2[24], 1);
  v2.AddRecord(kGroupRecordID, r2);
  rows = ReadGroupRows(v2);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].DTM, 42);
  EXPECT_EQ(rows[0].FREQ, 1);
  Bytes want = groupOf(0xD3C2, 0x0400, 0x1111, 0x2222, 0);
  want[2] = 2;
  EXPECT_TRUE(std::equal(want.begin(), want.end(), rows[0].Group.begin()));

  // Under this signature the same 28-byte record gives no rows at all.
  TCustomDataFile v1(kGroupSignature1, kGroupExtension);
  v1.AddRecord(kGroupRecordID, r2);
  EXPECT_TRUE(ReadGroupRows(v1).empty());
}

// The record must be 1700 bytes: the 1600-byte fixed part plus the 100 data bytes. The data length
// is the int32 at offset 1592, LAT is at offset 9, and the texts are UTF-16LE fields of 256 units
// each, starting at offsets 26 (CNAME), 538 (CIDENT) and 1051 (TNAME).
TEST(FilesFormats, CampaignRecordLayout) {
  TCDFCampaignRecordData r;
  r.DTM = 3918000000000;
  r.G_LAT = CoordFromColumn(0x0102030405060708);
  r.CNAME.Set("Drive \"Nord\" ü");
  r.CIDENT.Set(std::string(300, 'x'));  // cut to 255
  r.CTYPE = TCampaignType::cmptPI;
  r.TNAME.Set("🙂");
  r.TFREQ = 0xD3C2;
  r.TOBSERVE = 60;
  r.TSWTYPE = TTaskSwitchType::tswtRFLow;
  r.TSWFROM = 0;
  r.CFG_LEVEL = -12.5;
  r.CFG_BUFF = 3;
  r.CLID = 1;
  const Bytes cldata(100, 0x5A);
  const Bytes rec = MakeCampaignRecord(r, cldata);
  ASSERT_EQ(rec.size(), 1700u);
  EXPECT_EQ(readLE<int32_t>(&rec[1592]), 100);
  EXPECT_EQ(readLE<uint32_t>(&rec[1596]), 0u);
  EXPECT_EQ(rec[8], 0);  // compact
  EXPECT_EQ(readLE<uint64_t>(&rec[9]), 0x0102030405060708u);
  EXPECT_EQ(readLE<uint16_t>(&rec[26]), 'D');
  // CIDENT's 300 characters are cut to 255 units, so unit 254 is still 'x' and unit 255 is the
  // terminator.
  EXPECT_EQ(readLE<uint16_t>(&rec[538 + 2 * 254]), 'x');
  EXPECT_EQ(readLE<uint16_t>(&rec[538 + 2 * 255]), 0);  // terminator
  // Enum values are stored as single bytes: cmptPI as 2 at offset 1050, and tswtRFLow as 4 at
  // offset 1571.
  EXPECT_EQ(rec[1050], 2);
  // The emoji is stored as a UTF-16 surrogate pair, with the high unit first.
  EXPECT_EQ(readLE<uint16_t>(&rec[1051]), 0xD83D);  // a surrogate pair
  EXPECT_EQ(rec[1571], 4);
  EXPECT_EQ(readLE<double>(&rec[1576]), -12.5);

  TCDFCampaignRecordData back;
  Bytes backData;
  ASSERT_TRUE(ParseCampaignRecord(rec, back, backData));
  EXPECT_EQ(back.CNAME.Get(), "Drive \"Nord\" ü");
  EXPECT_EQ(back.CIDENT.Get(), std::string(255, 'x'));
  EXPECT_EQ(back.TNAME.Get(), "🙂");
  EXPECT_EQ(int32_t{back.TFREQ}, 0xD3C2);
  EXPECT_EQ(backData, cldata);
  // The parse fails on a record one byte short of its declared data, and on 1599 bytes, which is
  // less than the fixed part.
  Bytes cut(rec.begin(), rec.end() - 1);
  EXPECT_FALSE(ParseCampaignRecord(cut, back, backData));
  EXPECT_FALSE(ParseCampaignRecord(Bytes(1599, 0), back, backData));

  // A 255-unit limit never splits a surrogate pair.
  std::string many;
  // 200 emoji need 400 UTF-16 units. Only 127 pairs (254 units) fit under 255, because a 128th
  // pair would need 256, so Get returns 127 four-byte UTF-8 characters.
  for (int i = 0; i < 200; ++i) many += "🙂";
  r.TNAME.Set(many);
  EXPECT_EQ(r.TNAME.Get().size(), 127u * 4);
}


// The Python reader decompresses both files and checks the layouts independently. The group
// records come out with ID 1 and size 36, and errors 0xC3 prints as 195. The campaign records come
// out 1602 and 1600 bytes long. G_LON from -1 reads back as the unsigned value 2^64-1, and
// cmptFreq and tswtAF print as 1 and 2.
TEST(FilesFormats, PythonDecodesGroupAndCampaignFiles) {
  test::TempDir dir;
  TCustomDataFile grp(kGroupSignature, kGroupExtension);
  grp.AddRecord(kGroupRecordID, MakeGroupRecord(3918000000123, 98500, groupOf(0xD3C2, 0xE810, 0x1234, 0xABCD, 0xC3)));
  grp.AddRecord(kGroupRecordID, MakeGroupRecord(-5, 1, groupOf(0, 0, 0, 0, 0)));
  grp.SaveToFile(dir.str("a.grp"));

  TCustomDataFile cgn(kCampaignSignature, kCampaignExtension);
  TCDFCampaignRecordData r;
  r.DTM = 3918000000000;
  r.G_LAT = CoordFromColumn(1234567);
  r.G_LON = CoordFromColumn(-1);
  r.CNAME.Set("Ünter \"Nord\"");
  r.CIDENT.Set("RUN-7");
  r.CTYPE = TCampaignType::cmptFreq;
  r.TNAME.Set("Task1");
  r.TFREQ = 98500;
  r.TOBSERVE = 30;
  r.TSWTYPE = TTaskSwitchType::tswtAF;
  r.TSWFROM = 87600;
  r.CFG_LEVEL = 2.25;
  r.CFG_BUFF = 5;
  r.CLID = 2;
  cgn.AddRecord(kCampaignRecordID, MakeCampaignRecord(r, Bytes{0xDE, 0xAD}));
  r.CLID = -1;
  cgn.AddRecord(kCampaignRecordID, MakeCampaignRecord(r, Bytes{}));
  cgn.SaveToFile(dir.str("a.cgn"));

  int rc = 0;
  const std::string out = test::RunPython(dir.path(), kDataFileReader, {dir.str("a.grp"), dir.str("a.cgn")}, rc);
  ASSERT_EQ(rc, 0) << out;
  // CNAME is compared in hex because it contains a quote and a non-ASCII letter.
  const std::string name = hexOf("Ünter \"Nord\"");
  EXPECT_EQ(out, "ZKGROUP3 2\n"
                 "1 36 3918000000123 98500 195 D3C2 E810 1234 ABCD\n"
                 "1 36 -5 1 0 0000 0000 0000 0000\n"
                 "CAMPAIGNDATA10.2 2\n"
                 "2 1602 3918000000000 1234567 18446744073709551615 " + name +
                     " RUN-7 1 Task1 98500 30 2 87600 2.25 5 2 2 dead\n"
                     "2 1600 3918000000000 1234567 18446744073709551615 " + name +
                     " RUN-7 1 Task1 98500 30 2 87600 2.25 5 -1 0 \n");
}

}  // namespace
}  // namespace zk::files
