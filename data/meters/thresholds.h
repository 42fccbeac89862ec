#pragma once
// Editing the threshold marks of one meter definition: both settings dialogs
// (the meter definitions page and the map's signal colours) add, delete and
// order marks through these, so a mark list keeps one shape everywhere.
#include <string>

#include "data/meters/visual_value.h"

namespace zk {

constexpr int kMaxThresholds = 32;
// "Maximum Allowed Thresholds is %d" with the limit.
std::string MaxThresholdsMessage();
// A new last mark at MinValue in red. False (nothing changed) with 32 marks.
bool AddThreshold(TVisualValueB& v);
// Removes mark `index`; the later marks move up one place. An index outside
// the marks changes nothing.
void DeleteThreshold(TVisualValueB& v, int index);
// Orders the marks by value, ascending. SelectionIndex follows the value of
// the mark it named (the last of equal values wins); it stays as it was when
// it named no mark. Nothing without a definition.
void SortPVAMarks(TVisualValueB* pva, int& SelectionIndex);

}  // namespace zk
