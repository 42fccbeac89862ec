// The four windows live over the receiver chain: the store's pushes reach
// them in the program's order and they draw what the receiver measures.
#include <gtest/gtest.h>

#include <QLabel>

#include "sim/station_table.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "views/mini/mini_history.h"
#include "views/mini/mini_main.h"
#include "views/tab_host.h"

namespace zk::test {
namespace {

TEST(MiniWindowsLive, ReadingsAndHistoriesFollowTheReceiver) {
  qtApp();
  auto stations = sim::StationTable::Default().All();
  for (auto& st : stations) st.mpx.rdsLevel = 0.0;
  THostChainOptions o;
  o.Device.stations = std::make_shared<sim::StationTable>(stations);
  TabHost host(o);
  host.resize(1100, 300);
  auto main = ui::makeFormPtr<views::TsmdimMain>(&host, &host, host.clock());
  auto hist = ui::makeFormPtr<views::TsmdimMPXHist>(&host, &host, host.clock());
  auto power = ui::makeFormPtr<views::TsmdimMPXPower>(&host, &host, host.clock());
  auto mpath = ui::makeFormPtr<views::TsmdimMultipath>(&host, &host, host.clock());
  int x = 0;
  for (ui::TMiniWindow* w :
       std::initializer_list<ui::TMiniWindow*>{main.get(), power.get(), hist.get(), mpath.get()}) {
    w->setGeometry(x, 0, 260, 200);
    x += 265;
  }
  host.Host(app::smMain, main.get());
  host.Host(app::smMPXHist, hist.get());
  host.Host(app::smMPXPower, power.get());
  host.Host(app::smMultipath, mpath.get());
  host.show();
  host.Start();
  for (int64_t t = 0; t < 5000 && !host.GetAppReady(); t += 50) host.RunFor(50);
  ASSERT_TRUE(host.GetAppReady());
  host.RunFor(15000);
  ASSERT_TRUE(host.GetDataSettled());
  // The MPX power history starts after its first minute.
  for (views::TMiniHistoryWindow* w :
       std::initializer_list<views::TMiniHistoryWindow*>{hist.get(), power.get(), mpath.get()})
    EXPECT_GT(w->Fetches(), 0) << w->objectName().toStdString();
  for (views::TMiniHistoryWindow* w :
       std::initializer_list<views::TMiniHistoryWindow*>{hist.get(), mpath.get()})
    EXPECT_GT(w->Series()->count(), 0u) << w->objectName().toStdString();
  EXPECT_NE(main->FindLedFormByID(104)->findChild<QLabel*>("lbNow")->text(), "");
  for (ui::TMiniWindow* w :
       std::initializer_list<ui::TMiniWindow*>{main.get(), power.get(), hist.get(), mpath.get()})
    if (auto* h = dynamic_cast<views::TMiniHistoryWindow*>(w)) h->Chart()->replotNow();
  saveSnapshot(host, "mini", "live_four_windows");
  host.Stop();
}

}  // namespace
}  // namespace zk::test
