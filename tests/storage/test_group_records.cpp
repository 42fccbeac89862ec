// Group data file records read one per position, and the replay's record
// source over a loaded group file.
#include <gtest/gtest.h>

#include "core/endian.h"
#include "storage/files/log_file_formats.h"
#include "storage/files/rds_record_source.h"
#include "support/temp_dir.h"

namespace zk::files {
namespace {

std::vector<uint8_t> record2(int64_t dtm, const uint16_t (&blocks)[4], int32_t freq) {
  std::vector<uint8_t> r(kGroupRecord2Size, 0xEE);
  writeLE<int64_t>(r.data(), dtm);
  for (int b = 0; b < 4; ++b) writeLE<uint32_t>(r.data() + 8 + 4 * b, 0xABCD0000u | blocks[b]);
  writeLE<int32_t>(r.data() + 24, freq);
  return r;
}

std::vector<uint8_t> record3(int64_t dtm, int32_t freq, uint8_t levels, uint16_t blockA) {
  std::array<uint8_t, kGroupDataSize> g{};
  g[2] = 2;
  g[7] = levels;
  writeLE<uint16_t>(g.data() + 8, blockA);
  writeLE<uint16_t>(g.data() + 10, 0x0408);
  const auto r = MakeGroupRecord(dtm, freq, g);
  return {r.begin(), r.end()};
}

TEST(GroupRecords, OneDecodePerRecordBySignatureAndSize) {
  TGroupFileRow row;
  const auto v3 = record3(86400000, 98100, 0x40, 0xD3C2);
  ASSERT_TRUE(DecodeGroupRecord(kGroupSignature, v3, row));
  EXPECT_EQ(row.DTM, 86400000);
  EXPECT_EQ(row.FREQ, 98100);
  EXPECT_EQ(row.Group[7], 0x40);
  EXPECT_EQ(readLE<uint16_t>(row.Group.data() + 8), 0xD3C2);

  ASSERT_TRUE(DecodeGroupRecord(kGroupSignature2, record2(5, {0x1234, 0x0408, 0x4142, 0x4344}, 1), row));
  EXPECT_EQ(row.DTM, 5);
  EXPECT_EQ(row.FREQ, 1);
  EXPECT_EQ(row.Group[2], 2);  // received, no errors
  EXPECT_EQ(row.Group[7], 0);
  EXPECT_EQ(readLE<uint16_t>(row.Group.data() + 8), 0x1234);  // the slot's high half is dropped
  EXPECT_EQ(readLE<uint16_t>(row.Group.data() + 14), 0x4344);

  const std::vector<uint8_t> longer(37, 1), shorter(27, 1);
  struct Case {
    const char* sig;
    std::vector<uint8_t> data;
  };
  const Case refused[] = {{kGroupSignature, longer},   {kGroupSignature, {v3.begin(), v3.end() - 1}},
                          {kGroupSignature2, shorter}, {kGroupSignature2, v3},
                          {kGroupSignature1, v3},      {"ZKGROUP4", v3},
                          {kGroupSignature, {}}};
  for (const auto& c : refused)
    EXPECT_FALSE(DecodeGroupRecord(c.sig, c.data, row)) << c.sig << " " << c.data.size();
}

class GroupRecordsSource : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string write(const std::string& sig,
                    const std::vector<std::pair<int32_t, std::vector<uint8_t>>>& recs) {
    TCustomDataFile f(sig, kGroupExtension);
    for (const auto& [id, data] : recs) f.AddRecord(id, data);
    const std::string name = dir.str(sig + ".grp");
    f.SaveToFile(name);
    return name;
  }
};

TEST_F(GroupRecordsSource, FileSlotsOnePerPositionWhateverTheRecord) {
  TRdsRecordSource src;
  src.SelectFile();
  ASSERT_TRUE(
      src.LoadFile(write(kGroupSignature, {{1, record3(86400000, 98100, 0, 0xD3C2)},
                                           {7, record3(86400000 + 88, 98100, 0, 0xD3C3)},  // id not read
                                           {1, std::vector<uint8_t>(20, 0xFF)},            // wrong size
                                           {1, record3(86400000 + 176, 98200, 0, 0xD3C4)}})));
  EXPECT_EQ(src.Total(), 4);
  const auto slots = src.Read(0, 1, 3);  // positions -1 .. 3
  ASSERT_EQ(slots.size(), 5u);
  EXPECT_FALSE(slots[0].Present);
  ASSERT_TRUE(slots[1].Present);
  EXPECT_DOUBLE_EQ(slots[1].DTM, 2.0);  // ms since 1899-12-31: one day after that is 1900-01-01
  EXPECT_EQ(slots[1].FREQ, 98100);
  EXPECT_EQ(slots[1].ID, 0);
  rds::RDSGroupInput g;
  ASSERT_TRUE(rds::SlotGroup(slots[2], g));
  EXPECT_EQ(g.Blocks[0], 0xD3C3);
  EXPECT_FALSE(slots[3].Present);
  EXPECT_EQ(slots[4].FREQ, 98200);
  EXPECT_TRUE(src.Read(10, 0, 0).size() == 1 && !src.Read(10, 0, 0)[0].Present);
}

TEST_F(GroupRecordsSource, OlderKindsAndForeignFiles) {
  TRdsRecordSource src;
  ASSERT_TRUE(src.LoadFile(write(kGroupSignature2, {{1, record2(0, {1, 2, 3, 4}, 87600)}})));
  auto s = src.Read(0, 0, 0);
  rds::RDSGroupInput g;
  ASSERT_TRUE(rds::SlotGroup(s[0], g));
  EXPECT_EQ(g.Levels[0] + g.Levels[1] + g.Levels[2] + g.Levels[3], 0);

  ASSERT_TRUE(src.LoadFile(write(kGroupSignature1, {{1, record3(0, 1, 0, 1)}, {1, record3(0, 1, 0, 1)}})));
  EXPECT_EQ(src.Total(), 2);
  EXPECT_FALSE(src.Read(1, 0, 0)[0].Present);

  EXPECT_FALSE(src.LoadFile(write("BANDANALYZE4", {{1, record3(0, 1, 0, 1)}})));
  EXPECT_EQ(src.Total(), 0);
  EXPECT_THROW(src.LoadFile(dir.str("missing.grp")), std::exception);
  EXPECT_EQ(src.Total(), 0);
  src.SelectNone();
  EXPECT_TRUE(src.Read(0, 1, 1).empty());
}

}  // namespace
}  // namespace zk::files
