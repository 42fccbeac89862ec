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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// Two angles at once, each lane the operations of PhaseAngle in their
// order, so the values are the same. False (nothing written) when either
// point needs PhaseAngle's special handling.
inline bool PhaseAngle2(__m128d y, __m128d x, __m128d& out) {
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d ax = _mm_andnot_pd(sign, x), ay = _mm_andnot_pd(sign, y);
  const __m128d xWins = _mm_cmpgt_pd(ax, ay);
  const __m128d hi = _mm_or_pd(_mm_and_pd(xWins, ax), _mm_andnot_pd(xWins, ay));
  const __m128d lo = _mm_or_pd(_mm_and_pd(xWins, ay), _mm_andnot_pd(xWins, ax));
  const __m128d ok = _mm_and_pd(_mm_cmpge_pd(lo, _mm_setzero_pd()),
                                _mm_and_pd(_mm_cmpgt_pd(hi, _mm_set1_pd(0x1p-500)), _mm_cmplt_pd(hi, _mm_set1_pd(0x1p500))));
  if (_mm_movemask_pd(ok) != 3) return false;
  auto k = [](double v) { return _mm_set1_pd(v); };
  const __m128d t = _mm_div_pd(lo, hi);
  const __m128i step = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(t, k(detail::kAtanSteps)), k(0.5)));
  const __m128d c = _mm_mul_pd(_mm_cvtepi32_pd(step), k(1.0 / detail::kAtanSteps));
  const __m128d u = _mm_div_pd(_mm_sub_pd(lo, _mm_mul_pd(c, hi)), _mm_add_pd(hi, _mm_mul_pd(c, lo)));
  const __m128d u2 = _mm_mul_pd(u, u);
  __m128d poly = _mm_sub_pd(k(1.0 / 9.0), _mm_mul_pd(u2, k(1.0 / 11.0)));
  poly = _mm_sub_pd(k(1.0 / 7.0), _mm_mul_pd(u2, poly));
  poly = _mm_sub_pd(k(1.0 / 5.0), _mm_mul_pd(u2, poly));
  poly = _mm_sub_pd(k(1.0 / 3.0), _mm_mul_pd(u2, poly));
  const __m128d series = _mm_sub_pd(u, _mm_mul_pd(_mm_mul_pd(u, u2), poly));
  const double* steps = detail::atanSteps().data();
  const __m128d base = _mm_loadh_pd(_mm_load_sd(steps + _mm_cvtsi128_si32(step)),
                                    steps + _mm_cvtsi128_si32(_mm_shuffle_epi32(step, 1)));
  __m128d a = _mm_add_pd(base, series);
  const __m128d yWins = _mm_cmpgt_pd(ay, ax);
  a = _mm_or_pd(_mm_and_pd(yWins, _mm_sub_pd(k(std::numbers::pi / 2), a)), _mm_andnot_pd(yWins, a));
  // A negative x, also -0 (with x zero both give pi / 2 exactly).
  const __m128d left = _mm_cmplt_pd(x, _mm_setzero_pd());
  a = _mm_or_pd(_mm_and_pd(left, _mm_sub_pd(k(std::numbers::pi), a)), _mm_andnot_pd(left, a));
  out = _mm_xor_pd(a, _mm_and_pd(y, sign));
  return true;
}
#endif

}  // namespace zk::dsp
