/*
 * Turns each block of antenna I/Q samples or MPX samples into a chain of named float buffers:
 * conversion from PCM, IF filtering, FM demodulation, decimation, compensation and gain, then a
 * stereo decoder that builds the sum and difference signals, de-emphasises them and interleaves
 * left and right. The primitives read Src1Buffer (and Src2Buffer where they need it) and write
 * DstBuffer, so each step is preceded by SetBuffers, and WriteDataIQ, WriteDataMPX and
 * StereoDecode fix the order of the steps. Filter delay lines in the FFIRP slots and the context
 * structs carry state from block to block until ResetBuffersMMA clears them. CopyBuffersA and
 * CopyBuffersNoDataA pack the headers of selected buffers, with or without samples, into a stream,
 * and MPXPower keeps six staggered 60 s power sums.
 */
#include "dsp/audio_decoder.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/endian.h"
#include "dsp/filter_tables.h"
#include "dsp/phase_angle.h"
#include "dsp/rds_demod.h"
#include "core/nan.h"

namespace zk {

namespace {
// Three taps whose only nonzero tap is 1; it fills slots that must leave the signal as it is, and
// halfTaps gives it a delay of 1.
constexpr float kPassThrough[3] = {1.0f, 0.0f, 0.0f};
// Start values for the min/max scans; a block with no samples leaves them at plus and minus
// infinity, and finishStats turns those into NaN.
constexpr float kInfF = std::numeric_limits<float>::infinity();

// Pairs a table with its element count, taken from the array type, so a length can never be given
// apart from its table.
template <size_t N>
std::pair<const float*, int32_t> table(const float (&t)[N]) {
  return {t, static_cast<int32_t>(N)};
}

// The index of the middle tap, (N-1)/2; for example, 101 taps give 50. updateDelays lines up the
// stereo branches with these counts.
int32_t halfTaps(const TFirSlot& s) { return (s.N - 1) / 2; }
}  // namespace

// ---------------------------------------------------------------- construction

TAudioDecoder::TAudioDecoder(Clock& clock) : clock_(clock) {
  setUseSSE(true);
  // Each buffer gets its own index as its Dest and starts with kInitialBufferBytes of storage.
  for (int i = 0; i < kDestBufferCount; ++i) {
    TDataBuffer& b = FBuffers[i];
    initDataBuffer(b, static_cast<TDestBuffer>(i));
    ReallocBuffer(&b, kInitialBufferBytes);
  }
  FBuffers[dbSampleRateConv].SamplesType = ndtSingle;
  loadBuiltInFilters();
  // loadBuiltInFilters has already loaded the pass-through IF taps that ifbwWide stands for, so a
  // later setIFBW(ifbwWide) sees no change and does not reset.
  FIFBW = ifbwWide;
  resetAgc();
}

// The filter slots are freed first and the sample buffers after them.
TAudioDecoder::~TAudioDecoder() {
  for (auto& s : FFIRP) firFree(s);
  for (auto& b : FBuffers) FreeBuffer(&b);
}

void TAudioDecoder::loadBuiltInFilters() {
  namespace t = dsp::tables;
  SetCoeffs(fpCompensate, kPassThrough, 3);
  const std::pair<TFirPar, std::pair<const float*, int32_t>> builtIn[] = {
      {fpMPXDec1, table(t::kMpxDec1)},        {fpMPXDec2, table(t::kMpxDec2)},
      {fpBPF57, table(t::kBpf57)},            {fpLPF15, table(t::kLpf15)},
      {fpBPF2353, table(t::kBpf2353)},        {fpBPF19, table(t::kBpf19)},
      {fpBPF19H, table(t::kBpf19H)},          {fpLPF15_1, table(t::kLpf15)},
      {fpRDSdecfI, table(t::kRdsDecf)},       {fpRDSdecfQ, table(t::kRdsDecf)},
      {fpRDSdecf1625I, table(t::kRdsDecf1625)}, {fpRDSdecf1625Q, table(t::kRdsDecf1625)},
      {fpRDSrrcI, table(t::kRdsRrc)},         {fpRDSrrcQ, table(t::kRdsRrc)},
  };
  for (const auto& [fp, tab] : builtIn) SetCoeffs(fp, tab.first, tab.second);
  // The RDS set-up loads the symbol filter slot.
  ownRds_ = std::make_unique<TRdsDemod>();
  // The demodulator is initialised against this decoder at once.
  setRdsDemodulator(ownRds_.get());
  InitLoudness();
  SetCoeffs(fpMPXCompensate, kPassThrough, 3);
  // Pass-through IF filters, matching the ifbwWide state set by the constructor.
  loadIfFilters(kPassThrough, kPassThrough);
}

// ---------------------------------------------------------------- buffers

TDataBuffer* TAudioDecoder::GetBuffer(int index) {
  // An index out of range gives null, which the wired() check of each primitive counts as a fault.
  return index >= 0 && index < kDestBufferCount ? &FBuffers[index] : nullptr;
}

const TDataBuffer* TAudioDecoder::GetBuffer(int index) const {
  return index >= 0 && index < kDestBufferCount ? &FBuffers[index] : nullptr;
}

void TAudioDecoder::SetBuffers(TDestBuffer src1, TDestBuffer src2, TDestBuffer dst) {
  SetBuffers(GetBuffer(src1), GetBuffer(src2), GetBuffer(dst));
}

// Only stores the pointers; each primitive checks them itself when it runs.
void TAudioDecoder::SetBuffers(TDataBuffer* src1, TDataBuffer* src2, TDataBuffer* dst) {
  Src1Buffer = src1;
  Src2Buffer = src2;
  DstBuffer = dst;
}

// Copies the whole header and then the samples, while dst keeps its own storage pointer, capacity
// and Dest. The source's statistics are computed first, so the copy carries them too.
void TAudioDecoder::CopyBuffer(TDataBuffer* src, TDataBuffer* dst) {
  if (!wired(src && dst)) return;
  if (src == dst) return;  // already there
  if (!src->MMADone) zk::MinMaxAvg(*src, nowDays());
  uint8_t* data = dst->Data;
  const int32_t cap = dst->DataBufferSize;
  const uint8_t dest = dst->Dest;
  // The header copy makes dst point at src's storage for a moment; the three saved fields are put
  // back before dst is resized.
  std::memcpy(dst, src, sizeof(TDataBuffer));
  dst->Data = data;
  dst->DataBufferSize = cap;
  dst->Dest = dest;
  const int32_t n = src->DataSize;
  ReallocBuffer(dst, n);
  if (n > 0) std::memcpy(dst->Data, src->Data, static_cast<size_t>(n));
}

// Clock milliseconds to days: 86,400,000 ms make one day, so 43,200,000 ms gives 0.5.
double TAudioDecoder::nowDays() const { return static_cast<double>(clock_.nowMs()) / 86400000.0; }

void TAudioDecoder::MinMaxAvg(int index) {
  // The dummy buffer, the two raw input buffers and dbf2PCM never get statistics here.
  if (index == dbDummy || index == dbANT_Raw || index == dbMPX_Raw || index == dbf2PCM) return;
  if (TDataBuffer* b = GetBuffer(index)) zk::MinMaxAvg(*b, nowDays());
}

void TAudioDecoder::finishStats(TDataBuffer& b, float mn, float mx) {
  if (mn == kInfF) mn = kNaNf;  // empty block
  if (mx == -kInfF) mx = kNaNf;
  FinishMinMaxAvg(b, mn, mx, nowDays());
}

// ---------------------------------------------------------------- posting

namespace {
// Layout: for each selected buffer in index order, its header of kDataBufferHeaderSize bytes,
// followed by its DataSize bytes when withData is set. The total is summed first so the stream is
// sized once; for example, buffers of 400 and 0 bytes with data take 2 headers plus 400 bytes.
void packBuffers(const std::array<TDataBuffer, kDestBufferCount>& bufs, const TDestBufferSet& which,
                 PostedStream& out, bool withData) {
  out.clear();
  // An empty selection leaves the stream empty.
  if (which.none()) return;
  int64_t total = 0;
  for (int i = 0; i < kDestBufferCount; ++i)
    if (which.test(i)) total += kDataBufferHeaderSize + (withData ? std::max(0, bufs[i].DataSize) : 0);
  uint8_t* p = out.resize(static_cast<int32_t>(total));
  for (int i = 0; i < kDestBufferCount; ++i) {
    if (!which.test(i)) continue;
    writeHeader(p, bufs[i]);
    p += kDataBufferHeaderSize;
    // Checks DataSize > 0 to match the max(0, ...) used for the total, so a negative size writes
    // nothing and takes no space.
    if (withData && bufs[i].DataSize > 0) {
      std::memcpy(p, bufs[i].Data, static_cast<size_t>(bufs[i].DataSize));
      p += bufs[i].DataSize;
    }
  }
}
}  // namespace

void TAudioDecoder::CopyBuffersA(const TDestBufferSet& which, PostedStream& out) const {
  packBuffers(FBuffers, which, out, true);
}

void TAudioDecoder::CopyBuffersNoDataA(const TDestBufferSet& which, PostedStream& out) const {
  packBuffers(FBuffers, which, out, false);
}

// ---------------------------------------------------------------- reset and settings

void TAudioDecoder::resetAgc() { AGC19 = TAGCContext{}; }

void TAudioDecoder::resetMpxPower() {
  // All six 60 s windows start empty together, and both first-entry stamps go back to 0 so the
  // next block sets them again.
  for (auto& s : MPXPSums) s = TSumContext{};
  MPXPSumIndex = 0;
  MPXPFirstEntry = MPXPFirstValidEntry = 0;
}

// Clears the statistics and samples of every buffer, every FIR delay line, the DC, decimation,
// de-emphasis and AGC states and the MPX power windows, and initialises the RDS demodulator again.
// setIFBW calls it before loading new IF taps.
void TAudioDecoder::ResetBuffersMMA() {
  for (auto& b : FBuffers) {
    b.FAvgValue = kNaN;
    b.FPeakMin = b.FPeakMax = 0;
    b.FLastPeakMinTime = b.FLastPeakMaxTime = 0;
    b.MPXPowerReady = 0;
    b.MPXPowerSum = b.MPXPowerFirstEntry = b.MPXPowerFirstValidEntry = 0;
    if (b.Data) std::memset(b.Data, 0, static_cast<size_t>(b.DataBufferSize));
    b.MMADone = 0;
    b.VMin = b.VMax = b.VMinAbs = b.VMaxAbs = 0;
    std::fill(std::begin(b.VMinBuf), std::end(b.VMinBuf), kNaNf);
    std::fill(std::begin(b.VMaxBuf), std::end(b.VMaxBuf), kNaNf);
    b.VMinBufIdx = b.VMaxBufIdx = 0;
  }
  // The loudness results have no value until the next update.
  FBuffers[dbLoudness].FAvgValue = kNaN;
  // Set after the loop because the loop puts the peaks at 0.
  FBuffers[dbLoudness].FPeakMin = FBuffers[dbLoudness].FPeakMax = kNaN;
  for (auto& s : FFIRP) firClearDelay(s);
  resetMpxPower();
  if (rds_) rds_->init(*this);
  ANT_DCBC = MPX_DCBC = MUL_DCBC = TDCBlockerContext{};
  ANT_Dec1C = ANT_Dec2C = TDecimateContext{};
  DMPHL = DMPHR = TDeemphasisContext{};
  resetAgc();
}

void TAudioDecoder::applyConfig(const TFTDIConfig& cfg) {
  ANT_GainValue = cfg.ANT_GainValue;
  MPX_GainValue = cfg.MPX_GainValue;
  ANT_GainIN = cfg.ANT_GainIN;
  MPX_GainIN = cfg.MPX_GainIN;
  MPX_Input_REFK = cfg.MPX_Input_REFK;
  kLeft = cfg.kLeft;
  kRight = cfg.kRight;
  loudnessPeriod = cfg.loudnessPeriod;
  // Only raises the flag, so a config without the request does not cancel one that is still
  // pending.
  if (cfg.resetLoudness) resetLoudness = true;
  PlaySource = cfg.PlaySource;
  // fpDummy in SetCoeff means the config carries no coefficients.
  if (cfg.SetCoeff != fpDummy) SetCoeffs(cfg.SetCoeff, cfg.Coeff);
  // Resets the buffers only when the bandwidth really changes.
  setIFBW(cfg.IFBandwidth);
  FProcessRDS = cfg.ProcessRDS;
}

bool TAudioDecoder::SetCoeffs(TFirPar fp, const std::vector<float>& coeffs) {
  return SetCoeffs(fp, coeffs.data(), static_cast<int32_t>(coeffs.size()));
}

bool TAudioDecoder::SetCoeffs(TFirPar fp, const float* coeffs, int32_t n) {
  // Rejects fpDummy and slots out of range.
  if (fp == fpDummy || fp >= kFirSlotCount) return false;
  if (!firSetCoeffs(FFIRP[fp], coeffs, n)) return false;  // N < 1 keeps the slot
  // Only these three band-pass filters set the branch delays, so a change to any of them works the
  // delays out again.
  if (fp == fpBPF2353 || fp == fpBPF57 || fp == fpBPF19) updateDelays();
  return true;
}

std::vector<float> TAudioDecoder::GetCoeffs(TFirPar fp) const {
  // An empty vector means an unknown slot or a slot with no coefficients.
  if (fp >= kFirSlotCount) return {};
  const TFirSlot& s = FFIRP[fp];
  return s.Coeffs ? std::vector<float>(s.Coeffs, s.Coeffs + s.N) : std::vector<float>{};
}

// Aligns the branches of the stereo decoder by their filter delays. For example, h19 = 60 and
// h2353 = 70 give F_Delay2353 = -10 and F_Delay15 = 70; the negative sign makes StereoDecode delay
// the other branch.
void TAudioDecoder::updateDelays() {
  const int32_t h19 = halfTaps(FFIRP[fpBPF19]);
  const int32_t h2353 = halfTaps(FFIRP[fpBPF2353]);
  const int32_t h57 = halfTaps(FFIRP[fpBPF57]);
  F_Delay2353 = h19 - h2353;
  F_Delay15 = std::max(h19, h2353);
  F_Delay1957 = std::max(h19, h57);
}

// Vector FIR only when asked for and the CPU reports SSE2; the vector paths in pcm2fIQ and IFDemod
// depend on the compiler's __SSE2__ instead.
void TAudioDecoder::setUseSSE(bool on) { FUseSSE = on && HasSSE(); }

bool TAudioDecoder::HasSSE() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse2");
#else
  return false;
#endif
}

template <size_t NIf, size_t NComp>
void TAudioDecoder::loadIfFilters(const float (&ifTaps)[NIf], const float (&compTaps)[NComp]) {
  // Both components get the same taps, each in its own slot.
  SetCoeffs(fpI, ifTaps, static_cast<int32_t>(NIf));
  SetCoeffs(fpQ, ifTaps, static_cast<int32_t>(NIf));
  SetCoeffs(fpIQCompensate, compTaps, static_cast<int32_t>(NComp));
}

void TAudioDecoder::setIFBW(TIFBandwidth bw) {
  if (bw == FIFBW) return;
  FIFBW = bw;
  // Every buffer and delay line is cleared before the new taps come in.
  ResetBuffersMMA();
  namespace t = dsp::tables;
  switch (bw) {
    case ifbwWide: loadIfFilters(kPassThrough, kPassThrough); break;
    case ifbw100: loadIfFilters(t::kIf100, t::kIqComp100); break;
    case ifbw200: loadIfFilters(t::kIf200, t::kIqComp200); break;
  }
}

void TAudioDecoder::setRdsDemodulator(IRdsDemodulator* demod) {
  // Null turns RDS off, since StereoDecode checks rds_; any other demodulator is initialised at
  // once.
  rds_ = demod;
  if (rds_) rds_->init(*this);
}

// Always goes to ownRds_, even when another demodulator has been installed.
TBlockStreamD& TAudioDecoder::RDSDecD() { return ownRds_->RDSDecD(); }

void TAudioDecoder::debug(const std::string& text) const {
  if (debugSink_) debugSink_(text);
}

// Counts each bad wiring and asserts in debug builds; without asserts the primitive returns and
// leaves its destination as it was.
bool TAudioDecoder::wired(bool ok) {
  if (ok) return true;
  ++wiringFaults_;
  assert(!"a DSP primitive was given a missing or aliased buffer");
  return false;
}

// ---------------------------------------------------------------- primitives

void TAudioDecoder::FIR(TFirPar fp) {
  TDataBuffer* s = Src1Buffer;
  TDataBuffer* d = DstBuffer;
  if (!wired(s && d && fp < kFirSlotCount)) return;
  const int32_t n = sampleCount(*s);
  float* y = floatSamples(*d, n);
  float mn = kInfF, mx = -kInfF;
  TFirSlot& slot = FFIRP[fp];
  if (FUseSSE)
    firVector(slot, floats(*s), y, n, mn, mx);
  else
    firScalar(slot, floats(*s), y, n, mn, mx);
  // A slot with no taps reports a gain of 1.
  d->FIRGain = slot.N > 0 ? slot.CoeffSum : 1.0f;
  finishStats(*d, mn, mx);
}

// A biquad in direct form II: w carries the feedback, and the output combines w with its two
// previous values. The state runs in double inside the block and goes back as float.
void TAudioDecoder::IIR(TIIRContext& c) {
  TDataBuffer* s = Src1Buffer;
  TDataBuffer* d = DstBuffer;
  if (!wired(s && d)) return;
  const int32_t n = sampleCount(*s);
  float* y = floatSamples(*d, n);
  const float* x = floats(*s);
  double w1 = c.m_w1a, w2 = c.m_w2a;
  const double b0 = c.m_B0, b1 = c.m_B1, b2 = c.m_B2, a1 = c.m_A1, a2 = c.m_A2;
  for (int32_t i = 0; i < n; ++i) {
    const double w = x[i] - a1 * w1 - a2 * w2;
    y[i] = static_cast<float>(b0 * w + b1 * w1 + b2 * w2);
    w2 = w1;
    w1 = w;
  }
  c.m_w1a = static_cast<float>(w1);
  c.m_w2a = static_cast<float>(w2);
}

void TAudioDecoder::MathOperation(TMathOperation mo, float factor) {
  TDataBuffer* s1 = Src1Buffer;
  // With no second source the first is used twice, so moMul on one buffer squares it.
  TDataBuffer* s2 = Src2Buffer ? Src2Buffer : Src1Buffer;
  TDataBuffer* d = DstBuffer;
  if (!wired(s1 && d)) return;
  const int32_t n = sampleCount(*s1);
  // The second source is resized to the first one's byte size so the loops can read n samples from
  // it.
  if (s2 != s1 && s2->DataSize != s1->DataSize) ReallocBuffer(s2, s1->DataSize);
  float* o = floatSamples(*d, n);
  const float* x = floats(*s1);
  const float* y = floats(*s2);
  switch (mo) {
    case moSqr: for (int32_t i = 0; i < n; ++i) o[i] = x[i] * x[i]; break;
    case moMul: for (int32_t i = 0; i < n; ++i) o[i] = x[i] * y[i]; break;
    case moSum: for (int32_t i = 0; i < n; ++i) o[i] = x[i] + y[i]; break;
    case moSub: for (int32_t i = 0; i < n; ++i) o[i] = x[i] - y[i]; break;
    case moDiv: for (int32_t i = 0; i < n; ++i) o[i] = x[i] / y[i]; break;
    case moMulF:
      if (factor == 1.0f) {
        // A factor of 1 only copies; memmove allows the source and the destination to overlap, and
        // in place nothing is done.
        if (o != x) std::memmove(o, x, sizeof(float) * n);
      } else {
        for (int32_t i = 0; i < n; ++i) o[i] = x[i] * factor;
      }
      break;
    case moDivF:
      if (factor == 1.0f) {
        if (o != x) std::memmove(o, x, sizeof(float) * n);
      } else {
        for (int32_t i = 0; i < n; ++i) o[i] = x[i] / factor;
      }
      break;
  }
}

// The line buffer holds the last N input samples. For example, with N = 3 and L = 5 the output is
// q0 q1 q2 x0 x1 and the line keeps x2 x3 x4. With N = 5 and L = 2 the output is q0 q1, and the
// line moves left by 2 and takes x0 x1 at its end.
void TAudioDecoder::Delay(int32_t n) {
  TDataBuffer* s = Src1Buffer;
  TDataBuffer* line = Src2Buffer;
  TDataBuffer* d = DstBuffer;
  if (!wired(s && line && d && s != d && line != s && line != d)) return;
  // The absolute value lets StereoDecode pass a negative F_Delay2353 once it has swapped the two
  // branches.
  const int32_t N = n < 0 ? -n : n;
  const int32_t L = sampleCount(*s);
  float* o = floatSamples(*d, L);
  const float* x = floats(*s);
  if (N == 0) {
    std::memcpy(o, x, sizeof(float) * L);
    return;
  }
  // A line of another length (first use, or a new delay) starts as silence.
  if (line->DataSize != N * 4 || line->SamplesType != ndtSingle) {
    ReallocBuffer(line, N * 4);
    std::memset(line->Data, 0, static_cast<size_t>(N) * 4);
    line->SamplesType = ndtSingle;
  }
  float* q = floats(*line);
  if (L >= N) {
    std::memcpy(o, q, sizeof(float) * N);
    std::memcpy(o + N, x, sizeof(float) * (L - N));
    std::memcpy(q, x + (L - N), sizeof(float) * N);
  } else {
    std::memcpy(o, q, sizeof(float) * L);
    std::memmove(q, q + L, sizeof(float) * (N - L));
    std::memcpy(q + (N - L), x, sizeof(float) * L);
  }
}

void TAudioDecoder::DCBlocker(TDCBlockerContext& c) {
  TDataBuffer* s = Src1Buffer;
  TDataBuffer* d = DstBuffer;
  if (!wired(s && d)) return;
  const int32_t n = sampleCount(*s);
  float* y = floatSamples(*d, n);
  const float* x = floats(*s);
  // Within a block the estimate runs in double: in float its steps fall below
  // the rounding of the estimate and it stalls short of the true offset.
  double dc = c.dc_estimate;
  for (int32_t i = 0; i < n; ++i) {
    // A weight of 1e-5 per sample makes the estimate follow the offset over about 100,000 samples.
    dc = 0.99999 * dc + 0.00001 * x[i];
    y[i] = static_cast<float>(x[i] - dc);
  }
  c.dc_estimate = static_cast<float>(dc);
}

// Takes every f-th sample from Phase onward, and Phase carries the offset into the next block. For
// example, with L = 5, f = 2 and Phase 0, samples 0, 2 and 4 are kept and Phase becomes 0 + 6 - 5
// = 1.
void TAudioDecoder::Decimate(int32_t f, TDecimateContext& c) {
  TDataBuffer* s = Src1Buffer;
  TDataBuffer* d = DstBuffer;
  if (!wired(s && d && s != d)) return;
  if (f < 1) f = 1;
  const int32_t L = sampleCount(*s);
  int32_t ph = c.Phase < 0 ? 0 : c.Phase;
  // A phase at or beyond the block keeps nothing and only comes down by L.
  const int32_t cnt = ph < L ? (L - 1 - ph) / f + 1 : 0;
  float* y = floatSamples(*d, cnt);
  const float* x = floats(*s);
  for (int32_t j = 0; j < cnt; ++j) y[j] = x[ph + j * f];
  c.Phase = ph + cnt * f - L;
}

void TAudioDecoder::JoinBuffers() {
  TDataBuffer* a = Src1Buffer;
  TDataBuffer* b = Src2Buffer;
  TDataBuffer* d = DstBuffer;
  if (!wired(a && b && d && d != a && d != b)) return;
  const int32_t na = a->DataSize, nb = b->DataSize;
  ReallocBuffer(d, na + nb);
  std::memcpy(d->Data, a->Data, static_cast<size_t>(na));
  std::memcpy(d->Data + na, b->Data, static_cast<size_t>(nb));
  d->Channels = 2;
}

void TAudioDecoder::LRinterleave(float divider) {
  TDataBuffer* a = Src1Buffer;
  TDataBuffer* b = Src2Buffer;
  TDataBuffer* d = DstBuffer;
  if (!wired(a && b && d && d != a && d != b)) return;
  const int32_t n = std::min(sampleCount(*a), sampleCount(*b));
  float* o = floatSamples(*d, 2 * n);
  d->Channels = 2;
  const float* l = floats(*a);
  const float* r = floats(*b);
  // A divider of 0 is taken as 1, so it never divides by zero.
  if (divider == 1.0f || divider == 0.0f) {
    for (int32_t i = 0; i < n; ++i) {
      o[2 * i] = l[i];
      o[2 * i + 1] = r[i];
    }
  } else {
    for (int32_t i = 0; i < n; ++i) {
      o[2 * i] = l[i] / divider;
      o[2 * i + 1] = r[i] / divider;
    }
  }
}

// Adds the squares of the samples in double; the context is never reset here, so it accumulates
// until the caller clears it.
void TAudioDecoder::Sum(TSumContext& c) {
  if (!wired(Src1Buffer != nullptr)) return;
  const float* x = floats(*Src1Buffer);
  const int32_t n = sampleCount(*Src1Buffer);
  double s = 0;
  for (int32_t i = 0; i < n; ++i) s += static_cast<double>(x[i]) * x[i];
  c.Samples += n;
  c.Sum += s;
}

void TAudioDecoder::pcm2fIQ() {
  TDataBuffer* s = Src1Buffer;
  TDataBuffer* di = Src2Buffer;
  TDataBuffer* dq = DstBuffer;
  if (!wired(s && di && dq)) return;
  const int32_t n = s->DataSize / 4;
  float* i_ = floatSamples(*di, n);
  float* q_ = floatSamples(*dq, n);
  di->Channels = dq->Channels = 1;
  const uint8_t* raw = s->Data;
  constexpr float k = 1.0f / 32768.0f;
  int32_t j = 0;
#if defined(__SSE2__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Eight samples of each component at a time: sign-extended to 32 bits,
  // converted and scaled exactly as below.
  const __m128 vk = _mm_set1_ps(k);
  auto eight = [&](const uint8_t* from, float* to) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    // Unpacking a register with itself puts each 16-bit value in both halves of a 32-bit lane, and
    // the arithmetic shift by 16 leaves it sign-extended.
    const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
    const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
    _mm_storeu_ps(to, _mm_mul_ps(_mm_cvtepi32_ps(lo), vk));
    _mm_storeu_ps(to + 4, _mm_mul_ps(_mm_cvtepi32_ps(hi), vk));
  };
  for (; j + 8 <= n; j += 8) {
    eight(raw + 2 * j, i_ + j);
    eight(raw + 2 * (n + j), q_ + j);
  }
#endif
  for (; j < n; ++j) {
    i_[j] = static_cast<float>(readLE<int16_t>(raw + 2 * j)) * k;
    q_[j] = static_cast<float>(readLE<int16_t>(raw + 2 * (n + j))) * k;
  }
}

void TAudioDecoder::pcm322f() {
  TDataBuffer* s = Src1Buffer;
  TDataBuffer* d = DstBuffer;
  if (!wired(s && d)) return;
  const int32_t n = s->DataSize / 4;
  float* y = floatSamples(*d, n);
  const uint8_t* raw = s->Data;
  // 32-bit little-endian values scaled by 2^-31 in double; 1073741824 gives 0.5.
  for (int32_t j = 0; j < n; ++j) y[j] = static_cast<float>(readLE<int32_t>(raw + 4 * j) / 2147483648.0);
}

void TAudioDecoder::f2pcm_P(const TDataBuffer* src, TDataBuffer* dst) {
  if (!src || !dst) return;
  const int32_t n = sampleCount(*src);
  ReallocBuffer(dst, n * 2);
  dst->SamplesType = ndtSmallInt;
  dst->Channels = src->Channels;
  const float* x = floats(*src);
  int16_t* y = reinterpret_cast<int16_t*>(dst->Data);
  // Scales by 32768 and clips: 1.0 gives 32768, which clips to 32767, and -1.0 gives -32768. Other
  // values truncate toward zero.
  for (int32_t i = 0; i < n; ++i) {
    const float v = x[i] * 32768.0f;
    // NaN has no integer value: it plays as silence.
    y[i] = v != v ? 0 : v >= 32767.0f ? 32767 : v <= -32768.0f ? -32768 : static_cast<int16_t>(v);
  }
}

void TAudioDecoder::f2pcm() {
  if (wired(Src1Buffer && DstBuffer)) f2pcm_P(Src1Buffer, DstBuffer);
}

bool TAudioDecoder::SampleRateConvertorLib0_P(const TDataBuffer* src, TDataBuffer* dst, TSRCStream& st, int channels,
                                              double ratio, const std::function<void(const std::string&)>& debug) {
  if (!src || !dst || channels < 1) return false;
  dst->SamplesType = ndtSingle;
  dst->Channels = channels;
  // Bytes that do not fill a whole frame of floats are dropped.
  const int32_t frames = src->DataSize / 4 / channels;
  if (frames <= 0) {  // nothing to convert; no ratio is needed
    ReallocBuffer(dst, 0);
    return true;
  }
  std::string error;
  if (!st.process(floats(*src), frames, channels, ratio, error)) {
    ReallocBuffer(dst, 0);  // the stream starts afresh with the next block
    if (debug) debug("sample rate converter: " + error);
    return false;
  }
  const auto bytes = static_cast<int32_t>(st.outputFrames() * 4 * channels);
  ReallocBuffer(dst, bytes);
  if (bytes > 0) std::memcpy(dst->Data, st.output(), static_cast<size_t>(bytes));
  return true;
}

bool TAudioDecoder::SampleRateConvertorLib0(TSRCStream& state, int channels, double ratio) {
  if (!wired(Src1Buffer && DstBuffer)) return false;
  return SampleRateConvertorLib0_P(Src1Buffer, DstBuffer, state, channels, ratio,
                                   [this](const std::string& t) { debug(t); });
}

void TAudioDecoder::Deemphasis(TDeemphasis dmph, TDeemphasisContext& c) {
  if (dmph == dmphFlat) return CopyBuffer(Src1Buffer, DstBuffer);
  TDataBuffer* s = Src1Buffer;
  TDataBuffer* d = DstBuffer;
  if (!wired(s && d)) return;
  // Two coefficient sets, one for dmph50 and one for any other non-flat value; k makes the gain at
  // DC 1, as 0.1221883 / (1 - 0.8841956) × 0.9477532 ≈ 1.
  const float a = dmph == dmph50 ? 0.1221883f : 0.08178336f;
  const float b = dmph == dmph50 ? 0.8841956f : 0.9212247f;
  const float k = dmph == dmph50 ? 0.9477532f : 0.963219f;
  const int32_t n = sampleCount(*s);
  float* o = floatSamples(*d, n);
  const float* x = floats(*s);
  float y = c.y_prev;
  for (int32_t i = 0; i < n; ++i) {
    y = a * x[i] + b * y;
    o[i] = k * y;
  }
  c.y_prev = y;
}

// Keeps a ring of 32 gain estimates, reference / peak, and applies the smallest of them, capped at
// 20000, so the gain follows the loudest of the last 32 blocks. With a reference of 1, a peak of
// 0.25 gives an estimate of 4.
void TAudioDecoder::AGC(TAGCContext& c, float reference) {
  TDataBuffer* s = Src1Buffer;
  if (!wired(s && DstBuffer)) return;
  if (!s->MMADone) zk::MinMaxAvg(*s, nowDays());
  c.agc_loop = (c.agc_loop + 1) % 32;
  // A silent or NaN peak leaves the gain and that ring slot as they were, though the ring index
  // still moves on.
  if (s->VMaxAbs != 0.0f && !std::isnan(s->VMaxAbs)) {
    c.agc_g[c.agc_loop] = reference / s->VMaxAbs;
    float g = 20000.0f;
    for (float v : c.agc_g) g = std::min(g, v);
    c.agc_gain = g;
  }
  TDataBuffer* d = DstBuffer;
  // The input serves as both sources, so moMulF scales it into the destination.
  SetBuffers(s, s, d);
  MathOperation(moMulF, c.agc_gain);
}

// Each output is the angle of the current sample times the conjugate of the previous one, which is
// the phase step between them. The last sample of a block is carried in Io and Qo to start the
// next one.
void TAudioDecoder::IFDemod() {
  TDataBuffer* s = Src1Buffer;
  TDataBuffer* d = DstBuffer;
  if (!wired(s && d && s != d)) return;
  const int32_t m = sampleCount(*s) / 2;
  float* o = floatSamples(*d, m);
  d->Channels = 1;
  const float* I = floats(*s);
  const float* Q = I + m;
  float io = Io, qo = Qo;
  auto one = [&](int32_t k) {
    const double re = static_cast<double>(io) * I[k] + static_cast<double>(qo) * Q[k];
    const double im = static_cast<double>(io) * Q[k] - static_cast<double>(qo) * I[k];
    o[k] = static_cast<float>(dsp::PhaseAngle(im, re));
    io = I[k];
    qo = Q[k];
  };
  int32_t k = 0;
#if defined(__SSE2__)
  // Two samples at a time, each lane as one() does it; a pair that needs
  // the special cases of the angle goes through one().
  for (; k + 2 <= m; k += 2) {
    const __m128d i0 = _mm_setr_pd(io, I[k]), q0 = _mm_setr_pd(qo, Q[k]);
    const __m128d i1 = _mm_setr_pd(I[k], I[k + 1]), q1 = _mm_setr_pd(Q[k], Q[k + 1]);
    const __m128d re = _mm_add_pd(_mm_mul_pd(i0, i1), _mm_mul_pd(q0, q1));
    const __m128d im = _mm_sub_pd(_mm_mul_pd(i0, q1), _mm_mul_pd(q0, i1));
    __m128d a;
    // PhaseAngle2 gives false when a lane needs the special cases; that pair then goes through
    // one(), which also moves the previous sample on.
    if (dsp::PhaseAngle2(im, re, a)) {
      _mm_storel_pi(reinterpret_cast<__m64*>(o + k), _mm_cvtpd_ps(a));
      io = I[k + 1];
      qo = Q[k + 1];
    } else {
      one(k);
      one(k + 1);
    }
  }
#endif
  for (; k < m; ++k) one(k);
  Io = io;
  Qo = qo;
}

// ---------------------------------------------------------------- block entry points

void TAudioDecoder::beginBlock(double ts, TDestBuffer rawDest, const uint8_t* data, int32_t size,
                               TSamplesDataType type, int32_t channels) {
  // Every buffer starts the block with its statistics undone, a gain of 1 and the block's time
  // stamp.
  for (auto& b : FBuffers) {
    b.FIRGain = 1.0f;
    b.MMADone = 0;
    b.TimeStamp = ts;
  }
  // Null data or a negative size gives an empty raw block.
  if (!data || size < 0) size = 0;
  TDataBuffer& raw = FBuffers[rawDest];
  ReallocBuffer(&raw, size);
  if (size > 0) std::memcpy(raw.Data, data, static_cast<size_t>(size));
  raw.SamplesType = type;
  raw.Channels = channels;
}

void TAudioDecoder::WriteDataIQ(const uint8_t* data, int32_t newSize, bool mono, TDeemphasis dmph, double ts) {
  beginBlock(ts, dbANT_Raw, data, newSize, ndtSmallInt, 2);
  SetBuffers(dbANT_Raw, dbANT_If, dbANT_Qf);
  pcm2fIQ();
  SetBuffers(dbANT_If, dbDummy, dbANT_FIR_I);
  FIR(fpI);
  SetBuffers(dbANT_Qf, dbDummy, dbANT_FIR_Q);
  FIR(fpQ);
  SetBuffers(dbANT_FIR_I, dbANT_FIR_Q, dbANT_PCM2f);
  JoinBuffers();
  // JoinBuffers copies bytes and sets only Channels, so the float type is set here.
  FBuffers[dbANT_PCM2f].SamplesType = ndtSingle;
  SetBuffers(dbANT_PCM2f, dbDummy, dbANT_IFDemod);
  IFDemod();
  SetBuffers(dbANT_IFDemod, dbDummy, dbANT_DCBlocker);
  DCBlocker(ANT_DCBC);
  SetBuffers(dbANT_DCBlocker, dbDummy, dbANT_FIRmpx1);
  FIR(fpMPXDec1);
  SetBuffers(dbANT_FIRmpx1, dbDummy, dbANT_Dec1);
  Decimate(2, ANT_Dec1C);
  SetBuffers(dbANT_Dec1, dbDummy, dbANT_FIRmpx2);
  FIR(fpMPXDec2);
  SetBuffers(dbANT_FIRmpx2, dbDummy, dbANT_Dec2);
  Decimate(2, ANT_Dec2C);
  SetBuffers(dbANT_Dec2, dbDummy, dbANT_IQCompensate);
  FIR(fpIQCompensate);
  SetBuffers(dbANT_IQCompensate, dbDummy, dbANT_FIRCompensate);
  FIR(fpCompensate);
  SetBuffers(dbANT_FIRCompensate, dbANT_FIRCompensate, dbANT_GainIN);
  MathOperation(moMulF, ANT_GainIN);
  StereoDecode(dbANT_GainIN, mono, dmph, ANT_GainValue);
}

void TAudioDecoder::WriteDataMPX(const uint8_t* data, int32_t newSize, bool mono, TDeemphasis dmph, double ts) {
  // 32-bit mono samples: converted, DC blocked, rate converted by kMpxRatio, compensated and
  // scaled by the gain times the input reference before the shared stereo decoder.
  beginBlock(ts, dbMPX_Raw, data, newSize, ndtLongInt, 1);
  SetBuffers(dbMPX_Raw, dbDummy, dbMPX_32PCM2f);
  pcm322f();
  SetBuffers(dbMPX_32PCM2f, dbDummy, dbMPX_DCBlocker);
  DCBlocker(MPX_DCBC);
  SetBuffers(dbMPX_DCBlocker, dbDummy, dbMPX_SampleRateConv);
  SampleRateConvertorLib0(MPXSRC0, 1, kMpxRatio);
  SetBuffers(dbMPX_SampleRateConv, dbDummy, dbMPX_FIRCompensate);
  FIR(fpMPXCompensate);
  SetBuffers(dbMPX_FIRCompensate, dbMPX_FIRCompensate, dbMPX_GainIN);
  MathOperation(moMulF, MPX_GainIN * MPX_Input_REFK);
  StereoDecode(dbMPX_GainIN, mono, dmph, MPX_GainValue);
}

void TAudioDecoder::StereoDecode(TDestBuffer src, bool mono, TDeemphasis dmph, float gainValue) {
  TDataBuffer& in = FBuffers[dbStereoDecoderIN];
  CopyBuffer(GetBuffer(src), &in);
  SetBuffers(dbStereoDecoderIN, dbDummy, dbFIR57);
  FIR(fpBPF57);
  {
    TSumContext block;
    SetBuffers(dbStereoDecoderIN, dbDummy, dbDummy);
    Sum(block);
    MPXPower(block.Sum);
  }
  SetBuffers(dbStereoDecoderIN, dbDummy, dbFIR15);
  FIR(fpLPF15);
  SetBuffers(dbStereoDecoderIN, dbDummy, dbFIR2353);
  FIR(fpBPF2353);
  SetBuffers(dbStereoDecoderIN, dbDummy, dbFIR19);
  FIR(fpBPF19);
  SetBuffers(dbStereoDecoderIN, dbDummy, dbFIR19H);
  FIR(fpBPF19H);
  // The product of the two 19 kHz filter outputs is brought to a peak of 1 by the AGC and negated;
  // the result, dbFIR38, multiplies the 23-53 band.
  SetBuffers(dbFIR19, dbFIR19H, dbMul19);
  MathOperation(moMul);
  SetBuffers(dbMul19, dbDummy, dbAGC);
  AGC(AGC19, 1.0f);
  SetBuffers(dbAGC, dbAGC, dbFIR38);
  MathOperation(moMulF, -1.0f);
  // A positive F_Delay2353 delays the 23-53 band; a negative one delays the carrier by the same
  // number of samples.
  if (F_Delay2353 >= 0) {
    SetBuffers(dbFIR2353, dbDelay2353trans, dbDelay2353);
    Delay(F_Delay2353);
    SetBuffers(dbFIR38, dbDelay2353, dbMul382353);
  } else {
    SetBuffers(dbFIR38, dbDelay2353trans, dbDelay2353);
    Delay(F_Delay2353);
    SetBuffers(dbFIR2353, dbDelay2353, dbMul382353);
  }
  MathOperation(moMul);
  SetBuffers(dbMul382353, dbDummy, dbDCMul);
  DCBlocker(MUL_DCBC);
  SetBuffers(dbDCMul, dbDummy, dbFIR15_1);
  FIR(fpLPF15_1);
  // The low band is delayed by F_Delay15 to line it up with the difference path.
  SetBuffers(dbFIR15, dbDelay15trans, dbDelay15);
  Delay(F_Delay15);
  SetBuffers(dbFIR15_1, dbFIR15_1, dbGain);
  MathOperation(moMulF, gainValue);
  // Mono puts the delayed low band on both channels; stereo adds and subtracts the scaled
  // difference.
  if (mono) {
    CopyBuffer(&FBuffers[dbDelay15], &FBuffers[dbAdd]);
    CopyBuffer(&FBuffers[dbDelay15], &FBuffers[dbSub]);
  } else {
    SetBuffers(dbDelay15, dbGain, dbAdd);
    MathOperation(moSum);
    SetBuffers(dbDelay15, dbGain, dbSub);
    MathOperation(moSub);
  }
  SetBuffers(dbAdd, dbDummy, dbDmphL);
  Deemphasis(dmph, DMPHL);
  SetBuffers(dbSub, dbDummy, dbDmphR);
  Deemphasis(dmph, DMPHR);
  SetBuffers(dbDmphL, dbDmphR, dbLRdi);
  LRinterleave(1.0f);

  // Play audio from the chosen buffer, halved.
  TDataBuffer* ps = GetBuffer(PlaySource);
  TDataBuffer* play = &FBuffers[dbPlaySource];
  // Only a float source other than the play buffer itself is played; a one-channel source goes to
  // both channels.
  if (ps && ps != play && ps->SamplesType == ndtSingle) {
    if (ps->Channels == 1) {
      SetBuffers(ps, ps, play);
      LRinterleave(1.0f);
    } else {
      CopyBuffer(ps, play);
    }
    SetBuffers(play, play, play);
    MathOperation(moDivF, 2.0f);
  }
  if (FProcessRDS && rds_) rds_->processBlock(*this);
  Loudness();
  // The count grows by the samples of the decoder input, not of the output.
  mpxSamples_ += sampleCount(in);
}

// ---------------------------------------------------------------- MPX power

void TAudioDecoder::MPXPower(double s) {
  TDataBuffer& b = FBuffers[dbStereoDecoderIN];
  b.MPXPowerReady = 0;
  if (MPXPFirstEntry == 0) MPXPFirstEntry = b.TimeStamp;
  const int32_t i = MPXPSumIndex;
  TSumContext& cur = MPXPSums[i];
  if (cur.tms > 0 && cur.tms % 60000 == 0) {
    b.MPXPowerReady = 1;
    b.MPXPowerSum = cur.Sum;
    if (MPXPFirstValidEntry == 0) MPXPFirstValidEntry = b.TimeStamp;
  }
  // The check also matches 0, so the first call after a clear resets window 0 and moves to window
  // 1.
  if (cur.tms % 10000 == 0) {
    cur = TSumContext{};
    MPXPSumIndex = (i + 1) % 6;
  }
  for (auto& acc : MPXPSums) {
    acc.Sum += s;
    acc.tms += 10;  // every block counts as 10 ms, whatever its length
  }
  b.MPXPowerFirstEntry = MPXPFirstEntry;
  b.MPXPowerFirstValidEntry = MPXPFirstValidEntry;
}

}  // namespace zk
