#pragma once
// Decisions of the RDS tab that need no widget: where the shown RDS comes
// from, which replay controls that source enables, how wide its panels are
// and where they stand, and whether a drag of the divider strip may move the
// panels.

namespace zk::views {

enum class TReplaySource { rsNone, rsTuner, rsDB, rsFile };

struct TReplayControlsPlan {
  bool replayBox = false;  // the replay box and all its children
  bool loadFile = false;   // the file load button
};
TReplayControlsPlan PlanReplayControls(TReplaySource source);

// A drag moves the divider to dividerLeft - delta; refused when that leaves
// the tab at the left, or when the divider would then reach past the usable
// client width (the client width less its left and right margins).
bool DividerMoveAllowed(int dividerLeft, int dividerWidth, int delta, int usableClientWidth);

// The panels as designed: the left panel at 0, the divider strip 6 pixels
// right of it, the analysis box 6 pixels right of the divider; together
// they end at kRdsDesignRight.
inline constexpr int kRdsLeftWidth = 760, kRdsDivideGap = 6, kRdsDivideWidth = 22, kRdsAnalysisWidth = 780;
inline constexpr int kRdsBetweenPanels = 2 * kRdsDivideGap + kRdsDivideWidth;
inline constexpr int kRdsDesignRight = kRdsLeftWidth + kRdsBetweenPanels + kRdsAnalysisWidth;

// The group flow's least width: two groups a row, each cell the text of a
// group and the cell's padding, inside the grid's frame.
constexpr int GroupFlowWidth(int groupTextWidth, int cellPadding, int frameWidth) {
  return 2 * (groupTextWidth + cellPadding) + 2 * frameWidth;
}

// Widths and places of the panels, the left panel standing at 0 (a slide
// of the divider moves all three).
struct TRdsPanels {
  int leftWidth = 0, divideLeft = 0, analysisLeft = 0, analysisWidth = 0;
  bool operator==(const TRdsPanels&) const = default;
};
// tabWidth: the tab's width; leftNeed, analysisNeed: the least widths at
// which each panel shows its contents whole. The analysis box is as wide as
// its contents need, and the left panel takes what it leaves of the
// designed width, so that the room the analysis does not use goes to the
// group flow and the field pages. Where both do not fit the tab side by
// side, the left panel narrows down to its need; where even that does not
// fit, the left panel fills the tab up to the divider at its right edge
// and the analysis box waits beyond it, for a slide to show it: never
// half of it cut by the tab's edge.
TRdsPanels PlanRdsPanels(int tabWidth, int leftNeed, int analysisNeed);

}  // namespace zk::views
