// The RDS tab: clearing by tag, the live feed and its sources, the alert
// flags, the group flow, the sliding panels, the group grids' page, and the
// whole chain with a simulated station.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTabBar>
#include <QStyle>
#include <QTableWidget>
#include <filesystem>
#include <functional>
#include <map>
#include <QTest>
#include <QToolButton>

#include "appcore/shell_fakes.h"
#include "core/clock.h"
#include "data/rds/rds_collector.h"
#include "data/rds/rds_names.h"
#include "data/settings/config_data.h"
#include "sim/station_table.h"
#include "support/fake_main_form.h"
#include "support/qt_app.h"
#include "support/clipped_texts.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"
#include "tab_host.h"
#include "ui/control_walk.h"
#include "ui/controls/edit_layered.h"
#include "ui/frames/form_life.h"
#include "views/tabs/rds/rds_rules.h"
#include "views/mini/mini_rds.h"
#include "views/tabs/rds/tab_rds.h"
#include "views/tabs/band/tab_band_scan.h"
#include "data/settings/presets.h"
#include "data/settings/inner_commands.h"

namespace zk::test {
namespace {

using views::TReplaySource;
using views::TtbRDS;

constexpr uint16_t rdsB(int type, int versionB, int low5) {
  return static_cast<uint16_t>(type << 12 | versionB << 11 | 1 << 10 | 10 << 5 | (low5 & 0x1F));
}
constexpr uint16_t rdsChars(char a, char b) {
  return static_cast<uint16_t>(static_cast<uint8_t>(a) << 8 | static_cast<uint8_t>(b));
}

struct JournalHolder {
  app::testing::Journal journal_;
};
class CacheDb : private JournalHolder, public app::testing::FakeDb {
 public:
  CacheDb() : FakeDb(journal_) {}
  std::vector<int> cleared;
  void ClearCache(int list) override { cleared.push_back(list); }
};

class RdsTabTest : public ::testing::Test {
 protected:
  RdsTabTest() {
    cfg.APP_RDSMode = TRDSMode::modeRDS;
    main.appConfig = &cfg;
    tab = ui::makeFormPtr<TtbRDS>(nullptr, &main);
    tab->resize(1579, 526);
  }
  bool app_ = (qtApp(), true);
  ManualClock clock;
  rds::TRDSDataCollector rdsc{clock, [] { return 46000.5; }};
  TConfigData cfg = kDefaultConfigData;
  FakeMainForm main;
  ui::FormPtr<TtbRDS> tab;

  // One group through the collector and the tab, as the main window's dispatch does.
  void group(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    rds::RDSGroupInput g;
    g.Blocks[0] = a;
    g.Blocks[1] = b;
    g.Blocks[2] = c;
    g.Blocks[3] = d;
    rdsc.AddGroup(g, 46000.5);
    tab->AddRDSData(rdsc);
    rdsc.ClearChanges();
  }
  void sendPS(const char* ps) {
    for (int pass = 0; pass < 2; ++pass)
      for (int s = 0; s < 4; ++s) group(0xD312, rdsB(0, 0, s), 0xE000, rdsChars(ps[2 * s], ps[2 * s + 1]));
  }
  QString text(const char* name) {
    if (auto* e = tab->findChild<QLineEdit*>(name)) return e->text();
    if (auto* l = tab->findChild<QLabel*>(name)) return l->text();
    ADD_FAILURE() << name;
    return {};
  }
  QTableWidget* table(const char* name) { return tab->findChild<QTableWidget*>(name); }
  void alert(std::initializer_list<TAlertFlag> flags) {
    int32_t resE = 0;
    tab->AlertForm(TAlertFlagSet(flags), resE, false);
  }
  void mouse(QEvent::Type type, int globalX) {
    QWidget* d = tab->Divider();
    const QPointF local(5, 50);
    QMouseEvent e(type, local, QPointF(globalX, 50), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(d, &e);
  }
};

TEST_F(RdsTabTest, ClearBlanksByTagAndRebuildsTheFixedRows) {
  sendPS("RADIO 1 ");
  group(0xD312, rdsB(9, 0, 0), 1, 2);
  group(0xD312, rdsB(1, 0, 0), 0x3009, 0x1234);
  ASSERT_EQ(text("edPS"), "RADIO 1 ");
  ASSERT_EQ(table("ng9")->rowCount(), 1);
  tab->Clear();
  int tagged = 0;
  ui::ForEachControl(tab->findChild<QTabWidget*>("pc1"), [&](QWidget* w) {
    const qint64 tag = ui::TagOf(w);
    if (tag != 101 && tag != 102) return;
    ++tagged;
    const QString want = tag == 102 ? "??" : "";
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      EXPECT_EQ(e->text(), want) << w->objectName().toStdString();
    }
    if (auto* l = qobject_cast<QLabel*>(w)) {
      EXPECT_EQ(l->text(), want) << w->objectName().toStdString();
    }
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
      EXPECT_EQ(m->toPlainText(), want);
    }
    if (auto* t = qobject_cast<QTableWidget*>(w); t && t->objectName() != "ngSLC") {
      EXPECT_EQ(t->rowCount(), 0) << w->objectName().toStdString();
    }
  });
  EXPECT_GT(tagged, 100);
  EXPECT_EQ(text("edPI"), "??");
  ASSERT_EQ(table("ngSLC")->rowCount(), 8);
  EXPECT_EQ(table("ngSLC")->item(3, 1)->text(), "Language Code");
  EXPECT_TRUE(!table("ngSLC")->item(3, 2) || table("ngSLC")->item(3, 2)->text().isEmpty());
  EXPECT_EQ(tab->findChild<QLabel*>("lbGrpTimingL")->text(), "Timing:");
}

TEST_F(RdsTabTest, LiveRDSFollowsOnlyTheTunerSource) {
  sendPS("FIRST   ");
  for (auto src : {TReplaySource::rsDB, TReplaySource::rsFile}) {
    tab->SetReplaySource(src);
    sendPS("SECOND  ");
    EXPECT_EQ(text("edPS"), "??");
    // A frequency change leaves a replay's displays alone.
    tab->Model().ShowRDSChange(*rdsc.HistoryChanges().back());
    const QString before = text("edPI");
    alert({afgFreqChange});
    EXPECT_EQ(text("edPI"), before);
  }
  EXPECT_TRUE(tab->findChild<QPushButton*>("btnLoadFile")->isEnabled());
  EXPECT_TRUE(ui::OwnEnabled(tab->findChild<QGroupBox*>("gbReplay")));
  tab->findChild<QRadioButton*>("rbRDSSourceTuner")->click();
  EXPECT_EQ(tab->ReplaySource(), TReplaySource::rsTuner);
  EXPECT_FALSE(tab->findChild<QPushButton*>("btnLoadFile")->isEnabled());
  EXPECT_FALSE(ui::OwnEnabled(tab->findChild<QGroupBox*>("gbReplay")));
  group(0xD312, rdsB(0, 0, 0), 0xE000, rdsChars('S', 'E'));
  EXPECT_EQ(text("edPS"), "SECOND  ");
  alert({afgFreqChange});
  EXPECT_EQ(text("edPS"), "??");
}

TEST_F(RdsTabTest, ReturningToTheTunerShowsUnchangedFieldsAndNoRowTwice) {
  sendPS("STEADY  ");
  group(0xD312, rdsB(9, 0, 0), 1, 2);
  tab->SetReplaySource(TReplaySource::rsDB);
  tab->SetReplaySource(TReplaySource::rsTuner);
  // The next batch carries a new 9A group but no PS change.
  group(0xD312, rdsB(9, 0, 0), 3, 4);
  EXPECT_EQ(text("edPS"), "STEADY  ");
  ASSERT_EQ(table("ng9")->rowCount(), 1);
  EXPECT_EQ(table("ng9")->item(0, 1)->text(), "00003 [$0003]");
}

TEST_F(RdsTabTest, AlertFlagsOnTheDatabaseAndTheEnableState) {
  CacheDb db;
  tab->SetDM(&db);
  alert({afgConfChange});
  EXPECT_EQ(db.cleared, std::vector<int>{1});
  alert({afgGlobalDisable});
  auto* box = tab->findChild<QGroupBox*>("GroupBox17");
  EXPECT_TRUE(ui::OwnEnabled(box));
  EXPECT_TRUE(ui::OwnEnabled(tab->findChild<QRadioButton*>("rbRDSSourceDB")));
  EXPECT_TRUE(ui::OwnEnabled(tab->findChild<QPushButton*>("btnFreezeRaw")));
  // A band scan disables the tab and clears it; its end enables it again.
  sendPS("SCANNED ");
  alert({afgBandScan});
  EXPECT_FALSE(ui::OwnEnabled(tab->findChild<QPushButton*>("btnFreezeRaw")));
  EXPECT_EQ(text("edPS"), "??");
  alert({afgBandScanStop});
  EXPECT_TRUE(ui::OwnEnabled(tab->findChild<QPushButton*>("btnFreezeRaw")));
  tab->SetDM(nullptr);
  alert({afgConfChange});
  EXPECT_EQ(db.cleared.size(), 1u);
}

TEST_F(RdsTabTest, UnfreezingEmptiesTheFlow) {
  auto* btn = tab->findChild<QPushButton*>("btnFreezeRaw");
  auto* flow = table("ngRDSRAW");
  btn->click();
  EXPECT_EQ(btn->text(), "Liquify");
  EXPECT_EQ(btn->property("imageIndex").toInt(), 12);
  flow->setRowCount(3);
  btn->click();
  EXPECT_EQ(btn->text(), "Freeze");
  EXPECT_EQ(btn->property("imageIndex").toInt(), 8);
  EXPECT_EQ(flow->rowCount(), 0);
}

TEST_F(RdsTabTest, TheDividerSlidesAndRefusesBothEdges) {
  const struct {
    int left, delta, usable;
    bool ok;
  } rules[] = {
      {766, 766, 1579, true}, {766, 767, 1579, false}, {766, -791, 1579, true}, {766, -792, 1579, false}};
  for (auto r : rules) EXPECT_EQ(views::DividerMoveAllowed(r.left, 22, r.delta, r.usable), r.ok) << r.delta;

  const int divider = tab->Divider()->x(), analysis = tab->PanelAnalysis()->x();
  ASSERT_EQ(tab->PanelLeft()->x(), 0);
  mouse(QEvent::MouseButtonPress, 1000);
  mouse(QEvent::MouseMove, 900);  // 100 to the left
  EXPECT_EQ(tab->Divider()->x(), divider - 100);
  EXPECT_EQ(tab->PanelLeft()->x(), -100);
  EXPECT_EQ(tab->PanelAnalysis()->x(), analysis - 100);
  mouse(QEvent::MouseMove, 900 - divider);  // past the left edge: refused
  EXPECT_EQ(tab->Divider()->x(), divider - 100);
  mouse(QEvent::MouseMove, 900 + 2000);  // past the right edge: refused
  EXPECT_EQ(tab->Divider()->x(), divider - 100);
  mouse(QEvent::MouseButtonRelease, 900);
  mouse(QEvent::MouseMove, 800);  // no drag without a press
  EXPECT_EQ(tab->Divider()->x(), divider - 100);
  tab->ShowLeft();
  EXPECT_EQ(tab->PanelLeft()->x(), 0);
  tab->resize(1000, 526);
  tab->ShowRight();
  EXPECT_EQ(tab->PanelAnalysis()->geometry().right() + 1, 1000);
}

// The panels: the analysis box as wide as its contents need, the left panel
// taking what it leaves of the designed width; narrowing the left panel to
// its need where both do not fit; and where even that does not fit, the
// left panel up to a divider at the tab's right edge, the analysis beyond.
TEST(RdsPanels, TheAnalysisLeavesItsEmptyRoomToTheLeftAndIsNeverHalfCut) {
  using views::TRdsPanels;
  const struct {
    int tab, leftNeed, analysisNeed;
    TRdsPanels panels;
  } cases[] = {
      {1579, 700, 780, {760, 766, 794, 780}},     // as designed
      {1579, 700, 470, {1070, 1076, 1104, 470}},  // the analysis's empty room goes left
      {2560, 700, 470, {1070, 1076, 1104, 470}},  // a wider tab keeps the design's right edge
      {1579, 1200, 470, {1551, 1557, 1585, 470}},  // the left needs more: the analysis waits beyond
      {1300, 700, 470, {796, 802, 830, 470}},     // both fit: the left narrows
      {1010, 700, 470, {982, 988, 1016, 470}},    // both do not: the left fills up to the divider
      {600, 700, 470, {700, 706, 734, 470}},      // not even the left fits: it keeps its need
  };
  for (const auto& c : cases) {
    const TRdsPanels p = views::PlanRdsPanels(c.tab, c.leftNeed, c.analysisNeed);
    EXPECT_EQ(p, c.panels) << c.tab << " " << c.leftNeed << " " << c.analysisNeed << ": " << p.leftWidth << " "
                           << p.divideLeft << " " << p.analysisLeft << " " << p.analysisWidth;
  }
  EXPECT_EQ(views::GroupFlowWidth(174, 8, 1), 366);
}

// A header's captions that show cut: the header elides a caption wider
// than its section's room.
std::vector<std::string> cutCaptions(QTableWidget* t) {
  std::vector<std::string> cut;
  QHeaderView* h = t->horizontalHeader();
  const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
  for (int c = 0; c < t->columnCount(); ++c) {
    if (t->isColumnHidden(c)) continue;
    const QString caption = t->horizontalHeaderItem(c)->text();
    if (h->fontMetrics().horizontalAdvance(caption) > h->sectionSize(c) - 2 * margin)
      cut.push_back(caption.toStdString());
  }
  return cut;
}

// Where the window has room, the tab shows its texts whole: each group of
// the flow, the captions of the paging grid and of the traffic channel's
// tuning memos. At the design size the analysis box's empty room makes the
// room; at the width a 1024 x 700 screen leaves the left panel fills the
// tab (the analysis waits beyond its edge for a slide, never half cut), the
// flow still whole, and of the paging captions only the widest give up a
// little of theirs.
TEST_F(RdsTabTest, FlowGroupsAndCaptionsShowWholeBesideTheAnalysis) {
  tab->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
  auto* pc1 = tab->findChild<QTabWidget*>("pc1");
  QTableWidget* flow = table("ngRDSRAW");
  for (QSize size : {QSize(1579, 526), QSize(1010, 560)}) {
    SCOPED_TRACE(size.width());
    tab->resize(size);
    QApplication::processEvents();
    // Groups with characters in blocks C and D: PS, RadioText, an open data group.
    sendPS("RADIO 1 ");
    for (int s = 0; s < 4; ++s) group(0xD312, rdsB(2, 0, s), rdsChars('W', 'M'), rdsChars('Q', 'W'));
    group(0xD312, rdsB(11, 0, 3), 0xFFFF, 0xFFFF);
    QApplication::processEvents();
    ASSERT_GE(flow->rowCount(), 2);
    const int pad = 2 * (flow->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, flow) + 1);
    for (int r = 0; r < flow->rowCount(); ++r)
      for (int c = 0; c < flow->columnCount(); ++c)
        if (const QTableWidgetItem* it = flow->item(r, c); it && !it->text().isEmpty()) {
          EXPECT_LE(flow->fontMetrics().horizontalAdvance(it->text()), flow->visualItemRect(it).width() - pad)
              << "flow cell \"" << it->text().toStdString() << "\"";
        }
    EXPECT_LE(flow->mapTo(tab.get(), QPoint(flow->width(), 0)).x(), size.width()) << "the flow is cut";
    // The analysis box whole in the tab, or wholly beyond its right edge with
    // the divider at that edge.
    const QRect analysis = tab->PanelAnalysis()->geometry();
    EXPECT_TRUE(analysis.right() < size.width() || analysis.left() >= size.width())
        << analysis.left() << ".." << analysis.right() << " in " << size.width();
    if (analysis.left() >= size.width()) {
      EXPECT_EQ(tab->Divider()->geometry().right() + 1, size.width());
    }

    pc1->setCurrentWidget(tab->findChild<QWidget*>("ts13AB"));
    QApplication::processEvents();
    const std::vector<std::string> paging = cutCaptions(table("ng13A"));
    if (size.width() >= 1579) {
      EXPECT_TRUE(paging.empty()) << ::testing::PrintToString(paging);
    } else {
      for (const std::string& c : paging) EXPECT_EQ(c, "Address Notification Bits");
    }
    pc1->setCurrentWidget(tab->findChild<QWidget*>("tsTMC"));
    tab->findChild<QTabWidget*>("pcTMC")->setCurrentWidget(tab->findChild<QWidget*>("tsTMCTuning"));
    QApplication::processEvents();
    // A caption that elides itself keeps its whole text as its hint.
    for (QLabel* l : tab->findChild<QWidget*>("tsTMCTuning")->findChildren<QLabel*>()) {
      const QString whole = l->toolTip().isEmpty() ? l->text() : l->toolTip();
      if (!whole.isEmpty() && l->objectName().isEmpty()) {
        EXPECT_GE(l->contentsRect().width(), l->fontMetrics().horizontalAdvance(whole)) << whole.toStdString();
      }
    }
    saveSnapshot(*tab, "views", "rds_texts_whole_" + std::to_string(size.width()));
    // The traffic messages' and the RadioText Plus history's columns of flags
    // and digits stay narrow: every caption stands in view, none scrolled
    // away behind a wide column of one letter.
    for (auto [page, sub, grid] : {std::tuple{"tsTMC", "tsTMCData", "ngTMC"},
                                   std::tuple{"tsRTPlus", "tsRTPHistory", "ngRTP"}}) {
      pc1->setCurrentWidget(tab->findChild<QWidget*>(page));
      QWidget* subPage = tab->findChild<QWidget*>(sub);
      qobject_cast<QTabWidget*>(subPage->parentWidget()->parentWidget())->setCurrentWidget(subPage);
      QApplication::processEvents();
      QTableWidget* t = table(grid);
      QHeaderView* h = t->horizontalHeader();
      for (int c = 0; c < t->columnCount(); ++c)
        EXPECT_LE(h->sectionViewportPosition(c) + h->sectionSize(c), t->viewport()->width())
            << grid << " \"" << t->horizontalHeaderItem(c)->text().toStdString() << "\"";
      EXPECT_TRUE(cutCaptions(t).empty()) << grid << ": " << ::testing::PrintToString(cutCaptions(t));
    }
    pc1->setCurrentIndex(0);
  }
}

// The page bar scrolls (its pages do not fit its width): a click on a tab
// the bar scrolled into view opens that page, while groups come in, at the
// tab's design size and as a 1024 x 768 screen leaves it.
TEST_F(RdsTabTest, ATabScrolledIntoViewOpensOnAClick) {
  auto* pc1 = tab->findChild<QTabWidget*>("pc1");
  QTabBar* bar = pc1->tabBar();
  tab->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
  auto* right = bar->findChild<QToolButton*>("ScrollRightButton");
  auto* left = bar->findChild<QToolButton*>("ScrollLeftButton");
  ASSERT_TRUE(right && left && right->isVisible()) << "the bar does not scroll";
  for (QSize size : {QSize(1579, 526), QSize(1020, 560)}) {
    tab->resize(size);
    for (int target = 0; target < pc1->count(); ++target) {
      pc1->setCurrentIndex(0);
      QApplication::processEvents();
      const QRect room(0, 0, left->x(), bar->height());
      if (room.contains(bar->tabRect(target).center())) continue;  // in view without scrolling
      // Scrolled with its arrow until the tab stands in the bar.
      for (int i = 0; i < pc1->count() && !room.contains(bar->tabRect(target).center()); ++i) {
        QTest::mouseClick(right, Qt::LeftButton);
        QApplication::processEvents();
      }
      const std::string page = pc1->tabText(target).toStdString() + " at " + std::to_string(size.width());
      ASSERT_TRUE(room.contains(bar->tabRect(target).center())) << page;
      sendPS("RADIO 1 ");
      QApplication::processEvents();
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(target).center());
      QApplication::processEvents();
      EXPECT_EQ(pc1->currentIndex(), target) << page;
      EXPECT_TRUE(pc1->widget(target)->isVisible()) << page;
    }
  }
}

TEST(RdsGrids, AGroupGridKeepsTheRowsOfItsVisiblePage) {
  qtApp();
  ManualClock clock;
  rds::TRDSDataCollector rdsc{clock, [] { return 46000.5; }};
  TConfigData cfg = kDefaultConfigData;
  cfg.APP_RDSMode = TRDSMode::modeRDS;
  FakeMainForm main;
  main.appConfig = &cfg;
  auto tab = ui::makeFormPtr<TtbRDS>(nullptr, &main);
  tab->resize(1579, 526);
  auto* pc1 = tab->findChild<QTabWidget*>("pc1");
  pc1->setCurrentIndex(4);  // "3 AB"
  tab->show();
  QApplication::processEvents();
  auto* ng3 = tab->findChild<QTableWidget*>("ng3");
  const int page = ng3->viewport()->height() / ng3->verticalHeader()->defaultSectionSize();
  ASSERT_GT(page, 3);
  for (int i = 0; i < page + 5; ++i) {
    rds::RDSGroupInput g;
    g.Blocks[0] = 0xD312;
    g.Blocks[1] = rdsB(3, 0, 16);
    g.Blocks[2] = static_cast<uint16_t>(i);
    g.Blocks[3] = 0xCD46;
    rdsc.AddGroup(g, 46000.5);
    tab->AddRDSData(rdsc);
    rdsc.ClearChanges();
  }
  ASSERT_EQ(ng3->rowCount(), page);
  char last[32];
  std::snprintf(last, sizeof last, "%05d [$%04X]", page + 4, page + 4);
  EXPECT_EQ(ng3->item(page - 1, 1)->text().toStdString(), last);
  EXPECT_EQ(ng3->item(page - 1, 0)->text(), "08A");
}

// A station with clock time, RadioText Plus and a traffic channel, through
// the whole simulated chain.
TEST(RdsTabLive, StationWithClockRTPlusAndTrafficChannel) {
  qtApp();
  sim::SignalParams st = sim::StationTable::Default().All().front();
  st.station.pi = 0xD3C2;
  st.station.ps = "ZK TEST ";
  st.station.rt = "NOW: THE ARTIST - THE TITLE";
  st.station.pty = 10;
  st.station.clock.enabled = true;
  // 2026-01-01 00:00:45 UTC: the clock group goes out at the next minute.
  st.station.clock.startUtcSeconds = 1767225645;
  st.station.clock.followsDevice = false;
  st.station.clock.localOffsetHalfHours = 2;
  st.station.rtPlus.enabled = true;
  st.station.rtPlus.tag1 = {4, 5, 9};   // artist "THE ARTIST"
  st.station.rtPlus.tag2 = {1, 18, 8};  // title "THE TITLE"
  st.station.rtPlus.items.clear();       // this one item stays on air
  st.station.tmc.enabled = true;
  THostChainOptions o;
  o.Device.stations = std::make_shared<sim::StationTable>(std::vector<sim::SignalParams>{st});
  TabHost host(o);
  host.Core()._AppConfig.APP_RDSMode = TRDSMode::modeRDS;
  host.resize(1579, 526);
  auto tab = ui::makeFormPtr<TtbRDS>(&host, &host);
  tab->setGeometry(0, 0, 1579, 526);
  host.Host(app::tbRDS, tab.get());
  host.Start();
  host.SetFreq(static_cast<uint16_t>(st.station.frequencyKHz / 10));
  host.RunFor(30000);
  auto text = [&](const char* n) { return tab->findChild<QLineEdit*>(n)->text().toStdString(); };
  EXPECT_EQ(text("edPI"), "D3C2");
  EXPECT_EQ(text("edPS"), "ZK TEST ");
  EXPECT_EQ(text("edRTA").substr(0, 27), "NOW: THE ARTIST - THE TITLE");
  EXPECT_EQ(text("edPTYrds"), "Pop Music");
  EXPECT_NE(tab->findChild<QLabel*>("lbTime")->text().toStdString().find("00:01 +01:00"), std::string::npos);
  EXPECT_EQ(text("edT1content"), "THE ARTIST");
  EXPECT_EQ(text("edT2content"), "THE TITLE");
  auto* tmc = tab->findChild<QTableWidget*>("ngTMC");
  ASSERT_GT(tmc->rowCount(), 0);
  EXPECT_EQ(tmc->item(0, 5)->text(), "0101 [$0065]");
  EXPECT_EQ(tmc->item(0, 6)->text(), "12345 [$3039]");
  EXPECT_GT(tab->findChild<QTableWidget*>("ng3")->rowCount(), 0);

  // Groups the station does not send, crafted into the live collector.
  auto& rdsc = host.RDSC();
  auto inject = [&](uint16_t b, uint16_t c, uint16_t d) {
    rds::RDSGroupInput g;
    g.Blocks[0] = 0xD3C2;
    g.Blocks[1] = b;
    g.Blocks[2] = c;
    g.Blocks[3] = d;
    rdsc.AddGroup(g, host.NowDateTime());
    tab->AddRDSData(rdsc);
    rdsc.ClearChanges();
  };
  for (int v = 0; v < 4; ++v)
    inject(rdsB(14, 0, 0x10 | v), rdsChars("OTHER FM"[2 * v], "OTHER FM"[2 * v + 1]), 0xC201);
  inject(rdsB(14, 0, 0x10 | 13), static_cast<uint16_t>(3 << 11), 0xC201);
  inject(rdsB(14, 0, 0x10 | 12), 0x1005, 0xC201);
  inject(rdsB(15, 1, 0x10 | 0x08 | 0x04 | 3), 0xD3C2, rdsB(15, 1, 0x10 | 0x08 | 0x04 | 3));
  inject(rdsB(5, 0, 3), 0x1234, 0x5678);
  inject(rdsB(7, 0, 0x12), 0x0102, 0x0304);
  inject(rdsB(13, 0, 0x0D), 0x4123, 0xBEEF);
  EXPECT_EQ(text("edPIEON"), "C201");
  EXPECT_EQ(text("edDI15b0"), "Stereo");
  auto* pc1 = tab->findChild<QTabWidget*>("pc1");
  tab->show();
  for (int i = 0; i < pc1->count(); ++i) {
    pc1->setCurrentIndex(i);
    QApplication::processEvents();
    QString page = pc1->tabText(i).toLower().remove(' ').replace('+', "plus");
    saveSnapshot(*tab, "views", ("rds_" + page).toStdString());
  }
  // The pages with the clock, the decoder bits and AFs, the traffic
  // channel, the paging groups and the other networks show their captions,
  // fields and grid texts whole, at the tab's design size and as a
  // 1024 x 768 screen leaves it. The clock's and the traffic channel's
  // grids may scroll sideways; the others keep every column in view (a
  // text too long for its room elides and is whole in its hint).
  const std::map<QString, bool> scrollsSideways = {{"Main", false}, {"0 AB", false}, {"4 AB", true},
                                                   {"7AB", false},  {"TMC", true},   {"13AB", false},
                                                   {"14AB", false}};
  for (QSize size : {QSize(1579, 526), QSize(1020, 560)}) {
    host.resize(size);
    tab->setGeometry(QRect(QPoint(0, 0), size));
    for (int i = 0; i < pc1->count(); ++i) {
      const auto sideways = scrollsSideways.find(pc1->tabText(i));
      if (sideways == scrollsSideways.end()) continue;
      pc1->setCurrentIndex(i);
      // A page with pages of its own (the traffic channel's): each of them.
      auto* sub = pc1->currentWidget()->findChild<QTabWidget*>();
      for (int j = 0; j < (sub ? sub->count() : 1); ++j) {
        if (sub) sub->setCurrentIndex(j);
        QApplication::processEvents();
        const QString page = pc1->tabText(i) + (sub ? " " + sub->tabText(j) : QString());
        if (size.width() < 1579)
          saveSnapshot(*tab, "views", ("rds_" + page.toLower().remove(' ') + "_1024").toStdString());
        std::vector<std::string> cut = ClippedTexts(*pc1->currentWidget(), sideways->second);
        for (const std::string& s : OverElidedTexts(*pc1->currentWidget())) cut.push_back(s);
        EXPECT_TRUE(cut.empty()) << page.toStdString() << " at " << size.width() << ": "
                                 << ::testing::PrintToString(cut);
      }
    }
    const std::vector<std::string> flow = ClippedTexts(*tab->findChild<QWidget*>("GroupBox10"), true);
    EXPECT_TRUE(flow.empty()) << ::testing::PrintToString(flow);
  }
  tab->hide();
  host.Stop();
}

// The RDS tab and the RDS window over the simulated receiver, with the band
// scan tab to start scans from, and what they show of the tuned station.
class RdsPathRig {
 public:
  explicit RdsPathRig(bool samples) {
    THostChainOptions o;
    // Without samples the receiver's own groups are all the views read; a
    // replay decodes its recorded samples in software.
    o.Device.synthesize = samples;
    host = std::make_unique<TabHost>(o);
    host->Core()._AppConfig.APP_RDSMode = TRDSMode::modeRDS;
    host->resize(1579, 1300);
    tab = ui::makeFormPtr<TtbRDS>(host.get(), host.get());
    tab->setGeometry(0, 0, 1579, 526);
    mini = ui::makeFormPtr<views::TsmdimRDS>(host.get(), host.get(), host->clock());
    mini->setGeometry(0, 530, mini->minimumWidth(), mini->minimumHeight());
    band = ui::makeFormPtr<views::TtbBandScan>(host.get(), host.get(), host->clock());
    band->setGeometry(0, 700, 1200, 560);
    host->Host(app::tbRDS, tab.get());
    host->Host(app::smRDS, mini.get());
    host->Host(app::tbBandScan, band.get());
    host->Start();
    for (int64_t t = 0; t < 5000 && !host->GetAppReady(); t += 50) host->RunFor(50);
    EXPECT_TRUE(host->GetAppReady());
    host->RunFor(3000);
  }
  ~RdsPathRig() { host->Stop(); }

  std::string edit(const char* n) const { return tab->findChild<QLineEdit*>(n)->text().toStdString(); }
  std::string label(const char* n) const { return mini->findChild<QLabel*>(n)->text().toStdString(); }
  // The identity of the station on the tuned frequency, in both views.
  bool identityShown() const {
    const auto st = host->Chain().Device().Stations()->At(host->Chain().Shell().TunedKHz());
    if (!st) return false;
    const std::string pi = rds::TRDSDataCollector::PI2Str(TRDSMode::modeRDS, st->station.pi);
    const std::string pty(rds::PTYName(TRDSMode::modeRDS, st->station.pty));
    const std::string tp(rds::OnOffName(st->station.tp ? 1 : 0));
    return edit("edPI") == pi && edit("edPTYrds") == pty && edit("edTP") == tp && edit("edMS") != "??" &&
           label("lbPI") == pi && label("lbPTY") == pty;
  }
  std::string shown() const {
    return "tab " + edit("edPI") + "/" + edit("edPTYrds") + "/" + edit("edTP") + "/" + edit("edMS") +
           ", window " + label("lbPI") + "/" + label("lbPTY") + " at " +
           std::to_string(host->Chain().Shell().TunedKHz()) + " kHz";
  }
  int flowRows() const { return tab->findChild<QTableWidget*>("ngRDSRAW")->rowCount(); }

  TPresetManager presets;  // outlives the shell it is connected to
  std::unique_ptr<TabHost> host;
  ui::FormPtr<TtbRDS> tab;
  ui::FormPtr<views::TsmdimRDS> mini;
  ui::FormPtr<views::TtbBandScan> band;
};

// Every path that makes the RDS views forget the station brings its
// identity back with the next groups, as a retune does: the collector
// behind the views forgets with them, or a PI, PTY or TP that stays the same
// would stay blank until the next retune. Measured in the chain's time from
// the first group after the views were last cleared.
TEST(RdsLive, IdentityReturnsWithinTwoSecondsOfTheNextGroupsOnEveryPathThatClearsTheViews) {
  QtAppFirst qt;
  struct Path {
    const char* name;
    bool samples;
    // Starts the path; the views are measured once done() holds.
    std::function<void(RdsPathRig&)> start;
    std::function<bool(RdsPathRig&)> done;
  };
  TempDir dir;
  auto always = [](RdsPathRig&) { return true; };
  const Path paths[] = {
      {"band scan", false,
       [](RdsPathRig& r) {
         r.band->findChild<QDoubleSpinBox*>("edStartFreq")->setValue(97.0);
         r.band->findChild<QDoubleSpinBox*>("edEndFreq")->setValue(100.0);
         r.band->findChild<QPushButton*>("btnScanStart")->click();
       },
       [](RdsPathRig& r) { return r.band->findChild<QPushButton*>("btnScanStart")->text() == "Start Scan"; }},
      {"seek", false,
       [](RdsPathRig& r) {
         TFreqSeekInnerCommand seek{};
         seek.SeekUp = true;
         r.host->FreqSeek(seek);
       },
       [](RdsPathRig& r) { return r.host->Chain().Shell().TunedKHz() != 98500; }},
      {"preset recall", false,
       [](RdsPathRig& r) {
         r.host->Core().ConnectPresetManager(r.presets);
         TPresetRegion* region = r.presets.AddRegion(-1, 0, "Test");
         TPreset* p = r.presets.AddPreset(-1, 0, "ZK ONE", 95700, region);
         r.presets.OnPresetSelect(*p);
       },
       always},
      {"replay and back to Live", true,
       [&dir](RdsPathRig& r) {
         THostShell& shell = r.host->Chain().Shell();
         const std::string file = dir.str("rds.zrs");
         shell.ToggleRecording(file);
         r.host->RunFor(3000);
         shell.ToggleRecording("");
         std::string part;
         for (const auto& e : std::filesystem::directory_iterator(dir.path())) part = e.path().string();
         shell.ToggleReplay(part);
         r.host->RunFor(500);
         ASSERT_TRUE(shell.PlayReplay());
         for (int64_t t = 0; t < 6000 && shell.Core().GetReplayPlaying(); t += 100) r.host->RunFor(100);
         shell.ToggleReplay("");
       },
       [](RdsPathRig& r) { return !r.host->Core().GetReplayMode() && r.host->GetAppReady(); }},
      {"reconnect", false,
       [](RdsPathRig& r) {
         ASSERT_TRUE(r.host->Chain().Unplug());
         r.host->RunFor(1500);
         ASSERT_TRUE(r.host->Chain().Replug());
       },
       [](RdsPathRig& r) { return r.host->GetAppReady(); }},
      {"settings", false,
       [](RdsPathRig& r) {
         TConfigData& c = r.host->Core()._AppConfig;
         c.TUNER_Deemphasis = c.TUNER_Deemphasis == dmph75 ? dmph50 : dmph75;
         r.host->Core().PopulateSettings();
       },
       always},
  };
  const std::string rdsTab(app::ViewSlotName(app::tbRDS));
  for (const Path& path : paths) {
    SCOPED_TRACE(path.name);
    RdsPathRig r(path.samples);
    ASSERT_TRUE(r.identityShown()) << r.shown();
    const size_t seen = r.host->broadcasts.size();
    path.start(r);
    if (::testing::Test::HasFatalFailure()) return;
    // Steps of 10 ms: when the tab was last cleared, when the first group
    // after that arrived, when the identity showed after it.
    int64_t t = 0, clearedAt = 0;
    int clears = 0;
    // -1: not yet. Plain values, as GCC takes an optional read here for a maybe-unset one.
    constexpr int64_t kNone = -1;
    int64_t groupAt = kNone, shownAt = kNone;
    size_t next = seen;
    for (; t < 60000; t += 10) {
      r.host->RunFor(10);
      for (; next < r.host->broadcasts.size(); ++next) {
        const TabHost::Broadcast& b = r.host->broadcasts[next];
        if (b.view == rdsTab && (b.flags & kMeasurementResetFlags).bits() != 0) {
          clearedAt = t;
          ++clears;
          groupAt = kNone;
          shownAt = kNone;
        }
      }
      if (groupAt == kNone && r.flowRows() > 0) groupAt = t;
      if (groupAt != kNone && shownAt == kNone && r.identityShown()) shownAt = t;
      if (!r.identityShown()) shownAt = kNone;
      if (path.done(r) && shownAt != kNone && t - shownAt > 1000) break;
    }
    EXPECT_TRUE(path.done(r));
    EXPECT_GT(clears, 0) << "the views were never cleared";
    if (groupAt == kNone || shownAt == kNone) {
      ADD_FAILURE() << r.shown() << "; cleared at " << clearedAt << " ms, groups "
                    << (groupAt != kNone ? "from " + std::to_string(groupAt) + " ms" : std::string("none"));
      continue;
    }
    EXPECT_LE(shownAt - groupAt, 2000) << r.shown();
    EXPECT_TRUE(r.identityShown()) << r.shown();
    if (std::string(path.name) == "band scan") {
      r.tab->show();
      QApplication::processEvents();
      saveSnapshot(*r.tab, "views", "rds_after_band_scan");
    }
  }
}

}  // namespace
}  // namespace zk::test
