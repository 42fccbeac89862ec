#pragma once
// The band compare tab: band data files overlaid on one chart, each file a
// band with its own colour drawn as its raw or smooth curve. The selected
// band shows its scan description, its peak balloons and its band info list.
// It works on files only, sends nothing to the receiver and stays usable in
// every mode.
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <vector>

#include "core/colors.h"
#include "core/enums.h"
#include "data/signal/history.h"
#include "data/signal/peak_finder.h"
#include "storage/files/band_data_file.h"
#include "ui/frames/sub_form.h"
#include "ui/frames/view_roles.h"
#include "views/tabs/band/band_widgets.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPainter;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QSplitter;
class QTableWidget;

namespace zk {
struct TVisualConfigData;
namespace chart {
class ICanvas;
}
namespace ui {
class ChartWidget;
class ChartSeries;
class CursorTool;
class TCommInter;
class TCategoryPanelGroup;
class TCategoryPanel;
class TColorButton;
class IChooser;
}  // namespace ui
}  // namespace zk

namespace zk::views {

class TBandInfoForm;
class TSidePanelSwitch;

// The band list: a drop moves the dragged band before or after the band it
// lands on; drags from elsewhere and drops outside every row are refused.
class TBandList : public QTreeWidget {
  Q_OBJECT
 public:
  explicit TBandList(QWidget* parent = nullptr);

 signals:
  // moved went from its place to just before (or after) other.
  void bandMoved(QTreeWidgetItem* moved, QTreeWidgetItem* other);

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
};

class TtbBandCompare : public ui::TZK2SubForm, public ui::IImageListView {
  Q_OBJECT
 public:
  static constexpr int kChartTag = 5;

  // One loaded file.
  struct Band {
    QString name;
    std::unique_ptr<files::TBandDataFile> file;
    ui::ChartSeries* raw = nullptr;
    ui::ChartSeries* smooth = nullptr;
    TColor color = 0;
    QTreeWidgetItem* item = nullptr;
  };

  explicit TtbBandCompare(QWidget* parent = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr);
  ~TtbBandCompare() override;
  void Init() override;
  void SetMainForm(ui::ICustomZK2MainForm* value) override;
  // The buttons' pictures (the side-panel switch has no other face).
  void SetImageLists(ui::TImageLists* lists) override;

  // The dialogs (the program's own unless set) and the colours of new bands.
  void SetChooser(ui::IChooser* chooser) { chooser_ = chooser; }
  void SetColorSource(std::function<TColor()> source) { colorSource_ = std::move(source); }
  // Shows that a file is of another kind (a message box unless set); a file
  // that cannot be read goes to the main window as every failed file does.
  std::function<void(const QString&)> OnLoadError;

  using TZK2SubFormBase::AlertForm;
  void AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) override;
  void ApplyConfig();

  // "Add": the files chosen, in order. False when one was refused (a message
  // says why); the bands loaded before it stay.
  bool AddFiles(const QStringList& files);
  void ShowBandInfo(Band* band);
  void PeakListChange();
  void CheckZoom();
  void RemoveBand(Band* band);
  void ClearBands();
  // "Up" and "Down" on the selected band.
  void MoveUp();
  void MoveDown();
  // A header click: by name without case (column 0) or by colour (column 1);
  // the same column again reverses.
  void SortBands(int column);
  void ColorButtonClick();
  void ColorizeMkrButton(QAbstractButton* button);
  void ShowControls(bool shown);
  std::string GetPeakBalloonText(const TPeak& peak) const;

  // For tests and the printing of the legend.
  int BandCount() const { return static_cast<int>(bands_.size()); }
  // In list order.
  Band* BandAt(int index) const;
  Band* SelectedBand() const;
  void SelectBand(Band* band);
  TBandList* BandList() const { return vtrBand_; }
  TBandInfoForm* BIF() const { return bif_; }
  QTableWidget* InfoGrid() const { return ngInfo_; }
  ui::ChartWidget* Chart() const { return chBand_; }
  ui::CursorTool& Mkr() const { return *tlBSMkr_; }
  ui::CursorTool& Ref() const { return *tlBSRef_; }
  TCustomPeakFinder& PeakFinder() { return fpf_; }
  const TMinMaxRect& MM() const { return mm_; }
  // The texts of the last legend drawn.
  const QStringList& LegendTexts() const { return legend_; }
  TColor ButtonColor() const { return btnColorValue_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The tab's parts, built in the order the user sees them.
  void buildChart();
  void buildSidePanels();
  void buildBandPanel(ui::TCategoryPanelGroup& group);
  void buildBandList();
  void buildBandInfo();
  void layOutTab();
  Band* bandOf(const QTreeWidgetItem* item) const;
  Band* loadInto(const QString& path, std::unique_ptr<files::TBandDataFile> file);
  void swapSeriesPlaces(Band* a, Band* b);
  void moveBand(int delta);
  void setButtonColor(TColor c);
  void applyLines();
  void beforeDraw(QPainter& p);
  void afterDraw(QPainter& p);
  // What afterDraw writes by the REF line.
  QString refLabel() const;
  // The settings' fields of the side panels.
  static TBandSideFields sideFields(TVisualConfigData& v);
  void collectVisuals();
  void populateVisuals();
  void optionChanged();
  ui::IChooser& chooser() const;

  ui::IChooser* chooser_ = nullptr;
  std::function<TColor()> colorSource_;
  TRDSMode rdsMode_ = TRDSMode::modeRDS;
  int serieUID_ = 1;
  TMinMaxRect mm_;
  TCustomPeakFinder fpf_;
  std::vector<std::unique_ptr<Band>> bands_;
  QStringList legend_;
  TColor btnColorValue_ = 0x0000FF;
  bool populating_ = false;

  ui::ChartWidget* chBand_ = nullptr;
  ui::CursorTool* tlBSMkr_ = nullptr;
  ui::CursorTool* tlBSRef_ = nullptr;
  ui::TCommInter* commInt_ = nullptr;
  TBandSidePanels side_;
  TSidePanelSwitch* sidePanel_ = nullptr;
  ui::TCategoryPanel* cpBand_ = nullptr;
  QRadioButton *rbRaw_ = nullptr, *rbSmooth_ = nullptr;
  QCheckBox* cbBandFill_ = nullptr;
  QSpinBox* edBandFill_ = nullptr;
  QGroupBox* gbBands_ = nullptr;
  TBandList* vtrBand_ = nullptr;
  QPushButton *btnColor_ = nullptr, *btnAdd_ = nullptr, *btnDel_ = nullptr, *btnClear_ = nullptr,
              *btnUp_ = nullptr, *btnDown_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QWidget* pnBandInfo_ = nullptr;
  TBandInfoForm* bif_ = nullptr;
  QTableWidget* ngInfo_ = nullptr;
};

}  // namespace zk::views
