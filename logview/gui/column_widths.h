#pragma once
// The widths a log grid gives its columns from their texts: each as wide as
// its widest text, but a column that would reach past the grid's right edge
// is cut back to end there (never narrower than its title), so one long
// text does not push a column's title out of sight; a column that starts
// past the edge, seen only when the grid scrolls to it, keeps its texts'
// width. What a column cannot show whole is its cell's hint.
#include <vector>

namespace zk::logview {

// wanted: the width each column's texts need; title: the width its title
// needs; room: the width of the grid's visible area. Hidden columns count
// with wanted 0 and title 0.
std::vector<int> FitColumnWidths(const std::vector<int>& wanted, const std::vector<int>& title, int room);

}  // namespace zk::logview
