// The waveform monitors and the loudness window over the receiver chain:
// the monitors ask for and draw the chain's buffers, the loudness window
// shows the signal store's values.
#include <gtest/gtest.h>

#include <QLabel>

#include "core/delphi_format.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "ui/chart/chart_widget.h"
#include "views/mini/mini_loudness.h"
#include "views/mini/mini_monitor.h"
#include "views/tab_host.h"

namespace zk::test {
namespace {

TEST(MiniMeasureLive, MonitorsDrawTheChainsBuffersAndLoudnessShowsTheStore) {
  qtApp();
  TabHost host;
  host.resize(800, 260);
  auto stereo = ui::makeFormPtr<views::TsmdimStereoMon>(&host, &host, host.clock());
  auto mpx = ui::makeFormPtr<views::TsmdimMPXMon>(&host, &host, host.clock());
  auto loud = ui::makeFormPtr<views::TsmdimLoudness>(&host, &host, host.clock());
  stereo->setGeometry(0, 0, 260, 200);
  mpx->setGeometry(265, 0, 260, 200);
  loud->setGeometry(530, 0, 260, 210);
  host.Host(app::smStereoMon, stereo.get());
  host.Host(app::smMPXMon, mpx.get());
  host.Host(app::smLoudness, loud.get());
  host.show();
  host.Start();
  for (int64_t t = 0; t < 5000 && !host.GetAppReady(); t += 50) host.RunFor(50);
  ASSERT_TRUE(host.GetAppReady());
  host.RunFor(30000);
  ASSERT_TRUE(host.GetDataSettled());
  EXPECT_GT(stereo->SeriesAt(0)->count(), 0u);
  EXPECT_GT(stereo->SeriesAt(1)->count(), 0u);
  EXPECT_GT(mpx->SeriesAt(0)->count(), 0u);
  EXPECT_LE(mpx->SeriesAt(0)->count(), static_cast<size_t>(mpx->ChartAt(0)->width()));
  // A programme with sound has a peak deviation to show.
  EXPECT_GT(mpx->BarAt(0)->Value(), 0.0);
  TAvgPeak* ap = host.Store().FindAP(122);
  ASSERT_NE(ap, nullptr);
  loud->UpdateSignal(true);
  EXPECT_EQ(loud->findChild<QLabel*>("lbLoudL")->text().toStdString(), DelphiFormat("%.1f", {ap->Value()}));
  EXPECT_GT(loud->SeriesAt(0)->count(), 0u);
  EXPECT_NE(loud->findChild<QLabel*>("lbLoudDur")->text(), "");
  for (ui::ChartWidget* c : {stereo->ChartAt(0), stereo->ChartAt(1), mpx->ChartAt(0), loud->Chart()})
    c->replotNow();
  saveSnapshot(host, "mini", "live_monitors_loudness");
  host.Stop();
}

}  // namespace
}  // namespace zk::test
