#include "sim/tuner.h"

#include <algorithm>
#include <cmath>

#include "core/agc_index.h"

namespace zk::sim {

namespace {
// The ultrasonic noise lies this far below full scale at 0 dB SNR ...
constexpr double kUsnAtZeroSnrDb = 30.0;
// ... and never further than the tuner's own floor.
constexpr double kUsnFloorDb = 75.0;
// The channel filter opens this much per dB of SNR from its narrowest.
constexpr double kChannelKHzPerDb = 3.0;
}  // namespace

double TunerGains::ReductionDb() const {
  return AGCIndexToDB(agcIndex) + (kPgaFullGainDb - pgaGainDb) + (kLnaFullGainDb - lnaGainDb);
}

double TunerGains::Amplitude(double levelDbuV) const {
  return kFullGainReferenceAmplitude * std::pow(10.0, (levelDbuV - ReductionDb() - kFullGainReferenceDbuV) / 20.0);
}

TunerGains TunerGainsFor(double channelLevelDbuV, uint8_t pgaGainDb, uint8_t lnaGainDb) {
  TunerGains g;
  g.agcIndex = AgcIndexFor(channelLevelDbuV);
  g.pgaGainDb = std::min(pgaGainDb, kPgaFullGainDb);
  g.lnaGainDb = std::min(lnaGainDb, kLnaFullGainDb);
  return g;
}

uint8_t UltrasonicNoiseFor(double snrDb) {
  // The noise through the SNR and the floor add as powers.
  const double below = -10.0 * std::log10(std::pow(10.0, -(snrDb + kUsnAtZeroSnrDb) / 10.0) +
                                          std::pow(10.0, -kUsnFloorDb / 10.0));
  return ClampU8(below);
}

uint8_t ChannelBandwidthFor(double snrDb) {
  return ClampU8(std::clamp(kNarrowestChannelKHz + kChannelKHzPerDb * snrDb, double{kNarrowestChannelKHz},
                            double{kWidestChannelKHz}));
}

}  // namespace zk::sim
