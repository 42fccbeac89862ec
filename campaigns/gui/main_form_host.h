#pragma once
// The campaign controller's host in the program: the main-window interface
// (settings, tuning, input, DSP settings, band scans, broadcasts, the
// band-scan model, averagers, collectors, device identity), the database the
// tab was handed, the system log through a hook the main window sets, local
// date-times and the monotonic clock's ticks.
#include <functional>
#include <string>

#include "campaigns/campaign_host.h"
#include "core/clock.h"
#include "ui/frames/main_form_intf.h"

namespace zk::campaigns {

class TMainFormCampaignHost final : public ICampaignHost {
 public:
  // mainForm may be null (then nothing is sent and defaults are read).
  TMainFormCampaignHost(ui::ICustomZK2MainForm* mainForm, Clock& clock) : mf_(mainForm), clock_(clock) {}

  void SetMainForm(ui::ICustomZK2MainForm* mainForm) { mf_ = mainForm; }
  void SetDM(db::ICustomDataBaseModule* dm) { dm_ = dm; }
  // The program's system log; without it texts go to the main window's
  // change log as text events.
  std::function<void(const std::string& text)> OnSystemLog;

  TConfigData& Settings() override;
  int GetLastFreq() override;
  void SetFreq(int freq10k) override;
  void SetSourceInput(TTunerSource source) override;
  bool GetDSPConfig(TFTDIConfig& config) override;
  void SetDSPConfig(const TFTDIConfig& config) override;
  void BandScan(TBandScanInnerCommand& cmd) override;
  void AlertForm(TAlertFlagSet raiseHeld, TAlertFlagSet clearHeld, TAlertFlagSet oneShot) override;
  bool SchedulerOrReplay() override;
  const TCustomSignalHistory* BandScanHistory() override;
  const TCustomSignalHistory* BandScanSmoothHistory() override;
  TSignalType BandScanOnSignal() override;
  double BandScanTunerStep() override;
  const TAvgPeak* FindAP(int meterId) override;
  std::string MeterUnits(int meterId) override;
  const rds::TRDSDataCollector* RDSCollector() override;
  bool Stereo() override;
  TCampaignSetup SetupInfo() override;
  void SystemLog(const std::string& text) override;
  double Now() override;
  uint32_t TickCount() override { return uint32_t(clock_.nowMs()); }
  db::ICustomDataBaseModule* DM() override { return dm_; }

 private:
  ui::ICustomZK2MainForm* mf_;
  Clock& clock_;
  db::ICustomDataBaseModule* dm_ = nullptr;
  TConfigData fallback_ = kDefaultConfigData;
};

}  // namespace zk::campaigns
