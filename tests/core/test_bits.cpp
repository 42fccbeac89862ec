/*
 * Checks the small bit helpers against fixed values: testing and setting masks, pulling a masked
 * field down to bit 0, changing one bit, three-way comparers used as sort keys, and EnumSet, whose
 * bit for each enumerator is its ordinal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/bits.h"
#include "core/enum_set.h"

namespace {

TEST(Bits, MaskHelpers) {
  EXPECT_TRUE(zk::HasFlags(0x0Fu, 0x05u));
  EXPECT_FALSE(zk::HasFlags(0x0Au, 0x05u));
  // An empty mask counts as present in any value, zero included.
  EXPECT_TRUE(zk::HasFlags(0x00u, 0x00u));

  // GetMaskedValue shifts the masked bits down by the mask's lowest set bit: 0x1234 & 0x0F00 =
  // 0x0200, shifted by 8, gives 2. Holes in the mask are kept, not closed up: 0xFFFF & 0x0A00
  // shifted by 9 gives 0b101 = 5. A zero mask yields 0.
  struct Case {
    uint32_t value, mask, field;
  } cases[] = {
      {0x1234, 0x0F00, 2}, {0x1234, 0x00F0, 3},           {0x1234, 0x0000, 0},   {0x1234, 0x0001, 0},
      {0x1235, 0x0001, 1}, {0xF0000000, 0xF0000000, 0xF}, {0xFFFF, 0x0A00, 0x5},  // a gap in the mask stays
  };
  for (const auto& c : cases) EXPECT_EQ(zk::GetMaskedValue(c.value, c.mask), c.field) << std::hex << c.mask;
  // With a signed type the result is 0xFF, not -1, so the sign bit is not carried down by the
  // shift.
  EXPECT_EQ(zk::GetMaskedValue<int32_t>(-1, static_cast<int32_t>(0xFF000000)), 0xFF);

  EXPECT_EQ(zk::ChangeBit(0u, 31, true), 0x80000000u);
  EXPECT_EQ(zk::ChangeBit(0xFFu, 0, false), 0xFEu);
  EXPECT_EQ(zk::ChangeBit(uint8_t{0x80}, 7, false), 0);
  // A bit index past the type's width leaves the value as it was instead of shifting out of range.
  EXPECT_EQ(zk::ChangeBit(5u, 40, true), 5u);  // outside the type: unchanged

  uint32_t v = 0x0F;
  zk::SetFlags(v, 0x30, true);
  EXPECT_EQ(v, 0x3Fu);
  zk::SetFlags(v, 0x0C, false);
  EXPECT_EQ(v, 0x33u);
}

// The comparers return -1, 0 or 1. CompareAssigned orders null before non-null and treats any two
// non-null pointers as equal, so &x and &y give 0 although their addresses differ.
TEST(Bits, ComparersSortAscending) {
  std::vector<double> d = {3.5, -1, 2, 2, 0};
  std::sort(d.begin(), d.end(), [](double a, double b) { return zk::CompareDouble(a, b) < 0; });
  EXPECT_EQ(d, (std::vector<double>{-1, 0, 2, 2, 3.5}));
  EXPECT_EQ(zk::CompareByte(200, 100), 1);
  EXPECT_EQ(zk::CompareInteger(-5, 7), -1);
  EXPECT_EQ(zk::CompareInteger(7, 7), 0);
  int x = 0, y = 0;
  EXPECT_EQ(zk::CompareAssigned(nullptr, &x), -1);
  EXPECT_EQ(zk::CompareAssigned(&x, nullptr), 1);
  EXPECT_EQ(zk::CompareAssigned(&x, &y), 0);
  EXPECT_EQ(zk::CompareAssigned(nullptr, nullptr), 0);
}

// last = 31 puts an enumerator on the top bit of a 32-bit word, which the 0x80000004 check below
// relies on.
enum class Flag : uint8_t { a, b, c, last = 31 };

TEST(EnumSet, BitsMatchOrdinals) {
  using Set = zk::EnumSet<Flag>;
  Set s{Flag::a, Flag::c};
  EXPECT_EQ(s.bits(), 0b101u);
  EXPECT_TRUE(s.contains(Flag::c));
  EXPECT_FALSE(s.contains(Flag::b));
  // insert returns the set, so calls chain; afterwards only c (bit 2) and last (bit 31) remain.
  s.insert(Flag::last).erase(Flag::a);
  EXPECT_EQ(s.bits(), 0x80000004u);
  EXPECT_EQ(s.count(), 2);
  EXPECT_TRUE(s.containsAll(Set{Flag::c}));
  EXPECT_FALSE(s.containsAll(Set{Flag::a, Flag::c}));
  EXPECT_EQ((s | Set{Flag::a}) - Set{Flag::last}, (Set{Flag::a, Flag::c}));
  EXPECT_EQ(Set::fromBits(0b11), (Set{Flag::a, Flag::b}));
  EXPECT_TRUE((Set{} & s).empty());
}

}  // namespace
