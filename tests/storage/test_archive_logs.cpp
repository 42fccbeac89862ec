// Archiving old log rows: the files it writes (checked by outside readers),
// the cut-off, and that rows go only after a verified save.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/datetime.h"
#include "core/endian.h"
#include "core/enums.h"
#include "storage/files/log_archive.h"
#include "storage/files/log_file_formats.h"
#include "test_db_util.h"
#include "test_files_util.h"

namespace zk::files {
namespace {

using namespace zk::db::testing;
using namespace zk::files::testing;
using db::TLogDataSet;

// The log lists passed to every archive run; their files appear in this order in the result, and
// list 1 alone yields the raw CSV and .grp pair, as the progress test shows.
const std::vector<int> kMainWindowOrder = {1, 8, 6, 7, 11, 12};

// A 24-byte group blob: error byte at offset 7, block 0xD3C2 and then b little-endian at offsets 8
// and 10, the rest zero; the data file reader prints these back, so errors 0x40 shows as 64.
std::vector<uint8_t> groupOf(uint16_t b, uint8_t errors) {
  std::vector<uint8_t> g(24, 0);
  g[7] = errors;
  writeLE<uint16_t>(&g[8], 0xD3C2);
  writeLE<uint16_t>(&g[10], b);
  return g;
}

class ArchiveLogs : public DbFolderTest {
 protected:
  // Order matters: the module must be opened before the cut-off is used to seed rows around it,
  // and the calculated Row field is added last so it reads the seeded rows.
  void SetUp() override {
    DbFolderTest::SetUp();
    m = seededModule();
    m->OpenDB();
    // With fromDate 2024-03-31 15:00 and 30 days this is the end of 2024-03-01 in database time
    // units; every seeded row is placed at an offset from it.
    cut = ArchiveCutOff(fromDate, 30);
    seed();
    logLines.clear();
    // Raw rows and changes show no stored column; a calculated one stands in
    // for the texts the viewer computes.
    for (int id : {db::DATASET_RDSRAWLOG, db::DATASET_CHANGES, db::DATASET_SYSTEMEVENTS})
      m->GetDataSet(id)->AddCalculatedField({"xROW", "Row", true, db::TLogFieldKind::Text, false, 0},
                                            [this](const TLogDataSet& d, const db::TLogRow& row) {
                                              // The hook runs each time a row's text is computed
                                              // during export, which lets tests act in the middle
                                              // of an export.
                                              if (onRow) onRow();
                                              return rowText(std::get<int64_t>(row[size_t(d.FieldIndex("DTM"))]));
                                            });
  }

  // The text holds a quote, a non-ASCII letter and CRLF, so a CSV reader only gets it back if the
  // writer quotes and escapes correctly; it carries the DTM so each row can be told apart.
  static std::string rowText(int64_t dtm) { return "at " + std::to_string(dtm) + ", \"q\" ü\r\nend"; }

  void exec(const std::string& sql, const std::vector<db::fb::Value>& values) {
    db::fb::Transaction tr(m->Connection());
    db::fb::Statement s(tr, sql);
    for (size_t i = 0; i < values.size(); ++i) s.set(unsigned(i), values[i]);
    s.execute();
    tr.commit();
  }
  int64_t count(const std::string& table, const std::string& where = "") { return countRows(*m, table, where); }
  std::vector<int64_t> allCounts() { return allCountsOf(*m); }
  // Counts of the five log tables in a fixed order: raw, changes, summary, campaign, watermark;
  // static so it also serves the separately opened module in the entry-point test.
  static std::vector<int64_t> allCountsOf(db::TDBMFB& module) {
    std::vector<int64_t> n;
    for (const char* table : {"RDSRAWLOG", "CHANGES", "RDSSUMMARYLOG", "CAMPAIGNLOG", "ACRDLOG"})
      n.push_back(countRows(module, table));
    return n;
  }

  void seed() {
    using V = db::fb::Value;
    const std::string raw = "INSERT INTO RDSRAWLOG (DTC, DTM, VERSIONID, FREQ, DATAB) VALUES (?, ?, 1, ?, ?)";
    // Raw rows at cut minus a day, cut-1 and cut-2 are older than the cut-off and archived; the
    // rows at cut and cut+1 stay.
    exec(raw, {V(int64_t(0)), V(cut - kMsPerDay), V(int64_t(98500)), V(db::fb::Blob(groupOf(0xE810, 0x40)))});
    exec(raw, {V(int64_t(0)), V(cut - 1), V(int64_t(1)), V(db::fb::Blob(groupOf(0x0400, 0)))});
    // The empty blob puts this row in the raw CSV but leaves it out of the .grp file, whose reader
    // output lists only two records.
    exec(raw, {V(int64_t(0)), V(cut - 2), V(int64_t(87600)), V(db::fb::Blob())});  // no group: CSV only
    exec(raw, {V(int64_t(0)), V(cut), V(int64_t(98500)), V(db::fb::Blob(groupOf(0x0400, 0)))});
    exec(raw, {V(int64_t(0)), V(cut + 1), V(int64_t(98500)), V(db::fb::Blob(groupOf(0x0400, 0)))});

    const std::string ch = "INSERT INTO CHANGES (DTC, DTM, DCID, DCDATA) VALUES (0, ?, ?, ?)";
    // The column checks show the DCID 4097 row landing in the change log CSV and the DCID 256 row
    // in the system log CSV, while both are deleted from CHANGES.
    exec(ch, {V(cut - 10), V(int64_t(4097)), V(db::fb::Blob{1, 0, 0, 0})});
    exec(ch, {V(cut - 11), V(int64_t(256)), V(db::fb::Blob{'u', 0})});
    exec(ch, {V(cut + 10), V(int64_t(256)), V(db::fb::Blob{'v', 0})});
    exec(ch, {V(cut + 11), V(int64_t(4097)), V(db::fb::Blob{2, 0, 0, 0})});

    const std::string sum =
        "INSERT INTO RDSSUMMARYLOG (DTC, DTM, VERSIONID, FREQ, PS, RTA, RTB) VALUES (0, ?, 1, 98500, ?, ?, ?)";
    // PS and RT values carry quotes, both delimiters and a non-ASCII letter to test quoting in the
    // summary CSV.
    exec(sum, {V(cut - 20), V(std::string("Radio \"X\"")), V(std::string("a,b;c ü")), V(std::string(""))});
    exec(sum, {V(cut + 20), V(std::string("NEW")), V(std::string("")), V(std::string(""))});

    const std::string cmp =
        "INSERT INTO CAMPAIGNLOG (DTC, DTM, G_LAT, G_LON, CNAME, CIDENT, CTYPE, TNAME, TFREQ, TOBSERVE, TSWTYPE, "
        "TSWFROM, CFG_LEVEL, CFG_BUFF, CLID, CLDATA) VALUES (0, ?, ?, ?, ?, 'RUN-1', 1, 'T1', 98500, 30, 0, 0, 1.5, 2, "
        "?, ?)";
    // Two old campaign rows: one with CLID 1 and a 100-byte blob, one with CLID -1 and no blob;
    // both come back through the .cgn reader.
    exec(cmp, {V(cut - 30), V(int64_t(111)), V(int64_t(222)), V(std::string("Nörd \"A\"")), V(int64_t(1)),
               V(db::fb::Blob(100, 0x5A))});
    exec(cmp, {V(cut - 29), V(int64_t(0)), V(int64_t(0)), V(std::string("B")), V(int64_t(-1)), V(db::fb::Blob())});
    exec(cmp, {V(cut + 30), V(int64_t(0)), V(int64_t(0)), V(std::string("C")), V(int64_t(2)), V(db::fb::Blob())});

    const std::string wm =
        "INSERT INTO ACRDLOG (DTC, DTM, VERSIONID, FREQ, MESSAGEID, STATUS, CID, TECH, TS, REFTIME, TMOFFSET) "
        "VALUES (0, ?, 1, 98500, 2, ?, 'cid', 'tech', 1.5, 3600, 0)";
    // The status text holds quotes, a comma and CRLF, so the watermark CSV must quote it to
    // round-trip.
    exec(wm, {V(cut - 40), V(std::string("He said \"ok\",\r\nnext"))});
    exec(wm, {V(cut + 40), V(std::string("new"))});
  }

  TLogArchiver archiver() {
    TLogArchiver::Options o;
    // Each call returns the fixed wall time plus one more millisecond (stamps / kMsPerDay of a
    // day), so the k-th call matches stamp(k) and file names are predictable.
    o.now = [this] { return EncodeDateTime(2026, 12, 13, 3, 47, 0, 123) + double(stamps++) / kMsPerDay; };
    o.clock = &clock;
    o.log = [this](const std::string& s) { logLines.push_back(s); };
    // This handler writes a Campaign header, one CNAME per row and a final CRLF, always separated
    // by commas whatever delimiter the run uses.
    o.campaignCsv = [](TDataSetExporterState st, const TSimpleColumns&, TLogDataSet& ds, TExportStream& out) {
      std::string line;
      if (st == TDataSetExporterState::dseStart) AppendCsvLine(line, {"Campaign"}, ",");
      if (st == TDataSetExporterState::dseProgress) AppendCsvLine(line, {ds.Text(size_t(ds.FieldIndex("CNAME")))}, ",");
      if (st == TDataSetExporterState::dseEnd) line = "\r\n";
      out.insert(out.end(), line.begin(), line.end());
    };
    return TLogArchiver(*m, o);
  }
  // The name stamp of the k-th call of the wall clock.
  static std::string stamp(int k) { return FileNameStamp(EncodeDateTime(2026, 12, 13, 3, 47, 0, 123 + k)); }

  std::unique_ptr<db::TDBMFB> m;
  const DateTime fromDate = EncodeDateTime(2024, 3, 31, 15, 0, 0, 0);
  int64_t cut = 0;
  // Counts wall-clock calls; tests reset it to 0 so the names they predict or block line up with
  // the run's names.
  int stamps = 0;
  // Advanced by hand from onRow to drive the once-a-second progress reports.
  ManualClock clock;
  std::function<void()> onRow;
};

// The cut-off is the last millisecond of the day that lies the given number of days back: 0 days
// keeps the same day, and 1 day back from March 1 lands on February 29 of the leap year 2024.
TEST(ArchiveCutOff, EndOfTheDayOlderThanGiven) {
  EXPECT_EQ(ArchiveCutOff(EncodeDateTime(2024, 3, 31, 15, 0, 0, 0), 30),
            db::DT2DB(EncodeDateTime(2024, 3, 1, 23, 59, 59, 999)));
  EXPECT_EQ(ArchiveCutOff(EncodeDateTime(2024, 3, 1, 0, 0, 0, 0), 0),
            db::DT2DB(EncodeDateTime(2024, 3, 1, 23, 59, 59, 999)));
  EXPECT_EQ(ArchiveCutOff(EncodeDateTime(2024, 3, 1, 0, 0, 0, 0), 1),
            db::DT2DB(EncodeDateTime(2024, 2, 29, 23, 59, 59, 999)));
}

TEST_F(ArchiveLogs, LooseFilesAreReadableAndOnlyOldRowsGo) {
  // A loose-file run that deletes; the ";" is the delimiter passed to every CSV except the
  // campaign one, whose handler uses commas.
  const TArchiveResult r = archiver().ArchieveRecords(kMainWindowOrder, 30, fromDate, false, true, nullptr, ";", 1);
  const fs::path b = folder / "backup";
  const std::vector<std::string> names = {
      "raw_log_" + stamp(1) + ".csv",      "raw_log_" + stamp(2) + ".grp",     "sum_log_" + stamp(3) + ".csv",
      "change_log_" + stamp(4) + ".csv",   "sys_log_" + stamp(5) + ".csv",     "campaign_log_" + stamp(6) + ".csv",
      "campaign_log_" + stamp(7) + ".cgn", "watermark_log_" + stamp(8) + ".csv"};
  std::vector<std::string> want;
  for (const auto& n : names) want.push_back((b / n).string());
  EXPECT_EQ(r.files, want);
  EXPECT_TRUE(r.archive.empty());
  std::vector<fs::path> wantOnDisk(names.begin(), names.end());
  std::sort(wantOnDisk.begin(), wantOnDisk.end());
  EXPECT_EQ(filesIn(b), wantOnDisk);  // no temporary files left

  // Python's csv module reads every CSV back to the values written.
  std::vector<std::string> args;
  // The CSV files among the eight names; indexes 1 and 6 are the binary .grp and .cgn files.
  for (int i : {0, 2, 3, 4, 5, 7}) {
    args.push_back((b / names[size_t(i)]).string());
    args.push_back(";");
  }
  // Index 9 is the delimiter of the fifth pair, which belongs to names[5], the campaign CSV.
  args[9] = ",";  // the campaign CSV's own handler used commas
  int rc = 0;
  const auto csv = parseCsvDump(test::RunPython(folder, kCsvReader, args, rc));
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(csv.size(), 6u);
  // Finds the column by its title in the header row and collects it from every data row, marking
  // short rows as missing instead of failing out of range.
  auto column = [&](size_t file, const std::string& title) {
    std::vector<std::string> values;
    const auto& rows = csv[file];
    EXPECT_GE(rows.size(), 2u);
    if (rows.size() < 2) return values;
    // Each file ends with a line break, which the parser reports as a final empty row.
    EXPECT_TRUE(rows.back().empty());  // the last, empty line
    const auto it = std::find(rows[0].begin(), rows[0].end(), title);
    EXPECT_NE(it, rows[0].end()) << title;
    if (it == rows[0].end()) return values;
    const size_t i = size_t(it - rows[0].begin());
    for (size_t k = 1; k + 1 < rows.size(); ++k) values.push_back(i < rows[k].size() ? rows[k][i] : "<missing>");
    return values;
  };
  // Rows come out in ascending DTM (cut minus a day, cut-2, cut-1), not in the order they were
  // inserted.
  EXPECT_EQ(column(0, "Row"), (std::vector<std::string>{rowText(cut - kMsPerDay), rowText(cut - 2),
                                                       rowText(cut - 1)}));
  EXPECT_EQ(column(1, "PS"), (std::vector<std::string>{"Radio \"X\""}));
  EXPECT_EQ(column(1, "RTA"), (std::vector<std::string>{"a,b;c ü"}));
  EXPECT_EQ(column(2, "Row"), (std::vector<std::string>{rowText(cut - 10)}));
  EXPECT_EQ(column(3, "Row"), (std::vector<std::string>{rowText(cut - 11)}));
  EXPECT_EQ(column(4, "Campaign"), (std::vector<std::string>{"Nörd \"A\"", "B"}));
  EXPECT_EQ(column(5, "Status"), (std::vector<std::string>{"He said \"ok\",\r\nnext"}));

  // The data files decode with zlib and struct alone.
  const std::string out =
      test::RunPython(folder, kDataFileReader, {(b / names[1]).string(), (b / names[6]).string()}, rc);
  ASSERT_EQ(rc, 0) << out;
  // Each data file's header is followed by its records; the raw file holds only the two rows with
  // a group blob, and each campaign record carries its CLID and blob length.
  EXPECT_EQ(out, "ZKGROUP3 2\n1 36 " + std::to_string(cut - kMsPerDay) +
                     " 98500 64 D3C2 E810 0000 0000\n1 36 " + std::to_string(cut - 1) +
                     " 1 0 D3C2 0400 0000 0000\n"
                     "CAMPAIGNDATA10.2 2\n2 1700 " + std::to_string(cut - 30) + " 111 222 " + hexOf("Nörd \"A\"") +
                     " RUN-1 1 T1 98500 30 0 0 1.5 2 1 100 " + hexOf(std::string(100, 'Z')) +
                     "\n2 1600 " + std::to_string(cut - 29) + " 0 0 " + hexOf("B") +
                     " RUN-1 1 T1 98500 30 0 0 1.5 2 -1 0 \n");

  // Only rows below the cut-off went; the row at the cut-off itself stays.
  EXPECT_EQ(r.deletedRows, 3 + 1 + 1 + 1 + 2 + 1);
  // The two raw rows left are the one exactly at the cut-off and the one after it.
  EXPECT_EQ(count("RDSRAWLOG"), 2);
  EXPECT_EQ(count("RDSRAWLOG", "DTM < " + std::to_string(cut)), 0);
  EXPECT_EQ(count("CHANGES"), 2);
  EXPECT_EQ(count("CHANGES", "DCID = 256"), 1);
  EXPECT_EQ(count("RDSSUMMARYLOG"), 1);
  EXPECT_EQ(count("CAMPAIGNLOG"), 1);
  EXPECT_EQ(count("ACRDLOG"), 1);
}

TEST_F(ArchiveLogs, ZipArchivePassesUnzipAndNothingOldMeansNoFile) {
  const std::vector<int64_t> before = allCounts();
  // Nothing older than ten thousand days: no file, no archive, no deletes.
  for (const bool zip : {true, false}) {
    // Ten thousand days back puts the cut-off before every seeded row, so both the zip and the
    // loose mode must produce nothing.
    const TArchiveResult r = archiver().ArchieveRecords(kMainWindowOrder, 10000, fromDate, zip, true, nullptr, ",", 1);
    EXPECT_TRUE(r.archive.empty());
    EXPECT_TRUE(r.files.empty());
    EXPECT_EQ(r.deletedRows, 0);
  }
  EXPECT_TRUE(filesIn(folder / "backup").empty());
  EXPECT_EQ(allCounts(), before);

  // Reset so this run's first wall-clock call names the zip as stamp(0).
  stamps = 0;
  const TArchiveResult r = archiver().ArchieveRecords(kMainWindowOrder, 30, fromDate, true, true, nullptr, ",", 1);
  const fs::path zip = folder / "backup" / ("LogsArchive." + stamp(0) + ".zip");
  EXPECT_EQ(r.archive, zip.string());
  // Only the zip is left in the folder; the loose files it packs are not kept beside it.
  EXPECT_EQ(filesIn(folder / "backup"), std::vector<fs::path>{zip.filename()});
  EXPECT_EQ(r.files.size(), 8u);
  EXPECT_EQ(r.files.front(), "raw_log_" + stamp(1) + ".csv");
  EXPECT_EQ(r.files.back(), "watermark_log_" + stamp(8) + ".csv");
  // unzip -t checks every entry's CRC; std::system returns 0 only if the test passed.
  const std::string cmd = "unzip -tq '" + zip.string() + "' > /dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  const std::string list = "unzip -Z1 '" + zip.string() + "' > '" + (folder / "list.txt").string() + "'";
  ASSERT_EQ(std::system(list.c_str()), 0);
  const auto listed = readFile(folder / "list.txt");
  std::string want;
  for (const auto& f : r.files) want += f + "\n";
  // Here r.files holds bare entry names, not folder paths as in the loose run, and the zip lists
  // them in the same order.
  EXPECT_EQ(std::string(listed.begin(), listed.end()), want);
  EXPECT_EQ(count("RDSRAWLOG"), 2);
  EXPECT_EQ(count("CAMPAIGNLOG"), 1);
}

TEST_F(ArchiveLogs, FailedSaveDeletesNothing) {
  const std::vector<int64_t> before = allCounts();
  struct Case {
    const char* what;
    bool zip;
    std::function<void()> spoil;
  };
  // The cases run in order and build on each other: a plain file named backup blocks both modes,
  // the third swaps it for a folder holding a zip with the name the run will pick, and the fourth
  // takes the summary CSV name (stamp 3).
  const Case cases[] = {
      {"backup is a file", true, [&] { std::ofstream(folder / "backup") << "x"; }},
      {"backup is a file, loose", false, [] {}},
      {"the archive name is taken", true,
       [&] {
         fs::remove(folder / "backup");
         fs::create_directories(folder / "backup");
         std::ofstream(folder / "backup" / ("LogsArchive." + stamp(0) + ".zip")) << "mine";
       }},
      {"a loose file name is taken", false,
       [&] { std::ofstream(folder / "backup" / ("sum_log_" + stamp(3) + ".csv")) << "mine"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.spoil();
    // Reset so the run picks exactly the names the spoilers took.
    stamps = 0;
    logLines.clear();
    EXPECT_THROW(archiver().ArchieveRecords(kMainWindowOrder, 30, fromDate, c.zip, true, nullptr, ",", 1),
                 ArchiveError);
    EXPECT_EQ(allCounts(), before);
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("no rows were deleted"), std::string::npos) << logLines[0];
  }
  // What was there stays; what this run wrote before failing is gone.
  std::set<fs::path> left;
  for (const auto& f : filesIn(folder / "backup")) left.insert(f);
  // Files placed by the spoilers survive, while whatever a failing run wrote before its clash is
  // removed.
  EXPECT_EQ(left, (std::set<fs::path>{"LogsArchive." + stamp(0) + ".zip", "sum_log_" + stamp(3) + ".csv"}));
}

TEST_F(ArchiveLogs, RowsAddedAfterTheExportStopTheDelete) {
  const std::vector<int64_t> before = allCounts();
  bool added = false;
  onRow = [&] {
    if (added) return;
    // The insert happens while the first row text is computed, during the export; DTM 5 lies below
    // the cut-off, so the row would fall inside the delete range without having been exported.
    added = true;  // an old raw row appears behind the opened dataset
    db::fb::Transaction tr(m->Connection());
    db::fb::Statement s(tr, "INSERT INTO RDSRAWLOG (DTC, DTM, VERSIONID, FREQ) VALUES (0, 5, 1, 1)");
    s.execute();
    tr.commit();
  };
  EXPECT_THROW(archiver().ArchieveRecords(kMainWindowOrder, 30, fromDate, true, true, nullptr, ",", 1), ArchiveError);
  std::vector<int64_t> want = before;
  ++want[0];
  // The only change from before is the added raw row; no table loses rows, not only the raw log.
  EXPECT_EQ(allCounts(), want);  // nothing deleted in any log
  ASSERT_EQ(logLines.size(), 1u);
  EXPECT_NE(logLines[0].find("changed since its export"), std::string::npos) << logLines[0];
  // The archive was written and verified before the change was found, so it stays although the
  // delete is refused.
  EXPECT_EQ(filesIn(folder / "backup").size(), 1u);  // the verified archive is kept
}

TEST_F(ArchiveLogs, ProgressAtMostOnceASecondAndNoDeleteWhenNotAsked) {
  const std::vector<int64_t> before = allCounts();
  // Each row's text moves the clock one second, so every row crosses the once-a-second threshold
  // and gets a report.
  onRow = [&] { clock.advanceMs(1000); };
  std::vector<std::pair<std::string, double>> seen;
  const TArchiveResult r = archiver().ArchieveRecords(
      std::vector<int>{1, 99}, 30, fromDate, false, false,
      [&](TDataSetExporter& e) { seen.emplace_back(e.ProgressMessage, e.Progress()); }, ",", 1);
  // Three rows, a second each: one report after each row, none at start or end.
  ASSERT_EQ(seen.size(), 3u);
  // Progress is rows done out of three as a percentage: 33.3, 66.7, then 100.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(seen[i].first, " : Raw");
    EXPECT_DOUBLE_EQ(seen[i].second, double(i + 1) / 3 * 100);
  }
  // List 1 gives the raw CSV and .grp; the unknown list 99 adds no file.
  EXPECT_EQ(r.files.size(), 2u);
  EXPECT_EQ(r.deletedRows, 0);
  EXPECT_EQ(allCounts(), before);
  ASSERT_EQ(logLines.size(), 1u);  // list 99 is no log
  EXPECT_NE(logLines[0].find("99"), std::string::npos);
}

// The module's own entry point: what the shell calls at shutdown with its
// settings record, whose delimiter and RDS mode the installed reader supplies.
TEST_F(ArchiveLogs, ModuleEntryPointTakesDelimiterAndModeFromTheSettings) {
  // The fixture's module is released first so the new one can open the same database file.
  m.reset();  // one module per database file
  const char record = 0;  // stands for the shell's settings record, which this layer never reads
  // Only the address matters: the settings callback must receive this same pointer, and the test
  // compares pointers, not contents.
  const auto* cfg = reinterpret_cast<const TConfigData*>(&record);
  const TConfigData* seen = nullptr;
  db::TDBMFB::Options o;
  o.log = [this](const std::string& line) { logLines.push_back(line); };
  // The settings supply ";" as delimiter, the RBDS mode and a campaign handler that writes one 'c'
  // per row.
  o.archiveSettings = [&](const TConfigData& c) {
    seen = &c;
    return db::TArchiveSettings{";", int(TRDSMode::modeRBDS), [](TDataSetExporterState st, const TSimpleColumns&,
                                                                  TLogDataSet&, TExportStream& out) {
                                  if (st == TDataSetExporterState::dseProgress) out.push_back('c');
                                }};
  };
  db::TDBMFB module(folder, o);
  module.OpenDB();
  // Reads and deletes the summary CSV so the second run's file is not mistaken for the first.
  auto summaryTitles = [&] {
    for (const auto& name : filesIn(folder / "backup"))
      if (name.string().rfind("sum_log_", 0) == 0) {
        const fs::path p = folder / "backup" / name;
        std::ifstream in(p, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fs::remove(p);
        return text;
      }
    return std::string("<no summary file>");
  };

  // Calls through the interface the shell uses, with the settings record as the last argument.
  db::ICustomDataBaseModule& api = module;
  api.ArchieveRecords(
      kMainWindowOrder, 30, fromDate, false, false, [](const std::string&, double) {}, cfg);
  EXPECT_EQ(seen, cfg);
  const std::string rbds = summaryTitles();
  // In RBDS mode the summary titles show CALL instead of PI, separated by ";" and never by ",".
  EXPECT_NE(rbds.find("\"CALL\";\""), std::string::npos) << rbds;
  EXPECT_EQ(rbds.find("\",\""), std::string::npos) << rbds;
  // Delete was false, so all seeded rows remain: 5 raw, 4 changes, 2 summary, 3 campaign, 2
  // watermark.
  EXPECT_EQ(allCountsOf(module), (std::vector<int64_t>{5, 4, 2, 3, 2}));  // not asked to delete
  int campaignCsvs = 0;
  for (const auto& name : filesIn(folder / "backup"))
    if (name.string().rfind("campaign_log_", 0) == 0 && name.extension() == ".csv") {
      std::ifstream in(folder / "backup" / name, std::ios::binary);
      // Two old campaign rows each get one 'c' from the handler, which writes nothing at start or
      // end.
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "cc");
      fs::remove(folder / "backup" / name);
      ++campaignCsvs;
    }
  EXPECT_EQ(campaignCsvs, 1);

  // Without a record: commas and the RDS labels; and the old rows go.
  api.ArchieveRecords(kMainWindowOrder, 30, fromDate, false, true, nullptr, nullptr);
  const std::string rds = summaryTitles();
  EXPECT_NE(rds.find("\"PI\",\""), std::string::npos) << rds;
  for (const auto& name : filesIn(folder / "backup"))  // no campaign CSV without a handler
    EXPECT_FALSE(name.string().rfind("campaign_log_", 0) == 0 && name.extension() == ".csv") << name;
  // With delete asked, only the rows at or after the cut-off remain, the same counts as the first
  // loose run.
  EXPECT_EQ(allCountsOf(module), (std::vector<int64_t>{2, 2, 1, 1, 1}));
}

}  // namespace
}  // namespace zk::files
