/*
 * Tests for the code tables in rds_codes: country and language lookups from slow-labelling codes,
 * and the conversion between programme identification codes and North American call letters. The
 * call-letter tests run every four-letter K/W call, every Canadian call and every VF number
 * through CallLettersToPI and PIToCallLetters, checking both the round trip and that no two calls
 * share a PI. A fixed table and a list of single cases pin the special linked forms and the
 * rejections.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "data/rds/rds_codes.h"

namespace zk::rds {
namespace {

TEST(RdsCodes, SlcCountry) {
  struct Case {
    int32_t slc, pi;
    std::string expected;
  };
  const Case cases[] = {
      {0x00E4, 0x6201, "UA"},
      {0x00E0, 0xD312, "DE"},
      {0x00E0, 0x1312, "DE"},
      {0x00E1, 0xC201, "GB"},
      {0x00E3, 0x5201, "??"},  // no country there
      {0x00E4, 0xF001, "BA"},
      {0x30E2, 0xF001, "NO"},  // only the low byte is the extended country code
      {0x00E4, 0x0FFF, "??"},  // country nibble 0
      {-1, 0x6201, "??"},
      {0x00E4, -1, "??"},
      {0x00E5, 0x6201, ""},
      {0x00A0, 0x6201, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SLCCountry(c.slc, c.pi), c.expected) << std::hex << c.slc << " " << c.pi;
    uint8_t payload[8];
    for (int i = 0; i < 4; ++i) {
      // Builds the payload form: the SLC and the PI as two little-endian int32 values, so -1
      // becomes four 0xFF bytes.
      payload[i] = static_cast<uint8_t>(static_cast<uint32_t>(c.slc) >> (8 * i));
      payload[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(c.pi) >> (8 * i));
    }
    EXPECT_EQ(SLCCountry(std::span<const uint8_t>(payload)), c.expected);
  }
  EXPECT_EQ(SLCCountry(std::span<const uint8_t>()), "??");
}

TEST(RdsCodes, SlcLanguage) {
  struct Case {
    int32_t slc;
    std::string expected;
  };
  const Case cases[] = {
      {0, "Unknown/not applicable"}, {1, "Albanian"}, {9, "English"}, {43, "Walloon"}, {44, "N/A"},
      {63, "N/A"}, {64, "Bgr sound"}, {68, "N/A"}, {69, "Zulu"}, {86, "Russian"},
      {113, "Georgian "}, {114, "Fulani"}, {127, "Amharic"},
      {0x3089, "English"},  // variant bits above the 7-bit code are ignored
      {-1, "??"},
  };
  // Only the low 7 bits choose the entry, so 0x3089 reads as 9, and the gaps 44 to 63 and 68 read
  // "N/A".
  for (const Case& c : cases) EXPECT_EQ(SLCLanguage(c.slc), c.expected) << c.slc;
}

// 2 × 26³ = 35152 calls. Each must convert to a non-zero PI that converts back, and the set
// rejects any PI produced twice.
TEST(RdsCodes, EveryFourLetterKAndWCallRoundTrips) {
  std::set<uint16_t> seen;
  for (char first : {'K', 'W'})
    for (char a = 'A'; a <= 'Z'; ++a)
      for (char b = 'A'; b <= 'Z'; ++b)
        for (char c = 'A'; c <= 'Z'; ++c) {
          const std::string call = {first, a, b, c};
          const uint16_t pi = CallLettersToPI(call);
          ASSERT_NE(pi, 0) << call;
          ASSERT_EQ(PIToCallLetters(pi), call) << std::hex << pi;
          ASSERT_TRUE(seen.insert(pi).second) << call;
        }
}

// The fourth letter runs from '@', one code below 'A', so that one extra pass per prefix tests the
// three-letter call.
TEST(RdsCodes, EveryCanadianCallRoundTrips) {
  std::set<uint16_t> seen;
  for (char second : {'F', 'H', 'I', 'J', 'K'})
    for (char third = 'A'; third <= 'Z'; ++third)
      for (char fourth = '@'; fourth <= 'Z'; ++fourth) {  // '@' stands for a three-letter call
        std::string call = {'C', second, third};
        if (fourth != '@') call += fourth;
        const uint16_t pi = CallLettersToPI(call);
        // All Canadian calls fall in 0xC101 to 0xCEC3 and never have a zero low byte.
        ASSERT_GE(pi, 0xC101) << call;
        ASSERT_LE(pi, 0xCEC3) << call;
        ASSERT_NE(pi & 0xFF, 0) << call;
        ASSERT_EQ(PIToCallLetters(pi), call) << std::hex << pi;
        ASSERT_TRUE(seen.insert(pi).second) << call;
      }
}

// VF0 to VF583 convert both ways; the upper bound matches the largest value accepted below.
TEST(RdsCodes, CanadianVfNumbersRoundTrip) {
  for (int n = 0; n <= 583; ++n) {
    const std::string call = "VF" + std::to_string(n);
    const uint16_t pi = CallLettersToPI(call);
    ASSERT_NE(pi, 0) << call;
    ASSERT_EQ(PIToCallLetters(pi), call) << std::hex << pi;
  }
}

TEST(RdsCodes, TableCallsConvertBothWays) {
  const auto table = CallLetterTable();
  // The special table holds 74 entries, and each must convert exactly in both directions.
  ASSERT_EQ(table.size(), 74u);
  for (const auto& e : table) {
    EXPECT_EQ(CallLettersToPI(std::string(e.Letters)), e.PI) << e.Letters;
    EXPECT_EQ(PIToCallLetters(e.PI), e.Letters);
  }
}

TEST(RdsCodes, CallLetterCases) {
  struct ToPI {
    std::string call;
    uint16_t pi;
  };
  // Input is trimmed of whitespace and upper-cased first. Empty, two-letter, unknown-prefix and
  // over-long input gives 0. The VF cases show the numbers running through 0xCEC6 to 0xCEFF,
  // 0xCF01 to 0xCFFF, 0xAC01 to 0xACFF, 0xAFC1 to 0xAFCF, and then 0xAFAC for VF583.
  const ToPI toPI[] = {
      {"KEXP", 0x1CF5}, {"kex", 0x9950}, {" kex\t", 0x9950}, {"KOB", 0x99AB}, {"WRC", 0x99B9},
      {"VOAR", 0xCEC4}, {"VOCM", 0xCEC5},
      {"KAAA", 0xAFA1},  // 0x1000: zero nibble, then zero low byte -> linked form
      {"KAAM", 0xA10C},  // 0x100C: zero nibble only
      {"KAJW", 0xAF11},  // 0x1100: zero low byte only
      {"CFA", 0xC101}, {"CFAA", 0xC102}, {"CKZZ", 0xCEC3},
      {"VF0", 0xCEC6}, {"VF57", 0xCEFF}, {"VF58", 0xCF01}, {"VF312", 0xCFFF}, {"VF313", 0xAC01},
      {"VF567", 0xACFF}, {"VF568", 0xAFC1}, {"VF582", 0xAFCF}, {"VF583", 0xAFAC}, {"VF584", 0xCEC6},
      {"VFXY", 0xCEC6},
      {"", 0}, {"KE", 0}, {"CAB", 0}, {"XYZ", 0}, {"KEXPX", 0}, {"VF12345", 0},
  };
  for (const ToPI& c : toPI) EXPECT_EQ(CallLettersToPI(c.call), c.pi) << "'" << c.call << "'";

  struct ToCall {
    uint16_t pi;
    std::string call;
  };
  // Several PIs give the same call: 0xAFA1, 0xA100 and 0x1000 all read "KAAA". PIs that match no
  // call read "----".
  const ToCall toCall[] = {
      {0x1CF5, "KEXP"}, {0xAFA1, "KAAA"}, {0xA100, "KAAA"}, {0x1000, "KAAA"}, {0x994F, "WZZZ"},
      {0x54A8, "WAAA"}, {0x54A7, "KZZZ"}, {0xCEC4, "VOAR"}, {0xCEC6, "VF0"}, {0xC100, "----"},
      {0xC200, "----"}, {0x0000, "----"}, {0x0FFF, "----"}, {0xD000, "----"}, {0x9961, "----"},
  };
  for (const ToCall& c : toCall) EXPECT_EQ(PIToCallLetters(c.pi), c.call) << std::hex << c.pi;
}

}  // namespace
}  // namespace zk::rds
