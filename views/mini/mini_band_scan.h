#pragma once
// The compact band scan: starts and stops a single fast sweep over a range
// with a chosen step, shows the raw trace while it runs and the smoothed one
// with peak balloons when it has finished, reads a marker and tunes to the
// nearest peak on a double click. It draws the band-scan model the band-scan
// tab fills, and shares range, step and marker with that tab.
#include <optional>

#include "ui/frames/mini_window.h"
#include "ui/frames/view_roles.h"

class QComboBox;
class QDoubleSpinBox;
class QPainter;
class QPushButton;

namespace zk::ui {
class TBandChart;
class CursorTool;
}  // namespace zk::ui

namespace zk::views {

class TsmdimBandScan : public ui::TMiniWindow, public ui::IRSQSink {
  Q_OBJECT
 public:
  explicit TsmdimBandScan(QWidget* surface = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr,
                          Clock& clock = systemClock());
  void Init() override;

  void CheckBSCommand(const TBandScanInnerCommand& cmd) override;
  // Repaints when the tuned frequency leaves the peak finder's reference.
  void Do_RSQ(const TZK2_RSQ& rsq, double ts) override;

  // 0 idle, 1 scanning.
  int ScanTag() const { return scanTag_; }
  ui::TBandChart* Chart() const { return chBand_; }
  ui::CursorTool* Marker() const { return tlBSMkr_; }
  // The read-out drawn by the last paint (empty: none).
  QString Readout() const { return readout_; }

 protected:
  void ModeFlags(TAlertFlagSet flags) override;
  void InputChanged() override;
  void ConfigChanged() override { ApplyBandScanConfig(); }
  void SchedulerOrReplay() override;
  void CollectVisuals(TVisualConfigData& vis) override;
  void PopulateVisuals(const TVisualConfigData& vis) override;

 private:
  void btnScanStartClick();
  void setScanTag(int tag);
  void ApplyBandScanConfig();
  // The vertical range by the sit-down button, then a queued repaint.
  void refresh();
  void beforeDraw();
  void afterDraw(QPainter& p);
  void tuneToPeak(int32_t freq10kHz);
  std::optional<double> editValue(const QDoubleSpinBox* ed) const;

  ui::TBandChart* chBand_ = nullptr;
  ui::CursorTool* tlBSMkr_ = nullptr;
  QDoubleSpinBox *edStartFreq_ = nullptr, *edEndFreq_ = nullptr;
  QComboBox* cbScanStep_ = nullptr;
  QPushButton *btnScanStart_ = nullptr, *btnBSMkr_ = nullptr, *btnBSBalloons_ = nullptr,
              *btnBSBottom_ = nullptr;
  int scanTag_ = 0;
  QString readout_;
};

}  // namespace zk::views
