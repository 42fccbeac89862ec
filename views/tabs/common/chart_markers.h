#pragma once
// The two measuring markers of the spectrum and oscilloscope charts: where
// they go when brought into view, the texts of their balloons and of the
// chart's info line, and the drawing of both over a chart. Marker 1 is the
// upper of the pair (55 % of the spans), marker 2 the lower (45 %).
#include <QColor>
#include <QString>
#include <QStringList>
#include <string>

namespace zk::ui {
class ChartWidget;
class ChartSeries;
class CursorTool;
}  // namespace zk::ui

namespace zk::views {

inline constexpr double kMarker1Share = 0.55;
inline constexpr double kMarker2Share = 0.45;

// The point share of the way from min to max.
constexpr double MarkerAt(double min, double max, double share) { return min + share * (max - min); }

// Both balloons turn away from each other: marker 1's balloon goes left when
// marker 2 lies at or right of it and both are shown.
constexpr bool MarkerBalloonsLeft(double x1, double x2, bool bothShown) { return bothShown && x2 >= x1; }

// A marker's balloon: a leader of this many pixels up (or down) and
// sideways from its point, then its framed box.
inline constexpr int kMarkerBalloonLeader = 30;

// Whether a marker's balloon goes up from its point (pixel row pointY) to a
// box boxHeight high (its frame included): up, unless the box would then
// rise above the plot's top, where it covers the info line and is cut off;
// then it hangs below the point, where that keeps it inside the plot. A
// plot too low for either keeps it up.
constexpr bool MarkerBalloonUp(int pointY, int boxHeight, int plotTop, int plotBottom) {
  const int reach = kMarkerBalloonLeader + boxHeight;
  return pointY - reach >= plotTop || pointY + reach > plotBottom;
}

// An axis value as the patterns "#0.###" and "#0.#" write it: up to that
// many decimals, no trailing zeros, never "-0".
std::string FormatAxisNumber(double value, int decimals);

// "X:%.3f kHz, Y:%.3f dB"; without units "X:%.3f, Y:%.3f".
std::string MarkerBalloonText(double x, const std::string& unitsX, double y, const std::string& unitsY);
// "Marker1: X=%.3f kHz, Y=%.3f dB" (marker is 1 or 2); without units no unit texts.
std::string MarkerInfoText(int marker, double x, const std::string& unitsX, double y,
                           const std::string& unitsY);
// "Delta X:%.3f kHz, Delta Y:%.3f dB" of the distances between the markers.
std::string MarkerDeltaText(double x1, double y1, double x2, double y2, const std::string& unitsX,
                            const std::string& unitsY);

// One marker as the chart shows it: the cursor, the series its value is read
// from (null: none) and whether it is shown.
struct TChartMarker {
  ui::CursorTool* tool = nullptr;
  ui::ChartSeries* series = nullptr;
  bool shown = false;
};

struct TMarkerLook {
  std::string unitsX, unitsY;
  QColor border, text, fill;  // the balloons' colours
};

// Inside the chart's drawing hook: the "MKR 1" label at the top edge and
// "MKR 2" at the bottom edge, a balloon at each marker's value on its series
// (turned to the other side, or below its point, when it would leave the
// plot),
// then the info line (each marker's values and their delta) in the left axis
// line's colour. Sets the chart's top margin: 25 px with a balloon drawn,
// else 10 px; and keeps the plot (with the labels at its top edge) below
// the info rows, measured in the font they are written in. Returns the
// info texts drawn.
QStringList DrawChartMarkers(ui::ChartWidget& chart, const TChartMarker& m1, const TChartMarker& m2,
                             const TMarkerLook& look);

// Moves both markers to 55 % and 45 % of the chart's current spans.
void MarkersIntoView(ui::ChartWidget& chart, ui::CursorTool& tool1, ui::CursorTool& tool2);

}  // namespace zk::views
