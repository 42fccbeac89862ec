#include "sim/fm_modulator.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numbers>
#include <stdexcept>

#if defined(__x86_64__) || defined(__i386__) || defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zk::sim {

namespace {

constexpr double kTurn = 2.0 * std::numbers::pi;

// sin and cos of a phase from a table of 4096 points per turn and a short
// Taylor step from the nearest point (at most pi / 4096 away, where the
// series' next term is below 1e-25): as exact as std::sincos to a few units
// in the last place, at a fraction of its cost. The modulator needs one pair
// per sample, 650000 a second.
class SinCosTable {
 public:
  static const SinCosTable& instance() {
    static const SinCosTable t;
    return t;
  }
  // phase in [-pi, pi]; anything else (a NaN) gives NaN.
  void at(double phase, double& sn, double& cs) const {
    if (!(std::fabs(phase) <= std::numbers::pi)) {
      sn = cs = std::numeric_limits<double>::quiet_NaN();
      return;
    }
    // The nearest table point, rounded by truncating a positive number.
    const double x = phase * (kSize / kTurn);
    const int64_t r = static_cast<int64_t>(x + (kSize / 2 + 0.5)) - kSize / 2;
    const double d = (x - double(r)) * (kTurn / kSize);
    const auto i = static_cast<size_t>(r & (kSize - 1));
    const double d2 = d * d;
    // Multiplications by the reciprocals: a division would cost more than
    // the rest of the step together.
    const double sd = d * (1.0 - d2 * (1.0 / 6.0) * (1.0 - d2 * (1.0 / 20.0) * (1.0 - d2 * (1.0 / 42.0))));
    const double cd = 1.0 - d2 * 0.5 * (1.0 - d2 * (1.0 / 12.0) * (1.0 - d2 * (1.0 / 30.0)));
    sn = sin_[i] * cd + cos_[i] * sd;
    cs = cos_[i] * cd - sin_[i] * sd;
  }

#if defined(__SSE2__)
  // Two phases at once, each lane the very operations of at(); out gets
  // amplitude x (cos, sin) of both. False (nothing written) when either
  // phase is outside [-pi, pi] or not a number.
  bool pair(const double* phase, double amplitude, std::complex<double>* out) const {
    const __m128d p = _mm_loadu_pd(phase);
    const __m128d mag = _mm_andnot_pd(_mm_set1_pd(-0.0), p);
    if (_mm_movemask_pd(_mm_cmple_pd(mag, _mm_set1_pd(std::numbers::pi))) != 3) return false;
    const __m128d x = _mm_mul_pd(p, _mm_set1_pd(kSize / kTurn));
    const __m128i r = _mm_sub_epi32(_mm_cvttpd_epi32(_mm_add_pd(x, _mm_set1_pd(kSize / 2 + 0.5))),
                                    _mm_set1_epi32(static_cast<int>(kSize / 2)));
    const __m128d d = _mm_mul_pd(_mm_sub_pd(x, _mm_cvtepi32_pd(r)), _mm_set1_pd(kTurn / kSize));
    const auto i0 = static_cast<size_t>(_mm_cvtsi128_si32(r) & (kSize - 1));
    const auto i1 = static_cast<size_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(r, 1)) & (kSize - 1));
    const __m128d s = _mm_loadh_pd(_mm_load_sd(sin_ + i0), sin_ + i1);
    const __m128d c = _mm_loadh_pd(_mm_load_sd(cos_ + i0), cos_ + i1);
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d d2 = _mm_mul_pd(d, d);
    auto k = [](double v) { return _mm_set1_pd(v); };
    const __m128d sd = _mm_mul_pd(
        d, _mm_sub_pd(one, _mm_mul_pd(_mm_mul_pd(d2, k(1.0 / 6.0)),
                                      _mm_sub_pd(one, _mm_mul_pd(_mm_mul_pd(d2, k(1.0 / 20.0)),
                                                                 _mm_sub_pd(one, _mm_mul_pd(d2, k(1.0 / 42.0))))))));
    const __m128d cd = _mm_sub_pd(
        one, _mm_mul_pd(_mm_mul_pd(d2, k(0.5)),
                        _mm_sub_pd(one, _mm_mul_pd(_mm_mul_pd(d2, k(1.0 / 12.0)),
                                                   _mm_sub_pd(one, _mm_mul_pd(d2, k(1.0 / 30.0)))))));
    const __m128d a = _mm_set1_pd(amplitude);
    const __m128d sn = _mm_mul_pd(a, _mm_add_pd(_mm_mul_pd(s, cd), _mm_mul_pd(c, sd)));
    const __m128d cs = _mm_mul_pd(a, _mm_sub_pd(_mm_mul_pd(c, cd), _mm_mul_pd(s, sd)));
    auto* o = reinterpret_cast<double*>(out);  // std::complex is laid out as two doubles
    _mm_storeu_pd(o, _mm_unpacklo_pd(cs, sn));
    _mm_storeu_pd(o + 2, _mm_unpackhi_pd(cs, sn));
    return true;
  }
#endif

 private:
  static constexpr int64_t kSize = 4096;
  SinCosTable() {
    for (int64_t i = 0; i < kSize; ++i) {
      sin_[i] = std::sin(kTurn * double(i) / kSize);
      cos_[i] = std::cos(kTurn * double(i) / kSize);
    }
  }
  double sin_[kSize];
  double cos_[kSize];
};

}  // namespace

FmModulator::FmModulator(const RfParams& rf, uint32_t sampleRate, uint64_t seed)
    : rf_(rf), rate_(sampleRate), rnd_(seed ^ 0x415747'4E00ull) {
  if (sampleRate == 0) throw std::invalid_argument("sample rate 0");
  if (!std::isfinite(rf.carrierOffsetHz) || !std::isfinite(rf.deviationHz))
    throw std::invalid_argument("carrier offset and deviation must be finite");
  if (rf.echo && (!std::isfinite(rf.echoGainDb) || !std::isfinite(rf.echoPhaseRad)))
    throw std::invalid_argument("echo gain and phase must be finite");
  setLevels(rf.carrierAmplitude, rf.snrDb);
  if (rf.echo) {
    if (!(rf.echoDelayUs >= 0.0) || rf.echoDelayUs > 1e6) throw std::invalid_argument("echo delay out of range");
    echoDelay_ = static_cast<size_t>(std::llround(rf.echoDelayUs * 1e-6 * sampleRate));
    echoGain_ = std::polar(std::pow(10.0, rf.echoGainDb / 20.0), rf.echoPhaseRad);
    history_.assign(echoDelay_ + 1, {0.0, 0.0});
  }
}

void FmModulator::setLevels(double carrierAmplitude, double snrDb) {
  if (!(carrierAmplitude >= 0.0) || !std::isfinite(carrierAmplitude))
    throw std::invalid_argument("carrier amplitude must be finite and not negative");
  if (std::isnan(snrDb) || snrDb == -std::numeric_limits<double>::infinity())
    throw std::invalid_argument("SNR must be a number of dB or +infinity (no noise)");
  rf_.carrierAmplitude = carrierAmplitude;
  rf_.snrDb = snrDb;
  sigma_ = std::isfinite(snrDb) ? carrierAmplitude / std::sqrt(2.0 * std::pow(10.0, snrDb / 10.0)) : 0.0;
}

void FmModulator::modulate(const double* mpx, size_t n, std::complex<double>* out) {
  const double k = kTurn * rf_.deviationHz / rate_;
  const double off = kTurn * rf_.carrierOffsetHz / rate_;
  const double a = rf_.carrierAmplitude;
  const SinCosTable& trig = SinCosTable::instance();
  // First the phase of every sample: the one chain from sample to sample,
  // kept short (a local, a predictable branch) and apart from the work on
  // each sample below, which then runs without waiting on it.
  if (phases_.size() < n) phases_.resize(n);
  double* ph = phases_.data();
  double phase = phase_;
  for (size_t j = 0; j < n; ++j) {
    // The phase advances after each sample, so the frequency of sample j
    // shows in the step from j to j + 1.
    ph[j] = phase;
    phase += k * mpx[j] + off;
    // Back into [-pi, pi): a step is far below a turn, so one or two turns
    // off at most; each subtraction is exact (the phase is within a factor
    // of two of 2 pi), as std::remainder would be. A step that is not a
    // number, or a huge one, goes the long way.
    if (phase >= std::numbers::pi || phase < -std::numbers::pi) {
      if (std::fabs(phase) < 4.0 * kTurn) {
        while (phase >= std::numbers::pi) phase -= kTurn;
        while (phase < -std::numbers::pi) phase += kTurn;
      } else {
        phase = std::remainder(phase, kTurn);
      }
    }
  }
  phase_ = phase;
  size_t j0 = 0;
#if defined(__SSE2__)
  for (; j0 + 2 <= n; j0 += 2)
    if (!trig.pair(ph + j0, a, out + j0)) break;
#endif
  for (size_t j = j0; j < n; ++j) {
    double sn, cs;
    trig.at(ph[j], sn, cs);
    out[j] = std::complex<double>(a * cs, a * sn);
  }
  if (!rf_.echo && !(sigma_ > 0.0)) return;
  for (size_t j = 0; j < n; ++j) {
    std::complex<double> x = out[j];
    if (rf_.echo) {
      history_[historyPos_] = x;
      const size_t back = (historyPos_ + history_.size() - echoDelay_) % history_.size();
      x += echoGain_ * history_[back];
      historyPos_ = (historyPos_ + 1) % history_.size();
    }
    if (sigma_ > 0.0) {
      const double ni = rnd_.gaussian() * sigma_;
      const double nq = rnd_.gaussian() * sigma_;
      x += std::complex<double>(ni, nq);
    }
    out[j] = x;
  }
}

void FmModulator::modulate(const double* mpx, size_t n, int16_t* i, int16_t* q) {
  if (scratch_.size() < n) scratch_.resize(n);
  modulate(mpx, n, scratch_.data());
  auto q16 = [](double v) {
    if (std::isnan(v)) return int16_t{0};  // a NaN input must not reach the integer cast
    // Clamped to whole bounds first, then rounded to nearest (ties to even)
    // as nearbyint does in the default rounding mode, but without a call.
    v = std::clamp(v, -32768.0, 32767.0);
#if defined(__x86_64__) || defined(__i386__)
    return static_cast<int16_t>(_mm_cvtsd_si32(_mm_set_sd(v)));
#else
    return static_cast<int16_t>(std::nearbyint(v));
#endif
  };
  size_t j = 0;
#if defined(__SSE2__)
  // Two samples at a time, each as q16 does it: NaN to 0, clamped, rounded
  // to nearest in the default rounding mode.
  const __m128d lo = _mm_set1_pd(-32768.0), hi = _mm_set1_pd(32767.0);
  auto quantise = [&](__m128d v) {
    v = _mm_and_pd(v, _mm_cmpord_pd(v, v));
    v = _mm_min_pd(_mm_max_pd(v, lo), hi);
    const __m128i w = _mm_cvtpd_epi32(v);
    return _mm_cvtsi128_si32(_mm_packs_epi32(w, w));
  };
  for (; j + 2 <= n; j += 2) {
    const auto* z = reinterpret_cast<const double*>(scratch_.data() + j);
    const __m128d a = _mm_loadu_pd(z), b = _mm_loadu_pd(z + 2);
    const int re = quantise(_mm_unpacklo_pd(a, b)), im = quantise(_mm_unpackhi_pd(a, b));
    std::memcpy(i + j, &re, sizeof re);
    std::memcpy(q + j, &im, sizeof im);
  }
#endif
  for (; j < n; ++j) {
    i[j] = q16(scratch_[j].real());
    q[j] = q16(scratch_[j].imag());
  }
}

}  // namespace zk::sim
