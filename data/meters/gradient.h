#pragma once
// Value-to-colour scale of the drive-test map, its settings preview and the
// KMZ export: sorted value/colour points, from which either a smooth
// gradient of Steps colours (linear in RGB between neighbouring points) or,
// when Striped, one flat band per point is derived. Painting lives with the
// widgets (ui/controls/gradient_paint.h); this half has no Qt so that
// headless exports can colour their values.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/colors.h"

namespace zk {

struct TGradientValue {
  double Value = 0;
  TColor Color = 0;
};

class TGradient {
 public:
  TGradient();

  // Drops every point.
  void Clear();
  // A point with exactly that value gets the colour; otherwise one is added.
  // NaN and infinite values are ignored.
  void AddPoint(double value, TColor color);
  void AddPoint(const TGradientValue* point);
  // Nothing when the lengths differ; else every finite pair as AddPoint.
  void AddPoints(std::span<const double> values, std::span<const TColor> colors);
  void ReplaceColor(double value, TColor color);
  // Nothing outside 0..Count-1.
  const TGradientValue* GetValue(int index) const;

  int Count() const { return static_cast<int>(points_.size()); }
  double Range() const;
  double StepPerValue() const;
  double ValuePerStep() const;
  double GetValuePerPixel(int width) const;
  double GetPixelPerValue(int width) const;
  double GetPixelPerStep(int width) const;

  const std::string& Units() const { return units_; }
  void SetUnits(const std::string& u);
  const std::string& ValueFormat() const { return valueFormat_; }
  void SetValueFormat(const std::string& f);
  double ValueModifier() const { return valueModifier_; }
  void SetValueModifier(double m);
  int UnitsOnValue() const { return unitsOnValue_; }
  void SetUnitsOnValue(int i);
  bool ShowGrid() const { return showGrid_; }
  void SetShowGrid(bool on);
  bool ShowValues() const { return showValues_; }
  void SetShowValues(bool on);
  bool Striped() const { return striped_; }
  void SetStriped(bool on);
  int Steps() const { return steps_; }
  // Values below 2 are ignored.
  void SetSteps(int steps);
  intptr_t Tag = 0;

  // Rebuilds the step tables from the points.
  void Invalidate();
  // clWhite without points and for NaN. Striped: the colour of the highest
  // point at or below the value (the first below all). Smooth: the colour of
  // the nearest step, the higher one on a tie.
  TColor Value2Color(double value) const;
  // Copies Units, ValueFormat, ValueModifier, Steps and the points.
  void Assign(const TGradient& source);

  // Value of each step (smooth) or point (striped), and the colours drawn.
  const std::vector<double>& VMatrix() const { return vMatrix_; }
  const std::vector<TColor>& CMatrix() const { return cMatrix_; }
  // The step of a value (nearest((value - first) x StepPerValue)).
  int StepOf(double value) const;
  // Label of point i: ValueFormat of Value x ValueModifier, with the units
  // after the point UnitsOnValue; `trimZeros` drops trailing fraction zeros.
  std::string LabelText(int index, bool trimZeros) const;

 private:
  void Sort();

  std::vector<TGradientValue> points_;
  std::string units_;
  std::string valueFormat_ = "%.2f";
  double valueModifier_ = 1.0;
  int steps_ = 8;
  int unitsOnValue_ = 0;
  bool showGrid_ = false, showValues_ = false, striped_ = false;
  std::vector<double> vMatrix_;
  std::vector<TColor> cMatrix_;
};

// "12.50" -> "12.5", "12.00" -> "12"; a text without '.' stays as it is.
std::string TrimFractionZeros(std::string text);

}  // namespace zk
