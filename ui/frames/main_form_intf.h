#pragma once
// The main window as the views see it. Views never include the shell: every
// tab view and mini window reaches the main window only through this
// interface, which the main window implements. It is not reference counted:
// the main window outlives every view. A tab finds it by dynamic_cast on its
// ancestors, a mini window is handed it at creation.
//
// The operations keep the main window's table order. The shell's own types are
// only named here; a view that uses one includes its header.
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/alert_flags.h"
#include "core/enums.h"

class QObject;
class QPainter;
class QRect;

namespace zk {

class TFTDIConnA;
class TFFTProcessor;
class TCustomWindowing;
class TGPSDataCollector;
class TAvgPeak;
class TCustomSignal;
class TsigBandScan;
class TsigFFT;
class TPrintPreviewForm1;
struct TConfigData;
struct TVisualConfigData;
struct TDeviceCalibration;
struct TZK2_ANS_INFO;
struct TBandScanInnerCommand;
struct TFFTInnerCommand;
struct TFreqSeekInnerCommand;

namespace rds {
class TRDSDataCollector;
}  // namespace rds
using rds::TRDSDataCollector;

namespace ui {

class ICustomZK2MainForm {
 public:
  virtual ~ICustomZK2MainForm() = default;

  virtual void _ac_AboutExecute(QObject* sender) = 0;
  virtual void _ac_HelpExecute(QObject* sender) = 0;
  // The receiver connection; null while there is none.
  virtual TFTDIConnA* GetFTDI() = 0;
  virtual void SetStayInMode(int32_t value) = 0;
  virtual int32_t GetStayInMode() = 0;
  // The confirmed frequency in 10 kHz units.
  virtual int32_t GetLastFreq() = 0;
  // Application firmware version a.b.c as a << 24 | b << 16 | c; 0 when unknown.
  virtual uint32_t GetFW() = 0;
  // 0 valid, 1 other version, 2 bad CRC.
  virtual int32_t GetCalibrationValid() = 0;
  virtual bool GetAppReady() = 0;
  // Ready, and the 3 s of settling after a tune or input change are over.
  virtual bool GetDataSettled() = 0;
  virtual TPrintPreviewForm1* GetPPF() = 0;
  // The shared models below belong to the main window; callers never free them.
  virtual TsigBandScan* GetSigBandScan() = 0;
  virtual TConfigData* GetAppConfig() = 0;
  virtual TVisualConfigData* GetAppVisConfig() = 0;
  virtual TDeviceCalibration* GetDevCalibration() = 0;
  virtual TZK2_ANS_INFO* GetDeviceInfo() = 0;
  virtual const std::vector<std::unique_ptr<TCustomWindowing>>& GetFFTWindows() = 0;
  virtual TsigFFT* GetSigFFT() = 0;
  virtual TFFTProcessor* GetFFTP() = 0;
  virtual TRDSDataCollector* GetRDSC() = 0;
  virtual TGPSDataCollector* GetGPSC() = 0;
  virtual int32_t GetVectoredLogoIdx() = 0;
  virtual float GetAgcAtt() = 0;
  virtual void SetAgcAtt(float value) = 0;
  virtual float GetPGA() = 0;
  virtual void SetPGA(float value) = 0;
  virtual float GetFMLNA() = 0;
  virtual void SetFMLNA(float value) = 0;
  virtual int32_t GetStereo() = 0;
  virtual void SetStereo(int32_t value) = 0;
  virtual bool GetSchedulerOrReplay() = 0;
  virtual double GetQuality() = 0;
  virtual void SetQuality(double value) = 0;
  virtual bool GetRecordMode() = 0;
  virtual void SetRecordMode(bool value) = 0;
  virtual bool GetReplayMode() = 0;
  virtual void SetReplayMode(bool value) = 0;
  virtual bool GetReplayPlaying() = 0;
  virtual void SetFreq(uint16_t freqKHz) = 0;
  virtual void SetSourceInput(TTunerSource input) = 0;
  virtual void EnableApp(bool enable, char mode) = 0;
  // Raises flags: held := (held | include) - exclude; broadcast held | oneShot.
  virtual void AlertForm(TAlertFlagSet incFlags, TAlertFlagSet exFlags, TAlertFlagSet oneShotFlags) = 0;
  virtual void ResetDevice() = 0;
  virtual void PopulateSettings() = 0;
  virtual void PopulateDSRASettings() = 0;
  virtual void PopulateCalibration() = 0;
  virtual void CollectSettings() = 0;
  // Shows the tab that belongs to a mini window (its "more" button).
  virtual void ActivateTab(QObject* smdiForm) = 0;
  virtual int32_t ActiveTab() = 0;
  // Paints the program logo into target of painter.
  virtual void DrawLogo(QPainter& painter, const QRect& target, int32_t logoType, int32_t alignType,
                        int32_t stretchType, const QRect& padding, const QRect& stretch) = 0;
  // The rectangle DrawLogo paints with the same arguments; empty where it
  // paints none.
  virtual QRect LogoBox(const QRect& target, int32_t logoType, int32_t alignType, int32_t stretchType,
                        const QRect& padding, const QRect& stretch) = 0;
  virtual void OnPresetSaveClick(QObject* sender) = 0;
  // Formats a date-time (days since 1899-12-30) with the program's settings;
  // with asFormat, gives the pattern instead. Never fails.
  virtual void OnDateTimeFormat(double dt, bool wantDate, bool wantTime, bool asFormat, QString& dts) = 0;
  virtual void BandScan(TBandScanInnerCommand& cmd) = 0;
  virtual void BandScanSendCommand(const TBandScanInnerCommand& cmd) = 0;
  virtual void FFTCommand(TFFTInnerCommand& cmd) = 0;
  virtual void FFTCommandBroadcast(const TFFTInnerCommand& cmd) = 0;
  virtual void FreqSeek(TFreqSeekInnerCommand& cmd) = 0;
  virtual void FreqSeekBroadcast(const TFreqSeekInnerCommand& cmd) = 0;
  // The history or averager of a meter id from the graphs view, or null.
  virtual TCustomSignal* FindSig(int32_t vvbId) = 0;
  virtual TAvgPeak* FindAP(int32_t vvbId) = 0;
  virtual void RegisterChange(int32_t changeId, const QString& data) = 0;
  virtual void RegisterChange(int32_t changeId, const void* data, int32_t dataSize) = 0;
  virtual void Print() = 0;
  virtual void ToggleRecordMode() = 0;
  virtual void ToggleReplayMode() = 0;
  // A failure the user must see (a file that could not be written): the
  // auto-closing message form, the status bar and the system log. A repeat
  // of textId replaces its own line in the message form.
  virtual void ReportFailure(const QString& textId, const QString& text) = 0;
};

}  // namespace ui
}  // namespace zk
