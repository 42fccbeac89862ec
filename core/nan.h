#pragma once
// The value of a reading that has none (yet): levels, loudness, positions,
// statistics of an empty block. Charts and meters skip it.
#include <limits>

namespace zk {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

}  // namespace zk
