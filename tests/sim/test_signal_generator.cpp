/*
 * Checks that SignalGenerator's MPX and IQ outputs do not depend on how the caller splits the
 * sample stream, and that another seed changes the noise. It also covers the MPX integer scale and
 * the radio-text A/B flip, rejection of bad parameters at construction, and the cap on the RDS
 * symbol stream's log of uncollected groups. Each equality test builds two generators from equal
 * parameters and seed and compares their outputs sample by sample.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sim/signal_generator.h"

namespace zk::sim {
namespace {

// Turns on every part that keeps state (noise programme, RT+, carrier offset and echo), so any
// state lost at a call boundary shows up as a sample mismatch.
SignalParams busySignal(uint64_t seed) {
  SignalParams p;
  p.seed = seed;
  p.station.rt = "Continuity across packets";
  p.station.rtPlus.enabled = true;
  p.programme.kind = ProgrammeParams::Kind::Noise;
  p.programme.level = 0.4;
  p.programme.noiseTones = 12;  // enough to exercise every oscillator path, cheap under sanitizers
  p.rf.snrDb = 25.0;
  p.rf.carrierOffsetHz = 1234.5;
  p.rf.echo = true;
  p.rf.echoDelayUs = 7.0;
  return p;
}

// Only start bits and blocks are compared, not offsets.
bool sameGroups(const std::vector<SentRdsGroup>& a, const std::vector<SentRdsGroup>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (a[k].startBit != b[k].startBit || a[k].group.blocks != b[k].group.blocks) return false;
  return true;
}

TEST(SignalGenerator, TenSecondsInOneGoEqualTenMillisecondPackets) {
  const size_t packets = 1000;
  {
    // MPX input: one call of 10 s against 1000 packets.
    SignalGenerator whole(busySignal(3)), parts(busySignal(3));
    std::vector<int32_t> a(kMpxSamplesPerPacket * packets), b(a.size());
    whole.generateMPX(a.data(), a.size());
    for (size_t k = 0; k < packets; ++k) parts.nextMPX(b.data() + k * kMpxSamplesPerPacket);
    EXPECT_TRUE(a == b);
    const auto ga = whole.takeSentGroupsMPX();
    // 10 s holds about 10 x 1187.5 / 104, or roughly 114 groups.
    EXPECT_GT(ga.size(), 110u);
    EXPECT_TRUE(sameGroups(ga, parts.takeSentGroupsMPX()));
  }
  {
    // Antenna input: the multiplex and the modulator each run over the whole
    // span in one call, against packets from the generator. 3 s keep the
    // suite quick; the 650 kHz path has no state the MPX input lacks beyond
    // the modulator's phase, echo line and noise generator.
    const size_t iqPackets = 300;
    const SignalParams p = busySignal(3);
    const size_t n = kIqSamplesPerPacket * iqPackets;
    // Builds the IQ chain by hand: an MpxGenerator at the IQ rate feeds an FmModulator with the
    // same seed. Equality below shows that nextIQ produces exactly this chain.
    MpxGenerator mpx(p.station, p.programme, p.mpx, kIqSampleRate, p.seed);
    FmModulator fm(p.rf, kIqSampleRate, p.seed);
    std::vector<double> x(n);
    mpx.generate(x.data(), n);
    std::vector<int16_t> ia(n), qa(n), ib(n), qb(n);
    fm.modulate(x.data(), n, ia.data(), qa.data());
    // Freeing the multiplex buffer before the packet run keeps only the IQ buffers alive.
    x.clear();
    x.shrink_to_fit();
    SignalGenerator parts(p);
    for (size_t k = 0; k < iqPackets; ++k)
      parts.nextIQ(ib.data() + k * kIqSamplesPerPacket, qb.data() + k * kIqSamplesPerPacket);
    EXPECT_TRUE(ia == ib);
    EXPECT_TRUE(qa == qb);
    EXPECT_TRUE(sameGroups(mpx.takeSentGroups(), parts.takeSentGroupsIQ()));
  }
}

TEST(SignalGenerator, IrregularBlocksAndSeeds) {
  // Odd block sizes cut across the internal packet and resync boundaries.
  const size_t sizes[] = {1, 4095, 4097, 6499, 6501, 12345, 3};
  // The sizes sum to 34541 samples.
  size_t total = 0;
  for (size_t s : sizes) total += s;
  SignalGenerator whole(busySignal(11)), parts(busySignal(11)), other(busySignal(12));
  std::vector<int16_t> ia(total), qa(total), ib(total), qb(total), ic(total), qc(total);
  whole.generateIQ(ia.data(), qa.data(), total);
  other.generateIQ(ic.data(), qc.data(), total);
  std::vector<int32_t> ma(total), mb(total);
  whole.generateMPX(ma.data(), total);
  size_t at = 0;
  // parts alternates IQ and MPX calls while whole runs each path in a single call, so equality
  // also shows that the two outputs keep separate state.
  for (size_t s : sizes) {
    parts.generateIQ(ib.data() + at, qb.data() + at, s);
    parts.generateMPX(mb.data() + at, s);
    at += s;
  }
  EXPECT_TRUE(ia == ib && qa == qb);
  EXPECT_TRUE(ma == mb);
  EXPECT_FALSE(ia == ic) << "another seed gives other noise";
}

TEST(SignalGenerator, MpxInputScaleAndRadioTextChange) {
  SignalParams p;
  p.programme.kind = ProgrammeParams::Kind::Silence;
  p.mpx.rdsLevel = 0.0;
  p.mpxInt32PerUnit = 1e9;
  SignalGenerator gen(p);
  std::vector<int32_t> x(kMpxSamplesPerPacket);
  // With silence and the RDS level at zero only the pilot remains, and the tolerance of 1 allows
  // for rounding to int32.
  gen.nextMPX(x.data());
  // Pilot only: 0.09 x sin(2 pi 19000 n / 192000), scaled to int32.
  for (size_t n = 0; n < x.size(); ++n)
    ASSERT_NEAR(x[n], 0.09e9 * std::sin(2 * 3.14159265358979 * 19000.0 * double(n) / 192000.0), 1.0);

  SignalParams r;
  r.station.rt = "FIRST";
  SignalGenerator rt(r);
  std::vector<int32_t> m(kMpxSamplesPerPacket);
  // -1 means no 2A group was seen, which the ASSERT_GE checks below reject. Each variable keeps
  // the flag of the last 2A group in its window.
  int abBefore = -1, abAfter = -1;
  // 100 packets give 1 s before the text change, and 300 packets after it give time for a new 2A
  // to go out.
  for (int k = 0; k < 100; ++k) rt.nextMPX(m.data());
  for (const auto& g : rt.takeSentGroupsMPX())
    if (g.group.groupCode() == rdsGroupCode(2)) abBefore = (g.group.blocks[1] >> 4) & 1;
  rt.setRadioText("SECOND");
  for (int k = 0; k < 300; ++k) rt.nextMPX(m.data());
  for (const auto& g : rt.takeSentGroupsMPX())
    if (g.group.groupCode() == rdsGroupCode(2)) abAfter = (g.group.blocks[1] >> 4) & 1;
  ASSERT_GE(abBefore, 0);
  ASSERT_GE(abAfter, 0);
  EXPECT_NE(abBefore, abAfter);
}

TEST(SignalGenerator, BadParametersFailAtConstruction) {
  // Each lambda changes one field of a default SignalParams, and the constructor must throw
  // invalid_argument for each.
  const std::pair<const char*, void (*)(SignalParams&)> cases[] = {
      {"tone above Nyquist", [](SignalParams& p) { p.programme.freq1 = 400000.0; }},
      {"NaN SNR", [](SignalParams& p) { p.rf.snrDb = std::nan(""); }},
      {"-inf SNR", [](SignalParams& p) { p.rf.snrDb = -std::numeric_limits<double>::infinity(); }},
      {"inf amplitude", [](SignalParams& p) { p.rf.carrierAmplitude = std::numeric_limits<double>::infinity(); }},
      {"NaN level", [](SignalParams& p) { p.programme.level = std::nan(""); }},
      {"NaN pilot", [](SignalParams& p) { p.mpx.pilotLevel = std::nan(""); }},
      {"zero MPX scale", [](SignalParams& p) { p.mpxInt32PerUnit = 0.0; }},
      {"empty noise", [](SignalParams& p) {
         p.programme.kind = ProgrammeParams::Kind::Noise;
         p.programme.noiseTones = 0;
       }},
  };
  for (const auto& [what, mutate] : cases) {
    SignalParams p;
    mutate(p);
    EXPECT_THROW(SignalGenerator{p}, std::invalid_argument) << what;
  }
}

TEST(SignalGenerator, UncollectedGroupsDoNotAccumulate) {
  // Reads one symbol per bit and discards what lies behind, but never takes groups, over 1500
  // groups.
  RdsSymbolStream stream{RdsGroupEncoder(StationParams{})};
  const int64_t groups = 1500;
  for (int64_t k = 0; k < groups * 104; ++k) {
    ASSERT_NE(stream.symbol(k), 0);
    stream.discardBefore(k);
  }
  const auto sent = stream.takeGroupsCompleteBy(groups * 104);
  // The pending log is capped at kMaxPendingGroups and keeps the newest entries. The last starts
  // at 1499 x 104 bits, and the first starts kMaxPendingGroups groups earlier.
  ASSERT_EQ(sent.size(), RdsSymbolStream::kMaxPendingGroups);
  // The newest are kept, in order.
  EXPECT_EQ(sent.back().startBit, (groups - 1) * 104);
  EXPECT_EQ(sent.front().startBit, (groups - int64_t(RdsSymbolStream::kMaxPendingGroups)) * 104);
}

}  // namespace
}  // namespace zk::sim
