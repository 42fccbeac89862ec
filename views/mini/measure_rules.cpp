#include "views/mini/measure_rules.h"

#include <algorithm>
#include <cmath>

#include "core/delphi_format.h"
#include "core/text_format.h"
#include "data/signal/deviation.h"
#include "core/datetime.h"

namespace zk::views {

namespace {

// Round (halves to even), then integer division by ten toward zero.
double tensTowardZero(double v) {
  const auto r = static_cast<int64_t>(std::nearbyint(v));
  return static_cast<double>(r / 10 * 10);
}
}  // namespace

double MonitorGain(bool calibrationValid, double calibrationFactor, bool percent) {
  double f = calibrationValid ? calibrationFactor * 75.0 : 1.0;
  if (percent) f *= kPercentPerKHz;
  return f;
}

int MonitorFrames(int32_t dataSize, int32_t channels, int chartWidth) {
  if (dataSize <= 0 || channels <= 0) return 0;
  const int n = dataSize / 4 / channels;
  return std::max(0, std::min(n, chartWidth));
}

TBarRange ExtremesBarRange(double minY, double maxY) {
  return {tensTowardZero(minY - 10.0), tensTowardZero(maxY + 10.0)};
}

TBarRange MeterBarRange(double minValue, double maxValue, double k) { return {minValue * k, maxValue * k}; }

double MeterTraceHalfHeight(double minValue, double maxValue, double k) {
  return std::max(std::abs(minValue), std::abs(maxValue)) * k;
}

double MonitorBarValue(float vMin, float vMax, double gain) {
  return (std::abs(static_cast<double>(vMin)) + vMax) / 2.0 * gain;
}

bool MonitorBarDue(std::optional<int64_t> last, int64_t now) {
  return !last || now - *last > kMonitorBarPeriodMs;
}

std::optional<TMPXCumulAxes> MPXCumulAxes(const TDeviation& dev, int type, double k) {
  const TDevPart* lo = dev.MinDev();
  const TDevPart* hi = dev.MaxDev();
  const TDevPart* cMin = dev.MinCount();
  const TDevPart* cMax = dev.MaxCount();
  if (!lo || !hi || !cMin || !cMax) return std::nullopt;
  TMPXCumulAxes a;
  switch (type) {
    case mctHistAbs:
    case mctHistPct: {
      const double total = lo->tIncrement;
      const double scale = type == mctHistAbs || total <= 0 ? 1.0 : 100.0 / total;
      a.LeftTitle = type == mctHistAbs ? "" : "%";
      a.LeftMin = cMin->Count * scale;
      a.LeftMax = cMax->Count * scale;
      a.BottomMin = lo->ValueUnmodified * k;
      a.BottomMax = hi->ValueUnmodified * k;
      break;
    }
    default:
      a.LeftTitle = "%";
      a.LeftMin = 0.0;
      a.LeftMax = 110.0;
      a.BottomMin = 0.0;
      a.BottomMax = 130.0 * k;
      break;
  }
  return a;
}

std::string MPXCumulLabel(const TDeviation& dev) {
  const TDevPart* lo = dev.MinDev();
  if (dev.DevCount() < 1 || !lo || !dev.MaxDev()) return {};
  const double ms = std::max(0.0, (dev.MaxTime() - dev.MinTime()) * kDayMs);
  const auto msText = static_cast<uint32_t>(std::min(ms, 4294967295.0));
  return FormatDuration(msText, 0) + " (" + FormatSize(lo->tIncrement) + ")";
}

double ClampMarker(double x, double axisMin, double axisMax) {
  if (x < axisMin || x > axisMax) return (axisMin + axisMax) / 2.0;
  return x;
}

namespace {

// Whether the line from a to b passes through the box [l, r] x [t, b]
// (ends included): the part of the line within the box's columns, clipped
// to its rows, is not empty.
bool LineMeetsBox(TTracePoint a, TTracePoint b, double l, double t, double r, double bt) {
  double from = 0, to = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  // Each edge narrows the part of the line inside (p * u <= q).
  const double p[] = {-dx, dx, -dy, dy}, q[] = {a.x - l, r - a.x, a.y - t, bt - a.y};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    const double u = q[k] / p[k];
    if (p[k] < 0)
      from = std::max(from, u);
    else
      to = std::min(to, u);
    if (from > to) return false;
  }
  return true;
}

}  // namespace

std::optional<size_t> FirstBoxClearOfTrace(const std::vector<chart::Rect>& boxes,
                                           const std::vector<TTracePoint>& trace) {
  const auto finite = [](TTracePoint p) { return std::isfinite(p.x) && std::isfinite(p.y); };
  for (size_t k = 0; k < boxes.size(); ++k) {
    const chart::Rect& b = boxes[k];
    if (b.empty()) continue;
    // A pixel of air around the box; its right and bottom are exclusive.
    const double l = b.left - 1, t = b.top - 1, r = b.right, bt = b.bottom;
    bool clear = true;
    for (size_t i = 0; i < trace.size() && clear; ++i) {
      if (!finite(trace[i])) continue;
      const TTracePoint from = i > 0 && finite(trace[i - 1]) ? trace[i - 1] : trace[i];
      clear = !LineMeetsBox(from, trace[i], l, t, r, bt);
    }
    if (clear) return k;
  }
  return std::nullopt;
}

void ExtremesInWindow(const TCustomSignalHistory& h, double spanDays, double& lo, double& hi) {
  const int n = h.GetSamplesCount(TSignalType::stRAW);
  if (n <= 0) return;
  const double from = h.GetSample(n - 1, TSignalType::stRAW)->X - spanDays;
  // The samples are in time order: the first one at or after the start.
  int first = 0, last = n - 1;
  while (first < last) {
    const int mid = first + (last - first) / 2;
    if (h.GetSample(mid, TSignalType::stRAW)->X < from)
      first = mid + 1;
    else
      last = mid;
  }
  for (int i = first; i < n; ++i) {
    const double y = h.GetSample(i, TSignalType::stRAW)->Y;
    if (!std::isfinite(y)) continue;
    if (!(y >= lo)) lo = y;
    if (!(y <= hi)) hi = y;
  }
}

std::optional<double> LoudnessBottom(int mode, double m) {
  if (mode == 1) m = -30.0;
  if (mode == 2) m = -50.0;
  if (mode == 3) m = -70.0;
  if (!std::isfinite(m)) return std::nullopt;
  const auto f = static_cast<int64_t>(std::floor(m - 5.0));
  return static_cast<double>(f / 5 * 5);
}

double LoudnessTop(int mode, double m) {
  if (mode != 0 || !std::isfinite(m) || m <= 0.0) return 0.0;
  // The bottom's rule mirrored: five above, ceiled, cut to fives toward zero.
  const auto c = static_cast<int64_t>(std::ceil(m + 5.0));
  return static_cast<double>(c / 5 * 5);
}

double LoudnessScaleStep(double min, double max, int numCells) {
  const double v = (max - min) / std::max(1, numCells) * 7.0;
  if (!std::isfinite(v) || v <= 0.0) return 0.0;
  if (v >= 5.0) return static_cast<double>(static_cast<int64_t>(v) / 5 * 5);
  if (v >= 1.0) return static_cast<double>(static_cast<int64_t>(v * 10.0) / 5) * 0.5;
  return static_cast<double>(static_cast<int64_t>(v * 100.0) / 5) * 0.05;
}

double CoarserLoudnessStep(double step, double span) {
  if (!(step > 0.0) || !(span > 0.0) || !std::isfinite(span)) return 0.0;
  // A step within a rounding error of a rung is that rung.
  const double above = step * (1.0 + 1e-9);
  // From 5 on every multiple of 5: counted up from a bottom in fives, the
  // marks stay whole fives, and a step that misses the end label's room by
  // a little has a neighbour that does not (a ladder of 10, 20, 50 can
  // leave a short scale no mark at all).
  if (above >= 5.0) {
    const double s = (std::floor(above / 5.0) + 1.0) * 5.0;
    return s < span ? s : 0.0;
  }
  constexpr double kLadder[] = {1.0, 2.0, 2.5, 5.0};
  for (double decade = 0.01; decade < span; decade *= 10.0)
    for (double m : kLadder)
      if (const double s = m * decade; s > above) return s < span ? s : 0.0;
  return 0.0;
}

const char* LoudnessUnitsText(TLoudnessUnits u) { return u == TLoudnessUnits::louduLUFS ? "LUFS" : "LKFS"; }

}  // namespace zk::views

namespace zk::views {

std::optional<double> InterpolateAt(const std::vector<double>& xs, const std::vector<double>& ys, double x) {
  const size_t n = std::min(xs.size(), ys.size());
  if (n == 0 || !(x >= xs.front()) || !(x <= xs[n - 1])) return std::nullopt;
  const auto it = std::lower_bound(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(n), x);
  const auto i = static_cast<size_t>(it - xs.begin());
  if (xs[i] == x || i == 0) return ys[i];
  const double x0 = xs[i - 1], x1 = xs[i];
  return ys[i - 1] + (ys[i] - ys[i - 1]) * (x - x0) / (x1 - x0);
}

std::string MarkerReadout(double x, const std::string& xUnits, double y, const std::string& yUnits) {
  return DelphiFormat("%s: X=%.2f %s, Y=%.2f %s", {std::string("MKR"), x, xUnits, y, yUnits});
}

}  // namespace zk::views
