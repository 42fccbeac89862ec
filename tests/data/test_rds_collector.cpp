/*
 * Tests for TRDSDataCollector, which takes RDS groups (four 16-bit blocks plus a per-block error
 * level) and publishes a list of changes, each an id and a byte payload. The fixture feeds each
 * group through AddData with a time that moves on by 88 ms, then drains and clears the change list
 * so each test sees only what that group published. Analysis records are decoded to check
 * counters, bit-error rate and repetition times; other cases cover PS, RadioText and RadioText
 * Plus, the clock, TMC, other networks, block-by-block input, and the three input packet forms.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/endian.h"
#include "data/rds/rds_codes.h"
#include "data/rds/rds_collector.h"

namespace zk::rds {
namespace {

struct Pub {
  int id;
  std::vector<uint8_t> data;
  // Reads the first four bytes as a little-endian int32, or returns -1 when the payload is
  // shorter.
  int32_t asInt() const { return data.size() >= 4 ? readLE<int32_t>(data.data()) : -1; }
};

using Levels = std::array<uint8_t, 4>;

// Block B: type, version, TP, PTY and the five type-specific low bits.
constexpr uint16_t bw(int type, int versionB, int low5, int tp = 1, int pty = 10) {
  // Bits 12-15 hold the type, bit 11 the version, bit 10 TP, bits 5-9 PTY and bits 0-4 the low
  // five bits. With the default tp 1 and pty 10, bw(0, 0, 0x1C) is 0x400 + 0x140 + 0x1C = 0x055C.
  return static_cast<uint16_t>(type << 12 | versionB << 11 | tp << 10 | pty << 5 | (low5 & 0x1F));
}
// The first character goes in the high byte, matching the order in which RDS text blocks are
// decoded here.
constexpr uint16_t chars(char a, char b) { return static_cast<uint16_t>(static_cast<uint8_t>(a) << 8 | static_cast<uint8_t>(b)); }

constexpr uint16_t kPI = 0xD312;
// Times are passed as fractions of a day, so 88 ms is 88 * kMsDay.
constexpr double kMsDay = 1.0 / 86400000.0;

class RdsCollectorTest : public ::testing::Test {
 protected:
  ManualClock clock;
  // The callback returns the same value as the starting t.
  TRDSDataCollector c{clock, [] { return 46000.0; }};
  double t = 46000.0;

  // The levels are copied byte for byte into the group. t moves on before AddData, so the first
  // group is stamped 88 ms after 46000.
  std::vector<Pub> feed(uint16_t a, uint16_t b, uint16_t cc, uint16_t d, Levels lv = {0, 0, 0, 0}) {
    RDSGroupInput g;
    g.Blocks[0] = a;
    g.Blocks[1] = b;
    g.Blocks[2] = cc;
    g.Blocks[3] = d;
    std::memcpy(g.Levels, lv.data(), 4);
    const auto bytes = g.Bytes();
    t += 88 * kMsDay;
    c.AddData(bytes.data(), static_cast<int>(bytes.size()), t, kRDSInputGroup);
    return take();
  }
  // Drains the changes in publication order and clears them, so the next feed starts from an empty
  // list.
  std::vector<Pub> take() {
    std::vector<Pub> out;
    for (int i = 0; i < c.GetChangeCount(); ++i) {
      const DataChangePtr ch = c.GetChange(i);
      out.push_back({ch->GetID(), std::vector<uint8_t>(ch->GetData(), ch->GetData() + ch->GetDataSize())});
    }
    c.ClearChanges();
    return out;
  }
  static std::vector<int> ids(const std::vector<Pub>& p) {
    std::vector<int> v;
    for (const auto& x : p) v.push_back(x.id);
    return v;
  }
  // Ids after the analysis record (and the first group's fixed fields).
  static std::vector<int> idsAfterAnalysis(const std::vector<Pub>& p) {
    std::vector<int> v;
    for (const auto& x : p)
      if (x.id != rcAnalyze) v.push_back(x.id);
    return v;
  }
  // Returns the last match, which is the newest publication when an id appears more than once.
  static const Pub* find(const std::vector<Pub>& p, int id) {
    const Pub* last = nullptr;
    for (const auto& x : p)
      if (x.id == id) last = &x;
    return last;
  }
  static int count(const std::vector<Pub>& p, int id) {
    int n = 0;
    for (const auto& x : p) n += x.id == id;
    return n;
  }
  // Fails the test, and returns a default record, when no record with this id exists or it does
  // not decode.
  TRDSAnalyzeData analysis(const std::vector<Pub>& p, int id = rcAnalyze) {
    const Pub* x = find(p, id);
    TRDSAnalyzeData r;
    EXPECT_TRUE(x && TRDSAnalyzeData::Decode(x->data, r));
    return r;
  }
  // Establishes PI, TP, PTY and the code table with one 15A group.
  void prime() { feed(kPI, bw(15, 0, 0), 0, 0); }
  // Each 0A group carries two characters in block D for segment s. Two passes are the default
  // because the name is reported complete only on the second.
  void sendPS(const std::string& ps, int passes = 2) {
    for (int p = 0; p < passes; ++p)
      for (int s = 0; s < 4; ++s) feed(kPI, bw(0, 0, s), 0xE210, chars(ps[2 * s], ps[2 * s + 1]));
  }
};

TEST_F(RdsCollectorTest, FirstGroupPublishesIdentityBeforeItsTypeFields) {
  const auto p = feed(kPI, bw(0, 0, 0x10 | 0x08 | 0x04 | 0), 0xE210, chars('R', 'A'));
  // Block B's low bits are TA (0x10), MS (0x08), DI (0x04) and segment 0. The identity fields PI,
  // TP, PTY and the code table come before the fields of the group type.
  EXPECT_EQ(ids(p), (std::vector<int>{rcAnalyze, rcPI, rcTP, rcPTY, rcCodeTable, rcTA, rcMS, rcDI, rcPS, rcAFPair}));
  EXPECT_EQ(find(p, rcPI)->asInt(), kPI);
  EXPECT_EQ(find(p, rcTP)->asInt(), 1);
  EXPECT_EQ(find(p, rcPTY)->asInt(), 10);
  EXPECT_EQ(find(p, rcCodeTable)->data.size(), 8u);
  EXPECT_EQ(find(p, rcCodeTable)->data[0], 0);
  // Segment 0 carries d3.
  const auto& di = find(p, rcDI)->data;
  ASSERT_EQ(di.size(), 16u);
  EXPECT_EQ(readLE<int32_t>(&di[0]), -1);
  // The DI record holds four int32 values indexed d0 to d3. Segment 0 fills index 3 (offset 12)
  // and the others stay -1 until received.
  EXPECT_EQ(readLE<int32_t>(&di[12]), 1);
  EXPECT_EQ(readLE<uint16_t>(find(p, rcAFPair)->data.data()), 0xE210);
  // A PS record is 133 bytes, and byte 132 carries the code table index (see the table-switch
  // test).
  ASSERT_EQ(find(p, rcPS)->data.size(), 133u);

  // The same group again changes no field.
  const auto again = feed(kPI, bw(0, 0, 0x10 | 0x08 | 0x04 | 0), 0xE210, chars('R', 'A'));
  // ...except that its count-code pair closes the one-pair list: method A.
  EXPECT_EQ(ids(again), (std::vector<int>{rcAnalyze, rcPS, rcAFPair, rcAFMethod, rcAFList}));
}

TEST_F(RdsCollectorTest, NameCompletesOnTheSecondPass) {
  std::vector<Pub> all;
  for (int pass = 0; pass < 2; ++pass)
    for (int s = 0; s < 4; ++s) {
      const auto p = feed(kPI, bw(0, 0, s), 0xE210, chars("RADIO 1 "[2 * s], "RADIO 1 "[2 * s + 1]));
      all.insert(all.end(), p.begin(), p.end());
    }
  // PS is published for every segment over both passes (2 × 4), but completion is reported once.
  EXPECT_EQ(count(all, rcPS), 8);
  ASSERT_EQ(count(all, rcPSComplete), 1);
  EXPECT_EQ(Text2Str(find(all, rcPSComplete)->data), "RADIO 1 ");
  EXPECT_EQ(c.PS(), "RADIO 1 ");
  // d3..d0 from segments 0..3: all zero here.
  EXPECT_EQ(TRDSDataCollector::DI2Num(find(all, rcDI)->data), "0");
}

TEST_F(RdsCollectorTest, GroupWithAnUndecodedBlockOnlyCounts) {
  prime();
  for (uint8_t bad : {uint8_t{3}, uint8_t{255}}) {
    const TRDSAnalyzeData before = c.Analysis();
    // Block C at level 3 or 255 stops decoding, so the 0x1111 in block A never replaces the primed
    // PI.
    const auto p = feed(0x1111, bw(0, 0, 0), 0, 0, {0, 0, bad, 0});
    EXPECT_EQ(ids(p), (std::vector<int>{rcAnalyze}));
    const TRDSAnalyzeData a = analysis(p);
    EXPECT_EQ(a.GroupCount, before.GroupCount);
    // All four blocks are counted, and GroupCount does not change for an undecoded group.
    EXPECT_EQ(a.BlockCount, before.BlockCount + 4);
    EXPECT_EQ(a.errorLevels[3], before.errorLevels[3] + 1);
    EXPECT_EQ(a.errorLevels[0], before.errorLevels[0] + 3);
    EXPECT_EQ(a.curUnCorErrors, 1);
    EXPECT_EQ(a.curBerBits, 13);
    EXPECT_EQ(a.BlockCE, 3);
    EXPECT_EQ(c.PI(), kPI);
  }
}

TEST_F(RdsCollectorTest, BitErrorRateOverTwelveGroups) {
  struct Case {
    Levels levels;
    double ber;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, 0.0},
      {{1, 1, 1, 1}, 96.0 / 1248.0},
      {{2, 0, 1, 0}, 84.0 / 1248.0},
  };
  for (const Case& k : cases) {
    c.Clear();
    feed(0, 0, 0, 0);  // no RDS: Ber 1, window reset
    // The window covers twelve groups, which is 12 × 4 × 26 = 1248 bits; Ber stays 1.0 until the
    // window is full. The expected ratios imply 2 error bits for a level-1 block and 5 for a
    // level-2 block: 48 × 2 = 96, and 12 × (5 + 2) = 84.
    for (int i = 1; i <= 12; ++i) {
      const auto p = feed(kPI, bw(0, 0, i & 3), 0xE210, chars('A', 'B'), k.levels);
      const TRDSAnalyzeData a = analysis(p);
      if (i < 12) {
        ASSERT_EQ(a.Ber, 1.0) << i;
      } else {
        EXPECT_DOUBLE_EQ(a.Ber, k.ber);
        // The per-window counters go back to zero once the rate has been computed.
        EXPECT_EQ(a.BerBlocks, 0u);
        EXPECT_EQ(a.BerBits, 0u);
      }
    }
  }
}

TEST_F(RdsCollectorTest, ZeroGroupReportsNoRds) {
  feed(kPI, bw(2, 0, 0), chars('A', 'B'), chars('C', 'D'));
  for (Levels lv : {Levels{0, 0, 0, 0}, Levels{3, 3, 3, 3}}) {
    const TRDSAnalyzeData before = c.Analysis();
    const auto p = feed(0, 0, 0, 0, lv);
    // A group whose four blocks are all zero publishes only rcNoRDS, whatever its error levels.
    // The current group number and version stay those of the previous 2A group.
    EXPECT_EQ(ids(p), (std::vector<int>{rcNoRDS}));
    const TRDSAnalyzeData a = analysis(p, rcNoRDS);
    EXPECT_EQ(a.Ber, 1.0);
    EXPECT_EQ(a.BerBlocks, 0u);
    EXPECT_EQ(a.curGroupNum, 2);
    EXPECT_EQ(a.curGroupVer, 0);
    EXPECT_EQ(a.GroupCount, before.GroupCount);
    EXPECT_EQ(a.BlockCount, before.BlockCount + 4);
  }
}

TEST_F(RdsCollectorTest, RepetitionIntervalsPerGroupKind) {
  const double t0 = t;
  auto at = [&](double ms, uint16_t b) {
    // Subtracting 88 ms makes the group land exactly at t0 + ms after feed adds its step.
    t = t0 + ms * kMsDay - 88 * kMsDay;  // feed adds 88 ms
    return feed(kPI, b, 0xE210, chars('A', 'B'));
  };
  at(0, bw(0, 0, 0));
  at(50, bw(2, 0, 0));
  at(88, bw(0, 0, 1));
  at(300, bw(0, 0, 2));
  const TRDSAnalyzeData a = analysis(at(400, bw(0, 0, 3)));
  // 0A groups arrive at 0, 88, 300 and 400 ms, giving gaps of 88, 212 and 100. So the minimum is
  // 88, the peak 212, the last delta 100, and timesAverage holds their sum. The single 2A group
  // has no gap, so its delta is 0.
  EXPECT_EQ(a.Groups[0], 4u);
  EXPECT_EQ(a.Groups[2], 1u);
  EXPECT_EQ(a.GroupCount, 5u);
  EXPECT_EQ(a.timesDelta[0], 100);
  EXPECT_EQ(a.timesPeak[0], 212);
  EXPECT_EQ(a.timesMin[0], 88);
  EXPECT_EQ(a.timesAverage[0], 88 + 212 + 100);
  EXPECT_EQ(a.timesDelta[2], 0);
  EXPECT_DOUBLE_EQ(a.Times[0], t);
}

TEST_F(RdsCollectorTest, CodeTableSwitchOnlyInSegmentZero) {
  struct Case {
    int segment;
    uint16_t d;
    int table;  // expected table afterwards
    bool switched;
  };
  // Only segment 0 lets block D select a table; here 0x0E0E selects 2, 0x0F0F selects 1 and 0x1B6E
  // selects 3. In other segments the same D is taken as characters and the table stays 0 from
  // prime.
  const Case cases[] = {
      {0, 0x0E0E, 2, true}, {0, 0x0F0F, 1, true}, {0, 0x1B6E, 3, true},
      {1, 0x0E0E, 0, false}, {3, 0x1B6E, 0, false},
  };
  for (const Case& k : cases) {
    c.Clear();
    prime();
    const auto p = feed(kPI, bw(0, 0, 0x10 | k.segment), 0xE210, k.d);
    EXPECT_EQ(c.CCT(), k.table);
    EXPECT_EQ(count(p, rcCodeTable), k.switched ? 1 : 0);
    if (k.switched) {
      EXPECT_EQ(find(p, rcCodeTable)->data[0], k.table);
      // A switch republishes every text record so that its byte 132 carries the new table.
      for (int id : {rcPS, rcRTA, rcRTB, rcPTYN}) {
        ASSERT_NE(find(p, id), nullptr) << id;
        EXPECT_EQ(find(p, id)->data[132], k.table) << id;
      }
    } else {
      // No characters and no PS publication, but the rest of the group is taken.
      EXPECT_EQ(count(p, rcPS), 0);
      EXPECT_EQ(c.TA(), 1);
      EXPECT_EQ(count(p, rcAFPair), 1);
      EXPECT_EQ(count(p, rcDI), 1);
    }
  }
  // Characters sent after a switch convert through the new table.
  c.Clear();
  // Selects the third table before the PS is sent.
  feed(kPI, bw(0, 0, 0), 0xE210, 0x1B6E);
  sendPS("\x8E       ");
  EXPECT_EQ(c.PS(), "\xD8\xB6       ");  // U+0636 under the third table
}

TEST_F(RdsCollectorTest, RadioTextVersionsAAndB) {
  const std::string rtA = "Now on air: the morning show with news, weather and traffic 24h!";
  ASSERT_EQ(rtA.size(), 64u);
  std::vector<Pub> all;
  for (int pass = 0; pass < 2; ++pass)
    for (int s = 0; s < 16; ++s) {
      const char* q = rtA.data() + 4 * s;
      // Version A carries four characters per segment in blocks C and D, so sixteen segments fill
      // 64 characters.
      auto p = feed(kPI, bw(2, 0, s), chars(q[0], q[1]), chars(q[2], q[3]));
      all.insert(all.end(), p.begin(), p.end());
    }
  EXPECT_EQ(count(all, rcRTAB), 1);
  EXPECT_EQ(find(all, rcRTAB)->asInt(), 0);
  // RTA is published on every segment (2 × 16) and completion once. With no RadioText Plus item,
  // each group also publishes a drop.
  EXPECT_EQ(count(all, rcRTA), 32);
  EXPECT_EQ(count(all, rcRTAComplete), 1);
  EXPECT_EQ(count(all, rcRTPlusTextComplete), 1);
  EXPECT_EQ(count(all, rcRTPlusDropped), 32);  // no RadioText Plus item
  EXPECT_EQ(c.RTA(), rtA);

  const std::string rtB = "Version B carries 32 characters";
  ASSERT_EQ(rtB.size(), 31u);
  all.clear();
  for (int pass = 0; pass < 2; ++pass)
    for (int s = 0; s < 16; ++s) {
      // Version B carries two characters per segment in D only. The 31-character text is padded
      // with "\r", so the last segment holds the terminator.
      const std::string q = (rtB + "\r").substr(2 * static_cast<size_t>(s), 2);
      // 0x10 sets the A/B flag, so the first version-B group publishes rcRTAB once. Block C
      // repeats the PI.
      auto p = feed(kPI, bw(2, 1, 0x10 | s), kPI, chars(q[0], q[1]));
      all.insert(all.end(), p.begin(), p.end());
    }
  EXPECT_EQ(count(all, rcRTAB), 1);
  EXPECT_EQ(count(all, rcRTB), 32);
  EXPECT_EQ(count(all, rcRTBComplete), 1);
  EXPECT_EQ(count(all, rcRTA), 0);
  EXPECT_EQ(c.RTB(), rtB);
  // Receiving version B leaves the stored version-A text as it was.
  EXPECT_EQ(c.RTA(), rtA);

  // In version B block C' repeats the PI; block A stays the source.
  EXPECT_EQ(count(feed(kPI, bw(2, 1, 0x10), kPI, chars('V', 'e')), rcPI), 0);
  EXPECT_EQ(count(feed(kPI, bw(2, 1, 0x10), 0xD313, chars('V', 'e')), rcPI), 0);
  EXPECT_EQ(c.PI(), kPI);
}

// Version-B groups: the PI comes from block A; C' stands in only for a lost A.
TEST_F(RdsCollectorTest, VersionBProgrammeIdentification) {
  struct Case {
    const char* what;
    uint16_t a, cPrime;
    Levels lv;
    int type;  // 0 (PS) or 2 (RadioText), version B; -1 for a 0A group
    std::vector<int> ids;
    int pi;
    uint32_t ignored, fromRepeat;
  };
  // Columns: the expected ids after analysis, the resulting PI, and the PIRepeatsIgnored and
  // PIFromRepeat counts. A differing or zero C' is ignored while A is good. C' supplies the PI
  // only when A is lost (level 3 or 255) and the rest of the group decodes; a 0A group has no C',
  // so it yields nothing.
  const Case cases[] = {
      {"C' equal", kPI, kPI, {0, 0, 0, 0}, 0, {rcPS}, kPI, 0, 0},
      {"C' zero, A good", kPI, 0x0000, {0, 0, 0, 0}, 0, {rcPS}, kPI, 1, 0},
      {"C' other, A good", kPI, 0xD313, {0, 0, 0, 0}, 0, {rcPS}, kPI, 1, 0},
      {"C' other and corrected, A good", kPI, 0xD313, {0, 0, 2, 0}, 2, {rcRTAB, rcRTB, rcRTPlusDropped}, kPI, 1, 0},
      {"new PI in A and C'", 0xD313, 0xD313, {0, 0, 0, 0}, 0, {rcPI, rcPS}, 0xD313, 0, 0},
      {"A missing (3), C' new", 0x0000, 0xD313, {3, 0, 0, 0}, 0, {rcPI, rcPS}, 0xD313, 0, 1},
      {"A missing (255), C' same", 0x1234, kPI, {255, 0, 1, 0}, 0, {rcPS}, kPI, 0, 1},
      {"A and C' missing", 0x0000, 0xD313, {3, 0, 3, 0}, 0, {}, kPI, 0, 0},
      {"A missing, D missing", 0x0000, 0xD313, {3, 0, 0, 3}, 0, {}, kPI, 0, 0},
      {"A missing in version A", 0x0000, 0xD313, {3, 0, 0, 0}, -1, {}, kPI, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c.Clear();
    prime();
    // Type 2 needs 0x10 to flip the A/B flag away from the 0 set by prime, which is why rcRTAB
    // appears in that case.
    const uint16_t b = k.type < 0 ? bw(0, 0, 0) : bw(k.type, 1, k.type == 2 ? 0x10 : 0);
    const auto p = feed(k.a, b, k.cPrime, chars('R', 'A'), k.lv);
    EXPECT_EQ(idsAfterAnalysis(p), k.ids);
    EXPECT_EQ(c.PI(), k.pi);
    EXPECT_EQ(c.DecodeCounts().PIRepeatsIgnored, k.ignored);
    EXPECT_EQ(c.DecodeCounts().PIFromRepeat, k.fromRepeat);
    // The statistics still see the lost block.
    EXPECT_EQ(analysis(p).curUnCorErrors, (k.lv[0] >= 3) + (k.lv[2] >= 3) + (k.lv[3] >= 3));
  }
  // A run of groups whose C' is zero keeps one PI instead of flipping.
  c.Clear();
  std::vector<Pub> all;
  for (int i = 0; i < 8; ++i) {
    // Alternating kPI and 0x0000 in C': the four zero repeats are counted as ignored and the PI is
    // published once.
    const auto p = feed(kPI, bw(0, 1, i & 3), i % 2 ? 0x0000 : kPI, chars('R', 'A'));
    all.insert(all.end(), p.begin(), p.end());
  }
  EXPECT_EQ(count(all, rcPI), 1);
  EXPECT_EQ(c.DecodeCounts().PIRepeatsIgnored, 4u);
  // ClearAnalysis also resets the decode counts.
  c.ClearAnalysis();
  EXPECT_EQ(c.DecodeCounts().PIRepeatsIgnored, 0u);
}

TEST_F(RdsCollectorTest, RadioTextPlusRegistrationAndTags) {
  prime();
  // 3A: RadioText Plus carried in group 11A (code 22).
  auto p = feed(kPI, bw(3, 0, 22), 0x0000, kAidRTPlus);
  EXPECT_EQ(idsAfterAnalysis(p), (std::vector<int>{rcRTPlusODA, rcGroup3A}));
  ASSERT_NE(c.ODA().FindGroupByAID(22), nullptr);

  const std::string text = "Song by Artist";
  for (int s = 0; s < 4; ++s) {
    const std::string q = (text + "\r  ").substr(4 * static_cast<size_t>(s), 4);
    feed(kPI, bw(2, 0, s), chars(q[0], q[1]), chars(q[2], q[3]));
  }
  // 11A: running item, title from 0 (4 chars), artist from 8 (6 chars).
  p = feed(kPI, bw(11, 0, 0x08), 0x2006, 0x2105);
  // Tag 1 has content type 1 starting at 0; tag 2 has content type 4, start 8 and length field 5.
  EXPECT_EQ(idsAfterAnalysis(p), (std::vector<int>{rcRTPlusTag1, rcRTPlusTag2, rcGroup11A}));
  TRTPContent t1, t2;
  ASSERT_TRUE(TRTPContent::Decode(find(p, rcRTPlusTag1)->data, t1));
  ASSERT_TRUE(TRTPContent::Decode(find(p, rcRTPlusTag2)->data, t2));
  EXPECT_EQ(t1.CT, 1);
  EXPECT_EQ(t2.CT, 4);
  EXPECT_EQ(t2.SM, 8);
  EXPECT_EQ(t2.LM, 5);
  EXPECT_TRUE(t1.isNew);
  EXPECT_EQ(t1.ITR, 1);
  EXPECT_EQ(t1.AB, 0);
  EXPECT_EQ(t1.Text().substr(0, text.size()), text);
  // The length field is one less than the character count, so substr(8, 5 + 1) gives "Artist".
  EXPECT_EQ(t1.Text().substr(t2.SM, t2.LM + 1u), "Artist");

  // A RadioText group of the same flag refreshes both tags.
  p = feed(kPI, bw(2, 0, 0), chars('S', 'o'), chars('n', 'g'));
  // A 2A group with the unchanged flag republishes both tags as updates, with isNew cleared.
  EXPECT_EQ(idsAfterAnalysis(p), (std::vector<int>{rcRTA, rcRTPlusTag1Update, rcRTPlusTag2Update}));
  ASSERT_TRUE(TRTPContent::Decode(find(p, rcRTPlusTag1Update)->data, t1));
  EXPECT_FALSE(t1.isNew);

  // The other flag drops the item.
  p = feed(kPI, bw(2, 0, 0x10), chars('N', 'e'), chars('w', ' '));
  EXPECT_EQ(idsAfterAnalysis(p), (std::vector<int>{rcRTAB, rcRTB, rcRTPlusDropped}));
  // The drop payload is 1 here, unlike the 0 published when no item existed; TAG1 is emptied.
  EXPECT_EQ(find(p, rcRTPlusDropped)->asInt(), 1);
  EXPECT_EQ(c.RTPlus().TAG1(), nullptr);
}

TEST_F(RdsCollectorTest, RadioTextPlusAnnouncedForGroupZeroRunsOnEveryZeroA) {
  prime();
  // Low bits 0 register RadioText Plus for group 0A, so every 0A group decodes tags before its own
  // fields.
  feed(kPI, bw(3, 0, 0), 0x0000, kAidRTPlus);
  const auto p = feed(kPI, bw(0, 0, 0), 0xE210, chars('A', 'B'));
  const std::vector<int> got = idsAfterAnalysis(p);
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0], rcRTPlusTag1);
  EXPECT_EQ(got[1], rcRTPlusTag2);
  EXPECT_EQ(count(p, rcPS), 1);
}

struct MjdCase {
  uint32_t mjd;
  int year, month, day, isoWeekDay, isoWeek, isoYear;
};
// Computed independently with Python's datetime (date(1858, 11, 17) + mjd days).
const MjdCase kMjd[] = {
    {15079, 1900, 3, 1, 4, 9, 1900},    {15385, 1901, 1, 1, 2, 1, 1901},
    {40587, 1970, 1, 1, 4, 1, 1970},    {51544, 2000, 1, 1, 6, 52, 1999},
    {51603, 2000, 2, 29, 2, 9, 2000},   {55197, 2010, 1, 1, 5, 53, 2009},
    {58849, 2020, 1, 1, 3, 1, 2020},    {59217, 2021, 1, 3, 7, 53, 2020},
    {59218, 2021, 1, 4, 1, 1, 2021},    {59945, 2023, 1, 1, 7, 52, 2022},
    {60309, 2023, 12, 31, 7, 52, 2023}, {60369, 2024, 2, 29, 4, 9, 2024},
    {60676, 2025, 1, 1, 3, 1, 2025},    {61041, 2026, 1, 1, 4, 1, 2026},
    {61388, 2026, 12, 14, 1, 51, 2026}, {65000, 2036, 11, 3, 1, 45, 2036},
    {73049, 2058, 11, 17, 7, 46, 2058}, {88068, 2099, 12, 31, 4, 53, 2099},
    {88127, 2100, 2, 28, 7, 8, 2100},
};

TEST(RdsClock, DateFromModifiedJulianDay) {
  for (const MjdCase& k : kMjd) {
    // RDSDate reports the ISO weekday (1 to 7) and ISO week. WeekNumberYear counts from 1900, so
    // MJD 51544 (Saturday, 1 January 2000) is week 52 of 1999.
    const TRDSDate d = TRDSDataCollector::RDSDate(k.mjd);
    EXPECT_EQ(d.MJD, k.mjd);
    EXPECT_EQ(d.Year, k.year) << k.mjd;
    EXPECT_EQ(d.Month, k.month) << k.mjd;
    EXPECT_EQ(d.Day, k.day) << k.mjd;
    EXPECT_EQ(d.WeekDay, k.isoWeekDay) << k.mjd;
    EXPECT_EQ(d.WeekNumber, k.isoWeek) << k.mjd;
    EXPECT_EQ(d.WeekNumberYear + 1900, k.isoYear) << k.mjd;
  }
  // MJD 0 lies before the supported range and gives an all-zero date.
  const TRDSDate none = TRDSDataCollector::RDSDate(0);
  EXPECT_EQ(none.Year, 0);
  EXPECT_EQ(none.Day, 0);
}

TEST_F(RdsCollectorTest, ClockTimeGroup) {
  prime();
  const uint32_t mjd = 60676;
  // D holds the low four hour bits at 12-15, minutes at 6-11, the offset sign at bit 5 and
  // half-hour offset steps at 0-4. Hour bit 4 spills to bit 16 of hms.
  const uint32_t hms = 13u << 12 | 45u << 6 | 1u << 5 | 2u;  // 13:45, offset -1 h
  auto group = [&](uint32_t h) {
    // The 17-bit MJD is split: the top two bits go in block B's low bits, the low 15 in C bits
    // 1-15, and C bit 0 takes hms bit 16.
    return feed(kPI, bw(4, 0, static_cast<int>(mjd >> 15)), static_cast<uint16_t>((mjd & 0x7FFF) << 1 | h >> 16),
                static_cast<uint16_t>(h & 0xFFFF));
  };
  auto p = group(hms);
  EXPECT_EQ(idsAfterAnalysis(p), (std::vector<int>{rcClockTime, rcMJD, rcHMS}));
  const auto& ct = find(p, rcClockTime)->data;
  ASSERT_EQ(ct.size(), 8u);
  EXPECT_EQ(readLE<int32_t>(&ct[0]), static_cast<int32_t>(mjd));
  EXPECT_EQ(readLE<int32_t>(&ct[4]), static_cast<int32_t>(hms));
  const TRDSTime tm = TRDSDataCollector::RDSTime(c.HMS());
  EXPECT_EQ(tm.Hour, 13);
  EXPECT_EQ(tm.Minute, 45);
  EXPECT_EQ(tm.Sign, 1);
  EXPECT_EQ(tm.Offset, 2);
  EXPECT_EQ(TRDSDataCollector::RDSDate(c.MJD()).Day, 1);

  // An identical group publishes nothing. One minute later publishes the clock time and HMS but
  // not the unchanged MJD.
  EXPECT_TRUE(idsAfterAnalysis(group(hms)).empty());
  EXPECT_EQ(idsAfterAnalysis(group(hms + (1u << 6))), (std::vector<int>{rcClockTime, rcHMS}));
  // Hour 16 and later need the bit carried in block C.
  const uint32_t late = 23u << 12 | 59u << 6;
  group(late);
  EXPECT_EQ(c.HMS(), late);
  EXPECT_EQ(TRDSDataCollector::RDSTime(late).Hour, 23);
}

// Clock times that pass the checkwords but are no real moment publish nothing
// and keep the last good one.
TEST_F(RdsCollectorTest, ImpossibleClockTimesAreSetAside) {
  auto hmsOf = [](uint32_t hour, uint32_t minute, uint32_t sign, uint32_t halfHours) {
    return hour << 12 | minute << 6 | sign << 5 | halfHours;
  };
  auto group = [&](uint32_t mjd, uint32_t hms) {
    return feed(kPI, bw(4, 0, static_cast<int>(mjd >> 15)), static_cast<uint16_t>((mjd & 0x7FFF) << 1 | hms >> 16),
                static_cast<uint16_t>(hms & 0xFFFF));
  };
  const uint32_t goodMJD = 60000, goodHMS = hmsOf(12, 34, 0, 3);
  struct Case {
    const char* what;
    uint32_t mjd, hms;
    bool valid;
  };
  const uint32_t noon = hmsOf(12, 0, 0, 2);
  // Valid days run from MJD 15079 to 88127 (1900-03-01 to 2100-02-28), hours from 0 to 23 and
  // minutes from 0 to 59. A rejected time keeps the previous good MJD and HMS and adds one to
  // ClockTimesRejected.
  const Case cases[] = {
      {"first day of the conversion, 1900-03-01", 15079, noon, true},
      {"day before it, 1900-02-28", 15078, noon, false},
      {"MJD 15000 (month 0 of 1900)", 15000, noon, false},
      {"MJD 0", 0, noon, false},
      {"1 January", 60676, noon, true},
      {"31 December", 60675, noon, true},
      {"29 February of a leap year, 2024", 60369, noon, true},
      {"1 March after it", 60370, noon, true},
      {"last day of the conversion, 2100-02-28", 88127, noon, true},
      {"29 February of the common year 2100", 88128, noon, false},
      {"largest 17-bit day", 0x1FFFF, noon, false},
      {"00:00 UTC, no offset", 60676, hmsOf(0, 0, 0, 0), true},
      {"23:59", 60676, hmsOf(23, 59, 0, 0), true},
      {"hour 24", 60676, hmsOf(24, 0, 0, 0), false},
      {"hour 31", 60676, hmsOf(31, 0, 0, 0), false},
      {"minute 60", 60676, hmsOf(12, 60, 0, 0), false},
      {"minute 63", 60676, hmsOf(12, 63, 0, 0), false},
      // Five bits of half hours reach 15.5 h, the largest offset the group can
      // carry: +-16 h cannot be encoded at all.
      {"offset +15.5 h", 60676, hmsOf(12, 0, 0, 31), true},
      {"offset -15.5 h", 60676, hmsOf(12, 0, 1, 31), true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c.Clear();
    prime();
    // A good time goes in first so that a rejected one can be seen to leave it in place.
    group(goodMJD, goodHMS);
    const auto p = group(k.mjd, k.hms);
    EXPECT_EQ(TRDSDataCollector::ValidClockTime(k.mjd, k.hms), k.valid);
    if (k.valid) {
      const Pub* ct = find(p, rcClockTime);
      ASSERT_NE(ct, nullptr);
      EXPECT_EQ(readLE<int32_t>(&ct->data[0]), static_cast<int32_t>(k.mjd));
      EXPECT_EQ(readLE<int32_t>(&ct->data[4]), static_cast<int32_t>(k.hms));
      EXPECT_EQ(c.MJD(), k.mjd);
      EXPECT_EQ(c.HMS(), k.hms);
      EXPECT_EQ(c.DecodeCounts().ClockTimesRejected, 0u);
    } else {
      EXPECT_TRUE(idsAfterAnalysis(p).empty());
      EXPECT_EQ(c.MJD(), goodMJD);
      EXPECT_EQ(c.HMS(), goodHMS);
      EXPECT_EQ(c.DecodeCounts().ClockTimesRejected, 1u);
    }
  }
}

TEST_F(RdsCollectorTest, TrafficMessageGroups) {
  prime();
  // Without announcement an 8A group is only passed on raw.
  EXPECT_EQ(idsAfterAnalysis(feed(kPI, bw(8, 0, 0x10 | 4), chars('A', 'B'), chars('C', 'D'))),
            (std::vector<int>{rcGroup8A}));

  // 3A with the TMC application id and target 16 (group 8A) publishes system info. The record is
  // 13 bytes, and this block C yields location table 33.
  auto p = feed(kPI, bw(3, 0, 16), 0x087A, kAidTMC);
  EXPECT_EQ(idsAfterAnalysis(p), (std::vector<int>{rcTMCSystemInfo, rcGroup3A}));
  ASSERT_EQ(find(p, rcTMCSystemInfo)->data.size(), 13u);
  EXPECT_EQ(find(p, rcTMCSystemInfo)->data[1], 33);  // location table number
  EXPECT_EQ(c.TMCSystemInfo().M, 1);
  // A second system-info variant adds Td and keeps the location table from the first.
  p = feed(kPI, bw(3, 0, 16), 0x51DB, kAidTMC);
  EXPECT_EQ(c.TMCSystemInfo().Td, 3);
  EXPECT_EQ(c.TMCSystemInfo().LTN, 33);

  // With the low bits clear of 0x10, 8A carries a user message. The raw group is still published
  // after it.
  EXPECT_EQ(idsAfterAnalysis(feed(kPI, bw(8, 0, 0x00 | 3), 0x1234, 0x5678)),
            (std::vector<int>{rcTMCUserMessage, rcGroup8A}));

  std::vector<Pub> all;
  for (int pass = 0; pass < 2; ++pass) {
    // Variants 4 and 5 each carry four provider-name characters. Over two passes the name is
    // published four times and completed once.
    auto a = feed(kPI, bw(8, 0, 0x10 | 4), chars('T', 'M'), chars('C', ' '));
    EXPECT_EQ(idsAfterAnalysis(a).front(), rcTMCTuningInfo);
    all.insert(all.end(), a.begin(), a.end());
    a = feed(kPI, bw(8, 0, 0x10 | 5), chars('P', 'R'), chars('O', 'V'));
    all.insert(all.end(), a.begin(), a.end());
  }
  EXPECT_EQ(count(all, rcTMCProvider), 4);
  EXPECT_EQ(count(all, rcTMCProviderComplete), 1);
  EXPECT_EQ(count(all, rcGroup8A), 4);
  EXPECT_EQ(c.PS_TMC(), "TMC PROV");

  // Variant 6 sends AF pairs (226, 10) and (20, 205). The third pair repeats the head and closes
  // the list, which holds 10 and 20 without the filler.
  for (uint16_t pair : {chars('\xE2', 10), chars(20, '\xCD')}) feed(kPI, bw(8, 0, 0x10 | 6), pair, 0);
  p = feed(kPI, bw(8, 0, 0x10 | 6), chars('\xE2', 10), 0);
  EXPECT_EQ(idsAfterAnalysis(p),
            (std::vector<int>{rcTMCTuningInfo, rcTMCTuningAF, rcTMCAFMethod, rcTMCAFList, rcGroup8A}));
  EXPECT_EQ(AFListFromPayload(find(p, rcTMCAFList)->data),
            (TAFList{{10, TAFRegion::afrUnknown}, {20, TAFRegion::afrUnknown}}));

  // Variants 7, 8 and 9 map to consecutive tuning ids.
  for (int v = 7; v <= 9; ++v)
    EXPECT_EQ(idsAfterAnalysis(feed(kPI, bw(8, 0, 0x10 | v), 0, 0)),
              (std::vector<int>{rcTMCTuningInfo, rcTMCTuning7 + (v - 7), rcGroup8A}));
}

TEST_F(RdsCollectorTest, EmptyAFListsWithAKnownMethod) {
  prime();
  // (225, 0): a one-entry list whose only code is not a frequency.
  std::vector<int> main;
  for (int i = 0; i < 4; ++i) main.push_back(count(feed(kPI, bw(0, 0, 0), 0xE100, chars('A', 'B')), rcAFList));
  // 0xE100 is the pair (225, 0). The main list is published once, when the method is first judged,
  // and then not again while it stays empty.
  EXPECT_EQ(main, (std::vector<int>{0, 1, 0, 0}));
  EXPECT_EQ(c.AFMethod(), TAFMethod::afmA);

  feed(kPI, bw(3, 0, 16), 0x087A, kAidTMC);
  std::vector<int> tmc, eon;
  for (int i = 0; i < 4; ++i) {
    tmc.push_back(count(feed(kPI, bw(8, 0, 0x10 | 6), 0xE100, 0), rcTMCAFList));
    eon.push_back(count(feed(kPI, bw(14, 0, 4), 0xE100, 0x5555), rcAFList_EON));
  }
  // TMC and other-network lists are published at each repeat after the first, even though the list
  // stays empty.
  EXPECT_EQ(tmc, (std::vector<int>{0, 1, 1, 1}));
  EXPECT_EQ(eon, (std::vector<int>{0, 1, 1, 1}));
}

TEST_F(RdsCollectorTest, MainAFListPublishedWhenItChanges) {
  prime();
  std::vector<Pub> all;
  // The pairs are (227, 10), (20, 40) and (30, 50). The list opens with 10, 20 and 40, and 30 and
  // 50 are merged in later, in that order.
  for (uint16_t pair : {0xE30Au, 0x1428u, 0xE30Au, 0x1428u, 0xE30Au, 0x1E32u, 0xE30Au}) {
    auto p = feed(kPI, bw(0, 0, 0), static_cast<uint16_t>(pair), chars('A', 'B'));
    all.insert(all.end(), p.begin(), p.end());
  }
  // Accepted when the list repeats; the merged third code comes with the next repetition.
  EXPECT_EQ(count(all, rcAFMethod), 1);
  ASSERT_EQ(count(all, rcAFList), 2);
  // The final list keeps arrival order, not sorted order: codes 10, 20, 40, 30 and 50.
  EXPECT_EQ(AF2Str(find(all, rcAFList)->data, NumberLocale{"."}), "5A, 88.5,89.5,91.5,90.5,92.5");
}

TEST_F(RdsCollectorTest, OtherNetworkGroups) {
  prime();
  std::vector<Pub> all;
  const uint16_t on = 0xD555;
  for (int pass = 0; pass < 2; ++pass)
    for (int v = 0; v < 4; ++v) {
      // 14A variants 0 to 3 carry two characters each of the other network's name in C, with its
      // PI in D.
      auto p = feed(kPI, bw(14, 0, 0x10 | v), chars("OTHER FM"[2 * v], "OTHER FM"[2 * v + 1]), on);
      all.insert(all.end(), p.begin(), p.end());
    }
  EXPECT_EQ(count(all, rcPI_EON), 1);
  EXPECT_EQ(count(all, rcTP_EON), 1);
  EXPECT_EQ(count(all, rcGroup14A), 8);
  EXPECT_EQ(count(all, rcPS_EON), 8);
  EXPECT_EQ(count(all, rcPS_EONComplete), 1);
  EXPECT_EQ(c.PS_EON(), "OTHER FM");

  struct Case {
    int variant;
    uint16_t c;
    std::vector<int> ids;
  };
  // Variant 13 with 0x7001 sets PTY_EON to 14 and TA_EON to 1. Variants 10 and 15 publish only the
  // raw group.
  const Case cases[] = {
      {5, 0x1234, {rcGroup14A, rcEONVariant5to9}},
      {9, 0x1234, {rcGroup14A, rcEONVariant5to9}},
      {10, 0x1234, {rcGroup14A}},
      {12, 0xABCD, {rcGroup14A, rcLA_EON}},
      {13, 0x7001, {rcGroup14A, rcPTY_EON, rcTA_EON}},
      {14, 0x5555, {rcGroup14A, rcPIN_EON}},
      {15, 0x5555, {rcGroup14A}},
  };
  for (const Case& k : cases)
    EXPECT_EQ(idsAfterAnalysis(feed(kPI, bw(14, 0, 0x10 | k.variant), k.c, on)), k.ids) << k.variant;
  EXPECT_EQ(c.LA_EON(), 0xABCD);
  EXPECT_EQ(c.PTY_EON(), 14);
  EXPECT_EQ(c.TA_EON(), 1);
  EXPECT_EQ(c.PIN_EON(), 0x5555);

  // Variant 4 carries other-network AF pairs; filler 205 is dropped, which leaves 10 and 20.
  for (uint16_t pair : {0xE20Au, 0x14CDu, 0xE20Au}) feed(kPI, bw(14, 0, 0x10 | 4), static_cast<uint16_t>(pair), on);
  EXPECT_EQ(c.AF_EON().size(), 2u);

  // A new other network forgets the name and frequencies of the previous one.
  const auto p = feed(kPI, bw(14, 0, 0x10 | 12), 0x0001, 0xD666);
  EXPECT_EQ(idsAfterAnalysis(p), (std::vector<int>{rcPI_EON, rcGroup14A, rcLA_EON}));
  EXPECT_EQ(c.PS_EON(), "");
  EXPECT_TRUE(c.AF_EON().empty());

  // 14B: the other network from D, TP and TA from B.
  const auto b = feed(kPI, bw(14, 1, 0x00, 1), kPI, 0xD777);
  // With B's low bits 0, both TP_EON and TA_EON come out 0 even though the station's own TP bit is
  // set.
  EXPECT_EQ(idsAfterAnalysis(b), (std::vector<int>{rcPI_EON, rcTP_EON, rcTA_EON}));
  EXPECT_EQ(c.PI_EON(), 0xD777);
  EXPECT_EQ(c.TP_EON(), 0);
  EXPECT_EQ(c.TA_EON(), 0);
}

TEST_F(RdsCollectorTest, FastBasicTuningGroup) {
  prime();
  // B: TA 1, MS 0 (as before), DI 1 in segment 2 (d1). D: TP 1, PTY 7, TA 1, MS 1, DI 1 in segment 0 (d3).
  const uint16_t d = static_cast<uint16_t>(1 << 10 | 7 << 5 | 1 << 4 | 1 << 3 | 1 << 2 | 0);
  // Low bits 0x10 | 0x04 | 2 give TA 1, DI 1 and segment 2, which is d1.
  const auto p = feed(kPI, bw(15, 1, 0x10 | 0x04 | 2), 0xD999, d);
  EXPECT_EQ(idsAfterAnalysis(p),
            (std::vector<int>{rcTA, rcDI, rcPI_15, rcTP_15, rcPTY_15, rcTA_15, rcMS_15, rcDI_15}));
  EXPECT_EQ(c.DI(1), 1);
  EXPECT_EQ(c.PI_15(), 0xD999);
  EXPECT_EQ(c.PTY_15(), 7);
  EXPECT_EQ(TRDSDataCollector::DI2Bit(find(p, rcDI_15)->data, 3), 1);
  // In the 15B DI record only index 3 is set; the others stay -1.
  EXPECT_EQ(TRDSDataCollector::DI2Bit(find(p, rcDI_15)->data, 0), -1);
  EXPECT_EQ(c.PI(), kPI);  // block C of 15B is not the station's PI here
}

TEST_F(RdsCollectorTest, RawBlockGroups) {
  prime();
  struct Case {
    int type, version, id;
  };
  const Case cases[] = {{3, 1, rcGroup3B}, {4, 1, rcGroup4B}, {5, 0, rcGroup5A}, {5, 1, rcGroup5B},
                        {6, 0, rcGroup6A}, {7, 1, rcGroup7B}, {8, 1, rcGroup8B}, {9, 0, rcGroup9A},
                        {10, 1, rcGroup10B}, {11, 1, rcGroup11B}, {12, 0, rcGroup12A}, {13, 1, rcGroup13B},
                        {15, 0, rcGroup15A}};
  for (const Case& k : cases) {
    // Version-B groups carry the PI again in block C, so kPI is used there to keep the group
    // consistent.
    const auto p = feed(kPI, bw(k.type, k.version, 0x10), k.version ? kPI : 0xAAAA, 0xBBBB);
    const Pub* raw = find(p, k.id);
    ASSERT_NE(raw, nullptr) << k.type << "/" << k.version;
    ASSERT_EQ(raw->data.size(), 8u);
    // The raw record is four little-endian blocks A, B, C and D, 8 bytes in all.
    EXPECT_EQ(readLE<uint16_t>(&raw->data[0]), kPI);
    EXPECT_EQ(readLE<uint16_t>(&raw->data[2]), bw(k.type, k.version, 0x10));
    EXPECT_EQ(readLE<uint16_t>(&raw->data[6]), 0xBBBB);
  }
}

TEST_F(RdsCollectorTest, ProgrammeItemAndSlowLabellingCodes) {
  prime();
  // Low bits 5 give the RPC. C 0x00E0 is an SLC giving Germany with this PI, and D packs day << 11
  // | hour << 6 | minute.
  const auto p = feed(kPI, bw(1, 0, 0x05), 0x00E0, static_cast<uint16_t>(14 << 11 | 9 << 6 | 30));
  EXPECT_EQ(idsAfterAnalysis(p), (std::vector<int>{rcPIN, rcRPC, rcSLC}));
  EXPECT_EQ(SLCCountry(find(p, rcSLC)->data), "DE");
  int day, hour, minute;
  // PIN2DHM returns the PIN it was given and unpacks 14, 9 and 30.
  EXPECT_EQ(TRDSDataCollector::PIN2DHM(c.PIN(), day, hour, minute), c.PIN());
  EXPECT_EQ(day, 14);
  EXPECT_EQ(hour, 9);
  EXPECT_EQ(minute, 30);
  EXPECT_EQ(TRDSDataCollector::DC2RPC(c.RPC()), 5);
  EXPECT_EQ(TRDSDataCollector::DC2SLC(-1), 0);
  // 1B carries only the programme item number.
  EXPECT_EQ(idsAfterAnalysis(feed(kPI, bw(1, 1, 0), kPI, 0x1234)), (std::vector<int>{rcPIN}));
}

TEST_F(RdsCollectorTest, ProgrammeTypeName) {
  prime();
  std::vector<Pub> all;
  for (int pass = 0; pass < 2; ++pass)
    for (int s = 0; s < 2; ++s) {
      // 10A carries four characters per segment in C and D, so two segments fill the
      // eight-character name.
      auto p = feed(kPI, bw(10, 0, s), chars("FOOTBALL"[4 * s], "FOOTBALL"[4 * s + 1]),
                    chars("FOOTBALL"[4 * s + 2], "FOOTBALL"[4 * s + 3]));
      all.insert(all.end(), p.begin(), p.end());
    }
  EXPECT_EQ(count(all, rcPTYNAB), 1);
  EXPECT_EQ(count(all, rcPTYN), 4);
  EXPECT_EQ(count(all, rcPTYNComplete), 1);
  EXPECT_EQ(c.PTYN(), "FOOTBALL");
}

TEST_F(RdsCollectorTest, ModeChangeRepublishesKnownCodes) {
  c.SetPI(0x1CF5);
  take();
  c.SetRDSMode(TRDSMode::modeRBDS);
  // Changing to RBDS republishes only the PI, since its text now reads as call letters.
  const auto p = take();
  EXPECT_EQ(ids(p), (std::vector<int>{rcPI}));
  EXPECT_EQ(TRDSDataCollector::PI2Str(c.RDSMode(), p[0].asInt()), "KEXP");
  c.SetRDSMode(TRDSMode::modeRBDS);
  // Setting the mode already in use publishes nothing.
  EXPECT_EQ(c.GetChangeCount(), 0);

  EXPECT_EQ(TRDSDataCollector::PI2Str(TRDSMode::modeRDS, 0x1cf5), "1CF5");
  EXPECT_EQ(TRDSDataCollector::PI2Str(TRDSMode::modeUndefined, 0x1cf5), "");
  // PI2Str shows four upper-case hex digits in RDS mode, empty text when the mode is undefined,
  // and "----" below 0 or above 0xFFFF.
  EXPECT_EQ(TRDSDataCollector::PI2Str(TRDSMode::modeRDS, -1), "----");
  EXPECT_EQ(TRDSDataCollector::PI2Str(TRDSMode::modeRDS, 0x10000), "----");
}

TEST_F(RdsCollectorTest, ClearResetsEveryField) {
  sendPS("RADIO 1 ");
  feed(kPI, bw(3, 0, 22), 0, kAidRTPlus);
  c.Clear();
  EXPECT_EQ(c.GetCacheChangeCount(), 0);
  EXPECT_EQ(c.PI(), -1);
  // After Clear the code table is 255 and PI is -1, so the first group publishes both again.
  EXPECT_EQ(c.CCT(), 255);
  EXPECT_EQ(c.PS(), "");  // never received, not eight blanks
  EXPECT_EQ(c.ODA().Count(), 0u);
  EXPECT_EQ(c.Analysis().GroupCount, 0u);
  // The first group after Clear publishes identity and code table again.
  const auto p = feed(kPI, bw(15, 0, 0), 0, 0);
  EXPECT_EQ(count(p, rcPI) + count(p, rcCodeTable), 2);
}

TEST_F(RdsCollectorTest, BlocksAssembleIntoGroups) {
  auto block = [&](uint16_t v, uint8_t index, uint8_t prev, uint8_t error = 0) {
    // Block record: the value as a little-endian uint16 at byte 0, the block index at 2, the error
    // level at 3 and the expected previous index at 6.
    uint8_t rec[8] = {};
    writeLE<uint16_t>(rec, v);
    rec[2] = index;
    rec[3] = error;
    rec[6] = prev;
    c.AddData(rec, 8, t, kRDSInputBlock);
    return take();
  };
  // A block is taken only after its predecessor; block B with nothing before it is dropped.
  EXPECT_TRUE(block(bw(0, 0, 0), 1, 0).empty());  // no group starts with block B
  block(kPI, 0, 3);
  block(bw(0, 0, 0), 1, 0);
  block(0xE210, 2, 1);
  EXPECT_FALSE(c.BlockSynchro().Valid);
  auto p = block(chars('A', 'B'), 3, 2);
  // Synchronisation becomes valid once block D completes a full group, and that group is decoded
  // then.
  EXPECT_TRUE(c.BlockSynchro().Valid);
  EXPECT_EQ(ids(p).front(), rcAnalyze);
  EXPECT_EQ(c.PI(), kPI);

  // A block whose predecessor was lost drops what was collected.
  block(kPI, 0, 3);
  block(0xE210, 2, 1);
  // Block C arrives after A with B missing; the collected blocks are dropped and no group is
  // published.
  EXPECT_TRUE(block(chars('C', 'D'), 3, 2).empty());
  EXPECT_EQ(c.BlockSynchro().BlockBufCount, 0);

  // An erroneous block A or B still sets the identity at once.
  p = block(0xD400, 0, 3, 2);
  EXPECT_EQ(ids(p), (std::vector<int>{rcPI}));
  // Block B with tp 0 and pty 3 at error level 1 changes TP and PTY at once, without waiting for
  // the group.
  p = block(bw(0, 0, 0, 0, 3), 1, 0, 1);
  EXPECT_EQ(ids(p), (std::vector<int>{rcTP, rcPTY}));
}

TEST(RdsCollectorInput, ReceiverPacketsAndSoftwareGroupsDecodeAlike) {
  // A mix of groups with all error levels, a missing block and a zero group.
  struct G {
    uint16_t b[4];
    uint8_t status[4];  // software form: 0, 1, 255
  };
  const G groups[] = {
      {{kPI, bw(0, 0, 0), 0xE210, chars('N', 'E')}, {0, 0, 0, 0}},
      {{kPI, bw(0, 0, 1), 0x1428, chars('W', 'S')}, {0, 1, 0, 1}},
      {{kPI, bw(2, 0, 0), chars('H', 'i'), chars(' ', 'A')}, {1, 0, 0, 0}},
      {{kPI, bw(3, 0, 22), 0, kAidRTPlus}, {0, 0, 0, 0}},
      {{kPI, bw(11, 0, 0x08), 0x2006, 0x2105}, {0, 0, 1, 0}},
      {{kPI, bw(4, 0, 1), 0xDA2A, 0xD6C2}, {0, 0, 255, 0}},
      {{0, 0, 0, 0}, {255, 255, 255, 255}},
      {{kPI, bw(14, 0, 0x10), chars('O', 'N'), 0xD555}, {1, 1, 1, 1}},
  };
  ManualClock clock;
  // Both collectors get the same group from different input forms and must publish identical
  // changes.
  TRDSDataCollector fromPacket(clock, [] { return 1.0; }), fromSoftware(clock, [] { return 1.0; });
  double t = 46000;
  for (const G& g : groups) {
    TRDSGroup sw{};
    for (int i = 0; i < 4; ++i) {
      sw.Blocks[i] = g.b[i];
      sw.BlocksE[i] = g.status[i];
    }
    uint8_t posted[TRDSGroup::kSize];
    sw.ToBytes(posted);
    // Converting the software struct and converting its serialized bytes must give the same input.
    RDSGroupInput a = RDSGroupFromSoftware(sw), b, fromPosted;
    ASSERT_TRUE(RDSGroupFromSoftware(posted, fromPosted));
    EXPECT_EQ(fromPosted.Bytes(), a.Bytes());
    // The receiver's own packet: blocks big-endian, two error bits per block.
    uint8_t pk[16] = {};
    // Byte 2 set to 0x02 marks the packet valid; a zeroed packet is rejected below.
    pk[2] = 0x02;
    for (int i = 0; i < 4; ++i) {
      writeBE<uint16_t>(pk + 8 + 2 * i, g.b[i]);
      // Block A's two error bits go in bits 7-6 of byte 7, with later blocks below. Software
      // status 255 maps to 3.
      pk[7] = static_cast<uint8_t>(pk[7] | (g.status[i] == 255 ? 3 : g.status[i]) << (6 - 2 * i));
    }
    ASSERT_TRUE(RDSGroupFromReceiverPacket(pk, b));
    // Converting back yields the same 16 bytes, so the packet form loses nothing for these levels.
    EXPECT_EQ(RDSGroupToReceiverPacket(a), std::to_array(pk));
    t += 88 * kMsDay;
    const auto ba = a.Bytes(), bb = b.Bytes();
    fromSoftware.AddData(ba.data(), 12, t, kRDSInputGroup);
    fromPacket.AddData(bb.data(), 12, t, kRDSInputGroup);
    ASSERT_EQ(fromSoftware.GetChangeCount(), fromPacket.GetChangeCount());
    ASSERT_GT(fromSoftware.GetChangeCount(), 0);
    for (int i = 0; i < fromSoftware.GetChangeCount(); ++i) {
      const auto x = fromSoftware.GetChange(i), y = fromPacket.GetChange(i);
      ASSERT_EQ(x->GetID(), y->GetID());
      ASSERT_EQ(x->GetDataSize(), y->GetDataSize());
      ASSERT_EQ(std::memcmp(x->GetData(), y->GetData(), static_cast<size_t>(x->GetDataSize())), 0) << x->GetID();
    }
    fromSoftware.ClearChanges();
    fromPacket.ClearChanges();
  }
  uint8_t invalid[16] = {};
  RDSGroupInput unused;
  EXPECT_FALSE(RDSGroupFromReceiverPacket(invalid, unused));  // not marked valid
  // Packets shorter than 16 bytes and software buffers of 11 bytes are rejected.
  EXPECT_FALSE(RDSGroupFromReceiverPacket(std::span<const uint8_t>(invalid, 15), unused));
  EXPECT_FALSE(RDSGroupFromSoftware(std::span<const uint8_t>(invalid, 11), unused));
}

TEST(RdsCollectorViews, DecoderInformationTexts) {
  struct Case {
    std::array<int, 4> di;
    std::string num, stereo, compressed;
  };
  const Case cases[] = {
      {{1, 0, 1, 1}, "13", "Stereo", "Compressed"},
      {{0, 1, 0, 0}, "2", "Mono", "Not Compr."},
      {{1, -1, 0, 0}, "??", "Stereo", "Not Compr."},
      {{-1, -1, -1, -1}, "??", "-", "-"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(TRDSDataCollector::DI2Num(k.di), k.num);
    EXPECT_EQ(TRDSDataCollector::DI2Str(k.di, 0, "-"), k.stereo);
    EXPECT_EQ(TRDSDataCollector::DI2Str(k.di, 2, "-"), k.compressed);
  }
  EXPECT_EQ(TRDSDataCollector::DI2Str(std::array<int, 4>{0, 1, 0, 1}, 1, "-"), "AH");
  EXPECT_EQ(TRDSDataCollector::DI2Str(std::array<int, 4>{0, 1, 0, 1}, 3, "-"), "Dynamic");
  // Index 4 is outside the four flags, so the default is returned.
  EXPECT_EQ(TRDSDataCollector::DI2Str(std::array<int, 4>{0, 1, 0, 1}, 4, "-"), "-");
  EXPECT_EQ(TRDSDataCollector::DI2Num(std::span<const uint8_t>()), "??");
  EXPECT_EQ(TRDSDataCollector::Idx2Str({"a", "b"}, 1), "b");
  // Indices outside the list give empty text.
  EXPECT_EQ(TRDSDataCollector::Idx2Str({"a", "b"}, 2), "");
  EXPECT_EQ(TRDSDataCollector::Idx2Str({"a", "b"}, -1), "");
  EXPECT_EQ(TRDSDataCollector::SLCVariant(0x3123), 3);
  EXPECT_EQ(TRDSDataCollector::SLCPaging(0x3123), 1);
  EXPECT_EQ(TRDSDataCollector::SLCLA(0x8000), 1);
}

TEST(RdsAnalyzeRecord, LayoutOfTheStatistics) {
  TRDSAnalyzeData r;
  r.GroupCount = 0x01020304;
  r.Groups[31] = 7;
  r.Times[0] = 1.5;
  r.timesAverage[31] = -2;
  r.errorLevels[3] = 9;
  r.Ber = 0.25;
  r.BlockD = 0xBEEF;
  r.BlockDE = 3;
  r.curUnCorErrors = 1;
  r.curGroupNum = 15;
  const auto b = r.Encode();
  // The record is 1226 bytes: GroupCount at 0, 32 group counts from 8, Times as doubles from 136,
  // timesAverage from 1040, errorLevels from 1168, Ber at 1192, BlockD at 1206, BlockDE at 1211,
  // curUnCorErrors at 1220 and curGroupNum in the last byte.
  ASSERT_EQ(b.size(), 1226u);
  EXPECT_EQ(readLE<uint32_t>(&b[0]), 0x01020304u);
  EXPECT_EQ(readLE<uint32_t>(&b[8 + 31 * 4]), 7u);
  EXPECT_EQ(readLE<double>(&b[136]), 1.5);
  EXPECT_EQ(readLE<int32_t>(&b[1040 + 31 * 4]), -2);
  EXPECT_EQ(readLE<uint32_t>(&b[1168 + 12]), 9u);
  EXPECT_EQ(readLE<double>(&b[1192]), 0.25);
  EXPECT_EQ(readLE<uint16_t>(&b[1206]), 0xBEEF);
  EXPECT_EQ(b[1211], 3);
  EXPECT_EQ(readLE<int32_t>(&b[1220]), 1);
  EXPECT_EQ(b[1225], 15);
  TRDSAnalyzeData back;
  ASSERT_TRUE(TRDSAnalyzeData::Decode(b, back));
  EXPECT_EQ(back.Encode(), b);
  // Decode needs the full 1226 bytes; one byte less fails.
  EXPECT_FALSE(TRDSAnalyzeData::Decode(std::span<const uint8_t>(b.data(), 1225), back));
}

}  // namespace
}  // namespace zk::rds
