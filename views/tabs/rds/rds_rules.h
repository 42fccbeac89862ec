#pragma once
// Decisions of the RDS tab that need no widget: where the shown RDS comes
// from, which replay controls that source enables, and whether a drag of the
// divider strip may move the panels.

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

}  // namespace zk::views
