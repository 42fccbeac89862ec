#pragma once
// Moves old log rows out of the database: exports each requested log's rows
// older than a cut-off day into files under backup/ (loose, or together in
// one zip archive) and then deletes them.
//
// Logs are never lost on the way: every export is built first; the files are
// written under temporary names, flushed to disk, renamed into place and
// read back; only then are the rows deleted, all with the same cut-off and
// in one transaction that first checks that each log still holds exactly
// the rows that were exported. Any failure deletes nothing and throws
// ArchiveError, after writing the reason to the system log.
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/datetime.h"
#include "storage/db/dbm_fb.h"
#include "storage/files/data_set_exporter.h"

namespace zk::files {

class ArchiveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// DT2DB of 23:59:59.999 on the day FromDate - OlderThan days: rows with DTM
// below it are archived.
int64_t ArchiveCutOff(DateTime FromDate, int OlderThan);

struct TArchiveResult {
  std::string archive;             // the zip file's path, empty when none was written
  std::vector<std::string> files;  // loose files, or the zip's entry names
  int64_t deletedRows = 0;
};

class TLogArchiver {
 public:
  struct Options {
    // Wall clock for the time stamps in file names; defaults to NowLocal.
    std::function<DateTime()> now;
    // Monotonic clock for the once-a-second progress limit; defaults to systemClock().
    Clock* clock = nullptr;
    // The system log; defaults to standard error.
    std::function<void(const std::string&)> log;
    // The campaign CSV's record handler. Its body needs the campaign log
    // decoders; without it the campaign log goes into the campaign data file only.
    TOnNewRecordEvent campaignCsv;
  };

  TLogArchiver(db::TDBMFB& module, Options options);

  // The archived logs by list id: 1 raw RDS, 6 data changes, 7 system
  // events, 8 RDS summaries, 11 campaign log, 12 watermark log. Other ids
  // are skipped with a line in the system log. Progress is called with the
  // exporter at most once a second per list; it reads ProgressMessage and
  // Progress. separator is the settings' CSV delimiter; rdsMode goes into
  // each dataset's Tag for the calculated texts.
  TArchiveResult ArchieveRecords(std::span<const int> AListIDs, int OlderThan, DateTime FromDate, bool DoZip,
                                 bool DoDelete, const TExporterNotifyEvent& Progress, const std::string& separator,
                                 int rdsMode);

  // Zip entries are checked by reading them back; an archive larger than
  // this is refused when verified.
  static constexpr size_t kMaxVerifyBytes = size_t(4) << 30;

 private:
  db::TDBMFB& db_;
  Options opt_;
};

}  // namespace zk::files
