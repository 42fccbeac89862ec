#include "views/tabs/rds/rds_rules.h"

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
  const int left = dividerLeft - delta;
  return left >= 0 && usableClientWidth >= left + dividerWidth;
}

}  // namespace zk::views
