#include "app/core/window_fit.h"

#include <algorithm>
#include <cstdint>

namespace zk {

namespace {

// A start between lo and hi; lo wins where the span is too short for it.
int KeepBetween(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

// The room a client area has inside the work area with the frame around it;
// at least a pixel, so that a frame larger than the screen still leaves a
// window.
TLayoutSize Room(const TLayoutRect& work, const TFrameMargins& frame) {
  return {std::max(1, work.width - frame.left - frame.right), std::max(1, work.height - frame.top - frame.bottom)};
}

}  // namespace

TLayoutSize MinimumClientOn(const TLayoutRect& work, const TFrameMargins& frame, TLayoutSize minimum) {
  const TLayoutSize room = Room(work, frame);
  return {std::min(minimum.width, room.width), std::min(minimum.height, room.height)};
}

TLayoutRect PlaceMainWindow(const TLayoutRect& work, const TFrameMargins& frame, const TMainPlacement& wanted,
                            TLayoutSize minimum) {
  const TLayoutSize min = MinimumClientOn(work, frame, minimum);
  int w = std::max(wanted.client.width, min.width);
  int h = std::max(wanted.client.height, min.height);
  if (wanted.fit == TWindowFit::kWholeFrame) {
    const TLayoutSize room = Room(work, frame);
    w = std::min(w, room.width);
    h = std::min(h, room.height);
  }
  const int frameW = frame.left + w + frame.right;
  const int frameH = frame.top + h + frame.bottom;
  int left = wanted.centreX ? work.x + (work.width - frameW) / 2 : wanted.client.x - frame.left;
  int top = wanted.centreY ? work.y + (work.height - frameH) / 2 : wanted.client.y - frame.top;
  // Across, the title bar is the frame's whole width in both fits.
  left = KeepBetween(left, work.x, work.x + work.width - frameW);
  const int lowestTop =
      wanted.fit == TWindowFit::kWholeFrame ? work.y + work.height - frameH : work.y + work.height - frame.top;
  top = KeepBetween(top, work.y, lowestTop);
  return {left + frame.left, top + frame.top, w, h};
}

TLayoutRect PlacementWorkArea(const std::vector<TLayoutRect>& screens, const TLayoutRect& current,
                              const TFrameMargins& frame, const TMainPlacement& wanted, TLayoutSize minimum) {
  if (wanted.centreX || wanted.centreY) return current;
  // The frame at the stored place, in the size it asks for.
  const int64_t left = int64_t(wanted.client.x) - frame.left, top = int64_t(wanted.client.y) - frame.top;
  const int64_t right = int64_t(wanted.client.x) + std::max(wanted.client.width, minimum.width) + frame.right;
  const int64_t bottom = int64_t(wanted.client.y) + std::max(wanted.client.height, minimum.height) + frame.bottom;
  const TLayoutRect* best = nullptr;
  int64_t bestShown = 0;
  for (const TLayoutRect& s : screens) {
    const int64_t w = std::min<int64_t>(right, int64_t(s.x) + s.width) - std::max<int64_t>(left, s.x);
    const int64_t h = std::min<int64_t>(bottom, int64_t(s.y) + s.height) - std::max<int64_t>(top, s.y);
    const int64_t shown = w > 0 && h > 0 ? w * h : 0;
    if (shown > bestShown) best = &s, bestShown = shown;
  }
  return best ? *best : current;
}

TPlacementNext AfterPlacement(const TLayoutRect& placed, const TFrameMargins& countedWith,
                              const TLayoutRect& clientNow, const TFrameMargins& frameNow,
                              bool placedByWindowManager) {
  if (placedByWindowManager || clientNow != placed) return TPlacementNext::kDone;
  return frameNow != countedWith ? TPlacementNext::kPlaceAgain : TPlacementNext::kHold;
}

}  // namespace zk
