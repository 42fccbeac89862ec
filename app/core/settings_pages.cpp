/*
 * Maps the settings record to plain page values and back, with one Populate/Collect pair per page,
 * plus helpers for output rate ranges, date/time choice lists, labels and per-page defaults.
 * Populate passes numeric values through EditValue, so a page holds what its edit would show.
 * Collect mostly writes page values back as they stand, reordering or masking a few. Where a page
 * value means no choice (a -1 unit group, no device, a step entry with no step), Collect leaves
 * the record's field as it was. PopulatePages and CollectPages run every page over one record, and
 * RestorePageDefaults copies one page's fields from a defaults record.
 */
#include "app/core/settings_pages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/bits.h"
#include "platform/audio/audio_output.h"

namespace zk::app {

// The value is rounded to the range's decimals before clamping, and NaN is taken as the low end.
// Example with kTuningRange {64, 108, 2}: v = 87.456 gives scale 100 and round(8745.6) = 8746, so
// 87.46. v = 120 rounds to 120 and clamps to 108, and NaN returns 64.
double EditValue(const TEditRange& r, double v) {
  if (std::isnan(v)) return r.lo;
  const double scale = std::pow(10.0, r.decimals);
  const double rounded = std::round(v * scale) / scale;
  return std::clamp(rounded, r.lo, r.hi);
}

namespace {
// This is the integer form for edits without decimals: the rounded, clamped value becomes an int,
// e.g. kCleanDaysRange turns 45 into 30 and 2.5 into 3.
int EditInt(const TEditRange& r, double v) { return static_cast<int>(std::lround(EditValue(r, v))); }
}  // namespace

// ---- General -------------------------------------------------------------
void PopulateGeneral(const TConfigData& c, TGeneralPage& p) {
  p.backup = c.MAINT_DoBackup;
  p.clean = c.MAINT_DoClean;
  p.cleanDays = EditInt(kCleanDaysRange, c.MAINT_CleanDays);
  p.archLogs = c.MAINT_ArchLogs;
  // The archive range starts at 1, so a stored 0 shows 1 and is written back as 1 by
  // CollectGeneral.
  p.archDays = EditInt(kArchDaysRange, c.MAINT_ArchDays);
  p.softAutoStart = c.APP_AutoStart;
  p.startMinimized = c.APP_StartMinimized;
  p.minimizeToTray = c.APP_MinimizeToTray;
  // Anything but tab or semicolon shows the comma, and is stored as one.
  p.csvDelimiter = (c.CSV_Delimiter == 9 || c.CSV_Delimiter == 59) ? c.CSV_Delimiter : 44;
  p.power = c.APP_DenyPowerEvents;
}

// Every field is copied back as it stands, with no clamping here; the range limits were applied
// when the page was filled.
void CollectGeneral(const TGeneralPage& p, TConfigData& c) {
  c.MAINT_DoBackup = p.backup;
  c.MAINT_DoClean = p.clean;
  c.MAINT_CleanDays = p.cleanDays;
  c.MAINT_ArchLogs = p.archLogs;
  c.MAINT_ArchDays = p.archDays;
  c.APP_AutoStart = p.softAutoStart;
  c.APP_StartMinimized = p.startMinimized;
  c.APP_MinimizeToTray = p.minimizeToTray;
  c.CSV_Delimiter = p.csvDelimiter;
  c.APP_DenyPowerEvents = p.power;
}

// ---- Output --------------------------------------------------------------
namespace {
// Checks an index against the list. The page's -1 fails here just like any index past the end.
bool HasDevice(const std::vector<TOutputDevice>& devices, int device) {
  return device >= 0 && device < static_cast<int>(devices.size());
}
}  // namespace

// Makes one entry per device, in the list's order, so an entry's index is the same index that
// PopulateOutput checks AU_DEV_IDX against.
std::vector<TOutputDevice> OutputDevicesOf(const audio::AudioDeviceList& list) {
  std::vector<TOutputDevice> out;
  for (int i = 0; i < list.count(); ++i) {
    const audio::AudioOutput* d = list.device(i);
    // The capabilities give the secondary-buffer rate limits that become the rate edit's range.
    const audio::AudioCaps caps = d->caps();
    out.push_back({d->name(), caps.minSecondaryRate, caps.maxSecondaryRate});
  }
  return out;
}

// Without a valid device, the designed range holds. Otherwise the two rates are ordered, so a
// device reporting min 48000 and max 8000 still yields {8000, 48000, 0}.
TEditRange OutputRateRange(const std::vector<TOutputDevice>& devices, int device) {
  if (!HasDevice(devices, device)) return kDesignedRateRange;
  const auto& d = devices[static_cast<size_t>(device)];
  return {static_cast<double>(std::min(d.minRate, d.maxRate)),
          static_cast<double>(std::max(d.minRate, d.maxRate)), 0};
}

// Goes through OutputRateRange, so the label shows the ordered pair, e.g. "8000 - 48000 Hz" for
// the device above.
std::string OutputRateLabel(const std::vector<TOutputDevice>& devices, int device) {
  if (!HasDevice(devices, device)) return {};
  const TEditRange r = OutputRateRange(devices, device);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d - %d Hz", static_cast<int>(r.lo), static_cast<int>(r.hi));
  return buf;
}

void PopulateOutput(const TConfigData& c, const std::vector<TOutputDevice>& devices, TOutputPage& p) {
  if (devices.empty()) {
    // The rate edit keeps its designed range and shows the stored rate
    // clamped; the page keeps the stored rate so that confirming the dialog
    // does not change it by itself.
    p.device = -1;
    p.rate = c.AU_OUT_SR;
  } else {
    // A stored index past the list, e.g. 5 with two devices, falls back to the first device. The
    // rate is then clamped to that device's range, so a stored 96000 against 8000 ... 48000
    // becomes 48000.
    p.device = HasDevice(devices, c.AU_DEV_IDX) ? c.AU_DEV_IDX : 0;
    p.rate = EditInt(OutputRateRange(devices, p.device), c.AU_OUT_SR);
  }
  // Volume is clamped to 0 ... 100 whether or not a device is listed.
  p.volume = EditInt(kVolumeRange, c.AU_VOLUME);
}

// An index outside the list leaves both device and rate untouched. Otherwise the page's current
// rate, not the stored one, is clamped to the new device's range. Switching to a device with 8000
// ... 22050 turns 44100 into 22050, and switching back does not bring 44100 back.
void OutputDeviceChanged(const std::vector<TOutputDevice>& devices, int device, TOutputPage& p) {
  if (!HasDevice(devices, device)) return;
  p.device = device;
  p.rate = EditInt(OutputRateRange(devices, device), p.rate);
}

void CollectOutput(const TOutputPage& p, TConfigData& c) {
  // Without a listed device there is no entry to store; the index stays.
  if (p.device >= 0) c.AU_DEV_IDX = p.device;
  // The rate is written even without a device; in that case it is the stored rate that
  // PopulateOutput kept.
  c.AU_OUT_SR = p.rate;
  c.AU_VOLUME = p.volume;
}

// ---- Logs ----------------------------------------------------------------
void PopulateLogs(const TConfigData& c, TLogsPage& p) {
  // LOG_RDSRAW carries two flags: bit value 1 for the raw log and 2 for the watermark log.
  p.rawLog = (c.LOG_RDSRAW & 1u) != 0;
  p.watermarkLog = (c.LOG_RDSRAW & 2u) != 0;
  p.summaryLog = (c.LOG_RDSEXT & 1u) != 0;
  p.logTime = EditInt(kLogTimeRange, c.LOG_RDSEXTTIME);
  // Only exactly 1 checks the box. Any other stored value, e.g. 3, shows unchecked and is
  // collected as 0.
  p.dataChange = c.LOG_RDSCHANGE == 1;
  // Bits above the eleven boxes are dropped here, so they are gone from the record after Collect.
  p.changeBits = c.LOG_RDSCHANGE1 & kLogChangeBitsAll;
}

void CollectLogs(const TLogsPage& p, TConfigData& c) {
  // Cleared first, so that only the bits the page shows survive.
  c.LOG_RDSRAW = 0;
  c.LOG_RDSEXT = 0;
  c.LOG_RDSCHANGE = 0;
  c.LOG_RDSCHANGE1 = 0;
  SetFlags(c.LOG_RDSRAW, 1, p.rawLog);
  SetFlags(c.LOG_RDSRAW, 2, p.watermarkLog);
  SetFlags(c.LOG_RDSEXT, 1, p.summaryLog);
  c.LOG_RDSEXTTIME = p.logTime;
  SetFlags(c.LOG_RDSCHANGE, 1, p.dataChange);
  // Masked again so that page bits beyond the boxes never reach the record.
  c.LOG_RDSCHANGE1 = p.changeBits & kLogChangeBitsAll;
}

// ---- Date / Time ---------------------------------------------------------
void PopulateDateTime(const TConfigData& c, TDateTimePage& p) {
  // Only exactly 1 selects the system format; CollectDateTime writes back 1 or 0.
  p.useSystem = c.DT_USEDEF == 1;
  p.fmt = c.DT_FMT;
  // The separator edit holds at most five characters.
  p.fmt.setOrderSeparator(c.DT_FMT.orderSeparator());
}

void CollectDateTime(const TDateTimePage& p, TConfigData& c) {
  c.DT_USEDEF = p.useSystem ? 1 : 0;
  c.DT_FMT = p.fmt;
  c.DT_FMT.setOrderSeparator(p.fmt.orderSeparator());
}

// The lists are built once and returned by reference, so a caller may keep the reference. An
// unknown field gets the shared empty list.
const std::vector<std::string>& DateTimeChoices(int field) {
  static const std::vector<std::string> hours{"--", "h", "hh", "H", "HH"};
  static const std::vector<std::string> minutes{"--", "n", "nn"};
  static const std::vector<std::string> seconds{"--", "s", "ss"};
  static const std::vector<std::string> ampm{"--", "ampm"};
  static const std::vector<std::string> timeSep{" ", ":", ".", "-", "/"};
  static const std::vector<std::string> day{"--", "d", "dd"};
  static const std::vector<std::string> month{"--", "m", "mm", "mmm", "mmmm"};
  static const std::vector<std::string> year{"--", "yy", "yyyy"};
  static const std::vector<std::string> dateSep{" ", "-", "/", "."};
  static const std::vector<std::string> order{"--", "Day", "Month", "Year"};
  static const std::vector<std::string> none;
  switch (field) {
    case dtfTH:
      return hours;
    case dtfTM:
      return minutes;
    case dtfTS:
      return seconds;
    case dtfTAMPM:
      return ampm;
    case dtfTSEP:
      return timeSep;
    case dtfDD:
      return day;
    case dtfDM:
      return month;
    case dtfDY:
      return year;
    case dtfDSEP:
      return dateSep;
    // The three order fields share one list: "--", Day, Month, Year.
    case dtfDO1:
    case dtfDO2:
    case dtfDO3:
      return order;
    default:
      return none;
  }
}

// One page format is rendered three times. The two flags after fmt pick the parts: (false, true)
// for the time alone, (true, false) for the date alone, (true, true) for both.
TDateTimeExamples DateTimeExamples(const TDateTimePage& p, DateTime moment, const FormatSettings& fs) {
  TDateTimeExamples e;
  e.time = FormatDateTimeCustom(moment, p.useSystem, p.fmt, false, true, false, fs);
  e.date = FormatDateTimeCustom(moment, p.useSystem, p.fmt, true, false, false, fs);
  e.dateTime = FormatDateTimeCustom(moment, p.useSystem, p.fmt, true, true, false, fs);
  return e;
}

// ---- Tuner ---------------------------------------------------------------
void PopulateTuner(const TConfigData& c, TTunerPage& p) {
  // Any spacing other than -200, 50 or 200 shows as 100, including 100 itself. -200 and 200 stay
  // distinct choices.
  p.space = (c.TUNER_Space == -200 || c.TUNER_Space == 50 || c.TUNER_Space == 200) ? c.TUNER_Space : 100;
  // Stored values are clamped onto the three radio items, e.g. a stored 5 shows item 2, and
  // Collect then stores 2.
  p.deemphasis = std::clamp<int>(c.TUNER_Deemphasis, 0, 2);
  p.ifBandwidth = std::clamp<int>(c.TUNER_IFBandwidth, 0, 2);
  p.seekRSSI = EditInt(kSeekRange, c.TUNER_SEEK_RSSI);
  p.seekSNR = EditInt(kSeekRange, c.TUNER_SEEK_SNR);
  p.seekWrap = c.TUNER_SEEK_WRAP;
  p.loudnessPeriod = EditInt(kLoudnessPeriodRange, c.TUNER_LOUDNESS_PERIOD);
  // One decimal, -10 ... 4: a stored 2.37 shows 2.4.
  p.mpxRef = EditValue(kMPXRefRange, c.TUNER_MPX_INPUT_FEF);
  // Stored in kHz, converted to MHz, then rounded to two decimals and clamped to 64 ... 108. A
  // stored edge outside the band shows at the band's limit.
  p.minMHz = EditValue(kTuningRange, KHzToMHz(c.TUNER_FREQ_MIN));
  p.maxMHz = EditValue(kTuningRange, KHzToMHz(c.TUNER_FREQ_MAX));
  p.forcedMono = c.TUNER_ForcedMono;
}

void CollectTuner(const TTunerPage& p, TConfigData& c) {
  c.TUNER_Space = p.space;
  // Clamped again before the cast, so an index set outside 0 ... 2 never becomes an enum value
  // without a radio item.
  c.TUNER_Deemphasis = static_cast<TDeemphasis>(std::clamp(p.deemphasis, 0, 2));
  c.TUNER_IFBandwidth = static_cast<TIFBandwidth>(std::clamp(p.ifBandwidth, 0, 2));
  c.TUNER_SEEK_RSSI = p.seekRSSI;
  c.TUNER_SEEK_SNR = p.seekSNR;
  c.TUNER_SEEK_WRAP = p.seekWrap;
  c.TUNER_LOUDNESS_PERIOD = p.loudnessPeriod;
  c.TUNER_MPX_INPUT_FEF = p.mpxRef;
  // A reversed pair is stored in order.
  c.TUNER_FREQ_MIN = MHzToKHz(std::min(p.minMHz, p.maxMHz));
  c.TUNER_FREQ_MAX = MHzToKHz(std::max(p.minMHz, p.maxMHz));
  c.TUNER_ForcedMono = p.forcedMono;
}

std::string MPXRefVppLabel(double referenceDbu) {
  char buf[48];
  // 4 dBu maps to 3.5 Vp-p, and every 20 dB lower divides that by ten. 4 gives "(3.5 Vp-p)"; -10
  // gives 3.5 / 10^0.7 ≈ 0.698, shown as "(0.7 Vp-p)".
  std::snprintf(buf, sizeof buf, "(%.1f Vp-p)", 3.5 / std::pow(10.0, (4.0 - referenceDbu) / 20.0));
  return buf;
}

// ---- Units / Modes -------------------------------------------------------
namespace {
// The two-button unit groups: the first button below 2, the second for 2.
int UnitButton(int v) { return v < 2 ? 1 : (v == 2 ? 2 : -1); }
}  // namespace

void PopulateUnits(const TConfigData& c, TUnitsPage& p) {
  const int rds = static_cast<int>(c.APP_RDSMode);
  // Only 2 selects the second button. Every other stored mode, including 0, shows the first
  // button, which CollectUnits then stores as 1.
  p.rdsMode = rds == 2 ? 2 : 1;
  // A stored 3 gives -1, so no button is checked and CollectUnits keeps the 3.
  p.mpxUnits = UnitButton(static_cast<int>(c.APP_MPXUnits));
  p.pilotUnits = UnitButton(static_cast<int>(c.APP_PILOTUnits));
  p.rdsUnits = UnitButton(static_cast<int>(c.APP_RDSUnits));
  p.loudness = UnitButton(static_cast<int>(c.APP_LOUDNESS_UNITS));
  // Speed has three choices, 0 ... 2; anything else shows 1.
  p.speed = (c.GPS_SpeedUnits >= 0 && c.GPS_SpeedUnits <= 2) ? c.GPS_SpeedUnits : 1;
  const int coords = static_cast<int>(c.GPS_Coordinates);
  p.coordinates = coords == 2 ? 2 : 1;
  // Anything other than 1 becomes 0, both here and in CollectUnits.
  p.rfStrengthMode = c.RFStrengthMode == 1 ? 1 : 0;
}

void CollectUnits(const TUnitsPage& p, TConfigData& c) {
  // After PopulateUnits, only the four groups filled by UnitButton can still be -1; the others
  // always hold a button value.
  if (p.rdsMode >= 0) c.APP_RDSMode = static_cast<TRDSMode>(p.rdsMode);
  if (p.mpxUnits >= 0) c.APP_MPXUnits = static_cast<TMPXUnit>(p.mpxUnits);
  if (p.pilotUnits >= 0) c.APP_PILOTUnits = static_cast<TMPXUnit>(p.pilotUnits);
  if (p.rdsUnits >= 0) c.APP_RDSUnits = static_cast<TMPXUnit>(p.rdsUnits);
  if (p.speed >= 0) c.GPS_SpeedUnits = p.speed;
  if (p.coordinates >= 0) c.GPS_Coordinates = static_cast<TGeoCoordNotation>(p.coordinates);
  if (p.loudness >= 0) c.APP_LOUDNESS_UNITS = static_cast<TLoudnessUnits>(p.loudness);
  c.RFStrengthMode = p.rfStrengthMode == 1 ? 1 : 0;
}

// ---- BandScan ------------------------------------------------------------
void PopulateBandScan(const TConfigData& c, TBandScanPage& p) {
  p.onStartup = c.BS_OnStartup;
  p.startupStep = StepIndexFor(c.BS_OnStartupStep, p.startupStep);
  p.autoOpenInfo = c.BS_AutoOpenInfo;
}

void CollectBandScan(const TBandScanPage& p, TConfigData& c) {
  c.BS_OnStartup = p.onStartup;
  // A step of 0 or less from StepForIndex leaves the stored startup step as it was, so an entry
  // without a step never overwrites it.
  if (const int32_t s = StepForIndex(p.startupStep); s > 0) c.BS_OnStartupStep = s;
  c.BS_AutoOpenInfo = p.autoOpenInfo;
}

// ---- Scheduler -----------------------------------------------------------
void PopulateScheduler(const TConfigData& c, TSchedulerPage& p) {
  // Both ends are rounded and clamped to the tuning band, like the Tuner page's pair, but not put
  // in order.
  p.fromMHz = EditValue(kTuningRange, KHzToMHz(c.SCH_BS_START));
  p.toMHz = EditValue(kTuningRange, KHzToMHz(c.SCH_BS_END));
  p.step = StepIndexFor(c.SCH_BS_STEP, p.step);
  p.fast = c.SCH_BS_FAST == 1;
  p.buffering = EditInt(kSchBufferingRange, c.SCH_BufferingTime);
  // One decimal, 10 ... 90: a stored 95.25 shows 90.
  p.lowLevel = EditValue(kSchLowLevelRange, c.SCH_LowLevelThreshold);
}

void CollectScheduler(const TSchedulerPage& p, TConfigData& c) {
  // Stored as they stand: unlike the tuning range, no ordering.
  c.SCH_BS_START = MHzToKHz(p.fromMHz);
  c.SCH_BS_END = MHzToKHz(p.toMHz);
  // As with the startup step, an entry that maps to no positive step keeps the stored one.
  if (const int32_t s = StepForIndex(p.step); s > 0) c.SCH_BS_STEP = s;
  c.SCH_BS_FAST = p.fast ? 1 : 0;
  c.SCH_BufferingTime = p.buffering;
  c.SCH_LowLevelThreshold = p.lowLevel;
}

// Uses the Tuner page as currently edited, not the record, so an unsaved tuning range is taken.
// Example: min 108 and max 87.5 give Start 87.5 and End 108.
void SchedulerFullRange(const TTunerPage& tuner, TSchedulerPage& p) {
  p.fromMHz = std::min(tuner.minMHz, tuner.maxMHz);
  p.toMHz = std::max(tuner.minMHz, tuner.maxMHz);
}

// ---- Common Visuals ------------------------------------------------------
const std::array<TCommonColour, kCommonColourCount>& CommonColours() {
  // Entry order must match the cc enum and the page's colours array, because Populate, Collect and
  // RestorePageDefaults work by position. Each member pointer names the record field that the
  // entry reads and writes.
  static const std::array<TCommonColour, kCommonColourCount> table{{
      {"sbBackground", "Background", &TConfigData::GRAPH_Background},
      {"sbGrid", "Grid", &TConfigData::GRAPH_GridColor},
      {"sbAxis", "Axis", &TConfigData::GRAPH_AxisColor},
      {"sbSeriesA", "Series A *", &TConfigData::GRAPH_SeriesColorA},
      {"sbSeriesB", "Series B *", &TConfigData::GRAPH_SeriesColorB},
      {"sbCursor", "Cursor *", &TConfigData::GRAPH_ToolsColor},
      {"sbBSBLIBord", "Balloon Inactive Border", &TConfigData::BLN_InactiveBorderColor},
      {"sbBSBLIText", "Balloon Inactive Text", &TConfigData::BLN_InactiveTextColor},
      {"sbBSBLInact", "Balloon Inactive Background", &TConfigData::BLN_InactiveBGColor},
      {"sbBSBLABord", "Balloon Active Border", &TConfigData::BLN_ActiveBorderColor},
      {"sbBSBLAText", "Balloon Active Text", &TConfigData::BLN_ActiveTextColor},
      {"sbBSBLAct", "Balloon Active Background", &TConfigData::BLN_ActiveBGColor},
      {"sbDisplBG", "Background", &TConfigData::DISPLAY_Background},
      {"sbDisplFG", "Highlight", &TConfigData::DISPLAY_Foreground},
      {"sbDisplAlert", "Alert", &TConfigData::DISPLAY_Alert},
  }};
  return table;
}

void PopulateCommonVisuals(const TConfigData& c, TCommonVisualsPage& p) {
  const auto& table = CommonColours();
  // Each colour is read through its member pointer into the same position of the page array.
  for (size_t i = 0; i < table.size(); ++i) p.colours[i] = c.*(table[i].field);
  // Series and cursor widths share the 1 ... 5 range.
  p.lineWidth = EditInt(kLineWidthRange, c.GRAPH_SeriesLineWidth);
  p.cursorWidth = EditInt(kLineWidthRange, c.GRAPH_ToolsLineWidth);
}

void CollectCommonVisuals(const TCommonVisualsPage& p, TConfigData& c) {
  const auto& table = CommonColours();
  for (size_t i = 0; i < table.size(); ++i) c.*(table[i].field) = p.colours[i];
  c.GRAPH_SeriesLineWidth = p.lineWidth;
  c.GRAPH_ToolsLineWidth = p.cursorWidth;
}

std::string CursorLabelText(double x, double y) {
  char buf[96];
  // Two decimals, e.g. x 87.5 and y -3 give "X:87.50, Y:-3.00".
  std::snprintf(buf, sizeof buf, "X:%.2f, Y:%.2f", x, y);
  return buf;
}

// True only past the midpoint: on an axis from 0 to 100, x 60 gives true, and x 50 (exactly the
// middle) gives false.
bool CursorLabelsLeft(double x, double axisMin, double axisMax) { return x > (axisMin + axisMax) / 2.0; }

// ---- The whole dialog ----------------------------------------------------
void PopulatePages(const TConfigData& c, const std::vector<TOutputDevice>& devices, TSettingsPages& p) {
  // Each Populate only reads the record and fills its own page, so their order does not change the
  // result.
  PopulateGeneral(c, p.general);
  PopulateDateTime(c, p.dateTime);
  PopulateOutput(c, devices, p.output);
  PopulateTuner(c, p.tuner);
  PopulateUnits(c, p.units);
  PopulateLogs(c, p.logs);
  PopulateCommonVisuals(c, p.visuals);
  PopulateScheduler(c, p.scheduler);
  PopulateBandScan(c, p.bandScan);
}

// Each Collect writes its own set of record fields, so their order does not change the result.
// APP_Lang is set to "en" on every collect.
void CollectPages(const TSettingsPages& p, TConfigData& c) {
  CollectGeneral(p.general, c);
  CollectDateTime(p.dateTime, c);
  CollectOutput(p.output, c);
  SetShortString(c.APP_Lang, "en");
  CollectTuner(p.tuner, c);
  CollectUnits(p.units, c);
  CollectLogs(p.logs, c);
  CollectCommonVisuals(p.visuals, c);
  CollectScheduler(p.scheduler, c);
  CollectBandScan(p.bandScan, c);
}

// Only the fields listed for the page are copied into c. The pages are not touched, so they show
// the defaults only once the record is populated again.
void RestorePageDefaults(int page, const TConfigData& d, TConfigData& c, TPresetManager* currentPresets,
                         TAntennaManager* currentAntennas, void* defaultVisualValues) {
  switch (page) {
    case spGeneral:
      c.APP_AutoStart = d.APP_AutoStart;
      c.APP_MinimizeToTray = d.APP_MinimizeToTray;
      c.APP_StartMinimized = d.APP_StartMinimized;
      c.MAINT_DoBackup = d.MAINT_DoBackup;
      c.MAINT_DoClean = d.MAINT_DoClean;
      c.MAINT_CleanDays = d.MAINT_CleanDays;
      c.MAINT_ArchLogs = d.MAINT_ArchLogs;
      c.MAINT_ArchDays = d.MAINT_ArchDays;
      c.CSV_Delimiter = d.CSV_Delimiter;
      c.APP_DenyPowerEvents = d.APP_DenyPowerEvents;
      break;
    case spCommonVisuals:
      for (const auto& col : CommonColours()) c.*(col.field) = d.*(col.field);
      c.GRAPH_SeriesLineWidth = d.GRAPH_SeriesLineWidth;
      c.GRAPH_ToolsLineWidth = d.GRAPH_ToolsLineWidth;
      break;
    case spSigApp:
      // Takes the caller's value as given, which is null when the argument is omitted.
      c.VisualValues = defaultVisualValues;
      break;
    case spUnitsModes:
      c.APP_RDSMode = d.APP_RDSMode;
      c.APP_MPXUnits = d.APP_MPXUnits;
      c.APP_PILOTUnits = d.APP_PILOTUnits;
      c.APP_RDSUnits = d.APP_RDSUnits;
      c.GPS_SpeedUnits = d.GPS_SpeedUnits;
      c.GPS_Coordinates = d.GPS_Coordinates;
      c.RFStrengthMode = d.RFStrengthMode;
      // Also restores attenuator, cable loss and the antenna profile ID, which no Units page value
      // carries.
      c.ExternalAttenuator = d.ExternalAttenuator;
      c.CableLoss = d.CableLoss;
      c.CurrentAntennaProfileID = d.CurrentAntennaProfileID;
      c.APP_LOUDNESS_UNITS = d.APP_LOUDNESS_UNITS;
      break;
    case spBandScan:
      c.BS_OnStartup = d.BS_OnStartup;
      c.BS_OnStartupStep = d.BS_OnStartupStep;
      c.BS_AutoOpenInfo = d.BS_AutoOpenInfo;
      break;
    case spAntProfiles:
      // Hands back the live manager pointer rather than a value from the defaults record.
      c.AntennaManager = currentAntennas;
      break;
    case spTuner:
      c.TUNER_Space = d.TUNER_Space;
      c.TUNER_FREQ_MIN = d.TUNER_FREQ_MIN;
      c.TUNER_FREQ_MAX = d.TUNER_FREQ_MAX;
      c.TUNER_ForcedMono = d.TUNER_ForcedMono;
      c.TUNER_Deemphasis = d.TUNER_Deemphasis;
      c.TUNER_IFBandwidth = d.TUNER_IFBandwidth;
      c.TUNER_SEEK_RSSI = d.TUNER_SEEK_RSSI;
      c.TUNER_SEEK_SNR = d.TUNER_SEEK_SNR;
      c.TUNER_SEEK_WRAP = d.TUNER_SEEK_WRAP;
      c.TUNER_LOUDNESS_PERIOD = d.TUNER_LOUDNESS_PERIOD;
      c.TUNER_MPX_INPUT_FEF = d.TUNER_MPX_INPUT_FEF;
      break;
    case spPresets:
      c.UsePSForPreset = d.UsePSForPreset;
      c.PresetManager = currentPresets;
      break;
    case spOutput:
      // The device index is restored as the defaults hold it, even if the current list has no such
      // entry; PopulateOutput then falls back to the first device.
      c.AU_DEV_IDX = d.AU_DEV_IDX;
      c.AU_OUT_SR = d.AU_OUT_SR;
      c.AU_VOLUME = d.AU_VOLUME;
      break;
    case spLogs:
      c.LOG_RDSRAW = d.LOG_RDSRAW;
      c.LOG_RDSEXT = d.LOG_RDSEXT;
      c.LOG_RDSEXTTIME = d.LOG_RDSEXTTIME;
      c.LOG_RDSCHANGE = d.LOG_RDSCHANGE;
      c.LOG_RDSCHANGE1 = d.LOG_RDSCHANGE1;
      break;
    case spDateTime:
      c.DT_USEDEF = d.DT_USEDEF;
      c.DT_FMT = d.DT_FMT;
      break;
    case spScheduler:
      c.SCH_BufferingTime = d.SCH_BufferingTime;
      c.SCH_LowLevelThreshold = d.SCH_LowLevelThreshold;
      c.SCH_BS_START = d.SCH_BS_START;
      c.SCH_BS_END = d.SCH_BS_END;
      c.SCH_BS_STEP = d.SCH_BS_STEP;
      c.SCH_BS_FAST = d.SCH_BS_FAST;
      break;
    default:
      break;
  }
}

}  // namespace zk::app
