#pragma once
// The campaign host without a window: what the main window, the graphs tab
// and the band-scan tab do for the campaign tab, over the headless receiver
// chain (the simulated receiver in virtual time) and a real database module
// over a folder. It feeds the controller every GPS block, RDS group and
// signal-quality record (marked settled or not), keeps the averagers of the
// RF level and multipath (cleared at every tune and fed only once the data
// has settled, 3000 ms after a tune, input change or readiness), builds the
// band-scan history from the device's scan blocks, finds its peaks at the
// end and broadcasts every band-scan command. Device loss raises
// afgGlobalDisable; readiness afterwards raises afgSchedulerResume when a
// campaign was running.
//
// Everything here runs on the caller's thread (the one that plays the GUI
// thread): RunFor pumps the chain and delivers its messages.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "campaigns/campaign_host.h"
#include "data/gps/gps_collector.h"
#include "data/rds/rds_collector.h"
#include "data/signal/peak_finder.h"
#include "data/signal/signal_store.h"
#include "app/core/host_chain.h"
#include "link/zk2_commands.h"
#include "storage/db/dbm_fb.h"

namespace zk::campaigns {

class TCampaignController;

struct TCampaignSimHostOptions {
  std::filesystem::path DbFolder;  // the database module's data folder
  uint32_t StartKHz = 98500;
  sim::GpsDriveParams Gps;
  std::shared_ptr<sim::StationTable> Stations;  // nullptr: the default table
  // Local date-time of virtual time 0.
  double StartDate = 0.0;  // 0: 2027-01-01 12:00
};

class TCampaignSimHost final : public ICampaignHost {
 public:
  explicit TCampaignSimHost(TCampaignSimHostOptions options);
  ~TCampaignSimHost() override;
  TCampaignSimHost(const TCampaignSimHost&) = delete;
  TCampaignSimHost& operator=(const TCampaignSimHost&) = delete;

  // The controller that gets the feeds and broadcasts.
  void SetController(TCampaignController* c);
  // Who gets them instead of the controller: the campaign tab, which shows
  // them and passes them on to its own controller.
  void SetFeeds(ICampaignFeeds* feeds) { feeds_ = feeds; }
  // Starts the chain and runs until the device is ready (false on time-out).
  bool Start(int64_t timeoutMs = 20000);
  void RunFor(int64_t ms);
  void Stop();

  THostChain& Chain() { return chain_; }
  Clock& clock() { return chain_.clock(); }
  bool Ready() const { return ready_; }
  TAlertFlagSet Held() const { return held_; }
  const std::vector<std::string>& Log() const { return log_; }
  int ConfChanges() const { return confChanges_; }
  db::TDBMFB& Database() { return *dbm_; }

  // --- test hooks ---
  void SetStationLevel(uint32_t kHz, double dBuV);
  void SetStationPI(uint32_t kHz, uint16_t pi);
  void SetGpsOutage(bool on);
  void SetLoseScanEnd(bool on);
  void Unplug();
  void Plug();

  // --- ICampaignHost ---
  TConfigData& Settings() override { return settings_; }
  int GetLastFreq() override { return lastFreq_; }
  void SetFreq(int freq10k) override;
  void SetSourceInput(TTunerSource source) override;
  bool GetDSPConfig(TFTDIConfig& config) override;
  void SetDSPConfig(const TFTDIConfig& config) override;
  void BandScan(TBandScanInnerCommand& cmd) override;
  void AlertForm(TAlertFlagSet raiseHeld, TAlertFlagSet clearHeld, TAlertFlagSet oneShot) override;
  bool SchedulerOrReplay() override { return held_.intersects({afgScheduler, afgReplay}); }
  const TCustomSignalHistory* BandScanHistory() override { return &scan_; }
  const TCustomSignalHistory* BandScanSmoothHistory() override { return &smooth_; }
  TSignalType BandScanOnSignal() override { return TSignalType::stAverage; }
  double BandScanTunerStep() override { return double(scanStepKHz_); }
  const TAvgPeak* FindAP(int meterId) override;
  std::string MeterUnits(int meterId) override;
  const rds::TRDSDataCollector* RDSCollector() override { return &rds_; }
  bool Stereo() override;
  TCampaignSetup SetupInfo() override;
  void SystemLog(const std::string& text) override { log_.push_back(text); }
  double Now() override;
  uint32_t TickCount() override { return uint32_t(chain_.clock().nowMs()); }
  db::ICustomDataBaseModule* DM() override { return dbm_.get(); }

 private:
  void broadcast(TAlertFlagSet flags);
  void broadcastScan(const TBandScanInnerCommand& cmd);
  bool settled();
  void onRsq(const TZK2_RSQ& r);
  void onRds(const TRDSGroup& g);
  void onPacket(const TConnAMessage& m);
  void onStatus(TConnAStatus s);
  void onReady();
  void onScanBlock(const std::optional<TZK2BandScanBlock>& block);
  void editStation(uint32_t kHz, const std::function<void(sim::SignalParams&)>& edit);

  TCampaignSimHostOptions opt_;
  THostChain chain_;
  std::unique_ptr<db::TDBMFB> dbm_;
  ICampaignFeeds* feeds_ = nullptr;
  TConfigData settings_ = kDefaultConfigData;
  rds::TRDSDataCollector rds_;
  TGPSDataCollector gps_;
  std::map<int, std::unique_ptr<TAvgPeak>> aps_;
  TCustomSignalHistory scan_, smooth_;
  TCustomPeakFinder scanPeaks_;
  int32_t scanStepKHz_ = 100;
  bool scanRunning_ = false;
  bool stereo_ = false;
  int lastFreq_ = 0;
  int64_t settledFromMs_ = 0;
  bool ready_ = false;
  bool everReady_ = false;
  TAlertFlagSet held_;
  TAlertFlagSet remembered_;
  int confChanges_ = 0;
  std::vector<std::string> log_;
};

}  // namespace zk::campaigns
