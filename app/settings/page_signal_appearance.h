#pragma once
// The "Signal Appearance" page: the meter definitions on the dialog's working
// copy: which show, in which order, as LED and as graph, with their
// thresholds; a sample meter animates the chosen look.
#include "app/settings/settings_page.h"
#include "data/meters/visual_value.h"

class QGridLayout;
class QLabel;
class QListWidget;
class QTimer;

namespace zk::ui {
class ChartSeries;
class ChartWidget;
class TLedMatrix32;
}  // namespace zk::ui

namespace zk::app {

class TPageSignalAppearance : public TSettingsPage {
 public:
  // meters: the dialog's working copy of the meter definitions.
  TPageSignalAppearance(QTabWidget* pc, TSettingsPages& pages, TSettingsServices& services,
                        TVisualValueList& meters);
  // Refills the signal list from the working copy.
  void Show() override;

  // The random source of the sample meter's animation, values in [0, 1).
  void SetRandomSource(std::function<double()> random) { random_ = std::move(random); }
  // One step of the sample meter's animation (the 250 ms timer runs it).
  void LedTimerTimer();
  void StartAnimation();
  ui::TLedMatrix32& SampleMeter() { return *LedMatrix1; }

 private:
  // The page's groups in the order the user sees them, and their wiring.
  void buildSignalList(QGridLayout* grid);
  void buildLedGroup(QGridLayout* grid);
  void buildThresholdGroup(QGridLayout* grid);
  void buildGraphGroup(QGridLayout* grid);
  void wireLists();
  void wireMoveAndThresholdButtons();
  void wireEditors();
  TVisualValueB* SelectedSignal();
  void ShowSignal();
  void ShowThresholds();
  void cbSigEnabledClick(QObject* sender);
  void SigColourClick(QToolButton* button);

  TVisualValueList& visualValues_;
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
};

}  // namespace zk::app
