#pragma once
// The side-panel sections that the spectrum and oscilloscope tabs share:
// the zoom controls bound by tag to the chart's zoom interaction, and the
// two measuring markers with their value and step edits.
#include <QString>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QWidget;

namespace zk::ui {
class ChartWidget;
class CursorTool;
}  // namespace zk::ui

namespace zk::views {

struct TZoomPanel {
  QCheckBox* autoFit = nullptr;
  QComboBox* mode = nullptr;  // "Predefined", "Extremes"
};
// "Auto Fit", the zoom mode, "Zoom In", "Center", "Zoom Out" and the X and Y
// span buttons, each under its tag, laid out in content.
TZoomPanel BuildZoomPanel(QWidget* content, const char* autoFitName, const char* modeName);

struct TMarkerPanelSpec {
  int decimals = 3;
  double step = 0.001;  // of the value edits and the step edit
  double min1 = -1e6, max1 = 1e6, min2 = -1e6, max2 = 1e6;
  double stepMin = 0.001, stepMax = 100, stepDefault = 0.001;
  QString stepSuffix;  // " kHz", " ms"
  const char* box1 = "";
  const char* box2 = "";
  bool snap = false;  // "Snap to" combos "Ch 1"/"Ch 2" per marker
  const char* snap1 = "";
  const char* snap2 = "";
};

struct TMarkerPanel {
  QCheckBox *box1 = nullptr, *box2 = nullptr;
  QComboBox *snap1 = nullptr, *snap2 = nullptr;
  QDoubleSpinBox *val1 = nullptr, *val2 = nullptr, *step = nullptr;
  QPushButton *minus1 = nullptr, *plus1 = nullptr, *set1 = nullptr;
  QPushButton *minus2 = nullptr, *plus2 = nullptr, *set2 = nullptr;
  QPushButton* intoView = nullptr;
};
// The marker boxes "1" and "2" (checked), per marker its value edit with
// "-", "+" and "Set", the "Manual Step" edit and "Into View".
TMarkerPanel BuildMarkerPanel(QWidget* content, const TMarkerPanelSpec& spec);
// "-" and "+" move a marker by the step, "Set" puts it at its value; then
// the chart repaints.
void ConnectMarkerButtons(const TMarkerPanel& panel, ui::ChartWidget& chart, ui::CursorTool& tool1,
                          ui::CursorTool& tool2);

}  // namespace zk::views
