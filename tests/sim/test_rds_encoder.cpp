/*
 * Checks the RDS block coder and the group encoder against field layouts unpacked by hand in each
 * test. It covers the CRC checkword and offset syndromes, the bit positions in groups 0A, 1A, 2A,
 * 4A, 8A and 11A, and the mix of groups that next() chooses as the bit clock advances. It also
 * checks the parameter validation in the RdsGroupEncoder constructor. A group is 104 bits long, so
 * the tests advance the bit position by 104 for each call to next().
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "sim/rds_encoder.h"
#include "signal_checks.h"

namespace zk::sim {
namespace {

using test::rdsSyndrome;

// Enables every optional service at once so one encoder can emit each group type. The RT+ tags
// index into rt: "Now playing: " is 13 characters, so the artist starts at 13, and its 11
// characters are sent as length 10. The title starts at 13 + 11 + 3 = 27, and its 10 characters
// are sent as 9.
StationParams fullStation() {
  StationParams s;
  s.pi = 0xD3C2;
  s.ps = "ZK RADIO";
  s.rt = "Now playing: Test Artist - Test Title";
  s.pty = 10;
  s.tp = true;
  s.ta = false;
  s.ms = true;
  s.di = 0x1;
  s.afKHz = {88000, 99500, 104300};
  s.ecc = 0xE0;
  s.language = 8;
  s.pinDay = 14, s.pinHour = 9, s.pinMinute = 30;
  s.rtPlus.enabled = true;
  s.rtPlus.tag1 = {4, 13, 10};   // item.artist "Test Artist"
  s.rtPlus.tag2 = {1, 27, 9};    // item.title "Test Title"
  s.tmc.enabled = true;
  return s;
}

TEST(RdsChecks, OffsetWordsHaveTheStandardSyndromes) {
  // A block of zero information carries only its offset word.
  const std::pair<RdsOffset, uint16_t> cases[] = {{RdsOffset::A, 0x3D8},
                                                  {RdsOffset::B, 0x3D4},
                                                  {RdsOffset::C, 0x25C},
                                                  {RdsOffset::Cprime, 0x3CC},
                                                  {RdsOffset::D, 0x258}};
  // The top 16 bits must be the information word unchanged, and the syndrome must match the offset
  // whatever the information, since a valid codeword contributes nothing to it.
  for (auto [offset, syndrome] : cases) {
    for (uint32_t info : {0x0000u, 0xFFFFu, 0xD3C2u, 0x2045u, 0x8001u}) {
      const uint32_t block = rdsEncodeBlock(static_cast<uint16_t>(info), offset);
      EXPECT_EQ(block >> 10, info);
      EXPECT_EQ(rdsSyndrome(block), syndrome) << std::hex << info;
    }
  }
}

TEST(RdsChecks, CheckwordIsTheRemainderOfTheGeneratorPolynomial) {
  // Every single-bit information word: the block without offset must be a
  // multiple of g(x), checked by long division independent of the encoder.
  const uint32_t g = 0b10110111001;
  for (int bit = 0; bit < 16; ++bit) {
    const uint16_t info = static_cast<uint16_t>(1u << bit);
    uint32_t word = (uint32_t(info) << 10) | rdsCrc10(info);
    // Polynomial long division over GF(2): for each set bit from 25 down to 10, XOR in g shifted
    // so that its x^10 term lands on that bit; a true codeword leaves a remainder of zero.
    for (int b = 25; b >= 10; --b)
      if (word & (1u << b)) word ^= g << (b - 10);
    EXPECT_EQ(word, 0u) << "bit " << bit;
    // The same codeword through rdsSyndrome must give zero, which ties the test helper to the
    // independent division above.
    EXPECT_EQ(rdsSyndrome((uint32_t(info) << 10) | rdsCrc10(info)), 0);
  }
}

TEST(RdsGroups, Group0ACarriesPsAfFlagsAndDecoderIdentification) {
  StationParams s = fullStation();
  s.ta = true;
  s.di = 0x4;  // d2 (compressed) set; d0 follows stereo
  RdsGroupEncoder enc(s);
  // AF list method A: 224 + N first, 205 fills the last pair.
  const std::pair<int, int> afPairs[] = {{224 + 3, 5}, {120, 168}};
  // group0A takes the PS segment first and the AF pair second. The pairs alternate, so segments 2
  // and 3 repeat pairs 0 and 1. With three AFs the first pair is 227 (224 + 3) followed by code 5.
  for (int seg = 0; seg < 4; ++seg) {
    const RdsGroup g = enc.group0A(seg, seg);
    EXPECT_EQ(g.blocks[0], 0xD3C2);
    EXPECT_EQ(g.groupCode(), 0);
    EXPECT_EQ((g.blocks[1] >> 10) & 1, 1) << "TP";
    EXPECT_EQ((g.blocks[1] >> 5) & 0x1F, 10) << "PTY";
    EXPECT_EQ((g.blocks[1] >> 4) & 1, 1) << "TA";
    EXPECT_EQ((g.blocks[1] >> 3) & 1, 1) << "MS";
    EXPECT_EQ(g.blocks[1] & 3, seg);
    const int expectedDi[4] = {0, 1, 0, 1};  // d3, d2, d1, d0 (stereo)
    // Segment n carries di bit 3 - n, so di 0x4 yields a 1 only in segment 1, and the 1 expected
    // in segment 3 does not come from di.
    EXPECT_EQ((g.blocks[1] >> 2) & 1, expectedDi[seg]) << "segment " << seg;
    // Block 3 holds two PS characters, high byte first; segment 1 of "ZK RADIO" carries ' ' and
    // 'R'.
    EXPECT_EQ(g.blocks[3] >> 8, static_cast<uint8_t>(s.ps[2 * seg]));
    EXPECT_EQ(g.blocks[3] & 0xFF, static_cast<uint8_t>(s.ps[2 * seg + 1]));
    const auto [a, b] = afPairs[seg % 2];
    EXPECT_EQ(g.blocks[2] >> 8, a);
    EXPECT_EQ(g.blocks[2] & 0xFF, b);
  }
  // 88.0 MHz = code 5, 99.5 MHz = 120, 104.3 MHz = 168, then filler 205.
  EXPECT_EQ(enc.group0A(0, 1).blocks[2], (120 << 8) | 168);
  // With two AFs the count code is 226, and the second pair is 120 padded with the filler 205.
  s.afKHz = {88000, 99500};
  EXPECT_EQ(RdsGroupEncoder(s).group0A(0, 1).blocks[2], (120 << 8) | 205);
  // An empty list still sends the count code 224 (N = 0) beside the filler.
  s.afKHz.clear();
  EXPECT_EQ(RdsGroupEncoder(s).group0A(0, 0).blocks[2], (224 << 8) | 205);
}

TEST(RdsGroups, RadioTextSegmentsEndMarkerAndAbFlag) {
  StationParams s = fullStation();
  s.rt = "HELLO";  // 5 chars + 0x0D -> 2 segments
  RdsGroupEncoder enc(s);
  ASSERT_EQ(enc.radioTextSegments(), 2);
  const RdsGroup g0 = enc.group2A(0), g1 = enc.group2A(1);
  EXPECT_EQ(g0.groupCode(), rdsGroupCode(2));
  EXPECT_EQ(g0.blocks[2], ('H' << 8) | 'E');
  EXPECT_EQ(g0.blocks[3], ('L' << 8) | 'L');
  // The low four bits of block 1 hold the text segment address.
  EXPECT_EQ(g1.blocks[1] & 0xF, 1);
  EXPECT_EQ(g1.blocks[2], ('O' << 8) | 0x0D);
  // After the 0x0D end marker, the rest of the segment is padded with spaces.
  EXPECT_EQ(g1.blocks[3], (' ' << 8) | ' ');
  // Bit 4 of block 1 is the text A/B flag; its starting value follows s.rtAB.
  const int ab = (g0.blocks[1] >> 4) & 1;
  EXPECT_EQ(ab, s.rtAB ? 1 : 0);
  enc.setRadioText("A NEW TEXT");
  EXPECT_NE((enc.group2A(0).blocks[1] >> 4) & 1, ab) << "a new text flips A/B";

  // A full 64-character text has no end marker and uses all 16 segments.
  s.rt = std::string(64, 'x');
  RdsGroupEncoder full(s);
  // 64 characters at four per segment give 16 segments, and the last one holds characters 60 to
  // 63.
  EXPECT_EQ(full.radioTextSegments(), 16);
  EXPECT_EQ(full.group2A(15).blocks[3], ('x' << 8) | 'x');
}

TEST(RdsGroups, SlowLabellingProgrammeItemAndOpenDataGroups) {
  RdsGroupEncoder enc(fullStation());
  // The argument selects the variant. Variant 0 puts the ECC in the low byte of block 2. Variant 3
  // puts 3 in bits 12 to 14 and language 8 below it, giving 0x3008. Block 3 is the programme item
  // number: day in bits 11 to 15, hour in 6 to 10, minute in 0 to 5.
  const RdsGroup ecc = enc.group1A(0), lang = enc.group1A(3);
  EXPECT_EQ(ecc.groupCode(), rdsGroupCode(1));
  EXPECT_EQ(ecc.blocks[2], 0x00E0);
  EXPECT_EQ(lang.blocks[2], 0x3008);
  EXPECT_EQ(ecc.blocks[3], (14 << 11) | (9 << 6) | 30);

  // A station with a programme item number only sends 1A with no ECC.
  StationParams pinOnly;
  pinOnly.pinDay = 3;
  RdsGroupEncoder pe(pinOnly);
  bool sent1A = false;
  // Sixteen calls at successive group starts must include at least one 1A. Its block 2 is zero
  // because no ECC is set, and the top five bits of block 3 hold day 3.
  for (int i = 0; i < 16; ++i) {
    const RdsGroup g = pe.next(i * 104);
    if (g.groupCode() != rdsGroupCode(1)) continue;
    sent1A = true;
    EXPECT_EQ(g.blocks[2], 0x0000);
    EXPECT_EQ(g.blocks[3] >> 11, 3);
  }
  EXPECT_TRUE(sent1A);

  const RdsGroup rtp = enc.group11A();
  EXPECT_EQ(rtp.groupCode(), rdsGroupCode(11));
  // Tag 1: content type 4, start 13, length 10; tag 2: 1, 27, 9.
  const int ct1 = ((rtp.blocks[1] & 7) << 3) | (rtp.blocks[2] >> 13);
  EXPECT_EQ(ct1, 4);
  EXPECT_EQ((rtp.blocks[2] >> 7) & 0x3F, 13);
  EXPECT_EQ((rtp.blocks[2] >> 1) & 0x3F, 10);
  // Content type 2 joins bit 0 of block 2 with the top five bits of block 3, and its length field
  // is only five bits wide.
  const int ct2 = ((rtp.blocks[2] & 1) << 5) | (rtp.blocks[3] >> 11);
  EXPECT_EQ(ct2, 1);
  EXPECT_EQ((rtp.blocks[3] >> 5) & 0x3F, 27);
  EXPECT_EQ(rtp.blocks[3] & 0x1F, 9);
  EXPECT_EQ((rtp.blocks[1] >> 3) & 1, 1) << "item running";

  const RdsGroup tmc = enc.group8A();
  EXPECT_EQ(tmc.groupCode(), rdsGroupCode(8));
  EXPECT_EQ((tmc.blocks[1] >> 3) & 3, 1) << "T = 0, F = 1: single-group user message";
  // fullStation sets only tmc.enabled, so these event and location values are ones the encoder
  // supplies without station input.
  EXPECT_EQ(tmc.blocks[2] & 0x7FF, 101);
  EXPECT_EQ(tmc.blocks[3], 12345);
  // The top two bits of the 16-bit system word are the variant n; variant 0 carries the location
  // table number in bits 6 to 11.
  EXPECT_EQ(enc.tmcSystemMessage(0) >> 14, 0);
  EXPECT_EQ((enc.tmcSystemMessage(0) >> 6) & 0x3F, 1) << "location table number";
  EXPECT_EQ(enc.tmcSystemMessage(1) >> 14, 1);
}

TEST(RdsGroups, ClockTimeGroupEncodesMjdUtcAndOffset) {
  // 2000-01-01 is MJD 51544 and 1858-11-17 is MJD 0.
  EXPECT_EQ(rdsModifiedJulianDay(2000, 1, 1), 51544);
  EXPECT_EQ(rdsModifiedJulianDay(1858, 11, 17), 0);
  // 40587 is the MJD of the Unix epoch, so the line below turns a day number into Unix seconds at
  // 17:42:31 UTC.
  EXPECT_EQ(rdsModifiedJulianDay(1970, 1, 1), 40587);

  StationParams s = fullStation();
  s.clock.localOffsetHalfHours = -5;
  RdsGroupEncoder enc(s);
  const int64_t t = (rdsModifiedJulianDay(2026, 12, 14) - 40587) * 86400 + 17 * 3600 + 42 * 60 + 31;
  const RdsGroup g = enc.group4A(t);
  // The 17-bit MJD spans the low two bits of block 1 and the top 15 of block 2. The five-bit hour
  // takes bit 0 of block 2 and the top four bits of block 3.
  const uint32_t mjd = ((g.blocks[1] & 3u) << 15) | (g.blocks[2] >> 1);
  const uint32_t hour = ((g.blocks[2] & 1u) << 4) | (g.blocks[3] >> 12);
  EXPECT_EQ(mjd, rdsModifiedJulianDay(2026, 12, 14));
  EXPECT_EQ(hour, 17u);
  EXPECT_EQ((g.blocks[3] >> 6) & 0x3F, 42) << "minute; the seconds are dropped";
  // An offset of -5 half-hours is sent with sign bit 5 set and the magnitude 5 in the low five
  // bits.
  EXPECT_EQ((g.blocks[3] >> 5) & 1, 1) << "negative offset";
  EXPECT_EQ(g.blocks[3] & 0x1F, 5);
}

TEST(RdsGroups, CycleSendsEveryKindAndClockAtTheMinuteEdge) {
  StationParams s = fullStation();
  s.clock.enabled = true;
  s.clock.startUtcSeconds = 1'800'000'000 - 1;  // one second before a minute edge
  ASSERT_EQ(s.clock.startUtcSeconds % 60, 59);
  RdsGroupEncoder enc(s);
  std::map<int, int> count;
  std::vector<int64_t> clockAt;
  std::set<int> psSegments;
  int64_t bit = 0;
  for (int i = 0; i < 16 * 10; ++i) {  // ~14 s
    const RdsGroup g = enc.next(bit);
    ++count[g.groupCode()];
    EXPECT_EQ(g.blocks[0], s.pi);
    if (g.groupCode() == rdsGroupCode(4)) clockAt.push_back(bit);
    if (g.groupCode() == 0) psSegments.insert(g.blocks[1] & 3);
    bit += 104;
  }
  // Each service that fullStation enables must appear at least once in 160 groups.
  for (int type : {0, 1, 2, 3, 8, 11}) EXPECT_GT(count[rdsGroupCode(type)], 0) << "group " << type << "A";
  EXPECT_EQ(psSegments.size(), 4u);
  // This is an integer percentage, so at least 72 of the 160 groups must be 0A.
  EXPECT_GE(count[0] * 100 / 160, 45) << "PS in about half the groups";
  // Exactly one clock group, starting within one group time after the edge.
  ASSERT_EQ(clockAt.size(), 1u);
  // Bits convert to seconds at 1187.5 bits/s. The minute edge falls one second in, at bit 1187.5,
  // and the clock group must start before the next slot 104 bits later. The following edge lies 60
  // s on, beyond the 14 s run, so only one clock group can appear.
  const double at = double(clockAt[0]) / 1187.5;
  EXPECT_GE(at, 1.0);
  EXPECT_LT(at, 1.0 + 104 / 1187.5);
}

TEST(RdsGroups, StationWithoutOptionalServicesSendsOnly0A) {
  // The test requires that default StationParams with an empty text leave every optional group
  // off, so all 40 groups must be 0A.
  StationParams s;
  s.rt.clear();
  RdsGroupEncoder enc(s);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(enc.next(i * 104).groupCode(), 0);
}

TEST(RdsGroups, InvalidStationParametersAreRejected) {
  StationParams bad;
  // PTY is a five-bit field, so 32 is the first value out of range.
  bad.pty = 32;
  EXPECT_THROW(RdsGroupEncoder{bad}, std::invalid_argument);
  // Resetting to defaults keeps each case down to one bad value.
  bad = {};
  bad.afKHz = {87550};
  EXPECT_THROW(RdsGroupEncoder{bad}, std::invalid_argument);
  // assign replaces the rejected frequency with 26 copies of 90000, so only the list length is at
  // issue.
  bad.afKHz.assign(26, 90000);
  EXPECT_THROW(RdsGroupEncoder{bad}, std::invalid_argument);
}

}  // namespace
}  // namespace zk::sim
