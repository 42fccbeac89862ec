#pragma once
// Enumerations and small state records of the software receiver.
#include <bitset>
#include <cstdint>
#include <vector>

namespace zk {

// Sample type of a buffer.
enum TSamplesDataType : uint8_t { ndtByte = 0, ndtSmallInt = 1, ndtLongInt = 2, ndtSingle = 3 };

// The 65 buffers of the receiver chain, one per stage, in stream order.
enum TDestBuffer : uint8_t {
  dbDummy = 0,
  dbANT_Raw, dbANT_If, dbANT_Qf, dbANT_FIR_I, dbANT_FIR_Q, dbANT_PCM2f, dbANT_IFDemod,
  dbANT_DCBlocker, dbANT_FIRmpx1, dbANT_Dec1, dbANT_FIRmpx2, dbANT_Dec2, dbANT_IQCompensate,
  dbANT_FIRCompensate, dbANT_GainIN,
  dbMPX_Raw, dbMPX_32PCM2f, dbMPX_DCBlocker, dbMPX_FIRCompensate, dbMPX_SampleRateConv, dbMPX_GainIN,
  dbStereoDecoderIN, dbFIR57, dbFIR15, dbFIR2353, dbFIR19, dbFIR19H, dbDelay15, dbDelay15trans,
  dbDelay2353, dbDelay2353trans, dbMul19, dbFIR38, dbAGC, dbMul382353, dbDCMul, dbFIR15_1, dbGain,
  dbAdd, dbSub, dbDmphL, dbDmphR, dbLRdi, dbPlaySource, dbSampleRateConv, dbf2PCM,
  dbRDS_I, dbRDS_Q, dbRDS_IFIR, dbRDS_QFIR, dbRDS_IDec, dbRDS_QDec, dbRDS_Irrc, dbRDS_Qrrc,
  dbRDS_QKern, dbRDS_QKernMul, dbRDS_QIIR,
  dbDmphL_K, dbDmphR_K, dbLoud_LIIRA, dbLoud_LIIRB, dbLoud_RIIRA, dbLoud_RIIRB, dbLoudness
};
inline constexpr int kDestBufferCount = 65;
static_assert(dbLoudness == 64 && dbMPX_Raw == 16 && dbStereoDecoderIN == 22 && dbPlaySource == 44 &&
              dbf2PCM == 46 && dbRDS_I == 47 && dbRDS_QIIR == 57 && dbDmphL_K == 58);

// A view's request: bit i set asks for buffer i.
using TDestBufferSet = std::bitset<kDestBufferCount>;

// The 21 FIR coefficient slots.
enum TFirPar : uint8_t {
  fpDummy = 0, fpI, fpQ, fpMPXDec1, fpMPXDec2, fpIQCompensate, fpCompensate, fpBPF19H, fpLPF15,
  fpBPF2353, fpBPF57, fpBPF19, fpLPF15_1, fpMPXCompensate, fpRDSdecfI, fpRDSdecfQ, fpRDSdecf1625I,
  fpRDSdecf1625Q, fpRDSrrcI, fpRDSrrcQ, fpRDSKernel
};
inline constexpr int kFirSlotCount = 21;
static_assert(fpRDSKernel == 20);

enum TMathOperation : uint8_t { moSqr, moMul, moSum, moSub, moDiv, moMulF, moDivF };
enum TDeemphasis : uint8_t { dmphFlat, dmph50, dmph75 };
enum TIFBandwidth : uint8_t { ifbwWide, ifbw100, ifbw200 };

struct TDCBlockerContext {
  float dc_estimate = 0.0f;
};

struct TSumContext {
  double Sum = 0.0;
  int32_t Samples = 0;
  int32_t tms = 0;  // milliseconds accounted (10 per block)
};

// One biquad, direct form II. m_w1b and m_w2b are kept for record layout only.
struct TIIRContext {
  float m_B0 = 0, m_B1 = 0, m_B2 = 0, m_A1 = 0, m_A2 = 0;
  float m_w1a = 0, m_w2a = 0, m_w1b = 0, m_w2b = 0;
};

struct TDeemphasisContext {
  float y_prev = 0.0f;
};

// Pilot AGC: ring of the gains of the last 32 blocks.
struct TAGCContext {
  int32_t agc_loop = -1;
  float agc_g[32];
  float agc_gain = 0.0f;
  TAGCContext() {
    for (float& g : agc_g) g = 20000.0f;  // the gain cap: nothing measured yet
  }
};

// Decimation keeps its phase across blocks: Phase is the index, in the next
// block, of the first sample to keep.
struct TDecimateContext {
  int32_t Phase = 0;
};

// 400 ms blocks of the loudness ring, one every 100 ms: 120 s.
inline constexpr int kLoudnessRingEntries = 1200;

struct TLoudnessContext {
  int32_t accum100idx = 0;
  TSumContext accum100[4];
  int32_t accum400idx = 0;
  float accum400[kLoudnessRingEntries];
  float loudnessA = 0, loudnessB = 0, loudnessC = 0;  // momentary, short-term, long-term (LUFS)
};

// The engine settings the connection copies into the engine before each block.
struct TFTDIConfig {
  int32_t Delay15 = 0;    // read back from the engine; writing has no effect
  int32_t Delay2353 = 0;  // same
  float ANT_GainValue = 1.0f;
  float MPX_GainValue = 1.0f;
  float ANT_GainIN = 1.0f;
  float MPX_GainIN = 1.0f;
  float kLeft = 1.0f;
  float kRight = 1.0f;
  int32_t loudnessPeriod = 10;
  bool resetLoudness = false;
  TDestBuffer PlaySource = dbLRdi;
  TFirPar SetCoeff = fpDummy;
  std::vector<float> Coeff;
  bool PlayMono = false;
  TDeemphasis Deemphasis = dmphFlat;
  TIFBandwidth IFBandwidth = ifbwWide;
  bool ProcessRDS = false;
  float MPX_Input_REFK = 1.0f;
};

}  // namespace zk
