/*
 * Runs the receiver connection without a window. THostPoster keeps each record the connection
 * posts in a queue per listener, under one mutex, and wakes WaitForAny. THostScript runs on the
 * host's thread: Pump drains its queue and reacts by message type. Start must come first, since it
 * registers the listener, applies the settings and connects. Start-up then moves through device
 * answers and queue markers: a connect asks for device info, an application-mode answer queues the
 * first burst between markers 8 and 4, marker 4 queues the GPS frames and marker 1, marker 1
 * queues marker 3, and marker 3 marks the device ready, tunes and selects the input.
 */
#include "link/host_script.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/endian.h"
#include "link/frame_parser.h"
#include "link/zk2_commands.h"

namespace zk {

// --- THostPoster ------------------------------------------------------------------------

THostPoster::~THostPoster() {
  // Each record still queued for any listener is released once; the records taken by Take are the
  // caller's and are not touched here.
  for (auto& [h, q] : queues_)
    for (TConnAMessage* r : q) r->ReleasePosted();
}

void THostPoster::AddTarget(ListenerHandle h) {
  std::lock_guard lk(m_);
  alive_.insert(h);
}

void THostPoster::RemoveTarget(ListenerHandle h) {
  // Swapped out under the lock and released after it, so ReleasePosted never runs while m_ is
  // held. From here on, Post returns Gone for this handle.
  std::deque<TConnAMessage*> drop;
  {
    std::lock_guard lk(m_);
    alive_.erase(h);
    drop.swap(queues_[h]);
  }
  for (TConnAMessage* r : drop) r->ReleasePosted();
}

bool THostPoster::TargetExists(ListenerHandle target) const {
  std::lock_guard lk(m_);
  return alive_.count(target) != 0;
}

// For a handle not in alive_, nothing is queued and Gone is returned. Otherwise the item is
// appended in arrival order, and waiters are woken after the lock is dropped.
PostResult THostPoster::Post(ListenerHandle target, uint32_t, const void*, IPostedItem* item) {
  {
    std::lock_guard lk(m_);
    if (!alive_.count(target)) return PostResult::Gone;
    queues_[target].push_back(static_cast<TConnAMessage*>(item));
  }
  cv_.notify_all();
  return PostResult::Posted;
}

std::vector<TConnAMessage*> THostPoster::Take(ListenerHandle h) {
  std::lock_guard lk(m_);
  // operator[] creates an empty queue for a handle never posted to, so the result is then an empty
  // vector. Records come out oldest first.
  auto& q = queues_[h];
  std::vector<TConnAMessage*> out(q.begin(), q.end());
  q.clear();
  return out;
}

size_t THostPoster::Queued(ListenerHandle h) const {
  std::lock_guard lk(m_);
  auto it = queues_.find(h);
  return it == queues_.end() ? 0 : it->second.size();
}

// The predicate checks every listener's queue, so records queued before the call, or for another
// listener, also end the wait at once. False means ms passed with every queue still empty; the
// predicate also covers spurious wake-ups.
bool THostPoster::WaitForAny(int64_t ms) {
  std::unique_lock lk(m_);
  auto any = [&] {
    for (auto& [h, q] : queues_)
      if (!q.empty()) return true;
    return false;
  };
  return cv_.wait_for(lk, std::chrono::milliseconds(ms), any);
}

// --- THostScript -------------------------------------------------------------------------

const std::vector<int32_t>& THostScript::ListenedPacketTypes() {
  static const std::vector<int32_t> types = {8, 5, 7, 3, 4, 6, 9, 10, 104, 0, 2, 100, 102};
  return types;
}

THostScript::THostScript(TFTDIConnA& conn, THostPoster& poster, THostScriptOptions options)
    : conn_(conn), poster_(poster), opt_(options) {}

THostScript::~THostScript() {
  // Pulls the main window out of alive_, so later posts return Gone and anything still queued for
  // it is released.
  poster_.RemoveTarget(kMainWindow);
}

void THostScript::Start() {
  // The target is added before the connection gets the listener, so the first records it posts are
  // not refused as Gone.
  poster_.AddTarget(kMainWindow);
  conn_.AddWindowListener(kMainWindow,
                          MessageSet({TMessageType::mtDebugMessage, TMessageType::mtStatus, TMessageType::mtInfo,
                                      TMessageType::mtSystem, TMessageType::mtPacket, TMessageType::mtCustom}),
                          ListenedPacketTypes(), {kCustomRDSGroup});
  // Offline is set before Connect, so in replay mode DoConnect reports stConnected without a
  // device.
  if (opt_.Replay) conn_.SetOffLine(true);
  PopulateSettings();
  conn_.Connect();
}

size_t THostScript::Pump() {
  const auto msgs = poster_.Take(kMainWindow);
  for (TConnAMessage* m : msgs) {
    // Handle may itself queue commands or markers; their results arrive in a later Pump.
    Handle(*m);
    m->ReleasePosted();  // the handler's last act, whatever happened in it
  }
  return msgs.size();
}

uint64_t THostScript::Packets(int type) const {
  auto it = packets_.find(type);
  return it == packets_.end() ? 0 : it->second;
}

void THostScript::Logged(const std::string& text) {
  log_.push_back(text);
  if (OnLog) OnLog(text);
}

void THostScript::Handle(const TConnAMessage& m) {
  switch (m.MsgType) {
    case TMessageType::mtDebugMessage: {
      std::string text(reinterpret_cast<const char*>(m.Data()), m.DataSize());
      debug_.push_back(text);
      if (OnDebug) OnDebug(text);
      break;
    }
    case TMessageType::mtStatus:
      // A status record shorter than 4 bytes is ignored.
      if (m.DataSize() >= 4) OnConnStatus(static_cast<TConnAStatus>(readLE<int32_t>(m.Data())));
      break;
    case TMessageType::mtSystem:
      OnSystem(m);
      break;
    case TMessageType::mtPacket:
      OnPacketMessage(m);
      break;
    case TMessageType::mtCustom:
      // Only a record of exactly the group size is decoded. The true flag marks the software
      // decoder's groups, while groups from device RDS packets pass false.
      if (m.SubID == kCustomRDSGroup && m.DataSize() == TRDSGroup::kSize && OnRdsGroup)
        OnRdsGroup(TRDSGroup::FromBytes(m.Data()), true);
      break;
    default:
      break;
  }
}

void THostScript::PopulateSettings() {
  TFTDIConfig c = conn_.Config();
  c.Deemphasis = opt_.Deemphasis;
  c.IFBandwidth = opt_.IFBandwidth;
  c.loudnessPeriod = opt_.LoudnessPeriod;
  // REFK = 10^((4 - level)/20). For example, level 4 gives 1, level -16 gives 10 and level 24
  // gives 0.1.
  c.MPX_Input_REFK = static_cast<float>(std::pow(10.0, (4.0 - opt_.MPXInputLevel) / 20.0));
  conn_.SetConfig(c);
  // Engine buffers are reset after the new settings are stored, so no block mixes old and new
  // settings.
  conn_.ResetDSPE();
}

void THostScript::PopulateCalibration() {
  // Does nothing until a ReadCalibration answer has produced a valid calibration.
  if (!calibration_ || !calibration_->IsValid()) return;
  const TCalibration& cal = calibration_->Cal;
  TFTDIConfig c = conn_.Config();
  c.ANT_GainValue = cal.ANT_GainValue;
  c.MPX_GainValue = cal.MPX_GainValue;
  c.ANT_GainIN = cal.ANT_Gain;
  c.MPX_GainIN = cal.MPX_Gain;
  c.kLeft = cal.kLEFT;
  c.kRight = cal.kRIGHT;
  c.Delay15 = cal.Delay15;  // the engine keeps its own
  c.Delay2353 = cal.Delay2353;
  conn_.SetConfig(c);
  auto coeffs = [](const float* v, int32_t n) {
    // A negative length yields no coefficients, and one over 256 is cut to 256.
    n = std::clamp(n, 0, 256);
    return std::vector<float>(v, v + n);
  };
  if (cal.ANT_FirCompensateLen > 0) conn_.SetCoeff(fpCompensate, coeffs(cal.ANT_FirCompensate, cal.ANT_FirCompensateLen));
  if (cal.MPX_FirCompensateLen > 0)
    conn_.SetCoeff(fpMPXCompensate, coeffs(cal.MPX_FirCompensate, cal.MPX_FirCompensateLen));
  calibrationApplied_ = true;
}

void THostScript::OnConnStatus(TConnAStatus s) {
  statuses_.push_back(s);
  if (OnStatus) OnStatus(s);
  using S = TConnAStatus;
  switch (s) {
    case S::stConnected:
      // Online, the old device info is dropped and asked for again. Offline there is no device to
      // answer, so marker 1 is queued, and its system message leads through marker 3 to ready.
      conn_.ResetDSPE();
      if (!conn_.OffLine()) {
        info_.reset();
        Queue(zk2op::DeviceInfo);
        Logged("Device Connected");
      } else {
        Marker(1);
      }
      break;
    case S::stDisconnected:
      // In replay mode the connection stays offline. Ready and mode are cleared, so the next
      // connect runs the whole start-up sequence again.
      if (!opt_.Replay) conn_.SetOffLine(false);
      if (SetAudioActive) SetAudioActive(false);
      ++reconnects_;
      conn_.Connect();  // the link keeps reconnecting for as long as the host runs
      conn_.ResetDSPE();
      ready_ = false;
      mode_ = 0;
      break;
    case S::stDisconnectedFromDevice:
      Logged("Device Caused Disconnect");
      break;
    case S::stError:
      Logged("Device Reset");
      break;
    case S::stReadTimeout:
      // Only handled once the device is known to run its application (mode 'A').
      if (mode_ == 'A') {
        Logged("Read Timeout");
        conn_.SetDisconnectInactive(false);
      }
      break;
    default:
      break;
  }
}

void THostScript::OnSystem(const TConnAMessage& m) {
  switch (m.SubID) {
    case 1:  // the device runs its application
      markers_.push_back(1);
      mode_ = 'A';
      // Marker 3 comes back through case 3, which marks the device ready.
      Marker(3);
      break;
    case 3:  // every start-up command answered: the device is ready
      markers_.push_back(3);
      ready_ = true;
      Tune(opt_.FreqKHz);
      SelectInput(opt_.Input);
      if (OnReady) OnReady();
      break;
    case 4:  // the first burst is through: the GPS receiver next
      markers_.push_back(4);
      Queue(zk2op::BurstEnd);
      for (const auto& ubx : StartupUbxFrames()) Queue(zk2cmd::GpsPassThrough(ubx));
      Marker(1);
      break;
    case 8:
    case 9:
      markers_.push_back(m.SubID);
      break;
    case kSysCommandTimeout: {
      ++timeouts_;
      // The timed-out command frame: counter, payload length, first payload word.
      const auto f = m.Bytes();
      // If the frame is shorter than the header, counter and length stay 0, and word stays 0
      // unless two payload bytes follow the header.
      uint32_t counter = 0, len = 0, word = 0;
      if (f.size() >= kZK2CommandHeaderSize) {
        counter = readLE<uint32_t>(f.data() + 4);
        len = readLE<uint32_t>(f.data() + 8);
      }
      if (f.size() >= kZK2CommandHeaderSize + 2) word = readLE<uint16_t>(f.data() + kZK2CommandHeaderSize);
      char b[64];
      // For example, counter 5, length 2 and word 0x1234 give 0x00000005000000021234, because %.2x
      // sets only a minimum of two digits.
      std::snprintf(b, sizeof b, "0x%.8x%.8x%.2x", counter, len, word);
      Logged(std::string("Timeout with code ") + b + " occured");
      break;
    }
    case kSysMemoryExceeded:
      Logged("Memory Usage Excess!");
      ResetDevice();
      break;
    default:
      break;
  }
}

void THostScript::OnPacketMessage(const TConnAMessage& m) {
  // Every packet is counted by sub-id before dispatch, including types that have no case here.
  ++packets_[m.SubID];
  const auto payload = PacketPayload(m.Bytes());
  switch (m.SubID) {
    case zk2pt::Answer:
      OnAnswer(payload);
      break;
    case zk2pt::InfoRequest:
      Queue(zk2op::DeviceInfo);
      break;
    case zk2pt::RDS:
      if (OnRdsGroup)
        if (const auto r = DecodeRdsPacket(payload); r && r->Valid) OnRdsGroup(r->Group, false);
      break;
    case zk2pt::RSQ:
      if (OnRsq)
        if (const auto r = DecodeRsqPacket(payload)) OnRsq(*r);
      break;
    default:
      break;
  }
  if (OnPacket) OnPacket(m);
}

void THostScript::OnAnswer(std::span<const uint8_t> payload) {
  const auto a = DecodeAnswer(payload);
  if (!a) return;
  // A failed start of the application is logged, and nothing more is queued.
  if (a->Opcode == zk2op::StartApplication && a->Status == kZK2StatusNoApplication) {
    Logged("Error Code 0x012D [Unable to start]! Please check Firmware.");
    return;
  }
  // The device is scanning: the scan is stopped first, then the info request is queued again
  // behind it.
  if (a->Opcode == zk2op::DeviceInfo && a->Status == kZK2StatusBusyScanning) {
    Queue(zk2op::BandScanStop);
    Queue(zk2op::DeviceInfo);
    return;
  }
  // Any other non-OK answer is dropped without notice.
  if (a->Status != kZK2StatusOk) return;
  if (a->Opcode == zk2op::DeviceInfo) {
    info_ = TZK2_ANS_INFO::FromBytes(a->Data);
    if (!info_) return;
    mode_ = static_cast<char>(info_->Mode);
    // Application mode: a boot-loader request short-cuts to EnterBootLoader. Otherwise the first
    // burst is queued between markers 8 and 4, and case 4 in OnSystem continues the sequence.
    if (mode_ == 'A') {
      conn_.SetDisconnectInactive(true);
      if (opt_.StayInBootLoader) {
        Queue(zk2op::EnterBootLoader);
        return;
      }
      Marker(8);
      for (const auto& c : zk2cmd::FirstBurst()) Queue(c);
      Marker(4);
    } else if (mode_ == 'B') {
      conn_.SetDisconnectInactive(false);
      // Boot-loader mode: stay there (only marker 9 is reported) or ask the device to start its
      // application.
      if (opt_.StayInBootLoader)
        Marker(9);
      else
        Queue(zk2op::StartApplication);
    }
  } else if (a->Opcode == zk2op::ReadCalibration) {
    // A calibration that fails to decode leaves calibration_ empty, and PopulateCalibration then
    // returns without change.
    calibration_ = TDeviceCalibration::FromBytes(a->Data);
    PopulateCalibration();
  }
}

void THostScript::Tune(uint32_t kHz) {
  tunedKHz_ = kHz;
  Queue(zk2cmd::TuneKHz(kHz));
  // Buffers filled at the old frequency are discarded.
  conn_.ResetDSPE();
}

void THostScript::SelectInput(THostInput input) {
  opt_.Input = input;
  const auto seq = input == THostInput::Antenna ? zk2cmd::AntennaInputSequence() : zk2cmd::MpxInputSequence();
  for (const auto& c : seq) Queue(c);
  TFTDIConfig c = conn_.Config();
  // With ProcessRDS unset, software RDS is on for the MPX input or in replay mode, and off for the
  // antenna input.
  c.ProcessRDS = opt_.ProcessRDS.value_or(input == THostInput::Mpx || opt_.Replay);
  conn_.SetConfig(c);
  conn_.ResetDSPE();
}

// The connection is dropped with stError as its status.
void THostScript::ResetDevice() { conn_.Disconnect(TConnAStatus::stError); }

}  // namespace zk
