#include "storage/files/data_set_exporter.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/files.h"
#include "storage/db/db_error.h"
#include "storage/files/custom_data_file.h"
#include "storage/files/log_file_formats.h"

namespace zk::files {

TSimpleColumn* TSimpleColumns::AddColumn(std::string Tit, std::string Fld, bool UF, std::string Txt) {
  auto c = std::make_unique<TSimpleColumn>();
  c->Title = std::move(Tit);
  c->Field = std::move(Fld);
  c->useField = UF;
  c->Text = std::move(Txt);
  cols_.push_back(std::move(c));
  return cols_.back().get();
}

TSimpleColumn* TSimpleColumns::Column(int Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return cols_[size_t(Index)].get();
}

TSimpleColumn* TSimpleColumns::ColumnByField(const std::string& Field) const {
  for (const auto& c : cols_)
    if (c->Field == Field) return c.get();
  return nullptr;
}

TSimpleColumns TSimpleColumns::VisibleFieldsOf(const db::TLogDataSet& ds) {
  TSimpleColumns cols;
  for (size_t i : ds.VisibleFields()) cols.AddColumn(ds.Fields()[i].label, ds.Fields()[i].name, true, "");
  return cols;
}

void TDataSetExporter::ExportToStream(TExportStream& AStream) { walk(AStream, nullptr); }

void TDataSetExporter::walk(TExportStream& AStream, const std::function<void()>& written) {
  if (!DataSet) throw db::DbError("export: no dataset");
  db::TLogDataSet& ds = *DataSet;
  static const TSimpleColumns kNoColumns;
  const TSimpleColumns& cols = Columns ? *Columns : kNoColumns;

  const int64_t n = ds.RecordCount();
  const db::TLogDataSet::TBookmark mark = ds.Eof() ? -1 : ds.GetBookmark();
  if (OnControls) OnControls(false);
  auto restore = [&] {
    ds.EndSequential();
    // Back to the row that was current; a dataset that was past its end
    // stays there.
    if (mark >= 0 && mark < ds.RecordCount()) ds.GotoBookmark(mark);
    if (OnControls) OnControls(true);
  };
  auto handle = [&] {
    if (OnNewRecord) OnNewRecord(state_, cols, ds, AStream);
    if (written) written();
  };
  try {
    progress_ = 0.0;
    if (n > 0) {
      ds.BeginSequential();
      ds.First();
      state_ = TDataSetExporterState::dseStart;
      if (OnProgress) OnProgress(*this);
      handle();
      int64_t k = 0;
      while (!ds.Eof()) {
        ++k;
        progress_ = double(k) / double(n) * 100.0;
        state_ = TDataSetExporterState::dseProgress;
        handle();
        ds.Next();
        if (OnProgress) OnProgress(*this);
      }
      state_ = TDataSetExporterState::dseEnd;
      handle();
      if (OnProgress) OnProgress(*this);
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

std::string FileInUseMessage(const std::string& path) {
  return "Cannot access the file '" + std::filesystem::path(path).filename().string() +
         "' because it is being used by another process!";
}

bool FileLockedByOther(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  // A record lock of another process shows in F_GETLK (our own never do).
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  bool locked = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  // A whole-file lock held through another open description refuses ours.
  if (!locked && ::flock(fd, LOCK_EX | LOCK_NB) != 0) locked = errno == EWOULDBLOCK;
  ::close(fd);  // also drops a lock taken above
  return locked;
}

bool OsErrorMeansInUse(int err) { return err == EBUSY || err == ETXTBSY; }

namespace {

// Rows are handed to the file in batches of about this size, so the memory
// an export needs does not grow with its rows.
constexpr size_t kFlushBytes = size_t(64) << 10;

}  // namespace

void TDataSetExporter::ExportToFile(const std::string& FileName) {
  // Replacing a file that another program holds locked would pull it from
  // under that program; only a lock or a busy error says so, every other
  // failure keeps the system's own text.
  if (FileLockedByOther(FileName)) throw FileError(FileInUseMessage(FileName));
  try {
    AtomicFile file(FileName);
    TExportStream pending;
    pending.reserve(kFlushBytes * 2);
    walk(pending, [&] {
      if (pending.size() < kFlushBytes) return;
      file.Write(pending);
      pending.clear();
    });
    file.Write(pending);
    file.Commit();
  } catch (const FileError& e) {
    if (OsErrorMeansInUse(e.Errno())) throw FileError(FileInUseMessage(FileName), e.Errno());
    throw;
  }
}

TOnNewRecordEvent CsvRecordHandler(std::string sep) {
  // The columns' fields, found once at the start of each export.
  auto fields = std::make_shared<std::vector<int>>();
  return [sep, fields](TDataSetExporterState st, const TSimpleColumns& cols, db::TLogDataSet& ds,
                       TExportStream& out) {
    std::vector<std::string> values;
    if (st == TDataSetExporterState::dseStart) {
      fields->clear();
      for (int i = 0; i < cols.Count(); ++i) {
        const TSimpleColumn& c = *cols.Column(i);
        int f = -1;
        if (c.useField) {
          f = ds.FieldIndex(c.Field);
          if (f < 0) throw db::DbError("export: the log of " + ds.Table() + " has no field " + c.Field);
        }
        fields->push_back(f);
      }
    }
    if (st == TDataSetExporterState::dseStart || st == TDataSetExporterState::dseProgress) {
      values.reserve(size_t(cols.Count()));
      for (int i = 0; i < cols.Count(); ++i) {
        const TSimpleColumn& c = *cols.Column(i);
        if (st == TDataSetExporterState::dseStart)
          values.push_back(c.Title);
        else if (size_t(i) >= fields->size() || (*fields)[size_t(i)] < 0)
          values.push_back(c.Text);
        else
          values.push_back(ds.Text(size_t((*fields)[size_t(i)])));
      }
    }
    std::string line;
    if (st == TDataSetExporterState::dseEnd)
      line = "\r\n";
    else
      AppendCsvLine(line, values, sep);
    out.insert(out.end(), line.begin(), line.end());
  };
}

}  // namespace zk::files
