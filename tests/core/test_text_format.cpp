/*
 * Table tests for the core text helpers: size and duration formatting, hex dumps, control
 * character stripping, version parsing and formatting, and the CSV delimiter setting. Each row
 * streams its input into the failure message, so a failing row names itself.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/text_format.h"

namespace {

// The unit is chosen before rounding: 999999 is 999.999 k, shown as 1000.0 k rather than 1.0 M,
// and 4294967295 is 4.29 G, shown as 4.3 G.
TEST(FormatSize, UnitsAndRounding) {
  struct Case {
    uint32_t n;
    const char* text;
  } cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1.0 k"},
      {1049, "1.0 k"},
      {999949, "999.9 k"},
      {999999, "1000.0 k"},
      {1000000, "1.0 M"},
      {999999999, "1000.0 M"},
      {1000000000, "1.0 G"},
      {4294967295u, "4.3 G"},
  };
  for (const auto& c : cases) EXPECT_EQ(zk::FormatSize(c.n), c.text) << c.n;
  EXPECT_EQ(zk::FormatSize(1500, ','), "1,5 k");
  EXPECT_EQ(zk::FormatSize(999, ','), "999");
}

// Units are truncated, and depth adds that many further units taken from the remainder: 90500 ms
// at depth 1 is 1 min plus 30500 ms, shown as 30 sec, while 120000 at depth 1 leaves 0, which
// lands in the ms case.
TEST(FormatDuration, BranchesAndDepth) {
  struct Case {
    uint32_t ms;
    int depth;
    const char* text;
  } cases[] = {
      {0, 0, "0 ms"},
      {999, 3, "999 ms"},
      {1000, 0, "1 sec"},
      {59999, 0, "59 sec"},
      {90500, 0, "1 min"},
      {90500, 1, "1 min 30 sec"},
      {120000, 1, "2 min 0 ms"},
      {3723000, 2, "1 hrs 2 min 3 sec"},
      {3723000, 1, "1 hrs 2 min"},
      {86399999, 0, "23 hrs"},
      {86400000, 0, "1 day"},
      {172800000, 3, "2 days"},
      {604799999, 0, "6 days"},
      {604800000, 0, "1 week"},
      {1209600000, 0, "2 weeks"},
      {static_cast<uint32_t>(-1), 0, "7 weeks"},  // a negative count read unsigned
  };
  for (const auto& c : cases)
    EXPECT_EQ(zk::FormatDuration(c.ms, c.depth), c.text) << c.ms << " depth " << c.depth;
}

// Stripping drops bytes below 0x20, NUL and tab included, and keeps space, 0x7F and bytes from
// 0x80 up; the explicit length 12 keeps the embedded NUL in the input.
TEST(TextHelpers, BytesToHexAndControlChars) {
  const uint8_t bytes[] = {0x00, 0x0A, 0xAB, 0xFF};
  EXPECT_EQ(zk::BytesToHex(bytes, 4, " "), "00 0A AB FF ");
  EXPECT_EQ(zk::BytesToHex(bytes, 4, ""), "000AABFF");
  EXPECT_EQ(zk::BytesToHex(bytes, 0, "-"), "");
  EXPECT_EQ(zk::StripControlChars(std::string("a\tb\r\nc\x1f\x7f d\0e", 12)), "abc\x7f de");
  EXPECT_EQ(zk::StripControlChars("Gr\xC3\xBC\xC3\x9F"
                                  "e"),
            "Gr\xC3\xBC\xC3\x9F"
            "e");  // UTF-8 is kept
  EXPECT_EQ(zk::LocalizeText("Connect"), "Connect");
}

// The parts go to bits 24, 16 and 0. Fewer than three parts give 0, and an empty or out-of-range
// part counts 0. The expected values read 7rc2 as 72.
TEST(VersionTextToInt, Table) {
  struct Case {
    const char* text;
    uint32_t value;
  } cases[] = {
      {"2.3.1 build 7", (2u << 24) | (3u << 16) | 1u},
      {"1.2", 0},
      {"", 0},
      {"V1.2.3", (1u << 24) | (2u << 16) | 3u},
      {"1.2.", (1u << 24) | (2u << 16)},
      {"1..3", (1u << 24) | 3u},
      {"1.2.3.4", (1u << 24) | (2u << 16) | 3u},
      {"1.300.5", (1u << 24) | (300u << 16) | 5u},   // no masking: minor overlaps the major field
      {"1.2.99999999999", (1u << 24) | (2u << 16)},  // a part out of range counts 0
      {"10.x.7rc2", (10u << 24) | 72u},
  };
  for (const auto& c : cases) EXPECT_EQ(zk::VersionTextToInt(c.text), c.value) << c.text;
}

TEST(ExeVersion, NumberAndTextAgree) {
  EXPECT_EQ(zk::ComposeVersion(2, 3, 1, 7), 0x0002000300010007ull);
  const uint32_t parts[4] = {2, 3, 1, 7};
  EXPECT_EQ(zk::FormatVersionText("%d.%d.%d.%d", parts), "2.3.1.7");
  EXPECT_EQ(zk::FormatVersionText("v%d.%d (%d%%) %d %d %s", parts), "v2.3 (1%) 7  %s");

  // The executable's version is not fixed here, so its text is checked against its own number
  // split into four 16-bit fields.
  const uint64_t v = zk::GetExeVersion();
  const std::string expected = std::to_string(v >> 48) + "." + std::to_string((v >> 32) & 0xFFFF) + "." +
                               std::to_string((v >> 16) & 0xFFFF) + "." + std::to_string(v & 0xFFFF);
  EXPECT_EQ(zk::GetExeVersionText("%d.%d.%d.%d"), expected);
  EXPECT_NE(v, 0u);
}

// The character a CSV delimiter setting names: its low 16 bits, as UTF-8;
// a comma where they name no character.
TEST(CsvDelimiterText, LowSixteenBitsAsUtf8) {
  // Only the low 16 bits count, so 0x100A7 gives the text of 0xA7.
  const struct {
    int32_t setting;
    const char* want;
  } cases[] = {{',', ","},    {';', ";"},      {9, "\t"},          {0xA7, "\xC2\xA7"},
               {0x2016, "\xE2\x80\x96"}, {0x100A7, "\xC2\xA7"}, {0, ","},  {0x10000, ","},
               {0xD800, ","}};
  for (const auto& c : cases) EXPECT_EQ(zk::CsvDelimiterText(c.setting), c.want) << c.setting;
  // A delimiter of several bytes quotes the items that hold it.
  EXPECT_EQ(zk::DelimitedText({"a\xC2\xA7" "b", "c"}, std::string_view("\xC2\xA7")),
            "\"a\xC2\xA7" "b\"\xC2\xA7" "c");
}

}  // namespace
