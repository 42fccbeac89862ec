#include "sim/rds_modulator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <climits>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zk::sim {

namespace {
// Impulse response of the transmitter's shaping filter at tau bit periods:
// h(tau) = 2 * integral_0^2 sqrt(cos(pi u / 4)) cos(2 pi u tau) du (u = f td).
// With u = 2 - v^2 the square-root edge at u = 2 becomes a smooth integrand
// 2 v sqrt(sin(pi v^2 / 4)) cos(2 pi (2 - v^2) tau) on v in [0, sqrt 2].
double shapingImpulse(double tau) {
  constexpr int kSteps = 512;  // Simpson
  const double vmax = std::sqrt(2.0);
  const double h = vmax / kSteps;
  double sum = 0.0;
  for (int i = 0; i <= kSteps; ++i) {
    const double v = i * h;
    const double sn = std::sin(std::numbers::pi * v * v / 4.0);
    const double f = 2.0 * v * std::sqrt(sn > 0.0 ? sn : 0.0) *
                     std::cos(2.0 * std::numbers::pi * (2.0 - v * v) * tau);
    const double w = (i == 0 || i == kSteps) ? 1.0 : (i % 2 ? 4.0 : 2.0);
    sum += w * f;
  }
  return 2.0 * sum * h / 3.0;
}
}  // namespace

const RdsSymbolShape& RdsSymbolShape::instance() {
  static const RdsSymbolShape shape;
  return shape;
}

RdsSymbolShape::RdsSymbolShape() {
  // Impulse response sampled on a grid of kPerBit points per bit, covering
  // the symbol's support plus the quarter-bit impulse offsets.
  const int first = -(kSpan + 1) * kPerBit;
  const int last = (kSpan + 2) * kPerBit;
  std::vector<double> h(static_cast<size_t>(last - first + 1));
  for (int i = first; i <= last; ++i) h[static_cast<size_t>(i - first)] = shapingImpulse(double(i) / kPerBit);
  auto hAt = [&](int idx) { return h[static_cast<size_t>(idx - first)]; };
  const int n = (2 * kSpan + 1) * kPerBit + 1;
  table_.resize(static_cast<size_t>(n) + 3);
  for (int i = 0; i < n; ++i) {
    const int t = i - kSpan * kPerBit;  // tau * kPerBit
    double v = hAt(t - kPerBit / 4) - hAt(t - 3 * kPerBit / 4);
    // Raised-cosine taper over the outer bit at each end keeps the truncation
    // from spreading energy outside the RDS band.
    const double tau = double(t) / kPerBit;
    const double edge = std::min(tau + kSpan, kSpan + 1 - tau);  // bits to the nearer end
    if (edge < 1.0) v *= 0.5 * (1.0 - std::cos(std::numbers::pi * edge));
    table_[static_cast<size_t>(i)] = v;
  }
  table_[static_cast<size_t>(n)] = table_[static_cast<size_t>(n) + 1] = table_[static_cast<size_t>(n) + 2] = 0.0;
  // Worst case over the bit: every neighbour's symbol with the sign that adds.
  double worst = 0.0;
  for (int i = 0; i < kPerBit; ++i) {
    double s = 0.0;
    for (int k = -kSpan - 1; k <= kSpan + 1; ++k) s += std::fabs((*this)(double(i) / kPerBit + k));
    worst = std::max(worst, s);
  }
  peak_ = worst;
}

double RdsSymbolShape::operator()(double tau) const {
  const double x = (tau + kSpan) * kPerBit;
  if (!(x >= 0.0) || x >= double((2 * kSpan + 1) * kPerBit)) return 0.0;
  const auto i = static_cast<size_t>(x);
  const double f = x - double(i);
  // Catmull-Rom through the neighbouring grid points.
  const double p0 = i > 0 ? table_[i - 1] : 0.0, p1 = table_[i], p2 = table_[i + 1], p3 = table_[i + 2];
  return interpolate(p0, p1, p2, p3, f);
}

RdsSymbolStream::RdsSymbolStream(RdsGroupEncoder encoder) : encoder_(std::move(encoder)) {}

void RdsSymbolStream::appendGroup() {
  const int64_t start = firstBit_ + static_cast<int64_t>(symbols_.size());
  const RdsGroup g = encoder_.next(start);
  for (uint32_t block : rdsEncodeGroup(g)) {
    for (int b = 25; b >= 0; --b) {
      const int data = static_cast<int>((block >> b) & 1);
      lastCoded_ ^= data;  // differential coding: a 1 changes the coded level
      symbols_.push_back(static_cast<int8_t>(lastCoded_ ? 1 : -1));
    }
  }
  pending_.push_back({g, start});
  if (pending_.size() > kMaxPendingGroups) pending_.pop_front();
}

int RdsSymbolStream::symbol(int64_t k) {
  if (k < firstBit_) return 0;
  while (k >= firstBit_ + static_cast<int64_t>(symbols_.size())) appendGroup();
  return symbols_[static_cast<size_t>(k - firstBit_)];
}

void RdsSymbolStream::discardBefore(int64_t k) {
  while (firstBit_ < k && !symbols_.empty()) {
    symbols_.pop_front();
    ++firstBit_;
  }
}

std::vector<SentRdsGroup> RdsSymbolStream::takeGroupsCompleteBy(int64_t k) {
  std::vector<SentRdsGroup> out;
  while (!pending_.empty() && pending_.front().startBit + 104 <= k) {
    out.push_back(pending_.front());
    pending_.pop_front();
  }
  return out;
}

RdsBaseband::RdsBaseband(RdsGroupEncoder encoder, uint32_t sampleRate)
    : stream_(std::move(encoder)), shape_(RdsSymbolShape::instance()), rate_(sampleRate) {}

void RdsBaseband::moveWindow(int64_t k) {
  constexpr int kSpan = RdsSymbolShape::kSpan, kPerBit = RdsSymbolShape::kPerBit;
  windowBit_ = k;
  double symbols[RdsSymbolShape::kTerms];
  for (int m = 0; m < RdsSymbolShape::kTerms; ++m) {
    const int64_t j = k - kSpan + m;
    symbols[m] = j < 0 ? 0.0 : double(stream_.symbol(j));
  }
  stream_.discardBefore(k - kSpan - 1);
  // At fraction x of bit k the symbol of bit k - kSpan + m is (kSpan - m + x)
  // bits old: grid point (2 kSpan - m) kPerBit + x kPerBit.
  // Neighbour by neighbour over the whole run of grid points; each point
  // still adds its neighbours in ascending order.
  constexpr int kPoints = kPerBit + 3;
  double wave[kPoints] = {};
  const double* grid = shape_.gridPoints();
  for (int m = 0; m < RdsSymbolShape::kTerms; ++m) {
    if (symbols[m] == 0.0) continue;  // before the first bit
    const double sym = symbols[m];
    const int first = (2 * kSpan - m) * kPerBit - 1;  // grid index of wave[0]
    int p = first < 0 ? -first : 0;
#if defined(__SSE2__)
    const __m128d vs = _mm_set1_pd(sym);
    for (; p + 2 <= kPoints; p += 2)
      _mm_storeu_pd(wave + p, _mm_add_pd(_mm_loadu_pd(wave + p), _mm_mul_pd(vs, _mm_loadu_pd(grid + first + p))));
#endif
    for (; p < kPoints; ++p) wave[p] += sym * grid[first + p];
  }
  const double scale = 1.0 / shape_.peak();
  for (int p = 0; p < kPoints; ++p) bitWave_[p] = wave[p] * scale;
}

double RdsBaseband::at(int64_t n) {
  double v = 0.0;
  fill(n, 1, &v);
  return v;
}

void RdsBaseband::fill(int64_t n0, size_t count, double* out) {
  // Bit position n * 1187.5 / rate = k + rem / den, kept as an exact
  // fraction and stepped on by whole numbers from sample to sample.
  const int64_t den = 2 * static_cast<int64_t>(rate_);
  if (count == 0 || den == 0) return;
  int64_t num = n0 * 2375;
  int64_t k = num / den, rem = num % den;
  if (rem < 0) rem += den, --k;
  const double perBit = double(RdsSymbolShape::kPerBit) / double(den);
  size_t j = 0;
  while (j < count) {
    if (k != windowBit_) moveWindow(k);
    // The samples left in this bit.
    const size_t end = j + std::min(count - j, static_cast<size_t>((den - 1 - rem) / 2375 + 1));
#if defined(__SSE2__)
    // Two samples at a time, each lane the operations of the loop below.
    if (den <= INT32_MAX) {
      const __m128d vPerBit = _mm_set1_pd(perBit);
      for (; j + 2 <= end; j += 2, rem += 2 * 2375) {
        const __m128i r = _mm_setr_epi32(static_cast<int>(rem), static_cast<int>(rem + 2375), 0, 0);
        const __m128d x = _mm_mul_pd(_mm_cvtepi32_pd(r), vPerBit);
        const __m128i i = _mm_cvttpd_epi32(x);
        const __m128d f = _mm_sub_pd(x, _mm_cvtepi32_pd(i));
        const double* a = bitWave_ + _mm_cvtsi128_si32(i);
        const double* b = bitWave_ + _mm_cvtsi128_si32(_mm_shuffle_epi32(i, 1));
        const __m128d p0 = _mm_loadh_pd(_mm_load_sd(a), b), p1 = _mm_loadh_pd(_mm_load_sd(a + 1), b + 1);
        const __m128d p2 = _mm_loadh_pd(_mm_load_sd(a + 2), b + 2), p3 = _mm_loadh_pd(_mm_load_sd(a + 3), b + 3);
        auto k2 = [](double v) { return _mm_set1_pd(v); };
        // p1 + 0.5 f (p2 - p0 + f (2 p0 - 5 p1 + 4 p2 - p3 + f (3 (p1 - p2) + p3 - p0)))
        const __m128d c3 = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(k2(3.0), _mm_sub_pd(p1, p2)), p3), p0);
        const __m128d c2 = _mm_add_pd(
            _mm_sub_pd(_mm_add_pd(_mm_sub_pd(_mm_mul_pd(k2(2.0), p0), _mm_mul_pd(k2(5.0), p1)), _mm_mul_pd(k2(4.0), p2)), p3),
            _mm_mul_pd(f, c3));
        const __m128d c1 = _mm_add_pd(_mm_sub_pd(p2, p0), _mm_mul_pd(f, c2));
        const __m128d v = _mm_add_pd(p1, _mm_mul_pd(_mm_mul_pd(k2(0.5), f), c1));
        _mm_storeu_pd(out + j, v);
      }
    }
#endif
    for (; j < end; ++j, rem += 2375) {
      const double x = double(rem) * perBit;  // grid position within the bit
      const auto i = static_cast<size_t>(x);
      const double* p = bitWave_ + i;  // grid points i - 1 .. i + 2
      out[j] = RdsSymbolShape::interpolate(p[0], p[1], p[2], p[3], x - double(i));
    }
    while (rem >= den) rem -= den, ++k;
  }
}

std::vector<SentRdsGroup> RdsBaseband::takeSentGroups(int64_t uptoSample) {
  const int64_t bit = uptoSample * 2375 / (2 * static_cast<int64_t>(rate_));
  return stream_.takeGroupsCompleteBy(bit);
}

}  // namespace zk::sim
