#pragma once
// Widths for a grid's columns that share a width: what each column's texts
// need first, the rest by design weights; when the texts do not fit, the
// columns shrink and elide (each cell's hint holds its text whole).
#include <vector>

class QHeaderView;

namespace zk::ui {

// An elided column keeps room for a letter and the ellipsis.
inline constexpr int kNarrowestFittedColumn = 20;

// The columns' widths for a grid of avail pixels. need: what each column's
// widest text (or title) needs; title: its title alone; weight: its design
// width. Room to spare is shared by the weights. When the texts do not fit:
// elide true (the grid's width is fixed) shrinks every column in proportion
// to its need, never below its title while the titles fit together, so each
// shows a part of its text and the whole as its hint; elide false keeps the
// needs (the grid scrolls).
std::vector<int> FitColumnWidths(const std::vector<int>& need, const std::vector<int>& title,
                                 const std::vector<int>& weight, int avail, bool elide);

// Makes a header draw a title too wide for its section ending in its
// elide mode's ellipsis (the style draws it cut at both ends otherwise).
void ElideHeaderTitles(QHeaderView& header);

}  // namespace zk::ui
