#include "storage/db/log_dataset.h"

#include <algorithm>
#include <cctype>

#include "storage/db/db_types.h"

namespace zk::db {

namespace {

struct FieldSpec {
  const char* name;
  TLogFieldKind kind;
  const char* label;  // null: a hidden data field
};

using K = TLogFieldKind;

struct DataSetSpec {
  const char* table;
  const char* order;
  std::vector<FieldSpec> fields;
};

const std::vector<FieldSpec> kChangeFields = {
    {"DTC", K::Int64, nullptr}, {"DTM", K::Int64, nullptr}, {"DCID", K::Int32, nullptr}, {"DCDATA", K::Blob, nullptr}};

// The six logs: their data fields and fixed order. Rows of equal order keys
// keep the order they were written in (ID last), so positions are stable.
const DataSetSpec& specOf(int id) {
  static const DataSetSpec specs[] = {
      {"RDSRAWLOG", "DTM, FREQ, ID", {{"DTM", K::Int64, nullptr}, {"FREQ", K::Int32, nullptr}, {"DATAB", K::Blob, nullptr}}},
      {"CHANGES", "DTM, ID", kChangeFields},
      {"RDSSUMMARYLOG",
       "DTM, ID",
       {{"DTC", K::Int64, nullptr},    {"DTM", K::Int64, nullptr},    {"VERSIONID", K::Int32, nullptr},
        {"FLAGS", K::Int32, nullptr},  {"FREQ", K::Int32, nullptr},   {"PI", K::Int32, nullptr},
        {"TP", K::Int32, nullptr},     {"TA", K::Int32, nullptr},     {"MS", K::Int32, nullptr},
        {"PTY", K::Int32, nullptr},    {"DI0", K::Int32, nullptr},    {"DI1", K::Int32, nullptr},
        {"DI2", K::Int32, nullptr},    {"DI3", K::Int32, nullptr},    {"CTDATE", K::Int32, nullptr},
        {"CTTIME", K::Int32, nullptr}, {"AF", K::Blob, nullptr},      {"PS", K::Text, "PS"},
        {"RTA", K::Text, "RTA"},       {"RTB", K::Text, "RTB"}}},
      {"CHANGES", "DTM, ID", kChangeFields},
      {"CAMPAIGNLOG",
       "DTM, ID",
       {{"DTC", K::Int64, nullptr},      {"DTM", K::Int64, nullptr},
        {"G_LAT", K::Int64, nullptr},    {"G_LON", K::Int64, nullptr},
        {"CTYPE", K::Int32, nullptr},    {"TFREQ", K::Int32, nullptr},
        {"TOBSERVE", K::Int32, nullptr}, {"TSWTYPE", K::Int32, nullptr},
        {"TSWFROM", K::Int32, nullptr},  {"CFG_BUFF", K::Int32, nullptr},
        {"CLID", K::Int32, nullptr},     {"CFG_LEVEL", K::Float, nullptr},
        {"CLDATA", K::Blob, nullptr},    {"CNAME", K::Text, "Campaign Name"},
        {"CIDENT", K::Text, "Campaign ID"}, {"TNAME", K::Text, "Task Name"}}},
      {"ACRDLOG",
       "DTM, FREQ, ID",
       {{"DTC", K::Int64, nullptr},       {"DTM", K::Int64, nullptr},      {"VERSIONID", K::Int32, nullptr},
        {"FREQ", K::Int32, nullptr},      {"MESSAGEID", K::Int32, nullptr}, {"TS", K::Double, nullptr},
        {"REFTIME", K::Int64, nullptr},   {"TMOFFSET", K::Int32, nullptr}, {"STATUS", K::Text, "Status"},
        {"CID", K::Text, "Content ID"},   {"TECH", K::Text, "Technology"}}},
  };
  if (id < DATASET_RDSRAWLOG || id > DATASET_ACRDLOG) throw DbError("no log dataset " + std::to_string(id));
  return specs[id - 1];
}

}  // namespace

TLogDataSet::TLogDataSet(int dataSetId, ConnectionFn connection, int64_t windowRows)
    : id_(dataSetId), connection_(std::move(connection)), windowRows_(windowRows < 1 ? 1 : windowRows) {
  const DataSetSpec& spec = specOf(dataSetId);
  table_ = spec.table;
  order_ = spec.order;
  // Firebird puts NULLs first going up and last going down, so this is the
  // exact reverse of order_, and a descending index serves it.
  for (size_t b = 0; b < order_.size();) {
    size_t e = order_.find(',', b);
    if (e == std::string::npos) e = order_.size();
    reverseOrder_ += (b ? ", " : "") + order_.substr(b, e - b) + " DESC";
    b = e + 1;
    while (b < order_.size() && order_[b] == ' ') ++b;
  }
  for (const auto& f : spec.fields) {
    TLogField field;
    field.name = f.name;
    field.kind = f.kind;
    field.visible = f.label != nullptr;
    field.label = f.label ? f.label : "";
    fields_.push_back(field);
    calc_.emplace_back();
  }
  dataFields_ = fields_.size();
}

void TLogDataSet::SetFilter(std::optional<TDBFilter> filter) {
  if (filter && filter->Table() != table_)
    throw DbError("a filter on " + filter->Table() + " does not fit the log of " + table_);
  filter_ = std::move(filter);
}

int TLogDataSet::FieldIndex(std::string_view name) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (SameFieldName(fields_[i].name, name)) return int(i);
  return -1;
}

void TLogDataSet::AddCalculatedField(TLogField field, CalcFn compute) {
  if (FieldIndex(field.name) >= 0) throw DbError("the log of " + table_ + " has a field " + field.name + " already");
  if (!compute) throw DbError("calculated field " + field.name + " has no function");
  field.calculated = true;
  if (field.visible && !visibleOrder_.empty()) visibleOrder_.push_back(fields_.size());
  fields_.push_back(std::move(field));
  calc_.push_back(std::move(compute));
}

void TLogDataSet::SetFieldLabel(size_t field, std::string label) {
  if (field >= fields_.size()) throw DbError("no field " + std::to_string(field) + " in the log of " + table_);
  fields_[field].label = std::move(label);
}

void TLogDataSet::SetVisibleFields(const std::vector<std::string>& names) {
  std::vector<size_t> order;
  for (const auto& n : names) {
    const int i = FieldIndex(n);
    if (i < 0) throw DbError("the log of " + table_ + " has no field " + n);
    order.push_back(size_t(i));
  }
  for (auto& f : fields_) f.visible = false;
  for (size_t i : order) fields_[i].visible = true;
  visibleOrder_ = std::move(order);
}

std::vector<size_t> TLogDataSet::VisibleFields() const {
  if (!visibleOrder_.empty()) return visibleOrder_;
  std::vector<size_t> r;
  for (size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].visible) r.push_back(i);
  return r;
}

std::string TLogDataSet::whereClause() const {
  return (openFilter_ && !openFilter_->Empty()) ? " WHERE " + openFilter_->SqlCondition() : std::string();
}

void TLogDataSet::Open() {
  if (active_) return;
  if (beforeOpen_) beforeOpen_(*this);
  openFilter_ = filter_;
  fb::Attachment& att = connection_();
  fb::Transaction tr(att);
  {
    // MAX(ID) rides along the count's pass over the rows at no extra cost.
    fb::Statement s(tr, "SELECT COUNT(*), MAX(ID) FROM " + table_ + whereClause());
    if (openFilter_) openFilter_->Bind(s, 0);
    s.execute();
    count_ = 0;
    maxId_.reset();
    if (s.next()) {
      count_ = s.getInt(0);
      if (!s.isNull(1)) maxId_ = s.getInt(1);
    }
  }
  tr.commit();
  window_.clear();
  windowStart_ = 0;
  pos_ = 0;
  active_ = true;
  if (count_ > 0) loadWindow(0);
}

void TLogDataSet::Reopen() {
  if (!active_) {
    Open();
    return;
  }
  auto savedFilter = openFilter_;
  const int64_t savedCount = count_, savedPos = pos_, savedStart = windowStart_;
  const auto savedMaxId = maxId_;
  auto savedWindow = std::move(window_);
  Close();
  try {
    Open();
  } catch (...) {
    openFilter_ = std::move(savedFilter);
    count_ = savedCount;
    maxId_ = savedMaxId;
    pos_ = savedPos;
    windowStart_ = savedStart;
    window_ = std::move(savedWindow);
    active_ = true;
    throw;
  }
}

void TLogDataSet::Close() {
  seq_.reset();
  active_ = false;
  window_.clear();
  count_ = 0;
  maxId_.reset();
  pos_ = 0;
}

void TLogDataSet::requireActive(const char* what) const {
  if (!active_) throw DbError(std::string(what) + ": the log of " + table_ + " is not open");
}

int64_t TLogDataSet::RecordCount() const {
  requireActive("RecordCount");
  return count_;
}

struct TLogDataSet::TSequential {
  TSequential(fb::Attachment& att, const std::string& sql) : tr(att), st(tr, sql) {}
  fb::Transaction tr;
  fb::Statement st;
  int64_t next = 0;  // the position of the row the cursor gives next
};

namespace {
// A blob up to this size comes inside the row's message; reading it as a
// blob would cost the engine an open, reads and a close for every row.
constexpr int kInlineBlobBytes = 255;
}  // namespace

// Only the raw RDS groups (a few dozen bytes each, in the largest logs) are
// read inline: for longer blobs such as campaign records the length tests
// cost more than they save.
bool TLogDataSet::inlineBlob(size_t field) const {
  return fields_[field].kind == TLogFieldKind::Blob && id_ == DATASET_RDSRAWLOG;
}

std::string TLogDataSet::selectList() const {
  std::string sql;
  for (size_t i = 0; i < dataFields_; ++i) {
    const std::string& f = fields_[i].name;
    if (i) sql += ", ";
    if (!inlineBlob(i)) {
      sql += f;
      continue;
    }
    // Two columns: the bytes of a short blob as a binary string, and the
    // blob itself only when it is longer.
    const std::string n = std::to_string(kInlineBlobBytes);
    sql += "CASE WHEN OCTET_LENGTH(" + f + ") <= " + n + " THEN CAST(" + f + " AS VARCHAR(" + n +
           ") CHARACTER SET OCTETS) END, CASE WHEN OCTET_LENGTH(" + f + ") > " + n + " THEN " + f + " END";
  }
  return sql;
}

TLogRow TLogDataSet::readRow(const fb::Statement& st) const {
  TLogRow row;
  row.reserve(dataFields_);
  unsigned c = 0;
  for (size_t i = 0; i < dataFields_; ++i) {
    if (!inlineBlob(i)) {
      row.push_back(st.get(c++));
      continue;
    }
    const unsigned inl = c, whole = c + 1;
    c += 2;
    if (!st.isNull(whole)) {
      row.push_back(st.getBlob(whole));
    } else if (st.isNull(inl)) {
      row.push_back(fb::Null{});
    } else {
      const std::string bytes = st.getString(inl);
      row.emplace_back(std::in_place_type<fb::Blob>, bytes.begin(), bytes.end());
    }
  }
  return row;
}

void TLogDataSet::BeginSequential() {
  requireActive("BeginSequential");
  std::string sql = "SELECT " + selectList() + " FROM " + table_ + whereClause() + " ORDER BY " + order_;
  auto seq = std::make_shared<TSequential>(connection_(), sql);
  if (openFilter_) openFilter_->Bind(seq->st, 0);
  seq->st.execute();
  seq_ = std::move(seq);
}

void TLogDataSet::EndSequential() { seq_.reset(); }

void TLogDataSet::loadWindow(int64_t index) const {
  const int64_t start = index - index % windowRows_;
  const int64_t end = std::min(start + windowRows_, count_);
  std::vector<TLogRow> rows;
  if (seq_ && start >= seq_->next) {
    // Forward from the cursor: rows before the window are passed over.
    TSequential& q = *seq_;
    bool ok = true;
    while (ok && q.next < start) {
      ok = q.st.next();
      ++q.next;
    }
    rows.reserve(size_t(end - start));
    while (ok && q.next < end && (ok = q.st.next())) {
      rows.push_back(readRow(q.st));
      ++q.next;
    }
    if (ok && int64_t(rows.size()) == end - start) {
      window_ = std::move(rows);
      windowStart_ = start;
      return;
    }
    // Rows went since Open: the windowed read decides.
    rows.clear();
    seq_.reset();
  } else if (seq_) {
    seq_.reset();  // a read behind the cursor
  }
  // ROWS m TO n makes the engine step over m - 1 rows first; near the end of
  // a long log it is far cheaper to walk the reversed order (a descending
  // index) the short way and turn the rows round. Bounded by the IDs counted
  // at Open, the reversed positions match the forward ones; if rows went
  // since, the forward read below decides, as it always did.
  if (maxId_ && count_ - end < start) {
    rows = fetch(reverseOrder_, true, count_ - end + 1, count_ - start);
    if (int64_t(rows.size()) == end - start)
      std::reverse(rows.begin(), rows.end());
    else
      rows.clear();
  }
  if (rows.empty()) rows = fetch(order_, false, start + 1, start + windowRows_);  // ROWS counts from 1
  window_ = std::move(rows);
  windowStart_ = start;
}

std::vector<TLogRow> TLogDataSet::fetch(const std::string& order, bool bounded, int64_t first,
                                        int64_t last) const {
  std::string sql = "SELECT " + selectList() + " FROM " + table_ + whereClause();
  // "ID + 0" keeps the engine from scanning the primary key for the bound
  // while it walks the order index.
  if (bounded) sql += std::string(whereClause().empty() ? " WHERE" : " AND") + " ID + 0 <= ?";
  sql += " ORDER BY " + order + " ROWS ? TO ?";
  fb::Attachment& att = connection_();
  fb::Transaction tr(att);
  std::vector<TLogRow> rows;
  {
    fb::Statement s(tr, sql);
    unsigned p = openFilter_ ? openFilter_->Bind(s, 0) : 0;
    if (bounded) s.set(p++, *maxId_);
    s.set(p, first);
    s.set(p + 1, last);
    s.execute();
    while (s.next()) {
      rows.push_back(readRow(s));
    }
  }
  tr.commit();
  return rows;
}

const TLogRow& TLogDataSet::RowAt(int64_t index) { return rowAt(index); }

const TLogRow& TLogDataSet::rowAt(int64_t index) const {
  requireActive("RowAt");
  if (index < 0 || index >= count_)
    throw DbError("row " + std::to_string(index) + " is outside the log of " + table_ + " (" +
                  std::to_string(count_) + " rows)");
  if (index < windowStart_ || index >= windowStart_ + int64_t(window_.size())) loadWindow(index);
  if (index - windowStart_ >= int64_t(window_.size()))
    throw DbError("row " + std::to_string(index) + " of the log of " + table_ + " is gone since it was opened");
  return window_[size_t(index - windowStart_)];
}

void TLogDataSet::First() {
  requireActive("First");
  pos_ = 0;
  if (count_ > 0) RowAt(0);
}

void TLogDataSet::Next() {
  requireActive("Next");
  if (pos_ < count_) ++pos_;
  if (pos_ < count_) RowAt(pos_);
}

bool TLogDataSet::Eof() const {
  requireActive("Eof");
  return pos_ >= count_;
}

int64_t TLogDataSet::RecNo() const {
  requireActive("RecNo");
  return pos_;
}

void TLogDataSet::GotoBookmark(TBookmark b) {
  RowAt(b);
  pos_ = b;
}

const TLogRow& TLogDataSet::Row() const {
  requireActive("Row");
  if (pos_ >= count_) throw DbError("no current row in the log of " + table_);
  return rowAt(pos_);
}

const fb::Value& TLogDataSet::Value(size_t field) const {
  if (field >= dataFields_) throw DbError("field " + std::to_string(field) + " of " + table_ + " holds no stored value");
  return Row()[field];
}

std::string TLogDataSet::Text(size_t field) const { return Text(Row(), field); }

std::string TLogDataSet::Text(const TLogRow& row, size_t field) const {
  if (field >= fields_.size()) throw DbError("no field " + std::to_string(field) + " in the log of " + table_);
  if (fields_[field].calculated) return calc_[field](*this, row);
  if (field >= row.size()) throw DbError("field " + std::to_string(field) + " of " + table_ + " holds no stored value");
  return fb::ValueText(row[field], 6);
}

}  // namespace zk::db
