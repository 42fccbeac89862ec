// The graphs tab live over the receiver chain: a minute of six signals, the
// frozen view, and the printed page read back by an outside PDF reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

#include "core/datetime.h"
#include "support/band_without_rds.h"
#include "support/qt_app.h"
#include "support/record_then_replay.h"
#include "support/shell_run.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"
#include "tab_host.h"
#include "ui/chart/chart_routines.h"
#include "ui/chart/chart_widget.h"
#include "views/tabs/graphs/tab_graphs.h"

namespace zk::test {
namespace {

TEST(GraphsTabLive, AMinuteOfSixSignalsFrozenAndPrinted) {
  qtApp();
  THostChainOptions o;
  o.Device.stations = BandWithoutRds();
  TabHost host(o);
  // Six signals checked, the others not.
  const std::set<int> shown = {100, 104, 106, 109, 110, 113};
  for (TVisualValueB& d : host.Definitions()) d.SigVisible = shown.count(d.ID) ? 1 : 0;
  host.Core()._AppVisConfig.GR_X_SPAN = 6;
  host.resize(1000, 520);
  auto graphs = ui::makeFormPtr<views::TtbGraphs>(&host, &host, host.clock());
  graphs->setGeometry(0, 0, 1000, 520);
  host.Host(app::tbGraphs, graphs.get());
  host.Start();
  for (int64_t t = 0; t < 5000 && !host.GetAppReady(); t += 50) host.RunFor(50);
  ASSERT_TRUE(host.GetAppReady());
  host.RunFor(63000);
  ASSERT_TRUE(host.GetDataSettled());
  graphs->RefreshGraphs(true);
  for (int id : shown) {
    ui::ChartSeries* s = ui::GetSeriesByTag(*graphs->Chart(), id, false);
    ASSERT_NE(s, nullptr) << id;
    EXPECT_TRUE(s->active()) << id;
    EXPECT_GT(s->count(), 50u) << id;
    // Only the last minute is handed to the chart.
    EXPECT_GE(s->xs().front(), graphs->MM().MaxX - 61.0 / 86400.0) << id;
  }
  EXPECT_FALSE(ui::GetSeriesByTag(*graphs->Chart(), 105, false)->active());  // unchecked
  EXPECT_FALSE(ui::GetSeriesByTag(*graphs->Chart(), 114, false)->active());  // not in the list
  EXPECT_NEAR((graphs->MM().MaxX - graphs->MM().MinX) * 86400.0, 60.0, 1.0);
  graphs->Chart()->replotNow();
  EXPECT_FALSE(graphs->Chart()->bottomAxis().tickLabels().isEmpty());
  for (const QString& l : graphs->Chart()->bottomAxis().tickLabels())
    EXPECT_TRUE(l.isEmpty() || QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(l).hasMatch())
        << l.toStdString();
  saveSnapshot(*graphs, "views", "graphs_live");

  graphs->findChild<QPushButton*>("btnFreeze")->click();
  const size_t drawn = ui::GetSeriesByTag(*graphs->Chart(), 104, false)->count();
  // The mark blinks on the clock: on, off and on again within 1.5 s.
  std::vector<bool> marks;
  for (int i = 0; i < 15; ++i) {
    host.RunFor(100);
    graphs->RefreshGraphs(true);  // hidden here: its own redraws come only every 5 s
    if (marks.empty() || marks.back() != graphs->FreezeMarkShown())
      marks.push_back(graphs->FreezeMarkShown());
  }
  EXPECT_GE(marks.size(), 3u);
  for (int i = 0; i < 10 && !graphs->FreezeMarkShown(); ++i) {
    host.RunFor(100);
    graphs->RefreshGraphs(true);
  }
  EXPECT_TRUE(graphs->FreezeMarkShown());
  EXPECT_EQ(ui::GetSeriesByTag(*graphs->Chart(), 104, false)->count(), drawn);
  saveSnapshot(*graphs, "views", "graphs_frozen");
  graphs->findChild<QPushButton*>("btnFreeze")->click();

  // Printing: the print button asks the main window, whose print command
  // collects the tab's page into the preview dialog and prints it to a PDF.
  const std::string file = (snapshotDir("views") / "graphs_print.pdf").string();
  host.pdfFile = QString::fromStdString(file);
  graphs->findChild<QPushButton*>("btnPrint")->click();
  EXPECT_EQ(host.prints, 1);
  EXPECT_TRUE(host.printed);
  EXPECT_TRUE(host.printErrors.isEmpty()) << host.printErrors.join('\n').toStdString();
  ASSERT_EQ(host.GetPPF()->PageCount(), 1);
  EXPECT_EQ(host.GetPPF()->GetPage(0)->Count(), 4);  // title, information, legend, chart
  const auto legend = graphs->PrintLegend();
  ASSERT_EQ(legend.size(), shown.size());
  EXPECT_EQ(legend.front().text, "RF [dBµV]");
  host.Stop();
  if (!haveTool("pdftotext")) GTEST_SKIP() << "poppler-utils not installed";
  const std::string text = run("pdftotext -layout '" + file + "' - 2>&1");
  EXPECT_NE(text.find("Graphs"), std::string::npos) << text;
  EXPECT_NE(text.find("Page 1/1"), std::string::npos) << text;
  EXPECT_NE(text.find("98.50 MHz"), std::string::npos) << text;
  for (const auto& e : legend)
    EXPECT_NE(text.find(e.text.toStdString()), std::string::npos) << e.text.toStdString();
}

// The tab's time window follows the signals it draws: at start it spans the
// minute up to now, live it ends at their newest value (a history of some
// seconds is not drawn into the minute after its first value, which runs
// past now), and in the replay of a recording made earlier it shows the
// recording's time. Auto Fit by extremes widens the window by 5 % at each end.
TEST(GraphsTabLive, TheTimeWindowFollowsTheTraceAtStartLiveAndInAReplay) {
  qtApp();
  constexpr double kOneSecond = 1.0 / 86400.0;
  THostChainOptions o;
  o.Device.stations = BandWithoutRds();
  TabHost host(o);
  const std::set<int> shown = {100, 104};
  for (TVisualValueB& d : host.Definitions()) d.SigVisible = shown.count(d.ID) ? 1 : 0;
  host.Core()._AppVisConfig.GR_X_SPAN = 6;
  host.resize(1000, 520);
  auto graphs = ui::makeFormPtr<views::TtbGraphs>(&host, &host, host.clock());
  graphs->setGeometry(0, 0, 1000, 520);
  host.Host(app::tbGraphs, graphs.get());
  const ui::ChartAxis& time = graphs->Chart()->bottomAxis();
  constexpr double kSpan = 60 * kOneSecond;
  EXPECT_NEAR(time.maximum(), NowLocal(), 120 * kOneSecond) << "the window at start";
  EXPECT_NEAR(time.maximum() - time.minimum(), kSpan, 0.01 * kOneSecond) << "the window at start";
  // The window of the drawn signals ends near t (a date-time); the axis
  // holds it with Auto Fit's margins.
  auto windowEndsNear = [&](double t, const char* when) {
    graphs->RefreshGraphs(true);
    EXPECT_NEAR(graphs->MM().MaxX, t, 1.0 * kOneSecond) << when;
    EXPECT_NEAR(graphs->MM().MaxX - graphs->MM().MinX, kSpan, 0.01 * kOneSecond) << when;
    EXPECT_NEAR(time.maximum(), graphs->MM().MaxX + 0.05 * kSpan, 0.01 * kOneSecond) << when;
    EXPECT_NEAR(time.minimum(), graphs->MM().MinX - 0.05 * kSpan, 0.01 * kOneSecond) << when;
  };
  host.Start();
  for (int64_t t = 0; t < 5000 && !host.GetAppReady(); t += 50) host.RunFor(50);
  ASSERT_TRUE(host.GetAppReady());
  const TCustomSignalHistory& mpx = host.FindSig(104)->History();
  for (int64_t t = 0; t < 10000 && mpx.GetSamplesCount(TSignalType::stRAW) == 0; t += 100) host.RunFor(100);
  host.RunFor(5000);
  ASSERT_GT(mpx.GetSamplesCount(TSignalType::stRAW), 0);
  windowEndsNear(host.NowDateTime(), "a young history");
  graphs->Chart()->replotNow();
  saveSnapshot(*graphs, "views", "graphs_live_young");

  // A recording of a few seconds, live going on for half a minute after it,
  // then its replay: the window shows the recording's time.
  TempDir dir;
  const TRecordedReplay rec = RecordThenReplay(
      host, dir, "graphs.zrs", [&] { windowEndsNear(host.NowDateTime(), "live before the replay"); });
  ASSERT_FALSE(rec.part.empty());
  ASSERT_TRUE(rec.playing);
  const double recStart = rec.start, recEnd = rec.end;
  int replayed = 0;
  for (int64_t t = 0; t < 4000 && host.Core().GetReplayPlaying(); t += 100) {
    host.RunFor(100);
    const int n = mpx.GetSamplesCount(TSignalType::stRAW);
    if (n == 0) continue;
    ++replayed;
    const double last = mpx.GetSample(n - 1, TSignalType::stRAW)->X;
    ASSERT_GE(last, recStart) << "no MPX of the recording";
    ASSERT_LE(last, recEnd);
    windowEndsNear(last, "during the replay");
  }
  EXPECT_GT(replayed, 0) << "no values during the replay";
  graphs->Chart()->replotNow();
  saveSnapshot(*graphs, "views", "graphs_replay");
  host.Chain().Shell().ToggleReplay("");
  host.Stop();
}

}  // namespace
}  // namespace zk::test
