#pragma once
// What the campaign controller uses of the program around it, as two ports:
// ICampaignHost stands for the main window (settings, tuning, input, DSP
// settings, band scans, alert broadcast, band-scan histories, averagers,
// collectors, device identity, system log, clocks, database) and
// ICampaignStatusView for the campaign tab's widgets (texts, colours, action
// rows, the start button, chart repaints). The tab implements the view; the
// headless host (campaigns/sim_host) implements the host over the simulated
// receiver; tests record both.
#include <cstdint>
#include <string>

#include "campaigns/campaign_log.h"
#include "core/enums.h"
#include "data/signal/avg_peak.h"
#include "data/signal/history.h"
#include "dsp/dsp_types.h"
#include "storage/db/custom_db_module.h"

namespace zk::rds {
class TRDSDataCollector;
}

namespace zk::campaigns {

enum class TTunerSource : uint8_t { tsrcAntenna, tsrcMPX };

// The fields of the application settings the campaign tab reads and writes.
struct TCampaignSettings {
  TTunerSource TUNER_Source = TTunerSource::tsrcAntenna;
  int32_t TUNER_LastFreq = 9850;  // 10 kHz units
  TIFBandwidth TUNER_IFBandwidth = ifbwWide;
  int32_t TUNER_FREQ_MIN = 87500;  // kHz
  int32_t TUNER_FREQ_MAX = 108000;
  TRDSMode APP_RDSMode = TRDSMode::modeRDS;
  TMPXUnit APP_MPXUnits = TMPXUnit::mpxuKHZ;
  TMPXUnit APP_PILOTUnits = TMPXUnit::mpxuKHZ;
  TMPXUnit APP_RDSUnits = TMPXUnit::mpxuKHZ;
  int32_t GPS_SpeedUnits = 1;  // 0 knots, 1 km/h, 2 miles per hour
  TGeoCoordNotation GPS_Coordinates = TGeoCoordNotation::gcnDecDeg;
  double SCH_LowLevelThreshold = 20.0;  // dBuV
  int32_t SCH_BufferingTime = 2;        // s
  int32_t SCH_BS_START = 87500;         // kHz
  int32_t SCH_BS_END = 108000;
  int32_t SCH_BS_STEP = 100;
  int32_t SCH_BS_FAST = 1;
};

// Alert flags the campaign tab raises, clears or reacts to (bit set).
using TAlertFlags = uint32_t;
inline constexpr TAlertFlags afgScheduler = 1u << 0;
inline constexpr TAlertFlags afgGlobalDisable = 1u << 1;
inline constexpr TAlertFlags afgSchedulerResume = 1u << 2;
inline constexpr TAlertFlags afgConfChange = 1u << 3;
inline constexpr TAlertFlags afgFreqChange = 1u << 4;
inline constexpr TAlertFlags afgBandScan = 1u << 5;
inline constexpr TAlertFlags afgBandScanStop = 1u << 6;
inline constexpr TAlertFlags afgReplay = 1u << 7;

// A band-scan command as the main window broadcasts it. Ids: 0 start,
// 1 sweep to the device, 2 and 6 data, 3 stop, 4 finished, 7 clear.
struct TBandScanInnerCommand {
  int32_t CommandID = 0;
  int32_t Start = 0, Stop = 0, Step = 0;  // kHz
  int32_t SweepsRemaining = 1;
  int32_t SweepsPerformed = 0;
  int32_t FreqCount = 16;
  int32_t MeasCount = 1;
  bool Wide = false;
  bool Fast = true;
};

// Meter ids of the signal store the campaign tab reads.
enum : int {
  kMeterRF = 100,
  kMeterMPX = 104,
  kMeterPILOT = 106,
  kMeterRDS = 107,
  kMeterBER = 108,
  kMeterLEFT = 109,
  kMeterRIGHT = 110,
  kMeterMultipath = 113,
  kMeterSNR = 114,
  kMeterUSN = 115,
  kMeterIFBW = 117,
  kMeterQuality = 121,
};

class ICampaignHost {
 public:
  virtual ~ICampaignHost() = default;

  // The live settings record: read and written in place.
  virtual TCampaignSettings& Settings() = 0;
  // The last confirmed tuned frequency, 10 kHz units.
  virtual int GetLastFreq() = 0;
  // Clamps to the tuner range, tunes and raises the one-shot afgFreqChange.
  virtual void SetFreq(int freq10k) = 0;
  virtual void SetSourceInput(TTunerSource source) = 0;
  // The connection's DSP settings; false (and nothing read) without a
  // connection.
  virtual bool GetDSPConfig(TFTDIConfig& config) = 0;
  virtual void SetDSPConfig(const TFTDIConfig& config) = 0;
  virtual void BandScan(TBandScanInnerCommand& cmd) = 0;
  virtual void AlertForm(TAlertFlags raiseHeld, TAlertFlags clearHeld, TAlertFlags oneShot) = 0;
  // A campaign or a replay runs.
  virtual bool SchedulerOrReplay() = 0;
  // The band-scan model: its main history (scan, average series), its
  // smoothing history (raw series), the series type peaks are found on and
  // the tuner step.
  virtual const TCustomSignalHistory* BandScanHistory() = 0;
  virtual const TCustomSignalHistory* BandScanSmoothHistory() = 0;
  virtual TSignalType BandScanOnSignal() = 0;
  virtual double BandScanTunerStep() = 0;
  // The signal store's averager of a meter, or null.
  virtual const TAvgPeak* FindAP(int meterId) = 0;
  // The units text of a meter definition; empty when there is none.
  virtual std::string MeterUnits(int meterId) = 0;
  virtual const rds::TRDSDataCollector* RDSCollector() = 0;
  virtual bool Stereo() = 0;
  // Device serial, firmware and tuner set-up for the campaign's first record.
  virtual TCampaignSetup SetupInfo() = 0;
  virtual void SystemLog(const std::string& text) = 0;
  // Local date-time (days since 1899-12-30).
  virtual double Now() = 0;
  // The 32-bit system tick count in ms; it wraps.
  virtual uint32_t TickCount() = 0;
  virtual db::ICustomDataBaseModule* DM() = 0;
};

// Value labels of the campaign tab.
enum class TCampaignLabel : uint8_t {
  lbElapsed,
  lbRemaining,
  lbLoops,
  lbTFreq,
  lbTPI,
  lbTLevel,
  lbSwType,
  lbSwFrom,
  lbFreq,
  lbLevel,
  lbMPX,
  lbPILOT,
  lbRDS,
  lbLEFT,
  lbRIGHT,
  lbMultipath,
  lbQuality,
  lbPI,
  lbPTY,
  lbPS,
  lbAF,
  lbBER,
  lbLat,
  lbLon,
  lbSpeed,
};
inline constexpr int kCampaignLabelCount = int(TCampaignLabel::lbSpeed) + 1;

class ICampaignStatusView {
 public:
  virtual ~ICampaignStatusView() = default;
  virtual void SetText(TCampaignLabel label, const std::string& text) = 0;
  // Red font (true) or the normal one.
  virtual void SetRed(TCampaignLabel label, bool red) = 0;
  // Rows 0 to 3 of "Current Action".
  virtual void SetActionRow(int row, const std::string& text) = 0;
  // The start button: "Stop" (running) or "Start".
  virtual void SetRunning(bool running) = 0;
  virtual void SetStartEnabled(bool enabled) = 0;
  virtual void RepaintChart() = 0;
  // The frame's minimum visual time (100 ms shown, 5000 ms hidden) and the
  // frame's own answer whether it may update its visuals.
  virtual int64_t MinVisualTimeMs() = 0;
  virtual bool BaseMayUpdateVisuals() = 0;
};

}  // namespace zk::campaigns
