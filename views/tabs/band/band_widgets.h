#pragma once
// What the band tabs build alike: named buttons and boxes, the colour
// buttons that show their colour as a swatch, and the zoom panel whose
// controls the chart's zoom interaction finds by their tags.
#include <QString>
#include <cstdint>
#include <functional>

#include "core/colors.h"
#include "views/tabs/band/band_rules.h"
#include "views/tabs/common/chart_panels.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QPushButton;
class QSplitter;
class QWidget;

namespace zk {
class TCustomPeakFinder;
namespace ui {
class ChartWidget;
class CursorTool;
class TCategoryPanel;
class TCategoryPanelGroup;
class TColorButton;
}
}  // namespace zk

namespace zk::views {

QPushButton* MakeBandButton(QWidget* parent, const char* name, const QString& text, int tag = 0);
QCheckBox* MakeBandCheck(QWidget* parent, const char* name, const QString& text, bool checked);

// The tint of the even rows of the band lists.
inline constexpr TColor kEvenRowColor = 0xDDFFFF;

// A colour button shows its colour as a 2 x 2 grid of 13 px cells and keeps it.
void PaintSwatch(QAbstractButton* button, TColor color);
TColor SwatchColor(const QAbstractButton* button);

// "Auto Fit", the zoom mode ("Predefined", "Extremes"), "Zoom In", "Center",
// "Zoom Out" and the X and Y span buttons, laid out in content in the band
// tabs' narrow column.
TZoomPanel BuildBandZoomPanel(QWidget* content);

// "MKR" and "REF", both checked, each with its colour button ("sbMKR" red,
// "sbREF" blue), laid out in content; the boxes are named by the tab.
struct TMarkersPanel {
  QCheckBox* mkr = nullptr;
  QCheckBox* ref = nullptr;
  QPushButton* mkrColor = nullptr;
  QPushButton* refColor = nullptr;
};
TMarkersPanel BuildMarkersPanel(QWidget* content, const char* mkrName, const char* refName);

// "PI / CALL" and "PS" (checked) and "Level", the lines a station's balloon
// shows, one under the other in content; the boxes are named by the tab
// (names: PI, PS, level).
struct TBalloonsPanel {
  QCheckBox* pi = nullptr;
  QCheckBox* ps = nullptr;
  QCheckBox* level = nullptr;
};
TBalloonsPanel BuildBalloonsPanel(QWidget* content, const char* const (&names)[3]);
// The lines checked now.
TBalloonLines BalloonLinesShown(const TBalloonsPanel& panel);

// The side panels of a band tab as the user sees them: the button that
// shows and hides them ("btnHideOpts"), and in their group ("cpg1")
// "Markers" first, the tab's own panels, then "Balloons" and the zoom
// panel. The panels' order gives their bits in the stored sections word.
struct TBandSideNames {
  const char* mkr;  // the "MKR" and "REF" boxes
  const char* ref;
  const char* balloons[3];  // "PI / CALL", "PS", "Level"
  const char* zoomTitle;    // the zoom panel's caption
};
struct TBandSidePanels {
  ui::TColorButton* toggle = nullptr;
  ui::TCategoryPanelGroup* group = nullptr;
  ui::TCategoryPanel *markersPanel = nullptr, *balloonsPanel = nullptr, *zoomPanel = nullptr;
  TMarkersPanel markers;
  TBalloonsPanel balloons;
  TZoomPanel zoom;
};
// The settings' fields of a tab's side panels: the balloon lines, the MKR
// and REF lines with their colours, "Auto Fit" and the zoom mode.
struct TBandSideFields {
  bool &pi, &ps, &level;
  bool& mkr;
  TColor& mkrColor;
  bool& ref;
  TColor& refColor;
  bool& autoFit;
  int32_t& zoomMode;
};
// Reads the side panels into the fields.
void CollectBandSide(const TBandSidePanels& side, const TBandSideFields& fields);
// Shows the fields in the side panels ("Auto Fit" without telling of it; a
// zoom mode beyond the list leaves the mode as it is).
void ShowBandSide(const TBandSidePanels& side, const TBandSideFields& fields);

// The MKR and REF lines shown as their boxes say, in their buttons' colours.
void ApplyBandLines(const TMarkersPanel& markers, ui::CursorTool& mkr, ui::CursorTool& ref);

// A tab's own panel added to the group: its grid, in its content with the
// panels' margins.
QGridLayout* AddBandPanel(ui::TCategoryPanelGroup& group, const char* name, const QString& title,
                          ui::TCategoryPanel*& panel);
// between adds the tab's own panels to the group.
TBandSidePanels BuildBandSidePanels(QWidget* parent, const TBandSideNames& names,
                                    const std::function<void(ui::TCategoryPanelGroup&)>& between);

// What a band chart must hold as its last drawing shows it
// (TBandChartRoom): its layout, its fonts and the labels it drew over its
// plot other than the station balloons of pf (none: no balloons); most as
// given.
TBandChartRoom MeasureBandChartRoom(ui::ChartWidget& chart, const TCustomPeakFinder* pf, int most);
// Keeps the splitter's first pane, which holds the chart, from being
// dragged lower than the chart needs (BandChartMinimumHeight), measured
// after each drawing of the chart and applied once the drawing is over; as
// far as the room above the traces goes, the second pane (the band info
// list) keeps its own least room. finder gives the peak finder whose
// balloons the chart draws.
void KeepBandChartRoom(ui::ChartWidget& chart, QSplitter& splitter,
                       std::function<const TCustomPeakFinder*()> finder);

}  // namespace zk::views
