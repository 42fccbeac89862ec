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
//
// whole marks the columns of values and units (numbers, times, frequencies):
// they keep their needs even when the others elide. Where they and the
// others' titles do not fit together, the grid scrolls sideways, and then
// every column keeps its need (eliding would gain no room).
std::vector<int> FitColumnWidths(const std::vector<int>& need, const std::vector<int>& title,
                                 const std::vector<int>& weight, int avail, bool elide,
                                 const std::vector<bool>& whole = {});

// Widths for columns that share a grid's fixed width, by their needs: each
// column its need and a share of the spare room in proportion to it, where
// they all fit; otherwise the columns that need less than an even share keep
// their needs, and the others share what is left evenly and elide, so a
// short title or value stays whole and only the longest texts are cut. No
// column goes below its title while the titles fit together (below the
// narrowest elided column when they do not).
std::vector<int> ShareColumnWidths(const std::vector<int>& need, const std::vector<int>& title, int avail);

// Widths for a view whose columns have designed widths and whose last
// column takes what is left of avail: the designed widths where the texts
// fit them; a column whose text needs more grows by the room other columns
// have beyond their own needs (the last column first, then from right to
// left), as far as that goes. need: what each column's widest text (or
// title) needs.
std::vector<int> GrowColumnsToTexts(const std::vector<int>& design, const std::vector<int>& need, int avail);

// Makes a header draw a title too wide for its section ending in its
// elide mode's ellipsis (the style draws it cut at both ends otherwise),
// and the title of a section the view's edge cuts in the part in view.
void ElideHeaderTitles(QHeaderView& header);

}  // namespace zk::ui
