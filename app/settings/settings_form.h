#pragma once
// The application settings dialog: twelve pages on the page control
// pcSettings, editing one TConfigData. The pages' values live in a
// TSettingsPages (app/core/settings_pages.h); the widgets show it and write
// the user's changes into it, so Populate and Collect are the plain mappings.
// Presets, antenna profiles and meter definitions are edited on working
// copies, so Cancel leaves the record and its managers as they were; the
// editing rules are plain functions in app/core/settings_lists.h.
//
// Use: construct with makeForm, list the output devices, set the current
// managers, PopulateSettings(&cfg), SetPage, exec; after OK
// CollectSettings(&cfg) and apply. Collect merges the working presets into
// the record's preset manager through its editing operations (its events
// store the changes), hands the record's antenna manager a copy of the
// working profiles and writes the meter definitions back by ID. The dialog
// itself writes no database.
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/core/settings_pages.h"
#include "data/meters/visual_value.h"
#include "data/settings/antenna.h"
#include "data/settings/presets.h"
#include "ui/dialogs/custom_settings_form.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QGroupBox;
class QPainter;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QListWidget;
class QTableWidget;
class QTabWidget;
class QTimer;
class QToolButton;

namespace zk::ui {
class ChartSeries;
class ChartWidget;
class CursorTool;
class IChooser;
class ImageList;
class TDisplayArea;
class TLedMatrix32;
class TMultiDisplay;
}  // namespace zk::ui

namespace zk::app {

class TSettingsForm : public ui::TCustomSettingsForm {
 public:
  // chooser: the colour and file dialogs (the program's own when null).
  explicit TSettingsForm(QWidget* parent = nullptr, ui::IChooser* chooser = nullptr);
  ~TSettingsForm() override;

  // config points at a TConfigData.
  void PopulateSettings(void* config) override;
  void CollectSettings(void* config) override;
  void DefaultSettings(int pageIndex) override;

  // Every button on the pages that names a picture (its "imageIndex"
  // property) takes it from the program's shared button list.
  void SetupPageButtonImages(const ui::ImageList& list);

  // The output device list, filled by the caller before PopulateSettings.
  void SetOutputDevices(std::vector<TOutputDevice> devices);
  const std::vector<TOutputDevice>& OutputDevices() const { return devices_; }

  // The record's live managers; only the Default button reads them.
  TPresetManager* CurrentPresetManager = nullptr;
  TAntennaManager* CurrentAntennaManager = nullptr;
  // The working copies.
  TPresetManager& PMGR() { return *pmgr_; }
  TAntennaManager& AntMgr() { return *antMgr_; }
  TVisualValueList& VisualValues() { return visualValues_; }

  // What the pages hold now.
  const TSettingsPages& Pages() const { return pages_; }
  // The clock of the Date / Time examples (the local wall clock by default).
  void SetExampleClock(std::function<DateTime()> now);
  // The two display previews of the Common Visuals page.
  ui::TMultiDisplay& ActiveDisplay() { return *MDISP; }
  ui::TMultiDisplay& InactiveDisplay() { return *MDISPdis; }
  // The sample chart of the Common Visuals page and its cursor.
  ui::ChartWidget& SampleChart() { return *chCommonGraph; }
  ui::CursorTool& SampleCursor() { return *tlCommVis; }

  // Messages and questions of the list pages (plain message boxes unless
  // replaced, e.g. by a test).
  std::function<void(const std::string&)> ShowMessage;
  std::function<void(const std::string&)> ShowError;
  std::function<bool(const std::string&)> AskYesNo;
  // The random source of the sample meter's animation, values in [0, 1).
  void SetRandomSource(std::function<double()> random) { random_ = std::move(random); }
  // One step of the sample meter's animation (the 250 ms timer runs it).
  void LedTimerTimer();
  ui::TLedMatrix32& SampleMeter() { return *LedMatrix1; }
  // The grids' icon columns take pictures 0, 1, 2 of this list.
  void SetEditButtonImages(const ui::ImageList& list);
  // The chosen calibration profile's ID (0: none) as the page shows it.
  int32_t ChosenCalibrationID() const { return calibrationID_; }

 protected:
  void FormCreate() override;

 private:
  void BuildGeneral(QTabWidget* pc);
  void BuildCommonVisuals(QTabWidget* pc);
  void BuildUnitsModes(QTabWidget* pc);
  void BuildBandScan(QTabWidget* pc);
  void BuildTuner(QTabWidget* pc);
  void BuildOutput(QTabWidget* pc);
  void BuildLogs(QTabWidget* pc);
  void BuildDateTime(QTabWidget* pc);
  void BuildScheduler(QTabWidget* pc);
  void BuildSigApp(QTabWidget* pc);
  void BuildPresets(QTabWidget* pc);
  void BuildAntProfiles(QTabWidget* pc);
  void BuildCalibration(QWidget* page, QGridLayout* grid);

  // Signal Appearance
  TVisualValueB* SelectedSignal();
  void FillSignals();
  void ShowSignal();
  void ShowThresholds();
  void cbSigEnabledClick(QObject* sender);
  void SigColourClick(QToolButton* button);
  // Presets
  void FillRegionGrid();
  void FillPresetGrid();
  void PresetsCellClick(bool regions, int row, int column);
  void PresetRowDropped(bool regions, int from, int to);
  void ExportPresets();
  void ImportPresets();
  // Antenna profiles
  TAntenna* SelectedProfile() const;
  TAntenna* CalibrationProfile() const;
  void FillProfileLists();
  void ShowProfile();
  void FillFactorPoints();
  void ImportProfile();
  void ExportProfile();
  void DrawFactorReadout(QPainter& painter, bool calibration);

  // Record -> working copies and pages -> widgets; and back.
  void PopulateFrom(const TConfigData& c);
  void CollectInto(TConfigData& c) const;
  void ShowPages();
  void ShowOutputDevice();
  // The Date / Time page's enabling and examples.
  void DateTimeClick();
  // Colours and widths onto the buttons and the samples, with GraphPop set.
  void ShowCommonVisuals();
  void GraphEdit(int colourIndex);
  void UpdateVppLabel();
  void ShowSampleChart();
  // The two cursor labels, drawn after every paint of the sample chart.
  void chCommonGraphAfterDraw();

  ui::IChooser* chooser_;
  std::vector<TOutputDevice> devices_;
  TSettingsPages pages_;
  std::function<DateTime()> now_;
  bool populating_ = false;
  bool GraphPop = false;

  std::unique_ptr<TPresetManager> pmgr_;
  std::unique_ptr<TAntennaManager> antMgr_;
  TVisualValueList visualValues_;
  std::unique_ptr<ui::TMultiDisplay> MDISP, MDISPdis;

  QTabWidget* pcSettings = nullptr;
  // General
  QCheckBox *cbSoftAutoStart, *cbStartMinimized, *cbMinimizeToTray, *cbBackup, *cbClean, *cbArchLogs,
      *cbPower;
  QSpinBox *edCleanDays, *edArchDays;
  QComboBox* cbLanguages;
  QButtonGroup* csvGroup;
  // Output
  QComboBox* cbSoundDev;
  QLabel *lbOutSR, *lbVolume;
  QSpinBox* edOutSR;
  QSlider* tbVolume;
  // Logs
  QCheckBox *cbSaveRAWLog, *cbSaveACRDLog, *cbSaveEXTLog, *cbDataChange;
  QSpinBox* edLogTime;
  std::array<QCheckBox*, 11> changeBoxes{};
  // Date / Time
  QButtonGroup *dtSourceGroup, *dtOrderGroup;
  QGroupBox *grpTime, *grpDate;
  std::array<QComboBox*, 12> dtCombos{};
  QLineEdit *edDTSep, *edExTime, *edExDate, *edExDateTime;
  // Tuner
  QDoubleSpinBox *edTunerMin, *edTunerMax, *edMPXInRef;
  QCheckBox *cbTunerForcedMono, *cbSeekWrap;
  QButtonGroup *deemphasisGroup, *ifbwGroup, *stepGroup;
  QSpinBox *edSeekRSSI, *edSeekSNR, *edLoudnessPeriod;
  QLabel* lbMPXInRefVPP;
  // Units / Modes
  QButtonGroup *rdsModeGroup, *mpxUnitsGroup, *pilotUnitsGroup, *rdsUnitsGroup, *speedGroup, *coordGroup,
      *loudnessGroup;
  // BandScan
  QCheckBox *cbInfoAutoOpen, *cbBSStartup;
  QComboBox* cbBSStartStep;
  // Scheduler
  QSpinBox* edSchBuffering;
  QDoubleSpinBox *edSchLowLevel, *edSchFrom, *edSchTo;
  QToolButton* btnSchFullRange;
  QComboBox* cbSchScanStep;
  QCheckBox* cbFastBS;
  // Common Visuals
  std::array<QToolButton*, kCommonColourCount> colourButtons{};
  QSpinBox *edLineWidth, *edCursorWidth;
  ui::TDisplayArea *imgDisplay, *imgDisplayDis;
  ui::ChartWidget* chCommonGraph;
  ui::ChartSeries *srCommVisA, *srCommVisB;
  ui::CursorTool* tlCommVis;
  // Signal Appearance
  bool SigAppearPop = false, SigAppearEd = false;
  std::function<double()> random_;
  QListWidget *lbSignals, *lbSigThr;
  QCheckBox *cbSigEnabled, *cbSigLedVis, *cbSigPeakHoldTime, *cbSigGraphVis;
  QPushButton *btnSigUp, *btnSigDown, *btnSigAddThr, *btnSigDelThr;
  QGroupBox *grpSigLed, *grpSigGraph, *grpSigThr;
  QComboBox *cbLedTheme, *cbSigAverage;
  QToolButton *sbSigGutColor, *sbSigPeakMinColor, *sbSigPeakMaxColor, *sbSigColor, *sbSigThrColor;
  QLabel *lbSigPeakMin, *lbSigPeakMax;
  QDoubleSpinBox *edSigLedScale, *edSigThrVal;
  QSpinBox *edSigPeakHoldTime, *edSigLineWidth;
  ui::TLedMatrix32* LedMatrix1;
  ui::ChartWidget* chSig;
  ui::ChartSeries* srSig;
  QTimer* LedTimer;
  // Presets
  bool presetsFilling_ = false;
  QCheckBox* cbUsePS;
  bool usePS_ = false;
  QTableWidget *ngRegions, *ngPresets;
  QPushButton *btnAddRegion, *btnClearRegion, *btnAddPreset, *btnClearPreset, *btnExportPresets,
      *btnImportPresets;
  // Antenna profiles
  bool popap = false;
  QListWidget* lbProfiles;
  QToolButton *btnAddProfile, *btnDelProfile, *btnUpProfile, *btnDownProfile;
  QGroupBox* grpProfile;
  QLineEdit* edProfileName;
  QComboBox* cbProfileType;
  QDoubleSpinBox* edFactor;
  QTableWidget* ngFactor;
  QPushButton *btnAddFactor, *btnClearFactor, *btnImportFactor, *btnExportFactor;
  ui::ChartWidget *chFactor, *chFactor1;
  ui::ChartSeries *srFactor, *srFactor1;
  ui::CursorTool *ctFactorFreq, *ctFactorFreq1;
  // Antenna Calibration (Units / Modes)
  QComboBox* cbProfile;
  QDoubleSpinBox *edExtAtt, *edCableLoss;
  int32_t calibrationID_ = 0;
  const ui::ImageList* editImages_ = nullptr;
  double extAtt_ = 0, cableLoss_ = 0;
};

}  // namespace zk::app
