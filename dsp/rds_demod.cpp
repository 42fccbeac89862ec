#include "dsp/rds_demod.h"

#include <algorithm>
#include <cmath>

namespace zk {

namespace rdsdemod {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr float kTwoPiF = 6.28318530717958647692f;
constexpr float kPiF = 3.14159265358979323846f;
constexpr double kBitRate = 1187.5;
constexpr double kBasebandRate = 12500.0;
}  // namespace

std::array<float, kKernelTaps> symbolKernel() {
  std::array<float, kKernelTaps> taps{};
  const int c = kKernelTaps / 2;
  for (int k = 1; k <= c; ++k) {
    // t in bit periods, in float32 like the rest of the filter.
    const float t = static_cast<float>(k) * 1187.5f / 12500.0f;
    const float v =
        0.75f * std::cos(4.0f * kPiF * t) * (1.0f / (1.0f / t - 64.0f * t) - 1.0f / (9.0f / t - 64.0f * t));
    taps[c + k] = v;
    taps[c - k] = -v;
  }
  taps[c] = 0.0f;
  return taps;
}

float fastAtan2(float y, float x) {
  const double yd = y, xd = x;
  const double ay = std::fabs(yd) + 1e-10;
  double r, base;
  if (xd < 0) {
    r = (xd + ay) / (ay - xd);
    base = 2.3561945;  // 3 pi / 4
  } else {
    r = (xd - ay) / (xd + ay);
    base = 0.78539819;  // pi / 4
  }
  double angle = base + (0.19194795 * r * r - 0.97239411) * r;
  if (yd < 0) angle = -angle;
  return static_cast<float>(angle);
}

float foldedAtan(float y, float x) {
  if (x == 0.0f) return y == 0.0f ? 0.0f : kPiF / 2.0f;
  return fastAtan2(x < 0.0f ? -y : y, std::fabs(x));
}

TIIRContext clockResonator() {
  const double w0 = 2.0 * kPi * kBitRate / kBasebandRate;  // 0.5969026
  const double ar = std::sin(w0) / 2000.0;                 // Q = 1000
  TIIRContext c;
  c.m_B0 = static_cast<float>(ar / (1.0 + ar));
  c.m_B1 = 0.0f;
  c.m_B2 = static_cast<float>(-ar / (1.0 + ar));
  c.m_A1 = static_cast<float>(-2.0 * std::cos(w0) / (1.0 + ar));
  c.m_A2 = static_cast<float>((1.0 - ar) / (1.0 + ar));
  return c;
}

float peakOffset(float before, float at, float after) {
  const float den = before - 2.0f * at + after;
  if (!(den < 0.0f)) return 0.0f;
  return std::clamp(0.5f * (before - after) / den, -0.5f, 0.5f);
}

float cubicAt(const std::array<float, 4>& y, float t) {
  // Lagrange form over the nodes 0, 1, 2, 3.
  const float t0 = t, t1 = t - 1.0f, t2 = t - 2.0f, t3 = t - 3.0f;
  return -y[0] * t1 * t2 * t3 / 6.0f + y[1] * t0 * t2 * t3 / 2.0f - y[2] * t0 * t1 * t3 / 2.0f +
         y[3] * t0 * t1 * t2 / 6.0f;
}

}  // namespace rdsdemod

using namespace rdsdemod;

namespace {
constexpr int32_t kQuadRing = std::tuple_size_v<decltype(TRDSDecodeContext::quad_in)> / 2;
// The filter's taps and the four samples the cubic takes the data from.
static_assert(kQuadRing >= kKernelTaps + 3);
}  // namespace

void TRdsDemod::InitRDSDemod(TAudioDecoder& engine) {
  RDSNCO = TNCOContext{};
  RDSNCOPhase = TNCOPhaseContext{};
  const float limit = static_cast<float>(12.0 * 2.0 * 3.14159265358979323846 / 12500.0);  // 12 Hz
  RDSNCOPhase.m_RdsNcoLLimit = -limit;
  RDSNCOPhase.m_RdsNcoHLimit = limit;
  RDSNCOPhase.m_RdsPllAlpha = 0.016084954f;  // 2 pi 32 / 12500
  RDSNCOPhase.m_RdsPllBeta = RDSNCOPhase.m_RdsPllAlpha * RDSNCOPhase.m_RdsPllAlpha / 64.0f;
  kernel_ = symbolKernel();
  engine.SetCoeffs(fpRDSKernel, kernel_.data(), kKernelTaps);
  RDSIIRC = clockResonator();
  RDSDC = TRDSDecodeContext{};
  gear_ = TRdsLoopGear{};
  // Decimation restarts with the first sample after a reset.
  decI_ = decQ_ = TDecimateContext{};
}

void TRdsDemod::mix(TAudioDecoder& engine) {
  TDataBuffer* in = engine.GetBuffer(dbStereoDecoderIN);
  TDataBuffer* bi = engine.GetBuffer(dbRDS_I);
  TDataBuffer* bq = engine.GetBuffer(dbRDS_Q);
  const int32_t n = sampleCount(*in);
  float* oi = floatSamples(*bi, n);
  float* oq = floatSamples(*bq, n);
  const float* x = floats(*in);
  float ph = RDSNCO.rds_carrier_nco_phase;
  for (int32_t k = 0; k < n; ++k) {
    oi[k] = x[k] * std::sin(ph);
    oq[k] = x[k] * std::cos(ph);
    ph += kNcoStep;
    while (ph > kPiF) ph -= kTwoPiF;
    while (ph < -kPiF) ph += kTwoPiF;
  }
  RDSNCO.rds_carrier_nco_phase = ph;
}

float TRdsDemod::phaseLoop(TAudioDecoder& engine) {
  TDataBuffer* bi = engine.GetBuffer(dbRDS_Irrc);
  TDataBuffer* bq = engine.GetBuffer(dbRDS_Qrrc);
  const int32_t n = std::min(sampleCount(*bi), sampleCount(*bq));
  float* I = floats(*bi);
  float* Q = floats(*bq);
  TNCOPhaseContext& p = RDSNCOPhase;
  const float alpha = gear_.narrow ? p.m_RdsPllAlpha * kNarrowAlpha : p.m_RdsPllAlpha;
  const float beta = gear_.narrow ? p.m_RdsPllBeta * kNarrowAlpha * kNarrowAlpha : p.m_RdsPllBeta;
  double lock = 0;
  for (int32_t k = 0; k < n; ++k) {
    const float c = std::cos(p.m_RdsNcoPhase);
    const float s = std::sin(p.m_RdsNcoPhase);
    const float i1 = c * I[k] - s * Q[k];
    const float q1 = c * Q[k] + s * I[k];
    // The angle of (Q', I') without the sign of Q': zero when the data lies
    // on Q', whichever its sign; a growing correction phase turns it back
    // toward zero. A four-quadrant angle would put every symbol of one sign
    // near +-pi, and the loop would follow the data instead of the carrier.
    const float e = foldedAtan(i1, q1);
    p.m_RdsNcoFreq += beta * e;
    if (p.m_RdsNcoFreq < p.m_RdsNcoLLimit) p.m_RdsNcoFreq = p.m_RdsNcoLLimit;
    if (p.m_RdsNcoFreq > p.m_RdsNcoHLimit) p.m_RdsNcoFreq = p.m_RdsNcoHLimit;
    const float ph = p.m_RdsNcoPhase + p.m_RdsNcoFreq + alpha * e;
    p.m_RdsNcoPhase = ph - std::trunc(ph / kTwoPiF) * kTwoPiF;
    I[k] = i1;
    Q[k] = q1;
    const float power = i1 * i1 + q1 * q1;
    if (power > 0.0f) lock += (q1 * q1 - i1 * i1) / power;
  }
  return n > 0 ? static_cast<float>(lock / n) : 0.0f;
}

void TRdsDemod::shiftGear(float lock) {
  TRdsLoopGear& g = gear_;
  const float f = RDSNCOPhase.m_RdsNcoFreq;
  if (g.blocks == 0) g.freqMin = g.freqMax = f;
  g.freqMin = std::min(g.freqMin, f);
  g.freqMax = std::max(g.freqMax, f);
  g.lockSum += lock;
  if (++g.blocks < kGearBlocks) return;
  const double meanLock = g.lockSum / g.blocks;
  const float settled = kSettledHz * kTwoPiF / static_cast<float>(kBasebandRate);
  if (!g.narrow && meanLock >= kLockToNarrow && g.freqMax - g.freqMin < settled)
    g.narrow = true;
  else if (g.narrow && meanLock < kLockToWiden)
    g.narrow = false;
  g.blocks = 0;
  g.lockSum = 0;
}

void TRdsDemod::decideBit(float v, float quadrature, int64_t position) {
  TRDSDecodeContext& d = RDSDC;
  const int32_t bit = v >= 0 ? 1 : 0;
  decoder_.SetStreamPosition(position);
  decoder_.ProcessNewRdsBit(bit ^ d.rds_prev_bit, std::fabs(v), std::fabs(quadrature));
  d.rds_prev_bit = bit;
  ++bits_;
}

void TRdsDemod::decodeBits(TAudioDecoder& engine) {
  const TDataBuffer* bd = engine.GetBuffer(dbRDS_QKern);
  const TDataBuffer* bc = engine.GetBuffer(dbRDS_QIIR);
  const int32_t n = std::min(sampleCount(*bd), sampleCount(*bc));
  const float* data = floats(*bd);
  const float* clock = floats(*bc);
  const TDataBuffer* bi = engine.GetBuffer(dbRDS_Irrc);
  const int32_t ni = std::min(n, sampleCount(*bi));
  const float* quad = floats(*bi);
  TRDSDecodeContext& d = RDSDC;
  for (int32_t i = 0; i < n; ++i) {
    std::rotate(d.data_hist.begin(), d.data_hist.begin() + 1, d.data_hist.end());
    d.data_hist.back() = data[i];
    const int32_t at = d.quad_at = d.quad_at == 0 ? kQuadRing - 1 : d.quad_at - 1;
    d.quad_in[static_cast<size_t>(at)] = d.quad_in[static_cast<size_t>(at + kQuadRing)] =
        i < ni ? quad[i] : 0.0f;
    if (d.bit_pending) {
      // The clock peaked two samples back (data_hist[1], clock_hist[1]). At
      // 10.5 samples a bit the nearest sample may lie up to half a sample
      // from the peak, where the eye is already closing: the data is taken
      // where the parabola through the clock peaks.
      d.bit_pending = false;
      const float t = 1.0f + peakOffset(d.clock_hist[0], d.clock_hist[1], d.clock_hist[2]);
      // The quadrature arm through the symbol filter at the samples of
      // data_hist, as the engine filters the data arm (the newest sample
      // meets the first tap).
      std::array<float, 4> q{};
      for (size_t j = 0; j < q.size(); ++j) {
        const float* x = d.quad_in.data() + at + (3 - j);
        float sum = 0.0f;
        for (int k = 0; k < kKernelTaps; ++k) sum += kernel_[static_cast<size_t>(k)] * x[k];
        q[j] = sum;
      }
      // The bit's place in the stream: this 12.5 kHz sample's input sample
      // (the filters' delays are the same for every bit).
      decideBit(cubicAt(d.data_hist, t), cubicAt(q, t), blockStart_ + phase0_ + int64_t{kDecimation} * i);
    }
    std::rotate(d.clock_hist.begin(), d.clock_hist.begin() + 1, d.clock_hist.end());
    d.clock_hist.back() = clock[i];
    const float slope = clock[i] - d.rds_last_sync;
    d.rds_last_sync = clock[i];
    // The clock peaked at the previous sample: decide with the next one in.
    if (slope < 0 && d.rds_last_slope >= 0) d.bit_pending = true;
    d.rds_last_data = data[i];
    d.rds_last_slope = slope;
  }
}

void TRdsDemod::RDSDemod(TAudioDecoder& engine) {
  // The first input sample the decimator keeps from this block.
  blockStart_ = engine.MpxSamples();
  phase0_ = decI_.Phase < 0 ? 0 : decI_.Phase;
  mix(engine);
  engine.SetBuffers(dbRDS_I, dbDummy, dbRDS_IFIR);
  engine.FIR(fpRDSdecf1625I);
  engine.SetBuffers(dbRDS_IFIR, dbDummy, dbRDS_IDec);
  engine.Decimate(kDecimation, decI_);
  engine.SetBuffers(dbRDS_Q, dbDummy, dbRDS_QFIR);
  engine.FIR(fpRDSdecf1625Q);
  engine.SetBuffers(dbRDS_QFIR, dbDummy, dbRDS_QDec);
  engine.Decimate(kDecimation, decQ_);
  engine.SetBuffers(dbRDS_IDec, dbDummy, dbRDS_Irrc);
  engine.FIR(fpRDSrrcI);
  engine.SetBuffers(dbRDS_QDec, dbDummy, dbRDS_Qrrc);
  engine.FIR(fpRDSrrcQ);
  shiftGear(phaseLoop(engine));
  engine.SetBuffers(dbRDS_Qrrc, dbDummy, dbRDS_QKern);
  engine.FIR(fpRDSKernel);
  engine.SetBuffers(dbRDS_QKern, dbRDS_QKern, dbRDS_QKernMul);
  engine.MathOperation(moMul);
  engine.SetBuffers(dbRDS_QKernMul, dbDummy, dbRDS_QIIR);
  engine.IIR(RDSIIRC);
  decodeBits(engine);
}

}  // namespace zk
