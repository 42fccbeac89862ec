/*
 * Serves one log dataset to Qt views as a read-only table. The columns are fixed at construction
 * from a dataset that never connects. SetDataSet and Reload then map each column to the bound
 * dataset's field index and take its row count, and data reads each cell by position through RowAt
 * and Text. While the controls are off, data answers nothing and the row count stays as the last
 * Reload left it.
 */
#include "logview/gui/log_table_model.h"

#include <algorithm>
#include <climits>

#include "logview/filter/log_filter_rules.h"
#include "storage/db/db_error.h"
#include "storage/db/log_dataset.h"
#include "storage/db/log_fields.h"

namespace zk::logview {

// Its connector throws on use, so only the installed field definitions are read; a grid column the
// dataset lacks is skipped.
TLogTableModel::TLogTableModel(int dataSetId, QObject* parent)
    : QAbstractTableModel(parent), dataSetId_(dataSetId) {
  // A dataset that never connects gives the columns and their captions.
  db::TLogDataSet proto(dataSetId, []() -> db::fb::Attachment& { throw db::DbError("no database"); });
  db::InstallLogFields(
      proto, [] { return db::TOnDateTimeFormat(); }, NumberLocale{});
  for (const std::string& name : GridColumns(dataSetId)) {
    const int f = proto.FieldIndex(name);
    if (f < 0) continue;
    const db::TLogField& field = proto.Fields()[size_t(f)];
    columns_.push_back({field.name, GridColumnTitle(dataSetId, field.name, field.label), -1});
  }
}

void TLogTableModel::SetDataSet(db::TLogDataSet* ds) {
  ds_ = ds;
  Reload();
}

void TLogTableModel::Reload() {
  beginResetModel();
  rows_ = 0;
  for (TColumn& c : columns_) {
    c.field = ds_ ? ds_->FieldIndex(c.name) : -1;
    // A field without a label keeps the title from the constructor.
    if (c.field >= 0 && !ds_->Fields()[size_t(c.field)].label.empty())
      c.title = GridColumnTitle(dataSetId_, c.name, ds_->Fields()[size_t(c.field)].label);
  }
  if (ds_ && ds_->Active()) rows_ = ds_->RecordCount();
  endResetModel();
}

void TLogTableModel::SetControlsEnabled(bool enabled) {
  if (controls_ == enabled) return;
  controls_ = enabled;
  if (enabled) Reload();
}

QString TLogTableModel::ColumnTitle(int column) const {
  return QString::fromStdString(columns_[size_t(column)].title);
}

int TLogTableModel::rowCount(const QModelIndex& parent) const {
  // rows_ is 64-bit while Qt counts rows in int, so 3,000,000,000 rows show as 2,147,483,647.
  return parent.isValid() ? 0 : int(std::min<int64_t>(rows_, INT_MAX));
}

int TLogTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(columns_.size());
}

QVariant TLogTableModel::data(const QModelIndex& index, int role) const {
  // The hint shows a text whole that its column cuts short.
  if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !controls_ || !ds_ || !ds_->Active() ||
      !index.isValid())
    return {};
  const TColumn& c = columns_[size_t(index.column())];
  // The dataset may now hold fewer rows than at the last Reload; such rows show empty.
  if (c.field < 0 || index.row() >= ds_->RecordCount()) return {};
  try {
    const db::TLogRow& row = ds_->RowAt(index.row());
    return QString::fromStdString(ds_->Text(row, size_t(c.field)));
  } catch (const db::DbError&) {
    // A row deleted since the count (or a lost connection) shows empty;
    // the next filter change or page change reads the log again.
    return {};
  }
}

QVariant TLogTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  if (orientation == Qt::Vertical) return section + 1;
  return section >= 0 && section < columnCount() ? ColumnTitle(section) : QVariant();
}

}  // namespace zk::logview
