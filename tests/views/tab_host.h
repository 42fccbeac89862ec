#pragma once
// The main window for view tests: implements the main-window interface for
// the views it hosts over the whole simulated receiver chain (THostChain) in
// virtual time, with the chain's own shell core behind it. Views are adopted
// by the program's view set, so they get their roles exactly as in the
// program (listener handle with the first requests, the database of the
// options, the image lists, the signal store, the store's pushes in the
// program's order), and every fan-out of the shell reaches them by role: RSQ
// records, RDS and GPS changes, connection states, answers and system
// messages they listen to, band-scan and FFT commands, the state broadcasts.
// Device commands go through the shell core to the simulated receiver. The
// host owns the band-scan and FFT models and the FFT processor as the main
// window does. Messages reach a view on the test thread.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/core/host_chain.h"
#include "app/core/main_form_core.h"
#include "app/core/view_models.h"
#include "app/core/view_slots.h"
#include "app/view_set.h"
#include "data/meters/visual_value.h"
#include "ui/artwork/image_lists.h"
#include "ui/frames/main_form_intf.h"
#include "ui/frames/sub_form.h"
#include "ui/print/print_form.h"

namespace zk::test {

class TabHost : public QWidget, public ui::ICustomZK2MainForm, public app::IShellViews {
 public:
  // The date-time at the chain's start (a day in 2025): every stamp the host
  // and the chain give runs on from it with the chain's virtual clock.
  static constexpr double kBaseDateTime = 45800.0;

  explicit TabHost(THostChainOptions options = {});
  ~TabHost() override;

  // --- hosting ---------------------------------------------------------------------
  // A view in a slot (not owned; a view destroyed first leaves by itself).
  void Host(app::TViewSlot slot, QWidget* view);
  // Starts the chain (connects; the device becomes ready on its own) and
  // broadcasts the settings once, as the program does at start.
  void Start();
  // Runs ms of the chain's clock, handling messages every 10 ms.
  void RunFor(int64_t ms);
  void Stop();

  THostChain& Chain() { return *chain_; }
  // The shell core of the chain: the program's logic behind this window.
  app::TMainFormCore& Core() { return chain_->Shell().Core(); }
  TSignalStore& Store() { return Core().SignalStore(); }
  app::TViewSet& Views() { return viewSet_; }
  app::TViewModels& Models() { return models_; }
  ui::TImageLists& ImageLists() { return imageLists_; }
  Clock& clock() { return chain_->clock(); }
  double NowDateTime() const;
  TVisualValueList& Definitions() { return defs_; }
  rds::TRDSDataCollector& RDSC() { return chain_->Shell().RDSC(); }
  TGPSDataCollector& GPSC() { return chain_->Shell().GPSC(); }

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
  void SetStayInMode(int32_t v) override { Core().SetStayInMode(v); }
  int32_t GetStayInMode() override { return Core().GetStayInMode(); }
  int32_t GetLastFreq() override { return Core().GetLastFreq(); }
  uint32_t GetFW() override { return Core().GetFW(); }
  int32_t GetCalibrationValid() override { return Core().GetCalibrationValid(); }
  bool GetAppReady() override { return Core().GetAppReady(); }
  bool GetDataSettled() override { return Core().GetDataSettled(); }
  TPrintPreviewForm1* GetPPF() override;
  TsigBandScan* GetSigBandScan() override { return &models_.SigBandScan(); }
  TConfigData* GetAppConfig() override { return Core().GetAppConfig(); }
  TVisualConfigData* GetAppVisConfig() override { return Core().GetAppVisConfig(); }
  TDeviceCalibration* GetDevCalibration() override { return Core().GetDevCalibration(); }
  TZK2_ANS_INFO* GetDeviceInfo() override { return Core().GetDeviceInfo(); }
  const std::vector<std::unique_ptr<TCustomWindowing>>& GetFFTWindows() override {
    return models_.FFTWindows();
  }
  TsigFFT* GetSigFFT() override { return &models_.SigFFT(); }
  TFFTProcessor* GetFFTP() override { return &models_.FFTP(); }
  TRDSDataCollector* GetRDSC() override { return &RDSC(); }
  TGPSDataCollector* GetGPSC() override { return &GPSC(); }
  int32_t GetVectoredLogoIdx() override { return Core().GetVectoredLogoIdx(); }
  float GetAgcAtt() override { return Core().GetAgcAtt(); }
  void SetAgcAtt(float v) override { Core().SetAgcAtt(v); }
  float GetPGA() override { return Core().GetPGA(); }
  void SetPGA(float v) override { Core().SetPGA(v); }
  float GetFMLNA() override { return Core().GetFMLNA(); }
  void SetFMLNA(float v) override { Core().SetFMLNA(v); }
  int32_t GetStereo() override { return Core().GetStereo(); }
  void SetStereo(int32_t v) override { Core().SetStereo(v); }
  bool GetSchedulerOrReplay() override { return Core().GetSchedulerOrReplay(); }
  double GetQuality() override { return Core().GetQuality(); }
  void SetQuality(double v) override { Core().SetQuality(v); }
  bool GetRecordMode() override { return Core().GetRecordMode(); }
  void SetRecordMode(bool v) override { Core().SetRecordMode(v); }
  bool GetReplayMode() override { return Core().GetReplayMode(); }
  void SetReplayMode(bool v) override { Core().SetReplayMode(v); }
  bool GetReplayPlaying() override { return Core().GetReplayPlaying(); }
  // 10 kHz units, as the program: the receiver is tuned and the settling restarts.
  void SetFreq(uint16_t freq10kHz) override { Core().SetFreq(freq10kHz); }
  void SetSourceInput(TTunerSource input) override;
  void EnableApp(bool enable, char mode) override { Core().EnableApp(enable, mode); }
  void AlertForm(TAlertFlagSet inc, TAlertFlagSet ex, TAlertFlagSet oneShot) override {
    Core().AlertForm(inc, ex, oneShot);
  }
  void ResetDevice() override { Core().ResetDevice(); }
  void PopulateSettings() override {}
  void PopulateDSRASettings() override { Core().PopulateDSRASettings(); }
  void PopulateCalibration() override {}
  void CollectSettings() override {}
  void ActivateTab(QObject*) override {}
  int32_t ActiveTab() override { return 0; }
  void DrawLogo(QPainter& painter, const QRect& target, int32_t logoType, int32_t alignType,
                int32_t stretchType, const QRect& padding, const QRect& stretch) override;
  QRect LogoBox(const QRect& target, int32_t logoType, int32_t alignType, int32_t stretchType,
                const QRect& padding, const QRect& stretch) override;
  void OnPresetSaveClick(QObject*) override {}
  void OnDateTimeFormat(double dt, bool wantDate, bool wantTime, bool asFormat, QString& dts) override;
  void BandScan(TBandScanInnerCommand& cmd) override { Core().BandScan(cmd); }
  void BandScanSendCommand(const TBandScanInnerCommand& cmd) override { Core().BandScanSendCommand(cmd); }
  void FFTCommand(TFFTInnerCommand& cmd) override { Core().FFTCommand(cmd); }
  void FFTCommandBroadcast(const TFFTInnerCommand& cmd) override { Core().FFTCommandBroadcast(cmd); }
  void FreqSeek(TFreqSeekInnerCommand& cmd) override { Core().FreqSeek(cmd); }
  void FreqSeekBroadcast(const TFreqSeekInnerCommand&) override {}
  TCustomSignal* FindSig(int32_t vvbId) override { return Store().FindSig(vvbId); }
  TAvgPeak* FindAP(int32_t vvbId) override { return Store().FindAP(vvbId); }
  void RegisterChange(int32_t id, const QString& data) override {
    Core().RegisterChange(id, data.toStdString());
  }
  void RegisterChange(int32_t id, const void* data, int32_t size) override {
    Core().RegisterChange(id, data, size);
  }
  void ReportFailure(const QString& textId, const QString& text) override {
    failures.push_back(text.toStdString());
    Core().ReportFailure(textId.toStdString(), text.toStdString());
  }
  std::vector<std::string> failures;  // texts of ReportFailure
  void Print() override;
  void ToggleRecordMode() override { Core().ToggleRecordMode(); }
  void ToggleReplayMode() override { Core().ToggleReplayMode(); }

  // --- app::IShellViews: the shell core's fan-outs, recorded and handed to the views -----
  void AlertForm(app::TViewSlot slot, TAlertFlagSet flags, int32_t& resE, bool passive) override;
  void CheckBSCommand(app::TViewSlot slot, const TBandScanInnerCommand& cmd) override {
    viewSet_.CheckBSCommand(slot, cmd);
  }
  void CheckFFTCommand(app::TViewSlot slot, const TFFTInnerCommand& cmd) override {
    viewSet_.CheckFFTCommand(slot, cmd);
  }
  void OnACRD(app::TViewSlot slot, const db::TACRDLOGRecord& row) override { viewSet_.OnACRD(slot, row); }
  void Do_RSQ(app::TViewSlot slot, const TZK2_RSQ& rsq, double ts) override {
    viewSet_.Do_RSQ(slot, rsq, ts);
  }
  void AddRDSData(app::TViewSlot slot, rds::TRDSDataCollector& c) override { viewSet_.AddRDSData(slot, c); }
  void AddGPSData(app::TViewSlot slot, TGPSDataCollector& c) override { viewSet_.AddGPSData(slot, c); }
  ListenerHandle ListenerOf(app::TViewSlot slot) override { return viewSet_.ListenerOf(slot); }
  void ClearSigBandScan() override { viewSet_.ClearSigBandScan(); }
  void SetSigBandScanHBounds(double lo, double hi) override { viewSet_.SetSigBandScanHBounds(lo, hi); }
  void ClearSigFFT() override { viewSet_.ClearSigFFT(); }
  void SetSigFFTAveraging(int32_t a) override { viewSet_.SetSigFFTAveraging(a); }
  void AddReplayGPS(app::TViewSlot slot, const replay::TRSGPS& fix) override {
    viewSet_.AddReplayGPS(slot, fix);
  }
  void SetBandScanLatLon(const TGPSCoord& lat, const TGPSCoord& lon) override {
    viewSet_.SetBandScanLatLon(lat, lon);
  }
  void ClearRDSMini() override { viewSet_.ClearRDSMini(); }
  void BlinkRecordButton() override { viewSet_.BlinkRecordButton(); }
  void SetReplayReader(replay::TReplayStreamReader* r) override { viewSet_.SetReplayReader(r); }
  void SetReplayTrackBar(uint32_t i) override { viewSet_.SetReplayTrackBar(i); }
  void SetReplayPositionLabel(const std::string& t) override { viewSet_.SetReplayPositionLabel(t); }
  void StopPlay() override { viewSet_.StopPlay(); }
  void PausePlay() override { viewSet_.PausePlay(); }
  void DoStopReplay() override { viewSet_.DoStopReplay(); }
  void SetTunerQuality(int32_t v) override { viewSet_.SetTunerQuality(v); }
  int32_t GetTunerStereo() override { return viewSet_.GetTunerStereo(); }
  void SetTunerStereo(int32_t v) override { viewSet_.SetTunerStereo(v); }

 private:
  class Listeners;

  TVisualValueList defs_ = CopyDefaultVisualValues();
  ui::TImageLists imageLists_;
  app::TViewModels models_;
  std::unique_ptr<THostChain> chain_;
  std::unique_ptr<Listeners> listeners_;
  app::TViewSet viewSet_;
  ui::FormPtr<TPrintPreviewForm1> ppf_;
  bool started_ = false;
};

}  // namespace zk::test
