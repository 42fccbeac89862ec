#pragma once
// The software receiver: 65 stage buffers, 21 FIR slots and the state of every
// recursive stage. One block (10 ms of device samples) goes in per call of
// WriteDataIQ or WriteDataMPX; views read the buffers afterwards through the
// posted stream. Everything runs on the thread that feeds the engine.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "dsp/data_buffer.h"
#include "dsp/dsp_types.h"
#include "dsp/fir.h"
#include "dsp/resampler.h"

namespace zk {

class TAudioDecoder;
class TRdsDemod;
class TBlockStreamD;

struct TBiquadCoeffs {
  double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

// 0 dBr of the MPX power: 60 s at 162.5 kHz of a sine whose peak is 19 kHz
// deviation, with 75 kHz deviation as 1.0.
inline constexpr double kMpxPowerReference = 9750000.0 * (19.0 / 75.0) * (19.0 / 75.0) / 2.0;

// The RDS demodulator plugs in here: it is fed the stereo decoder's input
// (dbStereoDecoderIN) at the end of every block while ProcessRDS is set, and
// re-initialised by the engine reset.
class IRdsDemodulator {
 public:
  virtual ~IRdsDemodulator() = default;
  virtual void init(TAudioDecoder& engine) = 0;
  virtual void processBlock(TAudioDecoder& engine) = 0;
};

class TAudioDecoder {
 public:
  static constexpr int32_t kInitialBufferBytes = 52000;
  static constexpr double kMpxSampleRate = 162500.0;  // the stereo decoder's input
  static constexpr double kMpxRatio = kMpxSampleRate / 192000.0;

  explicit TAudioDecoder(Clock& clock = systemClock());
  ~TAudioDecoder();
  TAudioDecoder(const TAudioDecoder&) = delete;
  TAudioDecoder& operator=(const TAudioDecoder&) = delete;

  // ---- buffers ----
  TDataBuffer* GetBuffer(int index);
  const TDataBuffer* GetBuffer(int index) const;
  void SetBuffers(TDestBuffer src1, TDestBuffer src2, TDestBuffer dst);
  void SetBuffers(TDataBuffer* src1, TDataBuffer* src2, TDataBuffer* dst);
  void CopyBuffer(TDataBuffer* src, TDataBuffer* dst);

  // ---- statistics ----
  void MinMaxAvg(int index);
  double nowDays() const;
  // Primitive calls skipped because a working buffer was missing, or one
  // buffer stood where two different ones are needed: a wiring fault, which
  // leaves the destination with its previous block. Debug builds stop at it.
  uint64_t wiringFaults() const { return wiringFaults_; }

  // ---- posting ----
  void CopyBuffersA(const TDestBufferSet& which, PostedStream& out) const;
  void CopyBuffersNoDataA(const TDestBufferSet& which, PostedStream& out) const;

  // ---- engine reset ----
  void ResetBuffersMMA();

  // ---- settings ----
  void applyConfig(const TFTDIConfig& cfg);  // copies the per-block parameters
  bool SetCoeffs(TFirPar fp, const std::vector<float>& coeffs);
  bool SetCoeffs(TFirPar fp, const float* coeffs, int32_t n);
  std::vector<float> GetCoeffs(TFirPar fp) const;
  const TFirSlot& slot(TFirPar fp) const { return FFIRP[fp]; }
  int32_t Delay15() const { return F_Delay15; }
  int32_t Delay2353() const { return F_Delay2353; }
  int32_t Delay1957() const { return F_Delay1957; }
  bool UseSSE() const { return FUseSSE; }
  void setUseSSE(bool on);
  static bool HasSSE();
  TIFBandwidth IFBW() const { return FIFBW; }
  void setIFBW(TIFBandwidth bw);
  bool ProcessRDS() const { return FProcessRDS; }
  void setProcessRDS(bool on) { FProcessRDS = on; }
  // The engine builds its own RDS demodulator (attached at construction);
  // another may be attached in its place, or none (nullptr).
  void setRdsDemodulator(IRdsDemodulator* demod);
  TRdsDemod& rdsDemod() { return *ownRds_; }
  // The engine's RDS block synchroniser; the engine reset leaves it alone.
  TBlockStreamD& RDSDecD();
  // Samples of the stereo decoder's input (dbStereoDecoderIN, 162.5 kHz)
  // taken since the engine was made, on either input, and those lost on the
  // way (CountLostSamples): the stream's own clock. While a block is
  // processed it counts those before the block. The engine reset leaves it
  // alone, so that it never runs backwards.
  int64_t MpxSamples() const { return mpxSamples_; }
  // Signal that never reached the engine (frames the receiver sent and the
  // host did not get) still took its time: the count moves on by it.
  void CountLostSamples(int64_t samples) {
    if (samples > 0) mpxSamples_ += samples;
  }
  // The stereo decoder's input samples one sample packet brings: the
  // antenna's block (int16 I samples, then as many Q, at 650 kHz) decimated
  // by 4, the MPX input's (int32 at 192 kHz) resampled to 162.5 kHz. 1625
  // for the receiver's 10 ms packets on either input.
  static constexpr int64_t IQPacketSamples(size_t payloadBytes) { return int64_t(payloadBytes / 16); }
  static constexpr int64_t MPXPacketSamples(size_t payloadBytes) {
    return int64_t(double(payloadBytes / 4) * kMpxRatio + 0.5);
  }
  // Where the engine's debug texts go (a resampler failure, for one).
  void setDebugSink(std::function<void(const std::string&)> sink) { debugSink_ = std::move(sink); }

  // ---- primitives, on the working pointers ----
  void FIR(TFirPar fp);
  void IIR(TIIRContext& ctx);
  void MathOperation(TMathOperation mo, float factor = 1.0f);
  void Delay(int32_t n);
  void DCBlocker(TDCBlockerContext& ctx);
  void Decimate(int32_t f, TDecimateContext& ctx);
  void JoinBuffers();
  void LRinterleave(float divider);
  void Sum(TSumContext& ctx);
  void pcm2fIQ();
  void pcm322f();
  void f2pcm();
  void Deemphasis(TDeemphasis dmph, TDeemphasisContext& ctx);
  void AGC(TAGCContext& ctx, float reference);
  void IFDemod();
  // Resamples Src1 into Dst by ratio (output rate / input rate).
  bool SampleRateConvertorLib0(TSRCStream& state, int channels, double ratio);

  static void f2pcm_P(const TDataBuffer* src, TDataBuffer* dst);
  static bool SampleRateConvertorLib0_P(const TDataBuffer* src, TDataBuffer* dst, TSRCStream& state, int channels,
                                        double ratio, const std::function<void(const std::string&)>& debug = {});

  // ---- block entry points ----
  void WriteDataIQ(const uint8_t* data, int32_t newSize, bool mono, TDeemphasis dmph, double ts);
  void WriteDataMPX(const uint8_t* data, int32_t newSize, bool mono, TDeemphasis dmph, double ts);
  void StereoDecode(TDestBuffer src, bool mono, TDeemphasis dmph, float gainValue);

  // ---- loudness and MPX power ----
  void InitLoudness();
  void Loudness();
  // Accounts one block's sum of squares of dbStereoDecoderIN (clears and, on
  // schedule, sets MPXPowerReady there).
  void MPXPower(double s);
  const TLoudnessContext& loudness() const { return LoudnessC; }

  // K-weighting biquads for a sample rate (the stage 1 shelf and the stage 2 high-pass).
  static void kWeighting(double fs, TBiquadCoeffs& shelf, TBiquadCoeffs& highPass);

  // Trigger search in any buffer; the sample index of the trigger or 0.
  static int32_t FindTrigger(const TDataBuffer& buf, double triggerValue, int32_t triggerDir, double triggerX,
                             double triggerY, int32_t channel);

  // Per-block parameters, public as the connection writes them before a block.
  float ANT_GainIN = 1.0f, MPX_GainIN = 1.0f, MPX_Input_REFK = 1.0f;
  float ANT_GainValue = 1.0f, MPX_GainValue = 1.0f;
  float kLeft = 1.0f, kRight = 1.0f;
  int32_t loudnessPeriod = 10;
  bool resetLoudness = false;
  TDestBuffer PlaySource = dbLRdi;

 private:
  void loadBuiltInFilters();
  // The I and Q channel filters and the matching equaliser of an IF setting.
  template <size_t NIf, size_t NComp>
  void loadIfFilters(const float (&ifTaps)[NIf], const float (&compTaps)[NComp]);
  // Starts a block: clears the per-block state of every buffer and copies the
  // device packet into its raw buffer.
  void beginBlock(double ts, TDestBuffer rawDest, const uint8_t* data, int32_t size, TSamplesDataType type,
                  int32_t channels);
  void updateDelays();
  void finishStats(TDataBuffer& b, float mn, float mx);
  void debug(const std::string& text) const;
  // False (counted, and fatal in debug builds) when the buffers are not wired.
  bool wired(bool ok);
  void resetAgc();
  void resetMpxPower();

  Clock& clock_;
  bool FUseSSE = true;
  std::array<TFirSlot, kFirSlotCount> FFIRP{};
  std::array<TDataBuffer, kDestBufferCount> FBuffers{};
  TDataBuffer* Src1Buffer = nullptr;
  TDataBuffer* Src2Buffer = nullptr;
  TDataBuffer* DstBuffer = nullptr;

  float Io = 0.0f, Qo = 0.0f;
  TDCBlockerContext ANT_DCBC, MPX_DCBC, MUL_DCBC;
  TDecimateContext ANT_Dec1C, ANT_Dec2C;
  TSRCStream MPXSRC0;
  double MPXPFirstEntry = 0, MPXPFirstValidEntry = 0;
  TSumContext MPXPSums[6];
  int32_t MPXPSumIndex = 0;
  int32_t F_Delay15 = 0, F_Delay2353 = 0, F_Delay1957 = 0;
  TAGCContext AGC19;
  TDeemphasisContext DMPHL, DMPHR;
  TIIRContext LOUDLIIRAC, LOUDLIIRBC, LOUDRIIRAC, LOUDRIIRBC;
  TLoudnessContext LoudnessC;
  int32_t _prevLoudnessPeriod = 10;
  int32_t loudnessUpdates_ = 0;  // 100 ms updates since the loudness restarted
  TIFBandwidth FIFBW = ifbwWide;
  bool FProcessRDS = false;
  IRdsDemodulator* rds_ = nullptr;
  std::unique_ptr<TRdsDemod> ownRds_;
  std::function<void(const std::string&)> debugSink_;
  uint64_t wiringFaults_ = 0;
  int64_t mpxSamples_ = 0;
};

}  // namespace zk
