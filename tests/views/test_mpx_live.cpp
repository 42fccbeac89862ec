// The MPX and stereo quality tabs live over the receiver chain in virtual
// time: a mono tone of known peak deviation gives a distribution that falls
// where the generator says, the power page counts down and then shows its
// trace and averages, the stereo image of a left-only programme lies on the
// X axis while two tones fill a cloud, the debug rows show the tabs'
// counts, and the printed pages are read back by an outside PDF reader.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "data/signal/debug_signals.h"
#include "data/signal/deviation.h"
#include "sim/station_table.h"
#include "support/qt_app.h"
#include "support/shell_run.h"
#include "support/snapshot.h"
#include "tab_host.h"
#include "ui/chart/chart_routines.h"
#include "ui/chart/chart_widget.h"
#include "views/tabs/mpx/tab_mpx.h"
#include "views/tabs/stereo/tab_stereo_quality.h"

namespace zk::test {
namespace mpx_live_tests {

std::string rowOf(const TDebugRows& rows, const std::string& name) {
  for (const auto& r : rows)
    if (r.first == name) return r.second;
  return "<none>";
}

// The percentages of a threshold line: every "<sign><X>kHz = <Y>%" in it.
std::vector<std::pair<double, double>> thresholdsOf(const QString& line) {
  std::vector<std::pair<double, double>> out;
  static const QRegularExpression re(R"(([-+\x{B1}])(\d+\.\d+)kHz = (\d+\.\d+)%)");
  for (auto it = re.globalMatch(line); it.hasNext();) {
    const auto m = it.next();
    out.emplace_back((m.captured(1) == "-" ? -1 : 1) * m.captured(2).toDouble(), m.captured(3).toDouble());
  }
  return out;
}

TEST(MPXTabLive, MonoToneDistributionPowerPageDebugRowsAndPrint) {
  qtApp();
  constexpr double kPeakKHz = 44.5;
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
  st.programme.level = kPeakKHz / 75.0;  // mono: the MPX is the programme, 1.0 = 75 kHz
  THostChainOptions o;
  o.Shell.FreqKHz = 98500;
  o.Shell.Input = THostInput::Mpx;
  o.Device.stations = std::make_shared<sim::StationTable>(std::vector<sim::SignalParams>{st});
  TabHost host(o);
  host.resize(1000, 600);
  auto mpx = ui::makeFormPtr<views::TtbMPX>(&host, &host, host.clock());
  auto sq = ui::makeFormPtr<views::TtbStereoQuality>(&host, &host, host.clock());
  mpx->setGeometry(0, 0, 1000, 600);
  sq->setGeometry(0, 0, 1000, 600);
  host.Host(app::tbMPX, mpx.get());
  host.Host(app::tbStereoQuality, sq.get());
  // Shown as in the program, on the power page: a chart that was never laid
  // out draws nothing.
  host.show();
  sq->hide();
  mpx->ShowSubPage("tabPower");
  host.Start();
  host.RunFor(20000);
  ASSERT_TRUE(host.GetDataSettled());
  mpx->UpdateMPXPowerSignal(true);
  const QStringList early = mpx->BuildPowerInfoLines();
  ASSERT_FALSE(early.isEmpty());
  EXPECT_TRUE(early[0].startsWith("Reliable MPX measurement after ")) << early.join("|").toStdString();

  // The power is valid a minute after the first MPX block; ten seconds more.
  host.RunFor(60000);
  // The total distribution: every peak near 60 kHz, so the exceedance curve
  // drops from 100 % to 0 within a kHz of it.
  const TDeviation& d = mpx->Dist(mpx->Sig());
  ASSERT_GT(d.TotalCount(), 1000);
  double lastFull = 0, firstEmpty = 1e9;
  for (int i = 0; i < d.DevCount(); ++i) {
    const TDevPart* p = d.GetDev(i);
    if (p->Overshoot >= 100.0) lastFull = std::max(lastFull, p->ValueUnmodified);
    if (p->Overshoot <= 0.0) firstEmpty = std::min(firstEmpty, p->ValueUnmodified);
  }
  EXPECT_NEAR(lastFull, kPeakKHz, 1.0);
  EXPECT_NEAR(firstEmpty, kPeakKHz, 1.0);
  mpx->UpdateDeviationView(true);
  EXPECT_EQ(ui::GetSeriesByTag(*mpx->DevChart(), views::kSigId, false)->count(), size_t(d.DevCount()));
  saveSnapshot(*mpx, "views", "mpx_live_total");

  // Pos / Neg: the tone swings ±44.5 kHz, so beyond each threshold (75 and
  // 80 kHz) both sides read 0 %, and the negative marker at -75 kHz too.
  mpx->ShowSubPage("tabDev");
  mpx->findChild<QRadioButton*>("rbPosNegMPXDev")->click();
  ASSERT_EQ(mpx->Represent(), views::mrPosNeg);
  const QStringList lines = mpx->BuildDevInfoLines();
  const QString joined = lines.join("|");
  const auto it = std::find_if(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith("Neg: "); });
  ASSERT_NE(it, lines.end()) << joined.toStdString();
  const auto th = thresholdsOf(*it);
  ASSERT_EQ(th.size(), 4u) << it->toStdString();  // -75, -80, +75, +80
  for (const auto& [x, y] : th) {
    EXPECT_GE(std::abs(x), 75.0) << it->toStdString();
    EXPECT_EQ(y, 0.0) << it->toStdString();
  }
  EXPECT_TRUE(joined.contains("Marker Neg: X=-75.00kHz, Y=0.0000%")) << joined.toStdString();
  EXPECT_TRUE(joined.contains("Marker Pos: X=75.00kHz, Y=0.0000%")) << joined.toStdString();
  mpx->DevChart()->replotNow();
  QCoreApplication::processEvents();  // the chart takes the room its info lines asked for
  mpx->DevChart()->replotNow();
  saveSnapshot(*mpx, "views", "mpx_live_posneg");
  mpx->findChild<QRadioButton*>("rbTotalMPXDev")->click();
  mpx->ShowSubPage("tabPower");

  // Power: valid after a minute, the trace and the averages.
  mpx->UpdateMPXPowerSignal(true);
  // The store adds a power value as the engine reports one: the trace shows them.
  ASSERT_NE(host.FindSig(105), nullptr);
  const size_t stored = size_t(host.FindSig(105)->History().GetSamplesCount(TSignalType::stRAW));
  ASSERT_GE(stored, 1u);
  EXPECT_EQ(ui::GetSeriesByTag(*mpx->PowerChart(), views::kPowerTag, false)->count(), stored);
  const QString late = mpx->BuildPowerInfoLines().join("|");
  EXPECT_TRUE(late.contains("Measure Duration:")) << late.toStdString();
  EXPECT_TRUE(late.contains("Instantaneous:")) << late.toStdString();

  // The debug panel's rows are the tabs' own counts.
  const TDebugRows rows = host.Core().DebugSignals().Rows();
  EXPECT_EQ(rowOf(rows, "MPX_.DEV.SAMPLES"), std::to_string(d.DevCount()));
  const int raw = mpx->Sig().History().GetSamplesCount(TSignalType::stRAW);
  EXPECT_NE(rowOf(rows, "MPX_.SAMPLES").find("Raw=" + std::to_string(raw) + ","), std::string::npos)
      << rowOf(rows, "MPX_.SAMPLES");
  EXPECT_EQ(rowOf(rows, "MPX_N.DEV.SAMPLES"), std::to_string(mpx->Dist(mpx->SigN()).DevCount()));
  EXPECT_EQ(rowOf(rows, "TAB.STEREOQ"), views::StereoStatText(sq->GetStat()));

  const std::string file = (snapshotDir("views") / "mpx_print.pdf").string();
  host.pdfFile = QString::fromStdString(file);
  mpx->findChild<QPushButton*>("btnPrintMPX")->click();
  EXPECT_TRUE(host.printed);
  EXPECT_TRUE(host.printErrors.isEmpty()) << host.printErrors.join('\n').toStdString();
  host.Stop();
  if (!haveTool("pdftotext")) GTEST_SKIP() << "poppler-utils not installed";
  const std::string text = run("pdftotext -layout '" + file + "' - 2>&1");
  for (const char* want : {"MPX Deviation", "MPX Power", "Stereo Quality"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  EXPECT_NE(text.find("\xC2\xB1"), std::string::npos) << text;  // a threshold "±…"
}

struct StereoCase {
  sim::ProgrammeParams::Kind kind;
  const char* name;
};
class StereoQualityLive : public ::testing::TestWithParam<StereoCase> {};

TEST_P(StereoQualityLive, TheImageFollowsTheProgramme) {
  qtApp();
  sim::SignalParams st;
  st.station.frequencyKHz = 98500;
  st.station.levelDbuV = 60.0;
  st.station.stereo = true;
  st.programme.kind = GetParam().kind;
  st.programme.level = 0.6;
  st.mpx.rdsLevel = 0.0;
  THostChainOptions o;
  o.Shell.FreqKHz = 98500;
  o.Device.stations = std::make_shared<sim::StationTable>(std::vector<sim::SignalParams>{st});
  TabHost host(o);
  host.resize(900, 600);
  auto sq = ui::makeFormPtr<views::TtbStereoQuality>(&host, &host, host.clock());
  sq->setGeometry(0, 0, 900, 600);
  host.Host(app::tbStereoQuality, sq.get());
  host.Start();
  host.RunFor(6000);
  ASSERT_TRUE(host.GetDataSettled());
  host.RunFor(1000);
  ASSERT_FALSE(sq->Points().empty());
  sq->UpdateSignal(true);
  const TMinMaxRect& mm = sq->MM();
  const double width = mm.MaxX - mm.MinX, height = mm.MaxY - mm.MinY;
  ASSERT_GT(sq->Hull().size(), 3u);
  if (GetParam().kind == sim::ProgrammeParams::Kind::LeftOnly) {
    EXPECT_GT(width, 20.0);
    EXPECT_LT(height, 0.05 * width) << "the right channel should stay near 0";
  } else {
    EXPECT_GT(height, 0.5 * width);
    EXPECT_GT(sq->GetStat()[1], 100);  // many pixels filled
  }
  saveSnapshot(*sq, "views", std::string("stereo_live_") + GetParam().name);
  host.Stop();
}

INSTANTIATE_TEST_SUITE_P(Programmes, StereoQualityLive,
                         ::testing::Values(StereoCase{sim::ProgrammeParams::Kind::LeftOnly, "LeftOnly"},
                                           StereoCase{sim::ProgrammeParams::Kind::TwoTones, "TwoTones"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace mpx_live_tests
}  // namespace zk::test
