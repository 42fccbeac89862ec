#pragma once
// The base of the tabs that draw DSP sample buffers on one chart with two
// measuring markers (the spectrum and the oscilloscope): the chart with its
// zoom interaction and markers, the side panel with its marker, zoom and
// print sections, the redraw timing, the connection's sample messages and
// the printed page.
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "data/signal/signal.h"
#include "ui/chart/chart_widget.h"
#include "ui/frames/sub_form.h"
#include "ui/frames/view_roles.h"
#include "views/tabs/common/chart_markers.h"
#include "views/tabs/common/chart_panels.h"

class QPushButton;

namespace zk::ui {
class ChartWidget;
class CursorTool;
class TCommInter;
class TCategoryPanelGroup;
class TCategoryPanel;
class TColorButton;
class TImageLists;
class ImageList;
}  // namespace zk::ui

namespace zk {
struct TConfigData;
}

namespace zk::views {

class TSidePanelSwitch;

class TMarkerChartTab : public ui::TZK2SubForm, public ui::IConnListener, public ui::IImageListView {
  Q_OBJECT
 public:
  static constexpr int kChartTag = 5;

  struct Layout {
    const char* name;     // the tab's object name
    const char* caption;  // its window title
    const char* chart;    // the chart's object name
    const char* tool1;
    const char* tool2;
    // The side panel's sections (object name, caption), top to bottom;
    // "cpMarkers", "cpZoom" and "cpPrint" are filled here.
    std::vector<std::pair<const char*, const char*>> panels;
    TMarkerPanelSpec markers;
    const char* autoFit;
    const char* zoomMode;
  };

  // The clock times the redraws; it must outlive the tab.
  TMarkerChartTab(QWidget* parent, ui::ICustomZK2MainForm* mainForm, Clock& clock, const Layout& layout);
  ~TMarkerChartTab() override;

  void SetListenerHandle(ListenerHandle h) override { handle_ = h; }
  void SetImageLists(ui::TImageLists* lists) override;
  // The frame's answer, and more than the redraw period since the last redraw.
  bool GetMayUpdateVisuals() override;

  // Both markers to 55 % and 45 % of the current spans.
  void MarkersIntoView();
  void ShowControls(bool visible);

  ui::ChartWidget* Chart() const { return chart_; }
  ui::CursorTool* Marker(int i) const { return i == 1 ? tool1_ : tool2_; }
  // The info texts of the last drawing.
  const QStringList& InfoTexts() const { return info_; }

 protected:
  // Wires the controls; call from the view's Init.
  void InitChartTab();
  // A sample message of the connection (custom sub-id 1) while there is a
  // connection; the record is released by its event.
  virtual void OnDSPMessage(const TConnAMessage* msg) = 0;
  bool event(QEvent* e) override;
  ui::TCategoryPanel* Panel(const char* name) const;
  // Background, axes, grid, tools and line widths from the settings; the
  // markers stay dashed.
  void StyleFromSettings(const TConfigData& cfg);
  // The balloon colours of the settings, with the axis units.
  TMarkerLook BalloonLook(const std::string& unitsX, const std::string& unitsY) const;
  // The drawing of the markers and the info line on chart (the tab's own or
  // a printed copy of it, whose markers m1 and m2 are), taken by the chart's
  // drawing hook; the chart draws the logo itself. InfoTexts follow the
  // drawings of the tab's own chart.
  ui::ChartWidget::Drawing MarkersDrawing(ui::ChartWidget& chart, const TChartMarker& m1,
                                          const TChartMarker& m2, const TMarkerLook& look);
  // After a drawing: the markers' Y to 55 % and 45 % of the level span, and
  // on the first drawing their X by the signal's bounds.
  void PlaceMarkers(const TCustomSignal& sig, TMinMaxMode mode);
  TMinMaxMode ZoomMode() const;
  // The printed page: the title, the information line with the view's
  // caption and value cells added to its last row, and the chart.
  void AddPrintPage(const QString& title, TPPCTable* infoLine,
                    std::initializer_list<std::pair<QString, QString>> cells);
  ui::ImageList* ButtonPictures() const;

  Clock& clock_;
  ListenerHandle handle_ = 0;
  ui::ChartWidget* chart_ = nullptr;
  ui::CursorTool *tool1_ = nullptr, *tool2_ = nullptr;
  ui::TCommInter* commInt_ = nullptr;
  ui::TColorButton* btnHideOpts_ = nullptr;
  TSidePanelSwitch* sidePanel_ = nullptr;
  ui::TCategoryPanelGroup* cpg1_ = nullptr;
  TMarkerPanel markers_;
  TZoomPanel zoom_;
  QPushButton* btnPrint_ = nullptr;
  QStringList info_;
  bool needMarkersIntoView_ = false;  // at the next drawing
  bool firstEntry_ = true;            // the markers' X not placed yet

 private:
  std::vector<ui::TCategoryPanel*> panels_;
  bool everDrawn_ = false;
  int64_t lastVisUpdate_ = 0;
};

}  // namespace zk::views
