#include "sim/mpx_generator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <stdexcept>

#include "sim/sim_random.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zk::sim {

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// The oscillators run by complex rotation and are set back onto their exact
// phase at every multiple of this many samples. Tying the resync to the
// absolute sample index keeps the output independent of the block size.
constexpr int64_t kResyncEvery = 4096;

// Adds Im(gain x phasor) of M oscillators to out[k .. end) and turns each
// phasor on by its rotation per sample; returns end.
template <size_t M>
size_t RunOscillators(double* zr, double* zi, const double* cr, const double* ci, const double* gr,
                      const double* gi, double* out, size_t k, size_t end) {
  for (; k < end; ++k) {
    double acc = 0.0;
    for (size_t j = 0; j < M; ++j) {
      acc += gr[j] * zi[j] + gi[j] * zr[j];
      const double nr = zr[j] * cr[j] - zi[j] * ci[j];
      zi[j] = zr[j] * ci[j] + zi[j] * cr[j];
      zr[j] = nr;
    }
    out[k] += acc;
  }
  return end;
}
}  // namespace

std::complex<double> ProgrammeSource::preemphasisGain(Preemphasis p, double hz) {
  const double tau = p == Preemphasis::Us50 ? 50e-6 : p == Preemphasis::Us75 ? 75e-6 : 0.0;
  return {1.0, kTwoPi * hz * tau};
}

ProgrammeSource::ProgrammeSource(const ProgrammeParams& p, uint32_t sampleRate, uint64_t seed)
    : rate_(sampleRate) {
  if (sampleRate == 0) throw std::invalid_argument("sample rate 0");
  if (!std::isfinite(p.level)) throw std::invalid_argument("programme level must be finite");
  using K = ProgrammeParams::Kind;
  kind_ = p.kind;
  switch (p.kind) {
    case K::Silence:
      break;
    case K::Tone:
      addTone(p.freq1, p.level, 0.0, true);
      addTone(p.freq1, p.level, 0.0, false);
      break;
    case K::LeftOnly:
      addTone(p.freq1, p.level, 0.0, true);
      break;
    case K::RightOnly:
      addTone(p.freq1, p.level, 0.0, false);
      break;
    case K::TwoTones:
      addTone(p.freq1, p.level, 0.0, true);
      addTone(p.freq2, p.level, 0.0, false);
      break;
    case K::Noise: {
      if (p.noiseTones <= 0 || !(p.noiseHighHz > p.noiseLowHz) || p.noiseLowHz <= 0.0)
        throw std::invalid_argument("bad noise programme parameters");
      SimRandom rnd(seed ^ 0x6E6F697365ull);
      const double amp = p.level / std::sqrt(double(p.noiseTones));
      // One tone at a random place in each of noiseTones equal slots of the
      // band: random, yet without wide gaps in the spectrum.
      const double slot = (p.noiseHighHz - p.noiseLowHz) / p.noiseTones;
      for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < p.noiseTones; ++i) {
          const double hz = p.noiseLowHz + slot * (i + rnd.uniform());
          addTone(hz, amp, kTwoPi * rnd.uniform(), ch == 0);
        }
      break;
    }
    case K::Music: {
      SimRandom rnd(seed ^ 0x6D75736963ull);
      // A major chord on the left, its fifth above on the right: L and R
      // differ, so L-R and the stereo image have something to show.
      const double root = 196.0 * std::pow(2.0, std::floor(rnd.uniform() * 5.0) / 12.0);
      for (const double r : {1.0, 1.25, 1.5, 2.0})
        addTone(root * r, p.level / 4.0, kTwoPi * rnd.uniform(), true);
      for (const double r : {1.5, 1.875, 2.25, 3.0})
        addTone(root * r, p.level / 4.0, kTwoPi * rnd.uniform(), false);
      envA_ = 0.05 + 0.1 * rnd.uniform();
      envB_ = 0.2 + 0.3 * rnd.uniform();
      envPhaseA_ = kTwoPi * rnd.uniform();
      envPhaseB_ = kTwoPi * rnd.uniform();
      break;
    }
    case K::Speech: {
      SimRandom rnd(seed ^ 0x7370656563ull);
      // A voice: a fundamental and falling harmonics, the same on both
      // channels.
      const double f0 = 110.0 + 60.0 * rnd.uniform();
      const double amps[] = {0.35, 0.25, 0.18, 0.12, 0.06, 0.04};
      for (int h = 0; h < 6; ++h) {
        const double phase = kTwoPi * rnd.uniform();
        addTone(f0 * (h + 1), p.level * amps[h], phase, true);
        addTone(f0 * (h + 1), p.level * amps[h], phase, false);
      }
      envA_ = 3.5 + 1.5 * rnd.uniform();  // syllables per second
      phrase_ = 1.5 + 1.5 * rnd.uniform();
      pause_ = 0.3 + 0.5 * rnd.uniform();
      break;
    }
  }
  if (p.watermark.enabled) {
    if (!std::isfinite(p.watermark.levelDb)) throw std::invalid_argument("watermark level must be finite");
    mark_ = std::make_unique<wm::Encoder>(p.watermark.code, sampleRate);
    markPeak_ = p.level * std::pow(10.0, p.watermark.levelDb / 20.0);
    const double tau = p.preemphasis == Preemphasis::Us50   ? 50e-6
                       : p.preemphasis == Preemphasis::Us75 ? 75e-6
                                                            : 0.0;
    markTauSamples_ = tau * sampleRate;
    mark_->generate(&markNext_, 1);
  }
  for (Osc& o : osc_) {
    const std::complex<double> g =
        std::complex<double>(o.gr, o.gi) * preemphasisGain(p.preemphasis, o.w * rate_ / kTwoPi);
    o.gr = g.real();
    o.gi = g.imag();
  }
  mirrored_ = RightMirrorsLeft();
}

void ProgrammeSource::addTone(double hz, double amplitude, double phase, bool left) {
  if (!(hz > 0.0) || hz >= rate_ / 2.0) throw std::invalid_argument("tone frequency outside (0, rate/2)");
  Osc o;
  o.w = kTwoPi * hz / rate_;
  o.phase0 = phase;
  o.gr = amplitude;
  o.gi = 0.0;
  o.cr = std::cos(o.w);
  o.ci = std::sin(o.w);
  o.zr = std::cos(phase);
  o.zi = std::sin(phase);
  o.left = left;
  osc_.push_back(o);
}

void ProgrammeSource::generate(double* left, double* right, size_t count) {
  for (size_t k = 0; k < count; ++k) {
    left[k] = right[k] = 0.0;
  }
  // A programme whose right channel has the very oscillators of the left
  // (a tone on both, a voice) is worked out once and copied: the same
  // additions in the same order would give the same samples.
  const bool mirrored = mirrored_;
  // Oscillators of one channel run four at a time: four independent
  // recurrences keep the processor busy where one would stall on latency.
  size_t o0 = 0;
  while (o0 < osc_.size()) {
    const bool isLeft = osc_[o0].left;
    size_t o1 = o0 + 1;
    while (o1 < osc_.size() && o1 - o0 < 4 && osc_[o1].left == isLeft) ++o1;
    if (mirrored && !isLeft) {
      o0 = o1;
      continue;
    }
    double* out = isLeft ? left : right;
    double zr[4] = {}, zi[4] = {}, cr[4] = {1, 1, 1, 1}, ci[4] = {}, gr[4] = {}, gi[4] = {};
    const size_t m = o1 - o0;
    for (size_t j = 0; j < m; ++j) {
      const Osc& o = osc_[o0 + j];
      zr[j] = o.zr, zi[j] = o.zi, cr[j] = o.cr, ci[j] = o.ci, gr[j] = o.gr, gi[j] = o.gi;
    }
    size_t k = 0;
    while (k < count) {
      const int64_t n = n_ + static_cast<int64_t>(k);
      if (n % kResyncEvery == 0) {
        for (size_t j = 0; j < m; ++j) {
          const Osc& o = osc_[o0 + j];
          const double ph = std::fmod(o.w * double(n) + o.phase0, kTwoPi);
          zr[j] = std::cos(ph);
          zi[j] = std::sin(ph);
        }
      }
      // Run to the next resync point (or the end of the block).
      const int64_t toResync = kResyncEvery - n % kResyncEvery;
      const size_t end = std::min(count, k + static_cast<size_t>(toResync));
      // As many recurrences as there are oscillators in the group: a lone
      // tone does not pay for four.
      switch (m) {
        case 1: k = RunOscillators<1>(zr, zi, cr, ci, gr, gi, out, k, end); break;
        case 2: k = RunOscillators<2>(zr, zi, cr, ci, gr, gi, out, k, end); break;
        case 3: k = RunOscillators<3>(zr, zi, cr, ci, gr, gi, out, k, end); break;
        default: k = RunOscillators<4>(zr, zi, cr, ci, gr, gi, out, k, end); break;
      }
    }
    for (size_t j = 0; j < m; ++j) {
      osc_[o0 + j].zr = zr[j];
      osc_[o0 + j].zi = zi[j];
    }
    o0 = o1;
  }
  if (mirrored) {
    std::copy(left, left + count, right);
    size_t r = 0;
    for (const Osc& l : osc_) {
      if (!l.left) continue;
      while (osc_[r].left) ++r;
      osc_[r].zr = l.zr;
      osc_[r].zi = l.zi;
      ++r;
    }
  }
  if (kind_ == ProgrammeParams::Kind::Music || kind_ == ProgrammeParams::Kind::Speech) {
    // The gain is worked out every kEnvStep samples of absolute time and
    // held in between: far finer than the envelope moves, and the output
    // does not depend on the block size.
    constexpr int64_t kEnvStep = 64;
    size_t k = 0;
    while (k < count) {
      const int64_t n = n_ + static_cast<int64_t>(k);
      const double g = envelope(n - n % kEnvStep);
      const size_t end = std::min(count, k + static_cast<size_t>(kEnvStep - n % kEnvStep));
      for (; k < end; ++k) {
        left[k] *= g;
        right[k] *= g;
      }
    }
  }
  if (mark_) addWatermark(left, right, count);
  n_ += static_cast<int64_t>(count);
}

bool ProgrammeSource::RightMirrorsLeft() const {
  // The channels' oscillators in their order, compared field by field,
  // the phasors included, and their grouping as generate() runs them: the
  // sums then come out alike, and the phasors stay alike as both turn on.
  std::vector<size_t> groups[2];
  for (size_t o0 = 0; o0 < osc_.size();) {
    size_t o1 = o0 + 1;
    while (o1 < osc_.size() && o1 - o0 < 4 && osc_[o1].left == osc_[o0].left) ++o1;
    groups[osc_[o0].left ? 0 : 1].push_back(o1 - o0);
    o0 = o1;
  }
  if (osc_.empty() || groups[0] != groups[1]) return false;
  size_t l = 0, r = 0;
  for (;;) {
    while (l < osc_.size() && !osc_[l].left) ++l;
    while (r < osc_.size() && osc_[r].left) ++r;
    if (l == osc_.size() || r == osc_.size()) return l == osc_.size() && r == osc_.size();
    const Osc &a = osc_[l], &b = osc_[r];
    if (a.w != b.w || a.phase0 != b.phase0 || a.gr != b.gr || a.gi != b.gi || a.zr != b.zr || a.zi != b.zi ||
        a.cr != b.cr || a.ci != b.ci)
      return false;
    ++l;
    ++r;
  }
}

double ProgrammeSource::envelope(int64_t n) const {
  const double t = double(n) / rate_;
  if (kind_ == ProgrammeParams::Kind::Music) {
    // Two slow drifts add to between -20 and 0 dB.
    const double d =
        0.5 * (std::sin(kTwoPi * envA_ * t + envPhaseA_) + std::sin(kTwoPi * envB_ * t + envPhaseB_));
    return std::pow(10.0, (-10.0 + 10.0 * d) / 20.0);
  }
  if (kind_ == ProgrammeParams::Kind::Speech) {
    const double cycle = phrase_ + pause_;
    const double inCycle = std::fmod(t, cycle);
    if (inCycle >= phrase_) return 0.0;
    // Syllables: raised-sine bursts; every third one a little weaker.
    const double s = std::sin(std::numbers::pi * envA_ * inCycle);
    const int syllable = static_cast<int>(envA_ * inCycle);
    return s * s * (syllable % 3 == 2 ? 0.6 : 1.0);
  }
  return 1.0;
}

void ProgrammeSource::addWatermark(double* left, double* right, size_t count) {
  // Pre-emphasis 1 + s tau with the central difference as the derivative
  // (a one-sided difference would add half a sample of phase, a few per cent
  // too much gain at the mark's carrier): the encoder runs one sample ahead.
  if (markBuf_.size() < count + 1) markBuf_.resize(count + 1);
  markBuf_[0] = markNext_;
  mark_->generate(markBuf_.data() + 1, count);
  const double half = 0.5 * markTauSamples_;
  double prev = markPrev_;
  for (size_t k = 0; k < count; ++k) {
    const double x = markBuf_[k];
    const double y = markPeak_ * (x + half * (markBuf_[k + 1] - prev));
    prev = x;
    left[k] += y;
    right[k] += y;
  }
  markPrev_ = prev;
  markNext_ = markBuf_[count];
}

MpxGenerator::MpxGenerator(const StationParams& station, const ProgrammeParams& programme,
                           const MpxParams& mpx, uint32_t sampleRate, uint64_t seed)
    : programme_(programme, sampleRate, seed),
      rds_(RdsGroupEncoder(station), sampleRate),
      mpx_(mpx),
      stereo_(station.stereo),
      rate_(sampleRate) {
  if (!std::isfinite(mpx.programmeShare) || !std::isfinite(mpx.pilotLevel) || !std::isfinite(mpx.rdsLevel) ||
      !std::isfinite(mpx.rdsOffsetHz))
    throw std::invalid_argument("multiplex levels must be finite");
  limiterRecover_ = 1.0 - std::exp(-1.0 / (0.05 * sampleRate));
  const uint32_t period = sampleRate / std::gcd(sampleRate, 19000u);
  pilotSin_.resize(period);
  pilotCos_.resize(period);
  for (uint32_t n = 0; n < period; ++n) {
    // Pilot phase as an exact fraction of a cycle: no drift over any length.
    const uint64_t cyc = (19000ull * n) % sampleRate;
    const double th = kTwoPi * double(cyc) / double(sampleRate);
    pilotSin_[n] = std::sin(th);
    pilotCos_[n] = std::cos(th);
  }
}

void MpxGenerator::generate(double* out, size_t count) {
  if (left_.size() < count) {
    left_.resize(count);
    right_.resize(count);
  }
  programme_.generate(left_.data(), right_.data(), count);
  const bool rds = mpx_.rdsLevel != 0.0;
  if (rds) {
    if (rds_buf_.size() < count) rds_buf_.resize(count);
    rds_.fill(n_, count, rds_buf_.data());
  }
  const auto period = static_cast<int64_t>(pilotSin_.size());
  const double s = mpx_.programmeShare;
  if (mpx_.limiter) limit(count);
  auto p = static_cast<size_t>(n_ % period);
  auto one = [&](size_t k) {
    const int64_t n = n_ + static_cast<int64_t>(k);
    const double s1 = pilotSin_[p], c1 = pilotCos_[p];
    if (++p == pilotSin_.size()) p = 0;
    const double s2 = 2.0 * s1 * c1;         // sin 2wt
    double s3 = s1 * (3.0 - 4.0 * s1 * s1);  // sin 3wt
    if (mpx_.rdsOffsetHz != 0.0) {
      // sin(3wt + 2 pi df t), the offset phase taken modulo one cycle.
      const double c3 = c1 * (4.0 * c1 * c1 - 3.0);
      const double cyc = mpx_.rdsOffsetHz * double(n) / double(rate_);
      const double ph = kTwoPi * (cyc - std::floor(cyc));
      s3 = s3 * std::cos(ph) + c3 * std::sin(ph);
    }
    const double l = left_[k], r = right_[k];
    double v;
    if (stereo_)
      v = s * (0.5 * (l + r) + 0.5 * (l - r) * s2) + mpx_.pilotLevel * s1;
    else
      v = s * 0.5 * (l + r);
    if (rds) v += mpx_.rdsLevel * rds_buf_[k] * s3;
    out[k] = v;
  };
  size_t k = 0;
#if defined(__SSE2__)
  // Two samples at a time where the pilot table runs on without wrapping,
  // each lane the operations of one() in their order.
  if (mpx_.rdsOffsetHz == 0.0) {
    auto c = [](double v) { return _mm_set1_pd(v); };
    const double* ps = pilotSin_.data();
    const double* pc = pilotCos_.data();
    while (k + 2 <= count) {
      if (pilotSin_.size() - p < 2) {  // the table's last entry
        one(k++);
        continue;
      }
      const size_t end = k + (std::min(count - k, pilotSin_.size() - p) & ~size_t{1});
      for (; k < end; k += 2, p += 2) {
        const __m128d s1 = _mm_loadu_pd(ps + p), c1 = _mm_loadu_pd(pc + p);
        const __m128d l = _mm_loadu_pd(left_.data() + k), r = _mm_loadu_pd(right_.data() + k);
        __m128d v;
        if (stereo_) {
          const __m128d s2 = _mm_mul_pd(_mm_mul_pd(c(2.0), s1), c1);
          v = _mm_add_pd(_mm_mul_pd(c(s), _mm_add_pd(_mm_mul_pd(c(0.5), _mm_add_pd(l, r)),
                                                     _mm_mul_pd(_mm_mul_pd(c(0.5), _mm_sub_pd(l, r)), s2))),
                         _mm_mul_pd(c(mpx_.pilotLevel), s1));
        } else {
          v = _mm_mul_pd(_mm_mul_pd(c(s), c(0.5)), _mm_add_pd(l, r));
        }
        if (rds) {
          const __m128d s3 = _mm_mul_pd(s1, _mm_sub_pd(c(3.0), _mm_mul_pd(_mm_mul_pd(c(4.0), s1), s1)));
          v = _mm_add_pd(v, _mm_mul_pd(_mm_mul_pd(c(mpx_.rdsLevel), _mm_loadu_pd(rds_buf_.data() + k)), s3));
        }
        _mm_storeu_pd(out + k, v);
      }
      if (p == pilotSin_.size()) p = 0;
    }
  }
#endif
  for (; k < count; ++k) one(k);
  n_ += static_cast<int64_t>(count);
}

void MpxGenerator::limit(size_t count) {
  // A broadcast peak limiter on the pre-emphasised programme, one gain for
  // both channels: it drops at once to what keeps a peak at the ceiling and
  // recovers over about 50 ms. The ceiling leaves room for the pilot and RDS,
  // so the whole multiplex stays within 75 kHz deviation.
  const double s = mpx_.programmeShare;
  if (!(s > 0.0)) return;
  const double room = 1.0 - (stereo_ ? std::fabs(mpx_.pilotLevel) : 0.0) - std::fabs(mpx_.rdsLevel);
  const double ceiling = std::max(0.0, room / s);
  // At rest (gain 1) a block whose peaks stay under the ceiling leaves the
  // gain at exactly 1 and every sample as it is: one pass for the peak, in
  // four independent lanes, instead of the gain's sample-by-sample chain.
  if (limiterGain_ == 1.0) {
    double pk[4] = {0.0, 0.0, 0.0, 0.0};
    size_t k = 0;
#if defined(__SSE2__)
    // max(a, b) of the library is b > a ? b : a, the second operand of
    // maxpd when the comparison fails: the same NaN handling.
    const __m128d sign = _mm_set1_pd(-0.0);
    __m128d p0 = _mm_setzero_pd(), p1 = _mm_setzero_pd();
    for (; k + 4 <= count; k += 4) {
      const __m128d m0 = _mm_max_pd(_mm_andnot_pd(sign, _mm_loadu_pd(right_.data() + k)),
                                    _mm_andnot_pd(sign, _mm_loadu_pd(left_.data() + k)));
      const __m128d m1 = _mm_max_pd(_mm_andnot_pd(sign, _mm_loadu_pd(right_.data() + k + 2)),
                                    _mm_andnot_pd(sign, _mm_loadu_pd(left_.data() + k + 2)));
      p0 = _mm_max_pd(m0, p0);
      p1 = _mm_max_pd(m1, p1);
    }
    _mm_storeu_pd(pk, p0);
    _mm_storeu_pd(pk + 2, p1);
#endif
    for (; k + 4 <= count; k += 4)
      for (size_t j = 0; j < 4; ++j)
        pk[j] = std::max(pk[j], std::max(std::fabs(left_[k + j]), std::fabs(right_[k + j])));
    for (; k < count; ++k) pk[0] = std::max(pk[0], std::max(std::fabs(left_[k]), std::fabs(right_[k])));
    // A NaN sample drops out of the peak here as it does below.
    if (std::max(std::max(pk[0], pk[1]), std::max(pk[2], pk[3])) <= ceiling) return;
  }
  const double recover = limiterRecover_;
  for (size_t k = 0; k < count; ++k) {
    limiterGain_ += (1.0 - limiterGain_) * recover;
    const double peak = std::max(std::fabs(left_[k]), std::fabs(right_[k]));
    if (peak * limiterGain_ > ceiling) limiterGain_ = ceiling / peak;
    left_[k] *= limiterGain_;
    right_[k] *= limiterGain_;
  }
}

std::vector<SentRdsGroup> MpxGenerator::takeSentGroups() { return rds_.takeSentGroups(n_); }

void MpxGenerator::setRadioText(const std::string& rt) { rds_.stream().encoder().setRadioText(rt); }

}  // namespace zk::sim
