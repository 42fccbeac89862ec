/*
 * Widget-free rules of the graphs tab, so they can be computed and checked without a window: the
 * span caption, the pacing of redraws and the auto-fit ranges.
 */
#include "views/tabs/graphs/graphs_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zk::views {

// Example: position 367 is 3670 s, which gives " 1 hour 1 min 10 sec". Position 8640 is 86400 s,
// which wraps to 0 and gives an empty string.
std::string XSpanLabel(int position) {
  const int64_t s = static_cast<int64_t>(position) * kXSpanStepSeconds % 604800 % 86400;
  const int64_t hours = s / 3600, minutes = s % 3600 / 60, seconds = s % 60;
  std::string out;
  // Parts are prepended from seconds upward, so the text reads hours, then minutes, then seconds.
  if (seconds > 0) out = " " + std::to_string(seconds) + " sec" + out;
  if (minutes > 0) out = " " + std::to_string(minutes) + " min" + out;
  if (hours > 0) out = " " + std::to_string(hours) + (hours == 1 ? " hour" : " hours") + out;
  return out;
}

int NextDrawPeriod(int drawPeriodMs, int64_t consumedMs) {
  // Example: a 1000 ms period allows 50 ms. A 60 ms redraw makes the next period 1100 and a 40 ms
  // one makes it 900. The budget uses integer division, so periods under 20 allow 0 ms.
  const int next = consumedMs > drawPeriodMs / 20 ? drawPeriodMs + 100 : drawPeriodMs - 100;
  return std::max(next, kMinDrawPeriodMs);
}

TMinMaxRect EmptyMinMax() {
  constexpr double inf = std::numeric_limits<double>::infinity();
  return {inf, -inf, inf, -inf};
}

std::optional<TZoomRect> AutoFitZoom(int mode, const TMinMaxRect& mm) {
  const bool xKnown =
      !std::isnan(mm.MinX) && !std::isnan(mm.MaxX) && std::isfinite(mm.MinX) && std::isfinite(mm.MaxX);
  if (!xKnown) return std::nullopt;
  // Mode 0 needs only the X range; Y is fixed at -50..130 whatever the samples hold.
  if (mode == 0) return TZoomRect{mm.MinX, mm.MaxX, -50.0, 130.0};
  // Any mode other than 0 or 1 gives no zoom, and so does a Y range still at its infinite empty
  // value.
  if (mode != 1 || !std::isfinite(mm.MinY) || !std::isfinite(mm.MaxY)) return std::nullopt;
  // Example: X 100..200 becomes 95..205. Flat data has dy 0, so Y min equals Y max.
  const double dx = (mm.MaxX - mm.MinX) * 0.05, dy = (mm.MaxY - mm.MinY) * 0.05;
  return TZoomRect{mm.MinX - dx, mm.MaxX + dx, mm.MinY - dy, mm.MaxY + dy};
}

}  // namespace zk::views
