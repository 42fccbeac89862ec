#pragma once
// Programme loudness: momentary, short-term and long-term bars with their
// values, their histories over the last 65 s, a range selector and a reset
// that restarts the measurement in the DSP engine. The values are the
// signal store's meters 122-124.
#include <QString>
#include <array>

#include "data/signal/signal_store.h"
#include "ui/frames/mini_window.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace zk::ui {
class ChartWidget;
class ChartSeries;
class TLedMatrix32;
}  // namespace zk::ui

namespace zk::views {

class TsmdimLoudness : public ui::TMiniWindow, public ISignalPushTarget {
  Q_OBJECT
 public:
  // Long-term, short-term, momentary: meters, series tags, bars and letters.
  static constexpr std::array<int, 3> kMeters = {122, 123, 124};
  static constexpr std::array<int, 3> kTags = {3, 4, 5};

  explicit TsmdimLoudness(QWidget* surface = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr,
                          Clock& clock = systemClock());
  void Init() override;

  void UpdateLoudnessSignal(bool instant) override { UpdateSignal(instant); }
  void UpdateSignal(bool instant);
  // The bottom of the scale for a range mode (0 "Auto", 1..3 fixed).
  void ApplyRange(int mode);
  // Empties the traces and the bars; the value labels read "-" and the
  // duration nothing.
  void ClearTraces();
  // The reset button: traces, the store's histories and averagers 122-124,
  // and the engine's measurement (when connected).
  void ResetLoudness();
  // A click on a letter (0 L, 1 S, 2 M): shows or hides that trace for all views.
  void ToggleTrace(int index);

  ui::ChartWidget* Chart() const { return chLoudness_; }
  ui::ChartSeries* SeriesAt(int i) const { return series_[static_cast<size_t>(i)]; }
  ui::TLedMatrix32* BarAt(int i) const { return bars_[static_cast<size_t>(i)]; }
  QString UnitsModY() const { return unitsModY_; }
  // The step between the long-term bar's scale marks (0: none).
  double ScaleStep() const { return scaleStep_; }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void ClearDisplay() override { ClearTraces(); }
  void ConfigChanged() override;
  void ReplayStep() override { UpdateSignal(true); }
  void CollectVisuals(TVisualConfigData& vis) override;
  void PopulateVisuals(const TVisualConfigData& vis) override;

 private:
  void layoutParts();
  // A meter without a loudness: the no-value text and an empty bar.
  void showNoValue(size_t i);
  void applyScaleStep();
  void keepOneTraceVisible();
  void invalidateChart();
  const TVisualValueB* definition(int id) const;

  ui::ChartWidget* chLoudness_ = nullptr;
  std::array<ui::ChartSeries*, 3> series_{};
  std::array<ui::TLedMatrix32*, 3> bars_{};
  std::array<QLabel*, 3> letters_{};
  std::array<QLabel*, 3> values_{};
  QPushButton* btnResetLoudness_ = nullptr;
  QLabel* label4_ = nullptr;
  QComboBox* cbRange_ = nullptr;
  QLabel* lbLoudDur_ = nullptr;
  double valModY_ = 1.0;
  double scaleStep_ = 0.0;
  QString unitsModY_ = "LKFS";
};

}  // namespace zk::views
