/*
 * Demodulates the generator's RDS signal twice: once from the MPX samples and once from the
 * antenna IQ samples through an FM discriminator. Each 26-bit block of every sent group is then
 * checked against its offset syndrome and its information word. The generator's sent-group log
 * gives each group's start bit, which places the block reads within the decoded bit stream.
 */
#include <gtest/gtest.h>

#include "sim/signal_generator.h"
#include "signal_checks.h"

namespace zk::sim {
namespace {

using namespace zk::sim::test;

// Sets a station with every group type enabled, a steady tone programme and 40 dB SNR, so the
// decoded bits should match without errors.
SignalParams stationSignal() {
  SignalParams p;
  p.station.pi = 0x1234;
  p.station.ps = "SYNDROME";
  p.station.rt = "Every block must carry the syndrome of its offset word";
  p.station.afKHz = {89100, 101700};
  p.station.ecc = 0xE1;
  p.station.rtPlus.enabled = true;
  p.station.tmc.enabled = true;
  p.programme.kind = ProgrammeParams::Kind::Tone;
  p.programme.level = 0.5;
  p.rf.snrDb = 40.0;
  return p;
}

// Differentially decoded data bits from per-bit half-bit differences.
std::vector<int> decodeBits(const std::vector<double>& halfDiff) {
  std::vector<int> bits(halfDiff.size(), 0);
  // Differential coding makes a data bit 1 where the sign of the half-bit difference changes from
  // the previous bit; bit 0 has no predecessor and stays 0.
  for (size_t k = 1; k < halfDiff.size(); ++k) bits[k] = (halfDiff[k] > 0) != (halfDiff[k - 1] > 0);
  return bits;
}

// Kept apart from the encoder, so the check does not rely on the code under test.
uint16_t syndromeOf(RdsOffset o) {
  switch (o) {
    case RdsOffset::A: return 0x3D8;
    case RdsOffset::B: return 0x3D4;
    case RdsOffset::C: return 0x25C;
    case RdsOffset::Cprime: return 0x3CC;
    case RdsOffset::D: return 0x258;
  }
  return 0;
}

// Checks every block of every group sent after the first (whose first bit
// has no differential reference) against the demodulated bits.
void checkBlocks(const std::vector<int>& bits, const std::vector<SentRdsGroup>& sent, size_t minGroups) {
  ASSERT_GE(sent.size(), minGroups);
  size_t checked = 0;
  for (size_t g = 1; g < sent.size(); ++g) {
    for (int b = 0; b < 4; ++b) {
      // Blocks follow each other in 26-bit steps from the group's start bit. Bits shift in first
      // to last, so the first received bit ends as bit 25.
      const int64_t start = sent[g].startBit + 26 * b;
      ASSERT_LE(static_cast<size_t>(start + 26), bits.size());
      uint32_t block = 0;
      for (int i = 0; i < 26; ++i) block = (block << 1) | static_cast<uint32_t>(bits[static_cast<size_t>(start + i)]);
      EXPECT_EQ(rdsSyndrome(block), syndromeOf(sent[g].group.offsets[static_cast<size_t>(b)]))
          << "group " << g << " block " << b;
      EXPECT_EQ(block >> 10, sent[g].group.blocks[static_cast<size_t>(b)]) << "group " << g << " block " << b;
      ++checked;
    }
  }
  // All four blocks of every group except the first must have been read.
  EXPECT_EQ(checked, 4 * (sent.size() - 1));
}

TEST(RdsSignal, EveryBlockInTheMpxInputHasItsOffsetSyndrome) {
  SignalParams p = stationSignal();
  SignalGenerator gen(p);
  // 2 s at 1187.5 bits/s is about 2375 bits, or 22.8 groups, hence at least 22 groups below.
  const size_t packets = 200;  // 2 s
  std::vector<int32_t> raw(kMpxSamplesPerPacket * packets);
  for (size_t k = 0; k < packets; ++k) gen.nextMPX(raw.data() + k * kMpxSamplesPerPacket);
  std::vector<double> mpx(raw.size());
  // Dividing by mpxInt32PerUnit undoes the int32 scaling.
  for (size_t n = 0; n < raw.size(); ++n) mpx[n] = raw[n] / p.mpxInt32PerUnit;
  const auto bits = decodeBits(rdsHalfBitDifference(mpx, kMpxSampleRate, false));
  checkBlocks(bits, gen.takeSentGroupsMPX(), 22);
  EXPECT_TRUE(gen.takeSentGroupsMPX().empty()) << "each group is handed out once";
}

TEST(RdsSignal, EveryBlockInTheAntennaInputHasItsOffsetSyndrome) {
  SignalParams p = stationSignal();
  p.rf.carrierOffsetHz = 0.0;
  SignalGenerator gen(p);
  // 1 s holds about 11.4 groups, hence at least 11.
  const size_t packets = 100;  // 1 s
  std::vector<int16_t> i(kIqSamplesPerPacket * packets), q(i.size());
  for (size_t k = 0; k < packets; ++k) gen.nextIQ(i.data() + k * kIqSamplesPerPacket, q.data() + k * kIqSamplesPerPacket);
  // Phase-difference discriminator: the frequency of sample n shows in the
  // step from n to n + 1.
  std::vector<double> mpx(i.size() - 1);
  for (size_t n = 0; n + 1 < i.size(); ++n) {
    const std::complex<double> a(i[n], q[n]), b(i[n + 1], q[n + 1]);
    // The arg of b times conj(a) is the phase step in radians. Multiplied by the sample rate over
    // 2 pi it gives Hz, and dividing by 75 kHz gives deviation units.
    mpx[n] = std::arg(b * std::conj(a)) * kIqSampleRate / (2 * kPi * 75000.0);
  }
  const auto bits = decodeBits(rdsHalfBitDifference(mpx, kIqSampleRate, false));
  checkBlocks(bits, gen.takeSentGroupsIQ(), 11);
}

}  // namespace
}  // namespace zk::sim
