#pragma once
// Pixel arithmetic of the drawn controls (meters, sky view): coordinates are
// cut towards zero, not rounded.
#include <cmath>

namespace zk::ui {

inline int TruncToInt(double v) { return static_cast<int>(std::trunc(v)); }

}  // namespace zk::ui
