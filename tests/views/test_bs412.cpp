// Outside reference (ITU-R BS.412, MPX power): the power of a sine of 19 kHz
// peak deviation over 60 s is 0 dBr; twice the amplitude is +6.02 dBr. A
// simulated station sends a mono 1 kHz tone (no pilot, no RDS); the graphs
// tab's store shows meter 105 after 70 s of virtual time. A second listener
// of the loudness statistics checks meters 122-124 against the headers.
// Both run on the MPX input: through the antenna input (the FM demodulator
// in the loop) the 19 kHz case gives the same 0.0 dBr but takes twice the
// time, too long for every run.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/station_table.h"
#include "support/qt_app.h"
#include "tab_host.h"
#include "views/tabs/graphs/tab_graphs.h"

namespace zk::test {
namespace {

struct Bs412Case {
  double peakKHz;
  THostInput input;
  double dbr;
};

class SignalStoreBs412 : public ::testing::TestWithParam<Bs412Case> {};

TEST_P(SignalStoreBs412, MpxPowerOfAMonoToneAndLoudnessAsTheHeadersSay) {
  qtApp();
  const Bs412Case c = GetParam();
  sim::SignalParams st;
  st.station.frequencyKHz = 98500;
  st.station.levelDbuV = 60.0;
  st.station.stereo = false;
  st.programme.kind = sim::ProgrammeParams::Kind::Tone;
  st.programme.freq1 = 1000.0;
  st.programme.preemphasis = sim::Preemphasis::None;
  st.mpx.pilotLevel = 0.0;
  st.mpx.rdsLevel = 0.0;
  st.mpx.programmeShare = 1.0;
  st.programme.level = c.peakKHz / 75.0;  // mono: the MPX is the programme itself
  THostChainOptions o;
  o.Shell.FreqKHz = 98500;
  o.Shell.Input = c.input;
  o.Device.stations = std::make_shared<sim::StationTable>(std::vector<sim::SignalParams>{st});
  TabHost host(o);
  auto graphs = ui::makeFormPtr<views::TtbGraphs>(&host, &host, host.clock());
  host.Host(app::tbGraphs, graphs.get());
  TDataBuffer lastLoud{};
  int loudHeaders = 0;
  TDestBufferSet loud;
  loud.set(dbLoudness);
  host.Chain().AddView(77, TDestBufferSet(), loud, [&](const TConnAMessage& m) {
    if (m.SubID != kCustomDSPStatBuffers) return;
    readPostedStream(m.Data(), m.DataSize(), false, [&](const TDataBuffer& b) {
      if (b.Dest == dbLoudness) {
        lastLoud = b;
        ++loudHeaders;
      }
    });
  });
  host.Start();
  host.RunFor(70000);
  ASSERT_TRUE(host.GetDataSettled());
  TAvgPeak* p = host.FindAP(105);
  ASSERT_FALSE(std::isnan(p->Value())) << "no MPX power after 70 s";
  EXPECT_NEAR(p->Value(), c.dbr, 0.1);
  EXPECT_GT(p->LastEntry, p->FirstEntry);
  // No pilot: the receiver plays mono.
  EXPECT_EQ(host.GetStereo(), 0);
  EXPECT_TRUE(host.Chain().Conn().Config().PlayMono);

  ASSERT_GT(loudHeaders, 0);
  EXPECT_EQ(host.FindAP(122)->Value(), lastLoud.FAvgValue);
  EXPECT_EQ(host.FindAP(123)->PeakMin(), lastLoud.FPeakMin);
  EXPECT_EQ(host.FindAP(124)->PeakMax(), lastLoud.FPeakMax);
  host.Stop();
}

INSTANTIATE_TEST_SUITE_P(Tone, SignalStoreBs412,
                         ::testing::Values(Bs412Case{19.0, THostInput::Mpx, 0.0},
                                           Bs412Case{38.0, THostInput::Mpx, 6.0206}),
                         [](const auto& info) {
                           return std::string(info.param.input == THostInput::Mpx ? "Mpx" : "Antenna") +
                                  std::to_string(int(info.param.peakKHz)) + "kHz";
                         });

}  // namespace
}  // namespace zk::test
