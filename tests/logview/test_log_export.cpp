// Log exports over a real database: the campaign CSV and the plain CSV read
// by Python's csv module under both delimiters and a comma decimal; the
// group and campaign data files read back; a campaign data file converted
// gives the direct export's cells after Lon; and a failing export leaves
// nothing under the chosen name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/files.h"
#include "data/settings/config_data.h"
#include "log_export_fixture.h"
#include "logview/export/campaign_csv.h"
#include "logview/export/campaign_file.h"
#include "storage/files/custom_data_file.h"
#include "storage/files/data_set_exporter.h"
#include "storage/files/log_export_handlers.h"
#include "storage/files/log_file_formats.h"
#include "support/python_runner.h"

namespace zk::logview {
namespace {

namespace fs = std::filesystem;
using files::TDataSetExporter;
using files::TSimpleColumns;

// Prints, per row, the field count, then the named columns' values as repr.
constexpr const char* kReader = R"(
import csv, sys
path, delim = sys.argv[1], chr(int(sys.argv[2]))
names = sys.argv[3:]
with open(path, newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f, delimiter=delim, strict=True))
head = rows[0]
idx = [head.index(n) for n in names]
for r in rows:
    if r is head or not r:
        print(len(r))
    elif len(r) <= max(idx):
        print(len(r))
    else:
        print(len(r), *[repr(r[i]) for i in idx], sep='|')
)";

class LogExport : public test::LogExportDb {
 protected:
  // delim: the delimiter's code point.
  std::vector<std::string> readRows(const fs::path& file, int delim, const std::vector<std::string>& names) {
    std::vector<std::string> args = {file.string(), std::to_string(delim)};
    args.insert(args.end(), names.begin(), names.end());
    int rc = 0;
    const std::string out = test::RunPython(folder, kReader, args, rc);
    EXPECT_EQ(rc, 0) << out;
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < out.size()) {
      const size_t nl = out.find('\n', at);
      lines.push_back(out.substr(at, nl - at));
      at = nl == std::string::npos ? out.size() : nl + 1;
    }
    return lines;
  }

  void exportTo(db::TLogDataSet& ds, const files::TOnNewRecordEvent& handler, const fs::path& file) {
    const TSimpleColumns cols = TSimpleColumns::VisibleFieldsOf(ds);
    TDataSetExporter e;
    e.DataSet = &ds;
    e.Columns = &cols;
    e.OnNewRecord = handler;
    e.ExportToFile(file.string());
  }

  static std::string pyRepr(const std::string& s) {
    // Python's repr of the texts used here (no backslashes, a double quote inside).
    std::string r;
    for (char c : s) {
      if (c == '\r')
        r += "\\r";
      else if (c == '\n')
        r += "\\n";
      else
        r += c;
    }
    return "'" + r + "'";
  }
};

TEST_F(LogExport, PythonReadsTheCampaignCsvUnderEveryNotation) {
  db::TLogDataSet& ds = open(db::DATASET_CAMPAIGNLOG);
  const size_t columns = TSimpleColumns::VisibleFieldsOf(ds).Count();
  struct Case {
    char delim;
    const char* decimal;
  };
  for (const Case c : {Case{';', "."}, Case{',', "."}, Case{',', ","}, Case{';', ","}}) {
    TCampaignCsvSettings s;
    s.Delimiter = c.delim;
    s.Locale.decimalSeparator = c.decimal;
    const fs::path file = folder / "campaign.csv";
    exportTo(ds, CampaignCsvRecordHandler(s), file);
    const auto rows = readRows(file, c.delim, {"PS", "RTA", "Lat"});
    SCOPED_TRACE(std::string("delimiter ") + c.delim + ", decimal " + c.decimal);
    // Header, ten rows, the closing empty line (no fields).
    ASSERT_EQ(rows.size(), 12u);
    const std::string full = std::to_string(columns + 5 + 26 + 1);  // the last delimiter ends an empty field
    const std::string bare = std::to_string(columns + 5 + 1);
    EXPECT_EQ(rows[0], full);
    const std::string rt = pyRepr(test::ExportPool(0).VP.RTA);
    EXPECT_EQ(rows[2],
              full + "|" + pyRepr(test::ExportPool(0).VP.PS) + "|" + rt + "|'48" + c.decimal + "2010000000'");
    EXPECT_EQ(rows[3], full + "|'PS 1'|" + rt + "|'48" + c.decimal + "2020000000'");
    // Codes without a block (manual stop without data, an unknown code) end at Lon.
    EXPECT_EQ(rows[9], bare);
    EXPECT_EQ(rows[10], bare);
    EXPECT_EQ(rows[11], "0");
  }
}

TEST_F(LogExport, PythonReadsThePlainCsv) {
  db::TLogDataSet& ds = open(db::DATASET_RDSSUMMARYLOG);
  const std::string fields = std::to_string(TSimpleColumns::VisibleFieldsOf(ds).Count());
  for (char delim : {',', ';'}) {
    const fs::path file = folder / "sum.csv";
    exportTo(ds, files::CsvRecordHandler(std::string(1, delim)), file);
    const auto rows = readRows(file, delim, {"PS", "RTA"});
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2], fields + "|'Q\"uo;te,'|'Radio, \"text\"; here'");
  }
}

// The delimiter the settings name: the character of its low 16 bits, also
// outside ASCII. The files stay UTF-8 (Python reads them strictly) and split
// at that character.
TEST_F(LogExport, PythonReadsTheDelimiterTheSettingsName) {
  db::TLogDataSet& camp = open(db::DATASET_CAMPAIGNLOG);
  const std::string full = std::to_string(TSimpleColumns::VisibleFieldsOf(camp).Count() + 5 + 26 + 1);
  const std::string rt = pyRepr(test::ExportPool(0).VP.RTA);
  TConfigData cfg = kDefaultConfigData;
  for (int32_t setting : {int32_t{';'}, 0xA7, 0x2016, 0x100A7}) {
    SCOPED_TRACE(setting);
    cfg.CSV_Delimiter = setting;
    const fs::path campaignCsv = folder / "campaign.csv";
    exportTo(camp, CampaignCsvRecordHandler(CampaignCsvSettingsOf(cfg, NumberLocale::c())), campaignCsv);
    const auto rows = readRows(campaignCsv, setting & 0xFFFF, {"PS", "RTA", "Lat"});
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0], full);
    EXPECT_EQ(rows[3], full + "|'PS 1'|" + rt + "|'48.2020000000'");

    db::TLogDataSet& sum = open(db::DATASET_RDSSUMMARYLOG);
    const fs::path plainCsv = folder / "sum.csv";
    exportTo(sum, files::CsvRecordHandler(CsvDelimiterOf(cfg)), plainCsv);
    const auto plain = readRows(plainCsv, setting & 0xFFFF, {"PS", "RTA"});
    ASSERT_EQ(plain.size(), 5u);
    EXPECT_EQ(plain[2], std::to_string(TSimpleColumns::VisibleFieldsOf(sum).Count()) +
                            "|'Q\"uo;te,'|'Radio, \"text\"; here'");
  }
}

TEST_F(LogExport, ContainerExportsReadBack) {
  const fs::path cgn = folder / "c.cgn";
  exportTo(open(db::DATASET_CAMPAIGNLOG), files::CampaignDataFileRecordHandler(), cgn);
  files::TCustomDataFile file;
  ASSERT_TRUE(file.LoadFromFile(cgn.string()));
  EXPECT_EQ(file.Signature, files::kCampaignSignature);
  std::vector<int32_t> codes;
  const auto n = ForEachCampaignRecord(file, [&](const files::TCDFCampaignRecordData& r,
                                                 std::span<const uint8_t>) { codes.push_back(r.CLID); });
  EXPECT_EQ(n.Records, 10);
  EXPECT_EQ(n.Skipped, 0);
  EXPECT_EQ(codes, (std::vector<int32_t>{-1, 1, 1, 1, 2, 3, 4, 5, 100, 42}));

  // Raw groups: the row without a stored group is left out.
  {
    db::fb::Transaction tr(m->Connection());
    for (int i = 0; i < 3; ++i) {
      db::fb::Statement s(
          tr, "INSERT INTO RDSRAWLOG (DTC, DTM, VERSIONID, FREQ, DATAB) VALUES (0, ?, 1, 98500, ?)");
      s.set(0, db::fb::Value(int64_t(1000 + i)));
      s.set(1, db::fb::Value(db::fb::Blob(i == 1 ? 0 : 24, uint8_t(i + 1))));
      s.execute();
    }
    tr.commit();
  }
  const fs::path grp = folder / "g.grp";
  exportTo(open(db::DATASET_RDSRAWLOG), files::GroupFileRecordHandler(), grp);
  files::TCustomDataFile groups;
  ASSERT_TRUE(groups.LoadFromFile(grp.string()));
  const auto rows = files::ReadGroupRows(groups);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].DTM, 1000);
  EXPECT_EQ(rows[1].DTM, 1002);
  EXPECT_EQ(rows[1].Group[0], 3);
}

// Each data line's text after its first leading cells (lines split outside
// quotes: broadcast texts may hold line breaks).
std::vector<std::string> tails(const std::string& csv, size_t leading) {
  std::vector<std::string> lines;
  std::string line;
  bool quoted = false;
  for (size_t i = 0; i < csv.size(); ++i) {
    if (csv[i] == '"') quoted = !quoted;
    if (!quoted && csv.compare(i, 2, "\r\n") == 0) {
      lines.push_back(line);
      line.clear();
      ++i;
      continue;
    }
    line += csv[i];
  }
  std::vector<std::string> out;
  for (size_t k = 1; k < lines.size(); ++k) {  // past the header
    const std::string& l = lines[k];
    if (l.empty()) continue;
    size_t cells = 0, i = 0;
    bool q = false;
    for (; i < l.size() && cells < leading; ++i) {
      if (l[i] == '"') q = !q;
      if (l[i] == ';' && !q) ++cells;
    }
    out.push_back(l.substr(i));
  }
  return out;
}

TEST_F(LogExport, ConversionOfAnExportedFileGivesTheDirectExportsCells) {
  db::TLogDataSet& ds = open(db::DATASET_CAMPAIGNLOG);
  TCampaignCsvSettings s;
  s.Delimiter = ';';
  const fs::path csv = folder / "direct.csv", cgn = folder / "c.cgn";
  exportTo(ds, CampaignCsvRecordHandler(s), csv);
  exportTo(ds, files::CampaignDataFileRecordHandler(), cgn);
  files::TCustomDataFile file;
  ASSERT_TRUE(file.LoadFromFile(cgn.string()));
  const std::string converted = ConvertedCampaignCSV(file, s);
  const auto bytes = ReadWholeFile(csv.string(), 1 << 20);
  const std::string direct(bytes.begin(), bytes.end());

  EXPECT_EQ(direct.substr(direct.size() - 5), ";\r\n\r\n");
  EXPECT_EQ(converted.substr(converted.size() - 3), ";\r\n");  // no closing empty line
  auto a = tails(direct, TSimpleColumns::VisibleFieldsOf(ds).Count());
  auto b = tails(converted, 9);
  ASSERT_EQ(a.size(), 10u);
  ASSERT_EQ(b.size(), 10u);
  // The one listed difference: the converted file writes the legend of an
  // empty AF analysis.
  EXPECT_NE(a[6], b[6]);
  EXPECT_NE(b[6].find("(PI/CALL/Level[dBµV]/Freq[MHz])"), std::string::npos);
  a.erase(a.begin() + 6);
  b.erase(b.begin() + 6);
  EXPECT_EQ(a, b);
}

TEST_F(LogExport, AFailingExportLeavesNothingUnderTheName) {
  db::TLogDataSet& ds = open(db::DATASET_CAMPAIGNLOG);
  const fs::path file = folder / "out" / "c.csv";
  fs::create_directories(file.parent_path());
  int rows = 0;
  const auto csv = files::CsvRecordHandler(";");
  TDataSetExporter e;
  const TSimpleColumns cols = TSimpleColumns::VisibleFieldsOf(ds);
  e.DataSet = &ds;
  e.Columns = &cols;
  e.OnNewRecord = [&](files::TDataSetExporterState st, const TSimpleColumns& c, db::TLogDataSet& d,
                      files::TExportStream& out) {
    if (st == files::TDataSetExporterState::dseProgress && ++rows == 5) throw std::runtime_error("disk gone");
    csv(st, c, d, out);
  };
  EXPECT_THROW(e.ExportToFile(file.string()), std::runtime_error);
  EXPECT_TRUE(fs::is_empty(file.parent_path()));

  // An old file of that name stays as it was.
  std::ofstream(file) << "old";
  rows = 0;
  EXPECT_THROW(e.ExportToFile(file.string()), std::runtime_error);
  const auto kept = ReadWholeFile(file.string(), 100);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
  EXPECT_THROW(e.ExportToFile((folder / "missing" / "c.csv").string()), FileError);
}

}  // namespace
}  // namespace zk::logview
