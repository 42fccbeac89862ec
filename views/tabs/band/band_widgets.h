#pragma once
// What the band tabs build alike: named buttons and boxes, the colour
// buttons that show their colour as a swatch, and the zoom panel whose
// controls the chart's zoom interaction finds by their tags.
#include <QString>
#include <functional>

#include "core/colors.h"
#include "views/tabs/band/band_rules.h"
#include "views/tabs/common/chart_panels.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QPushButton;
class QSplitter;
class QWidget;

namespace zk {
class TCustomPeakFinder;
namespace ui {
class ChartWidget;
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
