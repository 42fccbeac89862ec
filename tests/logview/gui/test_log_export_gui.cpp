// The log pages' Export buttons with a scripted save dialog: an empty page
// says "Nothing to Export!" without a dialog, a cancelled dialog writes
// nothing, the chosen file type picks the writer, the page is locked with the
// progress bar showing while the rows are written and unlocked after (also
// when the target cannot be written), and the archive's campaign CSV equals
// the page's export byte for byte.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <optional>

#include "../log_export_fixture.h"
#include "core/files.h"
#include "data/settings/config_data.h"
#include "log_view_tab.h"
#include "logview/filter/log_filter_rules.h"
#include "logview/gui/tab_log_view.h"
#include "storage/db/db_filter.h"
#include "storage/files/custom_data_file.h"
#include "storage/files/log_archive.h"
#include "storage/files/log_file_formats.h"
#include "support/file_faults.h"
#include "support/qt_app.h"
#include "support/qt_messages.h"
#include "support/snapshot.h"
#include "ui/control_walk.h"
#include "ui/dialogs/chooser.h"
#include "ui/frames/form_life.h"

namespace zk::logview {
namespace {

namespace fs = std::filesystem;

class ScriptedSaveChooser : public ui::IChooser {
 public:
  std::optional<ui::TSaveChoice> answer;
  QStringList asked;  // "filter | proposed name" per dialog
  std::optional<TColor> ChooseColor(QWidget*, TColor) override { return std::nullopt; }
  std::optional<QString> ChooseOpenFile(QWidget*, const QString&, const QString&) override { return {}; }
  QStringList ChooseOpenFiles(QWidget*, const QString&, const QString&) override { return {}; }
  std::optional<ui::TSaveChoice> ChooseSaveFileTyped(QWidget*, const QString&, const QString& filter,
                                                     const QString& name) override {
    asked << filter + " | " + name;
    return answer;
  }
};

class LogExportGui : public test::LogExportDb, public test::QtAppFirst, public test::TLogViewTab {
 protected:
  void SetUp() override {
    test::LogExportDb::SetUp();
    config = kDefaultConfigData;
    config.APP_RDSMode = TRDSMode::modeRDS;
    config.CSV_Delimiter = ';';
    main.appConfig = &config;
    makeView(m.get(), QSize(1200, 700));
    view->SetChooser(&chooser);
  }
  void TearDown() override {
    closeView();
    test::LogExportDb::TearDown();
  }
  QPushButton* button(const char* name) { return view->findChild<QPushButton*>(name); }
  std::string read(const fs::path& p) {
    const auto b = ReadWholeFile(p.string(), 1 << 22);
    return {b.begin(), b.end()};
  }

  TConfigData config;
  ScriptedSaveChooser chooser;
};

TEST_F(LogExportGui, AnEmptyPageSaysSoWithoutADialog) {
  // The system page has no rows in this database.
  view->btnExportRAWClick(button("btnExportSystem"));
  EXPECT_EQ(errors, QStringList{"Nothing to Export!"});
  EXPECT_TRUE(chooser.asked.isEmpty());
}

TEST_F(LogExportGui, EveryPageProposesItsNameAndFileTypes) {
  const std::pair<const char*, QString> pages[] = {
      {"btnExportRAW", "CSV-Comma Delimited|*.csv|Group Data (*.grp)|*.grp | raw_log_"},
      {"btnExportEXT", "CSV-Comma Delimited|*.csv | sum_log_"},
      {"btnExportCamp", "CSV-Comma Delimited|*.csv|Campaign Data (*.cgn)|*.cgn | campaign_log_"},
  };
  {
    db::fb::Transaction tr(m->Connection());
    db::fb::Statement s(
        tr, "INSERT INTO RDSRAWLOG (DTC, DTM, VERSIONID, FREQ, DATAB) VALUES (0, 5, 1, 98500, ?)");
    s.set(0, db::fb::Value(db::fb::Blob(24, 1)));
    s.execute();
    tr.commit();
  }
  view->SetDM(m.get());
  for (const auto& [name, start] : pages) {
    chooser.asked.clear();
    view->btnExportRAWClick(button(name));  // cancelled
    ASSERT_EQ(chooser.asked.size(), 1) << name;
    EXPECT_TRUE(chooser.asked[0].startsWith(start)) << chooser.asked[0].toStdString();
    EXPECT_TRUE(chooser.asked[0].endsWith(".csv"));
    EXPECT_EQ(chooser.asked[0].size(), start.size() + 19 + 4);  // ddmmyyyy_hhnnss_zzz.csv
  }
  EXPECT_TRUE(errors.isEmpty());
  EXPECT_FALSE(view->findChild<QProgressBar*>("pb1")->isVisible()) << "no rows were walked";
}

TEST_F(LogExportGui, TheChosenTypePicksTheWriterAndColumnsFollowTheGrid) {
  // Hide and move columns of the campaign grid: the CSV shows them as displayed.
  auto* grid = view->findChild<QTableView*>("dbgehCAMP");
  QHeaderView* h = grid->horizontalHeader();
  h->moveSection(8, 0);  // Data Type first
  for (int c = 0; c < h->count(); ++c)
    if (c != 0 && c != 8) grid->setColumnHidden(c, true);
  const fs::path csv = folder / "campaign.csv", cgn = folder / "campaign.cgn";
  chooser.answer = ui::TSaveChoice{QString::fromStdString(csv.string()), 0};
  view->btnExportRAWClick(button("btnExportCamp"));
  chooser.answer = ui::TSaveChoice{QString::fromStdString(cgn.string()), 1};
  view->btnExportRAWClick(button("btnExportCamp"));
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();

  const std::string text = read(csv);
  EXPECT_EQ(text.substr(0, text.find("Observe")), "\"Data Type\";\"Date/Time\";");
  EXPECT_NE(text.find("\r\n\"Task\";\"14.12.2026 12:00:01\";30;25.5;2;48.2010000000;-16.4000000000;"),
            std::string::npos);
  files::TCustomDataFile f;
  ASSERT_TRUE(f.LoadFromFile(cgn.string()));
  EXPECT_EQ(f.Signature, files::kCampaignSignature);
  EXPECT_EQ(f.RecCount(), 10);
}

TEST_F(LogExportGui, ThePageIsLockedWhileRowsAreWritten) {
  auto* pages = view->findChild<QTabWidget*>("PageControl1");
  auto* bar = view->findChild<QProgressBar*>("pb1");
  ASSERT_TRUE(bar);
  pages->setCurrentIndex(TtbLogView::pgCampaign);
  main.show();
  QWidget* exportButton = button("btnExportCamp");
  bool checked = false;
  // The first repaint of the export runs this: the page is locked then.
  QTimer::singleShot(0, view, [&] {
    checked = true;
    EXPECT_FALSE(ui::OwnEnabled(exportButton));
    EXPECT_FALSE(ui::OwnEnabled(view->findChild<QWidget*>("lbCName")));
    EXPECT_FALSE(pages->tabBar()->isEnabled());
    EXPECT_TRUE(bar->isVisible());
    test::saveSnapshot(*view, "logview", "log_export_progress");
  });
  chooser.answer = ui::TSaveChoice{QString::fromStdString((folder / "c.csv").string()), 0};
  view->btnExportRAWClick(exportButton);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(ui::OwnEnabled(exportButton));
  EXPECT_TRUE(pages->tabBar()->isEnabled());
  EXPECT_FALSE(bar->isVisible());
  EXPECT_TRUE(errors.isEmpty());

  // A folder that cannot be written: its error, told through the main window
  // as every failed file, and the page unlocked.
  chooser.answer = ui::TSaveChoice{QString::fromStdString((folder / "no" / "c.csv").string()), 0};
  view->btnExportRAWClick(exportButton);
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  ASSERT_EQ(main.failures.size(), 1u);
  EXPECT_NE(main.failures[0].find("no/c.csv"), std::string::npos) << main.failures[0];
  EXPECT_TRUE(ui::OwnEnabled(exportButton));
  EXPECT_FALSE(bar->isVisible());
  main.hide();
}

// Every file type of the pages on a full disk and into a folder that cannot
// be written: the main window is told, naming the file and the reason, as
// for every failed file; nothing is left beside it, an earlier file stays
// whole, Qt says nothing, the page is free.
TEST_F(LogExportGui, AFullDiskOrAFolderThatCannotBeWrittenLeavesNoFileAndSaysWhy) {
  auto* pages = view->findChild<QTabWidget*>("PageControl1");
  struct Kind {
    const char* button;
    int type;
    const char* file;
  };
  const Kind kinds[] = {{"btnExportCamp", 0, "campaign.csv"},
                        {"btnExportCamp", 1, "campaign.cgn"},
                        {"btnExportEXT", 0, "summary.csv"}};
  const fs::path out = folder / "out";
  fs::create_directories(out);
  const std::string previous = "the file as it was before";
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.file);
    const fs::path target = out / k.file;
    struct Case {
      const char* when;
      std::string path, reason;
      bool hadFile;
    };
    const Case cases[] = {
        {"full disk", target.string(), test::TUserFilesFull::Reason(), false},
        {"full disk over an earlier file", target.string(), test::TUserFilesFull::Reason(), true},
        {"folder that cannot be written", test::UnwritableFolderPath(out, k.file), test::UnwritableFolderReason(),
         false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.when);
      if (c.hadFile) std::ofstream(c.path, std::ios::binary) << previous;
      const std::vector<std::string> before = test::FolderEntries(out);
      errors.clear();
      main.failures.clear();
      chooser.answer = ui::TSaveChoice{QString::fromStdString(c.path), k.type};
      test::TQtMessages qt;
      {
        // The database stays writable: only the exported file meets the full disk.
        std::optional<test::TUserFilesFull> full;
        if (c.reason == test::TUserFilesFull::Reason()) full.emplace();
        view->btnExportRAWClick(button(k.button));
      }
      const std::vector<std::string> warnings = qt.Take();
      EXPECT_TRUE(warnings.empty()) << ::testing::PrintToString(warnings);
      EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
      ASSERT_EQ(main.failures.size(), 1u);
      EXPECT_NE(main.failures[0].find(c.path), std::string::npos) << main.failures[0];
      EXPECT_NE(main.failures[0].find(c.reason), std::string::npos) << main.failures[0];
      EXPECT_EQ(test::FolderEntries(out), before);
      if (c.hadFile) {
        EXPECT_EQ(test::FileBytes(c.path), previous);
        fs::remove(c.path);
      }
      EXPECT_TRUE(pages->tabBar()->isEnabled());
    }
  }
}

TEST_F(LogExportGui, TheArchivesCampaignCsvEqualsThePagesExport) {
  const fs::path csv = folder / "page.csv";
  chooser.answer = ui::TSaveChoice{QString::fromStdString(csv.string()), 0};
  view->btnExportRAWClick(button("btnExportCamp"));
  ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();

  files::TLogArchiver::Options o;
  o.now = [] { return EncodeDateTime(2027, 1, 2, 3, 4, 5, 6); };
  o.log = [](const std::string&) {};
  // As the main window installs it.
  o.campaignCsv = CampaignCsvRecordHandler(view->CampaignCsvSettings(), GridColumns(db::DATASET_CAMPAIGNLOG));
  const int lists[] = {db::LIST_CAMPAIGNLOG};
  const files::TArchiveResult r = files::TLogArchiver(*m, o).ArchieveRecords(
      lists, 0, EncodeDateTime(2030, 1, 1), false, false, {}, CsvDelimiterOf(config), 1);
  ASSERT_EQ(r.files.size(), 2u);
  EXPECT_EQ(fs::path(r.files[0]).extension(), ".csv");
  EXPECT_EQ(read(r.files[0]), read(csv));
}

}  // namespace
}  // namespace zk::logview
