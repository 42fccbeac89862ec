#pragma once
// One log of the database as a dataset for the log viewer, its exports and
// the archive: a table, a checked filter, a fixed order and a Tag (the RDS
// display mode the calculated fields read). Rows are fetched from the
// database in windows, so a log of millions of rows is walked without
// holding it in memory. The record count and the row positions are fixed at
// Open; Close and Open again to see rows written since.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/db/db_filter.h"
#include "storage/db/fb_client.h"

namespace zk::db {

enum class TLogFieldKind { Int32, Int64, Float, Double, Text, Blob };

struct TLogField {
  std::string name;
  std::string label;  // shown caption; empty for a hidden data field
  bool visible = false;
  TLogFieldKind kind = TLogFieldKind::Text;
  bool calculated = false;
  int width = 0;  // display width in characters, 0 when not set
};

// Field names match without regard to case. Names are ASCII; this folds in
// place, as it runs for every field of every exported row.
inline bool SameFieldName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// The values of one row's data fields, in field order (calculated fields
// are computed on request and not stored).
using TLogRow = std::vector<fb::Value>;

class TLogDataSet {
 public:
  using ConnectionFn = std::function<fb::Attachment&()>;
  using CalcFn = std::function<std::string(const TLogDataSet&, const TLogRow&)>;
  using TBookmark = int64_t;

  // dataSetId 1 to 6; throws DbError for any other. windowRows is how many
  // rows one fetch brings.
  TLogDataSet(int dataSetId, ConnectionFn connection, int64_t windowRows = 1000);

  int DataSetID() const { return id_; }
  const std::string& Table() const { return table_; }
  // The fixed order, as ORDER BY text.
  const std::string& Order() const { return order_; }

  // The RDS display mode, read by calculated fields.
  int Tag = 0;

  // Takes effect at the next Open. A filter on another table is refused.
  void SetFilter(std::optional<TDBFilter> filter);
  const TDBFilter* Filter() const { return filter_ ? &*filter_ : nullptr; }

  const std::vector<TLogField>& Fields() const { return fields_; }
  // Index of a field by name (case-insensitive), or -1.
  int FieldIndex(std::string_view name) const;
  void AddCalculatedField(TLogField field, CalcFn compute);
  void SetFieldLabel(size_t field, std::string label);
  // Shows exactly the named fields, in this order; hides every other one.
  void SetVisibleFields(const std::vector<std::string>& names);
  // The shown fields in display order (field order unless set).
  std::vector<size_t> VisibleFields() const;
  // Runs at the start of every Open, e.g. to follow a changed Tag.
  void SetBeforeOpen(std::function<void(TLogDataSet&)> hook) { beforeOpen_ = std::move(hook); }

  void Open();
  // Open again with the filter set now. When the database fails, the
  // dataset stays as it was (open with its old filter and rows) and the
  // error is thrown on.
  void Reopen();
  void Close();
  bool Active() const { return active_; }
  int64_t RecordCount() const;

  // Cursor. Next past the last row sets Eof; an empty dataset is Eof at once.
  void First();
  void Next();
  bool Eof() const;
  int64_t RecNo() const;  // zero-based position of the current row
  const TLogRow& Row() const;
  TBookmark GetBookmark() const { return RecNo(); }
  void GotoBookmark(TBookmark b);

  // Random access by position; loads the window that holds it.
  const TLogRow& RowAt(int64_t index);

  // A walk from the first row to the last (an export) reads its windows
  // through one open cursor instead of one query each, which would step over
  // every row before its window. A read behind the cursor, Close or
  // EndSequential ends it; reading then goes on by windows as before.
  void BeginSequential();
  void EndSequential();

  // The current row's value of a data field, or its calculated text.
  const fb::Value& Value(size_t field) const;
  std::string Text(size_t field) const;
  // A field's text in a row read with RowAt; the cursor stays where it is.
  std::string Text(const TLogRow& row, size_t field) const;

 private:
  void requireActive(const char* what) const;
  void loadWindow(int64_t index) const;
  std::vector<TLogRow> fetch(const std::string& order, bool bounded, int64_t first, int64_t last) const;
  const TLogRow& rowAt(int64_t index) const;
  std::string whereClause() const;
  // The data fields as selected, and one row of them read back.
  std::string selectList() const;
  TLogRow readRow(const fb::Statement& st) const;
  bool inlineBlob(size_t field) const;

  int id_;
  std::string table_;
  std::string order_;
  std::string reverseOrder_;  // order_ with every key descending
  ConnectionFn connection_;
  int64_t windowRows_;
  std::vector<TLogField> fields_;
  std::vector<CalcFn> calc_;  // per field; empty for data fields
  size_t dataFields_ = 0;
  std::optional<TDBFilter> filter_;
  std::vector<size_t> visibleOrder_;  // empty: field order
  std::function<void(TLogDataSet&)> beforeOpen_;
  std::optional<TDBFilter> openFilter_;  // the filter the open dataset runs with

  bool active_ = false;
  int64_t count_ = 0;
  // The highest ID among the rows counted at Open: windows read from the end
  // stop there, so rows written since do not shift them.
  std::optional<int64_t> maxId_;
  int64_t pos_ = 0;
  // The fetched window: a cache, refilled by const readers too.
  mutable int64_t windowStart_ = 0;
  mutable std::vector<TLogRow> window_;
  struct TSequential;
  mutable std::shared_ptr<TSequential> seq_;
};

}  // namespace zk::db
