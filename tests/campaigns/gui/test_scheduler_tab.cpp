// The campaign tab over a real embedded database in a temporary folder:
// defining, editing, moving and removing campaigns and tasks through the
// task editor (rows read back from the database), the editor's checks and
// keys, the selector, the enabling during a campaign and a replay, and a
// PI campaign of the simulated receiver run by the scheduler's own thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <chrono>
#include <map>

#include "../campaign_test_util.h"
#include "../sim_rig.h"
#include "app/core/sim_host/campaign_sim_host.h"
#include "campaigns/campaign_log.h"
#include "campaigns/gui/tab_scheduler.h"
#include "core/gui_invoker.h"
#include "data/rds/rds_names.h"
#include "link/zk2_records.h"
#include "storage/db/db_records.h"
#include "support/balloon_bounds.h"
#include "support/chart_marks.h"
#include "support/clipped_texts.h"
#include "support/edit_form_image.h"
#include "support/fake_main_form.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "support/squeezed_controls.h"
#include "support/synthetic_scan.h"
#include "ui/chart/band_chart.h"
#include "ui/control_walk.h"
#include "ui/controls/balloon.h"
#include "ui/frames/form_life.h"

namespace zk::campaigns {
namespace {

using ui::OwnEnabled;

// Presses OK; true when the dialog closed with OK.
bool PressOK(TEditTaskForm& f) {
  int result = -1;
  const QMetaObject::Connection c = QObject::connect(&f, &QDialog::finished, [&](int r) { result = r; });
  f.OkButton()->click();
  QObject::disconnect(c);
  return result == QDialog::Accepted;
}

struct DbTask {
  int32_t pos, campaign, freq;
};

struct TabFixture : ::testing::Test, test::QtAppFirst {
  TabFixture() {
    cfg = kDefaultConfigData;
    mf.appConfig = &cfg;
    tab = ui::makeFormPtr<TtbScheduler>(&mf, &mf);
    tab->resize(1280, 720);
    tab->SetDM(db.module.get());
    tab->ShowEditor = [this](TEditTaskForm& e) {
      ++editorShown;
      shownType = TCampaignType(reinterpret_cast<intptr_t>(e.GetEditContext(TEditTaskForm::kContextType)));
      e.show();
      if (fill) fill(e);
      // A refused OK leaves the editor open with its balloon.
      lastOk = fill ? PressOK(e) : false;
      return lastOk;
    };
    tab->Confirm = [this](const QString& text) {
      confirmText = text;
      return confirmAnswer;
    };
    tab->AskText = [this](const QString&, const QString&, const QString& value) -> std::optional<QString> {
      askedValue = value;
      return typedName;
    };
    tab->Warn = [this](const QString& text) { warnings << text; };
  }

  // A task through the New button of a page: the campaign typed (or picked
  // by its item), the task's name and its frequency (MHz) or PI.
  bool newTask(QPushButton* button, const QString& campaign, const QString& name, const QString& value,
               bool pick = false) {
    fill = [=](TEditTaskForm& e) {
      if (pick)
        e.cbCampaigns->setCurrentIndex(e.cbCampaigns->findText(campaign));
      else
        e.cbCampaigns->setEditText(campaign);
      e.edName->setText(name);
      if (e.edFreq->isVisibleTo(&e))
        e.edFreq->setValue(value.toDouble());
      else
        e.edPI->setText(value);
    };
    const int before = editorShown;
    lastOk = false;
    button->click();
    fill = nullptr;
    return editorShown == before + 1 && lastOk;
  }

  TCampaign* campaign(const char* name, TCampaignType type = TCampaignType::cmptFreq) {
    return tab->Manager().FindCampaignByName(name, type);
  }
  void select(QTreeWidget* tree, TCampaign* c, int task = -1) {
    QTreeWidgetItem* n =
        task < 0 ? tab->FindCampaignNode(tree, c) : tab->FindTaskNode(tree, c->GetTask(task));
    ASSERT_NE(n, nullptr);
    tree->setCurrentItem(n);
  }

  std::map<std::string, DbTask> tasksInDb() {
    std::map<std::string, DbTask> out;
    for (const auto& r : db.module->ReadList(db::LIST_TASKS, nullptr))
      if (auto* t = dynamic_cast<const db::TCampaignTaskRecord*>(r.get()))
        out[t->TASKNAME] = {t->TSUBPOS, t->CMPID, t->FREQ};
    return out;
  }
  std::map<std::string, int32_t> campaignsInDb() {
    std::map<std::string, int32_t> out;
    for (const auto& r : db.module->ReadList(db::LIST_CAMPAIGNS, nullptr))
      if (auto* c = dynamic_cast<const db::TCampaignRecord*>(r.get())) out[c->CMPNAME] = c->ID;
    return out;
  }

  // A scan of 87.5-108 MHz in 20 kHz steps outside a campaign, its commands
  // handed to the tab.
  void sweep(const std::function<double(double)>& level = test::SyntheticLevel) {
    test::SyntheticSweep(
        mf.models.SigBandScan(),
        [&](int id) {
          TBandScanInnerCommand cmd;
          cmd.CmdID = id;
          tab->CheckBSCommand(cmd);
        },
        87500, 108000, 20, true, 1e9, level);
  }

  // Two frequency campaigns of two tasks each and a PI campaign of two.
  void defineThree() {
    ASSERT_TRUE(newTask(tab->btnNewFR, "Alpha", "a1", "98.5"));
    ASSERT_TRUE(newTask(tab->btnNewFR, "Alpha", "a2", "99.0"));
    ASSERT_TRUE(newTask(tab->btnNewFR, "Beta", "b1", "100.0"));
    ASSERT_TRUE(newTask(tab->btnNewFR, "Beta", "b2", "101.0"));
    ASSERT_TRUE(newTask(tab->btnNewPI, "Pi", "p1", "1000"));
    ASSERT_TRUE(newTask(tab->btnNewPI, "Pi", "p2", "54A8"));
  }

  test::FakeMainForm mf;
  TConfigData cfg;
  testing::TempDb db;
  ui::FormPtr<TtbScheduler> tab;
  std::function<void(TEditTaskForm&)> fill;
  int editorShown = 0;
  bool lastOk = false;
  TCampaignType shownType = TCampaignType::cmptNone;
  QString confirmText, askedValue;
  bool confirmAnswer = false;
  std::optional<QString> typedName;
  QStringList warnings;
};

TEST_F(TabFixture, MovingTheSecondTaskUpRenumbersFrequencyCampaignsTogetherAndPISeparately) {
  defineThree();
  select(tab->vtrCmp, campaign("Alpha"), 1);
  tab->btnUpFR->click();
  EXPECT_EQ(tab->vtrCmp->topLevelItem(0)->child(0)->text(1), "a2");
  EXPECT_EQ(tab->vtrCmp->topLevelItem(0)->child(1)->text(2), "98.50 MHz");
  const auto rows = tasksInDb();
  const std::map<std::string, int32_t> want = {{"a2", 0}, {"a1", 1}, {"b1", 2},
                                               {"b2", 3}, {"p1", 0}, {"p2", 1}};
  for (const auto& [name, pos] : want) EXPECT_EQ(rows.at(name).pos, pos) << name;
  EXPECT_EQ(rows.at("p2").freq, 0x54A8);
  EXPECT_EQ(tab->vtrPI->topLevelItem(0)->child(1)->text(2), "54A8/WAAA");

  // The first task cannot move up, the last campaign not down.
  select(tab->vtrCmp, campaign("Alpha"), 0);
  tab->btnUpFR->click();
  select(tab->vtrCmp, campaign("Beta"));
  tab->btnDownFR->click();
  EXPECT_EQ(tab->vtrCmp->topLevelItem(1)->text(0), "Beta");
  // A campaign moves with its tasks.
  tab->btnUpFR->click();
  EXPECT_EQ(tab->vtrCmp->topLevelItem(0)->text(0), "Beta");
  EXPECT_EQ(tab->vtrCmp->topLevelItem(0)->childCount(), 2);
  EXPECT_EQ(tasksInDb().at("b1").pos, 0);
  EXPECT_EQ(tasksInDb().at("a2").pos, 2);
}

TEST_F(TabFixture, EditingATaskIntoAnotherCampaignMovesItLastThereAndStoresTheOwner) {
  defineThree();
  select(tab->vtrCmp, campaign("Alpha"), 0);
  fill = [](TEditTaskForm& e) {
    e.cbCampaigns->setCurrentIndex(e.cbCampaigns->findText("Beta"));
    e.edName->setText("a1 moved");
  };
  tab->btnEditFR->click();
  TCampaign* beta = campaign("Beta");
  QTreeWidgetItem* betaNode = tab->FindCampaignNode(tab->vtrCmp, beta);
  ASSERT_EQ(betaNode->childCount(), 3);
  EXPECT_EQ(betaNode->child(2)->text(1), "a1 moved");
  EXPECT_EQ(campaign("Alpha")->TaskCount(), 1);
  const auto rows = tasksInDb();
  EXPECT_EQ(rows.at("a1 moved").campaign, beta->ID);
  EXPECT_EQ(rows.at("a1 moved").freq, 98500);
  EXPECT_EQ(rows.at("a1 moved").pos, 3);
  EXPECT_EQ(rows.count("a1"), 0u);
}

// One editor serves every New and Edit: each opening starts at the campaign
// field, though the last use ended in Observe Time.
TEST_F(TabFixture, EveryOpeningOfTheEditorStartsAtTheCampaignField) {
  struct Opening {
    QPushButton* button;
    const char* task;
  };
  std::vector<std::string> startedIn;
  tab->ShowEditor = [&](TEditTaskForm& e) {
    e.show();
    startedIn.push_back(e.focusWidget() ? e.focusWidget()->objectName().toStdString() : "none");
    e.cbCampaigns->setEditText("Alpha");
    e.edName->setText(QString::number(startedIn.size()));
    e.edFreq->setValue(98.0 + double(startedIn.size()));
    e.edObserve->setFocus();  // the user ends in the last field
    return PressOK(e);
  };
  tab->btnNewFR->click();
  tab->btnNewFR->click();
  select(tab->vtrCmp, campaign("Alpha"), 0);
  tab->btnEditFR->click();
  EXPECT_EQ(startedIn, std::vector<std::string>(3, "cbCampaigns"));
  EXPECT_EQ(campaign("Alpha")->TaskCount(), 2);
}

TEST_F(TabFixture, TypedCampaignNamesCreateOnlyWhatIsNew) {
  ASSERT_TRUE(newTask(tab->btnNewFR, "Night", "n1", "95.7"));
  EXPECT_EQ(tab->vtrCmp->topLevelItemCount(), 1);
  EXPECT_EQ(tab->vtrCmp->topLevelItem(0)->child(0)->text(1), "n1");
  EXPECT_EQ(campaignsInDb().count("Night"), 1u);
  EXPECT_EQ(tasksInDb().at("n1").campaign, campaignsInDb().at("Night"));
  // The same name typed in another case is that campaign, not "NIGHT[-1]".
  ASSERT_TRUE(newTask(tab->btnNewFR, "NIGHT", "n2", "96.0"));
  EXPECT_EQ(tab->vtrCmp->topLevelItemCount(), 1);
  EXPECT_EQ(campaignsInDb().size(), 1u);
  EXPECT_EQ(tasksInDb().at("n2").campaign, campaignsInDb().at("Night"));
  // The same name on the PI page is a campaign of its own.
  ASSERT_TRUE(newTask(tab->btnNewPI, "night", "p", "D3C2"));
  EXPECT_EQ(tab->vtrPI->topLevelItemCount(), 1);
  EXPECT_EQ(campaignsInDb().size(), 2u);
}

TEST_F(TabFixture, ACampaignWithTasksGoesOnlyOnYes) {
  defineThree();
  ASSERT_TRUE(newTask(tab->btnNewFR, "Empty", "e", "90.0"));
  select(tab->vtrCmp, campaign("Empty"), 0);
  tab->btnDelFR->click();  // a task goes without a question
  EXPECT_TRUE(confirmText.isEmpty());
  select(tab->vtrCmp, campaign("Empty"));
  tab->btnDelFR->click();  // and so does an empty campaign
  EXPECT_TRUE(confirmText.isEmpty());
  EXPECT_EQ(campaignsInDb().count("Empty"), 0u);

  select(tab->vtrCmp, campaign("Alpha"));
  confirmAnswer = false;
  tab->btnDelFR->click();
  EXPECT_EQ(confirmText, "Are You Sure?\r\nTasks within Campaign will be deleted permanently!");
  EXPECT_EQ(campaignsInDb().count("Alpha"), 1u);
  EXPECT_EQ(tab->vtrCmp->topLevelItemCount(), 2);
  confirmAnswer = true;
  tab->btnDelFR->click();
  EXPECT_EQ(campaignsInDb().count("Alpha"), 0u);
  EXPECT_EQ(tasksInDb().count("a1") + tasksInDb().count("a2"), 0u);
  EXPECT_EQ(tab->vtrCmp->topLevelItemCount(), 1);
  EXPECT_EQ(tasksInDb().at("b1").pos, 0);
  EXPECT_EQ(tab->cbCampaign->count(), 2);
}

TEST_F(TabFixture, DeleteAndEnterActOnTheirOwnTree) {
  defineThree();
  select(tab->vtrCmp, campaign("Beta"), 0);
  select(tab->vtrPI, campaign("Pi", TCampaignType::cmptPI), 1);
  QTest::keyClick(tab->vtrPI, Qt::Key_Delete);
  EXPECT_EQ(campaign("Pi", TCampaignType::cmptPI)->TaskCount(), 1);
  EXPECT_EQ(campaign("Beta")->TaskCount(), 2);
  EXPECT_EQ(tasksInDb().count("p2"), 0u);

  select(tab->vtrPI, campaign("Pi", TCampaignType::cmptPI), 0);
  const int shown = editorShown;
  QTest::keyClick(tab->vtrPI, Qt::Key_Return);
  EXPECT_EQ(editorShown, shown + 1);
  EXPECT_EQ(shownType, TCampaignType::cmptPI);
  EXPECT_EQ(tab->Editor().edPI->text(), "1000");
  EXPECT_EQ(tab->Editor().edName->text(), "p1");
  QTest::keyClick(tab->vtrCmp, Qt::Key_Return);
  EXPECT_EQ(shownType, TCampaignType::cmptFreq);
  EXPECT_EQ(tab->Editor().edName->text(), "b1");
  EXPECT_DOUBLE_EQ(tab->Editor().edFreq->value(), 100.0);
}

TEST_F(TabFixture, SelectorKeepsItsSelectionAndListsEveryCampaign) {
  defineThree();
  tab->cbCampaign->setCurrentIndex(tab->cbCampaign->findText("[FR] Beta"));
  EXPECT_EQ(tab->lbCampaignType->text(), "Frequency");
  ASSERT_TRUE(newTask(tab->btnNewPI, "Aardvark", "x", "D3C2"));
  EXPECT_EQ(tab->cbCampaign->currentText(), "[FR] Beta");
  select(tab->vtrCmp, campaign("Alpha"));
  confirmAnswer = true;
  tab->btnDelFR->click();
  EXPECT_EQ(tab->cbCampaign->currentText(), "[FR] Beta");
  QStringList items;
  for (int i = 0; i < tab->cbCampaign->count(); ++i) items << tab->cbCampaign->itemText(i);
  items.sort();
  EXPECT_EQ(items, (QStringList{"[FR] Beta", "[PI] Aardvark", "[PI] Pi"}));
  EXPECT_EQ(tab->Controller().SelectedCampaign(), campaign("Beta"));
  tab->cbCampaign->setCurrentIndex(tab->cbCampaign->findText("[PI] Pi"));
  EXPECT_EQ(tab->lbCampaignType->text(), "PI");
}

TEST_F(TabFixture, EditCampaignRenamesButNotToAnEmptyName) {
  defineThree();
  select(tab->vtrCmp, campaign("Alpha"));
  typedName = QString();
  tab->btnEditFR->click();
  EXPECT_EQ(askedValue, "Alpha");
  EXPECT_EQ(campaignsInDb().count("Alpha"), 1u);
  EXPECT_EQ(tab->vtrCmp->topLevelItem(0)->text(0), "Alpha");
  typedName = std::nullopt;  // Cancel
  tab->btnEditFR->click();
  EXPECT_EQ(campaignsInDb().count("Alpha"), 1u);
  typedName = QStringLiteral("Gamma");
  tab->btnEditFR->click();
  EXPECT_EQ(campaignsInDb().count("Gamma"), 1u);
  EXPECT_EQ(campaignsInDb().count("Alpha"), 0u);
  EXPECT_EQ(tab->vtrCmp->topLevelItem(0)->text(0), "Gamma");
  EXPECT_GE(tab->cbCampaign->findText("[FR] Gamma"), 0);
}

TEST_F(TabFixture, EditorRefusesWithItsBalloons) {
  defineThree();
  struct Case {
    const char* what;
    QPushButton* button;
    QString campaign, name, value;
    const char* control;
    const char* message;
  };
  const Case cases[] = {
      {"no campaign", tab->btnNewFR, "", "t", "95.0", "cbCampaigns", "Please Specify Campaign Name!"},
      {"no name", tab->btnNewFR, "Alpha", "", "95.0", "edName", "Please Specify Task Name!"},
      {"PI 0000", tab->btnNewPI, "Pi", "t", "0000", "edPI", "Please Specify Valid PI/CALL!"},
      {"PI ----", tab->btnNewPI, "Pi", "t", "----", "edPI", "Please Specify Valid PI/CALL!"},
      {"frequency twice", tab->btnNewFR, "alpha", "t", "99.0", "edFreq",
       "Frequency 99.00 MHz Already Exists in this Campaign!"},
      {"PI twice", tab->btnNewPI, "Pi", "t", "54a8", "edPI",
       "PI/CALL 54A8/WAAA Already Exists in this Campaign!"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(newTask(c.button, c.campaign, c.name, c.value)) << c.what;
    ui::TBalloon* b = tab->Editor().Balloon();
    EXPECT_TRUE(b->isVisible()) << c.what;
    EXPECT_EQ(b->Caption(), "Error") << c.what;
    EXPECT_EQ(b->AlignControl()->objectName(), c.control) << c.what;
    EXPECT_EQ(tab->Editor().InfoLabel()->text(), c.message) << c.what;
    // The balloon leaves the dialog's other fields and its buttons free.
    for (QWidget* w :
         {static_cast<QWidget*>(tab->Editor().cbCampaigns), static_cast<QWidget*>(tab->Editor().edName),
          static_cast<QWidget*>(tab->Editor().edFreq), static_cast<QWidget*>(tab->Editor().edPI),
          static_cast<QWidget*>(tab->Editor().edCall), static_cast<QWidget*>(tab->Editor().edObserve),
          static_cast<QWidget*>(tab->Editor().OkButton()),
          static_cast<QWidget*>(tab->Editor().CancelButton())})
      if (w && w->isVisible() && w != b->AlignControl()) {
        EXPECT_FALSE(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).intersects(b->geometry()))
            << c.what << ": over " << w->objectName().toStdString();
      }
    tab->Editor().hide();
  }
  EXPECT_EQ(tasksInDb().size(), 6u);
  // Accepted: the frequency in the other campaign.
  ASSERT_TRUE(newTask(tab->btnNewFR, "Beta", "t", "99.0"));
  EXPECT_EQ(tasksInDb().size(), 7u);
}

TEST_F(TabFixture, EditorKeysAndCallLetters) {
  TEditTaskForm& e = tab->Editor();
  int beeps = 0;
  e.Beep = [&] { ++beeps; };
  e.SetEditMode(ui::TFormEditMode::demNew);
  e.SetEditContext(TEditTaskForm::kContextType, TEditTaskForm::TypeContext(TCampaignType::cmptPI));
  e.show();
  e.edPI->clear();
  QTest::keyClicks(e.edPI, "d3g");
  EXPECT_EQ(e.edPI->text(), "D3");
  EXPECT_EQ(beeps, 1);
  QTest::keyClick(e.edPI, Qt::Key_Backspace);
  EXPECT_EQ(e.edPI->text(), "D");
  e.edCall->clear();
  QTest::keyClicks(e.edCall, "wa-aa");
  EXPECT_EQ(beeps, 2);
  EXPECT_EQ(e.edCall->text(), "WAAA");
  EXPECT_EQ(e.edPI->text(), "54A8");  // the North American call-letter rule
  // A typed PI gives the call letters.
  e.edPI->clear();
  QTest::keyClicks(e.edPI, "1000");
  EXPECT_EQ(e.edCall->text(), "KAAA");
  // Letters that make no call sign: the PI field says so.
  e.edCall->clear();
  QTest::keyClicks(e.edCall, "QQQ");
  EXPECT_EQ(e.edPI->text(), "----");
  e.hide();
}

TEST_F(TabFixture, EnablingDuringACampaignAndAReplay) {
  defineThree();
  const QList<QPushButton*> edits = {tab->btnNewFR,  tab->btnEditFR, tab->btnDelFR,  tab->btnUpFR,
                                     tab->btnDownFR, tab->btnNewPI,  tab->btnEditPI, tab->btnDelPI,
                                     tab->btnUpPI,   tab->btnDownPI};
  struct Case {
    const char* what;
    TAlertFlagSet flags;
    bool start, status, edit, selector;
  };
  const Case cases[] = {
      {"campaign", {afgModeA, afgScheduler}, true, true, false, false},
      {"replay", {afgModeA, afgReplay}, false, false, true, false},
      {"idle", {afgModeA}, true, true, true, true},
  };
  // Enabled for the user: its own flag and every panel it sits in.
  auto usable = [&](const QWidget* w) { return OwnEnabled(w) && w->isEnabledTo(tab.get()); };
  for (const Case& c : cases) {
    mf.heldFlags = c.flags;
    tab->AlertForm(c.flags);
    EXPECT_EQ(usable(tab->btnStart), c.start) << c.what;
    EXPECT_EQ(usable(tab->Label(TCampaignLabel::lbFreq)), c.status) << c.what;
    EXPECT_EQ(usable(tab->lbActions), c.status) << c.what;
    for (QPushButton* b : edits)
      EXPECT_EQ(usable(b), c.edit) << c.what << " " << b->objectName().toStdString();
    EXPECT_EQ(usable(tab->cbCampaign), c.selector) << c.what;
    EXPECT_EQ(usable(tab->cbDurLimit), c.selector) << c.what;
    EXPECT_TRUE(usable(tab->vtrCmp)) << c.what;
    EXPECT_TRUE(usable(tab->vtrPI)) << c.what;
    EXPECT_TRUE(usable(tab->chBand)) << c.what;
  }
  // While a campaign runs the keys are off with the buttons.
  mf.heldFlags = {afgModeA, afgScheduler};
  tab->AlertForm(mf.heldFlags);
  select(tab->vtrCmp, campaign("Alpha"), 0);
  QTest::keyClick(tab->vtrCmp, Qt::Key_Delete);
  EXPECT_EQ(campaign("Alpha")->TaskCount(), 2);
  const int shown = editorShown;
  QTest::keyClick(tab->vtrCmp, Qt::Key_Return);
  EXPECT_EQ(editorShown, shown);
}

TEST_F(TabFixture, StartRefusalsAndTheDoubleClickTunesOnlyWhileIdle) {
  tab->btnStartClick();
  EXPECT_EQ(warnings, QStringList{"Please Select Campaign"});
  ASSERT_TRUE(newTask(tab->btnNewFR, "Alpha", "a1", "98.5"));
  select(tab->vtrCmp, campaign("Alpha"), 0);
  tab->btnDelFR->click();
  tab->cbCampaign->setCurrentIndex(0);
  tab->btnStartClick();
  EXPECT_EQ(warnings.last(), "Campaign is Empty!\r\nPlease define Tasks.");
  EXPECT_EQ(tab->btnStart->text(), "Start");

  // Peaks of a scan outside a campaign: the finder of the tab finds them.
  sweep();
  ASSERT_GE(tab->Controller().PeakFinder().PeakCount(), 5);
  EXPECT_GT(tab->chBand->Smooth().count(), 100u);
  mf.calls.clear();
  tab->chBandDblClick(94.6);
  EXPECT_EQ(mf.calls, (std::vector<std::string>{"SetFreq(9470)"}));
  EXPECT_EQ(tab->Controller().PeakFinder().CurrXRef(), -1);
  mf.heldFlags = {afgScheduler};
  tab->chBandDblClick(101.0);
  EXPECT_EQ(mf.calls.size(), 1u);
}

// The chart's balloons belong to the scan it shows: a scan from the band
// scan tab after a campaign was started and stopped (the scheduler idles on)
// gets its own peaks, each on its own curve at its level, a station that
// rose above the threshold gets its balloon and one that fell below has
// none; not the peaks of the scan before.
TEST_F(TabFixture, BandChartBalloonsFollowEachNewScan) {
  defineThree();
  mf.show();
  tab->show();
  tab->AlertForm(TAlertFlagSet{afgModeA, afgConfChange});
  const double threshold = cfg.SCH_LowLevelThreshold;
  const test::TSyntheticStation first[] = {{88800, threshold + 12}, {91400, threshold - 5}, {95700, threshold + 20}};
  const test::TSyntheticStation second[] = {{88800, threshold + 5}, {91400, threshold + 4}, {98500, threshold + 15}};
  TCustomPeakFinder& pf = tab->Controller().PeakFinder();
  const auto levels = [&]() {
    std::vector<std::pair<float, float>> out;
    for (int i = 0; i < pf.PeakCount(); ++i) out.emplace_back(pf.GetPeak(i)->Value.X, pf.GetPeak(i)->Value.Y);
    return out;
  };
  const struct {
    const char* when;
    std::function<void()> before;
  } runs[] = {
      {"idle", [] {}},
      {"after a campaign started and stopped",
       [&] {
         tab->cbCampaign->setCurrentIndex(tab->cbCampaign->findText("[FR] Alpha"));
         tab->btnStartClick();
         ASSERT_EQ(tab->btnStart->text(), "Stop");
         tab->btnStartClick();
         ASSERT_EQ(tab->btnStart->text(), "Start");
       }},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.when);
    mf.models.SigBandScan().Clear();
    sweep([&](double f) { return test::StationsLevel(first, f); });
    EXPECT_EQ(levels(), (std::vector<std::pair<float, float>>{{88800, float(threshold + 12)},
                                                               {95700, float(threshold + 20)}}));
    run.before();
    mf.models.SigBandScan().Clear();
    sweep([&](double f) { return test::StationsLevel(second, f); });
    EXPECT_EQ(levels(), (std::vector<std::pair<float, float>>{{88800, float(threshold + 5)},
                                                               {91400, float(threshold + 4)},
                                                               {98500, float(threshold + 15)}}));
    test::SettleChart(*tab->chBand);
    EXPECT_EQ(pf.BalloonBoxes().size(), 3u);
  }
  mf.hide();
}

// The tuned frequency's label at the top of the chart stands clear of the
// level axis' labels: tuned to the lower end of the band its line runs
// along that axis, and a label just right of it read on from the axis'
// number beside it ("110" and "87.00" as one). Wherever it stands, it keeps
// a line's height clear of every axis label level with it, and whole in the
// plot.
TEST_F(TabFixture, TheTunedFrequencyStandsClearOfTheAxisLabels) {
  mf.show();
  tab->show();
  tab->AlertForm(TAlertFlagSet{afgModeA, afgConfChange});
  sweep();
  for (const QSize size : {QSize(1000, 520), QSize(1580, 820)})
    for (const int32_t tuned : {8700, 8710, 9850, 10800}) {
      SCOPED_TRACE(::testing::Message() << size.width() << " tuned " << tuned);
      mf.lastFreq = tuned;
      mf.resize(size);
      tab->setGeometry(QRect(QPoint(0, 0), size));
      test::SettleChart(*tab->chBand);
      char buf[16];
      std::snprintf(buf, sizeof buf, "%.2f", tuned / 100.0);
      const QRect plot = tab->chBand->plotQRect();
      std::optional<test::TPaintMark> label;
      std::vector<test::TPaintMark> axisLabels;
      for (const test::TPaintMark& m : test::ChartMarks(*tab->chBand)) {
        if (m.kind != test::TPaintMark::Text) continue;
        if (m.text == QLatin1String(buf) && plot.contains(m.rect.toAlignedRect()))
          label = m;
        else if (!QRectF(plot).intersects(m.rect))
          axisLabels.push_back(m);
      }
      ASSERT_TRUE(label.has_value());
      ASSERT_FALSE(axisLabels.empty());
      const double height = label->rect.height();
      for (const test::TPaintMark& a : axisLabels) {
        const bool level = a.rect.bottom() > label->rect.top() && a.rect.top() < label->rect.bottom();
        if (!level) continue;
        const double gap = std::max(label->rect.left() - a.rect.right(), a.rect.left() - label->rect.right());
        EXPECT_GE(gap, height) << "\"" << a.text.toStdString() << "\" is " << gap << " px from the label";
      }
    }
  mf.hide();
}

// With tasks defined, a scan of stations that reach the top of the chart,
// sit on the ends of the band and crowd together: each station has its
// balloon on the band chart, inside the plot and above the station, at the
// tab's size in windows of 1280 x 800 and 1600 x 1000; in one of 1024 x 700
// a station without room above shows a shorter balloon or none, never one
// over its own peak. The tuned frequency's label
// shows whole inside the plot and no balloon covers part of it (a balloon
// over "98." left a stray "50"); tuned beside the chart it is left out.
// No balloon lies over the trace, a station left without one (or shown
// shorter) finds no room for its first (or next) line, and the tuned
// station's balloon finds room beside the label.
TEST_F(TabFixture, BandChartBalloonsStayInsideThePlot) {
  defineThree();
  mf.show();
  tab->show();
  tab->AlertForm(TAlertFlagSet{afgModeA, afgConfChange});  // the settings' colours and ranges
  sweep([](double f) { return test::StationsLevel(test::kBalloonStations, f); });
  TCustomPeakFinder& pf = tab->Controller().PeakFinder();
  // The strongest stations and those on the ends of the band, and at least
  // two of the crowded ones.
  for (const double khz : {87500.0, 101300.0, 104600.0, 108000.0}) {
    const PPeak p = pf.FindNearestX(khz);
    ASSERT_NE(p, nullptr) << khz;
    EXPECT_EQ(p->Value.X, khz);
  }
  EXPECT_GE(pf.PeakCount(), 6);
  // Each station named, so that its balloon has two lines, and tuned in
  // turn; then tuned below the band.
  struct Tuning {
    int32_t tuned;  // 10 kHz
    bool labelled;
  };
  std::vector<Tuning> tunings;
  for (int i = 0; i < pf.PeakCount(); ++i) {
    pf.EnsureInfo(*pf.GetPeak(i)).PI = 0xD301 + i;
    tunings.push_back({static_cast<int32_t>(pf.GetPeak(i)->Value.X / 10), true});
  }
  tunings.push_back({8650, false});
  for (const QSize size : {QSize(1260, 620), QSize(1580, 820), QSize(1000, 520)})
    for (const auto& t : tunings) {
      SCOPED_TRACE(::testing::Message() << size.width() << " tuned " << t.tuned);
      mf.lastFreq = t.tuned;
      mf.resize(size);
      tab->setGeometry(QRect(QPoint(0, 0), size));
      test::SettleChart(*tab->chBand);
      if (size.width() > 1000) {
        EXPECT_EQ(pf.BalloonBoxes().size(), static_cast<size_t>(pf.PeakCount()));
      } else {
        EXPECT_GE(pf.BalloonBoxes().size() * 3, static_cast<size_t>(pf.PeakCount()) * 2);
      }
      EXPECT_EQ(test::BalloonsOutsidePlot(pf, *tab->chBand), "");
      EXPECT_EQ(test::BalloonsOverStations(pf), "");
      EXPECT_EQ(test::BalloonsOverTraces(pf, *tab->chBand), "");
      EXPECT_EQ(test::BalloonsShortOfTheirRoom(pf, *tab->chBand), "");
      // The tuned station's balloon stands beside the tuned frequency's label.
      const std::string tunedName = QString::number(t.tuned / 100.0, 'f', 2).toStdString();
      for (const auto& d : pf.DrawnBalloons()) {
        if (t.labelled && d.text.substr(0, d.text.find('\n')) == tunedName) {
          EXPECT_GE(d.fit.lines, 1) << "the tuned station without its balloon";
        }
      }
      const std::optional<chart::Rect> label = tab->TunedLabelBox();
      ASSERT_EQ(label.has_value(), t.labelled);
      if (!label) continue;
      const chart::Rect plot = tab->chBand->plotRect();
      EXPECT_TRUE(label->left >= plot.left && label->right <= plot.right && label->top >= plot.top &&
                  label->bottom <= plot.bottom);
      for (const chart::Rect& b : pf.BalloonBoxes()) EXPECT_FALSE(b.grown(1).intersects(*label));
    }
  mf.lastFreq = 9850;
  test::SettleChart(*tab->chBand);
  EXPECT_FALSE(test::saveSnapshot(*tab, "balloons", "scheduler_view").empty());
  mf.hide();
}

// The stations of the simulated receiver's band as a scan measures them.
constexpr test::TSyntheticStation kSimBand[] = {{88800, 50}, {91400, 41},  {95700, 62},  {98500, 64}, {100600, 56},
                                                {101300, 43}, {103200, 57}, {104600, 56}, {106900, 30}};

// The tab's sizes in a window of 1024 x 700, where the band chart is as
// short as it gets, and in windows of 1280 x 800 and 1600 x 1000.
const QSize kTabSizes[] = {QSize(1000, 520), QSize(1260, 620), QSize(1580, 820)};

// The band chart's level axis (-20 to 110 dBµV, labels every 10 dB) on the
// chart of a window of 1024 x 700, about 140 pixels high, takes a coarser
// step (every 20 dB or more) so that its labels do not run into each other;
// in the larger windows they stand apart too.
TEST_F(TabFixture, TheLevelAxisLabelsStandApartAtEverySize) {
  mf.show();
  tab->show();
  tab->AlertForm(TAlertFlagSet{afgModeA, afgConfChange});
  sweep([](double f) { return test::StationsLevel(kSimBand, f); });
  for (const QSize size : kTabSizes) {
    SCOPED_TRACE(size.width());
    mf.resize(size);
    tab->setGeometry(QRect(QPoint(0, 0), size));
    test::SettleChart(*tab->chBand);
    const std::vector<std::string> touching = test::TouchingAxisLabels(*tab->chBand, test::ChartMarks(*tab->chBand));
    EXPECT_TRUE(touching.empty()) << ::testing::PrintToString(touching);
    const QStringList levels = tab->chBand->leftAxis().tickLabels();
    EXPECT_GE(levels.size(), 3) << levels.join(' ').toStdString();
    if (size.width() == 1000) {
      EXPECT_LE(tab->chBand->plotQRect().height(), 150);
    }
  }
  EXPECT_FALSE(test::saveSnapshot(*tab, "campaigns_gui", "band_chart_levels").empty());
  mf.hide();
}

// Tuned to each station of the band in turn, at every size: its balloon (the
// green one, over the tuned line) names the PI heard there ("98.50" and
// "D3C2"). Where the chart has no room for a second line above the station,
// the PI stands beside the frequency on one line.
TEST_F(TabFixture, TheTunedStationsBalloonNamesItsPIAtEverySize) {
  mf.show();
  tab->show();
  tab->AlertForm(TAlertFlagSet{afgModeA, afgConfChange});
  sweep([](double f) { return test::StationsLevel(kSimBand, f); });
  TCustomPeakFinder& pf = tab->Controller().PeakFinder();
  ASSERT_GE(pf.PeakCount(), 7);
  for (int i = 0; i < pf.PeakCount(); ++i) pf.EnsureInfo(*pf.GetPeak(i)).PI = 0xD301 + i;
  for (const QSize size : kTabSizes) {
    mf.resize(size);
    tab->setGeometry(QRect(QPoint(0, 0), size));
    for (int i = 0; i < pf.PeakCount(); ++i) {
      const int32_t khz = int32_t(pf.GetPeak(i)->Value.X);
      SCOPED_TRACE(::testing::Message() << size.width() << " tuned " << khz);
      // The receiver tuned there, its signal-quality record in.
      mf.lastFreq = khz / 10;
      TZK2_RSQ rsq{};
      rsq.RSQ.FREQ = uint16_t(khz / 10);
      tab->UpdateRSQ(rsq, 0.0, true);
      test::SettleChart(*tab->chBand);
      char pi[16];
      std::snprintf(pi, sizeof pi, "%04X", 0xD301 + i);
      // The stations' balloons come in peak order.
      ASSERT_EQ(pf.DrawnBalloons().size(), size_t(pf.PeakCount()));
      const TCustomPeakFinder::TDrawnBalloon* tuned = &pf.DrawnBalloons()[size_t(i)];
      // The lines it shows.
      const QStringList lines = QString::fromStdString(tuned->text).split('\n').mid(0, tuned->fit.lines);
      EXPECT_TRUE(lines.join(' ').contains(pi)) << "shows \"" << lines.join('|').toStdString() << "\" of \""
                                                << tuned->text << "\"";
      EXPECT_TRUE(lines.join(' ').startsWith(QString::number(khz / 1000.0, 'f', 2)));
    }
    if (size.width() == 1000) {
      mf.lastFreq = 9850;
      TZK2_RSQ rsq{};
      rsq.RSQ.FREQ = 9850;
      tab->UpdateRSQ(rsq, 0.0, true);
      test::SettleChart(*tab->chBand);
      EXPECT_FALSE(test::saveSnapshot(*tab, "campaigns_gui", "tuned_balloon_1024").empty());
    }
  }
  mf.hide();
}

// The status in a window of 1024 and of 1600 pixels, with the texts a
// running campaign shows: every caption and value whole; the campaign list
// beside it keeps its designed size. A campaign's name runs across its
// row, whose other cells are empty; a task name cut to its column holds
// its text whole as its hint, and values (frequency, observation time)
// are never cut.
TEST_F(TabFixture, StatusAndCampaignsShowWholeInNarrowAndWideWindows) {
  ASSERT_TRUE(newTask(tab->btnNewFR, "161226_020000 Vienna drive test", "Manual observation of the ring road",
                      "98.5"));
  mf.show();
  tab->show();
  tab->AlertForm(TAlertFlagSet{afgModeA, afgConfChange});
  using L = TCampaignLabel;
  const std::pair<L, const char*> shown[] = {{L::lbElapsed, "00:59:59"}, {L::lbRemaining, "05:00:01"},
                                             {L::lbLoops, "12"},         {L::lbLevel, "61.6 dBµV"},
                                             {L::lbPTY, "Pop Music"},    {L::lbPS, "ZK TEST"},
                                             {L::lbAF, "87.6, 88.8"},    {L::lbTFreq, "98.50 MHz"},
                                             {L::lbSwType, "AF"},        {L::lbSwFrom, "101.30 MHz"}};
  for (const auto& [l, text] : shown) tab->Label(l)->setText(QString::fromUtf8(text));
  for (const int width : {1016, 1594}) {
    SCOPED_TRACE(width);
    mf.resize(width, 620);
    tab->setGeometry(0, 0, width, 620);
    QCoreApplication::processEvents();
    const std::vector<std::string> cut = test::ClippedTexts(*tab->gbStatus);
    EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
    const std::vector<std::string> squeezed = test::SqueezedControls(*tab->gbStatus);
    EXPECT_TRUE(squeezed.empty()) << ::testing::PrintToString(squeezed);
    EXPECT_EQ(tab->pcCampaigns->size(), QSize(470, 307));
    QTreeWidget* tree = tab->vtrCmp;
    QTreeWidgetItem* camp = tree->topLevelItem(0);
    ASSERT_NE(camp, nullptr);
    EXPECT_TRUE(camp->isFirstColumnSpanned());
    QTreeWidgetItem* task = camp->child(0);
    ASSERT_NE(task, nullptr);
    for (int c = 1; c < 4; ++c) {
      const int need = tree->fontMetrics().horizontalAdvance(task->text(c));
      if (c >= 2) {
        EXPECT_GT(tree->columnWidth(c), need) << "value of column " << c;
      }
      if (tree->columnWidth(c) <= need) {
        EXPECT_EQ(task->toolTip(c), task->text(c)) << c;
      }
    }
  }
  mf.hide();
}

TEST_F(TabFixture, CampaignLogRowsGoToTheDatabaseTheTabWasHanded) {
  defineThree();
  tab->cbCampaign->setCurrentIndex(tab->cbCampaign->findText("[FR] Alpha"));
  TCampaignLogContext ctx;
  ctx.Ident = "151226_120000";
  EXPECT_TRUE(tab->Controller().Logger().LogCampaignEvent(clManualStop, ctx));
  const db::TDBList rows = db.module->ReadList(db::LIST_CAMPAIGNLOG, nullptr);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(dynamic_cast<const db::TCampaignLogRecord&>(*rows[0]).CLID, clManualStop);
}

TEST_F(TabFixture, Snapshots) {
  defineThree();
  tab->show();
  tab->AlertForm(TAlertFlagSet{afgModeA, afgConfChange});
  tab->pcCampaigns->setCurrentIndex(0);
  EXPECT_FALSE(test::saveSnapshot(*tab, "campaigns_gui", "tab_frequency_page").empty());
  tab->pcCampaigns->setCurrentIndex(1);
  EXPECT_FALSE(test::saveSnapshot(*tab, "campaigns_gui", "tab_pi_page").empty());
  tab->hide();

  TEditTaskForm& e = tab->Editor();
  select(tab->vtrCmp, campaign("Alpha"), 0);
  fill = [&](TEditTaskForm& f) {
    f.move(200, 200);
    EXPECT_FALSE(
        test::saveSnapshot(test::EditFormScreenImage(f), "campaigns_gui", "editor_frequency_task").empty());
  };
  tab->btnEditFR->click();
  EXPECT_FALSE(newTask(tab->btnNewPI, "Pi", "t", "0000"));
  ASSERT_TRUE(e.Balloon()->isVisible());
  e.show();
  e.move(200, 200);
  EXPECT_FALSE(
      test::saveSnapshot(test::EditFormScreenImage(e), "campaigns_gui", "editor_pi_task_error").empty());
  e.hide();
}

// --- a PI campaign of the simulated receiver on the scheduler's thread ----

struct ScenarioFixture : ::testing::Test, test::QtAppFirst {
  ScenarioFixture() {
    TCampaignSimHostOptions o;
    o.DbFolder = dir.path();
    host = std::make_unique<TCampaignSimHost>(o);
    host->Settings().SCH_BufferingTime = 1;
    host->Settings().SCH_LowLevelThreshold = 20.0;
    cfg = host->Settings();
    mf.appConfig = &host->Settings();
    tab = ui::makeFormPtr<TtbScheduler>(&mf, &mf);
    tab->resize(1280, 720);
    tab->UseHost(*host, host->clock(), queued, true);
    host->SetFeeds(&tab->Feeds());
    tab->SetDM(&host->Database());
    tab->ShowEditor = [](TEditTaskForm& e) {
      e.show();
      e.cbCampaigns->setEditText("PI run");
      e.edName->setText("Task 1");
      e.edPI->setText("D311");
      e.edObserve->setValue(3);
      return PressOK(e);
    };
    tab->Controller().OnLogged = [this](int32_t code, bool stored) {
      codes.push_back(code);
      EXPECT_TRUE(stored) << code;
    };
    started = host->Start();
    // The settings as the program applies them at its start.
    tab->AlertForm(TAlertFlagSet{afgConfChange});
  }
  ~ScenarioFixture() override {
    tab->Scheduler().Terminate();
    host->Stop();
  }
  // Runs the receiver and the scheduler's GUI half until done() or a
  // wall-clock bound that only catches a hung thread.
  bool pumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      host->RunFor(10);
      queued.runPending();
    }
    return done();
  }
  bool logged(int32_t code) const { return std::find(codes.begin(), codes.end(), code) != codes.end(); }

  test::TempDir dir;
  std::unique_ptr<TCampaignSimHost> host;
  QueuedInvoker queued;
  TConfigData cfg;
  test::FakeMainForm mf;
  ui::FormPtr<TtbScheduler> tab;
  std::vector<int32_t> codes;
  bool started = false;
};

TEST_F(ScenarioFixture, PICampaignShownWhileItRunsAndAfterTheStop) {
  if (testing::SkipLongDriveUnderTSan()) GTEST_SKIP() << "long drive: run by the other builds";
  ASSERT_TRUE(started);
  tab->btnNewPI->click();
  ASSERT_EQ(tab->vtrPI->topLevelItemCount(), 1);
  tab->cbCampaign->setCurrentIndex(tab->cbCampaign->findText("[PI] PI run"));
  tab->btnStartClick();
  EXPECT_EQ(tab->btnStart->text(), "Stop");
  EXPECT_EQ(tab->pcCampaigns->currentIndex(), 1);
  EXPECT_EQ(tab->edIdentifier->text().size(), 13);
  ASSERT_TRUE(pumpUntil([&] { return logged(clTask); }));
  EXPECT_EQ(codes, (std::vector<int32_t>{clInfo, clBandScan, clAnalyzePeak, clSwitchFromBandScan, clTask}));

  auto text = [&](TCampaignLabel l) { return tab->Label(l)->text().toStdString(); };
  EXPECT_EQ(text(TCampaignLabel::lbSwType), "Band Scan");
  EXPECT_EQ(text(TCampaignLabel::lbTFreq), "95.70 MHz");
  EXPECT_EQ(text(TCampaignLabel::lbTPI), "D311");
  EXPECT_EQ(text(TCampaignLabel::lbFreq), "95.70 MHz");
  EXPECT_FALSE(text(TCampaignLabel::lbLat).empty());
  EXPECT_FALSE(text(TCampaignLabel::lbElapsed).empty());
  EXPECT_EQ(text(TCampaignLabel::lbRemaining), "\xE2\x88\x9E");
  const rds::TRDSDataCollector* rds = host->RDSCollector();
  EXPECT_FALSE(text(TCampaignLabel::lbPTY).empty());
  EXPECT_EQ(text(TCampaignLabel::lbPTY), std::string(rds::PTYName(host->Settings().APP_RDSMode, rds->PTY())));
  EXPECT_FALSE(tab->lbActions->item(0)->text().isEmpty());
  EXPECT_GE(tab->Controller().PeakFinder().PeakCount(), 5);
  EXPECT_GT(tab->chBand->Smooth().count(), 100u);
  // Editing is off while it runs; Stop and the status are on.
  EXPECT_FALSE(OwnEnabled(tab->btnNewPI));
  EXPECT_TRUE(OwnEnabled(tab->btnStart) && tab->btnStart->isEnabledTo(tab.get()));
  EXPECT_TRUE(tab->Label(TCampaignLabel::lbTFreq)->isEnabledTo(tab.get()));
  EXPECT_TRUE(OwnEnabled(tab->vtrPI));
  // The AF count and method ("4A"), not the format.
  EXPECT_FALSE(text(TCampaignLabel::lbAF).empty());
  EXPECT_EQ(text(TCampaignLabel::lbAF).find('%'), std::string::npos);
  tab->show();
  QCoreApplication::processEvents();
  EXPECT_FALSE(test::saveSnapshot(*tab, "campaigns_gui", "scenario_running").empty());
  EXPECT_GE(tab->Controller().PeakFinder().BalloonBoxes().size(), 5u);
  // The balloon of the tuned peak names the PI heard there, on its line.
  EXPECT_EQ(tab->GetPeakBalloonText(*tab->Controller().PeakFinder().FindNearestX(95700, 0)), "95.70 D311");

  tab->btnStartClick();
  ASSERT_TRUE(
      pumpUntil([&] { return tab->Scheduler().State() == TSchedulerState::ssIdle && logged(clManualStop); }));
  EXPECT_EQ(tab->btnStart->text(), "Start");
  EXPECT_TRUE(OwnEnabled(tab->btnNewPI));
  // The stop tunes back to the frequency of before the campaign; the receiver
  // confirms that tune on its own time, which on a loaded machine can come
  // after the scheduler is idle again.
  pumpUntil([&] { return host->GetLastFreq() == 9850; });
  EXPECT_EQ(host->GetLastFreq(), 9850);
  QCoreApplication::processEvents();     // the chart's queued redraw
  EXPECT_FALSE(test::saveSnapshot(*tab, "campaigns_gui", "scenario_stopped").empty());
  tab->hide();
}

}  // namespace
}  // namespace zk::campaigns
