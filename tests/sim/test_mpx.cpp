#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "signal_checks.h"
#include "sim/mpx_generator.h"

namespace zk::sim {
namespace {

using namespace zk::sim::test;

std::vector<double> makeMpx(const StationParams& st, const ProgrammeParams& pr, const MpxParams& mp,
                            uint32_t fs, size_t n, uint64_t seed = 7) {
  MpxGenerator gen(st, pr, mp, fs, seed);
  std::vector<double> x(n);
  gen.generate(x.data(), n);
  return x;
}

ProgrammeParams flatTone(ProgrammeParams::Kind kind, double hz = 1000.0, double level = 0.5) {
  ProgrammeParams p;
  p.kind = kind;
  p.freq1 = hz;
  p.level = level;
  p.preemphasis = Preemphasis::None;
  return p;
}

StationParams rdsStation() {
  StationParams s;
  s.rt = "RADIOTEXT FOR THE MULTIPLEX TEST";
  return s;
}

TEST(Multiplex, PilotIsNinePercentInPhaseWithBothSubcarriers) {
  // Left-only tone: L-R = L, so the 38 kHz sidebands carry 0.9 x L / 2 on
  // sin(2wt) and nothing on cos(2wt) when the subcarrier is in phase with
  // the pilot's second harmonic.
  const double fs = 192000.0;
  for (auto kind : {ProgrammeParams::Kind::LeftOnly, ProgrammeParams::Kind::Noise}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const auto x = makeMpx(rdsStation(), flatTone(kind), MpxParams{}, 192000, 192000);
    const Tone pilot = toneAt(x, fs, 19000.0);
    EXPECT_NEAR(dB(pilot.amplitude / 0.09), 0.0, 0.1);
    EXPECT_NEAR(pilot.phase, 0.0, 0.01) << "pilot is sin(wt) from time 0";
    // Residual 38 kHz carrier (no DC in L-R) against MPX 1.0 = 75 kHz.
    EXPECT_LT(dB(toneAt(x, fs, 38000.0).amplitude), -40.0);
  }
  const auto x =
      makeMpx(rdsStation(), flatTone(ProgrammeParams::Kind::LeftOnly), MpxParams{}, 192000, 192000);
  const double w = 2.0 * kPi * 1000.0 / fs;
  const double inPhase =
      coefficient(x, [&](int64_t n) { return std::sin(w * n) * std::sin(2 * pilotPhase(n, fs)); });
  const double quad =
      coefficient(x, [&](int64_t n) { return std::sin(w * n) * std::cos(2 * pilotPhase(n, fs)); });
  EXPECT_NEAR(inPhase, 0.9 * 0.5 / 2, 1e-4);
  EXPECT_LT(std::fabs(quad / inPhase), 0.01);
  // L+R of a left-only tone is the same 0.9 x L / 2 in the main channel.
  EXPECT_NEAR(toneAt(x, fs, 1000.0).amplitude, 0.9 * 0.5 / 2, 1e-4);

  // RDS: coherent demodulation on sin(3wt) holds the data; the cos(3wt) arm
  // holds nothing, so the 57 kHz subcarrier is in phase with the pilot's
  // third harmonic.
  const auto silence =
      makeMpx(rdsStation(), flatTone(ProgrammeParams::Kind::Silence), MpxParams{}, 192000, 96000);
  double pi2 = 0.0, pq2 = 0.0;
  const auto i = rdsHalfBitDifference(silence, fs, false), q = rdsHalfBitDifference(silence, fs, true);
  for (size_t k = 0; k < i.size(); ++k) pi2 += i[k] * i[k], pq2 += q[k] * q[k];
  EXPECT_LT(10 * std::log10(pq2 / pi2), -40.0);
}

TEST(Multiplex, ChannelsAndMonoStation) {
  const double fs = 192000.0;
  struct Case {
    ProgrammeParams::Kind kind;
    bool stereo;
    double sum1k;   // amplitude of the 1 kHz tone in the main channel
    double diff1k;  // amplitude of 1 kHz on sin(2wt)
    double pilot;
  };
  const double half = 0.9 * 0.5 / 2;
  const Case cases[] = {
      {ProgrammeParams::Kind::Tone, true, 2 * half, 0.0, 0.09},
      {ProgrammeParams::Kind::LeftOnly, true, half, half, 0.09},
      {ProgrammeParams::Kind::RightOnly, true, half, -half, 0.09},
      {ProgrammeParams::Kind::Tone, false, 2 * half, 0.0, 0.0},
      {ProgrammeParams::Kind::LeftOnly, false, half, 0.0, 0.0},
  };
  const double w = 2.0 * kPi * 1000.0 / fs;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.kind) << " stereo " << c.stereo);
    StationParams st = rdsStation();
    st.stereo = c.stereo;
    const auto x = makeMpx(st, flatTone(c.kind), MpxParams{}, 192000, 96000);
    EXPECT_NEAR(coefficient(x, [&](int64_t n) { return std::sin(w * n); }), c.sum1k, 1e-4);
    EXPECT_NEAR(coefficient(x, [&](int64_t n) { return std::sin(w * n) * std::sin(2 * pilotPhase(n, fs)); }),
                c.diff1k, 1e-4);
    EXPECT_NEAR(toneAt(x, fs, 19000.0).amplitude, c.pilot, 1e-4);
  }
  // Two tones: 1 kHz left, 3 kHz right.
  ProgrammeParams two = flatTone(ProgrammeParams::Kind::TwoTones);
  two.freq2 = 3000.0;
  const auto x = makeMpx(rdsStation(), two, MpxParams{}, 192000, 96000);
  const double w3 = 3 * w;
  EXPECT_NEAR(coefficient(x, [&](int64_t n) { return std::sin(w * n) * std::sin(2 * pilotPhase(n, fs)); }),
              half, 1e-4);
  EXPECT_NEAR(coefficient(x, [&](int64_t n) { return std::sin(w3 * n) * std::sin(2 * pilotPhase(n, fs)); }),
              -half, 1e-4);
  // Silence without RDS is an exact pilot.
  MpxParams noRds;
  noRds.rdsLevel = 0.0;
  const auto p = makeMpx(rdsStation(), flatTone(ProgrammeParams::Kind::Silence), noRds, 192000, 4000);
  for (size_t n = 0; n < p.size(); ++n) ASSERT_NEAR(p[n], 0.09 * std::sin(pilotPhase(int64_t(n), fs)), 1e-9);
}

TEST(Multiplex, PreemphasisRaisesHighTonesByTheTimeConstant) {
  const double fs = 192000.0;
  struct Case {
    Preemphasis p;
    double hz;
    double gain;  // |1 + j 2 pi f tau|
  };
  const Case cases[] = {{Preemphasis::None, 10000.0, 1.0},
                        {Preemphasis::Us50, 10000.0, std::hypot(1.0, 2 * kPi * 10000 * 50e-6)},
                        {Preemphasis::Us75, 10000.0, std::hypot(1.0, 2 * kPi * 10000 * 75e-6)},
                        {Preemphasis::Us50, 400.0, std::hypot(1.0, 2 * kPi * 400 * 50e-6)}};
  for (const Case& c : cases) {
    ProgrammeParams p = flatTone(ProgrammeParams::Kind::Tone, c.hz, 0.1);
    p.preemphasis = c.p;
    const auto x = makeMpx(rdsStation(), p, MpxParams{}, 192000, 96000);
    EXPECT_NEAR(toneAt(x, fs, c.hz).amplitude / (0.9 * 0.1), c.gain, 1e-3 * c.gain) << c.hz;
  }
  EXPECT_NEAR(dB(std::abs(ProgrammeSource::preemphasisGain(Preemphasis::Us50, 15000.0))), 13.7, 0.05);
}

TEST(Multiplex, SpectrumStaysInsideItsBands) {
  // Band-limited noise on both channels, pre-emphasised, with RDS: energy
  // above 60 kHz is negligible, L-R stays within 23-53 kHz, and the RDS
  // band is 57 +-2.4 kHz.
  const double fs = 192000.0;
  const size_t n = 1 << 17;
  ProgrammeParams noise;
  noise.kind = ProgrammeParams::Kind::Noise;
  noise.level = 0.3;
  const auto x = makeMpx(rdsStation(), noise, MpxParams{}, 192000, n);
  const auto p = powerSpectrum(x, n);
  const double total = bandPower(p, fs, n, 0, fs / 2);
  EXPECT_LT(10 * std::log10(bandPower(p, fs, n, 60500, fs / 2) / total), -60.0);
  EXPECT_LT(10 * std::log10(bandPower(p, fs, n, 15500, 18500) / total), -60.0) << "gap below the pilot";
  EXPECT_LT(10 * std::log10(bandPower(p, fs, n, 19500, 22500) / total), -60.0) << "gap above the pilot";
  EXPECT_GT(10 * std::log10(bandPower(p, fs, n, 23000, 53000) / total), -10.0) << "L-R sidebands present";

  // RDS alone (no programme, no pilot).
  MpxParams rdsOnly;
  rdsOnly.pilotLevel = 0.0;
  ProgrammeParams silence;
  silence.kind = ProgrammeParams::Kind::Silence;
  const auto r = makeMpx(rdsStation(), silence, rdsOnly, 192000, n);
  const auto pr = powerSpectrum(r, n);
  const double rdsTotal = bandPower(pr, fs, n, 0, fs / 2);
  EXPECT_GT(bandPower(pr, fs, n, 54600, 59400) / rdsTotal, 0.999);
  // The biphase symbols leave no energy at the subcarrier itself.
  EXPECT_LT(10 * std::log10(bandPower(pr, fs, n, 56950, 57050) / rdsTotal), -20.0);
  // The injection is a peak level: never exceeded.
  double peak = 0.0;
  for (double v : r) peak = std::max(peak, std::fabs(v));
  EXPECT_LE(peak, 0.04 * (1 + 1e-6));
  EXPECT_GT(peak, 0.02);
}

TEST(Multiplex, LimiterKeepsLoudNoiseWithinFullDeviationAndLeavesTonesAlone) {
  // Pre-emphasised noise at the programme's nominal level peaks far beyond
  // 75 kHz without the limiter; with it the multiplex stays within 1.0 in
  // stereo and mono. A tone within the limit comes out sample for sample.
  const size_t n = 192000 * 4;
  auto peakOf = [](const std::vector<double>& x) {
    double m = 0.0;
    for (double v : x) m = std::max(m, std::fabs(v));
    return m;
  };
  ProgrammeParams noise;
  noise.kind = ProgrammeParams::Kind::Noise;
  noise.level = 0.5;
  MpxParams limited;
  limited.limiter = true;
  for (const bool stereo : {true, false}) {
    StationParams st = rdsStation();
    st.stereo = stereo;
    EXPECT_GT(peakOf(makeMpx(st, noise, MpxParams{}, 192000, n)), 1.5) << stereo;
    const double peak = peakOf(makeMpx(st, noise, limited, 192000, n));
    EXPECT_LE(peak, 1.0 + 1e-9) << stereo;
    EXPECT_GT(peak, 0.8) << stereo;
  }
  ProgrammeParams tone;
  tone.kind = ProgrammeParams::Kind::Tone;
  EXPECT_EQ(makeMpx(rdsStation(), tone, limited, 192000, n / 4),
            makeMpx(rdsStation(), tone, MpxParams{}, 192000, n / 4));
}

// The moving programmes: the same seed gives the same samples whatever the
// block size, the level moves (music drifts over more than 10 dB, speech
// falls silent between phrases) and the peak stays within the level set.
TEST(Programme, MusicAndSpeechMoveAndRepeat) {
  constexpr uint32_t fs = 48000;
  constexpr size_t n = fs * 20;
  for (const auto kind : {ProgrammeParams::Kind::Music, ProgrammeParams::Kind::Speech}) {
    SCOPED_TRACE(static_cast<int>(kind));
    ProgrammeParams p;
    p.kind = kind;
    p.level = 0.8;
    p.preemphasis = Preemphasis::None;
    ProgrammeSource whole(p, fs, 11), pieces(p, fs, 11), other(p, fs, 12);
    std::vector<double> l(n), r(n), l2(n), r2(n), l3(n), r3(n);
    whole.generate(l.data(), r.data(), n);
    for (size_t k = 0; k < n;) {
      const size_t m = std::min(n - k, size_t{997});
      pieces.generate(l2.data() + k, r2.data() + k, m);
      k += m;
    }
    other.generate(l3.data(), r3.data(), n);
    EXPECT_EQ(l, l2);
    EXPECT_EQ(r, r2);
    EXPECT_NE(l, l3) << "another seed, another programme";

    // Level of each 100 ms, in dB of the programme's peak.
    std::vector<double> levels;
    double peak = 0.0;
    for (size_t k = 0; k + fs / 10 <= n; k += fs / 10) {
      double e = 0.0;
      for (size_t j = k; j < k + fs / 10; ++j) {
        e += l[j] * l[j] + r[j] * r[j];
        peak = std::max({peak, std::fabs(l[j]), std::fabs(r[j])});
      }
      levels.push_back(10.0 * std::log10(e / (fs / 5.0) + 1e-30));
    }
    EXPECT_LE(peak, p.level + 1e-9);
    const auto [lo, hi] = std::minmax_element(levels.begin(), levels.end());
    EXPECT_GT(*hi, -15.0) << "it is heard";
    if (kind == ProgrammeParams::Kind::Music) {
      EXPECT_GT(*hi - *lo, 10.0);
      EXPECT_GT(*lo, -60.0) << "music never falls silent";
      EXPECT_NE(l, r) << "a stereo programme";
    } else {
      EXPECT_LT(*lo, -100.0) << "pauses between phrases";
      EXPECT_EQ(l, r) << "a mono voice";
    }
  }
}

TEST(Programme, ToneOnBothChannelsIsEachChannelsOwnToneSampleForSample) {
  // The right channel of a tone on both is the left's copy: it must be the
  // very samples the right channel's own oscillator gives, across resyncs
  // and block joins.
  constexpr uint32_t fs = 650000;
  constexpr size_t n = 20000;
  ProgrammeParams both, leftOnly, rightOnly;
  both.freq1 = leftOnly.freq1 = rightOnly.freq1 = 1234.5;
  leftOnly.kind = ProgrammeParams::Kind::LeftOnly;
  rightOnly.kind = ProgrammeParams::Kind::RightOnly;
  ProgrammeSource b(both, fs, 3), l(leftOnly, fs, 3), r(rightOnly, fs, 3);
  std::vector<double> bl(n), br(n), ll(n), lr(n), rl(n), rr(n);
  for (size_t k = 0; k < n;) {
    const size_t m = std::min(n - k, size_t{6500});
    b.generate(bl.data() + k, br.data() + k, m);
    k += m;
  }
  l.generate(ll.data(), lr.data(), n);
  r.generate(rl.data(), rr.data(), n);
  EXPECT_EQ(bl, ll);
  EXPECT_EQ(br, rr);
}

}  // namespace
}  // namespace zk::sim
