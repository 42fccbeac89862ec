// The settings dialog's pages without widgets: record -> page -> record keeps
// the stored bytes but for the documented normalisations, the edge cases of
// each mapping, and the Default table.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "app/core/settings_pages.h"
#include "support/python_runner.h"
#include "support/temp_dir.h"

namespace zk::app {
namespace {

// Each device carries its rate range as its last two values: hw:1's 44100 to 48000 is narrow
// enough that Varied's 44100 fits, while OutputDevicesAndRates sees a stored 96000 pulled down to
// 48000.
const std::vector<TOutputDevice> kDevices{{"default", 8000, 192000}, {"hw:1", 44100, 48000}};

// Copying in to out before CollectPages keeps the fields that no page writes at their stored
// values, so a byte comparison of the result only catches what the pages changed. Passing an empty
// device list takes the no-device path.
TConfigData RoundTrip(const TConfigData& in, const std::vector<TOutputDevice>& devices = kDevices) {
  TSettingsPages pages;
  PopulatePages(in, devices, pages);
  TConfigData out = in;
  CollectPages(pages, out);
  return out;
}

// Varied valid records: every field the pages show moved off its default.
TConfigData Varied(int variant) {
  // Starting from the defaults leaves every field not set below at its default, so the two
  // variants differ only where the ternaries choose. Variant 0 puts several edits at their low
  // ends: clean days 0, volume 0, speed units 0.
  TConfigData c = kDefaultConfigData;
  SetShortString(c.APP_Lang, "en");
  c.APP_AutoStart = true;
  c.APP_MinimizeToTray = variant == 1;
  c.APP_StartMinimized = true;
  c.MAINT_DoBackup = true;
  c.MAINT_DoClean = false;
  c.MAINT_CleanDays = variant == 0 ? 0 : 30;
  c.MAINT_ArchLogs = true;
  c.MAINT_ArchDays = variant == 0 ? 365 : 12;
  c.DT_USEDEF = 1;
  c.DT_FMT.TH = 4;
  c.DT_FMT.TAMPM = 1;
  c.DT_FMT.TSEP = 2;
  c.DT_FMT.DM = 4;
  c.DT_FMT.DSEP = 3;
  c.DT_FMT.DO1 = 3;
  c.DT_FMT.DO3 = 1;
  c.DT_FMT.DT_ORDER = 0;
  // Three characters fit within the five that SeparatorKeepsFiveCharacters shows are kept, so this
  // separator survives the round trip whole.
  c.DT_FMT.setOrderSeparator(" @ ");
  c.AU_DEV_IDX = 1;
  c.AU_OUT_SR = 44100;
  c.AU_VOLUME = variant == 0 ? 0 : 55;
  c.APP_RDSMode = TRDSMode::modeRBDS;
  c.APP_MPXUnits = TMPXUnit::mpxuPERC;
  c.APP_RDSUnits = TMPXUnit::mpxuPERC;
  c.APP_LOUDNESS_UNITS = TLoudnessUnits::louduLUFS;
  c.GPS_SpeedUnits = variant == 0 ? 0 : 2;
  c.GPS_Coordinates = TGeoCoordNotation::gcnDecDeg;
  c.RFStrengthMode = 1;
  c.TUNER_Space = variant == 0 ? -200 : 50;
  c.TUNER_Deemphasis = dmph75;
  c.TUNER_IFBandwidth = ifbw100;
  c.CSV_Delimiter = variant == 0 ? 9 : 59;
  c.LOG_RDSRAW = 3;
  c.LOG_RDSEXT = 1;
  c.LOG_RDSEXTTIME = 30;
  c.LOG_RDSCHANGE = 1;
  c.LOG_RDSCHANGE1 = 0x555;
  c.SCH_LowLevelThreshold = 55.5;
  c.SCH_BufferingTime = 10;
  c.SCH_BS_START = 100000;  // start above end is kept as it is
  c.SCH_BS_END = 90000;
  c.SCH_BS_STEP = 20;
  c.SCH_BS_FAST = 1;
  c.APP_DenyPowerEvents = true;
  c.TUNER_FREQ_MIN = 64100;
  c.TUNER_FREQ_MAX = 107990;
  c.TUNER_ForcedMono = true;
  c.TUNER_SEEK_RSSI = 90;
  c.TUNER_SEEK_SNR = 0;
  c.TUNER_SEEK_WRAP = false;
  c.TUNER_LOUDNESS_PERIOD = 120;
  c.TUNER_MPX_INPUT_FEF = -7.3;
  // Each colour field in the table gets its own value, the i-th 0x00102030 times i+1: 0x00102030
  // for the first, 0x00204060 for the second. Going through the member pointers covers however
  // many fields the table lists.
  for (size_t i = 0; i < CommonColours().size(); ++i) c.*(CommonColours()[i].field) = 0x00102030u * (i + 1);
  c.GRAPH_SeriesLineWidth = 5;
  c.GRAPH_ToolsLineWidth = 3;
  c.BS_OnStartup = false;
  c.BS_OnStartupStep = 10;
  c.BS_AutoOpenInfo = false;
  return c;
}

TEST(SettingsPages, PopulatedThenCollectedKeepsTheStoredBytes) {
  TConfigData d = kDefaultConfigData;
  // A last-clean time off its default must also come back unchanged.
  d.MAINT_LastClean = 46000.25;
  // Comparing the encoded records checks every stored byte at once, not field by field.
  EXPECT_EQ(EncodeConfigData(RoundTrip(d)), EncodeConfigData(d));
  for (int v : {0, 1}) {
    const TConfigData c = Varied(v);
    EXPECT_EQ(EncodeConfigData(RoundTrip(c)), EncodeConfigData(c)) << "variant " << v;
    // Without any output device neither the index nor the rate moves.
    TConfigData odd = c;
    // With kDevices both would be changed: index 5 lies past the two entries, and 96000 is above
    // hw:1's 48000. The empty list below is what lets them stand.
    odd.AU_OUT_SR = 96000;
    odd.AU_DEV_IDX = 5;
    EXPECT_EQ(EncodeConfigData(RoundTrip(odd, {})), EncodeConfigData(odd)) << "variant " << v;
  }
}

// The normalisations the dialog makes on its own: each stored value on the
// left comes back as the one on the right, every other byte unchanged.
TEST(SettingsPages, DocumentedNormalisations) {
  // stored sets up the record given to the pages, and expected the record that must come back.
  // Both start from the defaults, so a case covers only the fields it names.
  struct Case {
    const char* what;
    std::function<void(TConfigData&)> stored, expected;
  };
  // Worked examples: raw log bits 0xF6 come back as 2 and change kinds 0xFFFFF801 as 1, while
  // Varied's 3 and 0x555 pass unchanged. Step 15 becomes 20 and step 100 becomes 10, as
  // StepIndexFor maps them. The edits clamp: 99 clean days to 30, volume 140 to 100, line width 0
  // to 1. A NaN reference becomes -10.0.
  const std::vector<Case> cases{
      {"language", [](TConfigData& c) { SetShortString(c.APP_Lang, "de"); },
       [](TConfigData& c) { SetShortString(c.APP_Lang, "en"); }},
      {"delimiter", [](TConfigData& c) { c.CSV_Delimiter = 124; },
       [](TConfigData& c) { c.CSV_Delimiter = 44; }},
      {"raw log bits", [](TConfigData& c) { c.LOG_RDSRAW = 0xF6; }, [](TConfigData& c) { c.LOG_RDSRAW = 2; }},
      {"summary bits", [](TConfigData& c) { c.LOG_RDSEXT = 6; }, [](TConfigData& c) { c.LOG_RDSEXT = 0; }},
      {"change 3", [](TConfigData& c) { c.LOG_RDSCHANGE = 3; }, [](TConfigData& c) { c.LOG_RDSCHANGE = 0; }},
      {"change kinds", [](TConfigData& c) { c.LOG_RDSCHANGE1 = 0xFFFFF801; },
       [](TConfigData& c) { c.LOG_RDSCHANGE1 = 1; }},
      {"rf strength", [](TConfigData& c) { c.RFStrengthMode = 7; },
       [](TConfigData& c) { c.RFStrengthMode = 0; }},
      {"rds mode", [](TConfigData& c) { c.APP_RDSMode = TRDSMode::modeUndefined; },
       [](TConfigData& c) { c.APP_RDSMode = TRDSMode::modeRDS; }},
      {"units below 2", [](TConfigData& c) { c.APP_PILOTUnits = TMPXUnit::mpxuUndefined; },
       [](TConfigData& c) { c.APP_PILOTUnits = TMPXUnit::mpxuKHZ; }},
      {"speed", [](TConfigData& c) { c.GPS_SpeedUnits = 9; }, [](TConfigData& c) { c.GPS_SpeedUnits = 1; }},
      {"coordinates", [](TConfigData& c) { c.GPS_Coordinates = TGeoCoordNotation::gcnUndefined; },
       [](TConfigData& c) { c.GPS_Coordinates = TGeoCoordNotation::gcnDegMinSec; }},
      {"space 25", [](TConfigData& c) { c.TUNER_Space = 25; }, [](TConfigData& c) { c.TUNER_Space = 100; }},
      {"sch step 15", [](TConfigData& c) { c.SCH_BS_STEP = 15; }, [](TConfigData& c) { c.SCH_BS_STEP = 20; }},
      {"sch step 100", [](TConfigData& c) { c.SCH_BS_STEP = 100; },
       [](TConfigData& c) { c.SCH_BS_STEP = 10; }},
      {"startup step 0", [](TConfigData& c) { c.BS_OnStartupStep = 0; },
       [](TConfigData& c) { c.BS_OnStartupStep = 10; }},
      {"fast 2", [](TConfigData& c) { c.SCH_BS_FAST = 2; }, [](TConfigData& c) { c.SCH_BS_FAST = 0; }},
      {"system format 2", [](TConfigData& c) { c.DT_USEDEF = 2; }, [](TConfigData& c) { c.DT_USEDEF = 0; }},
      {"edit ranges",
       [](TConfigData& c) { c.MAINT_CleanDays = 99, c.AU_VOLUME = 140, c.GRAPH_ToolsLineWidth = 0; },
       [](TConfigData& c) { c.MAINT_CleanDays = 30, c.AU_VOLUME = 100, c.GRAPH_ToolsLineWidth = 1; }},
      {"reference not a number", [](TConfigData& c) { c.TUNER_MPX_INPUT_FEF = std::nan(""); },
       [](TConfigData& c) { c.TUNER_MPX_INPUT_FEF = -10.0; }},
      {"low level below range", [](TConfigData& c) { c.SCH_LowLevelThreshold = 5.25; },
       [](TConfigData& c) { c.SCH_LowLevelThreshold = 10.0; }},
      {"device beyond list", [](TConfigData& c) { c.AU_DEV_IDX = 7; },
       [](TConfigData& c) { c.AU_DEV_IDX = 0; }},
      {"device -1", [](TConfigData& c) { c.AU_DEV_IDX = -1; }, [](TConfigData& c) { c.AU_DEV_IDX = 0; }},
  };
  for (const auto& k : cases) {
    // Fresh copies for each case keep one case's setters from leaking into the next.
    TConfigData stored = kDefaultConfigData, expected = kDefaultConfigData;
    k.stored(stored);
    k.expected(expected);
    EXPECT_EQ(EncodeConfigData(RoundTrip(stored)), EncodeConfigData(expected)) << k.what;
  }
}

TEST(SettingsPages, FrequenciesAreStoredAsTheNearestKHz) {
  struct Case {
    double mhz;
    int32_t khz;
  };
  // 64.10 is not exact in binary, so truncating its product with 1000 could give one kHz less;
  // 99.9999 MHz is 99999.9 kHz, which rounds up to 100000.
  for (const Case& k : std::vector<Case>{{64.10, 64100}, {87.6, 87600}, {107.99, 107990}, {99.9999, 100000}})
    EXPECT_EQ(MHzToKHz(k.mhz), k.khz) << k.mhz;

  TTunerPage t;
  TConfigData c = kDefaultConfigData;
  PopulateTuner(c, t);
  // Typing a minimum above the maximum is accepted on the page; CollectTuner stores the pair
  // swapped, 105 and 88 MHz becoming 88000 and 105000.
  t.minMHz = 105.00;
  t.maxMHz = 88.00;
  CollectTuner(t, c);
  EXPECT_EQ(c.TUNER_FREQ_MIN, 88000);
  EXPECT_EQ(c.TUNER_FREQ_MAX, 105000);

  // The scheduler keeps a reversed pair; Full range then orders the tuning range.
  TSchedulerPage s;
  PopulateScheduler(c, s);
  s.fromMHz = 100.00;
  s.toMHz = 90.00;
  CollectScheduler(s, c);
  EXPECT_EQ(c.SCH_BS_START, 100000);
  EXPECT_EQ(c.SCH_BS_END, 90000);
  // The tuner page still holds 105 and 88 as typed, because it was not populated again after
  // CollectTuner, so the ordered 88000 and 105000 come from SchedulerFullRange itself.
  SchedulerFullRange(t, s);
  CollectScheduler(s, c);
  EXPECT_EQ(c.SCH_BS_START, 88000);
  EXPECT_EQ(c.SCH_BS_END, 105000);

  // A stored frequency outside 64 ... 108 MHz shows clamped.
  c.TUNER_FREQ_MIN = 50000;
  c.TUNER_FREQ_MAX = 120000;
  // 50000 kHz shows as 64.0 MHz and 120000 as 108.0, the two ends of the page's range.
  PopulateTuner(c, t);
  EXPECT_DOUBLE_EQ(t.minMHz, 64.0);
  EXPECT_DOUBLE_EQ(t.maxMHz, 108.0);
}

TEST(SettingsPages, ReferenceLabelAndStepLists) {
  EXPECT_EQ(MPXRefVppLabel(4.0), "(3.5 Vp-p)");
  // -10.0 is also the value a NaN reference comes back as in DocumentedNormalisations.
  EXPECT_EQ(MPXRefVppLabel(-10.0), "(0.7 Vp-p)");
  EXPECT_EQ(MPXRefVppLabel(-2.0), "(1.8 Vp-p)");
  struct Case {
    int32_t step;
    int current, index;
  };
  // From these cases: steps up to 10 give index 0, 11 to 20 give index 1, and 21 to 50 give index
  // 2, whatever the current index. Above 50 the current index is kept: 51 with current 1 gives 1,
  // and 100 with current 0 gives 0.
  for (const Case& k : std::vector<Case>{{-5, 2, 0},
                                         {10, 2, 0},
                                         {11, 0, 1},
                                         {15, 0, 1},
                                         {20, 2, 1},
                                         {21, 0, 2},
                                         {50, 0, 2},
                                         {51, 1, 1},
                                         {100, 0, 0}})
    EXPECT_EQ(StepIndexFor(k.step, k.current), k.index) << k.step;
  // An index outside the list gives -1 rather than any step.
  EXPECT_EQ(StepForIndex(-1), -1);
}

TEST(SettingsPages, OutputDevicesAndRates) {
  TConfigData c = kDefaultConfigData;
  c.AU_OUT_SR = 96000;
  c.AU_DEV_IDX = 1;
  TOutputPage p;
  PopulateOutput(c, kDevices, p);
  EXPECT_EQ(p.device, 1);
  EXPECT_EQ(p.rate, 48000);  // the device's edit keeps the rate in its range
  EXPECT_EQ(OutputRateLabel(kDevices, 1), "44100 - 48000 Hz");
  // Switching to the default device, whose range is 8000 to 192000, leaves 48000 as it is, since
  // it already lies inside.
  OutputDeviceChanged(kDevices, 0, p);
  EXPECT_EQ(p.rate, 48000);
  EXPECT_EQ(OutputRateLabel(kDevices, 0), "8000 - 192000 Hz");
  EXPECT_EQ(VolumeLabel(55), "55 %");

  // Without a device: empty label, designed range, stored rate kept.
  PopulateOutput(c, {}, p);
  EXPECT_EQ(OutputRateLabel({}, p.device), "");
  // With no device the range comes from fixed bounds, not from a list entry, and the stored rate
  // is not clamped into them.
  const TEditRange r = OutputRateRange({}, p.device);
  EXPECT_EQ(r.lo, 8);
  EXPECT_EQ(r.hi, 48);
  EXPECT_EQ(p.rate, 96000);
}

TEST(SettingsPages, SeparatorKeepsFiveCharacters) {
  TConfigData c = kDefaultConfigData;
  TDateTimePage p;
  PopulateDateTime(c, p);
  // Ten characters are typed, twice the five the record holds.
  p.fmt.setOrderSeparator(" -- at -- ");
  CollectDateTime(p, c);
  EXPECT_EQ(c.DT_FMT.orderSeparator(), " -- a");
  // The first byte holds the length, so the record keeps a length prefix rather than a terminator.
  EXPECT_EQ(c.DT_FMT.DT_ORDER_SEP[0], 5);
}

// The examples for the default format against Python's own formatting of
// the same moment.
TEST(SettingsPages, DateTimeExamplesMatchPython) {
  TDateTimePage p;
  PopulateDateTime(kDefaultConfigData, p);
  // 09:05:03 has one-digit parts, so zero padding in each field is checked against strftime.
  const DateTime moment = EncodeDateTime(2026, 3, 7, 9, 5, 3);
  const TDateTimeExamples e = DateTimeExamples(p, moment, FormatSettings::english());
  zk::test::TempDir dir;
  int rc = -1;
  const std::string py = zk::test::RunPython(dir.path(),
                                             "import datetime\n"
                                             "m = datetime.datetime(2026, 3, 7, 9, 5, 3)\n"
                                             "print(m.strftime('%H:%M:%S, %d-%m-%Y'))\n"
                                             "print(m.strftime('%H:%M:%S'))\n"
                                             "print(m.strftime('%d-%m-%Y'))\n",
                                             {}, rc);
  // A negative code or 127, the shell's code for a command it cannot find, means there is no
  // interpreter, so the test skips rather than fails.
  if (rc < 0 || rc == 127) GTEST_SKIP() << "python3 is not available";
  ASSERT_EQ(rc, 0);
  // The default format gives time first, then date, joined by ", ", in the order strftime prints
  // above.
  EXPECT_EQ(e.dateTime + "\n" + e.time + "\n" + e.date + "\n", py);

  // "Date, Time" puts the date first.
  p.fmt.DT_ORDER = 0;
  // Only DT_ORDER changed since the first call, so the date first and the same parts show what the
  // order flag alone does.
  EXPECT_EQ(DateTimeExamples(p, moment, FormatSettings::english()).dateTime, "07-03-2026, 09:05:03");
}

TEST(SettingsPages, CursorLabels) {
  // Both values show with two decimals: 3.14159 becomes 3.14 and 12 becomes 12.00.
  EXPECT_EQ(CursorLabelText(12, 3.14159), "X:12.00, Y:3.14");
  // On 0 to 24, x of 12 (the midpoint) and x of 3 keep the labels on the right; only 12.5, past
  // the midpoint, moves them left.
  EXPECT_FALSE(CursorLabelsLeft(12, 0, 24));
  EXPECT_FALSE(CursorLabelsLeft(3, 0, 24));
  EXPECT_TRUE(CursorLabelsLeft(12.5, 0, 24));
}

// Default restores exactly the table's fields of one page.
TEST(SettingsPages, DefaultTableTouchesOnlyItsPage) {
  const TConfigData v = Varied(0);
  const auto layout = ConfigDataLayout();
  // Encodes Varied(0) before and after restoring one page, and names each layout field whose byte
  // slice at its offset and width differs, in layout order. A field whose Varied(0) value equals
  // its default cannot show up here.
  auto changedFields = [&](int page) {
    TConfigData c = v;
    RestorePageDefaults(page, kDefaultConfigData, c);
    const auto a = EncodeConfigData(v), b = EncodeConfigData(c);
    std::vector<std::string> names;
    for (const auto& f : layout)
      if (!std::equal(a.begin() + f.offset, a.begin() + f.offset + f.width, b.begin() + f.offset))
        names.push_back(f.name);
    return names;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(changedFields(spGeneral),
            (V{"APP_AutoStart", "APP_StartMinimized", "MAINT_DoBackup", "MAINT_DoClean", "MAINT_CleanDays",
               "MAINT_ArchLogs", "MAINT_ArchDays", "CSV_Delimiter", "APP_DenyPowerEvents"}));
  EXPECT_EQ(changedFields(spOutput), (V{"AU_DEV_IDX", "AU_OUT_SR", "AU_VOLUME"}));
  EXPECT_EQ(changedFields(spLogs),
            (V{"LOG_RDSRAW", "LOG_RDSEXT", "LOG_RDSEXTTIME", "LOG_RDSCHANGE", "LOG_RDSCHANGE1"}));
  EXPECT_EQ(changedFields(spDateTime), (V{"DT_USEDEF", "DT_FMT"}));
  EXPECT_EQ(changedFields(spBandScan), (V{"BS_OnStartup", "BS_OnStartupStep", "BS_AutoOpenInfo"}));
  EXPECT_EQ(changedFields(spScheduler), (V{"SCH_LowLevelThreshold", "SCH_BufferingTime", "SCH_BS_START",
                                           "SCH_BS_END", "SCH_BS_STEP", "SCH_BS_FAST"}));
  // Only counts are checked for these two pages, 17 and 11 changed fields.
  EXPECT_EQ(changedFields(spCommonVisuals).size(), 17u);
  EXPECT_EQ(changedFields(spTuner).size(), 11u);
  EXPECT_EQ(changedFields(spUnitsModes), (V{"APP_RDSMode", "APP_MPXUnits", "APP_RDSUnits", "GPS_SpeedUnits",
                                            "GPS_Coordinates", "RFStrengthMode", "APP_LOUDNESS_UNITS"}));
  // Neither -1 nor kSettingsPageCount selects a page, and neither changes any field.
  EXPECT_TRUE(changedFields(-1).empty());
  EXPECT_TRUE(changedFields(kSettingsPageCount).empty());
}

}  // namespace
}  // namespace zk::app
