/*
 * Stands in for the main window in view tests: each action method appends a text such as
 * "SetFreq(9850)" to calls, and each command method also keeps a copy of its command in a per-kind
 * vector. Getters answer from public fields the test sets beforehand, and most setters write those
 * same fields back. The only state that calls build up is heldFlags, which AlertForm changes and
 * GetSchedulerOrReplay reads. Signal and FFT getters hand out pointers into models, which stay
 * valid for as long as the fake lives.
 */
#pragma once
// A main window for view tests: implements the main-window interface by
// recording every call ("SetFreq(9850)"), keeping the command records it was
// given, and answering from plain fields a test sets. It owns the band-scan
// and FFT models with their processor and windows, made as the main window
// makes them. It is a widget, so a tab parented to it finds it as its owner.
#include <QObject>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/core/view_models.h"
#include "data/settings/inner_commands.h"
#include "ui/frames/main_form_intf.h"

namespace zk::test {

class FakeMainForm : public QWidget, public ui::ICustomZK2MainForm {
 public:
  // The fixed object name gives a known text wherever this form's own objectName is logged, as
  // ActivateTab does.
  explicit FakeMainForm(QWidget* parent = nullptr) : QWidget(parent) { setObjectName("FakeMainForm"); }

  // Answers.
  TFTDIConnA* ftdi = nullptr;
  int32_t stayInMode = 0, lastFreq = 9850, calibrationValid = 0, vectoredLogoIdx = 6, stereo = 0,
          activeTab = 0;
  uint32_t fw = 0;
  bool appReady = true, dataSettled = true, recordMode = false, replayMode = false, replayPlaying = false;
  float agcAtt = 0, pga = 0, fmlna = 0;
  double quality = 0;
  // Built up only by AlertForm and read only by GetSchedulerOrReplay; the recordMode and
  // replayMode fields do not feed it.
  TAlertFlagSet heldFlags;
  TConfigData* appConfig = nullptr;
  TVisualConfigData* appVisConfig = nullptr;
  TDeviceCalibration* devCalibration = nullptr;
  TZK2_ANS_INFO* deviceInfo = nullptr;
  // Owns the objects that GetSigBandScan, GetSigFFT, GetFFTP and GetFFTWindows point into, so
  // those pointers share its lifetime.
  app::TViewModels models;
  // Every call that does something, in order, and the commands as given.
  std::vector<std::string> calls;
  std::vector<std::string> failures;  // texts of ReportFailure
  std::vector<TBandScanInnerCommand> bandScanCommands;
  std::vector<TFFTInnerCommand> fftCommands;
  std::vector<TFreqSeekInnerCommand> seekCommands;

  void _ac_AboutExecute(QObject*) override { log("_ac_AboutExecute"); }
  void _ac_HelpExecute(QObject*) override { log("_ac_HelpExecute"); }
  TFTDIConnA* GetFTDI() override { return ftdi; }
  void SetStayInMode(int32_t v) override {
    stayInMode = v;
    log("SetStayInMode(" + std::to_string(v) + ")");
  }
  int32_t GetStayInMode() override { return stayInMode; }
  int32_t GetLastFreq() override { return lastFreq; }
  uint32_t GetFW() override { return fw; }
  int32_t GetCalibrationValid() override { return calibrationValid; }
  // Replay mode counts as ready even with appReady false, so a test of replay need not set both.
  bool GetAppReady() override { return appReady || replayMode; }
  bool GetDataSettled() override { return dataSettled; }
  TPrintPreviewForm1* GetPPF() override { return nullptr; }
  TsigBandScan* GetSigBandScan() override { return &models.SigBandScan(); }
  TConfigData* GetAppConfig() override { return appConfig; }
  TVisualConfigData* GetAppVisConfig() override { return appVisConfig; }
  TDeviceCalibration* GetDevCalibration() override { return devCalibration; }
  TZK2_ANS_INFO* GetDeviceInfo() override { return deviceInfo; }
  const std::vector<std::unique_ptr<TCustomWindowing>>& GetFFTWindows() override {
    return models.FFTWindows();
  }
  TsigFFT* GetSigFFT() override { return &models.SigFFT(); }
  TFFTProcessor* GetFFTP() override { return &models.FFTP(); }
  TRDSDataCollector* GetRDSC() override { return nullptr; }
  TGPSDataCollector* GetGPSC() override { return nullptr; }
  int32_t GetVectoredLogoIdx() override { return vectoredLogoIdx; }
  float GetAgcAtt() override { return agcAtt; }
  // These setters store without logging, so a test checks the field rather than calls.
  void SetAgcAtt(float v) override { agcAtt = v; }
  float GetPGA() override { return pga; }
  void SetPGA(float v) override { pga = v; }
  float GetFMLNA() override { return fmlna; }
  void SetFMLNA(float v) override { fmlna = v; }
  int32_t GetStereo() override { return stereo; }
  void SetStereo(int32_t v) override { stereo = v; }
  bool GetSchedulerOrReplay() override {
    return heldFlags.contains(afgScheduler) || heldFlags.contains(afgReplay);
  }
  double GetQuality() override { return quality; }
  void SetQuality(double v) override { quality = v; }
  bool GetRecordMode() override { return recordMode; }
  void SetRecordMode(bool v) override { recordMode = v; }
  bool GetReplayMode() override { return replayMode; }
  void SetReplayMode(bool v) override { replayMode = v; }
  bool GetReplayPlaying() override { return replayPlaying; }
  // Only logs: lastFreq keeps whatever the test set, so GetLastFreq does not follow SetFreq.
  void SetFreq(uint16_t khz) override { log("SetFreq(" + std::to_string(khz) + ")"); }
  void SetSourceInput(TTunerSource input) override {
    log("SetSourceInput(" + std::to_string(static_cast<int>(input)) + ")");
  }
  void EnableApp(bool enable, char mode) override {
    // The mode character is appended as it is, e.g. EnableApp(true,R).
    log(std::string("EnableApp(") + (enable ? "true" : "false") + "," + mode + ")");
  }
  void AlertForm(TAlertFlagSet inc, TAlertFlagSet ex, TAlertFlagSet oneShot) override {
    // Union first, then difference, so a flag in both inc and ex ends up cleared: held {A}, inc
    // {B}, ex {A} gives {B}. oneShot is only logged, never held.
    heldFlags = (heldFlags | inc) - ex;
    log("AlertForm(" + std::to_string(inc.bits()) + "," + std::to_string(ex.bits()) + "," +
        std::to_string(oneShot.bits()) + ")");
  }
  void ResetDevice() override { log("ResetDevice"); }
  void PopulateSettings() override { log("PopulateSettings"); }
  void PopulateDSRASettings() override { log("PopulateDSRASettings"); }
  void PopulateCalibration() override { log("PopulateCalibration"); }
  void CollectSettings() override { log("CollectSettings"); }
  void ActivateTab(QObject* smdi) override {
    // A null object logs "ActivateTab()".
    log("ActivateTab(" + (smdi ? smdi->objectName().toStdString() : std::string()) + ")");
  }
  int32_t ActiveTab() override { return activeTab; }
  void DrawLogo(QPainter& painter, const QRect& target, int32_t logoType, int32_t, int32_t, const QRect&,
                const QRect&) override {
    // The fill marks where the logo would go, so a paint check can find the target area.
    painter.fillRect(target, Qt::darkCyan);
    log("DrawLogo(" + std::to_string(logoType) + ")");
  }
  // A box of the stretch rectangle's size in target's top right corner,
  // inside the padding.
  QRect LogoBox(const QRect& target, int32_t, int32_t, int32_t, const QRect& padding,
                const QRect& stretch) override {
    // Right-aligned against target's inner right edge: target at x 0 with width 200 has right()
    // 199; with padding.right() 4 and stretch width 50, the box starts at 200 - 4 - 50 = 146.
    return QRect(target.right() + 1 - padding.right() - stretch.width(), target.top() + padding.top(),
                 stretch.width(), stretch.height());
  }
  void OnPresetSaveClick(QObject*) override { log("OnPresetSaveClick"); }
  void OnDateTimeFormat(double, bool wantDate, bool wantTime, bool asFormat, QString& dts) override {
    // A fixed text whatever the time argument, so tests can compare exact strings.
    dts = asFormat ? QStringLiteral("dd.mm.yyyy hh:nn:ss") : QStringLiteral("14.12.2026 12:00:00");
    // Splitting at the space: time only gives "12:00:00", date only gives "14.12.2026", and both
    // or neither keep the whole text.
    if (!wantDate && wantTime) dts = dts.section(' ', 1);
    if (wantDate && !wantTime) dts = dts.section(' ', 0, 0);
  }
  void BandScan(TBandScanInnerCommand& cmd) override {
    // The vector holds a copy, so later changes the caller makes to cmd do not show in it.
    bandScanCommands.push_back(cmd);
    log("BandScan");
  }
  void BandScanSendCommand(const TBandScanInnerCommand& cmd) override {
    bandScanCommands.push_back(cmd);
    log("BandScanSendCommand");
  }
  void FFTCommand(TFFTInnerCommand& cmd) override {
    fftCommands.push_back(cmd);
    log("FFTCommand");
  }
  void FFTCommandBroadcast(const TFFTInnerCommand& cmd) override {
    fftCommands.push_back(cmd);
    log("FFTCommandBroadcast");
  }
  void FreqSeek(TFreqSeekInnerCommand& cmd) override {
    seekCommands.push_back(cmd);
    log("FreqSeek");
  }
  // Records nothing, so seekCommands holds only FreqSeek commands.
  void FreqSeekBroadcast(const TFreqSeekInnerCommand&) override {}
  // No signal or average-peak lookup ever succeeds here: every id gives null.
  TCustomSignal* FindSig(int32_t) override { return nullptr; }
  TAvgPeak* FindAP(int32_t) override { return nullptr; }
  void RegisterChange(int32_t id, const QString& data) override {
    log("RegisterChange(" + std::to_string(id) + "," + data.toStdString() + ")");
  }
  void RegisterChange(int32_t id, const void*, int32_t size) override {
    // The buffer is never read; only its size is logged.
    log("RegisterChange(" + std::to_string(id) + ",<" + std::to_string(size) + " bytes>)");
  }
  void Print() override { log("Print"); }
  void ReportFailure(const QString& textId, const QString& text) override {
    log("ReportFailure(" + textId.toStdString() + "," + text.toStdString() + ")");
    // Only the text is kept here; textId appears only in calls.
    failures.push_back(text.toStdString());
  }
  void ToggleRecordMode() override { log("ToggleRecordMode"); }
  void ToggleReplayMode() override { log("ToggleReplayMode"); }

 private:
  // Taken by value and moved, so the text built by each caller is stored without another copy.
  void log(std::string s) { calls.push_back(std::move(s)); }
};

}  // namespace zk::test
