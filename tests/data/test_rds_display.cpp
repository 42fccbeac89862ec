// The RDS display model: crafted groups go through the real collector and
// every pending change through the model, as the RDS tab feeds it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/endian.h"
#include "data/changes/data_change.h"
#include "data/rds/rds_collector.h"
#include "data/rds/rds_display_model.h"

namespace zk::rds {
namespace {

// Block B: type in bits 12-15, version B in bit 11, TP in bit 10, PTY in bits 5-9 and the
// type-specific five bits at the bottom.
constexpr uint16_t grpB(int type, int versionB, int low5, int tp = 1, int pty = 10) {
  return static_cast<uint16_t>(type << 12 | versionB << 11 | tp << 10 | pty << 5 | (low5 & 0x1F));
}
// The first character goes into the high byte, as the text segments carry them.
constexpr uint16_t twoChars(char a, char b) {
  return static_cast<uint16_t>(static_cast<uint8_t>(a) << 8 | static_cast<uint8_t>(b));
}
constexpr uint16_t kStationPI = 0x54A8;  // WAAA in RBDS (the first W code)

// Records the captions the model writes; the rest is read from its state.
struct CaptionSink : IRdsDisplaySink {
  std::string pi, piEON;
  int grids = 0;
  void TextChanged(const std::string&, const std::string&) override {}
  void SelectionChanged(const std::string&, const std::string&, TRdsTextSel) override {}
  void LightChanged(const std::string&, int) override {}
  void GridChanged(const TRdsGrid&) override { ++grids; }
  void MemoChanged(const std::string&, const std::deque<std::string>&) override {}
  void AFSequencesChanged() override {}
  void RTPlusDrawChanged(const TRTPDraw&) override {}
  // The caption for lbPI goes to pi, every other caption to piEON.
  void CaptionChanged(const std::string& f, const std::string& t) override { (f == "lbPI" ? pi : piEON) = t; }
};

class RdsDisplayTest : public ::testing::Test {
 protected:
  ManualClock clock;
  // The collector runs on the manual clock and a callback that always returns the same day value.
  TRDSDataCollector c{clock, [] { return 46000.5; }};
  TRdsDisplayModel m;
  CaptionSink sink;
  double t = 46000.0;

  void SetUp() override { m.SetSink(&sink); }

  void feed(uint16_t a, uint16_t b, uint16_t cc, uint16_t d) {
    RDSGroupInput g;
    g.Blocks[0] = a;
    g.Blocks[1] = b;
    g.Blocks[2] = cc;
    g.Blocks[3] = d;
    // 88 ms expressed in days, the unit of the collector's time stamps.
    t += 88.0 / 86400000.0;
    c.AddGroup(g, t);
    // Changes are cleared after they are shown, so each feed passes on only those of its own
    // group.
    for (int i = 0; i < c.GetChangeCount(); ++i) m.ShowRDSChange(*c.GetChange(i));
    c.ClearChanges();
  }
  void change(int id, std::vector<uint8_t> payload) {
    TCustomDataChange ch;
    ch.SetID(id);
    // The payload goes into a custom change with the given id and straight to the model, without
    // the collector, so hand-made field values can be tried.
    ch.Save(payload.data(), static_cast<int>(payload.size()));
    m.ShowRDSChange(ch);
  }
  const TRdsGrid& grid(const char* name) { return *m.Grid(name); }
  // A 3A group announcing an application on a group code.
  void announce(int groupCode, uint16_t aid, uint16_t msg = 0) {
    // Block B's low five bits hold the group code, e.g. 22 for 11A (type 11 shifted left by one,
    // version A); C carries the message and D the AID.
    feed(kStationPI, grpB(3, 0, groupCode), msg, aid);
  }
  void sendRT(const std::string& text) {
    // One 2A segment per four characters: segment s carries characters 4s to 4s+3.
    for (int s = 0; s * 4 < static_cast<int>(text.size()); ++s)
      for (int pass = 0; pass < 1; ++pass)
        feed(kStationPI, grpB(2, 0, s), twoChars(text[4 * s], text[4 * s + 1]),
             twoChars(text[4 * s + 2], text[4 * s + 3]));
  }
};

TEST_F(RdsDisplayTest, IdentityFieldsFollowTheMode) {
  struct Case {
    TRDSMode mode;
    const char* caption;
    const char* pi;
    const char* pty31;
  };
  for (const Case k : {Case{TRDSMode::modeRDS, "PI", "54A8", "Alarm"},
                       Case{TRDSMode::modeRBDS, "CALL", "WAAA", "Emergency"}}) {
    // Collector and model are cleared so the values of the previous mode don't carry over.
    c.Clear();
    m.Clear();
    m.SetMode(k.mode);
    // 15B repeats the PI in C and block B in D; TP 1 and PTY 31 come from grpB.
    feed(kStationPI, grpB(15, 1, 0, 1, 31), kStationPI, grpB(15, 1, 0, 1, 31));
    EXPECT_EQ(sink.pi, k.caption);
    EXPECT_EQ(sink.piEON, k.caption);
    EXPECT_EQ(m.Text("edPI"), k.pi);
    EXPECT_EQ(m.Text("edPTYrds"), k.pty31);
    EXPECT_EQ(m.Text("edTP"), "ON");
    EXPECT_EQ(m.Text("lbCCT"), "Default");
  }
}

TEST_F(RdsDisplayTest, DecoderInformationTextsAndLights) {
  // Segment 0 carries d3, segment 3 d0: stereo (d0 = 1) and dynamic PTY (d3 = 1).
  const int di[4] = {1, 0, 0, 1};
  for (int s = 0; s < 4; ++s)
    feed(kStationPI, grpB(0, 0, 0x10 | 0x08 | (di[3 - s] << 2) | s), 0xE000, twoChars('A', 'B'));
  // d3 and d0 set give 8 + 1 = 9.
  EXPECT_EQ(m.Text("edDI"), "9");
  EXPECT_EQ(m.Text("edDI1"), "9");
  EXPECT_EQ(m.Text("lbDIall"), "Stereo, No AH, Not Compr., Dynamic");
  const char* bits[] = {"Stereo", "No AH", "Not Compr.", "Dynamic"};
  for (int b = 0; b < 4; ++b) {
    EXPECT_EQ(m.Text("edDIb" + std::to_string(b)), bits[b]);
    EXPECT_EQ(m.Light("msiDIb" + std::to_string(b)), di[b]);
  }
  EXPECT_EQ(m.Text("edTA"), "ON");
  EXPECT_EQ(m.Text("edMS1"), "Music");
  // Code tables announced by hand.
  const std::pair<uint8_t, const char*> tables[] = {
      {1, "G0"}, {2, "G1"}, {3, "G2"}, {0, "Default"}, {9, "Default"}};
  for (auto [n, text] : tables) {
    // Code 0, and a code above 3 such as 9, show as Default.
    change(rcCodeTable, {n, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(m.Text("lbCCT"), text) << int(n);
  }
}

TEST_F(RdsDisplayTest, ClockTimeOfTheStandardsExample) {
  // MJD 45218 is 6 September 1982, a Monday in week 36; 14:35, offset +1:30.
  const uint32_t mjd = 45218;
  // Hour from bit 12, minute in bits 6-11 and the offset 3 in the low bits, shown as +01:30.
  const uint32_t hms = (14u << 12) | (35u << 6) | 3u;
  // The day number needs more than 15 bits: its top bits (45218 >> 15 = 1) go into B, the rest
  // into C above the hour's top bit, and D takes the low 16 bits of hms.
  feed(kStationPI, grpB(4, 0, static_cast<int>(mjd >> 15)), static_cast<uint16_t>((mjd << 1) | (hms >> 16)),
       static_cast<uint16_t>(hms));
  EXPECT_EQ(m.Text("lbDate"), "06 Sep 1982, Mon, week 36");
  EXPECT_EQ(m.Text("lbTime"), "14:35 +01:30");
  EXPECT_EQ(m.Text("edCT"), "45218");
  EXPECT_EQ(m.Text("ctMonth1"), "Sep");
  EXPECT_EQ(m.Text("ctDayWeek1"), "Mon");
  EXPECT_EQ(m.Text("ctWeek1"), "36");
  EXPECT_EQ(m.Text("ctOfs1"), "+01:30");
  EXPECT_EQ(m.Text("lbDate1"), m.Text("lbDate"));
  // A hand-made change without a day number shows no made-up date.
  change(rcClockTime, {0, 0, 0, 0, 0x40, 0x8C, 0, 0});
  EXPECT_EQ(m.Text("lbDate"), "??");
  EXPECT_EQ(m.Text("ctMonth1"), "??");
  EXPECT_EQ(m.Text("ctDayWeek1"), "??");
  EXPECT_EQ(m.Text("lbTime"), "08:49 +00:00");
}

TEST_F(RdsDisplayTest, AFGridTakesTwoPairsARowForMethodAAndOneForB) {
  // Method A: one list of 4 frequencies.
  feed(kStationPI, grpB(0, 0, 0), (228 << 8) | 1, twoChars('A', 'B'));
  feed(kStationPI, grpB(0, 0, 1), (11 << 8) | 21, twoChars('A', 'B'));
  feed(kStationPI, grpB(0, 0, 2), (31 << 8) | 205, twoChars('A', 'B'));
  feed(kStationPI, grpB(0, 0, 3), (228 << 8) | 1, twoChars('A', 'B'));
  const TRdsGrid& a = grid("ngAFList");
  EXPECT_EQ(m.Text("lbAFNMT").substr(0, 2), "4A");
  ASSERT_EQ(a.RowCount(), 2);
  // Method A fills the first four columns, two pairs a row; method B uses the last two.
  EXPECT_EQ(a.Visible, (std::vector<bool>{true, true, true, true, false, false}));
  EXPECT_EQ(a.Cell(0, 0), "1");
  EXPECT_EQ(a.Cell(1, 0), "87.6 MHz");
  EXPECT_EQ(a.Cell(2, 1), "4");
  // The second AF grid holds the same rows as the first.
  EXPECT_EQ(grid("ngAFList1").Rows, a.Rows);

  // Method B: the tuned frequency with its pairs.
  c.Clear();
  m.Clear();
  // 229 with 50 names 50 (87.5 + 5.0 = 92.5 MHz) as the tuned frequency; the later pairs each hold
  // 50 with another frequency.
  const uint16_t b[] = {(229 << 8) | 50, (50 << 8) | 60, (70 << 8) | 50, (229 << 8) | 50};
  for (int i = 0; i < 4; ++i) feed(kStationPI, grpB(0, 0, i), b[i], twoChars('A', 'B'));
  const TRdsGrid& g = grid("ngAFList");
  EXPECT_EQ(g.Visible, (std::vector<bool>{false, false, false, false, true, true}));
  ASSERT_GE(g.RowCount(), 2);
  for (int r = 0; r < g.RowCount(); ++r) {
    // Method B numbers its rows from 1 in column 4 and leaves the method A columns empty.
    EXPECT_EQ(g.Cell(4, r), std::to_string(r + 1));
    EXPECT_TRUE(g.Cell(0, r).empty());
  }
  EXPECT_NE(m.Text("lbAFNMT").find("B 92.5MHz"), std::string::npos) << m.Text("lbAFNMT");
}

TEST_F(RdsDisplayTest, AFAnalyserKeepsTwentySequencesAndListsAtMost102Pairs) {
  for (int i = 0; i < 21; ++i)
    change(rcAFPair, {static_cast<uint8_t>(i + 1), static_cast<uint8_t>(224 + i % 26)});
  ASSERT_EQ(m.AFSequences().size(), 20u);
  // The first sequence (count 0, then frequency 1) went.
  EXPECT_EQ(m.AFSequences().front().Pairs.front(), ((224 + 1) << 8) | 2);

  m.Clear();
  change(rcAFPair, {5, 227});  // "Declared:3", 88.0
  // 102 plain pairs follow the count pair, one sequence of 103 pairs.
  for (int i = 0; i < 102; ++i) change(rcAFPair, {static_cast<uint8_t>(1 + i % 200), 10});
  ASSERT_EQ(m.AFSequences().size(), 1u);
  ASSERT_EQ(m.AFSequences()[0].Pairs.size(), 103u);
  const auto& lines = m.Memo("AFPairs");
  // The count pair gives two lines, 101 more pairs one each, then "...".
  ASSERT_EQ(lines.size(), 2u + 101u + 1u);
  // 227 is three above 224, hence Declared:3; 5 reads as 87.5 + 0.5 = 88.0.
  EXPECT_EQ(lines[0], "Declared:3");
  EXPECT_EQ(lines[1], "88.0");
  // The high byte comes first: 10 is 88.5 and 1 is 87.6.
  EXPECT_EQ(lines[2], "88.5 - 87.6");
  EXPECT_EQ(lines.back(), "...");
  // A pair before any count code opens a sequence of its own.
  m.Clear();
  change(rcAFPair, {1, 10});
  ASSERT_EQ(m.AFSequences().size(), 1u);
  EXPECT_EQ(m.Memo("AFPairs"), (std::deque<std::string>{"88.5 - 87.6"}));
}

TEST_F(RdsDisplayTest, SlowLabellingCodeVariants) {
  struct Case {
    uint16_t c;
    int variant;
    const char* data;
  };
  // Variant 0: paging 2, extended country code E0 with PI nibble 5.
  const Case cases[] = {{0x02E0, 0, "0736 [$02E0], Paging=2, Country="},
                        {0x3009, 3, "0009 [$0009], "},
                        {0xD123, 5, "0291 [$0123]"}};
  for (const Case& k : cases) {
    // 1A: block C carries the variant in bits 12-14 with its data below; D carries 0x1234 as the
    // programme item number.
    feed(kStationPI, grpB(1, 0, 0), k.c, 0x1234);
    const TRdsGrid& g = grid("ngSLC");
    ASSERT_EQ(g.RowCount(), 8);
    // The data column starts with the variant's data bits in decimal and hex: 0xD123 gives variant
    // 5 and 0x123 = 291.
    EXPECT_EQ(g.Cell(2, k.variant).rfind(k.data, 0), 0u) << g.Cell(2, k.variant);
    for (int r = 0; r < 8; ++r)
      EXPECT_EQ(g.FirstColumnColour[r], r == k.variant ? kColorLime : kColorDefault);
    EXPECT_EQ(m.Memo("memVCHistory").back(), std::to_string(k.variant));
  }
  // The LA flag is bit 15 of the last block C, 0xD123.
  EXPECT_EQ(m.Text("edLA"), "1");
  EXPECT_EQ(grid("ngSLC").Cell(1, 7), "EWS Identification");
  EXPECT_EQ(m.Text("edPIN"), "4660");
  // 0x1234 is 4660, and 0x1234 >> 11 gives day 2.
  EXPECT_EQ(m.Text("lbPinDay"), "2");
  for (int i = 0; i < 25; ++i)
    feed(kStationPI, grpB(1, 0, 0), static_cast<uint16_t>(0x1000 * (i % 8) + i), 0);
  // 28 variants have been received by now; the history keeps the last 20.
  EXPECT_EQ(m.Memo("memVCHistory").size(), 20u);
}

TEST_F(RdsDisplayTest, RTPlusHistoryDropsRowZeroAndTheTagRowsMoveWithIt) {
  announce(22, 0x4BD7);  // RT+ on 11A
  // The AID shows in decimal and hex: 0x4BD7 is 19415.
  EXPECT_EQ(grid("ng3").Cell(2, 0), "19415 [$4BD7] RT+");
  sendRT("HELLO WORLD NOW PLAYING SOMETHING VERY LONG IN THE RADIOTEXT 64");
  auto tags = [&](int toggle, int sm1, int sm2) {
    // Tag 1: class 1 (title) at sm1, 4 long; tag 2: class 4 (artist) at sm2, 2 long.
    const uint16_t b = grpB(11, 0, (toggle << 4) | 0x08 | 0);
    const uint16_t cc = static_cast<uint16_t>((1 << 13) | (sm1 << 7) | (3 << 1) | 0);
    const uint16_t d = static_cast<uint16_t>((4 << 11) | (sm2 << 5) | 1);
    feed(kStationPI, b, cc, d);
  };
  // 25 groups with two tag rows each fill the 50-row history.
  for (int i = 0; i < 25; ++i) tags(i & 1, i % 40, 50);
  const TRdsGrid& h = grid("ngRTP");
  ASSERT_EQ(h.RowCount(), 50);
  const auto row2 = h.Rows[2];
  // One more group drops the two oldest rows together, so the old row 2 becomes row 0 and the new
  // tags land in rows 48 and 49.
  tags(1, 6, 50);
  ASSERT_EQ(h.RowCount(), 50);
  EXPECT_EQ(h.Rows[0], row2);
  EXPECT_EQ(m.RTPDraw().T1idx, 48);
  EXPECT_EQ(m.RTPDraw().T2idx, 49);
  EXPECT_EQ(h.Cell(3, 48), "6");
  // Characters 6 to 9 of "HELLO WORLD ..." are WORL.
  EXPECT_EQ(h.Cell(6, 48), "WORL");
  EXPECT_EQ(h.Cell(5, 49), "[04] ITEM.ARTIST");
  EXPECT_EQ(m.Text("edT1content"), "WORL");
  EXPECT_EQ(m.Text("edT1class"), "[01] ITEM.TITLE");

  // Markers past the text take only characters that exist.
  c.Clear();
  m.Clear();
  announce(22, 0x4BD7);
  // The carriage return ends the text after nine characters.
  sendRT("SHORT TXT\r");
  tags(0, 6, 40);  // tag 1 from 6, 4 long in a 9-character text; tag 2 beyond it
  // Start 6 with four characters runs past the end, so only characters 6-8 are taken and LM1 drops
  // from 3 to 2.
  EXPECT_EQ(m.Text("edT1content"), "TXT");
  EXPECT_EQ(m.Text("edT2content"), "");
  EXPECT_EQ(m.RTPDraw().LM1, 2);
  // Tag 2's start is held at the text length 9, giving empty content, while edT2start still shows
  // the received 40.
  EXPECT_EQ(m.RTPDraw().SM2, 9);
  EXPECT_EQ(m.RTPDraw().RT2, u"");
  EXPECT_EQ(m.Text("edT2start"), "40");
  // Hand-made extremes of both markers.
  EXPECT_EQ(RTPlusContent(u"ABC", 2, 63), u"C");
  EXPECT_EQ(RTPlusContent(u"ABC", 3, 0), u"");
  EXPECT_EQ(RTPlusContent(u"", 0, 0), u"");
}

TEST_F(RdsDisplayTest, TrafficMessagesTuningAndSystemInformation) {
  // System information on 8A: variant 0 with LTN 12, international and urban.
  announce(16, 0xCD46, static_cast<uint16_t>((0 << 14) | (12 << 6) | (1 << 4) | (1 << 3) | 1));
  EXPECT_EQ(m.Text("edTMCLTN"), "12");
  EXPECT_EQ(m.Text("edTMCMGS"), "I U ");
  // Variant 1: gap 2 in bits 12-13 shows as 2 (08), and SID 33 from bit 6 as $21.
  announce(16, 0xCD46, static_cast<uint16_t>((1 << 14) | (2 << 12) | (33 << 6) | (1 << 4) | (2 << 2) | 3));
  EXPECT_EQ(m.Text("edTMCGap"), "2 (08)");
  EXPECT_EQ(m.Text("edTMCSID"), "33 [$21]");
  EXPECT_EQ(m.Text("edTMCtd"), "3");
  // The announcement row shows code 16 as 08A and the AID 0xCD46 as 52550.
  EXPECT_EQ(grid("ng3").Cell(0, 1), "08A");
  EXPECT_EQ(grid("ng3").Cell(2, 1), "52550 [$CD46] TMC");

  // An ALERT-C single-group message laid out by hand: F = 1, duration 2,
  // diversion 1, direction 1 (negative), extent 3, event 101, location 12345.
  const uint16_t b = grpB(8, 0, (0 << 4) | (1 << 3) | 2);
  const uint16_t cc = static_cast<uint16_t>((1 << 15) | (1 << 14) | (3 << 11) | 101);
  feed(kStationPI, b, cc, 12345);
  const TRdsGrid& tmc = grid("ngTMC");
  ASSERT_EQ(tmc.RowCount(), 1);
  // The extent shows as -3 because the direction bit is set; 101 is $0065 and 12345 is $3039.
  EXPECT_EQ(tmc.Rows[0],
            (std::vector<std::string>{"1", "2", "1", "1", "-3", "0101 [$0065]", "12345 [$3039]"}));
  // Not into the open-data grid: 8A belongs to the traffic channel here.
  EXPECT_EQ(grid("ng8").RowCount(), 1);

  // Tuning information: variant 6, one outside 4..9, variant 9.
  feed(kStationPI, grpB(8, 0, 0x10 | 6), (1 << 8) | 11, 0xD312);
  feed(kStationPI, grpB(8, 0, 0x10 | 2), 0, 0);
  feed(kStationPI, grpB(8, 0, 0x10 | 9), static_cast<uint16_t>((5 << 10) | (1 << 9) | (1 << 6) | 7), 0xD312);
  const auto& vc = m.Memo("memTMCVCHistory");
  ASSERT_EQ(vc.size(), 3u);
  EXPECT_EQ(vc[0], "6 AF $01 $0B");
  // Variant 2 still adds a history line, but an empty one.
  EXPECT_EQ(vc[1], "");
  EXPECT_EQ(vc[2], "9 LTN/SID/MGS");
  EXPECT_EQ(m.Memo("memLTN").back(), "5 / 7 / IU");
  EXPECT_EQ(m.Text("lbAFPI"), "D312");
  // 60 more messages leave the traffic grid at its cap of 50 rows.
  for (int i = 0; i < 60; ++i) feed(kStationPI, b, static_cast<uint16_t>(cc + i), 12345);
  EXPECT_EQ(tmc.RowCount(), 50);
}

TEST_F(RdsDisplayTest, GroupGridsFormatEveryFamily) {
  struct Case {
    uint16_t b, c, d;
    const char* grid;
    std::vector<std::string> row;
  };
  const Case cases[] = {
      {grpB(3, 0, 0), 0x0000, 0x1234, "ng3", {"Not carried", "00000 [$0000]", "04660 [$1234] "}},
      {grpB(3, 0, 0x1F), 0x0001, 0x6552, "ng3", {"Data Fault", "00001 [$0001]", "25938 [$6552] eRT"}},
      {grpB(6, 1, 0x05), kStationPI, 0x00FF, "ng6", {"05 [$05]", "N/A", "00255 [$00FF]"}},
      {grpB(6, 0, 0x1F), 0x0102, 0x00FF, "ng6", {"31 [$1F]", "00258 [$0102]", "00255 [$00FF]"}},
      {grpB(5, 0, 0x03), 0xABCD, 0x0001, "ng5A", {"03 [$03]", "43981 [$ABCD]", "00001 [$0001]"}},
      {grpB(7, 0, 0x1A), 0x0010, 0x0020, "ng7A", {"1", "10 [$0A]", "00016 [$0010]", "00032 [$0020]"}},
      {grpB(7, 1, 0x1A), kStationPI, 0x0020, "ng7B", {"26 [$1A]", "00032 [$0020]"}},
      {grpB(13, 0, 0x1D), 0xB5FF, 0xBEEF, "ng13A", {"3", "5", "11", "1", "$01FF", "$BEEF"}},
      {grpB(15, 0, 0x02), 0x0001, 0x0002, "ng15", {"02 [$02]", "00001 [$0001]", "00002 [$0002]"}},
  };
  for (const Case& k : cases) {
    feed(kStationPI, k.b, k.c, k.d);
    const TRdsGrid& g = grid(k.grid);
    ASSERT_GE(g.RowCount(), 1) << k.grid;
    EXPECT_EQ(g.Rows.back(), k.row) << k.grid;
  }
  // Each column of a 13A row is written once: a formatter never gives two
  // texts for one column.
  for (int blk = 0; blk < 4; ++blk) {
    // Every block is formatted with all bits set so each column gets a value.
    const TBlockTexts t = FormatGroupBlock(TGroupFormatter::G13A, blk, 0xFFFF, false);
    for (size_t i = 0; i < t.Columns.size(); ++i)
      for (size_t j = i + 1; j < t.Columns.size(); ++j) EXPECT_NE(t.Columns[i], t.Columns[j]);
  }
  // Block A of 13A carries the PI and gives no texts.
  EXPECT_TRUE(FormatGroupBlock(TGroupFormatter::G13A, 0, kStationPI, false).Texts.empty());
}

TEST_F(RdsDisplayTest, AFullGridDropsItsOldestRowPerGroup) {
  // With three page rows, five groups leave those carrying 3, 4 and 5.
  m.Grid("ng9")->PageRows = 3;
  for (uint16_t i = 1; i <= 5; ++i) feed(kStationPI, grpB(9, 0, 0), i, i);
  const TRdsGrid& g = grid("ng9");
  ASSERT_EQ(g.RowCount(), 3);
  EXPECT_EQ(g.Cell(1, 0), "00003 [$0003]");
  EXPECT_EQ(g.Cell(1, 2), "00005 [$0005]");
}

TEST_F(RdsDisplayTest, EnhancedOtherNetworksAndFastSwitching) {
  m.SetMode(TRDSMode::modeRDS);
  const uint16_t on = 0xC201;
  // 14A with the low four bits as variant: variant 0 carries PS characters 1 and 2, and block D
  // the other network's PI.
  feed(kStationPI, grpB(14, 0, 0x10 | 0), twoChars('O', 'T'), on);
  // Variant 13: PTY 31 from bit 11 and TA in bit 0 of block C.
  feed(kStationPI, grpB(14, 0, 0x10 | 13), static_cast<uint16_t>((31 << 11) | 1), on);
  // Variant 12: 0xD005 gives LA 1, ILS 1 and linkage set number 5.
  feed(kStationPI, grpB(14, 0, 0x10 | 12), 0xD005, on);
  EXPECT_EQ(m.Text("edPIEON"), "C201");
  EXPECT_EQ(m.Text("edPTYEON"), "Alarm");
  EXPECT_EQ(m.Text("edTAEON"), "ON");
  EXPECT_EQ(m.Text("edLAEON"), "1");
  EXPECT_EQ(m.Text("edILS"), "1");
  EXPECT_EQ(m.Text("edLSN"), "5");
  EXPECT_EQ(m.Text("lbNumAFEON"), "??");
  const TRdsGrid& g = grid("ng14");
  ASSERT_EQ(g.RowCount(), 3);
  // 'O' and 'T' show in decimal as 079 and 084 and together as $4F54.
  EXPECT_EQ(g.Rows[0], (std::vector<std::string>{"0", "PS 1 2", "079 084 $4F54"}));
  EXPECT_EQ(g.Cell(1, 1), "PTY, TA");
  for (int i = 0; i < 20; ++i) feed(kStationPI, grpB(14, 0, 0x10 | 15), static_cast<uint16_t>(i), on);
  // The grid stops at 14 rows here.
  EXPECT_EQ(g.RowCount(), 14);

  // 15B: TA, MS and the decoder information of its own.
  feed(kStationPI, grpB(15, 1, 0x10 | 0x08 | 0x04 | 3), kStationPI, grpB(15, 1, 0x10 | 0x08 | 0x04 | 3));
  EXPECT_EQ(m.Text("edTA15"), "ON");
  EXPECT_EQ(m.Text("edMS15"), "Music");
  EXPECT_EQ(m.Text("edDI15b0"), "Stereo");
  EXPECT_EQ(m.Light("msiDI15b0"), 1);
}

TEST_F(RdsDisplayTest, LatestFieldsReturnWithoutAppendingRows) {
  for (int pass = 0; pass < 2; ++pass)
    for (int s = 0; s < 4; ++s)
      feed(kStationPI, grpB(0, 0, s), 0xE210, twoChars("RADIO 1 "[2 * s], "RADIO 1 "[2 * s + 1]));
  feed(kStationPI, grpB(9, 0, 0), 1, 2);
  feed(kStationPI, grpB(1, 0, 0), 0x3009, 0);
  announce(22, 0x4BD7);
  // Clear drops all model state; ShowLatestFields must bring the texts back from the collector's
  // latest values without replaying grid rows or histories.
  m.Clear();
  const int before = sink.grids;
  m.ShowLatestFields(c);
  EXPECT_EQ(m.Text("edPS"), "RADIO 1 ");
  EXPECT_EQ(m.Text("edPI"), "54A8");
  EXPECT_EQ(grid("ng9").RowCount(), 0);
  EXPECT_EQ(grid("ng3").RowCount(), 0);
  EXPECT_TRUE(m.Memo("memVCHistory").empty());
  EXPECT_TRUE(m.AFSequences().empty());
  EXPECT_EQ(sink.grids, before + 2) << "only the AF grids are rewritten";
}

TEST_F(RdsDisplayTest, PSSelectionMarksOnlyCharactersThatExist) {
  feed(kStationPI, grpB(0, 0, 1), 0xE210, twoChars('D', 'I'));
  // Segment 1 writes characters 2 and 3, so those are selected.
  EXPECT_EQ(m.Selection("edPS").Start, 2);
  EXPECT_EQ(m.Selection("edPS").Length, 2);
  TRDSString r;
  InitRDSString(r, 8, 2);
  std::memcpy(r.Str, "AB", 2);
  r.Str[2] = 0x0D;  // the text ends after two characters
  // The insert position lies past the two existing characters.
  r.InsertPosition = 7;
  std::vector<uint8_t> p(sizeof r);
  std::memcpy(p.data(), &r, sizeof r);
  change(rcPS, p);
  EXPECT_EQ(m.Text("edPS"), "AB");
  const TRdsTextSel s = m.Selection("edPS");
  // The selection stays within the two existing characters.
  EXPECT_LE(s.Start + s.Length, 2);
  EXPECT_GE(s.Start, 0);
}

}  // namespace
}  // namespace zk::rds
