#include "sim/rds_modulator.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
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
  const int fineN = kTerms * kFinePerBit + 1;
  fine_.resize(static_cast<size_t>(fineN) + 1);
  for (int i = 0; i < fineN; ++i) fine_[static_cast<size_t>(i)] = (*this)(double(i) / kFinePerBit - kSpan);
  fine_[static_cast<size_t>(fineN)] = 0.0;
  fineStep_.resize(fine_.size());
  for (size_t i = 0; i + 1 < fine_.size(); ++i) fineStep_[i] = fine_[i + 1] - fine_[i];
  fineStep_.back() = 0.0;
}

double RdsSymbolShape::sum(const double* symbols, double frac) const {
  // tau_m = frac + kSpan - m, so the table position (tau_m + kSpan) x F is
  // frac x F + (2 kSpan - m) x F: the same fraction for every term.
  const double base = frac * kFinePerBit;
  const auto i0 = static_cast<size_t>(base);
  const double f = base - double(i0);
  double v = 0.0;
  for (int m = 0; m < kTerms; ++m) {
    const size_t i = i0 + static_cast<size_t>(2 * kSpan - m) * kFinePerBit;
    v += symbols[m] * (fine_[i] + f * fineStep_[i]);
  }
  return v;
}

double RdsSymbolShape::operator()(double tau) const {
  const double x = (tau + kSpan) * kPerBit;
  if (!(x >= 0.0) || x >= double((2 * kSpan + 1) * kPerBit)) return 0.0;
  const auto i = static_cast<size_t>(x);
  const double f = x - double(i);
  // Catmull-Rom through the neighbouring grid points.
  const double p0 = i > 0 ? table_[i - 1] : 0.0, p1 = table_[i], p2 = table_[i + 1], p3 = table_[i + 2];
  return p1 + 0.5 * f * (p2 - p0 + f * (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3 + f * (3.0 * (p1 - p2) + p3 - p0)));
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

RdsPhaseTable::RdsPhaseTable(uint32_t sampleRate, int64_t cycle) : cycle_(cycle) {
  const RdsSymbolShape& shape = RdsSymbolShape::instance();
  const int64_t den = 2 * static_cast<int64_t>(sampleRate);
  weights_.resize(static_cast<size_t>(cycle) * RdsSymbolShape::kTerms);
  for (int64_t c = 0; c < cycle; ++c) {
    const int64_t num = c * 2375;
    const double frac = double(num % den) / double(den);
    for (int m = 0; m < RdsSymbolShape::kTerms; ++m)
      weights_[static_cast<size_t>(m) * static_cast<size_t>(cycle) + static_cast<size_t>(c)] =
          shape(frac + RdsSymbolShape::kSpan - m) / shape.peak();
  }
}

void RdsPhaseTable::sum(const double* window, int64_t c, size_t count, double* out) const {
  constexpr int kTerms = RdsSymbolShape::kTerms;
  const double* w[kTerms];
  for (int m = 0; m < kTerms; ++m) w[m] = weights(m) + c;
  size_t j = 0;
#if defined(__SSE2__)
  // Four samples at a time in two pairs of lanes; each lane adds its terms
  // in the same order as the loop below, so both give the same values.
  for (; j + 4 <= count; j += 4) {
    __m128d a0 = _mm_setzero_pd(), a1 = _mm_setzero_pd();
    for (int m = 0; m < kTerms; ++m) {
      const __m128d s = _mm_set1_pd(window[m]);
      a0 = _mm_add_pd(a0, _mm_mul_pd(s, _mm_loadu_pd(w[m] + j)));
      a1 = _mm_add_pd(a1, _mm_mul_pd(s, _mm_loadu_pd(w[m] + j + 2)));
    }
    _mm_storeu_pd(out + j, a0);
    _mm_storeu_pd(out + j + 2, a1);
  }
#endif
  for (; j < count; ++j) {
    double v = 0.0;
    for (int m = 0; m < kTerms; ++m) v += window[m] * w[m][j];
    out[j] = v;
  }
}

const RdsPhaseTable* RdsPhaseTable::forRate(uint32_t sampleRate) {
  if (sampleRate == 0) return nullptr;
  // Bit position n x 2375 / (2 rate): the fraction repeats after
  // 2 rate / gcd(2375, 2 rate) samples.
  const int64_t den = 2 * static_cast<int64_t>(sampleRate);
  const int64_t cycle = den / std::gcd(int64_t{2375}, den);
  if (cycle > kMaxCycle) return nullptr;
  static std::mutex m;
  static std::map<uint32_t, std::unique_ptr<RdsPhaseTable>> tables;
  std::lock_guard lk(m);
  std::unique_ptr<RdsPhaseTable>& t = tables[sampleRate];
  if (!t) t.reset(new RdsPhaseTable(sampleRate, cycle));
  return t.get();
}

RdsBaseband::RdsBaseband(RdsGroupEncoder encoder, uint32_t sampleRate)
    : stream_(std::move(encoder)),
      shape_(RdsSymbolShape::instance()),
      table_(RdsPhaseTable::forRate(sampleRate)),
      rate_(sampleRate) {}

void RdsBaseband::moveWindow(int64_t k) {
  windowBit_ = k;
  for (int m = 0; m < RdsSymbolShape::kTerms; ++m) {
    const int64_t j = k - RdsSymbolShape::kSpan + m;
    window_[m] = j < 0 ? 0.0 : double(stream_.symbol(j));
  }
  stream_.discardBefore(k - RdsSymbolShape::kSpan - 1);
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
  const bool tabulated = table_ && n0 >= 0;
  const int64_t cycle = tabulated ? table_->cycleSamples() : 1;
  int64_t c = tabulated ? n0 % cycle : 0;
  if (tabulated) {
    // A run of samples within one bit (and one turn of the cycle) shares the
    // neighbours' symbols: summed together from the table.
    size_t j = 0;
    while (j < count) {
      if (k != windowBit_) moveWindow(k);
      const auto inBit = static_cast<size_t>((den - 1 - rem) / 2375 + 1);
      const size_t run = std::min({count - j, inBit, static_cast<size_t>(cycle - c)});
      table_->sum(window_, c, run, out + j);
      j += run;
      c += static_cast<int64_t>(run);
      if (c == cycle) c = 0;
      rem += static_cast<int64_t>(run) * 2375;
      while (rem >= den) rem -= den, ++k;
    }
    return;
  }
  for (size_t j = 0; j < count; ++j) {
    if (k != windowBit_) moveWindow(k);
    out[j] = shape_.sum(window_, double(rem) / double(den)) / shape_.peak();
    rem += 2375;
    while (rem >= den) rem -= den, ++k;
  }
}

std::vector<SentRdsGroup> RdsBaseband::takeSentGroups(int64_t uptoSample) {
  const int64_t bit = uptoSample * 2375 / (2 * static_cast<int64_t>(rate_));
  return stream_.takeGroupsCompleteBy(bit);
}

}  // namespace zk::sim
