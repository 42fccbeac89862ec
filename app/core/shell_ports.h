#pragma once
// What the main window's logic needs of the outside, as small interfaces. The
// window wires them to the connection, the audio player, the widgets and the
// replay reader; tests put recording fakes in their place.
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/core/view_slots.h"
#include "core/alert_flags.h"
#include "core/message_poster.h"
#include "data/settings/inner_commands.h"
#include "dsp/dsp_types.h"
#include "link/conn_messages.h"
#include "link/connection.h"

namespace zk {
class TGPSDataCollector;
struct TGPSCoord;
struct TZK2_RSQ;
namespace replay {
struct TRSGPS;
class TReplayStreamReader;
}  // namespace replay
namespace rds {
class TRDSDataCollector;
}
namespace db {
struct TACRDLOGRecord;
}
}  // namespace zk

namespace zk::app {

// The device connection.
class IShellLink {
 public:
  virtual ~IShellLink() = default;
  // Queues one device command (opcode first) with the queue flags.
  virtual void AddCQCommand(const std::vector<uint8_t>& command, uint32_t flags) = 0;
  virtual void AddCQSysCommand(int32_t marker) = 0;
  virtual void Connect() = 0;
  virtual void Disconnect(TConnAStatus status) = 0;
  virtual bool OffLine() const = 0;
  virtual void SetOffLine(bool on) = 0;
  virtual TFTDIConfig GetConfig() const = 0;
  virtual void SetConfig(const TFTDIConfig& config) = 0;
  virtual void ResetDSPE() = 0;
  virtual void SetCoeff(TFirPar filter, const std::vector<float>& coefficients) = 0;
  // Hands one packet to the connection's offline input as if the device sent it.
  virtual void PutData(uint8_t packetType, const void* data, int32_t dataSize, double ts) = 0;
  virtual void AddWindowListener(ListenerHandle wnd, TMessageTypeSet messages, std::vector<int32_t> packets,
                                 std::vector<int32_t> customIds) = 0;
  // The statistics headers a window wants with its custom messages of sub-id 2.
  virtual void ReqDSPSTATBuffers(ListenerHandle wnd, const TDestBufferSet& buffers) = 0;
  // Whether a silent device counts as gone (application mode only).
  virtual void SetDisconnectInactive(bool /*on*/) {}
};

// The audio player.
class IShellAudio {
 public:
  virtual ~IShellAudio() = default;
  virtual void SetOutSampleRate(int32_t rate) = 0;
  virtual void SetDeviceNumber(int32_t index) = 0;
  virtual void SetVolume(int32_t hundredthsDb) = 0;  // -10000 silence .. 0 full
  // The audio stays muted briefly from now on (after a retune).
  virtual void MuteNow() = 0;
  // The player's output on or off (the strip's play button; off on a disconnect).
  virtual void SetActive(bool /*on*/) {}
};

// The views, addressed by slot, and the window-owned signal models they draw.
class IShellViews {
 public:
  virtual ~IShellViews() = default;
  virtual void AlertForm(TViewSlot slot, TAlertFlagSet flags, int32_t& resE, bool passive) = 0;
  virtual void CheckBSCommand(TViewSlot slot, const TBandScanInnerCommand& cmd) = 0;
  virtual void CheckFFTCommand(TViewSlot slot, const TFFTInnerCommand& cmd) = 0;
  virtual void OnACRD(TViewSlot slot, const db::TACRDLOGRecord& row) = 0;
  // The packet fan-outs (kRsqFanOut, kRdsFanOut, kGpsFanOut).
  virtual void Do_RSQ(TViewSlot slot, const TZK2_RSQ& rsq, double ts) = 0;
  virtual void AddRDSData(TViewSlot slot, rds::TRDSDataCollector& collector) = 0;
  virtual void AddGPSData(TViewSlot slot, TGPSDataCollector& collector) = 0;
  // The connection listener handle of a view; 0 when the view does not exist.
  virtual ListenerHandle ListenerOf(TViewSlot slot) = 0;
  // The band-scan signal model.
  virtual void ClearSigBandScan() = 0;
  virtual void SetSigBandScanHBounds(double minKHz, double maxKHz) = 0;
  // The FFT signal model.
  virtual void ClearSigFFT() = 0;
  virtual void SetSigFFTAveraging(int32_t average) = 0;

  // --- start-up, packets and the tuner strip's replay parts ----------------------
  // A replayed chunk's GPS fix (GPS tab and GPS mini window).
  virtual void AddReplayGPS(TViewSlot, const replay::TRSGPS&) {}
  // The band-scan tab's position.
  virtual void SetBandScanLatLon(const TGPSCoord& /*lat*/, const TGPSCoord& /*lon*/) {}
  // The RDS mini window forgets what it showed.
  virtual void ClearRDSMini() {}
  // Tuner strip: its quality read-out and stereo indicator (0 mono, 1
  // stereo, 2 forced mono; kept when there is no strip).
  virtual void SetTunerQuality(int32_t value) = 0;
  virtual int32_t GetTunerStereo() = 0;
  virtual void SetTunerStereo(int32_t value) = 0;
  // Tuner strip: the record button's blink, and the replay strip.
  virtual void BlinkRecordButton() {}
  virtual void SetReplayReader(replay::TReplayStreamReader* /*null: none*/) {}
  virtual void SetReplayTrackBar(uint32_t /*index*/) {}
  virtual void SetReplayPositionLabel(const std::string&) {}
  virtual void StopPlay() {}
  virtual void PausePlay() {}
  virtual void DoStopReplay() {}
};

// The window's own controls.
class IShellUi {
 public:
  virtual ~IShellUi() = default;
  // A status-bar panel's text ("!color:RRGGBB" prefix: drawn in that colour).
  virtual void SetStatusPanelText(int panel, const std::string& text) = 0;
  virtual void RepaintStatusBar() = 0;
  virtual void SetMinimizeToTray(bool on) = 0;
  // The RF-level alert panel: its caption, and whether it blinks (a disabled
  // panel is hidden).
  virtual void SetAlertPanel(const std::string& caption, bool enabled) = 0;
  // The page control: show a page by its name ("tabInfo", ...); the shown one.
  virtual void ShowPage(const std::string& page) = 0;
  virtual int32_t ActivePage() = 0;
  // Modal questions: a file to open (empty: cancelled) and yes or no.
  virtual std::string AskOpenFile(const std::string& title, const std::string& filter) = 0;
  virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;

  // --- connection messages and recording -------------------------------------------
  virtual void ForceForeground() {}
  virtual bool DebugPanelVisible() { return false; }
  virtual void SetDebugLine(const std::string& /*key*/, const std::string& /*text*/) {}
  // A file to save to, with a proposed name (empty: cancelled).
  virtual std::string AskSaveFile(const std::string& /*filter*/, const std::string& /*proposedName*/) {
    return {};
  }
  // Lets the window handle pending events (long file checks).
  virtual void ProcessMessages() {}
};

// The auto-closing message form: a message keyed by a text id replaces the
// earlier line of the same id.
class IMessageFormPresenter {
 public:
  virtual ~IMessageFormPresenter() = default;
  // A failure of the shell's own (a file that could not be written): shown
  // without a wait, and without "Firmware Update", which is for device errors.
  virtual void ShowMessage(const std::string& textId, const std::string& text) = 0;

  // The error window of the connection handling: adds or replaces the line of
  // textId (it does not show the window).
  virtual void DoShow(const std::string& /*caption*/, int32_t /*secondsCountdown*/, int32_t /*textId*/,
                      const std::string& /*text*/) {}
  virtual bool Visible() { return false; }
  // Waits modally for the window unless a modal wait already runs (then
  // returns at once with 0); a notice already shown becomes the wait. The
  // result: 1 OK or count-down ran out, 6 "Firmware Update".
  virtual int32_t ShowModal() { return 1; }
};

// The replay reader, while one exists.
class IShellReplay {
 public:
  virtual ~IShellReplay() = default;
  virtual bool IsPlaying() = 0;
  virtual std::array<uint8_t, 148> DeviceInfo() = 0;
  virtual std::array<uint8_t, 2192> DeviceCalibration() = 0;
};

// The layout manager's part in applying and collecting the settings.
class IShellLayouts {
 public:
  virtual ~IShellLayouts() = default;
  virtual bool HasCurrentLayout() = 0;  // layout type -1
  virtual void UpdateCurrentLayout() = 0;
  virtual void CollectCurrentLayout() = 0;
};

}  // namespace zk::app
