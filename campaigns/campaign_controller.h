#pragma once
// The GUI half of the campaign state machine and the campaign tab's
// measurement feeds, without widgets. Each scheduler tick runs OnEvent on
// the GUI thread after the thread-side rule: the time limit, the status
// texts, the state's GUI rule (tuning, waiting, band scans, peaks, log
// records) and the pending start, resume and stop requests. The feeds copy
// what the receiver delivers into the scheduler's data pool, each changing
// only its own fields under the pool lock.
//
// GUI thread only (the scheduler waits while OnEvent runs).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "campaigns/campaign_host.h"
#include "campaigns/campaign_log.h"
#include "campaigns/scheduler.h"
#include "data/signal/peak_finder.h"
#include "data/signal/signal_store.h"

namespace zk {
struct TZK2_RSQ;
class TGPSDataCollector;
}  // namespace zk

namespace zk::campaigns {

// "26:03:10": total hours (no wrap after a day), minutes, seconds.
std::string FormatElapsedHMS(int64_t ms);
// "nn:ss.zzz" of an elapsed time.
std::string FormatElapsedMSZ(int64_t ms);

class TCampaignController final : public ICampaignFeeds {
 public:
  static constexpr uint32_t kTuneRetryMs = 1000;
  static constexpr uint32_t kBandScanLimitMs = 60000;
  static constexpr int64_t kRedRemainingMs = 30000;

  // Installs itself as the scheduler's event handler.
  TCampaignController(TScheduler& scheduler, ICampaignHost& host, ICampaignStatusView& view);
  TCampaignController(const TCampaignController&) = delete;
  TCampaignController& operator=(const TCampaignController&) = delete;

  // --- the tab's controls ---
  void SetSelectedCampaign(TCampaign* campaign) { selected_ = campaign; }
  TCampaign* SelectedCampaign() const { return selected_; }
  // cbDurLimit, edCampaignHour (0..23), edCampaignMinute (0..59).
  void SetDurationLimit(bool on, int hours, int minutes);

  // --- start, stop, resume ---
  // The refusal text, empty when the selection can start.
  std::string CheckCampaign() const;
  // btnStartClick: start when idle, else log 100 and stop. Answers the
  // refusal text of a start that was refused (the tab shows the box).
  std::string StartClick();
  std::string StartCampaign();
  void StopCampaign();
  void ResumeCampaign();
  // Puts the settings changed by a running (or interrupted) campaign back
  // into the settings record, without device commands: called before the
  // settings are stored at exit.
  void RestoreOnClose();

  // --- broadcast from the main window ---
  void AlertForm(TAlertFlagSet flags) override;
  void CheckBSCommand(const TBandScanInnerCommand& cmd) override;

  // --- feeds ---
  void AddGPSData(const TGPSDataCollector& gps) override;
  void AddRDSData(const rds::TRDSDataCollector& rds) override;
  void Do_RSQ(const TZK2_RSQ& rsq, double timeStamp, bool settled) override;
  void UpdateSignals();
  bool MayUpdateVisuals();

  // --- the scheduler event ---
  void OnEvent(TScheduler& sender, TSchedulerState& nextState);
  // The states whose GUI rule logs what the run has just measured (a task,
  // a band scan, an analysis, a switch or a loss): the only rules that run
  // while a stop is pending.
  static bool RecordsMeasurement(TSchedulerState state);

  bool Running() const { return running_; }  // btnStart's Tag
  const std::string& Identifier() const { return ident_; }
  double CampaignStart() const { return campaignStart_; }
  double CampaignEnd() const { return campaignEnd_; }
  bool BandScanFinished() const { return bandScanFinished_; }
  TCustomPeakFinder& PeakFinder() { return pf_; }
  TCampaignLogger& Logger() { return logger_; }
  // A log row that could not be stored, or a scheduler failure.
  std::function<void(const std::string& message)> OnError;
  // After every log event: its code and whether the row was stored.
  std::function<void(int32_t code, bool stored)> OnLogged;

 private:
  void logEvent(int32_t code);
  void timeAndCounters();
  void actionRows(TSchedulerState state);
  void taskStatus();
  // The GUI rule of a state, dispatched to its kind's handler.
  void guiRule(TSchedulerState state, TSchedulerState& next);
  void rememberUsersReceiver();
  void setUpReceiver();
  void goOnWithFix(TSchedulerState state, TSchedulerState& next);
  void logOutcome(TSchedulerState state);
  // The tune sub-routine: tune, wait for the station, buffer, observe.
  void tune(TSchedulerState& next);
  void waitForTunedStation(TSchedulerState& next);
  void waitBuffering(TSchedulerState& next);
  void observe(TSchedulerState& next);
  // The band-scan sub-routine.
  void startBandScan(TSchedulerState& next);
  void waitForBandScan(TSchedulerState& next);
  void handPeaksOn(TSchedulerState& next);
  void findPeaks();
  void restoreDevice();
  uint32_t elapsed() const;
  std::string piText(int64_t pi) const;
  void showRDS(const rds::TRDSDataCollector& rds, double vBER);
  // The steps of a signal-quality record: the frequency line (and the RDS
  // lines of a station reported anew), the chart's tuned station and its
  // peak's identity, the readings (labels and pool).
  void showStation(int32_t freq);
  void identifyPeak(int32_t freq);
  void takeReadings(const TZK2_RSQ& rsq, int32_t freq, bool measured);
  bool stationShown() const;
  bool readingsShown() const;
  // The tuner status forgets the readings it showed (levels, deviations,
  // quality), or the station's readings and RDS: the RDS lines come back
  // with the station's first signal-quality record, the readings with its
  // first settled one.
  void forgetReadings();
  void forgetStation();
  // The receiver still settles into the set-up a campaign gave it.
  bool settling();
  // The station tuned to (10 kHz units) has had its first settled record
  // since the last retune.
  bool stationSettledOn(int freq10k) const;

  TScheduler& sch_;
  ICampaignHost& host_;
  ICampaignStatusView& view_;
  TCampaignLogger logger_;
  TCustomPeakFinder pf_;

  TCampaign* selected_ = nullptr;
  bool durLimit_ = false;
  int hours_ = 6, minutes_ = 0;

  bool running_ = false;
  bool wantStart_ = false, wantStop_ = false, wantResume_ = false;
  // PrevTunerSource, PrevFreq, PrevIFBW were saved by a run that has not
  // restored them yet.
  bool restorePending_ = false;
  bool savedPrev_ = false;  // PrevTunerSource and PrevFreq hold this run's values
  bool savedIFBW_ = false;  // PrevIFBW does
  TTunerSource prevTunerSource_ = TTunerSource::tsrcAntenna;
  int prevFreq_ = 0;
  TIFBandwidth prevIFBW_ = ifbwWide;
  double campaignStart_ = 0.0, campaignEnd_ = 0.0;
  std::string ident_;
  uint32_t startTimeMeasure_ = 0;
  bool bandScanFinished_ = false;
  std::vector<TFreqInfo> freqList_;
  int64_t lastVisUpdateMs_ = INT64_MIN / 2;
  // The frequency (kHz) of the station the receiver reports: the RDS lines
  // show its RDS and the stop rows keep it; 0 from a tune until the first
  // signal-quality record of the new station.
  int32_t statusFreq_ = 0;
  // The frequency (kHz) of the station whose settled readings the tuner
  // status and the pool hold; a tune waits for it before buffering. 0 from
  // a tune, an input change or a new IF bandwidth until the station's first
  // settled record.
  int32_t settledFreq_ = 0;
  // The tick count at which a campaign's set-up changed the receiver's
  // input or IF bandwidth, until its readings have settled.
  std::optional<uint32_t> settleFromTick_;
  std::vector<TScanPoint> scan_, smooth_;
};

}  // namespace zk::campaigns
