// The RDS tab's group statistics, the replay of stored groups from a group
// file or the database, and the continuity analysis over them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "appcore/shell_fakes.h"
#include "core/clock.h"
#include "core/endian.h"
#include "data/rds/rds_collector.h"
#include "data/settings/config_data.h"
#include "storage/db/db_records.h"
#include "storage/files/log_file_formats.h"
#include "support/fake_main_form.h"
#include "support/file_faults.h"
#include "support/qt_app.h"
#include "support/clipped_texts.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"
#include "ui/artwork/image_lists.h"
#include "ui/controls/buttons.h"
#include "ui/dialogs/chooser.h"
#include "ui/frames/form_life.h"
#include "views/tabs/rds/tab_rds.h"

namespace zk::test {
namespace {

using views::TReplaySource;
using views::TtbRDS;

constexpr uint16_t kPI = 0xD312;
constexpr double kDay0 = 46000.5;
constexpr uint16_t psB(int seg) { return static_cast<uint16_t>(seg & 3); }
uint16_t chars(const char* s, int seg) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[2 * seg]) << 8 | static_cast<uint8_t>(s[2 * seg + 1]));
}

// One stored group: time in ms from the start, frequency, blocks, error levels (A highest).
struct Stored {
  int64_t ms;
  int32_t freq;
  uint16_t blocks[4];
  uint8_t levels = 0;
};

std::array<uint8_t, 24> rawGroup(const Stored& s) {
  std::array<uint8_t, 24> g{};
  g[2] = 2;
  g[7] = s.levels;
  for (int b = 0; b < 4; ++b) writeLE<uint16_t>(g.data() + 8 + 2 * b, s.blocks[b]);
  return g;
}

class FixedChooser : public ui::IChooser {
 public:
  QString open, save, openFilter;
  std::optional<TColor> ChooseColor(QWidget*, TColor) override { return std::nullopt; }
  std::optional<QString> ChooseOpenFile(QWidget*, const QString&, const QString& filter) override {
    openFilter = filter;
    return open;
  }
  QStringList ChooseOpenFiles(QWidget*, const QString&, const QString&) override { return {}; }
  std::optional<ui::TSaveChoice> ChooseSaveFileTyped(QWidget*, const QString&, const QString&,
                                                     const QString&) override {
    return ui::TSaveChoice{save, 0};
  }
};

struct RawJournal {
  app::testing::Journal journal_;
};
// List 1 as the database module serves it: from a row cache until the cache is dropped.
class RawDb : private RawJournal, public app::testing::FakeDb {
 public:
  RawDb() : FakeDb(journal_) {}
  std::vector<std::shared_ptr<db::TRDSRawLogRecord>> rows;
  int requests = 0, freed = 0, cleared = 0;
  void add(const Stored& s) {
    auto r = std::make_shared<db::TRDSRawLogRecord>();
    r->ID = static_cast<int32_t>(rows.size()) + 1;
    r->DTM = kDay0 + static_cast<double>(s.ms) / 86400000.0;
    r->FREQ = s.freq;
    const auto g = rawGroup(s);
    r->Data.assign(g.begin(), g.end());
    rows.push_back(r);
  }
  int GetRecordsCount(int list) override { return list == 1 ? static_cast<int>(rows.size()) : 0; }
  db::TDBList GetRecords(int list, int limit, int offset, const db::TDBFilter*, const std::string&) override {
    ++requests;
    if (cache_.empty())
      for (const auto& r : rows) cache_.push_back(std::make_shared<db::TRDSRawLogRecord>(*r));
    db::TDBList out;
    for (int i = offset; list == 1 && i < offset + limit; ++i)
      out.push_back(i >= 0 && i < static_cast<int>(cache_.size()) ? cache_[size_t(i)] : nullptr);
    return out;
  }
  void FreeList(int, db::TDBList& l) override {
    ++freed;
    l.clear();
  }
  void ClearCache(int) override {
    ++cleared;
    cache_.clear();
  }

 private:
  std::vector<std::shared_ptr<db::TRDSRawLogRecord>> cache_;
};

class RdsReplayTest : public ::testing::Test {
 protected:
  RdsReplayTest() {
    cfg.APP_RDSMode = TRDSMode::modeRDS;
    main.appConfig = &cfg;
    tab = ui::makeFormPtr<TtbRDS>(nullptr, &main);
    tab->resize(1579, 526);
    tab->SetClock(clock);
    tab->SetChooser(&chooser);
    tab->SetDM(&db);
  }
  bool app_ = (qtApp(), true);
  ManualClock clock{10000};
  TConfigData cfg = kDefaultConfigData;
  FakeMainForm main;
  FixedChooser chooser;
  RawDb db;
  TempDir dir;
  ui::FormPtr<TtbRDS> tab;

  QString text(const char* name) {
    if (auto* e = tab->findChild<QLineEdit*>(name)) return e->text();
    if (auto* l = tab->findChild<QLabel*>(name)) return l->text();
    ADD_FAILURE() << name;
    return {};
  }
  QTableWidget* table(const char* name) { return tab->findChild<QTableWidget*>(name); }
  QString cell(const char* name, int row, int col) {
    auto* it = table(name)->item(row, col);
    return it ? it->text() : QString();
  }
  QPushButton* button(const char* name) { return tab->findChild<QPushButton*>(name); }
  int light(const char* name) { return tab->findChild<ui::TMultiStateImage*>(name)->ImageIndex(); }
  // The colour in the middle of a light as the tab paints it.
  QColor lightColour(const char* name) {
    auto* l = tab->findChild<ui::TMultiStateImage*>(name);
    const QImage drawn = l->grab().toImage();
    return drawn.pixelColor(drawn.width() / 2, drawn.height() / 2);
  }
  QString loadFile(const std::string& sig, const std::vector<std::vector<uint8_t>>& recs) {
    files::TCustomDataFile f(sig, files::kGroupExtension);
    for (const auto& r : recs) f.AddRecord(files::kGroupRecordID, r);
    const std::string name = dir.str(sig + ".grp");
    f.SaveToFile(name);
    chooser.open = QString::fromStdString(name);
    tab->SetReplaySource(TReplaySource::rsFile);
    tab->LoadFile();
    return chooser.open;
  }
  QString loadGroups(const std::vector<Stored>& groups) {
    std::vector<std::vector<uint8_t>> recs;
    for (const auto& s : groups) {
      const auto r = files::MakeGroupRecord(s.ms, s.freq, rawGroup(s));
      recs.emplace_back(r.begin(), r.end());
    }
    return loadFile(files::kGroupSignature, recs);
  }
  void play() {
    if (!tab->ReplayStatus().isPlay) button("btnPlay")->click();
    for (int i = 0; i < 1000 && tab->ReplayStatus().isPlay; ++i) tab->ReplayerTimer();
  }
  bool waitAnalysis() {
    for (int i = 0; i < 100000 && tab->Analyzing(); ++i) QCoreApplication::processEvents();
    return !tab->Analyzing();
  }
};

// PS "ZK TEST " on 98.1 MHz for eight groups, two groups on 98.2 MHz, then
// one more after a pause of exactly the gap limit.
std::vector<Stored> schedule() {
  std::vector<Stored> v;
  for (int i = 0; i < 8; ++i) v.push_back({i * 88, 98100, {kPI, psB(i), 0xE000, chars("ZK TEST ", i % 4)}});
  for (int i = 8; i < 10; ++i)
    v.push_back({i * 88, 98200, {0xD313, psB(i), 0xE000, chars("OTHER FM", i % 4)}});
  v.push_back({9 * 88 + 1000, 98200, {0xD313, psB(2), 0xE000, chars("OTHER FM", 2)}});
  return v;
}

TEST_F(RdsReplayTest, LiveStatisticsLightsFlowSharesAndTiming) {
  rds::TRDSDataCollector rdsc(clock, [] { return kDay0; });
  double t = kDay0;
  auto feed = [&](uint16_t b, uint8_t lc = 0, uint8_t lb = 0) {
    rds::RDSGroupInput g;
    g.Blocks[0] = kPI, g.Blocks[1] = b, g.Blocks[2] = 0x4142, g.Blocks[3] = 0x4344;
    g.Levels[1] = lb, g.Levels[2] = lc;
    t += 88.0 / 86400000.0;
    rdsc.AddGroup(g, t);
    tab->AddRDSData(rdsc);
    rdsc.ClearChanges();
  };
  table("ngGroupAnalysis")->setCurrentCell(0, 1);  // 0A
  feed(0x0000);
  EXPECT_EQ(tab->GroupLight(0, 0), rds::glClean);
  EXPECT_EQ(text("lbGrpTiming"), "");  // once: no timing
  feed(0x0000);
  EXPECT_EQ(text("lbGrpTimingL"), " 0A Timing:");
  EXPECT_EQ(text("lbGrpTiming"), "88 ms, 88 ms, 88 ms");
  EXPECT_EQ(cell("ngAnRaw", 1, 0), " 0A:d312 0000 4142 AB 4344 CD");
  feed(0x2000, 1);  // corrected: green, pale yellow
  EXPECT_EQ(tab->GroupLight(0, 2), rds::glCorrected);
  EXPECT_EQ(light("g2a"), 1);
  EXPECT_EQ(table("ngRDSRAW")->item(1, 0)->background().color(), QColor(0xFF, 0xFF, 0xD8));
  EXPECT_EQ(cell("ngGroupAnalysis", 0, 1), "2 (66.7%)");
  EXPECT_EQ(cell("ngGroupAnalysis", 2, 1), "1 (33.3%)");
  feed(0x4000, 3);  // C uncorrectable: red, shares untouched
  EXPECT_EQ(tab->GroupLight(0, 4), rds::glUncorrectable);
  EXPECT_EQ(light("g4a"), 2);
  EXPECT_EQ(cell("ngGroupAnalysis", 4, 1), "");
  EXPECT_EQ(text("lbTotFault"), "1");
  feed(0x3000, 0, 3);  // B unreadable: the light stays off
  EXPECT_EQ(tab->GroupLight(0, 3), rds::glOff);
  // A frozen flow stops; counting goes on.
  button("btnFreezeRaw")->click();
  const int rows = table("ngRDSRAW")->rowCount();
  feed(0x0000);
  EXPECT_EQ(table("ngRDSRAW")->rowCount(), rows);
  EXPECT_EQ(text("lbTotGroups"), "4");
  // The lights decay between 500 and 600 ms after their last group.
  clock.advanceMs(500);
  tab->GroupLighterTimer();
  EXPECT_EQ(tab->GroupLight(0, 0), rds::glClean);
  clock.advanceMs(100);
  tab->GroupLighterTimer();
  EXPECT_EQ(tab->GroupLight(0, 0), rds::glOff);
  EXPECT_EQ(tab->GroupLight(0, 4), rds::glOff);
  tab->show();
  saveSnapshot(*tab, "views", "rds_stats_live");
  tab->hide();
  button("btnFreezeRaw")->click();
  // "Clear Analysis" zeroes the collector's counts: the next group is number 1.
  button("btnClearAnalysis")->click();
  EXPECT_EQ(cell("ngGroupAnalysis", 0, 1), "");
  feed(0x0000);
  EXPECT_EQ(text("lbTotGroups"), "1");
  EXPECT_EQ(cell("ngGroupAnalysis", 0, 1), "1 (100.0%)");
}

TEST_F(RdsReplayTest, FileStepsJumpsAndStopsOnFrequencyAndGap) {
  ui::TImageLists lists;
  ASSERT_TRUE(lists.Fill());
  tab->SetImageLists(&lists);
  // The stop lights show and are grey until a stop names its reason in red.
  auto isRed = [](QColor c) { return c.red() > 180 && c.green() < 100 && c.blue() < 100; };
  auto isGrey = [](QColor c) { return c.red() > 100 && c.red() == c.green() && c.green() == c.blue(); };
  for (const char* l : {"msiOnFreq", "msiOnTime"}) {
    EXPECT_TRUE(tab->findChild<QWidget*>(l)->isVisibleTo(tab.get())) << l;
    EXPECT_TRUE(isGrey(lightColour(l))) << l;
  }
  loadGroups(schedule());
  EXPECT_EQ(chooser.openFilter, "Group Data (*.grp)|*.grp");
  EXPECT_EQ(tab->findChild<QGroupBox*>("gbReplay")->title(), QString("Replay Control : ZKGROUP3.grp "));
  EXPECT_EQ(text("lbTRecord"), "11");
  EXPECT_EQ(text("lbCRecord"), "1");
  EXPECT_EQ(text("lbFreq"), "98.10 MHz");
  EXPECT_EQ(cell("ngReplayHistory", 1, 1), " 0A:d312 0000 e000 5a4b");
  EXPECT_EQ(cell("ngReplayHistory", 0, 1), "");
  EXPECT_EQ(cell("ngReplayHistory", 2, 2), "88 ms");
  EXPECT_FALSE(button("btnPrev")->isEnabled());
  for (int i = 0; i < 3; ++i) button("btnNext")->click();
  EXPECT_EQ(text("edPS"), "ZK TEST ");
  // A jump shows the one group reached.
  tab->findChild<QSlider*>("tbRecord")->setValue(6);
  EXPECT_EQ(tab->ReplayStatus().CurentRecord, 6);
  EXPECT_NE(text("edPS"), "ZK TEST ");
  button("btnFirst")->click();
  // Play stops before the new frequency, and again at once.
  play();
  EXPECT_EQ(tab->ReplayStatus().CurentRecord, 7);
  EXPECT_EQ(light("msiOnFreq"), 2);
  EXPECT_TRUE(isRed(lightColour("msiOnFreq")));
  EXPECT_TRUE(isGrey(lightColour("msiOnTime")));
  EXPECT_EQ(text("edPS"), "ZK TEST ");
  play();
  EXPECT_EQ(tab->ReplayStatus().CurentRecord, 7);
  button("btnNext")->click();  // steps past and clears
  EXPECT_EQ(tab->ReplayStatus().CurentRecord, 8);
  EXPECT_EQ(text("lbFreq"), "98.20 MHz");
  EXPECT_TRUE(text("edPS").startsWith("OT"));
  EXPECT_FALSE(text("edPS").contains("ZK"));
  // A pause of exactly the gap limit stops.
  play();
  EXPECT_EQ(tab->ReplayStatus().CurentRecord, 9);
  EXPECT_EQ(light("msiOnTime"), 2);
  EXPECT_TRUE(isRed(lightColour("msiOnTime")));
  EXPECT_TRUE(isGrey(lightColour("msiOnFreq")));
  tab->findChild<QCheckBox*>("cbGap")->setChecked(false);
  play();  // to the last record, then stopped with play enabled again
  EXPECT_EQ(tab->ReplayStatus().CurentRecord, 10);
  EXPECT_FALSE(tab->ReplayStatus().isPlay);
  EXPECT_TRUE(button("btnPlay")->isEnabled());
  EXPECT_FALSE(button("btnNext")->isEnabled());
  tab->findChild<QSlider*>("rbDelay")->setValue(0);
  EXPECT_EQ(text("lbDelay"), "0 ms");
  EXPECT_EQ(tab->findChild<QTimer*>("Replayer")->interval(), 1);
  tab->findChild<QSlider*>("rbDelay")->setValue(250);
  EXPECT_EQ(tab->findChild<QTimer*>("Replayer")->interval(), 250);
  tab->show();
  saveSnapshot(*tab, "views", "rds_replay_file");
  tab->hide();
}

// The step timer runs exactly while a stored source plays: live and paused it
// rests instead of waking the program every millisecond.
TEST_F(RdsReplayTest, StepTimerRunsOnlyWhileAStoredSourcePlays) {
  auto* replayer = tab->findChild<QTimer*>("Replayer");
  ASSERT_NE(replayer, nullptr);
  EXPECT_FALSE(replayer->isActive());  // live source
  button("btnPlay")->click();
  EXPECT_FALSE(replayer->isActive());  // play means nothing live
  tab->SetReplaySource(TReplaySource::rsTuner);
  loadGroups(schedule());
  EXPECT_FALSE(replayer->isActive());  // loaded, not playing
  button("btnPlay")->click();
  EXPECT_TRUE(replayer->isActive());
  button("btnPlay")->click();  // pause
  EXPECT_FALSE(replayer->isActive());
  play();  // steps until the frequency change stops it
  EXPECT_FALSE(tab->ReplayStatus().isPlay);
  EXPECT_FALSE(replayer->isActive());
  button("btnPlay")->click();
  EXPECT_TRUE(replayer->isActive());
  tab->SetReplaySource(TReplaySource::rsTuner);  // leaving the file stops it
  EXPECT_FALSE(replayer->isActive());
}

TEST_F(RdsReplayTest, OlderFileKindsAndForeignFiles) {
  std::vector<uint8_t> r2(files::kGroupRecord2Size, 0);
  writeLE<uint32_t>(r2.data() + 8, kPI);
  writeLE<uint32_t>(r2.data() + 12, 0x0001);
  writeLE<uint32_t>(r2.data() + 16, 0xE000);
  writeLE<uint32_t>(r2.data() + 20, 0x4142);
  writeLE<int32_t>(r2.data() + 24, 87600);
  loadFile(files::kGroupSignature2, {r2, r2});
  EXPECT_EQ(text("lbTRecord"), "2");
  EXPECT_EQ(tab->GroupLight(0, 0), rds::glClean);  // all error levels 0
  EXPECT_EQ(text("lbTotFault"), "0");
  EXPECT_EQ(text("lbFreq"), "87.60 MHz");

  loadFile(files::kGroupSignature1, {r2, r2, r2});
  EXPECT_EQ(text("lbTRecord"), "3");
  for (int r = 0; r < 3; ++r) EXPECT_EQ(cell("ngReplayHistory", r, 1), "");
  button("btnNext")->click();
  EXPECT_EQ(text("lbCRecord"), "2");  // an unreadable record is passed, not stalled on

  // A record of the wrong size is an empty slot; nothing past it is read.
  const auto good = files::MakeGroupRecord(0, 87600, rawGroup({0, 87600, {kPI, 0, 0xE000, 0x4142}}));
  loadFile(files::kGroupSignature, {{good.begin(), good.end()}, std::vector<uint8_t>(30, 0xFF)});
  EXPECT_EQ(cell("ngReplayHistory", 2, 1), "");
  EXPECT_EQ(text("lbTRecord"), "2");

  chooser.open = QString::fromStdString(dir.str("missing.grp"));
  tab->LoadFile();
  EXPECT_EQ(text("lbTRecord"), "0");
  // Told through the main window, as every file that failed.
  ASSERT_EQ(main.failures.size(), 1u);
  EXPECT_NE(main.failures[0].find("missing.grp"), std::string::npos) << main.failures[0];
  EXPECT_FALSE(button("btnPlay")->isEnabled());
}

TEST_F(RdsReplayTest, DatabaseReplayReadsFreshRowsAfterAConfigurationChange) {
  for (const auto& s : schedule()) db.add(s);
  tab->SetReplaySource(TReplaySource::rsDB);
  EXPECT_EQ(text("lbTRecord"), "11");
  EXPECT_EQ(text("lbFreq"), "98.10 MHz");
  db.rows[1]->FREQ = 1;
  button("btnNext")->click();
  EXPECT_EQ(text("lbFreq"), "98.10 MHz");  // still the cached row
  int32_t resE = 0;
  tab->AlertForm(TAlertFlagSet{afgConfChange}, resE, false);
  EXPECT_EQ(db.cleared, 1);
  button("btnPrev")->click();
  button("btnNext")->click();
  EXPECT_EQ(text("lbFreq"), "MPX Mode");
  EXPECT_EQ(db.freed, db.requests);  // every list goes back
}

TEST_F(RdsReplayTest, ContinuityAnalysisOverTheDatabase) {
  // The first minute's span runs from its first record through the record
  // that opened the next minute (601 groups at 60.1 s), both counted.
  // 0A and 2A alternating 100 ms apart for 2.5 minutes on 98.1 MHz, a 4A
  // every minute, an uncorrectable 0B, then 30 groups on 98.2 MHz.
  int64_t ms = 0;
  for (int i = 0; i < 1500; ++i, ms += 100) {
    const uint16_t b = (i % 600 == 599) ? 0x4000 : (i % 2 ? 0x2000 : 0x0000);
    db.add({ms, 98100, {kPI, b, 0x4142, 0x4344}});
    if (i == 10) db.add({ms, 98100, {kPI, 0x0800, 0, 0}, 0x03});
  }
  for (int i = 0; i < 30; ++i, ms += 100) db.add({ms, 98200, {0xD313, 0x0000, 0, 0x4142}});
  tab->SetReplaySource(TReplaySource::rsDB);
  tab->Analyze();
  EXPECT_FALSE(tab->findChild<QGroupBox*>("gbReplay")->isEnabled());
  ASSERT_TRUE(waitAnalysis());
  auto* tv = tab->findChild<QTreeWidget*>("tvAn");
  ASSERT_EQ(tv->topLevelItemCount(), 2);
  QTreeWidgetItem* first = tv->topLevelItem(0);
  EXPECT_EQ(first->text(0), "98.10 MHz : 1.5 k Groups (2 min)");
  EXPECT_EQ(tv->topLevelItem(1)->text(0), "98.20 MHz : 30 Groups (2 sec)");
  ASSERT_EQ(first->childCount(), 4);  // timings, sequence, per minute, per 4A
  EXPECT_EQ(first->child(2)->text(0), "Per Minute");
  EXPECT_EQ(first->child(2)->childCount(), 2);
  EXPECT_EQ(tv->topLevelItem(1)->childCount(), 2);  // under two minute marks: no "Per Minute"
  tv->setCurrentItem(tv->topLevelItem(1));
  EXPECT_EQ(tab->ReplayStatus().CurentRecord, 1501);  // the block's first record
  EXPECT_EQ(cell("ngConAn", 0, 1), "30 (100.0%)");
  tv->setCurrentItem(first);
  EXPECT_EQ(tab->ReplayStatus().CurentRecord, 0);
  EXPECT_EQ(cell("ngConAn", 4, 1), "2 (0.1%)");
  EXPECT_EQ(cell("ngConAn", 0, 2), "");  // the uncorrectable 0B is left out
  tv->setCurrentItem(first->child(0));
  EXPECT_EQ(cell("ngConAn", 2, 1), "200 ms, 200 ms, 400 ms");
  // The timing cells show whole (or, in the last column, as their hint).
  tab->show();
  QApplication::processEvents();
  EXPECT_TRUE(ClippedTexts(*tab->findChild<QWidget*>("gbConAn")).empty())
      << ::testing::PrintToString(ClippedTexts(*tab->findChild<QWidget*>("gbConAn")));
  saveSnapshot(*tab, "views", "rds_continuity_timings");
  tab->hide();
  tv->setCurrentItem(first->child(1));
  EXPECT_TRUE(
      tab->findChild<QPlainTextEdit*>("memSeq")->toPlainText().endsWith("[ Use Export for full sequence ]"));
  chooser.save = QString::fromStdString(dir.str("seq.txt"));
  button("btnExportSeq")->click();
  QFile exported(chooser.save);
  ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
  EXPECT_EQ(exported.size(), 1500 * 3);
  exported.close();
  // A full disk keeps the earlier file whole; a folder that cannot be
  // written gets none. Both are told with the file and the reason.
  {
    TFullDisk full;
    button("btnExportSeq")->click();
  }
  EXPECT_EQ(QFileInfo(chooser.save).size(), 1500 * 3);
  chooser.save = QString::fromStdString(UnwritableFolderPath(dir.path(), "seq.txt"));
  button("btnExportSeq")->click();
  ASSERT_EQ(main.failures.size(), 2u);
  EXPECT_NE(main.failures[0].find(dir.str("seq.txt") + "': " + TFullDisk::Reason()), std::string::npos)
      << main.failures[0];
  EXPECT_NE(main.failures[1].find(chooser.save.toStdString() + "': " + UnwritableFolderReason()), std::string::npos)
      << main.failures[1];
  first->child(2)->setExpanded(true);
  tv->setCurrentItem(first->child(2)->child(0));
  EXPECT_EQ(tab->findChild<QPlainTextEdit*>("memSeq")->toPlainText(), "Total: 602 Groups\nPeriod: 1 min");
  tab->show();
  saveSnapshot(*tab, "views", "rds_continuity");
  tab->hide();
}

TEST_F(RdsReplayTest, CancelSourceChangeAndDestructionWhileAnalysing) {
  for (int i = 0; i < 3000; ++i) db.add({i * 88, 98100, {kPI, 0x0000, 0, 0x4142}});
  tab->SetReplaySource(TReplaySource::rsDB);
  tab->Analyze();
  QCoreApplication::processEvents();  // one window
  button("btnCancelAnalyze")->click();
  ASSERT_TRUE(waitAnalysis());
  EXPECT_TRUE(
      tab->findChild<QGroupBox*>("gbConAn")->title().startsWith("Continuity Analysis - Cancelled after"));
  EXPECT_TRUE(tab->findChild<QGroupBox*>("gbReplay")->isEnabled());

  tab->Analyze();
  tab->SetReplaySource(TReplaySource::rsTuner);
  EXPECT_FALSE(tab->Analyzing());
  QCoreApplication::processEvents();

  tab->SetReplaySource(TReplaySource::rsDB);
  tab->Analyze();
  tab.reset();
  QCoreApplication::processEvents();
  SUCCEED();
}

}  // namespace
}  // namespace zk::test
