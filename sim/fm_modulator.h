#pragma once
// FM modulator to complex baseband as the receiver's antenna input delivers
// it: 650 kHz int16 I/Q around the tuned frequency, with carrier amplitude,
// carrier offset, an optional second (echo) path and white Gaussian noise.
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <vector>

#include "sim/sim_random.h"

namespace zk::sim {

struct RfParams {
  double carrierAmplitude = 8000.0;  // int16 units, peak of the direct path
  double carrierOffsetHz = 0.0;      // carrier frequency minus tuned frequency
  double deviationHz = 75000.0;      // deviation for MPX 1.0
  // Carrier power (direct path) to noise power over the whole sampled band;
  // infinity = no noise.
  double snrDb = std::numeric_limits<double>::infinity();
  // Two-path propagation: the echo arrives echoDelayUs later (rounded to
  // whole samples), echoGainDb relative to the direct path, rotated by
  // echoPhaseRad.
  bool echo = false;
  double echoDelayUs = 10.0;
  double echoGainDb = -6.0;
  double echoPhaseRad = 0.0;
};

class FmModulator {
 public:
  FmModulator(const RfParams& rf, uint32_t sampleRate, uint64_t seed);
  // Complex samples before quantisation (direct path, echo and noise).
  void modulate(const double* mpx, size_t n, std::complex<double>* out);
  // int16 I and Q, rounded and clipped.
  void modulate(const double* mpx, size_t n, int16_t* i, int16_t* q);

  // A new carrier amplitude and SNR from the next sample on (the level at
  // the receiver moves); phase, echo path and noise sequence go on.
  void setLevels(double carrierAmplitude, double snrDb);

  const RfParams& params() const { return rf_; }
  double noiseSigmaPerComponent() const { return sigma_; }
  size_t echoDelaySamples() const { return echoDelay_; }

 private:
  RfParams rf_;
  uint32_t rate_;
  double phase_ = 0.0;     // radians, kept in [-pi, pi)
  double sigma_ = 0.0;     // noise standard deviation of I and of Q
  size_t echoDelay_ = 0;
  std::complex<double> echoGain_;
  std::vector<std::complex<double>> history_;  // ring of the direct path
  size_t historyPos_ = 0;
  SimRandom rnd_;
  std::vector<std::complex<double>> scratch_;
  std::vector<double> phases_;  // of one block's samples
};

}  // namespace zk::sim
