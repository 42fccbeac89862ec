// The software RDS demodulator: its fixed parts (symbol filter, resonator,
// arctangent), the carrier loop, and end to end from synthesised stations
// through both input paths into the RDS collector.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/rds/rds_collector.h"
#include "data/rds/rds_group_input.h"
#include "dsp/rds_demod.h"
#include "dsp_test_util.h"
#include "rds_test_util.h"
#include "tools/sensitivity/rds_sensitivity.h"

namespace zk {
namespace {

using dsptest::kPi;
using dsptest::RdsPath;

TEST(RdsDemod, SymbolFilterTaps) {
  const auto k = rdsdemod::symbolKernel();
  const struct {
    int tap;
    float value;
  } cases[] = {{12, 0.058981f}, {13, 0.0948f}, {14, 0.096942f}, {15, 0.071899f}, {22, 0.001262f}};
  for (const auto& c : cases) {
    EXPECT_NEAR(k[static_cast<size_t>(c.tap)], c.value, 5e-6f) << c.tap;
    EXPECT_EQ(k[static_cast<size_t>(22 - c.tap)], -k[static_cast<size_t>(c.tap)]) << c.tap;
  }
  EXPECT_EQ(k[11], 0.0f);
  // The engine loads it at construction.
  TAudioDecoder e;
  const auto loaded = e.GetCoeffs(fpRDSKernel);
  ASSERT_EQ(loaded.size(), 23u);
  for (size_t i = 0; i < loaded.size(); ++i) EXPECT_EQ(loaded[i], k[i]);
}

TEST(RdsDemod, ClockResonatorPeaksAtTheBitRateWithQ1000) {
  const TIIRContext c = rdsdemod::clockResonator();
  auto gain = [&](double f) {
    const std::complex<double> z1 = std::polar(1.0, -2 * kPi * f / 12500.0);
    const double b0 = c.m_B0, b1 = c.m_B1, b2 = c.m_B2, a1 = c.m_A1, a2 = c.m_A2;
    return std::abs((b0 + b1 * z1 + b2 * z1 * z1) / (1.0 + a1 * z1 + a2 * z1 * z1));
  };
  EXPECT_NEAR(gain(1187.5), 1.0, 2e-3);
  // Half power where the warped bandwidth of a Q of 1000 puts it: sin(w0) / 2000
  // radians per sample either side (0.559 Hz).
  const double half = std::sin(2 * kPi * 1187.5 / 12500) / 2000 * 12500 / (2 * kPi);
  EXPECT_NEAR(gain(1187.5 + half), std::sqrt(0.5), 0.01);
  EXPECT_NEAR(gain(1187.5 - half), std::sqrt(0.5), 0.01);
  EXPECT_LT(gain(1150.0), 0.02);
}

TEST(RdsDemod, FastArctangentFollowsTheFourQuadrants) {
  for (int deg = -179; deg <= 180; deg += 7) {
    const double a = deg * kPi / 180.0;
    for (double r : {1e-3, 1.0, 250.0}) {
      const float y = static_cast<float>(r * std::sin(a)), x = static_cast<float>(r * std::cos(a));
      EXPECT_NEAR(rdsdemod::fastAtan2(y, x), std::atan2(y, x), 0.006) << deg << " " << r;
    }
  }
  EXPECT_NEAR(rdsdemod::fastAtan2(0.0f, 1.0f), 0.0, 0.006);
}

TEST(RdsDemod, FoldedArctangentIgnoresTheSignOfTheData) {
  // A point and its mirror through the origin give the same angle, in (-pi/2, pi/2].
  for (int deg = -179; deg <= 180; deg += 7) {
    const double a = deg * kPi / 180.0;
    double folded = a;
    while (folded > kPi / 2) folded -= kPi;
    while (folded <= -kPi / 2) folded += kPi;
    for (double r : {1e-3, 1.0, 250.0}) {
      const float y = static_cast<float>(r * std::sin(a)), x = static_cast<float>(r * std::cos(a));
      EXPECT_NEAR(rdsdemod::foldedAtan(y, x), folded, 0.006) << deg << " " << r;
      EXPECT_NEAR(rdsdemod::foldedAtan(-y, -x), folded, 0.006) << deg << " " << r;
    }
  }
  EXPECT_EQ(rdsdemod::foldedAtan(1.0f, 0.0f), static_cast<float>(kPi / 2));
  EXPECT_EQ(rdsdemod::foldedAtan(-1.0f, 0.0f), static_cast<float>(kPi / 2));
  EXPECT_EQ(rdsdemod::foldedAtan(0.0f, 0.0f), 0.0f);
}

TEST(RdsDemod, BitIsTakenWhereTheClockPeaksBetweenSamples) {
  // The parabola through three samples of a peak finds it between them;
  // samples that do not peak leave the middle one.
  for (float x0 : {-0.5f, -0.3f, 0.0f, 0.2f, 0.45f}) {
    const auto y = [&](float x) { return 2.0f - 0.7f * (x - x0) * (x - x0); };
    EXPECT_NEAR(rdsdemod::peakOffset(y(-1), y(0), y(1)), x0, 1e-5f) << x0;
  }
  // A cosine peak, as the clock resonator gives, 10.5 samples a period.
  const double w = 2 * kPi / 10.5;
  for (double x0 : {-0.4, 0.1, 0.35}) {
    const auto y = [&](double x) { return static_cast<float>(std::cos(w * (x - x0))); };
    EXPECT_NEAR(rdsdemod::peakOffset(y(-1), y(0), y(1)), x0, 0.01) << x0;
  }
  EXPECT_EQ(rdsdemod::peakOffset(1.0f, 2.0f, 3.0f), 0.0f);   // rising
  EXPECT_EQ(rdsdemod::peakOffset(1.0f, 1.0f, 1.0f), 0.0f);   // flat
  EXPECT_EQ(rdsdemod::peakOffset(3.0f, 0.0f, 3.0f), 0.0f);   // a trough
  EXPECT_EQ(rdsdemod::peakOffset(0.0f, 1.0f, 10.0f), 0.0f);  // no peak
  // The cubic through four samples meets a cubic anywhere between them.
  const auto c = [](float t) { return 0.5f * t * t * t - 2.0f * t * t + t - 3.0f; };
  const std::array<float, 4> samples = {c(0), c(1), c(2), c(3)};
  for (float t : {0.0f, 0.5f, 1.0f, 1.37f, 2.0f, 2.9f})
    EXPECT_NEAR(rdsdemod::cubicAt(samples, t), c(t), 1e-4f) << t;
}

TEST(RdsSensitivity, BitEnergyAndTheoryFollowTheirDefinitions) {
  // The RDS subcarrier alone, as synthesised: its mean power over a bit
  // period is the bit energy the measurement assumes.
  sim::StationParams st;
  sim::ProgrammeParams prog;
  prog.kind = sim::ProgrammeParams::Kind::Silence;
  sim::MpxParams mpx;
  mpx.pilotLevel = 0;
  mpx.rdsLevel = 0.04;
  sim::MpxGenerator gen(st, prog, mpx, 192000, 3);
  std::vector<double> x(192000 * 4);
  gen.generate(x.data(), x.size());
  double power = 0;
  for (double v : x) power += v * v;
  power /= static_cast<double>(x.size());
  EXPECT_NEAR(power / 1187.5 / (0.04 * 0.04 * rdsBitEnergy()), 1.0, 0.03);
  // Coherent BPSK with differential decoding: twice the BPSK rate when small.
  EXPECT_NEAR(rdsTheoryBer(9.5879), 2e-5, 1e-7);
  EXPECT_NEAR(rdsTheoryBer(0.0), 2 * 0.0786496 * (1 - 0.0786496), 1e-6);
}

TEST(RdsSensitivity, DataSignDoesNotSteerTheCarrierLoop) {
  // A loud stereo programme and white noise at 6 dB Eb/N0 with 4 % injection:
  // a phase detector that sees the data's sign loses about 4 % of the bits
  // here and a group in three; this one stays near theory (0.5 %).
  TRdsSensitivityParams p;
  p.injection = 0.04;
  p.ebN0Db = 6.0;
  p.seconds = 10.0;
  const TRdsSensitivityResult r = measureRdsSensitivity(p);
  ASSERT_GT(r.bitsCompared, 9000);
  EXPECT_LT(r.ber(), 0.03);
  EXPECT_GT(r.ber(), rdsTheoryBer(p.ebN0Db));
  EXPECT_GT(r.groupsSent, 85);
  EXPECT_GE(r.groupsExact, r.groupsSent * 4 / 5);
  EXPECT_EQ(r.syncLosses, 0);
}

TEST(RdsSensitivity, DecodesADecibelDeeper) {
  // 12 s at 3 dB Eb/N0, where more than half of the blocks arrive with
  // errors. Blocks corrected by their bits alone, a single burst each and
  // refused where another symbol was far weaker, left 25 exact groups of 114
  // with the loud programme here, and 55 at 4 dB; the bits came 0.8 dB short
  // of coherent detection. Each errored block weighed by the reliabilities
  // of its symbols, a narrow carrier loop and the bit taken at the clock's
  // peak give about 90, with no more than one group in 100 delivered wrong.
  const struct {
    TRdsProgramme programme;
    double injection;
    int64_t exactAtLeast;
  } cases[] = {{TRdsProgramme::Loud, 0.04, 80}, {TRdsProgramme::Speech, 0.06, 85}};
  for (const auto& c : cases) {
    SCOPED_TRACE(rdsProgrammeName(c.programme));
    TRdsSensitivityParams p;
    p.programme = c.programme;
    p.injection = c.injection;
    p.ebN0Db = 3.0;
    p.seconds = 12.0;
    const TRdsSensitivityResult r = measureRdsSensitivity(p);
    ASSERT_GT(r.groupsSent, 110);
    EXPECT_GE(r.groupsExact, c.exactAtLeast);
    EXPECT_LE(r.groupsMiscorrected * 100, r.groupsEmitted);
    EXPECT_LT(r.ber(), rdsTheoryBer(p.ebN0Db - 0.6));
  }
}

TEST(RdsSensitivity, FewMiscorrectedGroupsInHeavyNoise) {
  // Loud programme, 12 s each. At 2 dB Eb/N0 nearly every block has errors;
  // taking the likeliest correction whatever its odds puts a wrong block
  // into about 3 groups in 100 there. At most one group in 100 delivered at
  // 2 dB and one in 1000 from 4 dB up may hold a wrong block.
  const struct {
    double injection, ebN0Db;
    int64_t perDelivered;  // at most one miscorrected group in this many delivered
    int64_t exactAtLeast;
  } cases[] = {{0.02, 2.0, 100, 35}, {0.04, 4.0, 1000, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.injection * 100 << " %, " << c.ebN0Db << " dB");
    TRdsSensitivityParams p;
    p.injection = c.injection;
    p.ebN0Db = c.ebN0Db;
    p.seconds = 12.0;
    const TRdsSensitivityResult r = measureRdsSensitivity(p);
    ASSERT_GT(r.groupsSent, 110);
    ASSERT_GT(r.groupsEmitted, 85);
    EXPECT_LE(r.groupsMiscorrected * c.perDelivered, r.groupsEmitted);
    EXPECT_GE(r.groupsExact, c.exactAtLeast);
  }
}

TEST(RdsSensitivity, BurstsOfInterferenceLeaveNoWrongGroup) {
  // White noise and, every 0.4 s, a burst of white noise at half of full
  // deviation (ignition, a switching transient): 12 s each. Weighed against
  // the signal's usual noise, the decisions inside a burst look sure, and
  // corrections that took the likeliest set of wrong symbols by its share
  // alone put a wrong block into 4 and 2 of these groups; the
  // synchroniser that corrected one burst of bits, 0. Weighed by the noise
  // around them, with the correction likely in itself, none is wrong and
  // nearly every group arrives whole.
  const struct {
    double ebN0Db, burstMs;
    uint64_t seed;
  } cases[] = {{8.0, 2.5, 1}, {12.0, 1.0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ebN0Db << " dB, " << c.burstMs << " ms bursts");
    TRdsSensitivityParams p;
    p.injection = 0.04;
    p.ebN0Db = c.ebN0Db;
    p.seconds = 12.0;
    p.seed = c.seed;
    p.burstRms = 0.5;
    p.burstMs = c.burstMs;
    p.burstEverySeconds = 0.4;
    const TRdsSensitivityResult r = measureRdsSensitivity(p);
    ASSERT_GT(r.groupsSent, 110);
    // The bursts must have hit: white noise alone loses about one bit in
    // 2000 at 8 dB and next to none at 12 dB.
    ASSERT_GT(r.ber(), 0.0012);
    EXPECT_EQ(r.groupsMiscorrected, 0);
    EXPECT_EQ(r.blocksWrong, 0);
    EXPECT_GE(r.groupsExact, r.groupsSent - 4);
  }
}

TEST(RdsSensitivity, TableSetsAnEarlierBuildsFiguresBeside) {
  // A table as an earlier build of the tool printed it (no programme, seed
  // or seconds: its programme was the loud one), and one of today's.
  std::istringstream older(
      "note before the table\n"
      "| inj % | Eb/N0 dB | BER meas | BER theory | clean/1000 | corr/1000 | wrong/1000 | missing/1000 |"
      " groups sent | delivered | exact | miscorr | losses | slips |\n"
      "| 4 | 3 | 0.0627 | 0.0447 | 414 | 170 | 1 | 414 | 663 | 598 | 160 | 2 | 0 | 0 |\n"
      "| 4 | 4 | 0.0373 | 0.0247 | 594 | 207 | 0 | 199 | 663 | 650 | 358 | 0 | 0 | 0 |\n");
  const TRdsEarlierTable t = TRdsEarlierTable::parse(older);
  ASSERT_EQ(t.size(), 2u);
  const TRdsEarlierFigures* f = t.find(TRdsProgramme::Loud, 4, 3, "7", 60);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->exact, 160);
  EXPECT_EQ(f->delivered, 598);
  EXPECT_EQ(f->miscorrected, 2);
  EXPECT_EQ(t.find(TRdsProgramme::Speech, 4, 3, "7", 60), nullptr);
  EXPECT_EQ(t.find(TRdsProgramme::Loud, 6, 3, "7", 60), nullptr);

  // Today's lines read back as earlier figures, seed by seed and summed.
  TRdsSensitivityParams p;
  p.programme = TRdsProgramme::Speech;
  p.injection = 0.06;
  p.ebN0Db = 3;
  p.seconds = 60;
  TRdsSensitivityResult r;
  r.blocksSent = 2000;
  r.blocksClean = 1500;
  r.groupsSent = 500;
  r.groupsEmitted = 400;
  r.groupsExact = 300;
  r.groupsMiscorrected = 2;
  std::string line = rdsSensitivityLine(p, "3", r, true, f);
  EXPECT_NE(line.find("| speech | 6 | 3 | 3 | 60 |"), std::string::npos) << line;
  EXPECT_NE(line.find("| 300 | 750.0 | 2 | 5.0 |"), std::string::npos) << line;
  EXPECT_NE(line.find("| 160 | 3.3 |"), std::string::npos) << line;  // 2 of 598
  r.groupsExact = 900;
  std::istringstream today(rdsSensitivityHeader(true) + "\n" + line + "\n" +
                           rdsSensitivityLine(p, "", r, true, nullptr) + "\n");
  const TRdsEarlierTable u = TRdsEarlierTable::parse(today);
  ASSERT_EQ(u.size(), 2u);
  ASSERT_NE(u.find(TRdsProgramme::Speech, 6, 3, "3", 60), nullptr);
  EXPECT_EQ(u.find(TRdsProgramme::Speech, 6, 3, "3", 60)->exact, 300);
  ASSERT_NE(u.find(TRdsProgramme::Speech, 6, 3, "", 60), nullptr);
  EXPECT_EQ(u.find(TRdsProgramme::Speech, 6, 3, "", 60)->exact, 900);
  EXPECT_EQ(u.find(TRdsProgramme::Speech, 6, 3, "4", 60), nullptr);
  EXPECT_EQ(u.find(TRdsProgramme::Speech, 6, 3, "3", 30), nullptr);
  EXPECT_EQ(u.find(TRdsProgramme::Loud, 6, 3, "3", 60), nullptr);
  EXPECT_NE(rdsSensitivityLine(p, "3", r, true, nullptr).find("| - | - |"), std::string::npos);

  // Lines with bursts: found only for the same rms, length and period; a
  // line without them is white noise alone.
  TRdsSensitivityParams b = p;
  b.burstRms = 0.35;
  b.burstMs = 2.5;
  b.burstEverySeconds = 0.4;
  const std::string burstLine = rdsSensitivityLine(b, "3", r, false, nullptr);
  EXPECT_NE(burstLine.find("| 60 | 0.35 | 2.5 | 0.4 |"), std::string::npos) << burstLine;
  EXPECT_NE(line.find("| 60 | 0 | - | - |"), std::string::npos) << line;
  r.groupsExact = 250;
  std::istringstream withBursts(rdsSensitivityHeader(false) + "\n" + line + "\n" +
                                rdsSensitivityLine(b, "3", r, false, nullptr) + "\n");
  const TRdsEarlierTable v = TRdsEarlierTable::parse(withBursts);
  ASSERT_EQ(v.size(), 2u);
  ASSERT_NE(v.find(b, "3"), nullptr);
  EXPECT_EQ(v.find(b, "3")->exact, 250);
  ASSERT_NE(v.find(p, "3"), nullptr);
  EXPECT_EQ(v.find(p, "3")->exact, 300);
  for (const auto& change : {std::pair<double, double>{0.5, 2.5}, {0.35, 1.0}}) {
    TRdsSensitivityParams other = b;
    other.burstRms = change.first;
    other.burstMs = change.second;
    EXPECT_EQ(v.find(other, "3"), nullptr) << change.first << " " << change.second;
  }
  b.burstEverySeconds = 0.2;
  EXPECT_EQ(v.find(b, "3"), nullptr);
  // The older table, written before bursts, is white noise alone.
  EXPECT_NE(t.find(TRdsProgramme::Loud, 4, 3, "7", 60), nullptr);
  TRdsSensitivityParams white;
  white.injection = 0.04;
  white.ebN0Db = 3;
  white.seconds = 60;
  EXPECT_NE(t.find(white, "7"), nullptr);
  white.burstRms = 0.2;
  EXPECT_EQ(t.find(white, "7"), nullptr);

  // What cannot be read is refused with the line it is on.
  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"no table here\n", "no table found"},
      {"| a | b |\n| 1 | 2 |\n", "line 1"},
      {"| inj % | Eb/N0 dB | exact |\n| 4 | 3 | many |\n", "line 2: \"many\" is not a number"},
      {"| inj % | Eb/N0 dB | exact |\n| 4 | 3 | -1 |\n", "line 2: \"-1\" is not a count"},
      {"| inj % | Eb/N0 dB | exact |\n|---|---|---|\n| 4 | 3 |\n", "line 3: too few cells"},
      {"| programme | inj % | Eb/N0 dB | exact |\n| jazz | 4 | 3 | 1 |\n", "unknown programme \"jazz\""},
  };
  for (const auto& b : bad) {
    std::istringstream in(b.text);
    try {
      TRdsEarlierTable::parse(in);
      ADD_FAILURE() << "accepted: " << b.text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(b.error), std::string::npos) << e.what();
    }
  }
}

TEST(RdsSensitivity, LoudProgrammeLeavesNoBitErrorFloor) {
  // 10 dB Eb/N0, where coherent detection loses about one bit in 100,000:
  // the loud programme, held within full deviation as a transmitter holds
  // it, must not leak into the RDS band. A programme clipped at the input
  // put about 30 errors into these 10 seconds; the receiver alone makes one
  // or two.
  TRdsSensitivityParams p;
  p.injection = 0.04;
  p.ebN0Db = 10.0;
  p.seconds = 10.0;
  const TRdsSensitivityResult r = measureRdsSensitivity(p);
  ASSERT_GT(r.bitsCompared, 9000);
  EXPECT_LE(r.bitErrors, 4);
  EXPECT_EQ(r.groupsExact, r.groupsSent);
}

sim::SignalParams station(double snrDb = 30.0, double offsetHz = 0.0) {
  sim::SignalParams p;
  p.station.pi = 0x5A42;
  p.station.ps = "RDS TEST";
  p.station.rt = "Software decoded radiotext 0123";
  p.programme.kind = sim::ProgrammeParams::Kind::Noise;
  p.rf.snrDb = snrDb;
  p.mpx.rdsOffsetHz = offsetHz;
  p.seed = 7;
  return p;
}

// Feeds packets of the generator's MPX to the engine's MPX input.
void feedStationPackets(TAudioDecoder& e, sim::SignalGenerator& gen, int packets) {
  std::vector<int32_t> m(sim::kMpxSamplesPerPacket);
  std::vector<uint8_t> payload(m.size() * 4);
  for (int k = 0; k < packets; ++k) {
    gen.nextMPX(m.data());
    for (size_t j = 0; j < m.size(); ++j) writeLE<int32_t>(payload.data() + 4 * j, m[j]);
    e.WriteDataMPX(payload.data(), static_cast<int32_t>(payload.size()), false, dmphFlat, 0.0);
  }
}

TEST(RdsDemod, DecodesTheStationThroughBothInputPaths) {
  for (RdsPath path : {RdsPath::IQ, RdsPath::MPX}) {
    const sim::SignalParams p = station();
    rds::TRDSDataCollector collector;
    int n = 0;
    const auto r = dsptest::runRds(p, path, 6.0, 0.5, [&](const TRDSGroup& g) {
      collector.AddGroup(rds::RDSGroupFromSoftware(g), 45000.0 + 0.01 * n++);
    });
    const char* name = path == RdsPath::IQ ? "I/Q" : "MPX";
    EXPECT_GT(r.blocksSent, 200) << name;
    EXPECT_LT(r.blockErrorRate(), 0.01) << name;
    EXPECT_EQ(r.blocksWrong, 0) << name;
    EXPECT_EQ(r.markers, 0) << name;
    EXPECT_EQ(collector.PI(), 0x5A42) << name;
    EXPECT_EQ(collector.PS(), "RDS TEST") << name;
    EXPECT_EQ(collector.RTA().substr(0, p.station.rt.size()), p.station.rt) << name;
  }
}

// Each group leaves the synchroniser with where its last bit was taken in
// the stream (the engine's count of the stereo decoder's input samples, one
// count on both inputs): the station's groups lie whole group lengths apart
// to a fraction of a bit, each inside the block that decoded it.
TEST(RdsDemod, GroupsCarryWhereTheyEndedInTheStream) {
  constexpr double kGroupSamples = 104.0 * TAudioDecoder::kMpxSampleRate / 1187.5;
  for (RdsPath path : {RdsPath::IQ, RdsPath::MPX}) {
    SCOPED_TRACE(path == RdsPath::IQ ? "I/Q" : "MPX");
    TAudioDecoder* engine = nullptr;
    int64_t blockStart = 0;
    size_t index = 0;
    std::vector<int64_t> positions, blockStarts;
    int outside = 0;
    dsptest::runRds(
        station(), path, 4.0, 0.5,
        [&](const TRDSGroup&) {
          const int64_t at = engine->RDSDecD().GroupPositions().at(index++);
          if (at < blockStart || at >= engine->MpxSamples()) ++outside;
          positions.push_back(at);
        },
        [&](TAudioDecoder& e, int) {
          engine = &e;
          blockStart = e.MpxSamples();
          blockStarts.push_back(blockStart);
          index = 0;
        });
    // 10 ms blocks of 1625 samples: exactly on the antenna input, on
    // average through the MPX input's resampler.
    ASSERT_EQ(blockStarts.size(), 400u);
    for (size_t p = 0; p < blockStarts.size(); ++p)
      ASSERT_NEAR(static_cast<double>(blockStarts[p]), 1625.0 * static_cast<double>(p), 3.0) << p;
    ASSERT_GE(positions.size(), 35u);
    EXPECT_EQ(outside, 0);
    for (size_t i = 1; i < positions.size(); ++i) {
      const double d = static_cast<double>(positions[i] - positions[i - 1]);
      const double groups = std::round(d / kGroupSamples);
      EXPECT_GE(groups, 1.0) << i;
      EXPECT_NEAR(d, groups * kGroupSamples, 30.0) << i;  // a bit is 137 samples
    }
  }
}

TEST(RdsDemod, CarrierLoopTracksASubcarrierTenHertzOff) {
  for (double offset : {10.0, -10.0}) {
    sim::SignalParams p = station(30.0, offset);
    sim::SignalGenerator gen(p);
    const auto r = dsptest::runRds(p, RdsPath::MPX, 5.0, 1.0);
    EXPECT_EQ(r.markers, 0) << offset;
    EXPECT_LT(r.blockErrorRate(), 0.01) << offset;
    EXPECT_EQ(r.blocksWrong, 0) << offset;
  }
}

TEST(RdsDemod, LoopFrequencySettlesOnTheOffset) {
  // The loop's frequency term ends at the offset (in radians per 12.5 kHz
  // sample), one sign for each direction; 20 Hz is beyond the loop's range
  // and holds it at the limit.
  const struct {
    double offsetHz;
    double expect;
  } cases[] = {{10.0, 2 * kPi * 10 / 12500}, {-10.0, -2 * kPi * 10 / 12500}, {20.0, 2 * kPi * 12 / 12500}};
  double sign = 0;
  for (const auto& c : cases) {
    sim::SignalParams p = station(30.0, c.offsetHz);
    sim::SignalGenerator gen(p);
    TAudioDecoder e;
    e.setProcessRDS(true);
    e.MPX_GainIN = 2.0f;
    feedStationPackets(e, gen, 300);
    const float f = e.rdsDemod().phaseLoop().m_RdsNcoFreq;
    if (sign == 0) sign = f > 0 ? 1 : -1;  // the direction depends on the mixer's convention
    EXPECT_NEAR(f, sign * c.expect, std::fabs(c.expect) * 0.1) << c.offsetHz;
  }
}

TEST(RdsDemod, CarrierLoopNarrowsOnceSettledAndWidensWhenTheSignalGoes) {
  // A station for 1.5 s: the loop acquires wide, settles and narrows. Then
  // the RDS goes off the air (the programme and pilot stay): the loop holds
  // no carrier any more and widens to acquire again.
  TAudioDecoder e;
  e.setProcessRDS(true);
  e.MPX_GainIN = 2.0f;
  sim::SignalParams p = station(25.0);
  sim::SignalGenerator on(p);
  feedStationPackets(e, on, 40);
  EXPECT_FALSE(e.rdsDemod().loopGear().narrow) << "still acquiring";
  feedStationPackets(e, on, 110);
  EXPECT_TRUE(e.rdsDemod().loopGear().narrow);
  p.mpx.rdsLevel = 0;
  sim::SignalGenerator off(p);
  feedStationPackets(e, off, 150);
  EXPECT_FALSE(e.rdsDemod().loopGear().narrow);
}

TEST(RdsDemod, EngineResetRestartsTheDemodulatorAndDecodingResumes) {
  sim::SignalParams p = station();
  int n = 0;
  int groupsAfterReset = 0;
  TAudioDecoder* seen = nullptr;
  bool wasReset = false;
  rds::TRDSDataCollector collector;
  dsptest::runRds(
      p, RdsPath::IQ, 3.0, 0.5,
      [&](const TRDSGroup& g) {
        if (wasReset) {
          ++groupsAfterReset;
          collector.AddGroup(rds::RDSGroupFromSoftware(g), 45000.0 + 0.01 * n++);
        }
      },
      [&](TAudioDecoder& e, int packet) {
        seen = &e;
        if (packet == 150) {
          // What the connection does on a retune.
          e.ResetBuffersMMA();
          e.RDSDecD().Reset();
          EXPECT_EQ(e.rdsDemod().phaseLoop().m_RdsNcoFreq, 0.0f);
          EXPECT_EQ(e.rdsDemod().nco().rds_carrier_nco_phase, 0.0f);
          EXPECT_FALSE(e.rdsDemod().loopGear().narrow);
          EXPECT_FALSE(e.RDSDecD().inSync());
          wasReset = true;
        }
      });
  ASSERT_NE(seen, nullptr);
  EXPECT_GE(groupsAfterReset, 12);
  EXPECT_EQ(collector.PI(), 0x5A42);
}

TEST(RdsDemod, NothingRunsWhileSwitchedOff) {
  {
    sim::SignalParams p = station();
    sim::SignalGenerator gen(p);
    TAudioDecoder e;
    feedStationPackets(e, gen, 50);
    EXPECT_EQ(e.GetBuffer(dbRDS_QIIR)->SamplesType, ndtByte);
    EXPECT_EQ(e.rdsDemod().bitsDecided(), 0);
  }
}

// Sensitivity table: block error rate against carrier SNR and against RDS
// injection, 60 s of synthesised I/Q each. Run by hand:
//   tests_dsp --gtest_also_run_disabled_tests --gtest_filter='*Sensitivity*'
TEST(RdsDemod, DISABLED_SensitivityTable) {
  const struct {
    double snrDb, injection;
  } cases[] = {{10, 0.04}, {15, 0.04}, {20, 0.04}, {25, 0.04}, {30, 0.04},
               {30, 0.02}, {30, 0.04}, {30, 0.06}, {15, 0.02}, {15, 0.06}};
  std::printf("carrier SNR dB | injection %% | blocks sent | good | corrected | wrong | BLER %%\n");
  for (const auto& c : cases) {
    sim::SignalParams p = station(c.snrDb);
    p.mpx.rdsLevel = c.injection;
    const auto r = dsptest::runRds(p, RdsPath::IQ, 60.0, 1.0);
    std::printf("%14.0f | %11.0f | %11lld | %4lld | %9lld | %5lld | %6.2f\n", c.snrDb, c.injection * 100,
                static_cast<long long>(r.blocksSent), static_cast<long long>(r.blocksGood),
                static_cast<long long>(r.blocksCorrected), static_cast<long long>(r.blocksWrong),
                100.0 * r.blockErrorRate());
    std::fflush(stdout);
    EXPECT_GT(r.blocksSent, 2500);
  }
}

}  // namespace
}  // namespace zk
