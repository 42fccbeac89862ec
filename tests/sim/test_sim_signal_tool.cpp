/*
 * Runs the tool at ZK_SIM_SIGNAL_TOOL through the shell. Its MPX WAV and raw IQ files must match,
 * sample for sample, a SignalGenerator built from the same station, programme, SNR and seed. Bad
 * arguments must give a non-zero exit status.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/endian.h"
#include "core/files.h"
#include "sim/signal_generator.h"

namespace zk::sim {
namespace {

// Returns the status from std::system with stderr discarded; 0 means the tool exited successfully.
int runTool(const std::string& args) {
  const std::string cmd = std::string(ZK_SIM_SIGNAL_TOOL) + " " + args + " 2>/dev/null";
  return std::system(cmd.c_str());
}

TEST(SimSignalTool, WritesTheGeneratorsSamplesForTheGivenStation) {
  const auto dir = std::filesystem::path(ZK_BINARY_DIR) / "test_tmp" / "sim";
  std::filesystem::create_directories(dir);
  const std::string mpx = (dir / "tool_mpx.wav").string(), iq = (dir / "tool_iq.raw").string();
  ASSERT_EQ(runTool("--out " + mpx +
                    " --form mpx-int32 --seconds 0.5 --pi C0DE --ps TOOLTEST --rt 'Tool text' "
                    "--programme left --snr 20 --seed 9"),
            0);
  ASSERT_EQ(runTool("--out " + iq + " --form iq --raw --seconds 0.2 --pi C0DE --programme two --snr 20 --seed 9"), 0);

  SignalParams p;
  p.station.pi = 0xC0DE;
  p.station.ps = "TOOLTEST";
  p.station.rt = "Tool text";
  p.programme.kind = ProgrammeParams::Kind::LeftOnly;
  p.rf.snrDb = 20.0;
  p.seed = 9;
  SignalGenerator gen(p);
  std::vector<int32_t> expect(kMpxSampleRate / 2);
  gen.generateMPX(expect.data(), expect.size());
  const auto b = ReadWholeFile(mpx, 64u << 20);
  // The WAV is a 44-byte header followed by one little-endian int32 per sample, 0.5 s at the MPX
  // rate.
  ASSERT_EQ(b.size(), 44 + expect.size() * 4);
  for (size_t n = 0; n < expect.size(); ++n) ASSERT_EQ(readLE<int32_t>(&b[44 + 4 * n]), expect[n]) << n;
  // The PI is on air: the first sent group starts with it.
  const auto groups = gen.takeSentGroupsMPX();
  ASSERT_FALSE(groups.empty());
  EXPECT_EQ(groups[0].group.blocks[0], 0xC0DE);

  p.programme.kind = ProgrammeParams::Kind::TwoTones;
  // The IQ run gave no --ps or --rt, so the expected station uses the default PS and no text.
  p.station.ps = SignalParams{}.station.ps;
  p.station.rt.clear();
  SignalGenerator gi(p);
  std::vector<int16_t> i(kIqSamplesPerPacket), q(kIqSamplesPerPacket);
  const auto r = ReadWholeFile(iq, 64u << 20);
  ASSERT_EQ(r.size(), 20 * kIqSamplesPerPacket * 4);
  for (size_t k = 0; k < 20; ++k) {
    gi.nextIQ(i.data(), q.data());
    const uint8_t* pk = &r[k * kIqSamplesPerPacket * 4];
    for (size_t n = 0; n < kIqSamplesPerPacket; ++n) {
      ASSERT_EQ(readLE<int16_t>(pk + 2 * n), i[n]);
      ASSERT_EQ(readLE<int16_t>(pk + 2 * (kIqSamplesPerPacket + n)), q[n]);
    }
  }
}

TEST(SimSignalTool, RejectsBadArguments) {
  // Each argument set has one bad part: an unknown form, a non-hex PI, a negative duration, an
  // unknown programme, or an unknown option.
  for (const char* args : {"--form nonsense --out /dev/null", "--out /dev/null --pi XYZ",
                           "--out /dev/null --seconds -1", "--out /dev/null --programme jazz", "--bogus"})
    EXPECT_NE(runTool(args), 0) << args;
}

}  // namespace
}  // namespace zk::sim
