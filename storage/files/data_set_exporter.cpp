#include "storage/files/data_set_exporter.h"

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

void TDataSetExporter::ExportToStream(TExportStream& AStream) {
  if (!DataSet) throw db::DbError("export: no dataset");
  db::TLogDataSet& ds = *DataSet;
  static const TSimpleColumns kNoColumns;
  const TSimpleColumns& cols = Columns ? *Columns : kNoColumns;

  const int64_t n = ds.RecordCount();
  const db::TLogDataSet::TBookmark mark = ds.Eof() ? -1 : ds.GetBookmark();
  if (OnControls) OnControls(false);
  auto restore = [&] {
    // Back to the row that was current; a dataset that was past its end
    // stays there.
    if (mark >= 0 && mark < ds.RecordCount()) ds.GotoBookmark(mark);
    if (OnControls) OnControls(true);
  };
  try {
    progress_ = 0.0;
    if (n > 0) {
      ds.First();
      state_ = TDataSetExporterState::dseStart;
      if (OnProgress) OnProgress(*this);
      if (OnNewRecord) OnNewRecord(state_, cols, ds, AStream);
      int64_t k = 0;
      while (!ds.Eof()) {
        ++k;
        progress_ = double(k) / double(n) * 100.0;
        state_ = TDataSetExporterState::dseProgress;
        if (OnNewRecord) OnNewRecord(state_, cols, ds, AStream);
        ds.Next();
        if (OnProgress) OnProgress(*this);
      }
      state_ = TDataSetExporterState::dseEnd;
      if (OnNewRecord) OnNewRecord(state_, cols, ds, AStream);
      if (OnProgress) OnProgress(*this);
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TDataSetExporter::ExportToFile(const std::string& FileName) {
  TExportStream bytes;
  ExportToStream(bytes);
  WriteFileDurably(FileName, bytes);
}

TOnNewRecordEvent CsvRecordHandler(char sep) {
  return [sep](TDataSetExporterState st, const TSimpleColumns& cols, db::TLogDataSet& ds, TExportStream& out) {
    std::vector<std::string> values;
    if (st == TDataSetExporterState::dseStart || st == TDataSetExporterState::dseProgress) {
      values.reserve(size_t(cols.Count()));
      for (int i = 0; i < cols.Count(); ++i) {
        const TSimpleColumn& c = *cols.Column(i);
        if (st == TDataSetExporterState::dseStart) {
          values.push_back(c.Title);
        } else if (!c.useField) {
          values.push_back(c.Text);
        } else {
          const int f = ds.FieldIndex(c.Field);
          if (f < 0) throw db::DbError("export: the log of " + ds.Table() + " has no field " + c.Field);
          values.push_back(ds.Text(size_t(f)));
        }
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
