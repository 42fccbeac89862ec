/*
 * Works out, as stateless functions, what the MPX tab's deviation and power charts show. This
 * covers the unit factor, the zoom rectangles for each deviation view and for the power history,
 * the threshold lines, and the duration, countdown and value texts. The deviation functions read a
 * TDevInputs bundle of the total, positive and negative deviation histograms and of the meter
 * definitions whose ranges bound the default zoom, and scale every deviation by valMod. Times
 * arrive as day-based values, and SpanMs turns them into milliseconds before any text is made.
 */
#include "views/tabs/mpx/mpx_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "core/datetime.h"
#include "core/text_format.h"
#include "data/meters/visual_value.h"
#include "data/signal/deviation.h"
#include "views/mini/mini_rules.h"

namespace zk::views {

namespace {

// The default X span (0..130, or ±130 for the positive/negative view) when no meter definition
// gives the range.
constexpr double kDefaultMaxKHz = 130.0;
// Y top of the total and positive/negative views at the default zoom.
constexpr double kOvershootTop = 110.0;
// Y top of both histogram views at the default zoom.
constexpr double kHistogramTop = 100.0;

// A null histogram, or one without bins, yields no zoom.
bool hasBins(const TDeviation* d) { return d && d->DevCount() > 0; }

// Sorts each axis pair so that a negated or reversed pair still gives min before max: ordered(5,
// -3, 2, 1) gives x -3..5 and y 1..2.
TZoomRect ordered(double x1, double x2, double y1, double y2) {
  return {std::min(x1, x2), std::max(x1, x2), std::min(y1, y2), std::max(y1, y2)};
}

// X of the total's meter range, or 0..130 without the meter.
std::pair<double, double> predefinedX(const TDevInputs& in) {
  // The total meter's own range under the unit factor, so 0..100 at factor 4/3 gives 0..133.3.
  if (in.m104) return {in.m104->MinValue * in.valMod, in.m104->MaxValue * in.valMod};
  return {0.0, kDefaultMaxKHz};
}

}  // namespace

TMPXUnits MPXUnits(TMPXUnit unit, const TVisualValueB* mpxMeter, const TMPXUnits& current) {
  // Percent units scale by 4/3, so 75 kHz reads as 100 %.
  if (unit == TMPXUnit::mpxuPERC) return {4.0 / 3.0, "%"};
  // Otherwise there is no scaling; the units are the meter's, or the current ones are kept when
  // there is no meter.
  return {1.0, mpxMeter ? mpxMeter->UnitsText() : current.units};
}

std::optional<TZoomRect> DeviationAutoFit(int represent, int zoomMode, const TDevInputs& in) {
  const double v = in.valMod;
  switch (represent) {
    case mrTotal: {
      if (!hasBins(in.sig)) return std::nullopt;
      // zoomMode 0 takes the meters' fixed range; any other mode fits the data.
      if (zoomMode == 0) {
        const auto [lo, hi] = predefinedX(in);
        return TZoomRect{lo, hi, 0.0, kOvershootTop};
      }
      const TDevPart* a = in.sig->MinDev();
      const TDevPart* b = in.sig->MaxDev();
      // X spans the least and greatest deviation bins, and Y spans their two overshoot values.
      return ordered(a->ValueUnmodified * v, b->ValueUnmodified * v, a->Overshoot, b->Overshoot);
    }
    case mrPosNeg: {
      if (!hasBins(in.sigP) || !hasBins(in.sigN)) return std::nullopt;
      if (zoomMode == 0) {
        if (!in.m102 || !in.m103) return TZoomRect{-kDefaultMaxKHz, kDefaultMaxKHz, 0.0, kOvershootTop};
        // The negative meter's range is mirrored left of zero, so a maximum of 90 at factor 1
        // starts X at -90.
        return TZoomRect{-in.m103->MaxValue * v, in.m102->MaxValue * v, 0.0, kOvershootTop};
      }
      // Y covers the overshoots of both parts' extreme bins.
      const double lowY = std::min(in.sigP->MinDev()->Overshoot, in.sigN->MinDev()->Overshoot);
      const double highY = std::max(in.sigP->MaxDev()->Overshoot, in.sigN->MaxDev()->Overshoot);
      return ordered(-in.sigN->MaxDev()->ValueUnmodified * v, in.sigP->MaxDev()->ValueUnmodified * v, lowY,
                     highY);
    }
    case mrHistAbs:
    case mrHistPct: {
      if (!hasBins(in.sig)) return std::nullopt;
      if (zoomMode == 0) {
        const auto [lo, hi] = predefinedX(in);
        return TZoomRect{lo, hi, 0.0, kHistogramTop};
      }
      double y1 = in.sig->MinCount()->Count, y2 = in.sig->MaxCount()->Count;
      if (represent == mrHistPct) {
        const double all = in.sig->MinDev()->tIncrement;
        // Percentages of the least-deviation bin's tIncrement: counts 5 and 40 of 200 give
        // 2.5..20. A zero or negative total gives 0 instead of a division.
        y1 = all > 0 ? y1 / all * 100.0 : 0.0;
        y2 = all > 0 ? y2 / all * 100.0 : 0.0;
      }
      return ordered(in.sig->MinDev()->ValueUnmodified * v, in.sig->MaxDev()->ValueUnmodified * v, y1, y2);
    }
    default:
      return std::nullopt;
  }
}

// The data extent to centre on, only for the total and positive/negative views; histograms yield
// nullopt.
std::optional<TZoomRect> DeviationCenterRange(int represent, const TDevInputs& in) {
  const double v = in.valMod;
  if (represent == mrTotal && hasBins(in.sig)) {
    const TDevPart* a = in.sig->MinDev();
    const TDevPart* b = in.sig->MaxDev();
    return ordered(a->ValueUnmodified * v, b->ValueUnmodified * v, a->Overshoot, b->Overshoot);
  }
  if (represent == mrPosNeg && hasBins(in.sigP) && hasBins(in.sigN)) {
    const double highY = std::max(in.sigP->MaxDev()->Overshoot, in.sigN->MaxDev()->Overshoot);
    return ordered(-in.sigN->MaxDev()->ValueUnmodified * v, in.sigP->MaxDev()->ValueUnmodified * v,
                   in.sigP->MinDev()->Overshoot, highY);
  }
  return std::nullopt;
}

// The absolute histogram's axis shows counts; every other view uses a percent format.
const char* DeviationAxisFormat(int represent) { return represent == mrHistAbs ? "#0.#" : "#,##0.###%"; }

// The day-based span times kDayMs, rounded to the nearest millisecond.
int64_t SpanMs(double from, double to) { return std::llround((to - from) * kDayMs); }

std::string FormatHMS(int64_t ms) {
  // A negative span shows as 00:00:00.
  if (ms < 0) ms = 0;
  const int64_t s = ms / 1000;
  // Hours wrap at 24, so 90,125,000 ms (25 h 2 min 5 s) reads 01:02:05.
  return Fmt("%02d:%02d:%02d", static_cast<int>((s / 3600) % 24), static_cast<int>((s / 60) % 60),
             static_cast<int>(s % 60));
}

// Only whole minutes count: 14 min 59 s counts as 14 and is under, while exactly 15 min is not.
bool UnderFifteenMinutes(double from, double to) { return SpanMs(from, to) / 60000 < 15; }

std::string DeviationDurationLine(double first, double last, bool bins, uint32_t totalCount) {
  std::string s = "Measure Duration:" + FormatHMS(SpanMs(first, last));
  // The sample count is added only when there are bins.
  if (bins) s += " (" + FormatSize(totalCount) + " samples)";
  if (UnderFifteenMinutes(first, last)) s += " [under 15 minutes]";
  return s;
}

std::vector<TThreshold> Thresholds(const TDeviation& dev, const char* sign, double valMod,
                                   const std::string& units, double mirror,
                                   const std::function<double(double)>& yAt) {
  std::vector<TThreshold> out;
  for (int i = 0; i < dev.MarkerCount(); ++i) {
    const TDevMarker* m = dev.GetMarker(i);
    // Null markers and markers at 0 are left out.
    if (!m || m->Value == 0.0) continue;
    const double x = m->Value * valMod;
    // y is read at mirror × x, so with mirror -1 a marker is looked up on the negative side.
    out.push_back({m->Color, Fmt("%s%.2f%s = %.4f%s", sign, x, units.c_str(), yAt(mirror * x), "%")});
  }
  return out;
}

std::vector<TThreshold> PrintThresholdRow(int represent, const TDeviation& sig, const TDeviation& sigP,
                                          const TDeviation& sigN, double valMod, const std::string& units,
                                          const std::function<double(int tag, double x)>& yAt) {
  std::vector<TThreshold> out;
  if (represent == mrTotal)
    return Thresholds(sig, "\xC2\xB1", valMod, units, 1.0, [&](double x) { return yAt(kSigId, x); });
  if (represent != mrPosNeg) return out;
  // Index and colour come from the total histogram's markers; the negative and positive markers at
  // the same index each give a line, looked up on their own trace.
  for (int i = 0; i < sig.MarkerCount(); ++i) {
    const TDevMarker* m = sig.GetMarker(i);
    if (!m || m->Value == 0.0) continue;
    // A part without a marker at i adds no line for its side.
    if (const TDevMarker* n = sigN.GetMarker(i)) {
      const double x = n->Value * valMod;
      out.push_back({m->Color, Fmt("-%.2f%s = %.4f%s", x, units.c_str(), yAt(kSigNId, -x), "%")});
    }
    if (const TDevMarker* p = sigP.GetMarker(i)) {
      const double x = p->Value * valMod;
      out.push_back({m->Color, Fmt("+%.2f%s = %.4f%s", x, units.c_str(), yAt(kSigPId, x), "%")});
    }
  }
  return out;
}

std::string PowerSpanLabel(int position) {
  // With secs 45 this gives "45 sec", with 90 "1 min 30 sec", and with 120 "2 min".
  const int secs = position * kPowerSpanStepSeconds;
  if (secs < 60) return Fmt("%d sec", secs);
  if (secs % 60 != 0) return Fmt("%d min %d sec", secs / 60, secs % 60);
  return Fmt("%d min", secs / 60);
}

int PowerCountdown(double firstEntry, double lastEntry) {
  const int64_t secs = SpanMs(firstEntry, lastEntry) / 1000;
  // Counts whole elapsed seconds down from 60: 45.7 s elapsed gives 15, more than a minute gives
  // 0, and a reversed span gives 60.
  return static_cast<int>(std::clamp<int64_t>(60 - secs, 0, 60));
}

std::string PowerCountdownLine(double firstEntry, double lastEntry) {
  return Fmt("Reliable MPX measurement after %d seconds", PowerCountdown(firstEntry, lastEntry));
}

std::string PowerDurationLine(double firstValidEntry, double lastEntry) {
  // Counted from the first valid entry, so the time before it is not part of the span.
  std::string s = "Measure Duration:" + FormatHMS(SpanMs(firstValidEntry, lastEntry));
  if (UnderFifteenMinutes(firstValidEntry, lastEntry)) s += " [under 15 minutes]";
  return s;
}

std::string PowerValuesLine(const std::string& units, double instantaneous, double minimum, double maximum,
                            double average) {
  // Only the average is followed by the units, and the line ends with a space.
  return Fmt("Instantaneous:%.1f, Minimum:%.1f, Maximum:%.1f, Average:%.1f%s ", instantaneous, minimum,
             maximum, average, units.c_str());
}

double PowerMarkerX(double x, double windowStart, double windowEnd, double traceFirst, double traceLast) {
  double lo = windowStart, hi = windowEnd;
  // The window narrows to the trace only when both trace ends are finite and overlap it. With
  // window 0..100 and trace 20..80, x 90 becomes 80; a trace at 150..200 leaves the window as the
  // limit.
  if (std::isfinite(traceFirst) && std::isfinite(traceLast) &&
      std::max(lo, traceFirst) <= std::min(hi, traceLast)) {
    lo = std::max(lo, traceFirst);
    hi = std::min(hi, traceLast);
  }
  return std::clamp(x, lo, hi);
}

std::optional<TZoomRect> PowerAutoFit(int zoomMode, const TMinMaxRect& mm) {
  const bool xKnown = std::isfinite(mm.MinX) && std::isfinite(mm.MaxX);
  if (zoomMode == 0) {
    if (!xKnown) return std::nullopt;
    // The range around the limit, widened where the history reaches beyond
    // it: an empty channel's noise lies well above +12 dBr.
    const auto [bottom, top] = AxisHolding({kPowerRangeMin, kPowerRangeMax}, mm.MinY, mm.MaxY);
    return TZoomRect{mm.MinX, mm.MaxX, bottom, top};
  }
  if (!xKnown || !std::isfinite(mm.MinY) || !std::isfinite(mm.MaxY)) return std::nullopt;
  // A 5 % margin on each side, so X 10..30 becomes 9..31.
  const double dx = (mm.MaxX - mm.MinX) * 0.05, dy = (mm.MaxY - mm.MinY) * 0.05;
  return TZoomRect{mm.MinX - dx, mm.MaxX + dx, mm.MinY - dy, mm.MaxY + dy};
}

}  // namespace zk::views
