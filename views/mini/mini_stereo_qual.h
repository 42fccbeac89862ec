#pragma once
// The compact stereo quality view: the stereo quality tab hands it every
// block of left/right points with the tab's hull, and it draws them with the
// tab's routines into its own chart and pixel bins. Its reset also resets
// the tab; its mode and hull setting are shared with the tab.
#include <QString>

#include "data/chart/scatter.h"
#include "ui/frames/mini_window.h"
#include "ui/frames/view_roles.h"
#include "views/tabs/stereo/stereo_rules.h"

class QCheckBox;
class QComboBox;
class QPainter;
class QPushButton;

namespace zk {
class TDebugSignals;
namespace ui {
class ChartWidget;
class ChartSeries;
}  // namespace ui
}  // namespace zk

namespace zk::views {

class TsmdimStereoQual : public ui::TMiniWindow, public ui::IStereoQualityView, public ui::IDebugSignals {
  Q_OBJECT
 public:
  explicit TsmdimStereoQual(QWidget* surface = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr,
                            Clock& clock = systemClock());
  void Init() override;
  void CleanUp() override;

  void UpdateSignal(const chart::TPolygon& points, const chart::THullPoints& hull, bool hullComputed,
                    bool instant) override;
  void SetStereoQualitySource(ui::IStereoQualitySource* tab) override { tab_ = tab; }
  void SetDebugSignals(TDebugSignals* registry) override;

  // The window's own scatter: every bin free, both series empty.
  void ClearScatter();
  // 0, the scatter bins, 0, 0, 0.
  TStereoStat GetStat() const;

  ui::ChartWidget* Chart() const { return chStereo_; }
  ui::ChartSeries& SourceMarks() const { return *srSource_; }
  ui::ChartSeries& SourceLine() const { return *srSourceLine_; }
  ui::ChartSeries& HullSeries() const { return *srHull_; }
  int DrawCount() const { return draws_; }

 protected:
  void ClearDisplay() override { ClearScatter(); }
  void ConfigChanged() override;
  void CollectVisuals(TVisualConfigData& vis) override;
  void PopulateVisuals(const TVisualConfigData& vis) override;

 private:
  void afterDraw(QPainter& p);

  ui::IStereoQualitySource* tab_ = nullptr;
  TDebugSignals* debug_ = nullptr;
  int debugId_ = 0;
  ui::ChartWidget* chStereo_ = nullptr;
  ui::ChartSeries *srSource_ = nullptr, *srSourceLine_ = nullptr, *srHull_ = nullptr;
  QComboBox* cbShowMode_ = nullptr;
  QCheckBox* cbHull_ = nullptr;
  QPushButton* btnReset_ = nullptr;
  chart::TScatterBins bins_;
  bool laidOut_ = false;
  int draws_ = 0;
};

}  // namespace zk::views
