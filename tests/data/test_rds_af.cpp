/*
 * Tests for the alternative-frequency code: TAFCollector, which gathers 16-bit code pairs into
 * lists and judges each closed list as method A or B, plus the helpers that split, format and
 * quote such lists. The collector cases feed pairs one by one and compare the method and the
 * merged list, showing how a list is opened by a count code at its head and closed when a later
 * pair begins a new list. AF2Info, AF2Str and AF2StrArray are each checked on a TAFList and on its
 * byte payload, which must give the same result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/rds/rds_af.h"

namespace zk::rds {
namespace {

constexpr auto U = TAFRegion::afrUnknown;
constexpr auto S = TAFRegion::afrSame;
constexpr auto R = TAFRegion::afrRegional;

// Packs two 8-bit codes into one pair, the first in the high byte: pr(226, 10) is 0xE20A.
uint16_t pr(int h, int l) { return static_cast<uint16_t>(h << 8 | l); }

// Turns a list into "freq/region " tokens so that a failed comparison prints readable text;
// regions appear as their integer values.
std::string show(const TAFList& l) {
  std::string s;
  for (const auto& f : l) s += std::to_string(f.Freq) + "/" + std::to_string(static_cast<int>(f.Reg)) + " ";
  return s;
}

TEST(RdsAf, CollectorJudgesAndMergesLists) {
  struct Case {
    const char* name;
    std::vector<uint16_t> pairs;
    TAFMethod method;
    TAFList expected;
  };
  // A list is judged only once the next count-code pair arrives. Method B is chosen when every
  // pair holds the head's tuning frequency: codes in ascending order are same-programme (S) and
  // reversed codes are regional (R). In the third case, (50, 60) gives 50/S and 60/S, and (70, 50)
  // gives 70/R.
  const Case cases[] = {
      {"method A accepted when the list repeats",
       {pr(226, 10), pr(20, 205), pr(226, 10)}, TAFMethod::afmA, {{10, U}, {20, U}}},
      {"an open list is not judged yet", {pr(226, 10), pr(20, 205)}, TAFMethod::afmUnknown, {}},
      {"method B: tuning frequency first, then same and regional",
       {pr(228, 50), pr(50, 60), pr(70, 50), pr(228, 50)}, TAFMethod::afmB, {{50, S}, {60, S}, {70, R}}},
      {"method B list for another tuning frequency replaces the stored one",
       {pr(227, 50), pr(50, 60), pr(227, 80), pr(80, 90), pr(227, 50)}, TAFMethod::afmB, {{80, S}, {90, S}}},
      {"method B list for the same tuning frequency merges",
       {pr(227, 50), pr(50, 60), pr(227, 50), pr(50, 70), pr(227, 50), pr(50, 60), pr(227, 50)},
       TAFMethod::afmB, {{50, S}, {60, S}, {70, S}}},
      {"the reversed pair of the same two codes is a regional variant",
       {pr(227, 50), pr(50, 60), pr(227, 50), pr(60, 50), pr(227, 50)}, TAFMethod::afmB,
       {{50, S}, {60, S}, {60, R}}},
      {"method A list with the same head merges",
       {pr(227, 10), pr(20, 30), pr(227, 10), pr(40, 205), pr(227, 10)}, TAFMethod::afmA,
       {{10, U}, {20, U}, {30, U}, {40, U}}},
      {"method A list with another head replaces",
       {pr(227, 10), pr(20, 30), pr(227, 11), pr(21, 31), pr(227, 0)}, TAFMethod::afmA,
       {{11, U}, {21, U}, {31, U}}},
      {"method A replaces method B",
       {pr(227, 50), pr(50, 60), pr(227, 10), pr(20, 30), pr(225, 1)}, TAFMethod::afmA,
       {{10, U}, {20, U}, {30, U}}},
      {"a single pair is never method B",
       {pr(225, 12), pr(225, 12)}, TAFMethod::afmA, {{12, U}}},
      {"duplicate pairs in a list are ignored",
       {pr(227, 10), pr(20, 30), pr(20, 30), pr(227, 10)}, TAFMethod::afmA, {{10, U}, {20, U}, {30, U}}},
      {"a list without a count code at its head is dropped",
       {pr(10, 20), pr(30, 40), pr(226, 1)}, TAFMethod::afmUnknown, {}},
      {"a list of more than 13 pairs is dropped",
       {pr(249, 1), pr(2, 3), pr(4, 5), pr(6, 7), pr(8, 9), pr(10, 11), pr(12, 13), pr(14, 15), pr(16, 17),
        pr(18, 19), pr(20, 21), pr(22, 23), pr(24, 25), pr(26, 27), pr(225, 1)},
       TAFMethod::afmUnknown, {}},
      {"a list of 13 pairs is kept",
       {pr(249, 1), pr(2, 3), pr(4, 5), pr(6, 7), pr(8, 9), pr(10, 11), pr(12, 13), pr(14, 15), pr(16, 17),
        pr(18, 19), pr(20, 21), pr(22, 23), pr(24, 25), pr(225, 1)},
       TAFMethod::afmA,
       {{1, U}, {2, U}, {3, U}, {4, U}, {5, U}, {6, U}, {7, U}, {8, U}, {9, U}, {10, U}, {11, U}, {12, U},
        {13, U}, {14, U}, {15, U}, {16, U}, {17, U}, {18, U}, {19, U}, {20, U}, {21, U}, {22, U}, {23, U},
        {24, U}, {25, U}}},
      {"an LF/MF frequency is not taken for a VHF one",
       {pr(227, 10), pr(250, 30), pr(227, 10)}, TAFMethod::afmA, {{10, U}}},
      {"an LF/MF marker at the end of a pair hides the next pair's first code",
       {pr(228, 10), pr(20, 250), pr(30, 40), pr(228, 10)}, TAFMethod::afmA, {{10, U}, {20, U}, {40, U}}},
      {"method B ignores filler and LF/MF pairs",
       {pr(228, 50), pr(50, 60), pr(250, 50), pr(228, 50)}, TAFMethod::afmB, {{50, S}, {60, S}}},
      {"a filler tuning frequency is not method B",
       {pr(226, 205), pr(205, 40), pr(226, 205)}, TAFMethod::afmA, {{40, U}}},
  };
  // Each case starts from a fresh collector, so no state carries over from one case to the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TAFCollector afc;
    for (uint16_t p : c.pairs) afc.AddPair(p);
    EXPECT_EQ(afc.Method(), c.method);
    EXPECT_EQ(show(afc.GetAFS()), show(c.expected));
  }
}

TEST(RdsAf, ClearForgetsMethodAndLists) {
  TAFCollector afc;
  for (uint16_t p : {pr(226, 10), pr(20, 205), pr(226, 10)}) afc.AddPair(p);
  ASSERT_EQ(afc.Method(), TAFMethod::afmA);
  afc.Clear();
  EXPECT_EQ(afc.Method(), TAFMethod::afmUnknown);
  EXPECT_TRUE(afc.GetAFS().empty());
  // Clear also drops the open list, so this single count-code pair only opens a new list and
  // leaves the output empty.
  afc.AddPair(pr(226, 11));  // the pair collected before Clear is gone too
  EXPECT_TRUE(afc.GetAFS().empty());
}

TEST(RdsAf, InfoSplitsTuningFrequencyFromAlternatives) {
  TAFListInfo info;
  // In method B the first entry becomes Tune and the rest become AFS. The zero code is dropped.
  AF2Info(TAFList{{50, S}, {60, S}, {0, S}, {70, R}}, info);
  EXPECT_EQ(info.Method, TAFMethod::afmB);
  EXPECT_EQ(info.Tune, (TAFreq{50, S}));
  EXPECT_EQ(show(info.AFS), show({{60, S}, {70, R}}));

  // Without a leading tuning frequency the list is method A, Tune.Freq stays 0, and the filler
  // code 205 is removed.
  AF2Info(TAFList{{10, U}, {205, U}, {20, U}}, info);
  EXPECT_EQ(info.Method, TAFMethod::afmA);
  EXPECT_EQ(info.Tune.Freq, 0);
  EXPECT_EQ(show(info.AFS), show({{10, U}, {20, U}}));

  AF2Info(TAFList{}, info);
  EXPECT_EQ(info.Method, TAFMethod::afmUnknown);
  EXPECT_TRUE(info.AFS.empty());

  // The payload is read as (frequency, region) byte pairs, with region 1 meaning same and 2
  // meaning regional, which is why 60 comes out as R.
  const std::vector<uint8_t> payload = {50, 1, 60, 2, 99};  // odd trailing byte ignored
  AF2Info(std::span<const uint8_t>(payload), info);
  EXPECT_EQ(info.Tune, (TAFreq{50, S}));
  EXPECT_EQ(show(info.AFS), show({{60, R}}));
}

TEST(RdsAf, TextsFollowTheNotationAndQuoting) {
  const NumberLocale dot{"."}, comma{","};
  // List a holds 87.6 and 107.9 plus filler code 205. The count in the text ("2A") covers real
  // frequencies only.
  const TAFList a = {{1, U}, {204, U}, {205, U}};
  const TAFList b = {{50, S}, {60, S}, {70, R}};
  const std::string fmt = "%s%s: %s";
  struct Case {
    const char* name;
    TAFList list;
    const NumberLocale* locale;
    const std::string* format;
    std::string expected;
  };
  // A null format gives the default layout. With "%s%s: %s" the count, the method letter and the
  // joined list fill the three slots, so an empty list gives ": No AFs".
  const Case cases[] = {
      {"empty", {}, &dot, nullptr, "No AFs"},
      {"empty with a format", {}, &dot, &fmt, ": No AFs"},
      {"method A", a, &dot, nullptr, "2A, 87.6,107.9"},
      {"method A, comma notation quotes every frequency", a, &comma, nullptr, "2A, \"87,6\",\"107,9\""},
      {"method B counts the alternatives only", b, &dot, nullptr,
       "2B, \"Tune: 92.5\",\"93.5 same\",\"94.5 reg\""},
      {"method B with a format", b, &comma, &fmt, "2B: \"Tune: 92,5\",\"93,5 same\",\"94,5 reg\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AF2Str(c.list, *c.locale, c.format), c.expected);
    // Each case is checked again through the payload form, which must produce the same text.
    const std::vector<uint8_t> payload = AFListToPayload(c.list);
    EXPECT_EQ(AF2Str(std::span<const uint8_t>(payload), *c.locale, c.format), c.expected);
  }
  // For method B each entry is labelled as tune, same or regional; for method A only the numbers
  // appear.
  EXPECT_EQ(AF2StrArray(b, comma), (std::vector<std::string>{"Tune: 92,5", "93,5 same", "94,5 reg"}));
  EXPECT_EQ(AF2StrArray(a, dot), (std::vector<std::string>{"87.6", "107.9"}));
}

TEST(RdsAf, CodeToText) {
  const NumberLocale dot{"."}, comma{","};
  // Code 0 gives empty text, 205 gives "Filler", and the other codes shown map to 87.5 MHz plus a
  // tenth per code: 1 is 87.6 and 204 is 107.9.
  EXPECT_EQ(AFCodeToText(0, dot), "");
  EXPECT_EQ(AFCodeToText(1, dot), "87.6");
  EXPECT_EQ(AFCodeToText(1, comma), "87,6");
  EXPECT_EQ(AFCodeToText(204, dot), "107.9");
  EXPECT_EQ(AFCodeToText(205, dot), "Filler");
  EXPECT_EQ(AFCodeToText(250, dot), "112.5");
}

TEST(RdsAf, DelimitedTextQuotesOnlyWhatNeedsIt) {
  // A field is quoted when it holds a space, a quote, the delimiter or a control character. Inner
  // quotes are doubled, and an empty field stays bare.
  EXPECT_EQ(DelimitedText({"plain", "a b", "x\"y", "1,5", "tab\t", ""}),
            "plain,\"a b\",\"x\"\"y\",\"1,5\",\"tab\t\",");
  // DEL is a control character too; with another delimiter a comma is plain.
  EXPECT_EQ(DelimitedText({"a\x7F", "1,5", "x;y"}, ';'), "\"a\x7F\";1,5;\"x;y\"");
  // FormatS fills each %s in turn, turns %% into %, leaves %d as it is, and fills a %s that has no
  // argument with nothing.
  EXPECT_EQ(FormatS("%s-%s %% %d %s", {"a", "b"}), "a-b % %d ");
}

}  // namespace
}  // namespace zk::rds
