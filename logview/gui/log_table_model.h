#pragma once
// One log dataset as a read-only table: the dataset's shown columns, rows
// read by position window by window (never through the cursor, which an
// export may be walking). While the dataset's controls are off the model
// shows nothing new and asks the dataset nothing.
#include <QAbstractTableModel>
#include <string>
#include <vector>

namespace zk::db {
class TLogDataSet;
}

namespace zk::logview {

class TLogTableModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  // dataSetId fixes the columns even before a dataset is bound.
  explicit TLogTableModel(int dataSetId, QObject* parent = nullptr);

  // The dataset to show (null: none); shows its rows as they are now.
  void SetDataSet(db::TLogDataSet* ds);
  db::TLogDataSet* DataSet() const { return ds_; }
  // After the dataset was opened again.
  void Reload();
  // Off while something else walks the dataset: the grid keeps what it has.
  void SetControlsEnabled(bool enabled);

  // The column's field name (e.g. "cPI").
  const std::string& ColumnName(int column) const { return columns_[size_t(column)].name; }
  QString ColumnTitle(int column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  struct TColumn {
    std::string name;
    std::string title;
    int field = -1;  // in the bound dataset
  };
  int dataSetId_;
  db::TLogDataSet* ds_ = nullptr;
  std::vector<TColumn> columns_;
  int64_t rows_ = 0;
  bool controls_ = true;
};

}  // namespace zk::logview
