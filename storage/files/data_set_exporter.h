#pragma once
// Walks every row of a log dataset and hands each one, with a list of export
// columns and a target stream, to a record handler that writes some format.
// The exporter knows no format itself: CSV lines, group data files and
// campaign data files are handlers.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "storage/db/log_dataset.h"

namespace zk::files {

// Export target: bytes are appended by the handlers.
using TExportStream = std::vector<uint8_t>;

struct TSimpleColumn {
  std::string Title;
  std::string Field;  // the dataset field that supplies the value
  std::string Text;   // the value when useField is false
  bool useField = true;
};

class TSimpleColumns {
 public:
  TSimpleColumn* AddColumn(std::string Tit, std::string Fld, bool UF, std::string Txt);
  void Clear() { cols_.clear(); }
  int Count() const { return int(cols_.size()); }
  // nullptr outside 0..Count-1.
  TSimpleColumn* Column(int Index) const;
  // The first column whose Field is exactly Field (case included).
  TSimpleColumn* ColumnByField(const std::string& Field) const;

  // One column per visible field of ds, in display order, titled with its label.
  static TSimpleColumns VisibleFieldsOf(const db::TLogDataSet& ds);

 private:
  std::vector<std::unique_ptr<TSimpleColumn>> cols_;
};

enum class TDataSetExporterState { dseIdle = 0, dseStart = 1, dseProgress = 2, dseEnd = 3 };

class TDataSetExporter;
using TOnNewRecordEvent = std::function<void(TDataSetExporterState AState, const TSimpleColumns& AColumns,
                                             db::TLogDataSet& ADataSet, TExportStream& AStream)>;
using TExporterNotifyEvent = std::function<void(TDataSetExporter& Sender)>;

class TDataSetExporter {
 public:
  db::TLogDataSet* DataSet = nullptr;       // not owned
  const TSimpleColumns* Columns = nullptr;  // not owned
  TOnNewRecordEvent OnNewRecord;
  // After the start call and after every row.
  TExporterNotifyEvent OnProgress;
  // Called with false before the walk and true after it (also after an
  // error), so a view over the dataset can stop following the cursor and
  // emit no row signals while the exporter moves it.
  std::function<void(bool follow)> OnControls;
  std::string ProgressMessage;  // for the progress receiver; not used here

  TDataSetExporterState State() const { return state_; }
  double Progress() const { return progress_; }

  // Walks the open dataset. Errors of the dataset or a handler reach the
  // caller after the cursor and the controls have been restored.
  void ExportToStream(TExportStream& AStream);
  // Streams the rows into a temporary file beside FileName, then flushes
  // it and renames it into place; memory does not grow with the rows (a
  // container handler still holds its records until the end). A failure
  // throws (zk::FileError with the operating system's text, or the
  // dataset's or handler's error); nothing is left under FileName. A target
  // that another process holds locked or busy is left alone and refused
  // with FileInUseMessage before any row is read.
  void ExportToFile(const std::string& FileName);

 private:
  // Walks the rows; written (when set) runs after every handler call.
  void walk(TExportStream& AStream, const std::function<void()>& written);

  TDataSetExporterState state_ = TDataSetExporterState::dseIdle;
  double progress_ = 0.0;
};

// "Cannot access the file '<name without folder>' because it is being used
// by another process!"
std::string FileInUseMessage(const std::string& path);
// Whether another process holds a lock on the existing file at path: a
// record lock (fcntl) or a whole-file lock (flock), the way programs that
// keep a file open for editing mark it. False for a missing or unreadable
// file: then there is nothing to tell about it.
bool FileLockedByOther(const std::string& path);
// Whether an operating-system error on a file says it is busy elsewhere
// (EBUSY, ETXTBSY), rather than missing, forbidden or full.
bool OsErrorMeansInUse(int err);

// The log CSV handler: a title line at start, one line per row, a last
// empty line at end. Values are the fields' texts (calculated texts
// included), quoted; sep separates them. Output is UTF-8 without a BOM.
TOnNewRecordEvent CsvRecordHandler(std::string sep);

}  // namespace zk::files
