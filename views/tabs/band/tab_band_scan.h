#pragma once
// The band scan tab: starts and stops band scans on the receiver and shows
// the level over frequency as it grows sweep by sweep, the averaged sweep and
// the smoothed curve the peak finder derives from it, the peaks with their
// RDS identity, and the band info list under the chart. Its peak analysis
// tunes each peak in turn and records the station's identity. It saves the
// chart as a picture or the whole scan as a band data file, and prints.
// The scan itself lives in the main window's band-scan model, shared with
// the mini band-scan window and the campaign scheduler.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/clock.h"
#include "core/enums.h"
#include "data/gps/gps_records.h"
#include "storage/files/custom_data_file.h"
#include "ui/chart/chart_routines.h"
#include "ui/frames/sub_form.h"
#include "ui/frames/view_roles.h"
#include "views/tabs/band/band_scan_rules.h"
#include "views/tabs/band/band_widgets.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPainter;
class QPushButton;
class QScrollBar;
class QSpinBox;
class QSplitter;
class QTimer;

namespace zk {
struct TVisualConfigData;
class TsigBandScan;
struct TPeak;
namespace files {
class TBandDataFile;
}
namespace ui {
class ChartWidget;
class ChartSeries;
class ColorBandTool;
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

class TtbBandScan : public ui::TZK2SubForm,
                    public ui::IImageListView,
                    public ui::IRSQSink,
                    public ui::IPositionSink {
  Q_OBJECT
 public:
  static constexpr int kChartTag = 5;
  static constexpr int kRawTag = 1;
  static constexpr int kSmoothTag = 2;
  // Blocks from the receiver, then the analysis' clock tick.
  static constexpr int kAnalysisIntervalMs = 1000;
  static constexpr int kRsqRedrawMs = 1000;

  explicit TtbBandScan(QWidget* parent = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr,
                       Clock& clock = systemClock());
  ~TtbBandScan() override;
  void Init() override;
  void SetMainForm(ui::ICustomZK2MainForm* value) override;
  void SetImageLists(ui::TImageLists* lists) override;

  // The dialogs (the program's own unless set).
  void SetChooser(ui::IChooser* chooser) { chooser_ = chooser; }

  // --- what the main window calls ---------------------------------------------------
  void CheckBSCommand(const TBandScanInnerCommand& cmd) override;
  using TZK2SubFormBase::AlertForm;
  void AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) override;
  void DoPrint(const QString& dt, TPPCTable* infoLine) override;
  void Do_RSQ(const TZK2_RSQ& rsq, double ts) override;
  void SetLat(const TGPSCoord& lat) override;
  void SetLon(const TGPSCoord& lon) override;

  // --- the tab's own operations -----------------------------------------------------
  void ScanStartClick();
  void AnalyzeClick();
  // One tick of the analysis timer.
  void AnalysisTick();
  void ApplyConfig();
  void CollectBSSettings();
  void ColorizeMkrButton(QAbstractButton* button);
  void ShowBandScanControl(bool show);
  void ShowInfo(bool show);
  // "Save As": false when the dialog was cancelled or the file not written.
  bool SaveClick();
  // Writes the chart or the scan to fileName by the save dialog's type
  // (0 BMP, 1 JPEG, 2 PNG, 3 SVG, 4 PDF, 5 band data); false with the
  // reason in error.
  bool SaveAs(const QString& fileName, int filterIndex, QString* error = nullptr);
  // The save dialog's types and proposed name.
  static QString SaveFilter();
  std::string GetPeakBalloonText(const TPeak& peak) const;
  // Tunes the peak nearest x MHz (a double click on the chart).
  void TuneNearestPeak(double xMHz);

  // --- for tests --------------------------------------------------------------------
  ui::ChartWidget* Chart() const { return chBand_; }
  ui::ChartSeries& RawSeries() const { return *srRaw_; }
  ui::ChartSeries& SmoothSeries() const { return *srSmooth_; }
  ui::CursorTool& Mkr() const { return *tlBSMkr_; }
  ui::CursorTool& Ref() const { return *tlBSRef_; }
  ui::ColorBandTool& Progress() const { return *tlProgress_; }
  TBandInfoForm* BIF() const { return bif_; }
  const TPeakAnalysis& Analysis() const { return analysis_; }
  bool AnalysisTimerActive() const;
  const files::TScanInfo& ScanInfo() const { return scanInfo_; }
  const QStringList& LegendTexts() const { return legend_; }
  QScrollBar* HorizontalBar() const { return scrlBSH_; }
  QScrollBar* VerticalBar() const { return scrlBSV_; }
  int DroppedBlocks() const { return droppedBlocks_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  // The tab's parts, built in the order the user sees them.
  void buildScanControl();
  void buildChart();
  void buildSidePanels();
  void buildBandPanel(ui::TCategoryPanelGroup& group);
  void buildPeakFinderPanel(ui::TCategoryPanelGroup& group);
  void buildBandInfo();
  void layOutTab();
  TsigBandScan* sig() const;
  ui::IChooser& chooser() const;
  void foldBlock(const TBandScanInnerCommand& cmd);
  void endOfScan(const TBandScanInnerCommand& cmd);
  // REF in the middle of the left axis, MKR in the middle of the bottom axis.
  void centreLines();
  void clearSeries();
  void setScanState(bool scanning);
  void stopAnalysis(bool announce);
  void autoZoom();
  void centre();
  void untickAutoFit();
  // The chart's drawings (see ChartWidget::addDrawing), on the tab's chart
  // or a printed copy of it: the stations' balloons over the smoothed
  // curve, then the MKR and REF lines' labels, the MKR reading and the
  // legend rows above the plot.
  ui::ChartWidget::Drawing balloonsDrawing(ui::ChartWidget& chart);
  ui::ChartWidget::Drawing linesDrawing(ui::ChartWidget& chart);
  // What linesDrawing writes by the REF line, and whether the MKR reading
  // goes up from the curve (the REF line in the lower half of chart).
  QString refLabel() const;
  bool mkrReadingUp(ui::ChartWidget& chart) const;
  // The labels of the MKR and REF lines and the MKR reading linesDrawing
  // adds on chart: the balloons, drawn before them, leave them room.
  ui::TLaterLabels laterLabels(ui::ChartWidget& chart);
  void applyLines();
  void applySeriesLook();
  void applySmoothing();
  // The settings' fields of the side panels.
  static TBandSideFields sideFields(TVisualConfigData& v);
  void collectVisuals();
  void populateVisuals();
  void populateVisualsBS();
  void setFreqEdits(double startMHz, double endMHz);
  void optionToggled(bool redraw);
  void barMoved(QScrollBar* bar, int value);
  void barReleased(QScrollBar* bar);
  void applyInfoHeight();
  double infoRatio() const;

  Clock& clock_;
  ui::IChooser* chooser_ = nullptr;
  TRDSMode rdsMode_ = TRDSMode::modeRDS;
  TPeakAnalysis analysis_;
  int32_t lastFreq_ = 0;
  int64_t lastPeakUpdateMs_ = 0;
  bool peakUpdateSeen_ = false;
  TGPSCoord lat_{}, lon_{};
  files::TScanInfo scanInfo_{};
  std::unique_ptr<files::TBandDataFile> bdf_;
  bool vizPopulate_ = false;
  bool droppedReported_ = false;
  int droppedBlocks_ = 0;
  double infoHeight_ = kDefaultInfoHeightRatio;
  int hpos_ = 0, vpos_ = 0;
  bool barResting_ = false;
  QStringList legend_;

  QTimer* analyzeTimer_ = nullptr;
  ui::ChartWidget* chBand_ = nullptr;
  ui::ChartSeries* srRaw_ = nullptr;
  ui::ChartSeries* srSmooth_ = nullptr;
  ui::CursorTool* tlBSMkr_ = nullptr;
  ui::CursorTool* tlBSRef_ = nullptr;
  ui::ColorBandTool* tlProgress_ = nullptr;
  ui::TCommInter* commInt_ = nullptr;
  QScrollBar *scrlBSH_ = nullptr, *scrlBSV_ = nullptr;
  QWidget *pnScanControl_ = nullptr, *pnVis_ = nullptr, *pnBandInfo_ = nullptr;
  QDoubleSpinBox *edStartFreq_ = nullptr, *edEndFreq_ = nullptr;
  QPushButton *btnBSMax_ = nullptr, *btnScanStart_ = nullptr, *btnBSAnalyze_ = nullptr,
              *btnBandInfo_ = nullptr, *btnSave_ = nullptr, *btnPrint_ = nullptr;
  QComboBox *cbScanStep_ = nullptr, *cbSweeps_ = nullptr;
  QLabel* lbSweeps_ = nullptr;
  QSpinBox* edBSAnTime_ = nullptr;
  TBandSidePanels side_;
  TSidePanelSwitch* sidePanel_ = nullptr;
  ui::TCategoryPanel *cpBand_ = nullptr, *cpPeakFinder_ = nullptr;
  QCheckBox *cbSmoothBandFill_ = nullptr, *cbShowRaw_ = nullptr, *cbRawBandFill_ = nullptr;
  QSpinBox *edSmoothBandFill_ = nullptr, *edRawBandFill_ = nullptr;
  QComboBox* cbPeakFinderMode_ = nullptr;
  QSpinBox* edPeakHeight_ = nullptr;
  QSplitter* splitter_ = nullptr;
  TBandInfoForm* bif_ = nullptr;
};

}  // namespace zk::views
