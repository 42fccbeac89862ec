#pragma once
// The main window: creates and owns every long-lived object of the program
// (database, settings, the receiver connection, the audio player, the views),
// shows the views on its fifteen pages and the mini windows on the layout
// surface, and ends them in a fixed order. Its logic lives in TMainFormCore;
// this class is the widgets, the creation table and the Qt wiring.
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QScrollArea>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/access_code.h"
#include "app/actions_form.h"
#include "app/alert_panel.h"
#include "app/core/main_form_core.h"
#include "app/core/shell_ports.h"
#include "app/core/view_models.h"
#include "app/core/view_slots.h"
#include "app/debug_rows.h"
#include "app/layout_shell.h"
#include "app/main_actions_host.h"
#include "app/power_events.h"
#include "app/print_service.h"
#include "app/timered_form.h"
#include "app/view_factory.h"
#include "app/view_set.h"
#include "core/gui_invoker.h"
#include "data/meters/visual_value.h"
#include "data/settings/antenna.h"
#include "data/settings/presets.h"
#include "ui/frames/base_form.h"
#include "ui/frames/main_form_intf.h"
#include "ui/frames/view_roles.h"
#include "ui/gui_thread_invoker.h"

class QMenu;

namespace zk {
class TFTDIConnA;
class TDSRawAudioB;
class TDSRawAudioBOutput;
class TConnEventPoster;
class TGPSDataCollector;
class TFFTProcessor;
namespace db {
class TDBM;
}
namespace sim {
struct Backend;
}
namespace rds {
class TRDSDataCollector;
}
namespace watermark {
class TACRDPool;
}
namespace ui {
class TLayoutSurface;
class TImageLists;
class TZK2SubFormBase;
}  // namespace ui
}  // namespace zk

namespace zk::app {

class TSplash;
class TShellLinkFTDI;
class TShellAudioPlayer;

struct TMainFormOptions {
  // The folder of the database (conf/) and its backups (backup/).
  std::filesystem::path dataFolder;
  // A database module in place of the Firebird one (tests).
  std::shared_ptr<db::ICustomDataBaseModule> dbModule;
  TSplash* splash = nullptr;
  // The views by slot; an empty factory gives an empty page (or no mini window).
  TViewFactories views{};
  // Whether to open the receiver (the real one, else the simulated one).
  bool connectDevice = true;
  // Each creation and shutdown step by name, as it runs (tests).
  std::function<void(const std::string&)> trace;
  // A modal error box; the default is QMessageBox::critical.
  std::function<void(const QString& caption, const QString& text)> errorBox;
  // The wall clock of the settings and the maintenance.
  std::function<DateTime()> now;
  // The bus of the session's power events; the system bus when empty.
  QString powerBusAddress;
};

// The status bar with its seven owner-drawn panels.
class TMainStatusBar : public QStatusBar {
 public:
  explicit TMainStatusBar(QWidget* parent);
  void SetPanelText(int panel, const QString& text);
  QString PanelText(int panel) const;
  int PanelCount() const { return static_cast<int>(texts_.size()); }
  void AddPanel(const QString& text) {
    texts_.push_back(text);
    update();
  }
  // The panel widths the last paint used.
  std::vector<int> PanelWidths() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::vector<QString> texts_;
};

class TMainForm : public ui::TBaseForm<QMainWindow>, public ui::ICustomZK2MainForm, public IShellUi {
 public:
  explicit TMainForm(TMainFormOptions options);
  ~TMainForm() override;

  void Init() override;
  void PostInit() override;
  void CleanUp() override;

  TMainFormCore* Core() { return core_.get(); }
  bool Compatible() const { return compatible_; }
  TMainStatusBar* StatusBar() const { return statusBar_; }
  QTabWidget* Pages() const { return pcMain_; }
  QWidget* ViewOf(TViewSlot slot) const { return viewSet_.View(slot); }
  // The shell core's view of the views (its fan-outs reach them by role here).
  TViewSet& Views() { return viewSet_; }
  TTimeredForm* MessageForm() const { return tmrForm_; }
  db::ICustomDataBaseModule* Database() const;
  TFTDIConnA* Connection() const { return conn_.get(); }
  TDSRawAudioB* Player() const { return player_.get(); }
  bool DeviceReady() const { return core_ && core_->GetAppReady(); }

  // One activation request of a second copy: restore and bring to front.
  void OnOtherInstance();
  // The alert panel's tick with the pointer position (screen coordinates).
  void AlertTick(QPoint cursor);
  // The session clock's tick.
  void SessionTick();
  // A key of the access code (the window previews every key).
  void AccessKeyDown(int key);
  void AccessKeyUp();
  // The debug panel's rows from one info message (also for tests).
  void ShowDebugRows(const TDebugRows& rows);
  QWidget* DebugPanel() const { return pnInnerDebug_; }
  QLabel* AlertPanel() const { return pnAlert_; }
  // The about box (built on first use).
  QDialog* AboutBox();
  TPowerEvents* PowerEvents() const { return power_; }

  // --- ICustomZK2MainForm ---------------------------------------------------
  void _ac_AboutExecute(QObject* sender) override;
  void _ac_HelpExecute(QObject*) override {}
  TFTDIConnA* GetFTDI() override { return conn_.get(); }
  void SetStayInMode(int32_t v) override { core_->SetStayInMode(v); }
  int32_t GetStayInMode() override { return core_->GetStayInMode(); }
  int32_t GetLastFreq() override { return core_->GetLastFreq(); }
  uint32_t GetFW() override { return core_->GetFW(); }
  int32_t GetCalibrationValid() override { return core_->GetCalibrationValid(); }
  bool GetAppReady() override { return core_->GetAppReady(); }
  bool GetDataSettled() override { return core_->GetDataSettled(); }
  TPrintPreviewForm1* GetPPF() override { return print_ ? print_->GetPPF() : nullptr; }
  TsigBandScan* GetSigBandScan() override { return models_ ? &models_->SigBandScan() : nullptr; }
  TConfigData* GetAppConfig() override { return core_->GetAppConfig(); }
  TVisualConfigData* GetAppVisConfig() override { return core_->GetAppVisConfig(); }
  TDeviceCalibration* GetDevCalibration() override { return core_->GetDevCalibration(); }
  TZK2_ANS_INFO* GetDeviceInfo() override { return core_->GetDeviceInfo(); }
  const std::vector<std::unique_ptr<TCustomWindowing>>& GetFFTWindows() override;
  TsigFFT* GetSigFFT() override { return models_ ? &models_->SigFFT() : nullptr; }
  TFFTProcessor* GetFFTP() override { return models_ ? &models_->FFTP() : nullptr; }
  TRDSDataCollector* GetRDSC() override { return core_->GetRDSC(); }
  TGPSDataCollector* GetGPSC() override { return gpsc_.get(); }
  int32_t GetVectoredLogoIdx() override { return core_->GetVectoredLogoIdx(); }
  float GetAgcAtt() override { return core_->GetAgcAtt(); }
  void SetAgcAtt(float v) override { core_->SetAgcAtt(v); }
  float GetPGA() override { return core_->GetPGA(); }
  void SetPGA(float v) override { core_->SetPGA(v); }
  float GetFMLNA() override { return core_->GetFMLNA(); }
  void SetFMLNA(float v) override { core_->SetFMLNA(v); }
  int32_t GetStereo() override { return core_->GetStereo(); }
  void SetStereo(int32_t v) override { core_->SetStereo(v); }
  bool GetSchedulerOrReplay() override { return core_->GetSchedulerOrReplay(); }
  double GetQuality() override { return core_->GetQuality(); }
  void SetQuality(double v) override { core_->SetQuality(v); }
  bool GetRecordMode() override { return core_->GetRecordMode(); }
  void SetRecordMode(bool v) override { core_->SetRecordMode(v); }
  bool GetReplayMode() override { return core_->GetReplayMode(); }
  void SetReplayMode(bool v) override { core_->SetReplayMode(v); }
  bool GetReplayPlaying() override { return core_->GetReplayPlaying(); }
  void SetFreq(uint16_t f) override { core_->SetFreq(f); }
  void SetSourceInput(TTunerSource s) override { core_->SetSourceInput(s); }
  void EnableApp(bool enable, char mode) override;
  void AlertForm(TAlertFlagSet inc, TAlertFlagSet ex, TAlertFlagSet oneShot) override {
    core_->AlertForm(inc, ex, oneShot);
  }
  void ResetDevice() override { core_->ResetDevice(); }
  void PopulateSettings() override;
  void PopulateDSRASettings() override { core_->PopulateDSRASettings(); }
  void PopulateCalibration() override { core_->PopulateCalibration(); }
  void CollectSettings() override { core_->CollectSettings(); }
  void ActivateTab(QObject* smdiForm) override;
  int32_t ActiveTab() override { return pcMain_->currentIndex(); }
  void DrawLogo(QPainter& painter, const QRect& target, int32_t logoType, int32_t alignType,
                int32_t stretchType, const QRect& padding, const QRect& stretch) override;
  QRect LogoBox(const QRect& target, int32_t logoType, int32_t alignType, int32_t stretchType,
                const QRect& padding, const QRect& stretch) override;
  void OnPresetSaveClick(QObject* sender) override;
  void OnDateTimeFormat(double dt, bool wantDate, bool wantTime, bool asFormat, QString& dts) override;
  void BandScan(TBandScanInnerCommand& cmd) override { core_->BandScan(cmd); }
  void BandScanSendCommand(const TBandScanInnerCommand& cmd) override { core_->BandScanSendCommand(cmd); }
  void FFTCommand(TFFTInnerCommand& cmd) override { core_->FFTCommand(cmd); }
  void FFTCommandBroadcast(const TFFTInnerCommand& cmd) override { core_->FFTCommandBroadcast(cmd); }
  void FreqSeek(TFreqSeekInnerCommand& cmd) override { core_->FreqSeek(cmd); }
  void FreqSeekBroadcast(const TFreqSeekInnerCommand&) override {}
  TCustomSignal* FindSig(int32_t vvbId) override;
  TAvgPeak* FindAP(int32_t vvbId) override;
  void RegisterChange(int32_t id, const QString& data) override {
    core_->RegisterChange(id, data.toStdString());
  }
  void RegisterChange(int32_t id, const void* data, int32_t size) override {
    core_->RegisterChange(id, data, size);
  }
  void ReportFailure(const QString& textId, const QString& text) override {
    core_->ReportFailure(textId.toStdString(), text.toStdString());
  }
  void Print() override;
  void ToggleRecordMode() override { core_->ToggleRecordMode(); }
  void ToggleReplayMode() override { core_->ToggleReplayMode(); }

  // --- IShellUi -------------------------------------------------------------
  void SetStatusPanelText(int panel, const std::string& text) override;
  void RepaintStatusBar() override;
  void SetMinimizeToTray(bool on) override;
  void SetAlertPanel(const std::string& caption, bool enabled) override;
  void ShowPage(const std::string& page) override;
  int32_t ActivePage() override { return pcMain_->currentIndex(); }
  std::string AskOpenFile(const std::string& title, const std::string& filter) override;
  bool AskYesNo(const std::string& caption, const std::string& text) override;
  void ForceForeground() override { OnOtherInstance(); }
  bool DebugPanelVisible() override;
  void SetDebugLine(const std::string& key, const std::string& text) override;
  std::string AskSaveFile(const std::string& filter, const std::string& proposedName) override;
  void ProcessMessages() override;

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void changeEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void step(const std::string& splashText);
  void trace(const std::string& what);
  void buildWidgets();
  void pcMainChange();
  void incompatibleDatabase();
  ui::TZK2SubFormBase* frame(TViewSlot slot) const { return viewSet_.Frame(slot); }
  ui::ITunerStrip* strip() const { return viewSet_.Strip(); }
  // The steps of Init, in the order the program creates its objects.
  void initWindow();
  bool openDatabase();
  void createShellCore();
  void readSettings();
  void createPresetManager();
  void createAntennaManager();
  void createLayoutManager();
  void readMeterDefinitions();
  void createStatusPanels();
  void createSignalModels();
  void createCollectors();
  void setUpAudioPlayer();
  void createWatermarkPool();
  void wireDeviceConnection();
  // The mini windows, then (after the actions) the tab views, each in its
  // table's order.
  void createMiniViews();
  void createActionList();
  void createTabViews();
  void joinTabViews();
  void startSession();
  void onConnEvent(QEvent* e);
  // A watermark slot from the pool: logged and shown by the core; the event
  // hands the slot back when it ends.
  void onACRDEvent(QEvent* e);
  void setupDetectors();
  DateTime now() const;
  void errorBox(const QString& caption, const QString& text);
  void buildTray();

  TMainFormOptions opt_;
  bool compatible_ = false;
  bool cleaningUp_ = false;

  // widgets
  QTabWidget* pcMain_ = nullptr;
  std::vector<QWidget*> pages_;  // by page index
  QScrollArea* mainScrollBox_ = nullptr;
  ui::TLayoutSurface* surface_ = nullptr;
  QWidget* pnInnerDebug_ = nullptr;
  QTableWidget* vle1_ = nullptr;
  QWidget* pnControl_ = nullptr;
  TMainStatusBar* statusBar_ = nullptr;
  QLabel* pnAlert_ = nullptr;
  QTimer alertTimer_, sessionTimer_, coreTimer_;
  ui::TGuiThreadInvoker invoker_{*this};  // the replay reader's calls to the GUI thread
  TAlertPanelBlink blink_;
  TAccessCodeRecorder accessCode_;
  TDebugRows debugTable_;
  int64_t lastDebugMs_ = -1000;
  QPointer<TTimeredForm> tmrForm_;
  QPointer<QDialog> about_;
  std::unique_ptr<TPrintService> print_;
  std::unique_ptr<TLayoutShell> layouts_;
  std::unique_ptr<TMainActionsHost> actionsHost_;
  QPointer<TActionsForm> actions_;
  QSystemTrayIcon* tray_ = nullptr;
  ui::TImageLists* imageLists_ = nullptr;
  int trayFrame_ = 0;
  TPowerEvents* power_ = nullptr;
  QMenu* trayMenu_ = nullptr;
  bool minimizeToTray_ = false;

  // the program's objects
  std::unique_ptr<db::TDBM> db_;
  std::unique_ptr<TSettingsStore> store_;
  std::unique_ptr<TPresetManager> presets_;
  std::unique_ptr<TAntennaManager> antennas_;
  TVisualValueList visualValues_, miscVisualValues_;
  std::unique_ptr<rds::TRDSDataCollector> rdsc_;
  std::unique_ptr<TGPSDataCollector> gpsc_;
  std::unique_ptr<TViewModels> models_;
  std::unique_ptr<sim::Backend> backend_;
  std::unique_ptr<TDSRawAudioB> player_;
  std::unique_ptr<TDSRawAudioBOutput> playerOut_;
  std::unique_ptr<TConnEventPoster> poster_;
  // Posts through poster_, so it goes first.
  std::unique_ptr<watermark::TACRDPool> acrdPool_;
  std::unique_ptr<TFTDIConnA> conn_;
  std::unique_ptr<TShellLinkFTDI> linkPort_;
  std::unique_ptr<TShellAudioPlayer> audioPort_;
  ListenerHandle selfHandle_ = 0;
  class ConnListeners;
  std::unique_ptr<ConnListeners> listeners_;
  TViewSet viewSet_;
  std::unique_ptr<TMainFormCore> core_;
  std::vector<QImage> logos_;  // 0-5 pictures; 6 is drawn
};

}  // namespace zk::app
