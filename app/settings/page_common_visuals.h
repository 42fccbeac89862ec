#pragma once
// The "Common Visuals" page: the colours and widths of every chart, the
// balloon colours and the display colours, shown on a sample chart and two
// display previews.
#include <array>
#include <memory>

#include "app/settings/settings_page.h"

namespace zk::ui {
class ChartSeries;
class ChartWidget;
class CursorTool;
class TDisplayArea;
class TMultiDisplay;
}  // namespace zk::ui

namespace zk::app {

class TPageCommonVisuals : public TSettingsPage {
 public:
  TPageCommonVisuals(QTabWidget* pc, TSettingsPages& pages, TSettingsServices& services);
  ~TPageCommonVisuals() override;
  void Show() override;
  // The previews: the active one enabled in stereo, the inactive one
  // disabled. Without a skin they stay blank; the rest of the page works on.
  void CreatePreviews();

  ui::TMultiDisplay& ActiveDisplay() { return *MDISP; }
  ui::TMultiDisplay& InactiveDisplay() { return *MDISPdis; }
  ui::ChartWidget& SampleChart() { return *chCommonGraph; }
  ui::CursorTool& SampleCursor() { return *tlCommVis; }

 private:
  void GraphEdit(int colourIndex);
  void ShowSampleChart();
  // The two cursor labels, drawn after every paint of the sample chart.
  void chCommonGraphAfterDraw();

  bool GraphPop = false;
  std::unique_ptr<ui::TMultiDisplay> MDISP, MDISPdis;
  std::array<QToolButton*, kCommonColourCount> colourButtons{};
  QSpinBox *edLineWidth, *edCursorWidth;
  ui::TDisplayArea *imgDisplay, *imgDisplayDis;
  ui::ChartWidget* chCommonGraph;
  ui::ChartSeries *srCommVisA, *srCommVisB;
  ui::CursorTool* tlCommVis;
};

}  // namespace zk::app
