#pragma once
// The distribution of the total MPX deviation since the last reset: the
// cumulative curve or a histogram, with a marker that reads the curve. The
// distribution belongs to the MPX tab, which hands it over after every
// statistics batch; the window only draws it.
#include <QString>

#include "ui/frames/mini_window.h"
#include "ui/frames/view_roles.h"

class QComboBox;
class QLabel;
class QPainter;

namespace zk::ui {
class ChartWidget;
class ChartSeries;
class CursorTool;
}  // namespace zk::ui

namespace zk::views {

class TsmdimMPXCumul : public ui::TMiniWindow, public ui::IMPXDeviationView {
  Q_OBJECT
 public:
  static constexpr int kSeriesTag = 3;

  explicit TsmdimMPXCumul(QWidget* surface = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr,
                          Clock& clock = systemClock());
  void Init() override;

  void UpdateSignal(const TDeviation& deviation, bool instant) override;
  void Clear() override;

  ui::ChartWidget* Chart() const { return chMPX_; }
  ui::ChartSeries* Series() const { return srMPX_; }
  ui::CursorTool* Marker() const { return tlMPX_; }
  double ValueModX() const { return valModX_; }
  QString UnitsModX() const { return unitsModX_; }
  // The read-out of the last paint (empty: the marker read nothing).
  QString Readout() const { return readout_; }

 protected:
  void ClearDisplay() override { Clear(); }
  void ConfigChanged() override;
  void CollectVisuals(TVisualConfigData& vis) override;
  void PopulateVisuals(const TVisualConfigData& vis) override;

 private:
  void invalidateChart();
  void afterDraw(QPainter& p);
  // The axes' titles boxed in corners of the plot clear of the trace.
  void drawTitleBoxes();

  ui::ChartWidget* chMPX_ = nullptr;
  ui::ChartSeries* srMPX_ = nullptr;
  ui::CursorTool* tlMPX_ = nullptr;
  QComboBox* cbMPXDrawType_ = nullptr;
  QLabel* lbTime_ = nullptr;
  double valModX_ = 1.0;
  QString unitsModX_ = "kHz";
  QString readout_;
};

}  // namespace zk::views
