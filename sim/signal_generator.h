#pragma once
// The sample source behind the simulated receiver and the DSP tests. The
// device model pulls one 10 ms packet at a time in the receiver's layouts:
//   antenna input: 650 kHz, 6500 int16 I values then 6500 int16 Q values;
//   MPX input:     192 kHz, 1920 int32 values.
// Both streams start at signal time 0 when the generator is made and run
// independently of each other; each is phase-continuous from packet to
// packet and, for a given seed, identical however it is cut into blocks.
//
// Scales: on the antenna input the deviation is 75 kHz per MPX 1.0, so a
// discriminator giving radians per sample needs 650000 / (2 pi 75000) =
// 1.3793 to return MPX units. On the MPX input MPX 1.0 is mpxInt32PerUnit
// (default 2^30): after the receiver's division by 2^31 a gain of 2.0
// returns MPX units.
//
// A generator is used from one thread at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/fm_modulator.h"
#include "sim/mpx_generator.h"
#include "sim/station.h"

namespace zk::sim {

constexpr uint32_t kIqSampleRate = 650000;
constexpr uint32_t kMpxSampleRate = 192000;
constexpr size_t kIqSamplesPerPacket = 6500;   // per component, 10 ms
constexpr size_t kMpxSamplesPerPacket = 1920;  // 10 ms

class ISampleGenerator {
 public:
  virtual ~ISampleGenerator() = default;
  // One 10 ms antenna packet: kIqSamplesPerPacket I values and as many Q.
  virtual void nextIQ(int16_t* i, int16_t* q) = 0;
  // One 10 ms MPX-input packet: kMpxSamplesPerPacket values.
  virtual void nextMPX(int32_t* x) = 0;
};

struct SignalParams {
  StationParams station;
  ProgrammeParams programme;
  MpxParams mpx;
  RfParams rf;
  uint64_t seed = 1;
  // int32 value of MPX 1.0 on the MPX input (default half scale, -6 dBFS,
  // leaving room for over-modulation up to MPX 2.0).
  double mpxInt32PerUnit = 1073741824.0;
};

class SignalGenerator : public ISampleGenerator {
 public:
  explicit SignalGenerator(SignalParams params);
  ~SignalGenerator() override;
  SignalGenerator(const SignalGenerator&) = delete;
  SignalGenerator& operator=(const SignalGenerator&) = delete;

  void nextIQ(int16_t* i, int16_t* q) override;
  void nextMPX(int32_t* x) override;

  // Any number of samples of the same streams.
  void generateIQ(int16_t* i, int16_t* q, size_t n);
  void generateMPX(int32_t* x, size_t n);

  // RDS groups completely sent in each stream since the last call.
  std::vector<SentRdsGroup> takeSentGroupsIQ();
  std::vector<SentRdsGroup> takeSentGroupsMPX();
  // New radiotext for both streams (flips the A/B flag).
  void setRadioText(const std::string& rt);
  // The antenna stream's carrier amplitude and SNR from its next sample on,
  // as the level at the receiver moves (see FmModulator::setLevels).
  void setRfLevels(double carrierAmplitude, double snrDb);

  const SignalParams& params() const { return params_; }

 private:
  struct IqChain;
  struct MpxChain;

  SignalParams params_;
  std::unique_ptr<IqChain> iq_;
  std::unique_ptr<MpxChain> mpx_;
};

}  // namespace zk::sim
