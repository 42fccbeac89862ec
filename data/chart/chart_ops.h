#pragma once
// Axis range and series routines on the chart facade: the fitting, centring
// and interpolation every chart view shares.
#include <cstddef>
#include <vector>

#include "data/chart/chart.h"
#include "data/signal/history.h"

namespace zk::chart {

// Left axis [minY - d, maxY + d] with d = (maxY - minY) * marginY (ends put
// in order when the data range is reversed); bottom axis likewise with x.
void ZoomChart(IChart& chart, double minX, double maxX, double minY, double maxY, double marginX,
               double marginY);

// Keeps the current span of each axis and centres it on the data range:
// [lo - pad, hi + pad] with pad = (span - (hi - lo)) / 2. Left axis first.
void CenterChart(IChart& chart, double minX, double maxX, double minY, double maxY);

// Fits the axes to a data rectangle: the Y range (times modifierY) widened by
// iy of its height at both ends, the X range (times modifierX) by ix of its
// width. An axis whose new range would be empty, reversed or undefined (NaN)
// keeps its range.
void AutoZoom(IChart& chart, const TMinMaxRect& mm, double ix, double iy, double modifierX = 1.0,
              double modifierY = 1.0);

// Widens mm to hold the point; a field still NaN takes the point's value.
void UpdateMinMax(TMinMaxRect& mm, double x, double y);

// Linear interpolation over the stored points first..last of a series: the
// Y at value x (byY false, null points skipped below the crossing) or the X
// at value y (byY true). NaN below two points or for a negative index; both
// indices are clamped to the last point. Outside the data the end segment is
// extended; equal neighbours give 0.
double InterpolateSeries(const ISeries& series, int first, int last, double value, bool byY);

// A reading of a series at x (a marker's level): the interpolated Y where
// x lies between the first and the last stored point that holds a value;
// NaN outside them or with fewer than two such points. Beyond its points a
// series has no data, and extending its end segment there would make up a
// level (a marker left at -25 kHz over a spectrum of 0 to 70 kHz).
double LevelInside(const ISeries& series, double x);

// The precision at which the labels of neighbouring ticks, each written as
// printf writes a double with that conversion ('g', 'e' or 'f') and
// precision, never read the same: precision itself where they already
// differ, else the least larger one (at most 17). The ticks of an axis over
// a nearly flat signal lie closer together than the usual six digits tell
// apart, and an axis that reads "5.56813" at every tick says nothing.
int DistinctTickPrecision(const std::vector<double>& ticks, char format, int precision);

// The label step of a time axis (values in days) near a step chosen for the
// axis as for plain numbers: the nearest step a clock reads evenly (1, 2, 5,
// 10, 15 or 30 seconds or minutes; 1, 2, 3, 6 or 12 hours; a day). A decimal
// part of a day (0.0001 d = 8.64 s) would label 04:30:34, 04:30:43, 04:30:51.
// Below a second and above a day the step stays as it was.
double TimeTickStep(double stepDays);

// A tick label along its axis: where its tick lies (pixels along the axis)
// and how far the label reaches along it, centred on its tick (its lines'
// height on a vertical axis, its width on a horizontal one).
struct TickLabelSpan {
  double at = 0, extent = 0;
};

// Whether any two neighbouring labels come nearer each other than gap
// pixels (or lie over each other): numbers that touch read as one ("110100"
// down a level axis, "90 MHz95 MHz" along a frequency axis).
bool TickLabelsCrowded(std::vector<TickLabelSpan> labels, double gap);

// The n-th coarser step of a fixed label step: the step times 1, 2, 5, 10,
// 20, 50, ... for n = 0, 1, 2, ..., so the labels keep to multiples of the
// step they were given (10 dB becomes 20, then 50).
double CoarserTickStep(double step, int n);

}  // namespace zk::chart
