/*
 * Archives old rows of the selected logs in two phases. For each known list id it filters the
 * log's dataset to rows before the cut-off and walks it once per file kind with TDataSetExporter.
 * Each non-empty result becomes a named in-memory entry, and the table, filter and row count are
 * recorded. All entries are then written into one zip or as loose files and each is checked; any
 * failure unlinks what this run wrote. Only then, with DoDelete, one transaction recounts and
 * deletes each exported log with the same filter, committing only if every count matches.
 */
#include "storage/files/log_archive.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>

#include "core/files.h"
#include "storage/db/db_filter.h"
#include "storage/db/db_types.h"
#include "storage/files/custom_data_file.h"
#include "storage/files/log_export_handlers.h"
#include "storage/files/zip_writer.h"

namespace zk::files {

namespace fs = std::filesystem;

namespace {

// Csv and CampaignCsv both produce .csv entries but select different handlers; CampaignCsv takes
// the handler from Options, which may be unset.
enum class FileKind { Csv, CampaignCsv, Group, Campaign };

struct LogSpec {
  int listId;
  const char* stem;
  int dataSetId;
  std::optional<db::TFilterOp> dcidOp;  // the change code condition on CHANGES
  std::vector<FileKind> files;          // in the order written
  const char* message;
};

// Linear lookup of a list id; null for ids outside the table, which the caller logs and skips.
// Each entry's files vector fixes which exports run and in what order, e.g. the raw log gives a
// CSV then a group file.
const LogSpec* specOf(int listId) {
  static const LogSpec specs[] = {
      {db::LIST_RDSRAWLOG, "raw_log_", db::DATASET_RDSRAWLOG, std::nullopt, {FileKind::Csv, FileKind::Group}, " : Raw"},
      {db::LIST_CHANGES, "change_log_", db::DATASET_CHANGES, db::TFilterOp::NotEqual, {FileKind::Csv}, " : Changes"},
      {db::LIST_SYSTEMEVENTS, "sys_log_", db::DATASET_SYSTEMEVENTS, db::TFilterOp::Equal, {FileKind::Csv}, " : System"},
      {db::LIST_RDSSUMMARYLOG, "sum_log_", db::DATASET_RDSSUMMARYLOG, std::nullopt, {FileKind::Csv}, " : Summary"},
      {db::LIST_CAMPAIGNLOG,
       "campaign_log_",
       db::DATASET_CAMPAIGNLOG,
       std::nullopt,
       {FileKind::CampaignCsv, FileKind::Campaign},
       " : Campaign"},
      {db::LIST_ACRDLOG, "watermark_log_", db::DATASET_ACRDLOG, std::nullopt, {FileKind::Csv}, " : Watermark"},
  };
  for (const auto& s : specs)
    if (s.listId == listId) return &s;
  return nullptr;
}

// Compared with DCID through the spec's dcidOp: the change log keeps rows whose DCID differs from
// it, the system events only rows whose DCID equals it.
constexpr int64_t kSystemEventCode = 256;

const char* extensionOf(FileKind k) {
  switch (k) {
    case FileKind::Csv:
    case FileKind::CampaignCsv:
      return ".csv";
    case FileKind::Group:
      return ".grp";
    case FileKind::Campaign:
      return ".cgn";
  }
  return "";
}

using Entry = TZipEntry;

// What the delete phase needs per exported log: the table, the very filter used for the export,
// and the row count taken when the dataset was opened.
struct Handled {
  std::string table;
  db::TDBFilter filter;
  int64_t rows;
};

}  // namespace

// Subtracts OlderThan whole days from FromDate, keeps that day and sets its last millisecond; e.g.
// FromDate at 10:30 with OlderThan 30 gives 23:59:59.999 of the day 30 days earlier, so every row
// of that day before its last millisecond is archived.
int64_t ArchiveCutOff(DateTime FromDate, int OlderThan) {
  const DateTimeParts d = DecodeDateTime(FromDate - double(OlderThan));
  return db::DT2DB(EncodeDateTime(d.year, d.month, d.day, 23, 59, 59, 999));
}

TLogArchiver::TLogArchiver(db::TDBMFB& module, Options options) : db_(module), opt_(std::move(options)) {
  if (!opt_.now) opt_.now = [] { return NowLocal(); };
  if (!opt_.clock) opt_.clock = &systemClock();
  if (!opt_.log) opt_.log = [](const std::string& m) { std::cerr << m << '\n'; };
}

TArchiveResult TLogArchiver::ArchieveRecords(std::span<const int> AListIDs, int OlderThan, DateTime FromDate,
                                             bool DoZip, bool DoDelete, const TExporterNotifyEvent& Progress,
                                             const std::string& separator, int rdsMode) {
  // Builds the one error type this method throws; the message says no rows were deleted, and the
  // delete phase adds that the files are kept.
  auto failed = [&](const std::string& why) -> ArchiveError {
    const std::string msg = "Archiving the logs failed, no rows were deleted: " + why;
    opt_.log(msg);
    return ArchiveError(msg);
  };

  TArchiveResult result;
  const fs::path folder = db_.BackupFolder();
  const std::string zipName = "LogsArchive." + FileNameStamp(opt_.now()) + ".zip";
  const int64_t cutOff = ArchiveCutOff(FromDate, OlderThan);

  std::vector<Entry> entries;
  std::vector<Handled> handled;
  // Only paths this run finished writing; on failure exactly these are unlinked, so files that
  // existed before are left alone.
  std::vector<std::string> written;  // final paths made by this run
  try {
    std::error_code ec;
    // The error-code overload lets a failed create reach the message below; is_directory also
    // catches a plain file of that name.
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder))
      throw FileError("Cannot create the folder '" + folder.string() + "': " +
                      (ec ? ec.message() : std::string("a file of that name is in the way")));

    TDataSetExporter exporter;
    int64_t progressTm = 0;
    // Throttles the caller's Progress to once per 1000 ms of the monotonic clock; progressTm is
    // reset per list, so a list's first report comes at least a second after its dataset opens.
    exporter.OnProgress = [&](TDataSetExporter& e) {
      const int64_t now = opt_.clock->nowMs();
      if (now - progressTm < 1000) return;
      if (Progress) Progress(e);
      progressTm = now;
    };
    const TOnNewRecordEvent csv = CsvRecordHandler(separator);
    const TOnNewRecordEvent group = GroupFileRecordHandler();
    const TOnNewRecordEvent campaign = CampaignDataFileRecordHandler();

    std::set<int> seen;
    for (const int listId : AListIDs) {
      const LogSpec* spec = specOf(listId);
      if (!spec) {
        opt_.log("Log archive: list " + std::to_string(listId) + " is not an archived log; skipped");
        continue;
      }
      // A repeated id is skipped so its rows are neither exported nor deleted twice.
      if (!seen.insert(listId).second) continue;  // a log is exported and deleted once

      db_.ClearCache(listId);
      db::TLogDataSet* ds = db_.GetDataSet(spec->dataSetId);
      if (!ds) throw db::DbError("no dataset for list " + std::to_string(listId));
      // The same filter object is later kept in handled and bound again for the count and the
      // delete, so both phases use one condition.
      db::TDBFilter filter(ds->Table());
      filter.Add("DTM", db::TFilterOp::Less, cutOff);
      if (spec->dcidOp) filter.Add("DCID", *spec->dcidOp, kSystemEventCode);

      progressTm = opt_.clock->nowMs();
      exporter.ProgressMessage = spec->message;
      // The dataset is closed before its filter and Tag change and reopened after; rows is counted
      // right after opening, before any export moves the cursor.
      ds->Close();
      ds->SetFilter(filter);
      ds->Tag = rdsMode;
      ds->Open();
      const int64_t rows = ds->RecordCount();

      // columns lives only in this iteration; exporter.Columns points at it and is reset to null
      // before it goes out of scope.
      const TSimpleColumns columns = TSimpleColumns::VisibleFieldsOf(*ds);
      exporter.DataSet = ds;
      exporter.Columns = &columns;
      for (const FileKind kind : spec->files) {
        switch (kind) {
          case FileKind::Csv: exporter.OnNewRecord = csv; break;
          case FileKind::CampaignCsv: exporter.OnNewRecord = opt_.campaignCsv; break;
          case FileKind::Group: exporter.OnNewRecord = group; break;
          case FileKind::Campaign: exporter.OnNewRecord = campaign; break;
        }
        // An unset handler skips that file kind, and an empty stream yields no entry, so neither
        // reaches the zip or the loose files.
        if (!exporter.OnNewRecord) continue;
        TExportStream stream;
        exporter.ExportToStream(stream);
        if (stream.empty()) continue;
        // Name is the stem, a fresh time stamp and the kind's extension, e.g. raw_log_ plus stamp
        // plus .grp.
        entries.push_back({spec->stem + FileNameStamp(opt_.now()) + extensionOf(kind), std::move(stream)});
      }
      exporter.Columns = nullptr;
      handled.push_back({ds->Table(), std::move(filter), rows});
    }

    if (DoZip) {
      if (!entries.empty()) {
        const std::string path = (folder / zipName).string();
        // The path joins written only after the write returns; a failed verification then unlinks
        // it through the catch below.
        WriteZipFile(path, entries, /*noReplace=*/true);
        written.push_back(path);
        VerifyZipFile(path, entries);
        result.archive = path;
        for (const auto& e : entries) result.files.push_back(e.name);
      }
    } else {
      for (const auto& e : entries) {
        const std::string path = (folder / e.name).string();
        WriteFileDurably(path, e.bytes, /*noReplace=*/true);
        written.push_back(path);
        // Each loose file is read back up to its expected size and compared byte for byte before
        // it enters result.
        if (ReadWholeFile(path, e.bytes.size()) != e.bytes)
          throw FileError("The file '" + path + "' does not read back as written");
        result.files.push_back(path);
      }
    }
  } catch (const std::exception& e) {
    // Undoes this run's files before rethrowing as ArchiveError; no database rows have been
    // touched yet.
    for (const auto& p : written) ::unlink(p.c_str());
    throw failed(e.what());
  }

  if (DoDelete) {
    try {
      db::fb::Transaction tr(db_.Connection());
      for (const auto& h : handled) {
        // A log with no exported rows gets no count and no delete.
        if (h.rows == 0) continue;
        const std::string where = " WHERE " + h.filter.SqlCondition();
        {
          // Recount inside the transaction with the export's filter; if rows came or went since
          // the export, nothing is deleted.
          db::fb::Statement count(tr, "SELECT COUNT(*) FROM " + h.table + where);
          h.filter.Bind(count, 0);
          count.execute();
          const int64_t now = count.next() ? count.getInt(0) : 0;
          if (now != h.rows)
            throw db::DbError("the log of " + h.table + " changed since its export (" + std::to_string(h.rows) +
                              " rows exported, " + std::to_string(now) + " rows now)");
        }
        db::fb::Statement del(tr, "DELETE FROM " + h.table + where);
        h.filter.Bind(del, 0);
        del.execute();
        // A second check on the delete itself; a mismatch throws before commit is reached.
        if (del.affectedRows() != h.rows)
          throw db::DbError("deleting from " + h.table + " removed " + std::to_string(del.affectedRows()) +
                            " rows instead of " + std::to_string(h.rows));
        result.deletedRows += h.rows;
      }
      // Reached only when every log's count and delete matched.
      tr.commit();
    } catch (const std::exception& e) {
      // On failure no deletions are reported.
      result.deletedRows = 0;
      throw failed(std::string(e.what()) + " (the exported files are kept)");
    }
  }
  return result;
}

}  // namespace zk::files
