#pragma once
// The log viewer's "GPS View": a loaded campaign log as a drive test on the
// tile map, with collapsible panels that choose what is shown and how, a
// range selector over the drive, the list of marked points and the details
// of one point. Settings changed here are written into the settings record.
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "core/gui_invoker.h"
#include "data/meters/gradient.h"
#include "data/signal/peak_finder.h"
#include "data/signal/quality.h"
#include "data/signal/signal.h"
#include "logview/drive/gps_balloon_layer.h"
#include "logview/drive/gps_point_layer.h"
#include "logview/drive/gps_view_rules.h"
#include "logview/drive/point_symbols.h"
#include "logview/export/campaign_file.h"
#include "logview/kmz_export.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;

namespace zk::map {
class TCustomTileMap;
class TMemoryTileCache;
class TDummyTileProvider;
}  // namespace zk::map

namespace zk::ui {
class ICustomZK2MainForm;
class IChooser;
class TCategoryPanelGroup;
class TRangeSelector;
}  // namespace zk::ui

namespace zk::logview {

class IKmzOpener;
class TGPSPointDetails;
class TGPSViewPage;

// The map's paint box: paints the map and hands it every mouse and wheel event.
class TGPSMapBox : public QWidget {
  Q_OBJECT
 public:
  explicit TGPSMapBox(TGPSViewPage& page, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;

 private:
  TGPSViewPage& page_;
  QImage buffer_;
};

class TGPSViewPage : public QWidget {
  Q_OBJECT
 public:
  TGPSViewPage(ui::ICustomZK2MainForm* mainForm, QWidget* parent = nullptr);
  ~TGPSViewPage() override;

  // Stops the map thread, then frees map, provider and cache.
  void FormDestroy();

  void ApplyGPSViewSettings(QObject* sender = nullptr);
  void FillCampaignSelector(QObject* sender = nullptr);
  void FillCrossSelectors();
  void ApplyVisibility(QObject* sender = nullptr);
  void GPSButtonClick(QObject* sender);
  void ClearGPS();
  // The item index of cbGPSSignal.
  drive::TGPSSignalType SelectedSignal() const;
  // Shows P in the detail tabs (none clears them).
  void ShowPointDetails(drive::PGPSPoint P);
  // Settings changed elsewhere: chart look, PI captions, selection cleared.
  void ConfigChanged();
  // Zooms by the wheel when the pointer is over the map; true when used.
  bool MainWheel(int angleDelta, QPoint globalPos);
  // Opens the map settings dialog.
  void btnGradAdjustClick(QObject* sender);

  // For the exports: the layer (valid points, visibility), the context the
  // texts and colours are made with, the chosen signal and filters.
  drive::TGPSPointLayer& Layer() const { return *GMPL_PIFR; }
  drive::TGPSBalloonLayer& BalloonLayer() const { return *GMBL; }
  const drive::TDriveContext& Context() const { return ctx_; }
  drive::TGPSViewFilter CurrentFilter() const;
  const TGradient& Gradient() const { return GPSGrad; }
  TQMeasure& Quality() { return QM; }
  const TCustomPeakFinder& PeakFinder() const { return FPF; }
  map::TCustomTileMap& Map() const { return *GMap; }
  TGPSPointDetails& Details() const { return *details_; }
  QWidget* MapBox() const;
  // The colour dialogs; the platform's unless replaced.
  void SetChooser(ui::IChooser* chooser) { chooser_ = chooser; }
  ui::IChooser& chooser() const;
  // The map settings dialog runs modally through this (tests replace it).
  std::function<int(QDialog& dialog)> RunDialog;

  // What the view shows, as the KMZ export reads it: the layer's points,
  // campaigns and paths with the range, signal, filters and check boxes.
  kmz::TKmzInput KmzInput() const;
  // "Save As" and "Google Earth": the view as a KMZ archive.
  void btnGPSSaveAsClick();
  void btnGPSGoogleClick();
  // The program for ".kmz"; the desktop's association unless replaced.
  void SetKmzOpener(IKmzOpener* opener) { opener_ = opener; }
  // Where the exports leave their temporary files (the database's backup
  // folder); the program's own folder serves when it cannot be created.
  void SetBackupFolder(std::filesystem::path folder) { backupFolder_ = std::move(folder); }
  // The folder that serves when there is no backup folder: the program's own
  // unless replaced.
  void SetFallbackFolder(std::filesystem::path folder) { fallbackFolder_ = std::move(folder); }
  const std::filesystem::path& FallbackFolder() const { return fallbackFolder_; }
  // An error message box unless replaced.
  std::function<void(const QString& text)> ShowError;
  // The tab's progress display (its pages locked, its bar); none until the
  // tab binds it.
  std::function<void(TCampaignFileProgress step, int percent)> Progress;

  // "Import File" and "Convert File" run in the tab, which holds the record
  // container; the page is their target.
  std::function<void()> ImportFile, ConvertFile;
  ICampaignFileTarget& CampaignFileTarget() { return *fileTarget_; }

  // Map interaction from the paint box.
  void pbGPSMapMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint pos);
  void pbGPSMapMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, QPoint pos);
  void pbGPSMapMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint pos);
  void pbGPSMapDblClick(QPoint pos);
  void ZoomBy(int step);
  void btnGPSViewCenterClick();
  void btnPrevNextClick(bool next);
  void lbGPSPointsClick(QListWidgetItem* item, bool dbl);
  void OnMapTileReady();
  // Widens a selector's opening list to its widest item.
  void cbDropDown(QComboBox* box);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  friend class TGPSMapBox;
  TConfigData* cfg() const;
  TVisualValueB* misc(int32_t id) const;
  void buildControls();
  // The builders, in the order the user sees the parts of the page.
  void buildSideColumn(QHBoxLayout& top);
  void buildMapAppearance();
  void buildRefine();
  void buildZoomControl();
  void buildSignals();
  void buildEvents();
  void buildCampaignSelector();
  void buildRangeAndDetails(QHBoxLayout& bottom);
  void buildMarkedPoints(QHBoxLayout& bottom);
  void wirePanels();
  void wireFilesAndPoints();
  void fillSelector(QComboBox* box, const std::vector<drive::TSelectorItem>& items);
  void validate();
  void rangeChanged();
  void refreshContext();
  void AddPointListItem(drive::PGPSPoint P);
  void clearSelection();
  void setAutoFit(bool on);
  void repaintMap();
  // Runs a KMZ export command with the page's dialogs, messages and progress.
  void runKmzExport(bool openInGlobe);

  ui::ICustomZK2MainForm* mainForm_;
  ui::IChooser* chooser_ = nullptr;
  IKmzOpener* opener_ = nullptr;
  std::unique_ptr<ICampaignFileTarget> fileTarget_;
  std::filesystem::path backupFolder_;
  std::filesystem::path fallbackFolder_;
  QueuedInvoker invoker_;
  std::unique_ptr<map::TMemoryTileCache> cache_;
  std::unique_ptr<map::TDummyTileProvider> provider_;
  std::unique_ptr<map::TCustomTileMap> GMap;
  drive::TGPSPointLayer* GMPL_PIFR = nullptr;  // owned by the map
  drive::TGPSBalloonLayer* GMBL = nullptr;
  TGradient GPSGrad;
  int gradTag_ = -1;
  drive::TPolyPointsCache FPolyPointsCache;
  TQMeasure QM;
  TCustomPeakFinder FPF;
  TsigBandScan sigBandScan_{-1};  // no signal type chosen
  drive::TDriveContext ctx_;
  int pbGPS_X = -1, pbGPS_Y = -1;
  Qt::KeyboardModifiers pbGPS_S;
  Qt::MouseButtons pbGPS_B;
  bool applying_ = false;
  QObject* watchedWindow_ = nullptr;  // the top-level whose moves hide the balloons

  TGPSMapBox* pbGPSMap = nullptr;
  ui::TCategoryPanelGroup* cpgGPS = nullptr;
  QToolButton *sbGPSPath = nullptr, *sbGPSEvGeneral = nullptr, *sbGPSEvBS = nullptr, *sbGPSEvPI = nullptr,
              *sbGPSEvAF = nullptr;
  QCheckBox *cbMapLayerGray = nullptr, *cbMapLayer = nullptr, *cbPathLayer = nullptr, *cbMapCenter = nullptr,
            *cbEnableRefine = nullptr, *cbGPSViewAutoFit = nullptr, *cbGradStriped = nullptr,
            *cbHideSignals = nullptr, *cbGPSEvGeneral = nullptr, *cbGPSEvBS = nullptr, *cbGPSEvPI = nullptr,
            *cbGPSEvAF = nullptr;
  QComboBox *cbMapType = nullptr, *cbGPSViewZoomMode = nullptr, *cbGPSSignal = nullptr, *cbGPSIDs = nullptr,
            *cbGPSPIs = nullptr, *cbGPSPIFR = nullptr, *cbGPSFRs = nullptr, *cbGPSFRPI = nullptr;
  QDoubleSpinBox *edDistance = nullptr, *edTime = nullptr;
  QPushButton *btnGPSViewZoomIn = nullptr, *btnGPSViewCenter = nullptr, *btnGPSViewZoomOut = nullptr,
              *btnGradAdjust = nullptr, *btnGPSMax = nullptr, *btnPrevPoint = nullptr,
              *btnNextPoint = nullptr, *btnGPSSaveAs = nullptr, *btnGPSGoogle = nullptr,
              *btnLoadFile = nullptr, *btnConvFile = nullptr;
  QWidget* Image1 = nullptr;
  QLabel *Label36 = nullptr, *Label25 = nullptr, *lbRangeStart = nullptr, *lbRangeEnd = nullptr;
  ui::TRangeSelector* rsGPS = nullptr;
  QListWidget* lbGPSPoints = nullptr;
  TGPSPointDetails* details_ = nullptr;
};

}  // namespace zk::logview
