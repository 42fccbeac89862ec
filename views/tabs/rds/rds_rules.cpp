/*
 * Plans for the RDS tab that need no widget. PlanRdsPanels tries three placements, each only when
 * the one before overflows the tab.
 */
#include "views/tabs/rds/rds_rules.h"

#include <algorithm>

namespace zk::views {

TReplayControlsPlan PlanReplayControls(TReplaySource source) {
  switch (source) {
    case TReplaySource::rsDB:
      return {true, false};
    case TReplaySource::rsFile:
      return {true, true};
    default:
      return {false, false};
  }
}

bool DividerMoveAllowed(int dividerLeft, int dividerWidth, int delta, int usableClientWidth) {
  // A positive delta moves the divider left.
  const int left = dividerLeft - delta;
  return left >= 0 && usableClientWidth >= left + dividerWidth;
}

TRdsPanels PlanRdsPanels(int tabWidth, int leftNeed, int analysisNeed) {
  const int analysis = std::max(0, analysisNeed);
  int left = std::max(leftNeed, kRdsDesignRight - kRdsBetweenPanels - analysis);
  if (left + kRdsBetweenPanels + analysis > tabWidth) {
    // Example: tabWidth 1400, leftNeed 500, analysis 780: 760+34+780 overflows, but 500+34+780
    // fits, so left becomes 1400-34-780 = 586.
    if (leftNeed + kRdsBetweenPanels + analysis <= tabWidth)
      left = tabWidth - kRdsBetweenPanels - analysis;
    else
      left = std::max(leftNeed, tabWidth - kRdsDivideGap - kRdsDivideWidth);
  }
  return {left, left + kRdsDivideGap, left + kRdsBetweenPanels, analysis};
}

}  // namespace zk::views
