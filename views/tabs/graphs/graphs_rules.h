#pragma once
// The graphs tab's decisions without widgets: the X span label, the adaptive
// redraw period and the auto-fit ranges.
#include <cstdint>
#include <optional>
#include <string>

#include "data/signal/history.h"

namespace zk::views {

// Positions of the X span slider are steps of 10 s.
inline constexpr int kXSpanStepSeconds = 10;

// " 1 hour 1 min 10 sec" style: from the seconds of position × 10 s (a week
// and a day wrap), each part only when above 0, each with a leading blank.
std::string XSpanLabel(int position);

// The next minimum redraw period: 100 ms more when the last redraw took more
// than a twentieth of it, else 100 ms less, never below 100 ms.
inline constexpr int kMinDrawPeriodMs = 100;
int NextDrawPeriod(int drawPeriodMs, int64_t consumedMs);

// The zoom of auto-fit, or none while the ranges are unknown: mode 0
// (predefined) the X range with Y -50..130; mode 1 (extremes) X and Y
// widened by 5 % of their span at each end.
struct TZoomRect {
  double MinX, MaxX, MinY, MaxY;
};
std::optional<TZoomRect> AutoFitZoom(int mode, const TMinMaxRect& mm);

// The "no drawing yet" ranges.
TMinMaxRect EmptyMinMax();

}  // namespace zk::views
