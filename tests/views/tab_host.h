#pragma once
// The main window for tab tests: implements the main-window interface for
// the views it hosts over the whole simulated receiver chain (THostChain) in
// virtual time. It keeps the shell's state through the shell's own headless
// logic (TMainFormCore: settled data, the calibration check, the held and
// one-shot alert broadcast in the program's view order, default settings
// records), forwards FindSig/FindAP to a hosted graphs tab, feeds RDS and GPS
// collectors from the packets and hands RSQ records and RDS changes to the
// hosted views in the program's fan-out order. Messages reach a view's
// handler on the test thread.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/core/main_form_core.h"
#include "app/core/view_slots.h"
#include "data/gps/gps_collector.h"
#include "data/meters/visual_value.h"
#include "data/rds/rds_collector.h"
#include "link/host_chain.h"
#include "ui/frames/main_form_intf.h"
#include "ui/frames/sub_form.h"
#include "ui/print/print_form.h"

namespace zk::views {
class TtbGraphs;
class TtbMain;
}  // namespace zk::views

namespace zk::test {

class TabHost : public QWidget, public ui::ICustomZK2MainForm, public app::IShellViews {
 public:
  // The date-time at the chain clock's origin (a day in 2025): every stamp
  // the host and the DSP engine give runs on the chain's virtual clock.
  static constexpr double kBaseDateTime = 45800.0;

  explicit TabHost(THostChainOptions options = {});
  ~TabHost() override;

  // --- hosting ---------------------------------------------------------------------
  // A view in a slot (not owned); a graphs tab also becomes the signal store
  // and listens for statistics, a main tab is pushed to.
  void Host(app::TViewSlot slot, ui::TZK2SubFormBase* view);
  void HostGraphs(views::TtbGraphs* graphs);
  void HostMain(views::TtbMain* main);
  // Starts the chain (connects; the device becomes ready on its own).
  void Start();
  // Runs ms of the chain's clock, handling messages every 10 ms.
  void RunFor(int64_t ms);
  void Stop();

  THostChain& Chain() { return *chain_; }
  app::TMainFormCore& Core() { return core_; }
  Clock& clock() { return chain_->clock(); }
  double NowDateTime() const;
  TVisualValueList& Definitions() { return defs_; }
  rds::TRDSDataCollector& RDSC() { return rdsc_; }
  TGPSDataCollector& GPSC() { return gpsc_; }

  // Every broadcast a view received: slot name and flags.
  struct Broadcast {
    std::string view;
    TAlertFlagSet flags;
  };
  std::vector<Broadcast> broadcasts;
  // The print sink: Print runs the program's print command over the hosted
  // views into the preview dialog, whose only printer is a PDF file here.
  QString pdfFile;
  QStringList printErrors;
  int prints = 0;
  bool printed = false;

  // --- ICustomZK2MainForm ---------------------------------------------------------------
  void _ac_AboutExecute(QObject*) override {}
  void _ac_HelpExecute(QObject*) override {}
  TFTDIConnA* GetFTDI() override;
  void SetStayInMode(int32_t) override {}
  int32_t GetStayInMode() override { return 0; }
  int32_t GetLastFreq() override { return static_cast<int32_t>(chain_->Script().TunedKHz() / 10); }
  uint32_t GetFW() override { return core_.GetFW(); }
  int32_t GetCalibrationValid() override { return core_.GetCalibrationValid(); }
  bool GetAppReady() override { return core_.GetAppReady(); }
  bool GetDataSettled() override { return core_.GetDataSettled(); }
  TPrintPreviewForm1* GetPPF() override;
  TsigBandScan* GetSigBandScan() override { return nullptr; }
  TConfigData* GetAppConfig() override { return core_.GetAppConfig(); }
  TVisualConfigData* GetAppVisConfig() override { return core_.GetAppVisConfig(); }
  TDeviceCalibration* GetDevCalibration() override { return core_.GetDevCalibration(); }
  TZK2_ANS_INFO* GetDeviceInfo() override { return core_.GetDeviceInfo(); }
  const std::vector<std::unique_ptr<TCustomWindowing>>& GetFFTWindows() override { return fftWindows_; }
  TsigFFT* GetSigFFT() override { return nullptr; }
  TFFTProcessor* GetFFTP() override { return nullptr; }
  TRDSDataCollector* GetRDSC() override { return &rdsc_; }
  TGPSDataCollector* GetGPSC() override { return &gpsc_; }
  int32_t GetVectoredLogoIdx() override { return core_.GetVectoredLogoIdx(); }
  float GetAgcAtt() override { return core_.GetAgcAtt(); }
  void SetAgcAtt(float v) override { core_.SetAgcAtt(v); }
  float GetPGA() override { return core_.GetPGA(); }
  void SetPGA(float v) override { core_.SetPGA(v); }
  float GetFMLNA() override { return core_.GetFMLNA(); }
  void SetFMLNA(float v) override { core_.SetFMLNA(v); }
  int32_t GetStereo() override { return stereo_; }
  void SetStereo(int32_t v) override { stereo_ = v; }
  bool GetSchedulerOrReplay() override { return core_.GetSchedulerOrReplay(); }
  double GetQuality() override { return core_.GetQuality(); }
  void SetQuality(double v) override { core_.SetQuality(v); }
  bool GetRecordMode() override { return false; }
  void SetRecordMode(bool) override {}
  bool GetReplayMode() override { return false; }
  void SetReplayMode(bool) override {}
  bool GetReplayPlaying() override { return false; }
  // 10 kHz units, as the program: the host tunes and the settling restarts.
  void SetFreq(uint16_t freq10kHz) override;
  void SetSourceInput(TTunerSource input) override;
  void EnableApp(bool, char) override {}
  void AlertForm(TAlertFlagSet inc, TAlertFlagSet ex, TAlertFlagSet oneShot) override;
  void ResetDevice() override {}
  void PopulateSettings() override {}
  void PopulateDSRASettings() override {}
  void PopulateCalibration() override {}
  void CollectSettings() override {}
  void ActivateTab(QObject*) override {}
  int32_t ActiveTab() override { return 0; }
  void DrawLogo(QPainter& painter, const QRect& target, int32_t logoType, int32_t alignType,
                int32_t stretchType, const QRect& padding, const QRect& stretch) override;
  void OnPresetSaveClick(QObject*) override {}
  void OnDateTimeFormat(double dt, bool wantDate, bool wantTime, bool asFormat, QString& dts) override;
  void BandScan(TBandScanInnerCommand&) override {}
  void BandScanSendCommand(const TBandScanInnerCommand&) override {}
  void FFTCommand(TFFTInnerCommand&) override {}
  void FFTCommandBroadcast(const TFFTInnerCommand&) override {}
  void FreqSeek(TFreqSeekInnerCommand&) override {}
  void FreqSeekBroadcast(const TFreqSeekInnerCommand&) override {}
  TCustomSignal* FindSig(int32_t vvbId) override;
  TAvgPeak* FindAP(int32_t vvbId) override;
  void RegisterChange(int32_t, const QString&) override {}
  void RegisterChange(int32_t, const void*, int32_t) override {}
  void Print() override;
  void ToggleRecordMode() override {}
  void ToggleReplayMode() override {}

  // --- app::IShellViews: the core's broadcast reaches the hosted views here -------------
  void AlertForm(app::TViewSlot slot, TAlertFlagSet flags, int32_t& resE, bool passive) override;
  void CheckBSCommand(app::TViewSlot, const TBandScanInnerCommand&) override {}
  void CheckFFTCommand(app::TViewSlot, const TFFTInnerCommand&) override {}
  void OnACRD(app::TViewSlot, const db::TACRDLOGRecord&) override {}
  void DoRSQ(app::TViewSlot slot, const TZK2_RSQ& rsq, double ts) override;
  void AddRDSData(app::TViewSlot slot, rds::TRDSDataCollector& collector) override;
  void AddGPSData(app::TViewSlot slot, TGPSDataCollector& collector) override;
  ListenerHandle ListenerOf(app::TViewSlot slot) override;
  void ClearSigBandScan() override {}
  void SetSigBandScanHBounds(double, double) override {}
  void ClearSigFFT() override {}
  void SetSigFFTAveraging(int32_t) override {}

  static constexpr ListenerHandle kGraphsHandle = 51;

 private:
  void onPacket(const TConnAMessage& m);
  void onReady();
  void onStatus(TConnAStatus s);

  TVisualValueList defs_ = CopyDefaultVisualValues();
  std::unique_ptr<THostChain> chain_;
  app::TMainFormCore core_;
  rds::TRDSDataCollector rdsc_;
  TGPSDataCollector gpsc_;
  std::map<app::TViewSlot, ui::TZK2SubFormBase*> views_;
  views::TtbGraphs* graphs_ = nullptr;
  views::TtbMain* main_ = nullptr;
  std::vector<std::unique_ptr<TCustomWindowing>> fftWindows_;
  ui::FormPtr<TPrintPreviewForm1> ppf_;
  int32_t stereo_ = 0;
  bool started_ = false;
};

}  // namespace zk::test
