#pragma once
// The band info list: one row per station frequency with its level and, when
// known, its RDS identity. The band scan tab fills its list from the peak
// finder, the RSQ records and the user; the band compare tab shows a saved
// band's rows read-only. Rows are found by their exact frequency.
#include <QAbstractTableModel>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "core/enums.h"
#include "data/signal/peak.h"

class QPushButton;
class QTreeView;

namespace zk {
class TPPCTable;
namespace rds {
class TRDSDataCollector;
}
using rds::TRDSDataCollector;
namespace ui {
class ICustomZK2MainForm;
class IChooser;
}  // namespace ui
}  // namespace zk

namespace zk::views {

// A peak record with its own identity, as GetPeaks hands them out.
struct TPeakCopy {
  TPeak peak;
  TPeakInfo info;
};

// The tuned station's identity from the RDS collector: PI, PS, PTY, the
// RadioTexts and the AF list, texts cut to their limits.
void FillPeakIdentity(const TRDSDataCollector& rdsc, TPeakInfo& info);

class TBandInfoModel;

class TBandInfoForm : public QWidget {
  Q_OBJECT
 public:
  explicit TBandInfoForm(QWidget* parent = nullptr);
  ~TBandInfoForm() override;

  void SetMainForm(ui::ICustomZK2MainForm* mainForm) { mainForm_ = mainForm; }
  ui::ICustomZK2MainForm* MainForm() const { return mainForm_; }
  // The file dialogs (the program's own unless a test sets one).
  void SetChooser(ui::IChooser* chooser) { chooser_ = chooser; }

  TRDSMode RDSMode() const { return rdsMode_; }
  void SetRDSMode(TRDSMode mode);
  bool AllowDblClick() const { return allowDblClick_; }
  void SetAllowDblClick(bool on) { allowDblClick_ = on; }
  bool AllowManualDeletion() const { return allowManualDeletion_; }
  void SetAllowManualDeletion(bool on) { allowManualDeletion_ = on; }

  // Adds or refreshes the row of the peak's frequency; it becomes the
  // highlighted row, the list is re-sorted and the row scrolled into view.
  void AddPeak(const TPeak* peak);
  // Refreshes the identity of an existing row (never its level) and
  // highlights it; without a peak or a row, nothing is highlighted.
  void UpdatePeak(const TPeak* peak);
  // A copy of every row in list order.
  std::vector<std::unique_ptr<TPeakCopy>> GetPeaks() const;
  void Clear();
  // Re-sorts by the current column and direction.
  void Sort();
  // Adds the list's pages to the print preview.
  void DoPrint(const QString& dt, const TPPCTable* infoLine);

  // The buttons' actions.
  void AddTunedFreq();
  void AddAllFromPeakFinder();
  void AddAllFromPresetRegion();
  void SaveSelectedAsPreset();
  void RemoveSelected();
  void ClearAll();
  void Export();
  // Writes the CSV file, whole or not at all; false with the failure (naming
  // the file and the system's reason) in error when it cannot.
  bool ExportTo(const QString& fileName, QString* error = nullptr) const;
  // The header's left click: a new column sorts ascending, the same one reverses.
  void HeaderClick(int column);

  int RowCount() const;
  TPointF RowValue(int row) const;
  const TPeakInfo* RowInfo(int row) const;
  // The row of the frequency (kHz), -1 when none.
  int FindRow(float x) const;
  // The highlighted row, -1 when none.
  int HighlightedRow() const;
  int SelectedRow() const;
  void SelectRow(int row);
  int SortColumn() const;
  Qt::SortOrder SortOrder() const;
  QTreeView* Tree() const { return vtrPeaks_; }
  TBandInfoModel* Model() const { return model_; }

 signals:
  // The selected row changed (-1: none).
  void selectionChanged(int row);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void tuneSelected();
  void addTemporaryPeak(float x, bool withIdentity);
  void scrollToRow(int row);
  // The designed column widths, a column whose texts need more taking it
  // from the room the others leave (the stretching last column's first);
  // once the user has sized a column, the user's widths stay.
  void fitColumns();

  ui::ICustomZK2MainForm* mainForm_ = nullptr;
  bool fitting_ = false;    // the list is sizing its columns itself
  bool userSized_ = false;  // the user has sized a column
  ui::IChooser* chooser_ = nullptr;
  TRDSMode rdsMode_ = TRDSMode::modeRDS;
  bool allowDblClick_ = true;
  bool allowManualDeletion_ = true;
  QTreeView* vtrPeaks_ = nullptr;
  TBandInfoModel* model_ = nullptr;
};

}  // namespace zk::views
