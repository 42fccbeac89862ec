// Byte-level coding shared by the database module: structured blob fields
// and the database time encoding.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <unistd.h>

#include <filesystem>

#include "core/utf16.h"
#include "storage/db/data_folder.h"
#include "storage/db/db_blob.h"
#include "storage/db/db_types.h"

namespace zk::db {
namespace {

TEST(DbBlob, WriteStreamStringGivesCountAndUtf16) {
  std::vector<uint8_t> s;
  WriteStreamString(s, "abc");
  EXPECT_EQ(s, (std::vector<uint8_t>{0x06, 0, 0, 0, 0x61, 0, 0x62, 0, 0x63, 0}));

  // Appends; an empty text is the count 0 alone; a character outside the
  // basic plane takes two code units.
  WriteStreamString(s, "");
  WriteStreamString(s, "\xC3\xA9\xF0\x9F\x93\xBB");  // é, radio
  const std::vector<uint8_t> tail(s.begin() + 10, s.end());
  EXPECT_EQ(tail, (std::vector<uint8_t>{0, 0, 0, 0, 0x06, 0, 0, 0, 0xE9, 0x00, 0x3D, 0xD8, 0xFB, 0xDC}));
}

TEST(DbBlob, ReadersWalkAMixedBlob) {
  std::vector<uint8_t> b = {0x7F,                                            // byte
                            0xFE, 0xFF, 0xFF, 0xFF,                          // int32 -2
                            0x78, 0x56, 0x34, 0x12,                          // value32
                            0x01, 0, 0, 0, 0, 0, 0, 0x80};                   // int64
  WriteStreamString(b, "PS\xC3\xA9");
  b.insert(b.end(), {0, 0, 0, 0});  // an empty text
  uint32_t cur = 0;
  uint8_t u8 = 0;
  int32_t i32 = 0;
  uint32_t u32 = 0;
  int64_t i64 = 0;
  std::string s1 = "x", s2 = "x";
  ReadBlobByte(b, cur, u8);
  ReadBlobInt32(b, cur, i32);
  ReadBlobValue32(b, cur, u32);
  ReadBlobInt64(b, cur, i64);
  ReadBlobString(b, cur, s1);
  EXPECT_EQ(cur, 17u + 4u + 6u);
  ReadBlobString(b, cur, s2);
  EXPECT_EQ(u8, 0x7F);
  EXPECT_EQ(i32, -2);
  EXPECT_EQ(u32, 0x12345678u);
  EXPECT_EQ(i64, int64_t(0x8000000000000001ull));
  EXPECT_EQ(s1, "PS\xC3\xA9");
  EXPECT_EQ(s2, "");
  EXPECT_EQ(cur, b.size());
}

TEST(DbBlob, OddByteCountTakesWholeUnitsButSkipsAllBytes) {
  const std::vector<uint8_t> b = {5, 0, 0, 0, 'a', 0, 'b', 0, 'X', 0xAA};
  uint32_t cur = 0;
  std::string s;
  ReadBlobString(b, cur, s);
  EXPECT_EQ(s, "ab");
  EXPECT_EQ(cur, 9u);
}

TEST(DbBlob, CheckedReadersRefuseTruncatedAndBadCounts) {
  struct Case {
    const char* what;
    std::vector<uint8_t> blob;
    uint32_t cursor;
    int reader;  // 0 byte, 1 int32, 2 value32, 3 int64, 4 string
  };
  const std::vector<Case> cases = {
      {"byte at end", {1, 2}, 2, 0},
      {"int32 with 3 bytes left", {1, 2, 3, 4}, 1, 1},
      {"value32 past end", {1, 2, 3}, 0, 2},
      {"int64 with 7 bytes", {1, 2, 3, 4, 5, 6, 7}, 0, 3},
      {"string count cut", {2, 0, 0}, 0, 4},
      {"string longer than blob", {8, 0, 0, 0, 'a', 0}, 0, 4},
      {"negative count", {0xFE, 0xFF, 0xFF, 0xFF, 'a', 0}, 0, 4},
      {"huge count", {0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}, 0, 4},
      {"cursor past end", {0, 0, 0, 0}, 9, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t cur = c.cursor;
    uint8_t u8 = 0x55;
    int32_t i32 = 0x55;
    uint32_t u32 = 0x55;
    int64_t i64 = 0x55;
    std::string s = "keep";
    switch (c.reader) {
      case 0: EXPECT_THROW(ReadBlobByte(c.blob, cur, u8), BlobReadError); break;
      case 1: EXPECT_THROW(ReadBlobInt32(c.blob, cur, i32), BlobReadError); break;
      case 2: EXPECT_THROW(ReadBlobValue32(c.blob, cur, u32), BlobReadError); break;
      case 3: EXPECT_THROW(ReadBlobInt64(c.blob, cur, i64), BlobReadError); break;
      default: EXPECT_THROW(ReadBlobString(c.blob, cur, s), BlobReadError); break;
    }
    // A refused read changes neither the cursor nor the destination.
    EXPECT_EQ(cur, c.cursor);
    EXPECT_EQ(u8, 0x55);
    EXPECT_EQ(i32, 0x55);
    EXPECT_EQ(u32, 0x55u);
    EXPECT_EQ(i64, 0x55);
    EXPECT_EQ(s, "keep");
  }
}

TEST(DbBlob, MalformedTextBecomesReplacementCharacters) {
  EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
  // A byte that cannot start a character, and each follow-up byte left over
  // after it, stands for one replacement character.
  EXPECT_EQ(Utf8ToUtf16("\xC0\x80z"), u"\uFFFD\uFFFDz");  // overlong NUL
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80z"), u"\uFFFD\uFFFD\uFFFDz");  // encoded surrogate
  EXPECT_EQ(Utf8ToUtf16("\xE2\x82"), u"\uFFFD");  // cut short
  EXPECT_EQ(Utf16ToUtf8(u"x\xD800y"), "x\xEF\xBF\xBDy");   // lone surrogate
}

TEST(DbTime, EncodingAroundTheStoredEpoch) {
  constexpr int64_t kDay = 86400000;
  // 2000-01-01 is day 36526 of the date-time scale; the stored count starts
  // one day later, at 1899-12-31.
  struct Case {
    double dt;
    int64_t ms;
  };
  const Case cases[] = {
      {36526.0, 36525 * kDay},
      {1.0, 0},
      {0.5, -kDay / 2},  // 1899-12-30 12:00 stays before the epoch
      {0.0, -kDay},
      {46369.0 + (3 * 3600 + 47 * 60) / 86400.0 + 0.123 / 86400.0, (46368LL * 86400 + 3 * 3600 + 47 * 60) * 1000 + 123},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dt);
    EXPECT_EQ(DT2DB(c.dt), c.ms);
    EXPECT_NEAR(DB2DT(c.ms), c.dt, 1e-9);
    EXPECT_EQ(DT2DB(DB2DT(c.ms)), c.ms);
  }
  // Sub-millisecond parts round to the nearest millisecond.
  EXPECT_EQ(DT2DB(1.0 + 0.4 / kDay), 0);
  EXPECT_EQ(DT2DB(1.0 + 0.6 / kDay), 1);
}

TEST(DbDataFolder, BesideTheProgramWhenWritable) {
  const auto exeDir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  ASSERT_EQ(access(exeDir.c_str(), W_OK), 0) << "the build tree should be writable";
  EXPECT_EQ(DefaultDataFolder(), exeDir);
}

TEST(DbDataFolder, PerUserFolderWhenTheProgramFolderIsReadOnly) {
  const std::string oldXdg = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
  const std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", "/home/someone", 1);
  setenv("XDG_DATA_HOME", "/data/xdg", 1);
  EXPECT_EQ(DataFolderFor("/usr/bin", false), "/data/xdg/zk");
  EXPECT_EQ(DataFolderFor("/opt/zk", true), "/opt/zk");
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  EXPECT_EQ(DataFolderFor("/usr/bin", false), "/home/someone/.local/share/zk");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(DataFolderFor("/usr/bin", false), "/home/someone/.local/share/zk");
  if (!oldXdg.empty()) setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
  setenv("HOME", oldHome.c_str(), 1);
}

}  // namespace
}  // namespace zk::db
