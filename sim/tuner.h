#pragma once
// The tuner inside the simulated receiver: the gains between the antenna and
// the I/Q samples, and the quality figures it reports beside the level.
//
// Gains. The host reads the samples back as antenna levels: its IF spectrum
// is the 4096-point transform of the samples (scaled to +-1.0) times the IF
// calibration factor (1 on this device), in dB, plus the gains the
// signal-quality record reports as reductions from full gain (the AGC
// attenuation of its index, 32 - PGA gain, 8 - LNA gain). A carrier of
// kFullGainReferenceDbuV at full gain therefore comes out with the amplitude
// kFullGainReferenceAmplitude: 20 log10(4096 x 8000 / 32768) = 60 dB. Every
// level at the antenna, carriers and noise alike, reaches the samples less
// the total reduction:
//   - the AGC's attenuator takes what the channel's level exceeds
//     kAgcTargetDbuV by (AgcIndexFor), so strong stations come out at about
//     the reference amplitude and RSSI, measured behind the attenuator, fits
//     its byte;
//   - LNA and PGA stay at the gains the device is configured with (full
//     gain unless a test asks for less).
//
// Quality figures, from the in-channel SNR:
//   - the ultrasonic noise, reported in dB below full scale (the host shows
//     it negated, in dBFS): the discriminator's noise above the multiplex
//     falls 1 dB per dB of SNR, down to the tuner's own floor;
//   - the automatic channel filter's bandwidth: narrow for a weak signal,
//     opening with the SNR up to its widest setting.
#include <cstdint>

#include "sim/device_protocol.h"

namespace zk::sim {

inline constexpr double kFullGainReferenceAmplitude = 8000.0;  // int16 peak
// The AGC's target: a strong station comes out at the reference amplitude.
inline constexpr double kFullGainReferenceDbuV = kAgcTargetDbuV;
inline constexpr uint8_t kPgaFullGainDb = 32;
inline constexpr uint8_t kLnaFullGainDb = 8;

struct TunerGains {
  uint8_t agcIndex = 0;
  uint8_t pgaGainDb = kPgaFullGainDb;
  uint8_t lnaGainDb = kLnaFullGainDb;
  // dB below full gain: what the host adds back to the samples' level.
  double ReductionDb() const;
  // The int16 peak amplitude of a carrier of levelDbuV at the antenna.
  double Amplitude(double levelDbuV) const;
};

// The gains for a channel level at the antenna; LNA and PGA gains above full
// gain count as full gain.
TunerGains TunerGainsFor(double channelLevelDbuV, uint8_t pgaGainDb = kPgaFullGainDb,
                         uint8_t lnaGainDb = kLnaFullGainDb);

// The USN byte: ultrasonic noise in dB below full scale.
uint8_t UltrasonicNoiseFor(double snrDb);
// The CHANBW byte: the channel filter's bandwidth in kHz.
uint8_t ChannelBandwidthFor(double snrDb);
inline constexpr uint8_t kNarrowestChannelKHz = 40;
inline constexpr uint8_t kWidestChannelKHz = 150;

}  // namespace zk::sim
