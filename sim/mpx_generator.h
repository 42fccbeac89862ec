#pragma once
// Stereo multiplex (ITU-R BS.450 pilot-tone system) with RDS:
//   MPX = s x [(L+R)/2 + (L-R)/2 x sin 2wt] + p x sin wt + r x d(t) x sin 3wt
// with w = 2 pi 19 kHz, s the programme share (0.9), p the pilot (0.09), r
// the RDS injection (peak, 0.04) and d(t) the RDS baseband. MPX 1.0 stands
// for 75 kHz deviation. A mono station sends s x (L+R)/2 + RDS only.
//
// Every part is a function of the sample index, so any sample rate works
// (650 kHz for the FM modulator, 192 kHz for the MPX input) and blocks of any
// size join without a seam.
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/wmkit/wm_code.h"
#include "sim/rds_modulator.h"
#include "sim/station.h"

namespace zk::sim {

enum class Preemphasis { None, Us50, Us75 };

// An audio watermark in the programme (platform/wmkit/wm_code.h): added to
// both channels like programme audio, so it is pre-emphasised with it.
struct WatermarkParams {
  bool enabled = false;
  wm::CodeParams code;  // frame type, its values and the "damaged" switch
  // Peak of the mark relative to the programme's level (its tone peak).
  double levelDb = -20.0;
};

struct ProgrammeParams {
  enum class Kind {
    Silence,
    Tone,       // freq1 on both channels (L = R)
    LeftOnly,   // freq1 on the left channel only
    RightOnly,  // freq1 on the right channel only
    TwoTones,   // freq1 on the left, freq2 on the right
    Noise,      // independent band-limited noise on each channel
    // Programme that moves, for the graphs, loudness and MPX power to show
    // what they are for: a stereo chord whose level drifts slowly over
    // about 20 dB, and a mono voice of harmonics spoken in syllables with
    // pauses between phrases. Both are set by the seed alone.
    Music,
    Speech,
  };
  Kind kind = Kind::Tone;
  double freq1 = 1000.0;
  double freq2 = 3000.0;
  // Tone peak before pre-emphasis (1.0 = full programme). Noise has the RMS
  // of a tone of this peak.
  double level = 0.5;
  Preemphasis preemphasis = Preemphasis::Us50;
  // Noise is a sum of this many tones per channel, at random phases and at
  // random frequencies, one in each equal slot of [noiseLowHz, noiseHighHz]:
  // band-limited by construction, near-Gaussian in amplitude.
  int noiseTones = 48;
  double noiseLowHz = 20.0;
  double noiseHighHz = 15000.0;
  WatermarkParams watermark;
};

struct MpxParams {
  double programmeShare = 0.9;
  double pilotLevel = 0.09;  // 9 % = 6.75 kHz deviation
  double rdsLevel = 0.04;    // peak injection; 0 switches RDS off
  // RDS subcarrier frequency minus 57 kHz (a transmitter whose subcarrier is
  // not locked to the pilot); the bit rate stays 1187.5 bit/s.
  double rdsOffsetHz = 0.0;
  // A peak limiter on the programme, as a transmitter has: programme, pilot
  // and RDS together stay within 75 kHz deviation.
  bool limiter = false;
};

// Left and right programme audio at one sample rate.
class ProgrammeSource {
 public:
  ProgrammeSource(const ProgrammeParams& params, uint32_t sampleRate, uint64_t seed);
  void generate(double* left, double* right, size_t count);
  // Complex gain of the pre-emphasis at f Hz (1 + j 2 pi f tau).
  static std::complex<double> preemphasisGain(Preemphasis p, double hz);

 private:
  struct Osc {
    double w = 0.0;             // rad per sample
    double phase0 = 0.0;        // rad at sample 0
    double gr = 0.0, gi = 0.0;  // complex gain (amplitude and pre-emphasis)
    double zr = 1.0, zi = 0.0;  // current phasor
    double cr = 1.0, ci = 0.0;  // rotation per sample
    bool left = false;
  };
  void addTone(double hz, double amplitude, double phase, bool left);
  // Gain of the moving programmes at sample n (1 for the steady ones).
  double envelope(int64_t n) const;
  // Whether the right channel's oscillators are the left's, one for one.
  bool RightMirrorsLeft() const;
  bool mirrored_ = false;  // so the right channel is a copy of the left
  void addWatermark(double* left, double* right, size_t count);
  std::vector<Osc> osc_;
  // The watermark, when on: its encoder, peak, the pre-emphasis time
  // constant in samples, and the mark's samples before and after the
  // current one.
  std::unique_ptr<wm::Encoder> mark_;
  double markPeak_ = 0.0, markTauSamples_ = 0.0, markPrev_ = 0.0, markNext_ = 0.0;
  std::vector<double> markBuf_;
  ProgrammeParams::Kind kind_ = ProgrammeParams::Kind::Tone;
  // Music: the drift's two rates (Hz) and phases. Speech: the syllable rate
  // (Hz), the phrase and pause lengths (s).
  double envA_ = 0.0, envB_ = 0.0, envPhaseA_ = 0.0, envPhaseB_ = 0.0;
  double phrase_ = 0.0, pause_ = 0.0;
  uint32_t rate_;
  int64_t n_ = 0;
};

class MpxGenerator {
 public:
  MpxGenerator(const StationParams& station, const ProgrammeParams& programme, const MpxParams& mpx,
               uint32_t sampleRate, uint64_t seed);
  // Next `count` MPX samples (1.0 = 75 kHz deviation).
  void generate(double* out, size_t count);
  uint32_t sampleRate() const { return rate_; }
  int64_t samplesDone() const { return n_; }
  // RDS groups fully transmitted so far and not yet taken.
  std::vector<SentRdsGroup> takeSentGroups();
  void setRadioText(const std::string& rt);

 private:
  ProgrammeSource programme_;
  RdsBaseband rds_;
  void limit(size_t count);
  MpxParams mpx_;
  bool stereo_;
  uint32_t rate_;
  int64_t n_ = 0;
  double limiterGain_ = 1.0;
  double limiterRecover_ = 0.0;  // share of the way back to gain 1 per sample
  std::vector<double> left_, right_, rds_buf_;
  // sin and cos of the pilot phase: the phase repeats every rate / gcd(rate,
  // 19000) samples, so one period is tabulated.
  std::vector<double> pilotSin_, pilotCos_;
};

}  // namespace zk::sim
