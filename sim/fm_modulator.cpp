#include "sim/fm_modulator.h"

#include <algorithm>
#include <numbers>
#include <stdexcept>

namespace zk::sim {

FmModulator::FmModulator(const RfParams& rf, uint32_t sampleRate, uint64_t seed)
    : rf_(rf), rate_(sampleRate), rnd_(seed ^ 0x415747'4E00ull) {
  if (sampleRate == 0) throw std::invalid_argument("sample rate 0");
  if (!(rf.carrierAmplitude >= 0.0) || !std::isfinite(rf.carrierAmplitude))
    throw std::invalid_argument("carrier amplitude must be finite and not negative");
  if (!std::isfinite(rf.carrierOffsetHz) || !std::isfinite(rf.deviationHz))
    throw std::invalid_argument("carrier offset and deviation must be finite");
  if (std::isnan(rf.snrDb) || rf.snrDb == -std::numeric_limits<double>::infinity())
    throw std::invalid_argument("SNR must be a number of dB or +infinity (no noise)");
  if (rf.echo && (!std::isfinite(rf.echoGainDb) || !std::isfinite(rf.echoPhaseRad)))
    throw std::invalid_argument("echo gain and phase must be finite");
  if (std::isfinite(rf.snrDb))
    sigma_ = rf.carrierAmplitude / std::sqrt(2.0 * std::pow(10.0, rf.snrDb / 10.0));
  if (rf.echo) {
    if (!(rf.echoDelayUs >= 0.0) || rf.echoDelayUs > 1e6) throw std::invalid_argument("echo delay out of range");
    echoDelay_ = static_cast<size_t>(std::llround(rf.echoDelayUs * 1e-6 * sampleRate));
    echoGain_ = std::polar(std::pow(10.0, rf.echoGainDb / 20.0), rf.echoPhaseRad);
    history_.assign(echoDelay_ + 1, {0.0, 0.0});
  }
}

void FmModulator::modulate(const double* mpx, size_t n, std::complex<double>* out) {
  const double k = 2.0 * std::numbers::pi * rf_.deviationHz / rate_;
  const double off = 2.0 * std::numbers::pi * rf_.carrierOffsetHz / rate_;
  const double a = rf_.carrierAmplitude;
  for (size_t j = 0; j < n; ++j) {
    // The phase advances after each sample, so the frequency of sample j
    // shows in the step from j to j + 1.
    std::complex<double> x = std::polar(a, phase_);
    phase_ += k * mpx[j] + off;
    phase_ = std::remainder(phase_, 2.0 * std::numbers::pi);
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
    return static_cast<int16_t>(std::clamp(std::nearbyint(v), -32768.0, 32767.0));
  };
  for (size_t j = 0; j < n; ++j) {
    i[j] = q16(scratch_[j].real());
    q[j] = q16(scratch_[j].imag());
  }
}

}  // namespace zk::sim
