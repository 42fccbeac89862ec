#pragma once
// What the pages of the settings dialog show, as plain values, and the two
// mappings per page: Populate (record -> page, in place, so whatever a record
// value does not choose stays as the page showed it) and Collect (page ->
// record). The dialog's widgets only display these values and write the
// user's changes back into them, so everything the dialog decides is here and
// tested without widgets. Number edits keep their values inside their ranges
// exactly as the edits do; frequencies are shown in MHz and stored in kHz.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/colors.h"
#include "core/datetime.h"
#include "data/settings/config_data.h"
#include "data/settings/output_volume.h"
#include "data/settings/scan_steps.h"

namespace zk::audio {
class AudioDeviceList;
}

namespace zk::app {

// The pages in the order of the page control; SetPage and DefaultSettings
// take these indices.
enum TSettingsPageIndex : int {
  spGeneral = 0,
  spCommonVisuals = 1,
  spSigApp = 2,
  spUnitsModes = 3,
  spBandScan = 4,
  spAntProfiles = 5,
  spTuner = 6,
  spPresets = 7,
  spOutput = 8,
  spLogs = 9,
  spDateTime = 10,
  spScheduler = 11,
};
constexpr int kSettingsPageCount = 12;

// A number edit's range and the decimals it shows.
struct TEditRange {
  double lo, hi;
  int decimals;
};
// The value an edit with that range holds after being given v.
double EditValue(const TEditRange& r, double v);

// Frequencies (MHzToKHz, KHzToMHz) and the step lists (StepChoices,
// StepIndexFor, StepForIndex) come from data/settings/scan_steps.h.

constexpr TEditRange kCleanDaysRange{0, 30, 0};
constexpr TEditRange kArchDaysRange{1, 365, 0};
constexpr TEditRange kVolumeRange{0, 100, 0};
constexpr TEditRange kLogTimeRange{1, 30, 0};
constexpr TEditRange kTuningRange{64, 108, 2};
constexpr TEditRange kSeekRange{0, 90, 0};
constexpr TEditRange kLoudnessPeriodRange{10, 120, 0};
constexpr TEditRange kMPXRefRange{-10, 4, 1};
constexpr TEditRange kSchBufferingRange{1, 10, 0};
constexpr TEditRange kSchLowLevelRange{10, 90, 1};
constexpr TEditRange kLineWidthRange{1, 5, 0};
// The rate edit's designed range, kept while no output device is listed.
constexpr TEditRange kDesignedRateRange{8, 48, 0};

// ---- General -------------------------------------------------------------
struct TGeneralPage {
  bool softAutoStart = false, startMinimized = false, minimizeToTray = false;
  bool backup = false, clean = false;
  int cleanDays = 0;
  bool archLogs = false;
  int archDays = 1;
  int csvDelimiter = 44;  // 44 comma, 59 semicolon, 9 tab
  bool power = false;
};
void PopulateGeneral(const TConfigData& c, TGeneralPage& p);
void CollectGeneral(const TGeneralPage& p, TConfigData& c);

// ---- Output --------------------------------------------------------------
struct TOutputDevice {
  std::string name;
  uint32_t minRate = 0, maxRate = 0;  // secondary-buffer sample rates, Hz
};
struct TOutputPage {
  int device = -1;  // entry of the device list; -1 while the list is empty
  int rate = 8;     // the value written back (the edit may show it clamped)
  int volume = 0;
};
// The listed output devices with their rate ranges, in list order.
std::vector<TOutputDevice> OutputDevicesOf(const audio::AudioDeviceList& list);
// The rate edit's range: the device's rates, or the designed range.
TEditRange OutputRateRange(const std::vector<TOutputDevice>& devices, int device);
// "%d - %d Hz" of the device's rates; empty without a device.
std::string OutputRateLabel(const std::vector<TOutputDevice>& devices, int device);
void PopulateOutput(const TConfigData& c, const std::vector<TOutputDevice>& devices, TOutputPage& p);
// Another device chosen: the rate is kept inside that device's range.
void OutputDeviceChanged(const std::vector<TOutputDevice>& devices, int device, TOutputPage& p);
void CollectOutput(const TOutputPage& p, TConfigData& c);

// ---- Logs ----------------------------------------------------------------
struct TLogsPage {
  bool rawLog = false, watermarkLog = false, summaryLog = false;
  int logTime = 1;
  bool dataChange = false;
  uint32_t changeBits = 0;  // the LOG_RDSCHANGE1 boxes, bit values 1 ... 1024
};
constexpr uint32_t kLogChangeBitsAll = 0x7FF;
void PopulateLogs(const TConfigData& c, TLogsPage& p);
void CollectLogs(const TLogsPage& p, TConfigData& c);

// ---- Date / Time ---------------------------------------------------------
struct TDateTimePage {
  bool useSystem = false;
  // The list indices; one outside its list shows no selection and is written
  // back unchanged.
  TCustomDateTimeFormat fmt{};
};
void PopulateDateTime(const TConfigData& c, TDateTimePage& p);
void CollectDateTime(const TDateTimePage& p, TConfigData& c);
// The choice lists of the page, in the order of the format's fields TH ...
// DO3 (the three order lists share one).
const std::vector<std::string>& DateTimeChoices(int field);
enum : int { dtfTH, dtfTM, dtfTS, dtfTAMPM, dtfTSEP, dtfDD, dtfDM, dtfDY, dtfDSEP, dtfDO1, dtfDO2, dtfDO3 };
// The three examples of the page: the time alone, the date alone, both.
struct TDateTimeExamples {
  std::string time, date, dateTime;
};
TDateTimeExamples DateTimeExamples(const TDateTimePage& p, DateTime moment,
                                   const FormatSettings& fs = UserFormatSettings());

// ---- Tuner ---------------------------------------------------------------
struct TTunerPage {
  double minMHz = 64, maxMHz = 64;
  bool forcedMono = false;
  int deemphasis = 0, ifBandwidth = 0;  // item index of the radio groups
  int seekRSSI = 0, seekSNR = 0;
  bool seekWrap = false;
  int space = 100;  // 50, 100, -200 (odd) or 200 (even)
  int loudnessPeriod = 10;
  double mpxRef = 4.0;
};
void PopulateTuner(const TConfigData& c, TTunerPage& p);
void CollectTuner(const TTunerPage& p, TConfigData& c);
// "(%.1f Vp-p)" of 3.5 / 10^((4 - reference) / 20).
std::string MPXRefVppLabel(double referenceDbu);

// ---- Units / Modes -------------------------------------------------------
// Each value is that of the checked button; -1 when no button of the group
// is checked (the field then keeps what the record held).
struct TUnitsPage {
  int rdsMode = -1, mpxUnits = -1, pilotUnits = -1, rdsUnits = -1;
  int speed = -1, coordinates = -1, loudness = -1;
  int rfStrengthMode = 0;  // no control: carried through, 1 or 0
};
void PopulateUnits(const TConfigData& c, TUnitsPage& p);
void CollectUnits(const TUnitsPage& p, TConfigData& c);

// ---- BandScan ------------------------------------------------------------
struct TBandScanPage {
  bool autoOpenInfo = false, onStartup = false;
  int startupStep = 0;  // entry of the step list (designed: "10 kHz")
};
void PopulateBandScan(const TConfigData& c, TBandScanPage& p);
void CollectBandScan(const TBandScanPage& p, TConfigData& c);

// ---- Scheduler -----------------------------------------------------------
struct TSchedulerPage {
  int buffering = 1;
  double lowLevel = 10;
  double fromMHz = 64, toMHz = 64;
  int step = 0;  // entry of the step list (designed: "10 kHz")
  bool fast = false;
};
void PopulateScheduler(const TConfigData& c, TSchedulerPage& p);
void CollectScheduler(const TSchedulerPage& p, TConfigData& c);
// "Full range": Start and End take the tuning range as the Tuner page shows
// it, in ascending order.
void SchedulerFullRange(const TTunerPage& tuner, TSchedulerPage& p);

// ---- Common Visuals ------------------------------------------------------
struct TCommonColour {
  const char* button;  // object name of the colour button
  const char* label;
  TColor TConfigData::*field;
};
// The fifteen colours in the page's order.
constexpr int kCommonColourCount = 15;
const std::array<TCommonColour, kCommonColourCount>& CommonColours();
enum : int {
  ccBackground,
  ccGrid,
  ccAxis,
  ccSeriesA,
  ccSeriesB,
  ccCursor,
  ccBlnInactiveBorder,
  ccBlnInactiveText,
  ccBlnInactiveBG,
  ccBlnActiveBorder,
  ccBlnActiveText,
  ccBlnActiveBG,
  ccDisplayBG,
  ccDisplayFG,
  ccDisplayAlert
};
struct TCommonVisualsPage {
  // Stored colour words, kept as they are (a system colour stays one).
  std::array<TColor, kCommonColourCount> colours{};
  int lineWidth = 1, cursorWidth = 1;
};
void PopulateCommonVisuals(const TConfigData& c, TCommonVisualsPage& p);
void CollectCommonVisuals(const TCommonVisualsPage& p, TConfigData& c);
// The sample chart's cursor labels: "X:%.2f, Y:%.2f", and whether the boxes
// lie left of the cursor (beyond the middle of the bottom axis' range).
std::string CursorLabelText(double x, double y);
bool CursorLabelsLeft(double x, double axisMin, double axisMax);

// ---- The whole dialog ----------------------------------------------------
struct TSettingsPages {
  TGeneralPage general;
  TCommonVisualsPage visuals;
  TUnitsPage units;
  TBandScanPage bandScan;
  TTunerPage tuner;
  TOutputPage output;
  TLogsPage logs;
  TDateTimePage dateTime;
  TSchedulerPage scheduler;
};
// Every page of this module from the record, and back. Collect also sets
// APP_Lang to "en". Fields that no page shows are left alone.
void PopulatePages(const TConfigData& c, const std::vector<TOutputDevice>& devices, TSettingsPages& p);
void CollectPages(const TSettingsPages& p, TConfigData& c);

// Copies the fields that the Default button restores for one page from
// defaults into c. The Presets and Antenna Profiles pages take the live
// managers back (currentPresets / currentAntennas); Signal Appearance takes a
// list of default meter definitions the caller made (defaultVisualValues).
// Any other index changes nothing.
void RestorePageDefaults(int page, const TConfigData& defaults, TConfigData& c,
                         TPresetManager* currentPresets = nullptr, TAntennaManager* currentAntennas = nullptr,
                         void* defaultVisualValues = nullptr);

}  // namespace zk::app
