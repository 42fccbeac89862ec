#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/endian.h"
#include "data/rds/rds_oda.h"

namespace zk::rds {
namespace {

TEST(RdsOda, ApplicationTableKeepsOneRecordPerGroupCode) {
  T3ASignaling t;
  // Block B of a 3A group: type 3, version A, application group code in bits 4-0.
  const T3AAID* rec = t.Add3A(0x3005, 0x1234, kAidRTPlus);  // code 5 = group 2B
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->Group, 5);
  t.Add3A(0x3010, 0, kAidTMC);                                // code 16 = group 8A
  const T3AAID* again = t.Add3A(0x30E5, 0x9999, 0x1111);      // code 5 again, other bits set
  EXPECT_EQ(again, rec);
  EXPECT_EQ(t.Count(), 2u);
  EXPECT_EQ(rec->Msg, 0x9999);
  EXPECT_EQ(rec->AID, 0x1111);
  ASSERT_NE(t.FindGroupByAID(16), nullptr);
  EXPECT_EQ(t.FindGroupByAID(16)->AID, kAidTMC);
  EXPECT_EQ(t.FindGroupByAID(kAidTMC), nullptr);  // looked up by group code, not by id
  t.Clear();
  EXPECT_EQ(t.FindGroupByAID(16), nullptr);
}

TEST(RdsOda, RadioTextPlusTagFieldsComeFromTheirBits) {
  struct Case {
    uint16_t b, c, d;
    uint8_t ct1, sm1, lm1, ct2, sm2, lm2;
  };
  const Case cases[] = {
      // Bit 0 of C and D = 00001...: the second tag's type is 33.
      {0x0000, 0x0001, 0x0800, 0, 0, 0, 33, 0, 0},
      // Title (1) from 0, 4 characters; artist (4) from 8, 6 characters.
      {0x0000, 0x2006, 0x2105, 1, 0, 3, 4, 8, 5},
      {0x0007, 0xFFFF, 0xFFFF, 63, 63, 63, 63, 63, 31},
      // High bits of the first type come from B; start 10 lives in C bits 12-7.
      {0x0002, 0x6514, 0x0000, 19, 10, 10, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TRTPlus rtp;
    rtp.AddContent(0, "text", TBlockData{0x1234, c.b, c.c, c.d, 0});
    ASSERT_NE(rtp.TAG1(), nullptr);
    const TRTPContent& t1 = *rtp.TAG1();
    const TRTPContent& t2 = *rtp.TAG2();
    EXPECT_EQ(t1.CT, c.ct1);
    EXPECT_EQ(t1.SM, c.sm1);
    EXPECT_EQ(t1.LM, c.lm1);
    EXPECT_EQ(t2.CT, c.ct2);
    EXPECT_EQ(t2.SM, c.sm2);
    EXPECT_EQ(t2.LM, c.lm2);
    EXPECT_EQ(t1.TAG12, 1);
    EXPECT_EQ(t2.TAG12, 2);
  }
}

TEST(RdsOda, RadioTextPlusItemsAndIsNew) {
  TRTPlus rtp;
  const uint16_t running = 0x0008, toggled = 0x0010;
  const TBlockData titleArtist{0, running, 0x2006, 0x2105, 0};
  rtp.AddContent(0, "Song by Artist", titleArtist);
  const TRTPContent* tag1 = rtp.TAG1();
  ASSERT_NE(tag1, nullptr);
  EXPECT_TRUE(tag1->isNew);
  EXPECT_TRUE(rtp.TAG2()->isNew);
  EXPECT_EQ(tag1->ITR, 1);
  EXPECT_EQ(tag1->ITT, 0);
  EXPECT_EQ(tag1->Text(), "Song by Artist");

  // Same toggle, running bit, A/B flag and types: the item goes on.
  rtp.AddContent(0, "Song by Artist", titleArtist);
  EXPECT_EQ(rtp.TAG1(), tag1);
  EXPECT_FALSE(tag1->isNew);
  EXPECT_FALSE(rtp.TAG2()->isNew);

  // Only the second tag's type changes (artist 4 -> album 2): same records.
  rtp.AddContent(0, "Song on Album", TBlockData{0, running, 0x2006, 0x1105, 0});
  EXPECT_EQ(rtp.TAG1(), tag1);
  EXPECT_FALSE(tag1->isNew);
  EXPECT_TRUE(rtp.TAG2()->isNew);
  EXPECT_EQ(rtp.TAG2()->CT, 2);

  // A toggled item starts over.
  rtp.AddContent(0, "Next", TBlockData{0, running | toggled, 0x2006, 0x1105, 0});
  EXPECT_TRUE(rtp.TAG1()->isNew);
  EXPECT_EQ(rtp.TAG1()->ITT, 1);
}

TEST(RdsOda, RadioTextGroupsRefreshOrDropTheTags) {
  TRTPlus rtp;
  EXPECT_FALSE(rtp.UpdateContent(0xFFFF, "x"));  // no item yet
  rtp.AddContent(1, "Old", TBlockData{0, 0, 0x2006, 0x2105, 0});
  ASSERT_TRUE(rtp.UpdateContent(1, "New text"));
  EXPECT_EQ(rtp.TAG1()->Text(), "New text");
  EXPECT_EQ(rtp.TAG2()->Text(), "New text");
  EXPECT_FALSE(rtp.TAG1()->isNew);

  EXPECT_FALSE(rtp.UpdateContent(0, "Other flag"));
  EXPECT_EQ(rtp.TAG1(), nullptr);
  EXPECT_EQ(rtp.TAG2(), nullptr);
  EXPECT_FALSE(rtp.UpdateContent(1, "still none"));

  rtp.AddContent(0, "Again", TBlockData{0, 0, 0x2006, 0x2105, 0});
  ASSERT_NE(rtp.TAG1(), nullptr);
  EXPECT_TRUE(rtp.TAG1()->isNew);
  EXPECT_EQ(rtp.TAG1()->AB, 0);
}

TEST(RdsOda, RadioTextPlusRecordBytes) {
  TRTPContent r;
  r.ITT = 1;
  r.ITR = 0x0102;
  r.AB = 1;
  r.CT = 4;
  r.SM = 8;
  r.LM = 5;
  r.SetText("\xC3\xA9" + std::string(70, 'x'));  // longer than 64 characters: cut
  r.TAG12 = 2;
  r.isNew = true;
  const auto b = r.Encode();
  ASSERT_EQ(b.size(), 141u);
  EXPECT_EQ(readLE<uint16_t>(&b[0]), 1);
  EXPECT_EQ(readLE<uint16_t>(&b[2]), 0x0102);
  EXPECT_EQ(readLE<uint16_t>(&b[4]), 1);
  EXPECT_EQ(b[6], 4);
  EXPECT_EQ(b[7], 8);
  EXPECT_EQ(b[8], 5);
  EXPECT_EQ(readLE<uint16_t>(&b[9]), 0x00E9);
  EXPECT_EQ(readLE<uint16_t>(&b[9 + 2 * 63]), 'x');
  EXPECT_EQ(readLE<uint16_t>(&b[9 + 2 * 64]), 0);
  EXPECT_EQ(b[139], 2);
  EXPECT_EQ(b[140], 1);

  TRTPContent back;
  ASSERT_TRUE(TRTPContent::Decode(b, back));
  EXPECT_EQ(back.Text(), r.Text());
  EXPECT_EQ(back.Text().size(), 2u + 63u);
  EXPECT_EQ(back.ITR, 0x0102);
  EXPECT_TRUE(back.isNew);
  EXPECT_FALSE(TRTPContent::Decode(std::span<const uint8_t>(b.data(), 140), back));
}

TEST(RdsOda, TrafficMessageSystemInformationVariants) {
  struct Step {
    uint16_t c;
    TTMCShortMessage expected;
  };
  // VC LTN AFI M I N R U G SID Ta Tw Td
  const Step steps[] = {
      // Variant 1 before any variant 0: mode unknown, timing left at 0.
      {0x617F, {1, 0, 0, 0, 0, 0, 0, 0, 2, 5, 0, 0, 0}},
      // Variant 0: location table 33, AFI, mode 1, international, regional.
      {0x087A, {0, 33, 1, 1, 1, 0, 1, 0, 2, 5, 0, 0, 0}},
      // Variant 1 in mode 1 carries the timing parameters.
      {0x51DB, {1, 33, 1, 1, 1, 0, 1, 0, 1, 7, 1, 2, 3}},
      // Other variants change only the variant code.
      {0xBFFF, {2, 33, 1, 1, 1, 0, 1, 0, 1, 7, 1, 2, 3}},
  };
  TTMCShortMessage m{};
  for (const Step& s : steps) {
    DecodeTMCSystemInfo(m, s.c);
    EXPECT_EQ(std::memcmp(&m, &s.expected, sizeof m), 0) << std::hex << s.c;
  }
}

}  // namespace
}  // namespace zk::rds
