#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/cp1252.h"
#include "data/changes/data_collector.h"
#include "data/rds/rds_change_ids.h"
#include "data/rds/rds_collector.h"
#include "data/rds/rds_text.h"

namespace zk::rds {
namespace {

constexpr int kDone = 4109;

struct Publications {
  ManualClock clock;
  TCustomDataCollector collector{clock, [] { return 0.0; }};
};

// Feeds one pass of an 8-character name, two characters per segment, in the
// given segment order; returns how many completions were published.
int sendPass(TRDSString& r, const std::string& name, const std::vector<int>& order, Publications& pub) {
  int published = 0;
  for (int s : order)
    for (int k = 0; k < 2; ++k) {
      const auto p = static_cast<uint8_t>(2 * s + k);
      published += AddChar(r, static_cast<uint8_t>(name[p]), p, 0, kDone, pub.collector);
    }
  return published;
}

TEST(RdsText, NameCompletesOnEveryInOrderPassFromPositionZero) {
  struct Case {
    const char* name;
    std::vector<int> order;
    std::vector<std::string> passes;
    std::vector<int> publishedAfterPass;  // 1-based pass numbers
  };
  const std::vector<int> inOrder = {0, 1, 2, 3};
  const Case cases[] = {
      {"steady name", inOrder, {"RADIO 1 ", "RADIO 1 ", "RADIO 1 ", "RADIO 1 ", "RADIO 1 "}, {1}},
      {"name changes on the third pass", inOrder, {"RADIO 1 ", "RADIO 1 ", "NEWS    ", "NEWS    "}, {1, 3}},
      {"a new name on the next pass", inOrder, {"OLD NAME", "NEW NAME"}, {1, 2}},
      {"a pass begun again at segment 0", {0, 1, 0, 1, 2, 3}, {"RADIO 1 ", "RADIO 1 "}, {1}},
      {"segments out of order", {0, 1, 3, 2}, {"RADIO 1 ", "RADIO 1 ", "RADIO 1 ", "RADIO 1 "}, {}},
      {"a segment missing", {0, 1, 3}, {"RADIO 1 ", "RADIO 1 ", "RADIO 1 ", "RADIO 1 "}, {}},
      {"segment 0 missing", {1, 2, 3}, {"RADIO 1 ", "RADIO 1 ", "RADIO 1 "}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Publications pub;
    TRDSString r;
    InitRDSString(r, 8, 2);
    std::vector<int> got;
    for (size_t i = 0; i < c.passes.size(); ++i) {
      const int n = sendPass(r, c.passes[i], c.order, pub);
      ASSERT_LE(n, 1);
      if (n) got.push_back(static_cast<int>(i + 1));
    }
    EXPECT_EQ(got, c.publishedAfterPass);
    ASSERT_EQ(pub.collector.GetChangeCount(), static_cast<int>(got.size()));
    if (!got.empty()) {
      const DataChangePtr last = pub.collector.GetChange(pub.collector.GetChangeCount() - 1);
      EXPECT_EQ(last->GetID(), kDone);
      ASSERT_EQ(last->GetDataSize(), 133);
      EXPECT_EQ(Text2Str(last->Bytes()), c.passes[static_cast<size_t>(got.back() - 1)]);
    }
  }
}

TEST(RdsText, SteadyNameReachesCompletionAgainWithoutRepublishing) {
  Publications pub;
  TRDSString r;
  InitRDSString(r, 8, 2);
  const std::vector<int> inOrder = {0, 1, 2, 3};
  for (int pass = 1; pass <= 4; ++pass) {
    sendPass(r, "RADIO 1 ", inOrder, pub);
    EXPECT_EQ(r.ContinuityCounter, 8) << "pass " << pass;
  }
  EXPECT_EQ(pub.collector.GetChangeCount(), 1);
  EXPECT_EQ(r.InsertPosition, 7);
  EXPECT_EQ(std::memcmp(r.StrCopy, "RADIO 1 ", 8), 0);
}

TEST(RdsText, EndMarkBlanksTheRestAndStopsTheText) {
  Publications pub;
  TRDSString r;
  InitRDSString(r, 64, 4);
  const std::string text = "Hello RDS!";
  for (uint8_t p = 0; p < text.size(); ++p) AddChar(r, static_cast<uint8_t>(text[p]), p, 2, 4117, pub.collector);
  AddChar(r, 0x0D, 10, 2, 4117, pub.collector);
  for (int p = 11; p < 64; ++p) ASSERT_EQ(r.Str[p], 0x20) << p;
  EXPECT_EQ(r.CCT, 2);
  EXPECT_EQ(Text2Str(r), text);
}

// A station sends its RadioText up to the end mark (and the segment's last
// characters after it); a pass from position 0 that reaches the mark in
// order completes the text, as one that fills the record does.
TEST(RdsText, RadioTextCompletesAtItsEndMark) {
  // The segments of one pass, four characters each, as a station sends
  // them: the text, the end mark, blanks up to the segment's end.
  auto segmentsOf = [](const std::string& t) {
    std::string s = t + "\r";
    s.resize((s.size() + 3) / 4 * 4, ' ');
    return s;
  };
  const std::string first = "The Test Tones - Sine of the Times", second = "Stereo Decoder - Left and Right";
  struct Case {
    const char* name;
    std::vector<std::string> passes;
    std::vector<int> skippedSegments;  // of every pass
    std::vector<int> publishedAfterPass;
  };
  const Case cases[] = {
      {"steady text", {first, first, first}, {}, {1}},
      {"a new text on its first pass", {first, first, second, second}, {}, {1, 3}},
      {"a segment before the mark missing", {first, first}, {2}, {}},
      {"segment 0 missing", {first, first}, {0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Publications pub;
    TRDSString r;
    InitRDSString(r, 64, 4);
    std::vector<int> got;
    for (size_t i = 0; i < c.passes.size(); ++i) {
      const std::string segs = segmentsOf(c.passes[i]);
      int published = 0;
      for (size_t seg = 0; seg < segs.size() / 4; ++seg) {
        if (std::find(c.skippedSegments.begin(), c.skippedSegments.end(), int(seg)) != c.skippedSegments.end())
          continue;
        for (size_t k = 0; k < 4; ++k)
          published += AddChar(r, static_cast<uint8_t>(segs[4 * seg + k]), static_cast<uint8_t>(4 * seg + k), 0,
                               4117, pub.collector);
      }
      ASSERT_LE(published, 1);
      if (published) got.push_back(static_cast<int>(i + 1));
    }
    EXPECT_EQ(got, c.publishedAfterPass);
    ASSERT_EQ(pub.collector.GetChangeCount(), static_cast<int>(got.size()));
    if (!got.empty()) {
      const DataChangePtr last = pub.collector.GetChange(pub.collector.GetChangeCount() - 1);
      EXPECT_EQ(Text2Str(last->Bytes()), c.passes[static_cast<size_t>(got.back() - 1)]);
    }
  }
}

// A RadioText as a station sends it: the text, the end mark, blanks up to
// the end of its last segment of four.
std::string radioTextSegments(const std::string& t) {
  std::string s = t + "\r";
  s.resize((s.size() + 3) / 4 * 4, ' ');
  return s;
}

// Feeds RadioText groups (2A) to a collector and keeps every text the views
// are handed: the state after each segment and the complete texts.
class RadioTextOnAir {
 public:
  // Segments `from` to `to` (inclusive, -1: the last) of one pass; `bLevel`
  // is the error level of every block B of the pass.
  void pass(int ab, const std::string& text, int from = 0, int to = -1, uint8_t level = 0, uint8_t bLevel = 0) {
    const std::string segs = radioTextSegments(text);
    const int last = to < 0 ? static_cast<int>(segs.size() / 4) - 1 : to;
    for (int s = from; s <= last; ++s) segment(ab, segs.substr(static_cast<size_t>(4 * s), 4), s, level, bLevel);
  }
  // One group; `level` is the error level of blocks C and D, `bLevel` that
  // of block B, which carries the flag and the segment.
  void segment(int ab, const std::string& four, int s, uint8_t level = 0, uint8_t bLevel = 0) {
    RDSGroupInput g;
    g.Blocks[0] = 0xD312;
    g.Blocks[1] = static_cast<uint16_t>(2 << 12 | 1 << 10 | 10 << 5 | (ab & 1) << 4 | (s & 0xF));
    g.Blocks[2] = static_cast<uint16_t>(static_cast<uint8_t>(four[0]) << 8 | static_cast<uint8_t>(four[1]));
    g.Blocks[3] = static_cast<uint16_t>(static_cast<uint8_t>(four[2]) << 8 | static_cast<uint8_t>(four[3]));
    g.Levels[1] = bLevel;
    g.Levels[2] = g.Levels[3] = level;
    const auto bytes = g.Bytes();
    c.AddData(bytes.data(), static_cast<int>(bytes.size()), 46000.0, kRDSInputGroup);
    for (int i = 0; i < c.GetChangeCount(); ++i) {
      const DataChangePtr ch = c.GetChange(i);
      const int id = ch->GetID();
      if (id == rcRTA || id == rcRTB || id == rcRTAComplete || id == rcRTBComplete)
        shown.push_back({id, Text2Str(ch->Bytes())});
      if (id == rcRTAB) ++flagChanges;
    }
    c.ClearChanges();
  }

  struct Shown {
    int id;
    std::string text;
  };
  ManualClock clock;
  TRDSDataCollector c{clock, [] { return 46000.0; }};
  std::vector<Shown> shown;
  int flagChanges = 0;  // 4116 published
};

// Whether a shown text could have come from `sent` alone: every character
// it shows is the one `sent` has there (a blank stands for one not received).
bool partOf(const std::string& shown, const std::string& sent) {
  const std::string full = radioTextSegments(sent);
  for (size_t i = 0; i < shown.size(); ++i) {
    const char want = i < sent.size() ? full[i] : ' ';
    if (shown[i] != ' ' && shown[i] != want) return false;
  }
  return true;
}

// The RadioText of a station that changes its text: whatever the station
// does with its A/B flag, no view is handed characters of two texts at once
// (the mixes users saw were the tail of an earlier text behind the new one).
TEST(RdsRadioText, ViewsNeverShowTwoTextsMixed) {
  const std::string sine = "The Test Tones - Sine of the Times", stereo = "Stereo Decoder - Left and Right",
                    ada = "Ada and the Bits - Checkword", hertz = "Pilot Tone at 19 kHz - Hz by Hz",
                    longer = "The Tuner Band - Channel Spacing and Adjacent Carriers";
  struct Step {
    int ab;
    const std::string* text;
    int from = 0, to = -1;
    uint8_t bLevel = 0;  // of every block B of the step
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string rtA, rtB;  // what the collector holds at the end
  };
  const Case cases[] = {
      // A receiver clears the text when the flag switches: the earlier text
      // of flag A must not show behind the new one.
      {"new texts switch the flag",
       {{0, &sine}, {0, &sine}, {1, &hertz}, {1, &hertz}, {0, &stereo}, {0, &stereo}, {1, &ada}, {1, &ada}},
       stereo,
       ada},
      {"the flag switches in the middle of a pass",
       {{0, &longer}, {0, &longer}, {0, &sine, 0, 3}, {1, &ada, 4}, {1, &ada}, {0, &stereo, 2}, {0, &stereo}},
       stereo,
       ada},
      // Stations that keep their flag: a new text that begins at segment 0,
      // a longer one after a shorter one, one that takes over mid-pass.
      {"a new text on the same flag", {{0, &sine}, {0, &sine}, {0, &stereo}, {0, &stereo}}, stereo, ""},
      {"a longer text on the same flag", {{0, &ada}, {0, &ada}, {0, &longer}, {0, &longer}}, longer, ""},
      {"a new text from the middle of a pass on the same flag",
       {{0, &sine}, {0, &sine}, {0, &sine, 0, 3}, {0, &stereo, 4}, {0, &stereo}, {0, &stereo}},
       stereo,
       ""},
      // Weak reception, where block B needs correcting: the switches are
      // read from corrected blocks.
      {"the flag switches in corrected blocks B",
       {{0, &sine}, {1, &hertz, 0, -1, 1}, {0, &stereo, 0, 4, 1}, {0, &stereo, 5, -1, 1}, {1, &ada, 3, -1, 2}, {1, &ada}},
       stereo,
       ada},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RadioTextOnAir air;
    std::vector<std::string> sent;
    for (const Step& s : c.steps) {
      air.pass(s.ab, *s.text, s.from, s.to, 0, s.bLevel);
      sent.push_back(*s.text);
    }
    ASSERT_FALSE(air.shown.empty());
    for (const auto& change : air.shown) {
      const std::string& text = change.text;
      EXPECT_TRUE(
          std::any_of(sent.begin(), sent.end(), [&](const std::string& t) { return partOf(text, t); }))
          << "change " << change.id << " shows \"" << text << "\"";
    }
    EXPECT_EQ(air.c.RTA(), c.rtA);
    EXPECT_EQ(air.c.RTB(), c.rtB);
  }
}

// A complete text is one that went out whole: a text that took over in the
// middle of a pass is complete only after a pass of its own, and a switch of
// the flag starts the new text empty.
TEST(RdsRadioText, CompleteTextsAreTextsTheStationSent) {
  const std::string sine = "The Test Tones - Sine of the Times", stereo = "Stereo Decoder - Left and Right",
                    hertz = "Pilot Tone at 19 kHz - Hz by Hz";
  RadioTextOnAir air;
  air.pass(1, hertz);
  air.pass(0, sine);
  air.pass(0, sine, 0, 4);
  air.pass(0, stereo, 5);
  std::vector<std::string> complete;
  for (const auto& [id, text] : air.shown)
    if (id == rcRTAComplete) complete.push_back(text);
  EXPECT_EQ(complete, std::vector<std::string>{sine});
  air.pass(0, stereo);
  complete.clear();
  for (const auto& [id, text] : air.shown)
    if (id == rcRTAComplete) complete.push_back(text);
  EXPECT_EQ(complete, (std::vector<std::string>{sine, stereo}));

  air.shown.clear();
  air.segment(1, "Ada ", 0);
  ASSERT_FALSE(air.shown.empty());
  EXPECT_EQ(air.shown.back().id, rcRTB);
  EXPECT_EQ(air.shown.back().text, "Ada " + std::string(60, ' '));
  EXPECT_EQ(air.c.RTA(), stereo);  // what flag A holds was sent together
}

// A character that came in a corrected block may be wrong: it does not make
// the decoder throw away what it holds, and the next clean pass mends it.
TEST(RdsRadioText, ACorrectedBlockDoesNotThrowTheTextAway) {
  const std::string sine = "The Test Tones - Sine of the Times";
  RadioTextOnAir air;
  air.pass(0, sine);
  air.pass(0, sine);
  air.segment(0, "Txst", 1, 1);  // "Test" with one character corrected wrongly
  EXPECT_EQ(air.shown.back().text, "The Txst Tones - Sine of the Times");
  air.pass(0, sine);
  EXPECT_EQ(air.shown.back().text, sine);
  EXPECT_EQ(air.c.RTA(), sine);
}

// Block B carries the A/B flag. One that was corrected wrongly shows the
// other flag for a group, and the station's next groups show its own flag
// again: neither flip is a new text, and the texts the station sent whole
// stay whole, on both flags.
TEST(RdsRadioText, AFlagFromAMiscorrectedBlockBKeepsTheTexts) {
  const std::string sine = "The Test Tones - Sine of the Times", hertz = "Pilot Tone at 19 kHz - Hz by Hz";
  const std::string sineSegs = radioTextSegments(sine);
  const int segments = static_cast<int>(sineSegs.size() / 4);
  struct Case {
    const char* name;
    std::vector<int> miscorrected;  // segments of a pass of `sine` whose block B shows flag B
    uint8_t cdLevel;                // error level of blocks C and D of those groups
  };
  const Case cases[] = {
      {"one group", {3}, 0},
      {"two groups of a pass", {2, 6}, 0},
      {"the last segment, its characters corrected too", {segments - 1}, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RadioTextOnAir air;
    air.pass(1, hertz);
    air.pass(0, sine);
    ASSERT_EQ(air.c.RTA(), sine);
    ASSERT_EQ(air.c.RTB(), hertz);
    const int flagChanges = air.flagChanges;
    for (int s = 0; s < segments; ++s) {
      const bool wrong = std::find(k.miscorrected.begin(), k.miscorrected.end(), s) != k.miscorrected.end();
      air.segment(wrong ? 1 : 0, sineSegs.substr(static_cast<size_t>(4 * s), 4), s, wrong ? k.cdLevel : 0,
                  wrong ? 1 : 0);
      EXPECT_EQ(air.c.RTA(), sine) << "after segment " << s;
      EXPECT_EQ(air.c.RTB(), hertz) << "after segment " << s;
    }
    EXPECT_EQ(air.flagChanges, flagChanges);
    EXPECT_EQ(air.c.RTAB(), 0);
  }
}

// A real switch of the flag whose first groups come in corrected blocks B:
// the new text is taken with the group that confirms the flag, and nothing
// of it is lost, so it is whole at the end of its first pass; the other
// flag's text stays.
TEST(RdsRadioText, ASwitchReadFromCorrectedBlocksBIsTakenPromptly) {
  const std::string sine = "The Test Tones - Sine of the Times", hertz = "Pilot Tone at 19 kHz - Hz by Hz";
  const std::string hertzSegs = radioTextSegments(hertz);
  const int segments = static_cast<int>(hertzSegs.size() / 4);
  struct Case {
    const char* name;
    int from;                 // the segment the new text starts at
    std::vector<uint8_t> bLevels;  // of the new text's first groups; the others clean
  };
  const Case cases[] = {
      {"the first group corrected", 0, {1}},
      {"every block B corrected", 0, std::vector<uint8_t>(static_cast<size_t>(segments), 2)},
      {"from the middle of a pass, the first group corrected", 4, {1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RadioTextOnAir air;
    air.pass(0, sine);
    const int flagChanges = air.flagChanges;
    air.shown.clear();
    // One pass of the new text from its first segment on, wrapping round.
    for (int i = 0; i < segments; ++i) {
      const int s = (k.from + i) % segments;
      const uint8_t bLevel = static_cast<size_t>(i) < k.bLevels.size() ? k.bLevels[static_cast<size_t>(i)] : 0;
      air.segment(1, hertzSegs.substr(static_cast<size_t>(4 * s), 4), s, 0, bLevel);
      if (i >= 1) {
        EXPECT_EQ(air.c.RTAB(), 1) << "after group " << i;
      }
    }
    EXPECT_EQ(air.flagChanges, flagChanges + 1);
    std::vector<std::string> complete;
    for (const auto& change : air.shown) {
      EXPECT_TRUE(partOf(change.text, hertz)) << "change " << change.id << " shows \"" << change.text << "\"";
      if (change.id == rcRTBComplete) complete.push_back(change.text);
    }
    // A pass from segment 0 is whole at its end.
    if (k.from == 0) {
      EXPECT_EQ(complete, std::vector<std::string>{hertz});
    }
    // Every segment of the pass came through, the first one too.
    EXPECT_EQ(air.c.RTB(), hertz);
    EXPECT_EQ(air.c.RTA(), sine);
  }
}

TEST(RdsText, ATextNeverReceivedIsEmpty) {
  Publications pub;
  TRDSString r;
  InitRDSString(r, 64, 4);
  EXPECT_EQ(Text2Str(r), std::string(64, ' '));  // what a view shows for it
  EXPECT_FALSE(AnyReceived(r));
  EXPECT_EQ(ReceivedText(r), "");
  AddChar(r, 'H', 0, 0, 4117, pub.collector);
  EXPECT_TRUE(AnyReceived(r));
  EXPECT_EQ(ReceivedText(r), "H" + std::string(63, ' '));
}

// What the logs take as the station's name: the last one received whole.
// A station that changes its PS shows a mix of both names while the new
// one comes in; the whole name stays the old one until the new is whole,
// and a clear forgets it.
TEST(RdsText, TheWholePSIsTheLastNameReceivedWhole) {
  ManualClock clock;
  TRDSDataCollector c{clock, [] { return 46000.0; }};
  auto segment = [&](const std::string& name, int s) {
    RDSGroupInput g;
    g.Blocks[0] = 0xD312;
    g.Blocks[1] = static_cast<uint16_t>(1 << 10 | 10 << 5 | (s & 3));
    g.Blocks[2] = 0xE0CD;
    g.Blocks[3] = static_cast<uint16_t>(static_cast<uint8_t>(name[size_t(2 * s)]) << 8 |
                                        static_cast<uint8_t>(name[size_t(2 * s + 1)]));
    const auto bytes = g.Bytes();
    c.AddData(bytes.data(), static_cast<int>(bytes.size()), 46000.0, kRDSInputGroup);
    c.ClearChanges();
  };
  const std::string test = "ZK TEST ", mark = "ZK MARK ";
  const std::string whole[4] = {"", "", "", test};
  for (int s = 0; s < 4; ++s) {
    segment(test, s);
    EXPECT_EQ(c.WholePS(), whole[s]) << "segment " << s;
  }
  EXPECT_EQ(c.PS(), test);
  segment(mark, 0);
  segment(mark, 1);
  EXPECT_EQ(c.PS(), "ZK MEST ");  // the mix a view shows for a moment
  EXPECT_EQ(c.WholePS(), test);
  segment(mark, 2);
  segment(mark, 3);
  EXPECT_EQ(c.WholePS(), mark);
  c.Clear();
  EXPECT_EQ(c.WholePS(), "");
}

TEST(RdsText, DifferencesAfterTheEndMarkAreNoChange) {
  Publications pub;
  TRDSString r;
  InitRDSString(r, 8, 2);
  const std::vector<int> inOrder = {0, 1, 2, 3};
  // "ABC" + end mark, then characters behind it that differ between passes.
  std::string first = "ABC\rWXYZ", second = "ABC\rQRST";
  EXPECT_EQ(sendPass(r, first, inOrder, pub), 1);
  EXPECT_EQ(sendPass(r, first, inOrder, pub), 0);
  EXPECT_EQ(sendPass(r, second, inOrder, pub), 0);
  EXPECT_EQ(sendPass(r, second, inOrder, pub), 0);
  EXPECT_EQ(Text2Str(r), "ABC");
}

TEST(RdsText, PositionsBeyondTheRecordAreIgnored) {
  Publications pub;
  TRDSString r;
  InitRDSString(r, 64, 4);
  TRDSString before = r;
  EXPECT_FALSE(AddChar(r, 'x', 64, 0, 1, pub.collector));
  EXPECT_FALSE(AddChar(r, 'x', 255, 0, 1, pub.collector));
  EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
}

TEST(RdsText, ControlAndLowCodesConvert) {
  struct Case {
    std::vector<uint8_t> codes;
    std::string expected;
  };
  const Case cases[] = {
      {{0xFF, 0xFF, 0xFF}, "   "},
      {{'A', 0x0B, 'B'}, "A B"},
      {{'A', 0x1F, 'B'}, "A-B"},
      {{'A', 0x0A, 'B'}, "A\nB"},
      {{'$', '~', '#'}, "$~#"},
      {{'A', 0x0D, 'B'}, "A"},
  };
  for (int table = 0; table <= 3; ++table)
    for (const Case& c : cases) {
      TRDSString r;
      InitRDSString(r, static_cast<uint8_t>(c.codes.size()), 2);
      std::memcpy(r.Str, c.codes.data(), c.codes.size());
      r.CCT = static_cast<uint8_t>(table);
      EXPECT_EQ(Text2Str(r), c.expected) << "table " << table;
    }
  TRDSString blank;
  InitRDSString(blank, 8, 2);
  EXPECT_EQ(Text2Str(blank), std::string(8, ' '));
  EXPECT_EQ(Text2Str(static_cast<const TRDSString*>(nullptr)), "");
  EXPECT_EQ(Text2Str(std::span<const uint8_t>()), "");
}

// The upper halves of the three code tables, row by row from 0x80.
const char* const kTableG0[] = {
    "00E1 00E0 00E9 00E8 00ED 00EC 00F3 00F2 00FA 00F9 00D1 00C7 015E 00DF 0130 0131",
    "00E2 00E4 00EA 00EB 00EE 00EF 00F4 00F6 00FB 00FC 00F1 00E7 015F 011F 0131 0133",
    "00AA 03B1 00A9 2030 011E 011B 0148 0151 03C0 20AC 00A3 0024 2190 2191 2192 2193",
    "00BA 00B9 00B2 00B3 00B1 0130 0144 0171 00B5 00BF 00F7 00B0 00BC 00BD 00BE 00A7",
    "00C1 00C0 00C9 00C8 00CD 00CC 00D3 00D2 00DA 00D9 0158 010C 0160 017D 0110 013F",
    "00C2 00C4 00CA 00CB 00CE 00CF 00D4 00D6 00DB 00DC 0159 010D 0161 017E 0111 0140",
    "00C3 00C5 00C6 0152 0177 00DD 00D5 00D8 00DE 014A 0154 0106 015A 0179 0166 00F0",
    "00E3 00E5 00E6 0153 0175 00FD 00F5 00F8 00FE 014B 0155 0107 015B 017A 0167",
};
const char* const kTableG1[] = {
    kTableG0[0],
    kTableG0[1],
    "00AA 0140 00A9 2030 0103 011B 0148 0151 0165 20AC 00A3 0024 2190 2191 2192 2193",
    "00BA 00B9 00B2 00B3 00B1 0130 0144 0171 0163 00BF 00F7 00B0 00BC 00BD 00BE 00A7",
    "0404 042F 0411 0427 0414 042D 0424 0403 042A 0418 0416 040C 041B 045B 0452 042B",
    "00FD 0409 010F 0428 0426 042E 0429 040A 040F 0419 0417 010D 0161 017E 0111 0107",
    "041F 03B1 03B2 03C8 03B4 03B5 03C6 03B3 03B7 03B9 03A3 03C7 03BB 03BC 03BD 03C9",
    "03C0 03A9 03C1 03C3 03C4 03BE 0398 0393 039E 03C5 03B6 03C2 039B 03A8 0394",
};
const char* const kTableG2[] = {
    "068A 068C 0697 068F 0694 0631 0632 062F 0630 0631 0630 0633 0634 0635 0636 0637",
    "0638 0639 063A 06CF 06CA 06A9 0644 0645 0630 060F 0648 068D 2190 2191 2192 2193",
    "05D0 05D1 05D2 05D3 05D4 05D5 05D6 05D7 05D8 05D9 05DA 05DB 05DC 05DE 05E1 05E0",
    "05DF 05DD 05E2 05E4 05E3 05E6 05E5 05E7 05E8 05E9 05EA 00B0 00BC 00BD 00BE 00A7",
    kTableG1[4],
    kTableG1[5],
    kTableG1[6],
    kTableG1[7],
};

std::vector<char32_t> parseRows(const char* const (&rows)[8]) {
  std::vector<char32_t> out;
  for (const char* row : rows) {
    std::istringstream in(row);
    std::string hex;
    while (in >> hex) out.push_back(static_cast<char32_t>(std::stoul(hex, nullptr, 16)));
  }
  return out;
}

std::string utf8(char32_t cp) {
  std::string s;
  AppendUtf8(s, cp);
  return s;
}

TEST(RdsText, UpperCodesFollowTheSelectedTable) {
  const std::vector<char32_t> g0 = parseRows(kTableG0), g1 = parseRows(kTableG1), g2 = parseRows(kTableG2);
  ASSERT_EQ(g0.size(), 127u);
  ASSERT_EQ(g1.size(), 127u);
  ASSERT_EQ(g2.size(), 127u);
  // Code table byte -> expected table: 0 and 1 (and anything unknown) use the first.
  const std::map<int, const std::vector<char32_t>*> byTable = {
      {0, &g0}, {1, &g0}, {2, &g1}, {3, &g2}, {255, &g0}};
  for (const auto& [table, expected] : byTable)
    for (int code = 0x80; code <= 0xFE; ++code) {
      TRDSString r;
      InitRDSString(r, 1, 2);
      r.Str[0] = static_cast<uint8_t>(code);
      r.CCT = static_cast<uint8_t>(table);
      const char32_t want = (*expected)[static_cast<size_t>(code - 0x80)];
      ASSERT_EQ(Text2Str(r), utf8(want)) << "table " << table << " code " << std::hex << code;
      ASSERT_EQ(RDSCharToUnicode(static_cast<uint8_t>(code), table), static_cast<char16_t>(want));
    }
}

TEST(RdsText, CharToUnicodeEdges) {
  EXPECT_EQ(RDSCharToUnicode(0x8E, 0), u'\u0130');
  EXPECT_EQ(RDSCharToUnicode(0x8F, 1), u'\u0131');
  EXPECT_EQ(RDSCharToUnicode(0x8E, 3), u'\u0636');
  for (uint8_t code : {uint8_t{0x00}, uint8_t{0x0D}, uint8_t{0x1F}, uint8_t{0xFF}})
    for (int table : {0, 2, 3}) EXPECT_EQ(RDSCharToUnicode(code, table), u' ');
  EXPECT_EQ(RDSCharToUnicode('A', 3), u'A');
}

TEST(RdsText, Utf8OfCodePointsThatAreNoCharacters) {
  EXPECT_EQ(utf8(0xD800), "\xEF\xBF\xBD");
  EXPECT_EQ(utf8(0xDFFF), "\xEF\xBF\xBD");
  EXPECT_EQ(utf8(0x110000), "\xEF\xBF\xBD");
  EXPECT_EQ(utf8(0x10FFFF), "\xF4\x8F\xBF\xBF");
}

TEST(RdsText, Utf16ConversionsRoundTripAndReplaceBrokenBytes) {
  const std::string s = "Zürich \xE2\x82\xAC \xF0\x9F\x8E\xB5";
  const std::u16string u = Utf8ToUtf16(s);
  EXPECT_EQ(u, u"Zürich € \U0001F3B5");
  EXPECT_EQ(Utf16ToUtf8(u), s);
  EXPECT_EQ(Utf8ToUtf16("a\xC3"), u"a\uFFFD");
  EXPECT_EQ(Utf8ToUtf16("\xE2\x28\xA1"), u"\uFFFD(\uFFFD");
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong form
}

}  // namespace
}  // namespace zk::rds
