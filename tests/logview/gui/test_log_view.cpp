// The log viewer tab over a fixture database with known rows in every log:
// what each page shows with and without picks, the lists' contents and
// order, the change kinds, the RDS mode, the lock while a campaign runs,
// hostile campaign names against an outside count, and a failing database.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "core/datetime.h"
#include "data/settings/config_data.h"
#include "log_view_tab.h"
#include "logview/gui/tab_log_view.h"
#include "storage/db/log_dataset.h"
#include "storage/db/log_fields.h"
#include "storage/test_db_util.h"
#include "support/clipped_texts.h"
#include "support/database_reader.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "ui/control_walk.h"
#include "ui/frames/form_life.h"

namespace zk::logview {
namespace {

namespace fs = std::filesystem;
using db::testing::makeTempFolder;

// Days of the fixture: 31 Jan, 1 Feb and 2 Feb 2024.
constexpr double kDayA = 45322.0, kDayB = 45323.0, kDayC = 45324.0;
constexpr int kRawRows = 2500;

int64_t at(double day, int64_t ms) { return db::DT2DB(day) + 36000000 + ms; }

// Day texts day first.
void dayFirst(db::TDBMFB& m) {
  m.SetOnDateTimeFormat([](double dt, bool, bool, bool, std::string& s) {
    const int days = int(std::floor(dt));
    static const std::array<std::string, 3> names{"31.01.2024", "01.02.2024", "02.02.2024"};
    const int i = days - int(kDayA);
    s = i >= 0 && i < 3 ? names[size_t(i)] : std::to_string(days);
  });
}

std::unique_ptr<db::TDBMFB> openModule(const fs::path& folder) {
  auto m = std::make_unique<db::TDBMFB>(folder, db::TDBMFB::Options{});
  m->OpenDB();
  dayFirst(*m);
  return m;
}

void fillFixture(db::TDBMFB& m) {
  db::fb::Transaction tr(m.Connection());
  {
    // Raw groups: 98500 on days A and C, 101100 on B, 0 on A, 1 (MPX) on B.
    db::fb::Statement s(tr,
                        "INSERT INTO RDSRAWLOG (DTC, DTM, VERSIONID, FREQ, DATAB) VALUES (?, ?, 1, ?, ?)");
    for (int64_t i = 0; i < kRawRows; ++i) {
      int64_t freq;
      double day;
      switch (i % 5) {
        case 3:
          freq = 101100, day = kDayB;
          break;
        case 4:
          freq = i % 10 == 4 ? 0 : 1, day = i % 10 == 4 ? kDayA : kDayB;
          break;
        default:
          freq = 98500, day = i < kRawRows / 2 ? kDayA : kDayC;
      }
      s.set(0, i);
      s.set(1, at(day, i));
      s.set(2, freq);
      s.setBlob(3, std::vector<uint8_t>(24, uint8_t(i)));
      s.execute();
    }
  }
  {
    db::fb::Statement s(
        tr, "INSERT INTO RDSSUMMARYLOG (DTC, DTM, VERSIONID, FREQ, PI, PS) VALUES (0, ?, 1, 98500, ?, ?)");
    for (int64_t i = 0; i < 3; ++i) {
      s.set(0, at(kDayA, i));
      s.set(1, int64_t(0x1234 + i));
      s.set(2, std::string("STATION") + char('0' + i));
      s.execute();
    }
  }
  {
    db::fb::Statement s(tr, "INSERT INTO CHANGES (DTC, DTM, DCID, DCDATA) VALUES (0, ?, ?, ?)");
    const int64_t codes[] = {256, 4098, 257, 256, 4098, 4100};
    for (int64_t i = 0; i < 6; ++i) {
      s.set(0, at(i < 3 ? kDayA : kDayB, i));
      s.set(1, codes[i]);
      s.setBlob(2, std::vector<uint8_t>{});
      s.execute();
    }
  }
  {
    db::fb::Statement s(tr,
                        "INSERT INTO CAMPAIGNLOG (DTC, DTM, CNAME, CIDENT, CTYPE, TNAME, TFREQ, CLID) "
                        "VALUES (0, ?, ?, 'ID1', ?, 'task', 98500, 1)");
    const std::pair<const char*, int64_t> rows[] = {
        {"O'Brien", 1}, {"O'Brien", 1}, {"x' OR '1'='1", 2}, {"Tour", 1}, {"tour", 5}};
    int64_t i = 0;
    for (auto [name, type] : rows) {
      s.set(0, at(kDayA, i++));
      s.set(1, std::string(name));
      s.set(2, type);
      s.execute();
    }
  }
  {
    db::fb::Statement s(
        tr,
        "INSERT INTO ACRDLOG (DTC, DTM, VERSIONID, FREQ, STATUS, CID, TECH, TS, REFTIME, TMOFFSET) "
        "VALUES (0, ?, 1, 98500, 'Detected', 'C1', 'T', 0, 0, 0)");
    for (int64_t i = 0; i < 2; ++i) {
      s.set(0, at(kDayB, i));
      s.execute();
    }
  }
  tr.commit();
  m.Connection().executeImmediate("CREATE TABLE CANARY (X INTEGER)");
}

// Rows of one campaign as the scheduler writes them (a frequency campaign of
// one task), a millisecond apart on the third day from firstMs on.
struct TCampaignRows {
  std::string name, ident, task = "task";
  int64_t freq = 98500;
  int rows = 1;
  int64_t firstMs = 0;
};
void writeCampaign(db::TDBMFB& m, const TCampaignRows& c) {
  db::fb::Transaction tr(m.Connection());
  db::fb::Statement camp(tr,
                         "INSERT INTO CAMPAIGNLOG (DTC, DTM, CNAME, CIDENT, CTYPE, TNAME, TFREQ, CLID) "
                         "VALUES (0, ?, ?, ?, 1, ?, ?, 1)");
  for (int i = 0; i < c.rows; ++i) {
    camp.set(0, at(kDayC, c.firstMs + i));
    camp.set(1, c.name);
    camp.set(2, c.ident);
    camp.set(3, c.task);
    camp.set(4, c.freq);
    camp.execute();
  }
  tr.commit();
}

// The fixture database's folder, made once (and removed at exit); each
// test works on a copy.
struct Fixture {
  fs::path dir = makeTempFolder("logview_fixture");
  fs::path file;
  Fixture() {
    auto m = openModule(dir);
    fillFixture(*m);
    file = m->DatabasePath();
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};
const Fixture& fixture() {
  static const Fixture f;
  return f;
}

class LogView : public ::testing::Test, public test::QtAppFirst, public test::TLogViewTab {
 protected:
  void SetUp() override {
    folder = makeTempFolder("logview");
    fs::copy(fixture().dir, folder, fs::copy_options::recursive);
    dbm = openModule(folder);
    main.appConfig = &config;
    config.APP_RDSMode = TRDSMode::modeRDS;
    makeView(dbm.get(), QSize(1200, 700));
  }
  void TearDown() override {
    closeView();
    dbm.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  QStringList items(const char* list) {
    QStringList r;
    auto* l = find<QListWidget>(list);
    for (int i = 0; l && i < l->count(); ++i) r << l->item(i)->text();
    return r;
  }
  // The user's pick: the list's own change, then what it queued.
  void pick(const char* list, const QString& text) {
    auto* l = find<QListWidget>(list);
    ASSERT_TRUE(l);
    const auto found = l->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    l->setCurrentItem(found.first());
    QCoreApplication::processEvents();
  }
  QString count(const char* label) { return find<QLabel>(label)->text(); }
  // The tab shown on its campaign page, as the user opens it: the list of
  // campaigns; none when the window did not show.
  QTableView* showCampaignList() {
    main.show();
    view->show();
    if (!QTest::qWaitForWindowExposed(&main)) return nullptr;
    find<QTabWidget>("PageControl1")->setCurrentIndex(TtbLogView::pgCampaign);
    QCoreApplication::processEvents();
    return find<QTableView>("dbgehCAMP");
  }
  void toggleChange(const char* kind) {
    auto* l = find<QListWidget>("clbChange");
    const auto it = l->findItems(kind, Qt::MatchExactly);
    ASSERT_EQ(it.size(), 1);
    it.first()->setCheckState(it.first()->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }

  fs::path folder;
  std::unique_ptr<db::TDBMFB> dbm;
  TConfigData config{};
};

TEST_F(LogView, PagesInOrderWithEveryRowWhenNothingIsPicked) {
  auto* pc = find<QTabWidget>("PageControl1");
  QStringList tabs;
  for (int i = 0; i < pc->count(); ++i) tabs << pc->tabText(i);
  EXPECT_EQ(tabs, (QStringList{"RDS Raw", "RDS Summary", "Data Change", "Campaigns", "System", "Watermark"}));
  auto* pc2 = find<QTabWidget>("PageControl2");
  EXPECT_EQ(pc2->tabText(0), "List View");
  EXPECT_EQ(pc2->tabText(1), "GPS View");

  EXPECT_EQ(count("lbRawRDSRecords"), QString::number(kRawRows));
  EXPECT_EQ(count("lbSumRDSRecords"), "3");
  EXPECT_EQ(count("lbSystemRecords"), "2");  // code 256 only
  EXPECT_EQ(count("lbDCRecords"), "4");      // every other code
  EXPECT_EQ(count("lbCampaignRecords"), "5");
  EXPECT_EQ(count("lbACRDRecords"), "2");
  EXPECT_EQ(find<QTableView>("dbgehRawRDS")->model()->rowCount(), kRawRows);
  QStringList titles;
  auto* camp = find<QTableView>("dbgehCAMP")->model();
  for (int c = 0; c < camp->columnCount(); ++c) titles << camp->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(titles, (QStringList{"Date/Time", "Campaign Type", "Campaign Name", "Campaign ID", "Task Name",
                                 "Freq[MHz]/PI/CALL", "Switch Type", "Switch From", "Data Type"}));
  // PI codes in the mode of the settings from the start.
  EXPECT_EQ(find<QTableView>("dbgehSumRDS")->model()->index(0, 2).data().toString(), "1234");
  EXPECT_EQ(view->Filter(TtbLogView::pgSystem).Where(), "DCID = 256");
  EXPECT_EQ(view->Filter(TtbLogView::pgDataChange).Where(), "DCID <> 256");
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();

  view->Clear();
  EXPECT_EQ(count("lbRawRDSRecords"), "");
}

TEST_F(LogView, FrequencyNarrowsTheListsAndAnyFreqRestores) {
  // 0 is never listed, 1 reads "MPX Mode"; days first to last in date order.
  EXPECT_EQ(items("lbFreq"), (QStringList{"Any Freq", "MPX Mode", "98.50", "101.10"}));
  EXPECT_EQ(items("lbDateFrom"), (QStringList{"Any Date", "31.01.2024", "01.02.2024", "02.02.2024"}));
  pick("lbFreq", "101.10");
  EXPECT_EQ(items("lbFreq"), (QStringList{"Any Freq", "101.10"}));
  EXPECT_EQ(items("lbDateFrom"), (QStringList{"Any Date", "01.02.2024"}));
  EXPECT_EQ(count("lbRawRDSRecords"), "500");
  pick("lbFreq", "Any Freq");
  pick("lbFreq", "98.50");
  // Days A and C have rows, B between them is listed too.
  EXPECT_EQ(items("lbDateTo"), (QStringList{"Any Date", "31.01.2024", "01.02.2024", "02.02.2024"}));
  EXPECT_EQ(count("lbRawRDSRecords"), "1500");
  pick("lbDateFrom", "02.02.2024");
  EXPECT_EQ(count("lbRawRDSRecords"), "750");
  EXPECT_EQ(find<QListWidget>("lbFreq")->currentItem()->text(), "98.50");
  pick("lbFreq", "Any Freq");
  pick("lbDateFrom", "Any Date");
  EXPECT_EQ(items("lbFreq"), (QStringList{"Any Freq", "MPX Mode", "98.50", "101.10"}));
  EXPECT_EQ(count("lbRawRDSRecords"), QString::number(kRawRows));
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// The program logs while the tab is open: a page shown again (a page change,
// the tab brought to the front, a refresh) counts and lists what the database
// holds now, under the picks the user made.
TEST_F(LogView, RowsWrittenSinceTheBindingShowWhenAPageIsShownAgain) {
  auto write = [&](int64_t freq, int rows, const char* campaign) {
    db::fb::Transaction tr(dbm->Connection());
    db::fb::Statement raw(tr, "INSERT INTO RDSRAWLOG (DTC, DTM, VERSIONID, FREQ, DATAB) VALUES (0, ?, 1, ?, ?)");
    for (int i = 0; i < rows; ++i) {
      raw.set(0, at(kDayC, 5000 + i));
      raw.set(1, freq);
      raw.setBlob(2, std::vector<uint8_t>(24, 7));
      raw.execute();
    }
    db::fb::Statement camp(tr,
                           "INSERT INTO CAMPAIGNLOG (DTC, DTM, CNAME, CIDENT, CTYPE, TNAME, TFREQ, CLID) "
                           "VALUES (0, ?, ?, 'ID9', 1, 'task', 104600, 1)");
    camp.set(0, at(kDayC, 1));
    camp.set(1, std::string(campaign));
    camp.execute();
    tr.commit();
  };
  auto* pages = find<QTabWidget>("PageControl1");
  auto showPage = [&](TtbLogView::TPage page) {
    pages->setCurrentIndex(page == TtbLogView::pgRawRDS ? TtbLogView::pgSummary : TtbLogView::pgRawRDS);
    pages->setCurrentIndex(page);
  };

  write(104600, 7, "Drive 9");
  showPage(TtbLogView::pgRawRDS);
  EXPECT_EQ(count("lbRawRDSRecords"), QString::number(kRawRows + 7));
  EXPECT_EQ(items("lbFreq"), (QStringList{"Any Freq", "MPX Mode", "98.50", "101.10", "104.60"}));
  pick("lbFreq", "104.60");
  EXPECT_EQ(count("lbRawRDSRecords"), "7");
  EXPECT_EQ(find<QTableView>("dbgehRawRDS")->model()->rowCount(), 7);

  // A pick stays across the refresh, and so does its narrowing.
  write(104600, 3, "Drive 9");
  showPage(TtbLogView::pgRawRDS);
  EXPECT_EQ(find<QListWidget>("lbFreq")->currentItem()->text(), "104.60");
  EXPECT_EQ(items("lbFreq"), (QStringList{"Any Freq", "104.60"}));
  EXPECT_EQ(count("lbRawRDSRecords"), "10");

  // The tab brought to the front again reads the shown page anew.
  main.show();
  view->hide();
  write(104600, 2, "Drive 10");
  view->show();
  EXPECT_EQ(count("lbRawRDSRecords"), "12");

  showPage(TtbLogView::pgCampaign);
  EXPECT_EQ(count("lbCampaignRecords"), "8");
  EXPECT_TRUE(items("lbCName").contains("Drive 10"));
  EXPECT_TRUE(items("lbCID").contains("ID9"));
  pick("lbCType", "Frequency");
  pick("lbCName", "Drive 9");
  EXPECT_EQ(count("lbCampaignRecords"), "2");
  EXPECT_EQ(find<QTableView>("dbgehCAMP")->model()->rowCount(), 2);
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(LogView, UncheckedChangeKindsAreExcludedAndDaySelectionsCleared) {
  pick("lbFromDC", "01.02.2024");
  EXPECT_EQ(count("lbDCRecords"), "2");
  toggleChange("PI");
  toggleChange("FREQ");
  EXPECT_EQ(view->Filter(TtbLogView::pgDataChange).Where(), "DCID <> 256 AND DCID <> 4098 AND DCID <> 257");
  EXPECT_EQ(find<QListWidget>("lbFromDC")->currentRow(), 0);
  EXPECT_EQ(count("lbDCRecords"), "1");
  toggleChange("PI");
  EXPECT_EQ(count("lbDCRecords"), "3");
}

TEST_F(LogView, ColumnChoosersShowAndHideColumns) {
  auto* grid = find<QTableView>("dbgehSumRDS");
  auto* chooser = find<QListWidget>("clbEXT");
  ASSERT_EQ(chooser->count(), grid->model()->columnCount());
  QStringList shown;
  for (int c = 0; c < grid->model()->columnCount(); ++c) {
    EXPECT_EQ(chooser->item(c)->text(), grid->model()->headerData(c, Qt::Horizontal).toString());
    EXPECT_EQ(chooser->item(c)->checkState() == Qt::Checked, !grid->isColumnHidden(c));
    if (!grid->isColumnHidden(c)) shown << chooser->item(c)->text();
  }
  EXPECT_EQ(shown, (QStringList{"Date/Time", "Freq", "PI", "PTY", "PS", "RTA", "AF"}));
  chooser->item(4)->setCheckState(Qt::Checked);  // TP
  EXPECT_FALSE(grid->isColumnHidden(4));
  chooser->item(0)->setCheckState(Qt::Unchecked);
  EXPECT_TRUE(grid->isColumnHidden(0));

  auto* wm = find<QTableView>("dbgehACRD");
  auto* clbACRD = find<QListWidget>("clbACRD");
  for (int c = 0; c < wm->model()->columnCount(); ++c) EXPECT_FALSE(wm->isColumnHidden(c));
  clbACRD->item(2)->setCheckState(Qt::Unchecked);
  EXPECT_TRUE(wm->isColumnHidden(2));
}

TEST_F(LogView, RbdsRetitlesThePIColumnCall) {
  auto* grid = find<QTableView>("dbgehSumRDS");
  EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), "PI");
  config.APP_RDSMode = TRDSMode::modeRBDS;
  view->AlertForm(TAlertFlagSet{afgConfChange});
  EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), "CALL");
  EXPECT_EQ(view->DataSet(TtbLogView::pgCampaign)->Tag, 2);
  EXPECT_EQ(view->DataSet(TtbLogView::pgDataChange)->Tag, 2);
  config.APP_RDSMode = TRDSMode::modeRDS;
  view->AlertForm(TAlertFlagSet{afgConfChange});
  EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), "PI");
}

TEST_F(LogView, EveryControlIsLockedWhileACampaignOrReplayRuns) {
  struct Case {
    TAlertFlagSet held;
    TAlertFlagSet broadcast;
    bool locked;
  };
  const Case cases[] = {
      {{afgScheduler}, {afgConfChange}, true},
      {{afgReplay}, {afgBandScanStop}, true},  // a flag that would enable elsewhere
      {{afgScheduler}, {afgGlobalDisable}, true},
      {{}, {afgGlobalDisable}, false},  // the tab ignores the broadcast's own wish
      {{}, {}, false},
  };
  for (const Case& c : cases) {
    main.heldFlags = c.held;
    view->AlertForm(c.broadcast);
    for (const char* name : {"lbFreq", "lbCName", "clbEXT", "clbChange", "btnExportRAW", "btnExportCamp",
                             "dbgehRawRDS", "dbgehACRD", "btnPreview"})
      EXPECT_EQ(ui::OwnEnabled(find<QWidget>(name)), !c.locked) << name << " held " << c.held.bits();
  }
}

TEST_F(LogView, HostileCampaignNamesShowExactlyTheirRowsAndTouchNothing) {
  // The outside count, by hand-written queries, on a copy of the database.
  if (!test::HaveIsql()) GTEST_SKIP() << "isql-fb is not installed (Debian package firebird3.0-utils)";
  const fs::path copy = folder / "outside.fdb";
  fs::copy_file(fixture().file, copy);
  int status = -1;
  const std::string out =
      test::IsqlOutput(copy,
                       "SELECT 'N1=' || COUNT(*) FROM CAMPAIGNLOG WHERE CNAME = 'O''Brien';\n"
                       "SELECT 'N2=' || COUNT(*) FROM CAMPAIGNLOG WHERE CNAME = 'x'' OR ''1''=''1';\n",
                       &status);
  ASSERT_EQ(status, 0) << out;
  auto outside = [&](const std::string& key) {
    const size_t at = out.find(key);
    return at == std::string::npos ? QString() : QString::fromStdString(out.substr(at + key.size(), 1));
  };
  ASSERT_EQ(outside("N1="), "2") << out;
  ASSERT_EQ(outside("N2="), "1") << out;

  auto* pc = find<QTabWidget>("PageControl1");
  pc->setCurrentIndex(TtbLogView::pgCampaign);
  pick("lbCName", "O'Brien");
  EXPECT_EQ(count("lbCampaignRecords"), outside("N1="));
  pick("lbCName", "Any Name");
  pick("lbCName", "x' OR '1'='1");
  EXPECT_EQ(count("lbCampaignRecords"), outside("N2="));
  EXPECT_EQ(items("lbCType"), (QStringList{"Any Type", "PI"}));
  pick("lbCName", "Any Name");
  // Types by number, an unknown one by its number; names exactly as stored.
  EXPECT_EQ(items("lbCType"), (QStringList{"Any Type", "Frequency", "PI", "5"}));
  pick("lbCName", "tour");
  EXPECT_EQ(count("lbCampaignRecords"), "1");
  EXPECT_EQ(find<QListWidget>("lbCName")->currentItem()->text(), "tour");
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  EXPECT_TRUE(db::RelationExists(dbm->Connection(), "CANARY"));
  EXPECT_EQ(db::testing::countRows(*dbm, "CAMPAIGNLOG"), 5);
}

// A module whose reads can be made to fail: the log viewer gets a dataset
// of its own over a connection that throws on demand.
class FailingModule : public db::TDBMFB {
 public:
  using TDBMFB::TDBMFB;
  bool failing = false;
  db::TLogDataSet* GetDataSet(int id) override {
    if (id != db::DATASET_RDSRAWLOG) return TDBMFB::GetDataSet(id);
    if (!raw_) {
      raw_ = std::make_unique<db::TLogDataSet>(id, [this]() -> db::fb::Attachment& {
        if (failing) throw db::DbError("the database went away");
        return Connection();
      });
      db::InstallLogFields(
          *raw_, [] { return db::TOnDateTimeFormat(); }, NumberLocale{});
    }
    return raw_.get();
  }
  db::TDBList ReadListDistinct(int list, const std::string& res, const std::string& disp, db::TFieldType rt,
                               db::TFieldType dt, const db::TDBFilter* where) override {
    if (failing) throw db::DbError("the database went away");
    return TDBMFB::ReadListDistinct(list, res, disp, rt, dt, where);
  }

 private:
  std::unique_ptr<db::TLogDataSet> raw_;
};

TEST_F(LogView, AFailingOpenShowsOneMessageAndKeepsTheRows) {
  view->SetDM(nullptr);
  dbm.reset();
  auto failing = std::make_unique<FailingModule>(folder, db::TDBMFB::Options{});
  failing->OpenDB();
  dayFirst(*failing);
  FailingModule* m = failing.get();
  dbm = std::move(failing);
  view->SetDM(m);
  EXPECT_EQ(count("lbRawRDSRecords"), QString::number(kRawRows));
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  const QStringList freqs = items("lbFreq");
  m->failing = true;
  pick("lbFreq", "98.50");
  EXPECT_EQ(errors.size(), 1);
  EXPECT_EQ(count("lbRawRDSRecords"), QString::number(kRawRows));
  EXPECT_EQ(items("lbFreq"), freqs);
  auto* grid = find<QTableView>("dbgehRawRDS");
  EXPECT_EQ(grid->model()->rowCount(), kRawRows);
  EXPECT_EQ(grid->model()->index(0, 1).data().toString(), "98.50");  // still in the window read
  // A page change that fails keeps them too; each page shown reads its
  // lists, and says once that it could not.
  find<QTabWidget>("PageControl1")->setCurrentIndex(1);
  find<QTabWidget>("PageControl1")->setCurrentIndex(0);
  EXPECT_EQ(errors.size(), 3);
  EXPECT_EQ(grid->model()->rowCount(), kRawRows);
  EXPECT_EQ(count("lbRawRDSRecords"), QString::number(kRawRows));
  EXPECT_EQ(items("lbFreq"), freqs);
  m->failing = false;
  pick("lbFreq", "101.10");
  EXPECT_EQ(count("lbRawRDSRecords"), "500");
  EXPECT_EQ(errors.size(), 3);
}

TEST_F(LogView, GridScrollsThroughSeveralWindowsFromFirstToLastRow) {
  main.show();
  view->show();
  auto* grid = find<QTableView>("dbgehRawRDS");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  grid->scrollToBottom();
  QCoreApplication::processEvents();
  const QModelIndex last = grid->model()->index(kRawRows - 1, 0);
  EXPECT_TRUE(grid->viewport()->rect().intersects(grid->visualRect(last)));
  EXPECT_FALSE(last.data().toString().isEmpty());
  // Days in the text: the last row is day C (98500, second half).
  EXPECT_EQ(grid->model()->index(kRawRows - 1, 1).data().toString(), "98.50");
  grid->scrollToTop();
  QCoreApplication::processEvents();
  EXPECT_TRUE(grid->viewport()->rect().intersects(grid->visualRect(grid->model()->index(0, 0))));
  EXPECT_FALSE(grid->model()->index(0, 0).data().toString().isEmpty());
  // A page change keeps the grid on its row.
  grid->setCurrentIndex(grid->model()->index(1800, 0));
  find<QTabWidget>("PageControl1")->setCurrentIndex(1);
  find<QTabWidget>("PageControl1")->setCurrentIndex(0);
  EXPECT_EQ(grid->currentIndex().row(), 1800);
}

// A pick shows the new rows from their first: the grid does not stay where
// the rows before the pick had been scrolled to.
TEST_F(LogView, APickMovesTheGridToTheFirstRowItShows) {
  main.show();
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  auto* grid = find<QTableView>("dbgehRawRDS");
  auto firstRowShown = [&] {
    QCoreApplication::processEvents();
    const QModelIndex first = grid->model()->index(0, 0);
    return grid->currentIndex().row() == 0 && grid->verticalScrollBar()->value() == 0 &&
           grid->viewport()->rect().intersects(grid->visualRect(first));
  };
  for (const char* freq : {"98.50", "Any Freq", "101.10"}) {
    SCOPED_TRACE(freq);
    grid->setCurrentIndex(grid->model()->index(grid->model()->rowCount() - 3, 1));
    grid->scrollTo(grid->currentIndex());
    QCoreApplication::processEvents();
    ASSERT_GT(grid->verticalScrollBar()->value(), 0);
    pick("lbFreq", freq);
    EXPECT_TRUE(firstRowShown());
    EXPECT_EQ(grid->currentIndex().column(), 1);
  }
  // The first row shown is the first of the frequency's rows.
  EXPECT_EQ(grid->model()->index(0, 1).data().toString(), "101.10");
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// A page whose rows came while it was not shown (the program fills every
// page at its start, the user opens the campaigns page later), shown at
// first narrow (a page is laid out in steps) and then at its width: each
// column is as wide as its texts and its title (in the bold a header shows
// its sections in while a row is selected), where the grid has room.
TEST_F(LogView, APageFilledWhileHiddenFitsItsColumnsWhenShown) {
  // A campaign whose identifier (a date and time) is wider than its title.
  writeCampaign(*dbm, {.name = "Drive", .ident = "161226_020000", .freq = 104600, .firstMs = 1});
  main.resize(500, 700);
  view->resize(500, 700);
  main.show();
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  auto* pc = find<QTabWidget>("PageControl1");
  pc->setCurrentIndex(TtbLogView::pgCampaign);
  QCoreApplication::processEvents();
  auto* grid = find<QTableView>("dbgehCAMP");
  ASSERT_LT(grid->viewport()->width(), 400) << "shown narrow first";
  main.resize(1200, 700);
  view->resize(1200, 700);
  QCoreApplication::processEvents();
  ASSERT_GT(grid->model()->rowCount(), 0);
  grid->selectRow(0);
  QHeaderView* h = grid->horizontalHeader();
  QFont bold = h->font();
  bold.setBold(true);
  const QFontMetrics cells(grid->font()), titles(bold);
  int used = 0;
  for (int c = 0; c < grid->model()->columnCount(); ++c) {
    if (grid->isColumnHidden(c)) continue;
    const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
    int need = titles.horizontalAdvance(title);
    for (int r = 0; r < grid->model()->rowCount(); ++r)
      need = std::max(need, cells.horizontalAdvance(grid->model()->index(r, c).data().toString()));
    EXPECT_GE(grid->columnWidth(c), need) << title.toStdString();
    used += grid->columnWidth(c);
  }
  EXPECT_LE(used, grid->viewport()->width()) << "the texts fit the grid here";
}

// A log without rows yet (a new database: no campaign has run): each page's
// titles read whole, in a grid with room beside them and in one too narrow
// for all of them (it scrolls sideways to the rest). The first rows that
// come later size the columns to their texts.
TEST_F(LogView, EmptyPagesShowTheirTitlesWholeUntilTheFirstRowsSizeThem) {
  closeView();
  dbm = openModule(makeTempFolder("logview_empty"));
  makeView(dbm.get());
  main.show();
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  auto* pc = find<QTabWidget>("PageControl1");
  const char* grids[] = {"dbgehRawRDS", "dbgehSumRDS", "dbgehDC", "dbgehCAMP", "dbgehSystem", "dbgehACRD"};
  // Each column at least its title (bold, as the header draws a selected
  // row's titles) and the header's margins.
  const auto titlesCut = [](QTableView& grid) {
    QHeaderView* h = grid.horizontalHeader();
    QFont bold = h->font();
    bold.setBold(true);
    const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    std::string cut;
    for (int c = 0; c < grid.model()->columnCount(); ++c) {
      const QString title = grid.model()->headerData(c, Qt::Horizontal).toString();
      const int need = QFontMetrics(bold).horizontalAdvance(title) + margin;
      if (!grid.isColumnHidden(c) && grid.columnWidth(c) < need)
        cut += title.toStdString() + " has " + std::to_string(grid.columnWidth(c)) + " of " + std::to_string(need) + "\n";
    }
    return cut;
  };
  for (const int width : {1200, 700}) {
    SCOPED_TRACE(width);
    main.resize(width, 700);
    view->resize(width, 700);
    for (int page = 0; page < pc->count(); ++page) {
      pc->setCurrentIndex(page);
      QCoreApplication::processEvents();
      auto* grid = find<QTableView>(grids[page]);
      ASSERT_EQ(grid->model()->rowCount(), 0) << grids[page];
      EXPECT_EQ(titlesCut(*grid), "") << grids[page];
      std::string found;
      for (const std::string& f : test::OverElidedTexts(*view)) found += f + "\n";
      EXPECT_EQ(found, "") << grids[page];
    }
  }
  // The first campaign rows: the page reads them again as it is shown.
  writeCampaign(*dbm, {.name = "A drive through the northern valleys",
                       .ident = "161226_020000",
                       .freq = 104600,
                       .firstMs = 1});
  main.resize(1200, 700);
  view->resize(1200, 700);
  pc->setCurrentIndex(TtbLogView::pgRawRDS);
  pc->setCurrentIndex(TtbLogView::pgCampaign);
  QCoreApplication::processEvents();
  auto* camp = find<QTableView>("dbgehCAMP");
  ASSERT_EQ(camp->model()->rowCount(), 1);
  const QString name = camp->model()->index(0, 2).data().toString();
  EXPECT_GE(camp->columnWidth(2), QFontMetrics(camp->font()).horizontalAdvance(name)) << name.toStdString();
  EXPECT_EQ(titlesCut(*camp), "");
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// The campaign list of a new database, looked at before any campaign ran,
// as the program meets it at 1024 x 700: the rows of a campaign come while
// the tab is not shown (the user is on the scheduler), or while another page
// is, and the next look at the list reads them. Each way the columns grow to
// the rows' texts where the grid has room (a column past its right edge
// too, for when the user scrolls there), and so do they for a later
// campaign's longer texts; a column the user has sized keeps its width.
TEST_F(LogView, ColumnsGrowToTheRowsThatComeAfterAnEmptyLook) {
  // Dates and times as the program writes them: time first.
  const auto timeFirst = [](db::TDBMFB& m) {
    m.SetOnDateTimeFormat(
        [](double, bool, bool, bool, std::string& s) { s = "02:05:39, 26-12-2017"; });
  };
  // The cells and titles of the list that are cut although their column
  // ends inside the grid.
  const auto cutColumns = [](QTableView& grid) {
    std::string cut;
    for (const std::string& c : test::ColumnsCutInsideTheView(grid)) cut += c + "\n";
    return cut;
  };
  enum class TWay { TabShownAgain, PageShownAgain, PageFirstShownAfterTheRows };
  for (const TWay way : {TWay::TabShownAgain, TWay::PageShownAgain, TWay::PageFirstShownAfterTheRows}) {
    SCOPED_TRACE(int(way));
    closeView();
    dbm = openModule(makeTempFolder("logview_grow"));
    timeFirst(*dbm);
    makeView(dbm.get(), QSize(1020, 560));
    main.show();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    auto* pc = find<QTabWidget>("PageControl1");
    auto* grid = find<QTableView>("dbgehCAMP");
    if (way != TWay::PageFirstShownAfterTheRows) {
      pc->setCurrentIndex(TtbLogView::pgCampaign);
      QCoreApplication::processEvents();
      ASSERT_EQ(grid->model()->rowCount(), 0);
    }
    const auto look = [&] {
      if (way == TWay::TabShownAgain) {
        view->hide();
        view->show();
      } else {
        pc->setCurrentIndex(TtbLogView::pgRawRDS);
        QCoreApplication::processEvents();
        pc->setCurrentIndex(TtbLogView::pgCampaign);
      }
      QCoreApplication::processEvents();
    };
    // The campaign runs while the user is elsewhere.
    if (way == TWay::TabShownAgain) {
      view->hide();
    } else {
      pc->setCurrentIndex(TtbLogView::pgRawRDS);
      QCoreApplication::processEvents();
    }
    writeCampaign(*dbm, {.name = "Frequencies", .ident = "171226_020001", .task = "Task 1", .rows = 3});
    if (way == TWay::TabShownAgain) {
      // A settings change while it runs reads the hidden list anew.
      view->AlertForm(TAlertFlagSet{afgConfChange});
      view->show();
    } else {
      pc->setCurrentIndex(TtbLogView::pgCampaign);
    }
    QCoreApplication::processEvents();
    ASSERT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(cutColumns(*grid), "");
    std::string found;
    for (const std::string& f : test::OverElidedTexts(*view)) found += f + "\n";
    EXPECT_EQ(found, "");

    // A later campaign with longer texts: the columns grow to them.
    writeCampaign(*dbm, {.name = "A drive through the northern valleys",
                         .ident = "171227_093000",
                         .task = "Northern valleys, leg 2",
                         .rows = 2});
    look();
    ASSERT_EQ(grid->model()->rowCount(), 5);
    EXPECT_EQ(cutColumns(*grid), "");
    if (way == TWay::PageFirstShownAfterTheRows) {
      EXPECT_FALSE(test::saveSnapshot(*view, "logview", "campaigns_after_an_empty_look").empty());
    }

    // The user's own width stays through the next look.
    QHeaderView* h = grid->horizontalHeader();
    h->resizeSection(2, 60);
    writeCampaign(*dbm, {.name = "Frequencies", .ident = "171228_020001", .task = "Task 1"});
    look();
    ASSERT_EQ(grid->model()->rowCount(), 6);
    EXPECT_EQ(grid->columnWidth(2), 60);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  }
}

// The campaign list behind the GPS View: the user looks at the map while a
// campaign runs, a settings change reads every list anew (this one hidden),
// and the user turns back to the list, which comes back at the size it had.
// It measures the rows it read meanwhile as it shows: its columns take the
// new campaign's longer name.
TEST_F(LogView, TheCampaignListReadBehindTheMapFitsItsColumnsWhenTurnedBackTo) {
  QTableView* grid = showCampaignList();
  ASSERT_TRUE(grid);
  auto* views = find<QTabWidget>("PageControl2");
  ASSERT_EQ(grid->model()->rowCount(), 5);
  const int listed = grid->viewport()->width();
  views->setCurrentIndex(1);
  QCoreApplication::processEvents();
  ASSERT_FALSE(grid->isVisible());

  const QString name = "A drive through the northern valleys";
  writeCampaign(*dbm, {.name = name.toStdString(), .ident = "ID1"});
  view->AlertForm(TAlertFlagSet{afgConfChange});
  ASSERT_EQ(grid->model()->rowCount(), 6) << "the hidden list was not read anew";
  views->setCurrentIndex(0);
  QCoreApplication::processEvents();
  ASSERT_EQ(grid->viewport()->width(), listed) << "the list came back at another width";
  EXPECT_GE(grid->columnWidth(2), QFontMetrics(grid->font()).horizontalAdvance(name));
  EXPECT_EQ(test::ColumnsCutInsideTheView(*grid), std::vector<std::string>{});
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// A pick that shows fewer rows with shorter texts leaves each column as wide
// as the widest rows it has shown: the list does not jump narrower under the
// user's pointer, and is the same again when the pick is taken back.
TEST_F(LogView, APickOfShorterRowsKeepsEachColumnAsWideAsTheWidestShown) {
  const QString name = "A drive through the northern valleys";
  writeCampaign(*dbm,
                {.name = name.toStdString(), .ident = "161226_020000", .task = "Northern valleys, leg 2"});
  QTableView* grid = showCampaignList();
  ASSERT_TRUE(grid);
  const auto widths = [grid] {
    std::vector<int> w;
    for (int c = 0; c < grid->model()->columnCount(); ++c) w.push_back(grid->columnWidth(c));
    return w;
  };
  ASSERT_EQ(grid->model()->rowCount(), 6);
  ASSERT_GE(grid->columnWidth(2), QFontMetrics(grid->font()).horizontalAdvance(name));
  const std::vector<int> widest = widths();
  pick("lbCName", "Tour");
  ASSERT_EQ(grid->model()->rowCount(), 1);
  EXPECT_EQ(widths(), widest) << "after the pick of \"Tour\"";
  pick("lbCName", "Any Name");
  ASSERT_EQ(grid->model()->rowCount(), 6);
  EXPECT_EQ(widths(), widest) << "after Any Name";
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(LogView, Snapshots) {
  main.show();
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  auto* pc = find<QTabWidget>("PageControl1");
  const char* names[] = {"rds_raw", "rds_summary", "data_change", "campaigns", "system", "watermark"};
  pick("lbFreq", "98.50");
  for (int i = 0; i < pc->count(); ++i) {
    pc->setCurrentIndex(i);
    QCoreApplication::processEvents();
    EXPECT_FALSE(test::saveSnapshot(*view, "logview", names[i]).empty());
  }
  find<QTabWidget>("PageControl2")->setCurrentIndex(1);
  pc->setCurrentIndex(TtbLogView::pgCampaign);
  QCoreApplication::processEvents();
  EXPECT_FALSE(test::saveSnapshot(*view, "logview", "campaigns_gps_view").empty());
}

}  // namespace
}  // namespace zk::logview
