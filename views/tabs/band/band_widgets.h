#pragma once
// What the band tabs build alike: named buttons and boxes, the colour
// buttons that show their colour as a swatch, and the zoom panel whose
// controls the chart's zoom interaction finds by their tags.
#include <QString>

#include "core/colors.h"
#include "views/tabs/common/chart_panels.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QPushButton;
class QWidget;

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

}  // namespace zk::views
