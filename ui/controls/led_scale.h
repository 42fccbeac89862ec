#pragma once
// Where the scale of an LED bar meter puts its ticks and labels. A pure
// function of the meter's geometry, its marks and the text extents (given by
// the caller, so that it is tested without fonts); the meter paints the result.
#include <functional>
#include <string>
#include <vector>

#include "ui/controls/pixel_round.h"

namespace zk::ui {

struct TLedScaleGeometry {
  bool Vertical = true;
  int Width = 0, Height = 0;
  int NumCells = 1;
  double CellW = 0, CellH = 0;  // FCW, FCH of the paint
  int Gutter = 0;
  int ScaleLineSize = 0;
  bool ShowMiddle = true;
  bool ShowMiddleUnits = false;
};

// The room between the end of a vertical scale's tick and its label.
inline constexpr int kTickTextGap = 5;
// The least room between a vertical scale's cells and its labels, where
// the meter is too narrow for the ticks.
inline constexpr int kCellTextMinGap = 2;
// The room a scale's labels leave at the meter's right edge.
inline constexpr int kScaleEdgeClear = 1;

struct TLedScaleText {
  std::string Plain;  // the value alone
  std::string Unit;   // the value with its units
};

struct TLedScaleItem {
  bool HasTick = false;
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  // tick line
  std::string Text;
  int TextX = 0, TextY = 0;  // top-left of the text
};

struct TLedScaleInput {
  TLedScaleGeometry Geo;
  double Min = 0, Max = 0;
  // Intermediate mark values in the order they were added: the scale's
  // marks where it has no step.
  std::vector<double> Marks;
  // The step the marks count up from Min by; 0 where they were set one by
  // one. A scale with a step labels the step's own marks, evenly from Min,
  // leaving out only those whose labels would touch an end label; where
  // labels between the ends would touch each other, it labels a coarser
  // step instead.
  double Step = 0;
  // The cell of a value (may lie outside 0..NumCells-1).
  std::function<int(double)> CellOf;
  std::function<TLedScaleText(double)> Label;
  // Width and height of a text.
  std::function<std::pair<int, int>(const std::string&)> Extent;
};

// The height a horizontal bar needs to show its scale's texts whole below
// its cells: the cells, the tick, the gap and a line of text.
constexpr int HorizontalScaleHeight(int cellHeight, int scaleLineSize, int textHeight) {
  return cellHeight + (scaleLineSize > 0 ? scaleLineSize : 0) + 5 + textHeight;
}

// The width a vertical bar needs to show a label of its scale whole beside
// its cells, ticks and all: the cells, the room before the tick, the tick,
// the gap after it, the text and the room at the edge.
constexpr int VerticalScaleWidth(int cellWidth, int scaleLineSize, int textWidth) {
  return cellWidth + 3 + (scaleLineSize > 0 ? scaleLineSize : 0) + kTickTextGap + textWidth + kScaleEdgeClear;
}

// The ticks and labels in drawing order. Intermediate labels that would
// overlap the end labels (where they are drawn) or an earlier label are
// left out with their ticks; a scale too short for both end labels shows
// the maximum alone.
// On a scale with a step, a label beside an end label that it would touch
// goes alone: the numbers between still read the step the user chose. Only
// where the step's labels between the ends would touch each other does it
// become coarser (2, 3, 4, 5, 6, 8, 10, 20 ... times), to the finest step
// whose labels stand apart, so no number is missing between two others (a
// gap reads as a scale that jumps). A step that would show one number alone
// between the ends says no step: a coarser one that shows two is taken
// where there is one.
// A vertical scale's labels stand whole on the meter, a pixel short of its
// right edge: where the widest would run past, they all move left together,
// taking the room from the ticks (which shorten and at last go; the gap
// after them stays, or they read as minus signs), then from the room between
// the cells and the ticks, but never onto the cells; an intermediate label
// that still does not fit is left out.
// labelledStep, where given, receives the step whose marks were labelled:
// the input's own step, a coarser one, or 0 for a scale without a step.
std::vector<TLedScaleItem> LayoutLedScale(const TLedScaleInput& in, double* labelledStep = nullptr);

}  // namespace zk::ui
