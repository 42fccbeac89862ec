#pragma once
// The angle of (x, y) as std::atan2(y, x) gives it, within a few units in
// the last place of a double, at a fraction of the library's cost: the FM
// discriminator needs one per antenna sample, 650000 a second.
//
// The smaller of |x| and |y| over the larger lies in [0, 1]; its nearest
// multiple c of 1/32 has a tabulated arctangent, and the rest follows from
// atan t = atan c + atan((t - c) / (1 + t c)), where the remaining argument
// is below 1/60 and five terms of the series reach the double's precision.
// Zeros, infinities and NaNs go to std::atan2 itself, so every special case
// keeps its sign and value.
#include <array>
#include <cmath>
#include <numbers>

namespace zk::dsp {

namespace detail {
inline constexpr int kAtanSteps = 32;
inline const std::array<double, kAtanSteps + 1>& atanSteps() {
  static const std::array<double, kAtanSteps + 1> t = [] {
    std::array<double, kAtanSteps + 1> a{};
    for (int k = 0; k <= kAtanSteps; ++k) a[static_cast<size_t>(k)] = std::atan(double(k) / kAtanSteps);
    return a;
  }();
  return t;
}
}  // namespace detail

inline double PhaseAngle(double y, double x) {
  const double ax = std::fabs(x), ay = std::fabs(y);
  const double hi = ax > ay ? ax : ay, lo = ax > ay ? ay : ax;
  // Both zero, either not finite or not a number, or a quotient that could
  // underflow.
  if (!(lo >= 0.0 && hi > 0x1p-500 && hi < 0x1p500)) return std::atan2(y, x);
  const double t = lo / hi;
  const int k = static_cast<int>(t * detail::kAtanSteps + 0.5);
  const double c = double(k) * (1.0 / detail::kAtanSteps);
  const double u = (lo - c * hi) / (hi + c * lo);
  const double u2 = u * u;
  const double series =
      u - u * u2 * (1.0 / 3.0 - u2 * (1.0 / 5.0 - u2 * (1.0 / 7.0 - u2 * (1.0 / 9.0 - u2 * (1.0 / 11.0)))));
  double a = detail::atanSteps()[static_cast<size_t>(k)] + series;
  if (ay > ax) a = std::numbers::pi / 2 - a;
  if (std::signbit(x)) a = std::numbers::pi - a;
  return std::signbit(y) ? -a : a;
}

}  // namespace zk::dsp
