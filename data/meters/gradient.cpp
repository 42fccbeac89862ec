/*
 * Keeps a sorted list of value/colour points with unique values and rebuilds two parallel tables
 * after every change: VMatrix holds the value of each step and CMatrix its colour. In smooth mode
 * there are Steps entries spaced evenly from the first point to the last, and each colour is
 * blended channel by channel between the two points around it. In Striped mode the tables are
 * plain copies of the points. Every mutator ends in Invalidate, so the tables never lag the
 * points, and Value2Color and the painters read those tables.
 */
#include "data/meters/gradient.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/delphi_format.h"

namespace zk {

namespace {

// Clamps to ±1e9 before rounding so the cast to int cannot overflow; lround rounds halves away
// from zero, so 3.5 gives 4 and -3.5 gives -4.
int Nearest(double x) { return static_cast<int>(std::lround(std::clamp(x, -1e9, 1e9))); }

// Strips spaces only, at both ends; an all-space or empty text gives "".
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

// Fills both tables at once, so a new gradient already has 8 white steps.
TGradient::TGradient() { Invalidate(); }

// The values are unique because both adders merge equal values, so an unstable sort cannot reorder
// anything that matters.
void TGradient::Sort() {
  std::sort(points_.begin(), points_.end(),
            [](const TGradientValue& a, const TGradientValue& b) { return a.Value < b.Value; });
}

void TGradient::Clear() {
  points_.clear();
  Invalidate();
}

// The match is exact ==, so 1.0 and 1.0000001 become two points, while -0.0 finds an existing 0.0.
void TGradient::AddPoint(double value, TColor color) {
  if (!std::isfinite(value)) return;
  auto it = std::find_if(points_.begin(), points_.end(), [&](const TGradientValue& p) { return p.Value == value; });
  if (it != points_.end())
    it->Color = color;
  else
    points_.push_back({value, color});
  Sort();
  Invalidate();
}

void TGradient::AddPoint(const TGradientValue* point) {
  if (point) AddPoint(point->Value, point->Color);
}

// The search also sees points pushed earlier in the same call, so values {1, 1} with colours {A,
// B} leave one point at 1 in colour B; sorting and rebuilding happen once, at the end.
void TGradient::AddPoints(std::span<const double> values, std::span<const TColor> colors) {
  if (values.size() != colors.size()) return;
  for (size_t i = 0; i < values.size(); ++i) {
    if (!std::isfinite(values[i])) continue;
    auto it = std::find_if(points_.begin(), points_.end(),
                           [&](const TGradientValue& p) { return p.Value == values[i]; });
    if (it != points_.end())
      it->Color = colors[i];
    else
      points_.push_back({values[i], colors[i]});
  }
  Sort();
  Invalidate();
}

// Adds no point when the value is absent, but the tables are rebuilt anyway.
void TGradient::ReplaceColor(double value, TColor color) {
  for (auto& p : points_)
    if (p.Value == value) p.Color = color;
  Invalidate();
}

const TGradientValue* TGradient::GetValue(int index) const {
  return index >= 0 && index < Count() ? &points_[static_cast<size_t>(index)] : nullptr;
}

// Zero for fewer than two points; since the points are sorted, it is never negative.
double TGradient::Range() const { return points_.size() < 2 ? 0.0 : points_.back().Value - points_.front().Value; }

// With 8 steps and points from 0 to 70 this is 7 / 70 = 0.1 steps per unit of value; striped mode
// uses the point count instead of Steps.
double TGradient::StepPerValue() const {
  const double r = Range();
  if (points_.empty() || r == 0) return 0;
  return (striped_ ? Count() - 1 : steps_ - 1) / r;
}

// steps_ is never below 2, so the smooth branch cannot divide by zero: points 0 to 70 with 8 steps
// give 10 per step, and a zero range gives 0.
double TGradient::ValuePerStep() const {
  if (striped_) return Count() > 1 ? Range() / (Count() - 1) : 0.0;
  return Range() / (steps_ - 1);
}

double TGradient::GetValuePerPixel(int width) const {
  return points_.empty() || width <= 0 ? 0.0 : Range() / width;
}

double TGradient::GetPixelPerValue(int width) const {
  return points_.empty() || Range() == 0 ? 0.0 : width / Range();
}

// Striped: one band per point, so 3 points across 300 pixels give 100 pixels each.
double TGradient::GetPixelPerStep(int width) const {
  if (striped_) return points_.empty() ? 0.0 : static_cast<double>(width) / Count();
  return static_cast<double>(width) / steps_;
}

// Every setter rebuilds the tables, even those that only affect labels or the grid.
#define ZK_GRADIENT_SETTER(Name, type, field) \
  void TGradient::Set##Name(type v) {          \
    field = v;                                 \
    Invalidate();                              \
  }
ZK_GRADIENT_SETTER(Units, const std::string&, units_)
ZK_GRADIENT_SETTER(ValueFormat, const std::string&, valueFormat_)
ZK_GRADIENT_SETTER(ValueModifier, double, valueModifier_)
ZK_GRADIENT_SETTER(UnitsOnValue, int, unitsOnValue_)
ZK_GRADIENT_SETTER(ShowGrid, bool, showGrid_)
ZK_GRADIENT_SETTER(ShowValues, bool, showValues_)
ZK_GRADIENT_SETTER(Striped, bool, striped_)
#undef ZK_GRADIENT_SETTER

void TGradient::SetSteps(int steps) {
  if (steps < 2) return;
  steps_ = steps;
  Invalidate();
}

// With points 0 to 70 and 8 steps, value 34 gives 3.4 and step 3, while value 35 gives 3.5 and
// step 4.
int TGradient::StepOf(double value) const {
  if (points_.empty()) return 0;
  return Nearest((value - points_.front().Value) * StepPerValue());
}

void TGradient::Invalidate() {
  if (striped_) {
    vMatrix_.clear();
    cMatrix_.clear();
    for (const auto& p : points_) {
      vMatrix_.push_back(p.Value);
      cMatrix_.push_back(p.Color);
    }
    return;
  }
  // The smooth tables always have exactly Steps entries, whatever the number of points.
  const size_t n = static_cast<size_t>(steps_);
  vMatrix_.assign(n, 0.0);
  // Without points the bar is white, never left-over colours.
  cMatrix_.assign(n, clWhite);
  if (points_.empty()) return;
  const double first = points_.front().Value, vps = ValuePerStep();
  // Points 0 to 70 with 8 steps give step values 0, 10, 20 … 70.
  for (size_t i = 0; i < n; ++i) vMatrix_[i] = first + static_cast<double>(i) * vps;
  // One point has a zero range, so every step value equals that point and every step takes its
  // colour.
  if (points_.size() == 1) {
    cMatrix_.assign(n, points_.front().Color);
    return;
  }
  const int last = steps_ - 1;
  for (size_t k = 0; k + 1 < points_.size(); ++k) {
    const TGradientValue& a = points_[k];
    const TGradientValue& b = points_[k + 1];
    // Clamping keeps each index inside the table even when rounding lands outside it.
    const int sa = std::clamp(StepOf(a.Value), 0, last), sb = std::clamp(StepOf(b.Value), 0, last);
    // Two points on the same step would divide by zero; with d of 1 the loop writes that single
    // step once.
    const int d = sb - sa == 0 ? 1 : sb - sa;
    for (int s = sa; s <= sb; ++s) {
      TColor c = 0;
      // Blends the three low bytes separately and leaves the top byte zero. For example, from
      // 0x000000 to 0x0000FF over steps 0 to 4, step 1 gets 255 / 4 × 1 = 63.75, truncated to 63.
      for (int shift = 0; shift <= 16; shift += 8) {
        const int ca = static_cast<int>((a.Color >> shift) & 0xFF), cb = static_cast<int>((b.Color >> shift) & 0xFF);
        // trunc rounds toward zero, so a falling channel stays near a: from 255 to 0 over 4 steps,
        // step 1 gets 255 − 63 = 192.
        const int v = ca + static_cast<int>(std::trunc(static_cast<double>(cb - ca) / d * (s - sa)));
        c |= static_cast<TColor>(std::clamp(v, 0, 255)) << shift;
      }
      cMatrix_[static_cast<size_t>(s)] = c;
    }
  }
}

TColor TGradient::Value2Color(double value) const {
  if (points_.empty() || std::isnan(value)) return clWhite;
  if (striped_) {
    // The highest point at or below the value.
    auto it = std::upper_bound(points_.begin(), points_.end(), value,
                               [](double v, const TGradientValue& p) { return v < p.Value; });
    // upper_bound finds the first point above the value, and the one before it is the answer; a
    // value below all points takes the first colour.
    return it == points_.begin() ? points_.front().Color : std::prev(it)->Color;
  }
  const auto& v = vMatrix_;
  const size_t j = static_cast<size_t>(std::lower_bound(v.begin(), v.end(), value) - v.begin());
  if (j == 0) return cMatrix_.front();
  if (j == v.size()) return cMatrix_.back();
  // With steps 0, 10 … 70, value 15 lies 5 from both 10 and 20 and takes step 20, the higher one.
  // Values below 0 or above 70 take the end colours.
  return v[j] - value <= value - v[j - 1] ? cMatrix_[j] : cMatrix_[j - 1];
}

// The tables are rebuilt with this gradient's own Striped setting, which Assign does not copy.
void TGradient::Assign(const TGradient& source) {
  points_ = source.points_;
  units_ = source.units_;
  valueFormat_ = source.valueFormat_;
  valueModifier_ = source.valueModifier_;
  steps_ = source.steps_;
  Invalidate();
}

std::string TrimFractionZeros(std::string text) {
  const size_t dot = text.find('.');
  if (dot == std::string::npos) return text;
  // Only a plain fraction is trimmed: "1.00E+000" keeps its zeros.
  if (text.find_first_not_of("0123456789", dot + 1) != std::string::npos) return text;
  while (text.size() > dot + 1 && text.back() == '0') text.pop_back();
  // Drops the dot once the whole fraction was zeros, so "-3.000" becomes "-3".
  if (text.size() == dot + 1) text.pop_back();
  return text;
}

// If the format gives "50.00" for Value 0.5 with modifier 100, trimming yields "50", and units "%"
// on that point then give "50 %".
std::string TGradient::LabelText(int index, bool trimZeros) const {
  const TGradientValue* p = GetValue(index);
  if (!p) return {};
  const double v = p->Value * valueModifier_;
  std::string s;
  try {
    s = DelphiFormat(valueFormat_, {v});
  } catch (const std::invalid_argument&) {
    s = DelphiFormat("%g", {v});  // a broken format still shows the value
  }
  if (trimZeros) s = TrimFractionZeros(s);
  // Trim removes the added space when units_ is empty.
  if (index == unitsOnValue_) s = Trim(s + " " + units_);
  return s;
}

}  // namespace zk
