#pragma once
// The software RDS demodulator. At the end of each stereo-decoder block it
// takes dbStereoDecoderIN (162.5 kHz), mixes the 57 kHz subcarrier down with
// a fixed oscillator, filters and decimates by 13 to 12.5 kHz, removes the
// residual carrier phase with a loop whose phase detector ignores the data's
// sign (wide while it acquires, narrow once it holds), applies the biphase
// symbol filter, recovers the 1187.5 Hz bit clock with a resonator on the
// squared symbol signal and decodes the differentially coded bits into the
// block synchroniser, each with the size of its decision sample and of the
// quadrature arm's sample beside it. It writes buffers dbRDS_I .. dbRDS_QIIR
// of the engine.
#include <array>
#include <cstdint>

#include "dsp/audio_decoder.h"
#include "dsp/block_stream.h"
#include "dsp/dsp_types.h"

namespace zk {

// The 57 kHz mixing oscillator.
struct TNCOContext {
  float rds_carrier_nco_phase = 0.0f;  // [-pi, pi]
};

// The carrier phase loop at 12.5 kHz.
struct TNCOPhaseContext {
  float m_RdsNcoPhase = 0.0f;  // correction phase, (-2 pi, 2 pi)
  float m_RdsNcoFreq = 0.0f;   // correction frequency, rad per sample
  float m_RdsNcoLLimit = 0.0f, m_RdsNcoHLimit = 0.0f;
  float m_RdsPllAlpha = 0.0f, m_RdsPllBeta = 0.0f;
};

// The bit decision state.
struct TRDSDecodeContext {
  float rds_last_data = 0.0f;
  float rds_last_sync = 0.0f;
  float rds_last_slope = 0.0f;
  int32_t rds_prev_bit = 0;
  // The latest samples of the data and of the clock, the newest last: a bit
  // is decided one sample after its clock peak, between the samples.
  std::array<float, 4> data_hist{};
  std::array<float, 3> clock_hist{};
  bool bit_pending = false;
  // The quadrature arm's latest samples, the newest at quad_at, each
  // written twice (at quad_at and quad_at + 32) so that the last 32 lie in
  // one piece. It carries no data, only noise (and what is left of the
  // carrier's phase error): through the symbol filter, at the samples the
  // data is taken from, its size tells how loud the noise was at the
  // decision. It is filtered only there, not at every sample.
  std::array<float, 64> quad_in{};
  int32_t quad_at = 0;
};

// The carrier loop's bandwidth. While it acquires, the loop is wide enough
// to pull in a subcarrier 12 Hz off within a fraction of a second, and so it
// lets much of the noise into the carrier phase; once its frequency has
// settled on a signal it narrows, and widens again when the signal is lost.
struct TRdsLoopGear {
  bool narrow = false;
  int32_t blocks = 0;              // blocks in the current window
  float freqMin = 0, freqMax = 0;  // the loop's frequency over the window, rad per sample
  double lockSum = 0;              // sum of the blocks' lock measures
};

namespace rdsdemod {
inline constexpr int kKernelTaps = 23;
inline constexpr int kDecimation = 13;
inline constexpr float kNcoStep = 2.203948f;  // 2 pi 57000 / 162500
// The biphase symbol filter: antisymmetric, centre tap 0.
std::array<float, kKernelTaps> symbolKernel();
// The fast four-quadrant arctangent of y over x (about 0.005 rad worst error).
float fastAtan2(float y, float x);
// The angle of the point (x, y) with the sign of x dropped: folded into
// (-pi/2, pi/2], so that the point and its mirror through the origin have the
// same angle. x = 0 gives pi/2 (0 at the origin).
float foldedAtan(float y, float x);
// Coefficients of the bit-clock resonator (band-pass at 1187.5 Hz, Q = 1000).
TIIRContext clockResonator();
// The place (-0.5 .. 0.5) of the peak of the parabola through three samples,
// relative to the middle one; 0 where they do not peak.
float peakOffset(float before, float at, float after);
// The value at t (0..3) of the cubic through four samples at 0, 1, 2 and 3.
float cubicAt(const std::array<float, 4>& y, float t);

// The loop's gear: judged over windows of kGearBlocks blocks. It narrows
// (gains times kNarrowAlpha and its square) when the window's mean lock
// measure reaches kLockToNarrow and its frequency moved less than
// kSettledHz, and widens when the mean lock falls below kLockToWiden. The
// lock measure of a block is the mean of (Q'^2 - I'^2) / (Q'^2 + I'^2) after
// the loop's rotation: near 0.57 for a clean signal, 0.18 at 2 dB Eb/N0,
// about 0.02 for noise alone.
inline constexpr int32_t kGearBlocks = 50;
inline constexpr float kNarrowAlpha = 1.0f / 8.0f;
inline constexpr float kSettledHz = 1.0f;
inline constexpr float kLockToNarrow = 0.08f;
inline constexpr float kLockToWiden = 0.05f;
}  // namespace rdsdemod

class TRdsDemod final : public IRdsDemodulator {
 public:
  TRdsDemod() = default;

  // IRdsDemodulator: init on attach and on every engine reset, then a block.
  void init(TAudioDecoder& engine) override { InitRDSDemod(engine); }
  void processBlock(TAudioDecoder& engine) override { RDSDemod(engine); }

  void InitRDSDemod(TAudioDecoder& engine);
  void RDSDemod(TAudioDecoder& engine);

  // The block synchroniser the bits go to. The engine reset leaves it alone;
  // its owner resets it separately.
  TBlockStreamD& RDSDecD() { return decoder_; }
  const TBlockStreamD& RDSDecD() const { return decoder_; }

  // Bits decided since construction (for tests and statistics).
  int64_t bitsDecided() const { return bits_; }

  const TNCOContext& nco() const { return RDSNCO; }
  const TNCOPhaseContext& phaseLoop() const { return RDSNCOPhase; }
  const TIIRContext& resonator() const { return RDSIIRC; }
  const TRDSDecodeContext& decodeState() const { return RDSDC; }
  const TRdsLoopGear& loopGear() const { return gear_; }

 private:
  void mix(TAudioDecoder& engine);
  // Returns the block's lock measure.
  float phaseLoop(TAudioDecoder& engine);
  void shiftGear(float lock);
  void decodeBits(TAudioDecoder& engine);
  void decideBit(float v, float quadrature, int64_t position);

  TNCOContext RDSNCO;
  TNCOPhaseContext RDSNCOPhase;
  TIIRContext RDSIIRC;
  TRDSDecodeContext RDSDC;
  TDecimateContext decI_, decQ_;
  TRdsLoopGear gear_;
  std::array<float, rdsdemod::kKernelTaps> kernel_{};
  TBlockStreamD decoder_;
  int64_t bits_ = 0;
  // The stream position of the block being demodulated, and the input
  // sample of it that the decimator keeps first.
  int64_t blockStart_ = 0;
  int32_t phase0_ = 0;
};

}  // namespace zk
