// Connection messages and the device start-up: status changes, queue markers,
// command time-outs, and the device's answers to commands.
#include <cstdio>
#include <exception>
#include <iostream>

#include "app/core/main_form_core.h"
#include "app/core/timered_form_model.h"
#include "core/endian.h"
#include "data/gps/gps_collector.h"
#include "link/consecutive_queue.h"
#include "link/receiver_connection.h"
#include "link/zk2_commands.h"

namespace zk::app {

// Appended to both time-out errors, after their error codes.
const char* const kTimeoutAdvice =
    "(A) Unplug device, close the software and if appropriate restart the system. (B) Press \"Firmware "
    "Update\" "
    "button, unplug and plug device. (C) If this message continues to appear, please contact the technical "
    "support.";

namespace {
constexpr int64_t kGpsResetPauseMs = 250;
constexpr int32_t kFFTSourceStereoDecoderInput = 22;
}  // namespace

// Version -1 and unit gains stand in for a calibration the device did not give or that did not
// check out.
TDeviceCalibration DefaultDeviceCalibration() {
  TDeviceCalibration d{};
  d.Version = -1;
  TCalibration& c = d.Cal;
  // The receiver's nominal gains: the discriminator's radians per sample at
  // 650 kHz for 75 kHz deviation, the MPX input at half scale.
  c.ANT_Gain = static_cast<float>(650000.0 / (2.0 * 3.14159265358979323846 * 75000.0));
  c.MPX_Gain = 2.0f;
  c.ANT_GainValue = 2.0f;
  c.MPX_GainValue = 2.0f;
  c.kMPX = c.kRDS = c.kPILOT = c.kLPR = c.kLMR = c.kLEFT = c.kRIGHT = c.kIF = 1.0f;
  c.ANT_FirCompensateLen = 3;
  c.MPX_FirCompensateLen = 3;
  // The first tap is 1 and the other taps keep the zeros of d{}, so both compensation filters pass
  // the signal through unchanged.
  c.ANT_FirCompensate[0] = 1.0f;
  c.MPX_FirCompensate[0] = 1.0f;
  // Computed last, so the CRC covers every field set above; a field changed afterwards would no
  // longer match it.
  d.CRC = d.ComputeCRC();
  return d;
}

// --- entry points ---------------------------------------------------------------------------

void TMainFormCore::guarded(const char* where, const std::function<void()>& fn) {
  // Catches every exception, so a failing handler never unwinds into the code that delivered the
  // message; the failure goes to the message window and to stderr.
  try {
    fn();
  } catch (const std::exception& e) {
    const std::string text = std::string(where) + ": " + e.what();
    if (messages_) messages_->ShowMessage("HANDLER_FAILED", text);
    std::cerr << text << '\n';
  } catch (...) {
    const std::string text = std::string(where) + ": unknown failure";
    if (messages_) messages_->ShowMessage("HANDLER_FAILED", text);
    std::cerr << text << '\n';
  }
}

// Each entry point does nothing once the connection is gone: its buffer goes
// with it.
void TMainFormCore::OnFTDIStat(const TConnAMessage& m) {
  if (!link_ || m.DataSize() == 0) return;
  // The first data byte carries the status.
  guarded("Status", [&] { OnConnStatus(static_cast<TConnAStatus>(m.Data()[0])); });
}

void TMainFormCore::OnFTDISystem(const TConnAMessage& m) {
  if (!link_) return;
  guarded("System", [&] {
    // The system IDs queued with AddCQSysCommand come back here as SubID in queue order, which
    // makes a chain: device info queues 8, the first burst and 4; marker 4 starts the GPS set-up,
    // whose end queues 1; SubID 1 queues 3; marker 3 makes the application ready.
    switch (m.SubID) {
      case 1:  // the device runs its application
        EnableApp(true, 'A');
        link_->AddCQSysCommand(3);
        break;
      case kSysCommandTimeout:
        onSystemCommandTimeout(m.Bytes());
        break;
      case 3:
        onMarker3();
        break;
      case 4:
        onMarker4();
        break;
      case kSysMemoryExceeded:
        logText("Memory Usage Excess!");
        ResetDevice();
        break;
      default:
        break;  // markers 8 and 9 only mark positions
    }
  });
}

void TMainFormCore::OnFTDIPacket(const TConnAMessage& m) {
  if (!link_ || m.DataSize() == 0) return;
  guarded("Packet", [&] { ProcessPacket(m.SubID, m.Bytes(), m.TimeStamp, m.Ticks, m.StreamPosition); });
}

void TMainFormCore::OnFTDICUSTOM(const TConnAMessage& m) {
  if (!link_) return;
  // Statistics buffers go to their own handler; custom messages other than RDS groups are ignored.
  if (m.SubID == kCustomDSPStatBuffers) {
    OnFTDIDSPSTAT(m);
    return;
  }
  if (m.SubID != kCustomRDSGroup) return;
  guarded("Software RDS", [&] {
    // Only a group of exactly TRDSGroup::kSize bytes is decoded; any other size counts as dropped.
    if (m.DataSize() != TRDSGroup::kSize) {
      dropped();
      return;
    }
    OnSoftRDS(TRDSGroup::FromBytes(m.Data()), m.TimeStamp, m.StreamPosition);
  });
}

void TMainFormCore::OnFTDIDSPSTAT(const TConnAMessage& m) {
  if (!link_ || m.SubID != kCustomDSPStatBuffers || !GetAppReady()) return;
  guarded("Statistics", [&] {
    // The request is renewed with every message while the device is ready.
    link_->ReqDSPSTATBuffers(FListener, SignalStoreBuffers());
    if (!m.Data() || m.DataSize() == 0) return;
    const TDestBufferSet wanted = SignalStoreBuffers();
    TSignalStore* store = FSignalStore.get();
    // The reader checks the whole stream before it hands on the first header.
    const PostedStreamResult r =
        readPostedStream(m.Data(), m.DataSize(), false, [store, &wanted](const TDataBuffer& h) {
          // Only buffers whose Dest bit is set in the wanted set reach the signal store.
          if (wanted.test(h.Dest)) store->AddDSPStatData(h);
        });
    if (!r.ok) dropped();
  });
}

void TMainFormCore::OnConnMessage(const TConnAMessage& m) {
  switch (m.MsgType) {
    case TMessageType::mtStatus:
      OnFTDIStat(m);
      break;
    case TMessageType::mtSystem:
      OnFTDISystem(m);
      break;
    case TMessageType::mtPacket:
      OnFTDIPacket(m);
      break;
    case TMessageType::mtCustom:
      OnFTDICUSTOM(m);
      break;
    default:
      break;
  }
}

void TMainFormCore::DeliverAndRelease(TConnAMessage* m) {
  if (!m) return;
  // The destructor releases the posted message even when OnConnMessage throws.
  struct Release {
    TConnAMessage* m;
    ~Release() { m->ReleasePosted(); }
  } release{m};
  OnConnMessage(*m);
}

// --- connection status ------------------------------------------------------------------------

void TMainFormCore::OnConnStatus(TConnAStatus status) {
  using S = TConnAStatus;
  switch (status) {
    case S::stConnected: {
      resetDSPE();
      // An off-line link gets no device-info request: marker 1 alone is queued, which then runs
      // the same path as a device whose application has started.
      if (link_ && link_->OffLine()) {
        link_->AddCQSysCommand(1);
      } else {
        // Cleared so the status bar shows no stale device until the device-info answer arrives.
        _TANS_INFO = TZK2_ANS_INFO{};
        if (ui_) ui_->RepaintStatusBar();
        queue(zk2cmd::Simple(zk2op::DeviceInfo));
        logText("Device Connected");
        FLastSumLog = nowMs();
      }
      TBandScanInnerCommand clear{};
      clear.CmdID = 7;
      // A replay starts the band scan view afresh, rewinds the replay source and switches RDS
      // processing on in the link configuration.
      if (_ReplayMode) {
        AlertForm({afgReplay}, {}, {afgReplayStart});
        isFirstBSPacket = true;
        BandScan(clear);
        if (FRSR) FRSR->First();
        if (link_) {
          TFTDIConfig cfg = link_->GetConfig();
          cfg.ProcessRDS = true;
          link_->SetConfig(cfg);
        }
      } else {
        AlertForm({}, {afgReplay}, {afgReplayStop});
        BandScan(clear);
      }
      break;
    }
    case S::stDisconnected: {
      // A GPS set-up still pending from this connection now has a stale generation, so
      // ProcessTimers drops it.
      ++connGeneration_;
      gpsSetup_.reset();
      // A running scheduler is remembered as a resume flag, which onMarker3 hands back to the
      // alerts after the next start.
      if (FAlertFlags.contains(afgScheduler)) FResumeFlags |= TAlertFlagSet{afgSchedulerResume};
      FAlertFlags = {};
      if (_RecordMode) stopRecording();
      if (!_ReplayMode) {
        AlertForm({}, {afgReplay}, {afgReplayStop});
        TBandScanInnerCommand clear{};
        clear.CmdID = 7;
        BandScan(clear);
        if (link_) link_->SetOffLine(false);
      }
      if (audio_) audio_->SetActive(false);
      // Starts connecting again straight away, while the window is disabled and the device state
      // below is reset.
      if (link_) link_->Connect();
      AlertForm({afgGlobalDisable}, {}, {});
      resetDSPE();
      // The session time counts from the next statistics again.
      if (TAvgPeak* ap = FSignalStore->FindAP(kSessionSignalId)) ap->FirstEntry = 0;
      _TANS_INFO = TZK2_ANS_INFO{};
      if (ui_) {
        ui_->SetStatusPanelText(1, "00:00:00");
        ui_->RepaintStatusBar();
      }
      FAppReady = false;
      FReadOnlyMode = false;
      if (_GPSC) _GPSC->Clear();
      resetAlertPanel();
      FStayInMode = 0;
      FInBandScan = false;
      FInSeek = false;
      break;
    }
    case S::stDisconnectedFromDevice:
      logText("Device Caused Disconnect");
      break;
    case S::stReadTimeout:
      // Reported only while the device runs its application (mode 'A').
      if (_TANS_INFO.Mode != 'A') break;
      logText("Read Timeout");
      if (ui_) ui_->ForceForeground();
      if (link_) link_->SetDisconnectInactive(false);
      if (!FFWUpdateButtonPressed) {
        rememberUID();
        // Yes chooses the firmware update: the device is reset with FStayInMode set, so the next
        // device-info answer sends it into the boot loader, and the info page is shown.
        if (showErrorModal(2, std::string("Error Code 0x000D [Read Timeout]. ") + kTimeoutAdvice) ==
            kModalYes) {
          FFWUpdateButtonPressed = true;
          FStayInMode = 1;
          ResetDevice();
          if (ui_) ui_->ShowPage("tabInfo");
        }
      }
      // Resets the device once the user has closed the window, unless the update was chosen.
      afterTimeoutForm();
      break;
    case S::stError:
      logText("Device Reset");
      break;
    default:
      break;
  }
}

void TMainFormCore::rememberUID() {
  FLastUIDLo = _TANS_INFO.UID_LO;
  FLastUIDHi = _TANS_INFO.UID_HI;
}

// While the window already waits for the user the new line is only merged:
// no second modal loop; the handler that waits acts once it closes. A notice
// the window shows without anyone waiting (a failed write, a failed handler)
// becomes the wait, so its closing still answers this caller. Returns the
// modal result, or 0 when merged.
int32_t TMainFormCore::showErrorModal(int32_t textId, const std::string& text) {
  if (!messages_) return kModalNone;
  messages_->DoShow("Error", 20, textId, text);
  // The line was merged into the window already waiting; the handler that holds that wait acts
  // when it closes.
  if (formModal_) return kModalNone;
  formModal_ = true;
  struct Done {
    bool& f;
    ~Done() { f = false; }
  } done{formModal_};
  return messages_->ShowModal();
}

// The device is reset once the user has closed the window, unless a firmware
// update was chosen.
void TMainFormCore::afterTimeoutForm() {
  // The window may still be open when this handler was only merged; then the reset waits for the
  // handler whose modal loop is running.
  const bool visible = formModal_ || (messages_ && messages_->Visible());
  if (!visible && !FFWUpdateButtonPressed) ResetDevice();
}

void TMainFormCore::onSystemCommandTimeout(std::span<const uint8_t> frame) {
  // The framed command: start magic, counter, payload size, payload (opcode first).
  const uint32_t counter = CommandFrameCounter(frame).value_or(0);
  // The payload size sits at byte 8; a frame of fewer than 12 bytes, like a missing counter or
  // opcode, reads as 0.
  const uint32_t size = frame.size() >= 12 ? readLE<uint32_t>(frame.data() + 8) : 0;
  const uint32_t opcode = CommandFrameOpcode(frame).value_or(0);
  char code[40];
  // Eight hex digits each for counter and size, then two for the opcode: counter 5, size 3 and
  // opcode 0x14 give "0x000000050000000314", 20 characters in a 40-byte buffer.
  std::snprintf(code, sizeof code, "0x%.8x%.8x%.2x", counter, size, opcode);
  logText(std::string("Timeout with code ") + code + " occured");
  if (ui_) ui_->ForceForeground();
  if (link_) link_->SetDisconnectInactive(false);
  if (!FFWUpdateButtonPressed) {
    rememberUID();
    if (showErrorModal(1, std::string("Error Code ") + code + " [Timeout]. " + kTimeoutAdvice) == kModalYes) {
      FFWUpdateButtonPressed = true;
      FStayInMode = 1;
      ResetDevice();
      if (ui_) ui_->ShowPage("tabInfo");
    }
  }
  afterTimeoutForm();
}

// --- start-up markers -----------------------------------------------------------------------------

void TMainFormCore::onMarker3() {
  // Marks the application ready, which OnFTDIDSPSTAT needs before it accepts statistics.
  FAppReady = true;
  FAppReadyWhen = nowMs();
  TConfigData& c = _AppConfig;
  const bool offline = link_ && link_->OffLine();
  if (!offline) {
    SetSourceInput(c.TUNER_Source);
    // Clamped into the 16-bit range: a stored 70000 becomes 65535.
    SetFreq(static_cast<uint16_t>(std::clamp(c.TUNER_LastFreq, 0, 0xFFFF)));
  }
  TFFTInnerCommand avg{};
  avg.CmdID = 2;
  avg.Average = _AppVisConfig.FFT_Average;
  FFTCommand(avg);
  // A start-up band scan and the configured FFT source only follow a start with nothing to resume
  // and the antenna as input; an off-line link also skips the scan.
  if (FResumeFlags.empty() && c.TUNER_Source == TTunerSource::tsrcAntenna) {
    if (!offline && c.BS_OnStartup) {
      TBandScanInnerCommand scan =
          BandScanStart(c.TUNER_FREQ_MIN, c.TUNER_FREQ_MAX, c.BS_OnStartupStep, 1, 1);
      BandScan(scan);
    }
    TFFTInnerCommand src{};
    src.CmdID = 0;
    src.Source = _AppVisConfig.FFT_Source;
    FFTCommand(src);
  }
  if (c.TUNER_Source == TTunerSource::tsrcMPX) {
    TFFTInnerCommand src{};
    src.CmdID = 0;
    src.Source = kFFTSourceStereoDecoderInput;
    FFTCommand(src);
  }
  // The remembered alerts are passed on once and then cleared.
  if (!FResumeFlags.empty()) {
    const TAlertFlagSet resume = FResumeFlags;
    AlertForm({}, {}, resume);
    FResumeFlags = {};
  }
}

// The GPS receiver's set-up. Its cold start needs a pause before the next
// frames; the pause is a continuation on the core's clock, so the window
// keeps running meanwhile. A connection that dropped in the pause gets none
// of the rest.
void TMainFormCore::onMarker4() {
  // Only the first GPS frame goes out now; the others wait for the pause, tagged with the current
  // connection's generation.
  queue(zk2cmd::Simple(zk2op::BurstEnd));
  const auto frames = StartupUbxFrames();
  if (!frames.empty()) queue(zk2cmd::GpsPassThrough(frames.front()));
  gpsSetup_ = GpsSetup{nowMs() + kGpsResetPauseMs, connGeneration_};
}

void TMainFormCore::ProcessTimers() {
  // Called repeatedly; does nothing until the pause has elapsed.
  if (!gpsSetup_ || nowMs() < gpsSetup_->dueMs) return;
  const GpsSetup due = *gpsSetup_;
  // Taken and cleared before queueing, so each set-up runs at most once even if queueing throws.
  gpsSetup_.reset();
  if (due.generation != connGeneration_ || !link_) return;
  const auto frames = StartupUbxFrames();
  // Frame 0 went out in onMarker4, so the rest starts at index 1.
  for (size_t i = 1; i < frames.size(); ++i) queue(zk2cmd::GpsPassThrough(frames[i]));
  // Marker 1 continues the start-up chain once the GPS frames ahead of it have gone.
  link_->AddCQSysCommand(1);
}

// The first argument is not used; modes other than 'A' and 'B' change nothing.
void TMainFormCore::EnableApp(bool, char mode) {
  if (mode == 'A')
    AlertForm({afgModeA}, {afgGlobalDisable, afgModeB}, {});
  else if (mode == 'B')
    AlertForm({afgGlobalDisable, afgModeB}, {afgModeA}, {});
}

// --- answers --------------------------------------------------------------------------------------------

void TMainFormCore::onAnswer(std::span<const uint8_t> payload) {
  const auto a = DecodeAnswer(payload);
  // An answer DecodeAnswer cannot read counts as dropped.
  if (!a) {
    dropped();
    return;
  }
  // The boot loader could not start the application: the window stays in mode B on the info page
  // and the device is kept in boot mode.
  if (a->Status == kZK2StatusNoApplication) {
    EnableApp(true, 'B');
    logText("FW:No App!");
    if (ui_) ui_->ForceForeground();
    showErrorModal(0, "Error Code 0x012D [Unable to start]! Please check Firmware.");
    rememberUID();
    FStayInMode = 1;
    if (ui_) ui_->ShowPage("tabInfo");
    return;
  }
  // A device busy scanning is told to stop and asked for its information again.
  if (a->Status == kZK2StatusBusyScanning && a->Opcode == zk2op::DeviceInfo) {
    queue(zk2cmd::Simple(zk2op::BandScanStop));
    queue(zk2cmd::Simple(zk2op::DeviceInfo));
    return;
  }
  // Any other failing status is ignored.
  if (a->Status != kZK2StatusOk) return;
  switch (a->Opcode) {
    case zk2op::DeviceInfo:
      onDeviceInfo(a->Data);
      break;
    case zk2op::ReadCalibration:
      onCalibration(a->Data);
      break;
    case zk2op::BandScanLegacy:
    case zk2op::BandScan:
      AlertForm({}, {}, {afgBandScanStart});
      FInBandScan = true;
      break;
    case zk2op::BandScanStop: {
      // Tells the band scan view the scan has ended before the alert flags change.
      TBandScanInnerCommand done{};
      done.CmdID = 4;
      BandScanSendCommand(done);
      AlertForm({}, {afgBandScan}, {afgBandScanStop});
      FInBandScan = false;
      break;
    }
    case 20:
    case 24:
      AlertForm({}, {}, {afgInputChange});
      break;
    case zk2op::Seek:
      AlertForm({}, {}, {afgFreqSeekStart});
      FInSeek = true;
      break;
    case zk2op::SeekStop: {
      TFreqSeekInnerCommand done{};
      done.CmdID = 2;
      FreqSeek(done);
      AlertForm({}, {afgFreqSeek}, {afgFreqSeekStop});
      FInSeek = false;
      break;
    }
    default:
      break;
  }
}

void TMainFormCore::onDeviceInfo(std::span<const uint8_t> data) {
  // Only a whole record: a short answer would leave stale fields behind.
  const auto info = TZK2_ANS_INFO::FromBytes(data);
  if (!info) {
    dropped();
    return;
  }
  // Whole record taken over, then logged and shown in status panels 2 and 3.
  _TANS_INFO = *info;
  logText("Device Serial: " + _TANS_INFO.SerialText());
  logText("Device BFW: " + _TANS_INFO.BootFirmwareText());
  logText("Device FW: " + _TANS_INFO.AppFirmware1Text());
  if (ui_) {
    ui_->SetStatusPanelText(2, "FW: " + _TANS_INFO.AppFirmware1Text());
    ui_->SetStatusPanelText(3, "SN: " + _TANS_INFO.SerialText());
    ui_->RepaintStatusBar();
  }
  // In boot mode the device stays there when asked to or while a firmware update is under way;
  // otherwise its application is started and the window disabled until the next answer.
  if (_TANS_INFO.Mode == 'B') {
    if (link_) link_->SetDisconnectInactive(false);
    if (FStayInMode != 0 || FFWUpdateButtonPressed) {
      if (link_) link_->AddCQSysCommand(9);
      EnableApp(true, 'B');
      if (ui_) ui_->ShowPage("tabInfo");
    } else {
      queue(zk2cmd::Simple(zk2op::StartApplication));
      AlertForm({afgGlobalDisable}, {}, {});
    }
    return;
  }
  // A device running its application ends any firmware update that was asked for.
  FFWUpdateButtonPressed = false;
  if (link_) link_->SetDisconnectInactive(true);
  // A time-out dialog's Yes set this: the device is sent to the boot loader instead of starting
  // up.
  if (FStayInMode == 1) {
    queue(zk2cmd::Simple(zk2op::EnterBootLoader));
    AlertForm({afgGlobalDisable}, {}, {});
    return;
  }
  // Markers 8 and 4 frame the first command burst; marker 4 coming back starts the GPS set-up in
  // onMarker4.
  if (link_) link_->AddCQSysCommand(8);
  for (const auto& c : zk2cmd::FirstBurst()) queue(c);
  if (link_) link_->AddCQSysCommand(4);
}

void TMainFormCore::onCalibration(std::span<const uint8_t> data) {
  // A calibration that cannot be read leaves the previous one in place.
  if (const auto cal = TDeviceCalibration::FromBytes(data)) _DevCalibration = *cal;
  // A nonzero result from GetCalibrationValid, for new data or a kept previous calibration,
  // replaces it with the defaults before it is shown.
  if (GetCalibrationValid() != 0) _DevCalibration = DefaultDeviceCalibration();
  PopulateCalibration();
}

}  // namespace zk::app
