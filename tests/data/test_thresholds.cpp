// Ordering a definition's threshold marks while one of them is selected.
#include <gtest/gtest.h>

#include <vector>

#include "data/meters/thresholds.h"

namespace zk {
namespace {

TVisualValueB WithMarks(const std::vector<double>& values) {
  TVisualValueB v;
  for (size_t i = 0; i < values.size(); ++i) {
    v.ValMark[i] = values[i];
    v.ColMark[i] = TColor(0x100 + i);  // tells the marks apart after sorting
  }
  v.MarkCount = uint8_t(values.size());
  return v;
}

TEST(Thresholds, SortKeepsColoursWithValuesAndFollowsTheSelection) {
  struct Case {
    std::vector<double> values;
    int selection;
    std::vector<double> sorted;
    int selectionAfter;
  };
  const Case cases[] = {
      {{30, 10, 20}, 0, {10, 20, 30}, 2},  // the selected value moves down
      {{30, 10, 20}, 1, {10, 20, 30}, 0},  // and up
      {{5, 5, 1}, 0, {1, 5, 5}, 2},        // equal values: the later one is chosen
      {{30, 10}, -1, {10, 30}, -1},        // nothing selected stays so
      {{30, 10}, 7, {10, 30}, 7},          // an index past the marks is left alone
      {{}, 0, {}, 0},
  };
  for (const Case& c : cases) {
    TVisualValueB v = WithMarks(c.values);
    const TVisualValueB before = v;
    int sel = c.selection;
    SortPVAMarks(&v, sel);
    EXPECT_EQ(sel, c.selectionAfter) << c.selection;
    ASSERT_EQ(v.Marks(), c.sorted.size());
    for (size_t i = 0; i < c.sorted.size(); ++i) {
      EXPECT_EQ(v.ValMark[i], c.sorted[i]);
      // Each colour still belongs to its value.
      bool found = false;
      for (size_t j = 0; j < before.Marks(); ++j)
        found |= before.ValMark[j] == v.ValMark[i] && before.ColMark[j] == v.ColMark[i];
      EXPECT_TRUE(found) << i;
    }
  }
  int sel = 3;
  SortPVAMarks(nullptr, sel);
  EXPECT_EQ(sel, 3);
}

TEST(Thresholds, SortReadsOnlyTheMarksInUseOfACorruptCount) {
  TVisualValueB v = WithMarks({});
  for (size_t i = 0; i < kVisualValueMarks; ++i) v.ValMark[i] = double(kVisualValueMarks - i);
  v.MarkCount = 200;  // a damaged row: only 32 marks exist
  int sel = 31;
  SortPVAMarks(&v, sel);
  EXPECT_EQ(sel, 0);
  EXPECT_EQ(v.ValMark[0], 1.0);
  EXPECT_EQ(v.ValMark[31], 32.0);
}

}  // namespace
}  // namespace zk
