/*
 * Edits the fixed 32-slot mark arrays of one definition in place, always keeping MarkCount equal
 * to the slots in use. Add and delete work from the end of the used slots, and sorting reorders
 * value and colour together.
 */
#include "data/meters/thresholds.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace zk {

std::string MaxThresholdsMessage() {
  return "Maximum Allowed Thresholds is " + std::to_string(kMaxThresholds);
}

bool AddThreshold(TVisualValueB& v) {
  const size_t n = v.Marks();
  // Full at 32 marks; MarkCount is left unchanged.
  if (n >= static_cast<size_t>(kMaxThresholds)) return false;
  v.ValMark[n] = v.MinValue;
  v.ColMark[n] = 0x0000FF;  // red
  v.MarkCount = static_cast<uint8_t>(n + 1);
  return true;
}

void DeleteThreshold(TVisualValueB& v, int index) {
  const size_t n = v.Marks();
  if (index < 0 || static_cast<size_t>(index) >= n) return;
  for (size_t i = static_cast<size_t>(index); i + 1 < n; ++i) {
    v.ValMark[i] = v.ValMark[i + 1];
    v.ColMark[i] = v.ColMark[i + 1];
  }
  // The freed last slot is zeroed, so slots past the count stay zero as in a fresh record.
  v.ValMark[n - 1] = 0;
  v.ColMark[n - 1] = 0;
  v.MarkCount = static_cast<uint8_t>(n - 1);
}

// For marks 30, 10, 20 with selection 0, the sort gives 10, 20, 30 and the selection moves to 2.
// std::sort is not stable, so the colours of equal values may swap.
void SortPVAMarks(TVisualValueB* pva, int& SelectionIndex) {
  if (!pva) return;
  const size_t n = pva->Marks();
  std::vector<std::pair<double, TColor>> marks;
  marks.reserve(n);
  for (size_t i = 0; i < n; ++i) marks.emplace_back(pva->ValMark[i], pva->ColMark[i]);
  std::optional<double> selected;
  if (SelectionIndex >= 0 && static_cast<size_t>(SelectionIndex) < n)
    selected = marks[static_cast<size_t>(SelectionIndex)].first;
  std::sort(marks.begin(), marks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < n; ++i) {
    pva->ValMark[i] = marks[i].first;
    pva->ColMark[i] = marks[i].second;
    if (selected && marks[i].first == *selected) SelectionIndex = static_cast<int>(i);
  }
}

}  // namespace zk
