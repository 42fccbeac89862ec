#pragma once
// The log viewer tab: a grid page for every database log, each narrowed by
// a dataset filter whose lists pick frequency, day or campaign, with its
// record count and export button; the data-change page can hide kinds of
// change, and the summary and watermark pages choose their columns. The
// campaign page holds the list view and the GPS view.
#include <QPointer>
#include <QString>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "logview/export/campaign_file.h"
#include "logview/filter/dataset_filter.h"
#include "storage/db/db_filter.h"
#include "ui/frames/sub_form.h"
#include "ui/frames/view_roles.h"

class QLabel;
class QElapsedTimer;
class QListWidget;
class QProgressBar;
class QShowEvent;
class QPushButton;
class QTabWidget;
class QTableView;

namespace zk::db {
class ICustomDataBaseModule;
class TLogDataSet;
}  // namespace zk::db

namespace zk::files {
class TCustomDataFile;
class TDataSetExporter;
}  // namespace zk::files

namespace zk::ui {
class IChooser;
class ImageList;
}  // namespace zk::ui

namespace zk::logview {

class TLogTableModel;
class TListBoxControl;
class TGPSViewPage;

class TtbLogView : public ui::TZK2SubForm,
                   public ui::IDatabaseView,
                   public ui::IImageListView,
                   public ui::IWheelTarget {
  Q_OBJECT
 public:
  // The pages of PageControl1, in their order.
  enum TPage { pgRawRDS, pgSummary, pgDataChange, pgCampaign, pgSystem, pgWatermark, kPageCount };

  explicit TtbLogView(QWidget* parent = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr);
  ~TtbLogView() override;
  void Init() override;
  void CleanUp() override;

  // Binds every grid to its log and fills its filter; null unbinds them all.
  void SetDM(db::ICustomDataBaseModule* dm) override;
  void SetImageLists(ui::TImageLists* lists) override;
  // The map zooms when the pointer is over it; the grids keep their own wheel.
  bool MainWheel(int angleDelta, Qt::KeyboardModifiers modifiers, QPoint globalPos) override;

  using TZK2SubFormBase::AlertForm;
  void AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) override;

  // Empties the record counts.
  void Clear();
  // Reads the page of the dataset again: its lists under the picks that are
  // still there, its rows (the grid stays on the row it was on) and its count.
  void RefreshView(db::TLogDataSet* ds);

  TDataSetFilter& Filter(TPage page) const;
  db::TLogDataSet* DataSet(TPage page) const;
  QTableView* Grid(TPage page) const;
  // The "GPS View" campaign page.
  TGPSViewPage& GPSView() const { return *gpsView_; }
  // "Preview": loads the filtered campaign log into the GPS View.
  void btnPreviewClick();

  // Shows a database error; QMessageBox::critical unless replaced.
  std::function<void(const QString& text)> ShowError;
  // Shows a notice; QMessageBox::information unless replaced.
  std::function<void(const QString& text)> ShowNotice;

  // The file dialogs; the program's chooser unless set.
  void SetChooser(ui::IChooser* chooser) { chooser_ = chooser; }

  // The Export buttons' command: the page is the sender's; any other sender
  // does nothing. Asks for a file and a format and writes the page's rows.
  void btnExportRAWClick(QObject* Sender);
  // The campaign CSV's settings from the main window's record.
  TCampaignCsvSettings CampaignCsvSettings() const;
  // The dialogs, messages and progress of the campaign file commands, bound
  // to this tab; and the record container they load into.
  TCampaignFileHooks CampaignFileHooks();
  // The GPS View's "Import File" and "Convert File": a campaign data file
  // onto the map, or into a campaign CSV.
  void btnLoadFileClick();
  void btnConvFileClick();
  files::TCustomDataFile& CDF();

  // The progress of a long command: Start locks the controls inside
  // PageControl1 and shows pb1 at 0, Step moves it (the window repaints at
  // most every 100 ms), End gives every control back its state.
  void ShowProgress(TCampaignFileProgress step, int percent);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct TPageParts;
  TPageParts& partsOf(const TDataSetFilter& filter) const;
  void buildPage(TPage page, QWidget* host);
  void buildFilters();
  void addField(TPage page, const char* field, const char* list, const char* rule, const char* empty);
  void OnFilterChange(TDataSetFilter& sender);
  void OnGetFieldValues(TDataSetFilter& sender, TFilterField& field);
  std::vector<std::shared_ptr<db::TValueObject>> readValues(TPageParts& p, const TFilterField& field,
                                                            const db::TDBFilter* where);
  // Every field's list in field order (none for a field without a control);
  // throws on a database error.
  using TValueLists = std::vector<std::vector<std::shared_ptr<db::TValueObject>>>;
  TValueLists readLists(TPageParts& p, const db::TDBFilter* where);
  std::vector<int> excludedCodes() const;
  void resetFilter(TPageParts& p);
  void PageControl1Change(int index);
  void columnsChecked(TPage page);
  void reloaded(TPageParts& p);
  // Cuts the columns fitted to their texts back to the grid's right edge
  // (once, when the grid has its width).
  void capColumns(TPageParts& p);
  void fail(const std::string& what);
  void flushError();

  void OnExportProgress(files::TDataSetExporter& Sender);
  ui::IChooser& chooser() const;

  db::ICustomDataBaseModule* dm_ = nullptr;
  // Where the KMZ export leaves its temporary files, cleared at the end.
  std::filesystem::path tempFolder_;
  ui::IChooser* chooser_ = nullptr;
  QProgressBar* pb1 = nullptr;
  std::unique_ptr<QElapsedTimer> progressClock_;
  // The controls the progress locked, to be enabled again at its end.
  std::vector<QPointer<QWidget>> locked_;
  std::unique_ptr<files::TCustomDataFile> cdf_;
  ui::ImageList* buttonImages_ = nullptr;
  std::array<std::unique_ptr<TPageParts>, kPageCount> pages_;
  QTabWidget* PageControl1 = nullptr;
  QTabWidget* PageControl2 = nullptr;
  QListWidget* clbEXT = nullptr;
  QListWidget* clbACRD = nullptr;
  QListWidget* clbChange = nullptr;
  TGPSViewPage* gpsView_ = nullptr;
  std::string pendingError_;
  bool reading_ = false;  // pre-reading lists for a new condition
};

}  // namespace zk::logview
