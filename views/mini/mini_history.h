#pragma once
// The three history windows: the averaged MPX deviation, the MPX power and
// the multipath indication over a sliding span of time. One implementation
// draws all three from their descriptors (mini_rules.h); the classes differ
// only in the store's push they answer.
#include <QString>
#include <cstdint>
#include <optional>

#include "data/signal/signal_store.h"
#include "ui/chart/chart_widget.h"
#include "ui/frames/mini_window.h"
#include "views/mini/mini_rules.h"

namespace zk::views {

class TMiniHistoryWindow : public ui::TMiniWindow, public ISignalPushTarget {
  Q_OBJECT
 public:
  TMiniHistoryWindow(QWidget* surface, ui::ICustomZK2MainForm* mainForm, const TMiniHistoryDesc& desc,
                     Clock& clock);
  void Init() override;

  // Redraws from the meter's history; throttled unless instant.
  void UpdateSignal(bool instant);
  int32_t GetMinVisualTime() override;

  const TMiniHistoryDesc& Desc() const { return desc_; }
  ui::ChartWidget* Chart() const { return chart_; }
  ui::ChartSeries* Series() const { return series_; }
  // History fetches so far: the work the throttle limits.
  int Fetches() const { return fetches_; }
  // The Y factor (4/3 for the MPX deviation in percent) and the axis title.
  double ValueModY() const { return valModY_; }
  QString UnitsModY() const { return unitsModY_; }

 protected:
  void ClearDisplay() override;
  void InputChanged() override;
  void ConfigChanged() override;
  void ReplayStep() override { UpdateSignal(true); }

 private:
  bool antenna() const;
  void invalidateChart();
  // A fixed left axis widened to hold what was drawn.
  void holdDrawnValues();
  void afterDraw(QPainter& p);
  void drawPowerOverlay(QPainter& p);
  // The height of the power overlay's text lines for the measurement as it
  // stands: the room above the plot its next drawing needs.
  int powerOverlayHeight(const TAvgPeak* ap) const;
  void drawNotApplicable(QPainter& p);

  const TMiniHistoryDesc& desc_;
  ui::ChartWidget* chart_ = nullptr;
  ui::ChartSeries* series_ = nullptr;
  double valModY_ = 1.0;
  QString unitsModY_;
  std::optional<int64_t> lastOverlay_;
  int fetches_ = 0;
};

class TsmdimMPXHist : public TMiniHistoryWindow {
  Q_OBJECT
 public:
  explicit TsmdimMPXHist(QWidget* surface = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr,
                         Clock& clock = systemClock())
      : TMiniHistoryWindow(surface, mainForm, kMPXHistDesc, clock) {
    setWindowTitle("MPX History");
  }
  void UpdateMPXHistSignal(bool instant) override { UpdateSignal(instant); }
};

class TsmdimMPXPower : public TMiniHistoryWindow {
  Q_OBJECT
 public:
  explicit TsmdimMPXPower(QWidget* surface = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr,
                          Clock& clock = systemClock())
      : TMiniHistoryWindow(surface, mainForm, kMPXPowerDesc, clock) {
    setWindowTitle("MPX Power");
  }
  void UpdateMPXPowerSignal(bool instant) override { UpdateSignal(instant); }
};

class TsmdimMultipath : public TMiniHistoryWindow {
  Q_OBJECT
 public:
  explicit TsmdimMultipath(QWidget* surface = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr,
                           Clock& clock = systemClock())
      : TMiniHistoryWindow(surface, mainForm, kMultipathDesc, clock) {
    setWindowTitle("Multipath");
  }
  void UpdateMultipathSignal(bool instant) override { UpdateSignal(instant); }
};

}  // namespace zk::views
