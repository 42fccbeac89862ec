#pragma once
// What the campaign controller uses of the program around it, as two ports:
// ICampaignHost stands for the main window (settings, tuning, input, DSP
// settings, band scans, alert broadcast, band-scan histories, averagers,
// collectors, device identity, system log, clocks, database) and
// ICampaignStatusView for the campaign tab's widgets (texts, colours, action
// rows, the start button, chart repaints). The tab implements the view; the
// headless host (app/core/sim_host) implements the host over the simulated
// receiver; tests record both.
#include <cstdint>
#include <string>

#include "campaigns/campaign_log.h"
#include "core/alert_flags.h"
#include "core/enums.h"
#include "data/settings/config_data.h"
#include "data/settings/inner_commands.h"
#include "data/signal/avg_peak.h"
#include "data/signal/history.h"
#include "dsp/dsp_types.h"
#include "storage/db/custom_db_module.h"

namespace zk {
struct TZK2_RSQ;
class TGPSDataCollector;
}  // namespace zk
namespace zk::rds {
class TRDSDataCollector;
}

namespace zk::campaigns {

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

  // The main window's live settings record: read and written in place.
  virtual TConfigData& Settings() = 0;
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
  virtual void AlertForm(TAlertFlagSet raiseHeld, TAlertFlagSet clearHeld, TAlertFlagSet oneShot) = 0;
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

// What the program hands the campaign tab: the broadcasts, the band-scan
// commands and every GPS, RDS and signal-quality feed. The controller takes
// them; the tab takes them to show them and passes them on.
class ICampaignFeeds {
 public:
  virtual ~ICampaignFeeds() = default;
  virtual void AlertForm(TAlertFlagSet flags) = 0;
  virtual void CheckBSCommand(const TBandScanInnerCommand& cmd) = 0;
  virtual void AddGPSData(const TGPSDataCollector& gps) = 0;
  virtual void AddRDSData(const rds::TRDSDataCollector& rds) = 0;
  // Every signal-quality record of the antenna input. settled: the
  // averagers (FindAP) have just taken it in; otherwise the station's data
  // still settle after a tune, an input change or readiness, and the
  // averagers have not.
  virtual void Do_RSQ(const TZK2_RSQ& rsq, double timeStamp, bool settled) = 0;
};

}  // namespace zk::campaigns
