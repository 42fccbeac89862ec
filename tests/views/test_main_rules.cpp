// The main tab's meter binding, headless: definitions and averager readings
// in, bar set-up and the writes of a refresh out.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "data/settings/config_data.h"
#include "views/tabs/main/main_rules.h"

namespace zk::views {
namespace {

constexpr double kNaN = std::nan("");

TConfigData Units(TMPXUnit deviation, TLoudnessUnits loudness) {
  TConfigData c = kDefaultConfigData;
  c.APP_MPXUnits = c.APP_PILOTUnits = c.APP_RDSUnits = deviation;
  c.APP_LOUDNESS_UNITS = loudness;
  return c;
}

TEST(MainRules, BindingOfADefinitionToItsBar) {
  const TConfigData khz = Units(TMPXUnit::mpxuKHZ, TLoudnessUnits::louduLKFS);
  const TConfigData perc = Units(TMPXUnit::mpxuPERC, TLoudnessUnits::louduLUFS);
  struct Case {
    int id;
    const TConfigData* cfg;
    std::string units;
    double factor;
    bool lightOnlyValue;
  } cases[] = {
      {100, &perc, "", 1.0, false},  // a level: no unit setting applies
      {102, &khz, "", 1.0, false},   // MPX deviation in kHz: the definition's own
      {102, &perc, "%", 4.0 / 3, false},
      {104, &perc, "%", 4.0 / 3, false},
      {106, &perc, "%", 4.0 / 3, false},  // pilot
      {107, &perc, "%", 4.0 / 3, false},  // RDS
      {105, &perc, "", 1.0, false},
      {116, &khz, "", 1.0, true},  // frequency offset: only the value cell lit
      {122, &khz, "", 1.0, false},
      {124, &perc, "LUFS", 1.0, false},
  };
  for (const Case& c : cases) {
    const TMeterBinding b = MeterBinding(c.id, c.cfg);
    EXPECT_EQ(b.units, c.units) << c.id;
    EXPECT_DOUBLE_EQ(b.factor, c.factor) << c.id;
    EXPECT_EQ(b.lightOnlyValue, c.lightOnlyValue) << c.id;
  }
}

TEST(MainRules, MpxInputAndTheLoudnessAverager) {
  TConfigData c = kDefaultConfigData;
  c.TUNER_Source = TTunerSource::tsrcAntenna;
  EXPECT_FALSE(MpxInput(&c));
  c.TUNER_Source = TTunerSource::tsrcMPX;
  EXPECT_TRUE(MpxInput(&c));
  EXPECT_FALSE(MpxInput(nullptr));

  for (int id : {122, 123, 124}) EXPECT_EQ(MeterShowAverage(id), TAverageType::avgNone) << id;
  for (int id : {100, 102, 121, 125}) EXPECT_FALSE(MeterShowAverage(id).has_value()) << id;
}

// The writes of one refresh to one bar, as text.
std::string Writes(const std::vector<TMeterStep>& plan, int id) {
  std::string out;
  for (const TMeterStep& s : plan) {
    if (s.id != id) continue;
    if (!out.empty()) out += "; ";
    char buf[160];
    switch (s.kind) {
      case TMeterStep::kEnable:
        out += s.enabled ? "on" : "off";
        break;
      case TMeterStep::kValues:
        std::snprintf(buf, sizeof buf, "values %g %g %g %g %g %s", s.values[0], s.values[1], s.values[2],
                      s.values[3], s.values[4], s.format);
        out += buf;
        break;
      case TMeterStep::kNone:
        out += "none";
        break;
      case TMeterStep::kLabels:
        std::snprintf(buf, sizeof buf, "bar %g %g %g, %s %g %s %g %s %g %s", s.led[0], s.led[1], s.led[2],
                      s.labelNames[0].c_str(), s.labels[0], s.labelNames[1].c_str(), s.labels[1],
                      s.labelNames[2].c_str(), s.labels[2], s.format);
        out += buf;
        break;
    }
  }
  return out;
}

TEST(MainRules, RefreshWritesOfEveryKindOfBar) {
  // Averager readings: average, peak min, peak max, last value. Loudness
  // keeps momentary as peak max, short-term as peak min, integrated as value.
  const std::map<int, TMeterSample> readings{
      {100, {20, 10, 30, 21}},   {102, {60, 30, 75, 61}},   {108, {0.00123, 0.001, 0.002, 0}},
      {117, {5, 4, 6, 5}},       {121, {2, 1, 3, 2}},       {122, {0, -22, -20, -23}},
      {123, {0, -22, -20, -23}}, {124, {0, -22, -20, -23}}, {103, {kNaN, kNaN, kNaN, kNaN}},
      {105, {kNaN, 16.1, 16.1, 16.1}},
      {113, {kNaN, 0, 0, 0}},    {125, {1, 1, 1, 1}},
  };
  auto sample = [&readings](int id) -> std::optional<TMeterSample> {
    const auto it = readings.find(id);
    if (it == readings.end()) return std::nullopt;
    return it->second;
  };
  const TConfigData antennaKhz = Units(TMPXUnit::mpxuKHZ, TLoudnessUnits::louduLKFS);
  TConfigData antennaPerc = Units(TMPXUnit::mpxuPERC, TLoudnessUnits::louduLUFS);
  TConfigData mpxIn = antennaKhz;
  mpxIn.TUNER_Source = TTunerSource::tsrcMPX;
  const std::string loud122 = "on; bar -20 -20 -23, Moment -20 Short -22 Long -23 %.1f";

  struct Case {
    const char* what;
    const TConfigData* cfg;
    int id;
    std::string writes;
  } cases[] = {
      {"level on the antenna", &antennaKhz, 100, "on; on; values 10 30 20 10 30 %.1f"},
      {"level on the MPX input: zeros, grey", &mpxIn, 100, "values 0 0 0 0 0 %.1f; off"},
      {"BER has five decimals", &antennaKhz, 108, "on; on; values 0.001 0.002 0.00123 0.001 0.002 %.5f"},
      {"level without a value yet: none, not the last station's", &antennaKhz, 113, "on; off; none"},
      {"deviation in kHz", &antennaKhz, 102, "on; values 30 75 60 30 75 %.1f"},
      {"deviation in percent", &antennaPerc, 102, "on; values 40 100 80 40 100 %.1f"},
      {"deviation on the MPX input is still read", &mpxIn, 102, "on; values 30 75 60 30 75 %.1f"},
      {"deviation without a value", &antennaKhz, 103, "off; none"},
      {"MPX power before its first minute", &antennaKhz, 105, "off; none"},
      {"121 on the antenna: level and demodulator rules", &antennaKhz, 121, "on; on; values 1 3 2 1 3 %.1f"},
      {"121 on the MPX input: only the zeros", &mpxIn, 121, "values 0 0 0 0 0 %.1f; off"},
      {"117 ignores the input rule but greys on it", &mpxIn, 117, "off; values 4 6 5 4 6 %.1f"},
      {"117 on the antenna", &antennaKhz, 117, "on; values 4 6 5 4 6 %.1f"},
      {"integrated loudness bar", &antennaKhz, 122, loud122},
      {"loudness in LUFS reads the same values", &antennaPerc, 122, loud122},
      {"short-term loudness bar", &antennaKhz, 123,
       "on; bar -22 -22 -22, Moment -20 Short -22 Long -23 %.1f"},
      {"momentary loudness bar", &mpxIn, 124, "on; bar -20 -20 -20, Moment -20 Short -22 Long -23 %.1f"},
      {"a bar or averager that is missing", &antennaKhz, 101, ""},
      {"an id the tab does not refresh", &antennaKhz, 125, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Writes(PlanMeterRefresh(c.cfg, sample), c.id), c.writes) << c.what;
}

// What every loudness view shows of a loudness averager (value, peak min,
// peak max): the store's long-term, short-term and momentary loudness, or
// none of them while there is no long-term loudness.
TEST(MainRules, LoudnessReadingsOfAnAverager) {
  struct Case {
    const char* what;
    double value, peakMin, peakMax;
    double moment, shortTerm, longTerm;
  } cases[] = {
      {"a measurement", -23, -22, -20, -20, -22, -23},
      {"a quiet moment", -23, kNaN, kNaN, kNaN, kNaN, -23},
      {"a momentary loudness under a short-term one below the gate", -23, kNaN, -40, -40, kNaN, -23},
      {"below the gate", kNaN, kNaN, kNaN, kNaN, kNaN, kNaN},
      {"a cleared averager (retune, replay not played yet, reset)", kNaN, 0, 0, kNaN, kNaN, kNaN},
      {"peaks left over without a measurement", kNaN, -18, -16, kNaN, kNaN, kNaN},
      {"0 LUFS is a value", 0, 0, 0, 0, 0, 0},
  };
  auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
  for (const Case& c : cases) {
    const TLoudnessReadings r = LoudnessReadings(c.value, c.peakMin, c.peakMax);
    EXPECT_TRUE(same(r.moment, c.moment)) << c.what << ": " << r.moment;
    EXPECT_TRUE(same(r.shortTerm, c.shortTerm)) << c.what << ": " << r.shortTerm;
    EXPECT_TRUE(same(r.longTerm, c.longTerm)) << c.what << ": " << r.longTerm;
  }
  EXPECT_EQ(LoudnessText(kNaN), "-");
  EXPECT_EQ(LoudnessText(-23.04), "-23.0");
}

// What every view shows of an averager: its exponential average under the
// unit factor with the peaks, or none while the store holds no value of the
// station now shown. A cleared averager keeps 0 (or the last station's
// figures) as its peaks; they are no reading.
TEST(MainRules, AReadingOrNone) {
  struct Case {
    const char* what;
    TMeterSample sample;
    double factor;
    std::optional<TMeterSample> reading;
  } cases[] = {
      {"a value", {20, 10, 30, 21}, 1.0, TMeterSample{20, 10, 30, 21}},
      {"in percent", {60, 30, 75, 61}, 4.0 / 3, TMeterSample{80, 40, 100, 61}},
      {"0 is a value", {0, 0, 0, 0}, 1.0, TMeterSample{0, 0, 0, 0}},
      {"a cleared averager", {kNaN, 0, 0, kNaN}, 1.0, std::nullopt},
      {"peaks of the last station", {kNaN, 16.1, 16.1, 16.1}, 1.0, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto r = MeterReading(c.sample, c.factor);
    ASSERT_EQ(r.has_value(), c.reading.has_value()) << c.what;
    if (!r) continue;
    EXPECT_DOUBLE_EQ(r->average, c.reading->average) << c.what;
    EXPECT_DOUBLE_EQ(r->peakMin, c.reading->peakMin) << c.what;
    EXPECT_DOUBLE_EQ(r->peakMax, c.reading->peakMax) << c.what;
  }
  EXPECT_EQ(ReadingText("%.5f", kNaN), kNoReadingText);
  EXPECT_EQ(ReadingText("%.5f", 0.00123), "0.00123");
}

// A loudness without a value greys its bar, empties it and writes its
// labels as none: a value that has gone never stays behind on a label.
TEST(MainRules, LoudnessWithoutAValueGreysEmptiesAndWritesNone) {
  const std::string none = "bar nan nan nan, Moment nan Short nan Long nan %.1f";
  struct Case {
    const char* what;
    TMeterSample sample;  // average, peak min, peak max, value
    std::string w122, w123, w124;
  } cases[] = {
      {"a cleared averager: a replay before it plays", {kNaN, 0, 0, kNaN}, "off; " + none, "off; " + none,
       "off; " + none},
      {"below the gate: digital silence", {kNaN, kNaN, kNaN, kNaN}, "off; " + none, "off; " + none,
       "off; " + none},
      {"a quiet moment in a measurement",
       {kNaN, kNaN, kNaN, -23},
       "on; bar nan nan -23, Moment nan Short nan Long -23 %.1f",
       "off; bar nan nan nan, Moment nan Short nan Long -23 %.1f",
       "off; bar nan nan nan, Moment nan Short nan Long -23 %.1f"},
  };
  for (const Case& c : cases) {
    auto sample = [&c](int id) -> std::optional<TMeterSample> {
      if (id < 122 || id > 124) return std::nullopt;
      return c.sample;
    };
    const auto plan = PlanMeterRefresh(&kDefaultConfigData, sample);
    EXPECT_EQ(Writes(plan, 122), c.w122) << c.what;
    EXPECT_EQ(Writes(plan, 123), c.w123) << c.what;
    EXPECT_EQ(Writes(plan, 124), c.w124) << c.what;
  }
}

}  // namespace
}  // namespace zk::views
