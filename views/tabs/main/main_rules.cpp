#include "views/tabs/main/main_rules.h"

#include <cmath>

#include "core/delphi_format.h"
#include "core/nan.h"
#include "data/settings/config_data.h"
#include "data/signal/signal_store.h"

namespace zk::views {

namespace {

constexpr int kOffsetMeter = 116;  // frequency offset
constexpr int kBerMeter = 108;
constexpr int kLoudnessIntegrated = 122, kLoudnessShort = 123;

// The bars fed from the receiver's RSQ readings; meaningless on the MPX input.
constexpr std::array<int, 8> kRsqMeters{113, 100, 101, 108, 114, 115, 116, 121};
// The bars fed from the demodulator, scaled by their unit setting.
constexpr std::array<int, 11> kDemodMeters{102, 103, 104, 105, 107, 106, 109, 110, 111, 112, 121};
constexpr std::array<int, 3> kLoudnessMeters{122, 123, 124};
// The level bars, written last with their own format.
constexpr std::array<int, 8> kLevelMeters{108, 100, 101, 116, 114, 115, 113, 117};
constexpr int kUnaffectedByInput = 117;

TMeterStep Enable(int id, bool on) {
  TMeterStep s;
  s.id = id;
  s.kind = TMeterStep::kEnable;
  s.enabled = on;
  return s;
}

TMeterStep None(int id) {
  TMeterStep s;
  s.id = id;
  s.kind = TMeterStep::kNone;
  return s;
}

TMeterStep Values(int id, double vmin, double vmax, double now, const char* format) {
  TMeterStep s;
  s.id = id;
  s.kind = TMeterStep::kValues;
  s.values = {vmin, vmax, now, vmin, vmax};
  s.format = format;
  return s;
}

}  // namespace

TMeterBinding MeterBinding(int id, const TConfigData* cfg) {
  const TSignalStore::UnitView u = TSignalStore::UnitsFor(id, cfg);
  return {u.units, u.factor, id == kOffsetMeter};
}

bool MpxInput(const TConfigData* cfg) { return cfg && cfg->TUNER_Source == TTunerSource::tsrcMPX; }

std::optional<TAverageType> MeterShowAverage(int id) {
  for (int l : kLoudnessMeters)
    if (l == id) return TAverageType::avgNone;
  return std::nullopt;
}

std::vector<TMeterStep> PlanMeterRefresh(const TConfigData* cfg,
                                         const std::function<std::optional<TMeterSample>(int id)>& sample) {
  std::vector<TMeterStep> plan;
  const bool mpx = MpxInput(cfg);

  for (int id : kRsqMeters) {
    if (!sample(id)) continue;
    if (mpx) plan.push_back(Values(id, 0, 0, 0, "%.1f"));
    plan.push_back(Enable(id, !mpx));
  }
  for (int id : kDemodMeters) {
    if (id == 121 && mpx) continue;
    const auto s = sample(id);
    if (!s) continue;
    const auto r = MeterReading(*s, TSignalStore::UnitsFor(id, cfg).factor);
    if (!r) {
      plan.push_back(Enable(id, false));
      plan.push_back(None(id));
      continue;
    }
    plan.push_back(Enable(id, true));
    plan.push_back(Values(id, r->peakMin, r->peakMax, r->average, "%.1f"));
  }
  for (int id : kLoudnessMeters) {
    const auto s = sample(id);
    if (!s) continue;
    const TLoudnessReadings r = LoudnessReadings(s->value, s->peakMin, s->peakMax);
    // A bar greys while the loudness on it has none: without a measurement
    // all three, in a quiet moment of a valid one the momentary bar. The
    // labels are written either way, so a value that has gone never stays
    // behind on them, and a bar without one is empty.
    const double own = id == kLoudnessIntegrated ? r.longTerm : id == kLoudnessShort ? r.shortTerm : r.moment;
    plan.push_back(Enable(id, !std::isnan(own)));
    TMeterStep l;
    l.id = id;
    l.kind = TMeterStep::kLabels;
    if (id == kLoudnessIntegrated)
      l.led = {r.moment, r.moment, r.longTerm};
    else if (id == kLoudnessShort)
      l.led = {r.shortTerm, r.shortTerm, r.shortTerm};
    else
      l.led = {r.moment, r.moment, r.moment};
    l.labels = {r.moment, r.shortTerm, r.longTerm};
    l.labelNames = {"Moment", "Short", "Long"};
    plan.push_back(l);
  }
  for (int id : kLevelMeters) {
    // On the MPX input these show the zeros above, whatever their averagers
    // still hold from before the switch.
    if (mpx && id != kUnaffectedByInput) continue;
    const auto s = sample(id);
    if (!s) continue;
    const auto r = MeterReading(*s);
    if (!r) {
      plan.push_back(Enable(id, false));
      plan.push_back(None(id));
      continue;
    }
    // 117 has no part in the input rule above: without this it would stay
    // grey for good after its first missing value.
    plan.push_back(Enable(id, !mpx));
    plan.push_back(Values(id, r->peakMin, r->peakMax, r->average, id == kBerMeter ? "%.5f" : "%.1f"));
  }
  return plan;
}

TLoudnessReadings LoudnessReadings(double value, double peakMin, double peakMax) {
  if (std::isnan(value)) return {kNaN, kNaN, kNaN};
  return {peakMax, peakMin, value};
}

std::optional<TMeterSample> MeterReading(const TMeterSample& s, double factor) {
  if (std::isnan(s.average)) return std::nullopt;
  return TMeterSample{s.average * factor, s.peakMin * factor, s.peakMax * factor, s.value * factor};
}

std::string ReadingText(const char* fmt, double v) { return std::isnan(v) ? kNoReadingText : DelphiFormat(fmt, {v}); }

std::string LoudnessText(double v) { return ReadingText("%.1f", v); }

}  // namespace zk::views
