// The loudness stage of the engine: K-weighting of the de-emphasised
// channels, momentary (400 ms), short-term (3 s) and gated long-term loudness,
// updated every 100 ms.
#include <algorithm>
#include <cmath>
#include <limits>

#include "dsp/audio_decoder.h"
#include "core/nan.h"

namespace zk {

void TAudioDecoder::kWeighting(double fs, TBiquadCoeffs& shelf, TBiquadCoeffs& highPass) {
  const double pi = 3.14159265358979323846;
  {
    const double f0 = 1681.974450955533, G = 3.999843853973347, Q = 0.7071752369554196;
    const double K = std::tan(pi * f0 / fs);
    const double Vh = std::pow(10.0, G / 20.0);
    const double Vb = std::pow(Vh, 0.4996667741545416);
    const double a0 = 1.0 + K / Q + K * K;
    shelf.b0 = (Vh + Vb * K / Q + K * K) / a0;
    shelf.b1 = 2.0 * (K * K - Vh) / a0;
    shelf.b2 = (Vh - Vb * K / Q + K * K) / a0;
    shelf.a1 = 2.0 * (K * K - 1.0) / a0;
    shelf.a2 = (1.0 - K / Q + K * K) / a0;
  }
  {
    const double f0 = 38.13547087602444, Q = 0.5003270373238773;
    const double K = std::tan(pi * f0 / fs);
    const double den = 1.0 + K / Q + K * K;
    highPass.b0 = 1.0;
    highPass.b1 = -2.0;
    highPass.b2 = 1.0;
    highPass.a1 = 2.0 * (K * K - 1.0) / den;
    highPass.a2 = (1.0 - K / Q + K * K) / den;
  }
}

namespace {
void loadBiquad(TIIRContext& c, const TBiquadCoeffs& k) {
  c = TIIRContext{};
  c.m_B0 = static_cast<float>(k.b0);
  c.m_B1 = static_cast<float>(k.b1);
  c.m_B2 = static_cast<float>(k.b2);
  c.m_A1 = static_cast<float>(k.a1);
  c.m_A2 = static_cast<float>(k.a2);
}


// The stage runs on the stereo decoder's output.
constexpr int32_t kRate = 162500;
// A 100 ms update: its samples of both channels, and the 400 ms block it
// closes, in frames.
constexpr int32_t kUpdateSamples = 2 * kRate / 10;
constexpr double kBlockFrames = 4.0 * kRate / 10;
constexpr int32_t kEntriesPerSecond = 10;  // one 400 ms block every 100 ms
constexpr int32_t kShortTermEntries = 3 * kEntriesPerSecond;
constexpr int32_t kRing = kLoudnessRingEntries;

constexpr double kAbsoluteGate = 1.172465304582298e-7;  // -70 LKFS as a mean square
constexpr double kEmpty = 1e-20;                         // an accumulator with nothing in it

double toLufs(double meanSquare) {
  return meanSquare > 0 ? -0.691 + 10.0 * std::log10(meanSquare) : kNaN;
}

// Momentary and short-term loudness below the absolute gate (-70 LKFS, the
// bottom of every loudness meter) have no value: silence would otherwise read
// as the -240 LKFS of the empty accumulators.
double gatedLufs(double meanSquare) { return meanSquare > kAbsoluteGate ? toLufs(meanSquare) : kNaN; }
}  // namespace

void TAudioDecoder::InitLoudness() {
  TBiquadCoeffs shelf, hp;
  kWeighting(kRate, shelf, hp);
  loadBiquad(LOUDLIIRAC, shelf);
  loadBiquad(LOUDRIIRAC, shelf);
  loadBiquad(LOUDLIIRBC, hp);
  loadBiquad(LOUDRIIRBC, hp);
  LoudnessC = TLoudnessContext{};
  for (auto& a : LoudnessC.accum100) a.Sum = kEmpty;
  std::fill(std::begin(LoudnessC.accum400), std::end(LoudnessC.accum400), static_cast<float>(kEmpty));
  LoudnessC.loudnessA = LoudnessC.loudnessB = LoudnessC.loudnessC = kNaNf;
  loudnessUpdates_ = 0;
  TDataBuffer& out = FBuffers[dbLoudness];
  out.FPeakMax = out.FPeakMin = out.FAvgValue = kNaN;
  resetLoudness = false;
}

void TAudioDecoder::Loudness() {
  if (resetLoudness || loudnessPeriod != _prevLoudnessPeriod) InitLoudness();
  _prevLoudnessPeriod = loudnessPeriod;
  // The ring holds 120 s of 400 ms blocks; a longer or empty window is clamped to it.
  const int32_t P = std::clamp(loudnessPeriod * kEntriesPerSecond, 1, kRing);

  SetBuffers(dbDmphL, dbDmphL, dbDmphL_K);
  MathOperation(moMulF, kLeft);
  SetBuffers(dbDmphR, dbDmphR, dbDmphR_K);
  MathOperation(moMulF, kRight);
  SetBuffers(dbDmphL_K, dbDummy, dbLoud_LIIRA);
  IIR(LOUDLIIRAC);
  SetBuffers(dbLoud_LIIRA, dbDummy, dbLoud_LIIRB);
  IIR(LOUDLIIRBC);
  SetBuffers(dbDmphR_K, dbDummy, dbLoud_RIIRA);
  IIR(LOUDRIIRAC);
  SetBuffers(dbLoud_RIIRA, dbDummy, dbLoud_RIIRB);
  IIR(LOUDRIIRBC);

  TLoudnessContext& L = LoudnessC;
  TSumContext& cur = L.accum100[L.accum100idx];
  SetBuffers(dbLoud_LIIRB, dbDummy, dbDummy);
  Sum(cur);
  SetBuffers(dbLoud_RIIRB, dbDummy, dbDummy);
  Sum(cur);
  if (cur.Samples < kUpdateSamples) return;

  // A 400 ms block: the four latest 100 ms entries, both channels weighted 1.
  double sum = 0;
  int64_t samples = 0;
  for (int k = 0; k < 4; ++k) {
    const TSumContext& e = L.accum100[(L.accum100idx - k + 4) % 4];
    sum += e.Sum;
    samples += e.Samples;
  }
  ++loudnessUpdates_;
  const bool fullBlock = loudnessUpdates_ >= 4;
  const double m = samples > 0 ? sum / (static_cast<double>(samples) / 2.0) : 0.0;
  // Before four 100 ms entries exist the block is partial: it is stored (as
  // the ring always is) but not published.
  L.accum400[L.accum400idx] = static_cast<float>(fullBlock ? m : sum / kBlockFrames);
  L.loudnessA = fullBlock ? static_cast<float>(gatedLufs(m)) : kNaNf;

  // Short-term: the entries of the last 3 s that hold anything.
  double st = 0;
  int stn = 0;
  for (int k = 0; k < kShortTermEntries; ++k) {
    const float e = L.accum400[(L.accum400idx - k + kRing) % kRing];
    if (e > 0) {
      st += e;
      ++stn;
    }
  }
  L.loudnessB = fullBlock && stn > 0 ? static_cast<float>(gatedLufs(st / stn)) : kNaNf;

  // Long-term over the last P entries, with the absolute and the relative gate.
  double j = 0;
  int jn = 0;
  for (int k = 0; k < P; ++k) {
    const float e = L.accum400[(L.accum400idx - k + kRing) % kRing];
    if (e > kAbsoluteGate) {
      j += e;
      ++jn;
    }
  }
  double lt = kNaN;
  if (jn > 0) {
    const double gr = std::max(0.1 * (j / jn), kAbsoluteGate);
    double g = 0;
    int gn = 0;
    for (int k = 0; k < P; ++k) {
      const float e = L.accum400[(L.accum400idx - k + kRing) % kRing];
      if (e > gr) {
        g += e;
        ++gn;
      }
    }
    if (gn > 0) lt = toLufs(g / gn);
  }
  L.loudnessC = static_cast<float>(lt);

  L.accum100idx = (L.accum100idx + 1) % 4;
  L.accum100[L.accum100idx] = TSumContext{kEmpty, 0, 0};
  L.accum400idx = (L.accum400idx + 1) % kRing;
  L.accum400[L.accum400idx] = static_cast<float>(kEmpty);

  TDataBuffer& out = FBuffers[dbLoudness];
  out.FPeakMax = L.loudnessA;
  out.FPeakMin = L.loudnessB;
  out.FAvgValue = L.loudnessC;
}

}  // namespace zk
