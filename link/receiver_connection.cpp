/*
 * Extends the FTDI connection for the receiver. It installs the ZK2 automaton and handlers that
 * run on the connection's thread. HandlePacket checks each frame's header and records counter
 * gaps, fail count and voltage in info_ under infoMutex_. With ListenersCS held, it applies the
 * settings set by other threads, feeds IQ or MPX payloads to the audio decoder, hands audio to the
 * output and posts DSP buffers and RDS groups as messages; answers go to the command queue.
 * Offline mode takes the device's place: PutData builds frames into a buffer, DoRead hands them to
 * the reader, and writes and commands go nowhere.
 */
#include "link/receiver_connection.h"

#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/datetime.h"
#include "core/delphi_format.h"
#include "core/endian.h"
#include "dsp/block_stream.h"
#include "link/frame_parser.h"
#include "link/zk2_commands.h"
#include "link/zk2_records.h"

namespace zk {

namespace {

// CPU time the calling thread has used, or 0 if the clock cannot be read.
double ThisThreadCpuSeconds() {
  timespec ts{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return 0;
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

}  // namespace

TFTDIConnA::TFTDIConnA(ftdi::Driver& driver, bool silent, Clock& clock) : TconnAFTDI(driver, silent, clock) {
  SetBufferedSend(true);
  // The address of info_ travels as an integer; the destructor clears it to 0 once the thread has
  // stopped.
  Messages().SetCustomInfo(reinterpret_cast<uint64_t>(&info_));
  SetPA(std::make_unique<TPAZK2>());
  SetVID(ftdi::kReceiverVid);
  SetPID(ftdi::kReceiverPid);
  SetOnAsyncPacket([this](TCustomConnectionA& c, PPack p, int& t) { HandlePacketAsync(c, p, t); });
  SetOnAsyncCQResponse(
      [this](TCustomConnectionA& c, TCQCommand& req, const TCQCommand* resp) { CheckAnswerAsync(c, req, resp); });
  SetOnAsyncCQTimeout(
      [this](TCustomConnectionA& c, TCQCommand& req, const TCQCommand* resp) { CommandTimeoutAsync(c, req, resp); });
  dspe_ = std::make_unique<TAudioDecoder>(clock);
  dspe_->setDebugSink([this](const std::string& text) { Debug(text); });
  now_ = [] { return NowLocal(); };
}

TFTDIConnA::~TFTDIConnA() {
  Shutdown();  // the thread runs this class's handlers: stop it while the object is whole
  Messages().SetCustomInfo(0);
}

// --- settings and engine ---------------------------------------------------------------

TFTDIConfig TFTDIConnA::Config() const {
  // Both delays are read from the engine, so a delay set through SetConfig is not what Config
  // reports back.
  std::lock_guard lk(ListenersCS());
  TFTDIConfig c = config_;
  c.Delay15 = dspe_->Delay15();
  c.Delay2353 = dspe_->Delay2353();
  return c;
}

// Takes effect on the next packet, when HandlePacket applies config_ to the engine.
void TFTDIConnA::SetConfig(const TFTDIConfig& cfg) {
  std::lock_guard lk(ListenersCS());
  config_ = cfg;
}

void TFTDIConnA::ResetDSPE() {
  std::lock_guard lk(ListenersCS());
  dspe_->ResetBuffersMMA();
  dspe_->RDSDecD().Reset();
}

void TFTDIConnA::SetCoeff(TFirPar fp, const std::vector<float>& value) {
  std::lock_guard lk(ListenersCS());
  if (fp != fpDummy) dspe_->SetCoeffs(fp, value);
}

std::vector<float> TFTDIConnA::GetCoeff(TFirPar fp) const {
  std::lock_guard lk(ListenersCS());
  if (fp == fpDummy) return {};
  return dspe_->GetCoeffs(fp);
}

// The caller holds ListenersCS. An entry is created on a listener's first request, and the
// returned reference into dspListeners_ is used only under that lock.
TDSPListener& TFTDIConnA::ListenerFor(ListenerHandle wnd) {
  for (auto& l : dspListeners_)
    if (l.Wnd == wnd) return l;
  dspListeners_.push_back(TDSPListener{wnd, {}, {}});
  return dspListeners_.back();
}

void TFTDIConnA::ReqDSPBuffers(ListenerHandle wnd, const TDestBufferSet& buffers) {
  std::lock_guard lk(ListenersCS());
  ListenerFor(wnd).Buffers = buffers;
}

void TFTDIConnA::ReqDSPSTATBuffers(ListenerHandle wnd, const TDestBufferSet& buffers) {
  std::lock_guard lk(ListenersCS());
  ListenerFor(wnd).StatBuffers = buffers;
}

TDestBufferSet TFTDIConnA::GetRequestDSPBuffers() const {
  std::lock_guard lk(ListenersCS());
  TDestBufferSet s;
  // Union of every listener's requests, so one buffer is computed once however many windows want
  // it.
  for (const auto& l : dspListeners_) s |= l.Buffers;
  return s;
}

TDestBufferSet TFTDIConnA::GetRequestDSPSTATBuffers() const {
  std::lock_guard lk(ListenersCS());
  TDestBufferSet s;
  for (const auto& l : dspListeners_) s |= l.StatBuffers;
  return s;
}

size_t TFTDIConnA::DSPListenerCount() const {
  std::lock_guard lk(ListenersCS());
  return dspListeners_.size();
}

TFTDIInfo TFTDIConnA::FTDIInfo() const {
  std::lock_guard lk(infoMutex_);
  return info_;
}

// --- offline mode ----------------------------------------------------------------------

void TFTDIConnA::SetOffLine(bool on) {
  // The early return keeps a second SetOffLine(true) from overwriting the saved flag with the
  // false set on entry.
  if (offline_.load() == on) return;
  if (on) {
    oldDisconnectInactive_.store(TconnAFTDI::GetDisconnectInactive());
    SetDisconnectInactive(false);
  } else {
    SetDisconnectInactive(oldDisconnectInactive_.load());
  }
  offline_.store(on);
}

bool TFTDIConnA::GetDisconnectInactive() const {
  // Offline, this is always false, whatever the FTDI base holds.
  return !offline_.load() && TconnAFTDI::GetDisconnectInactive();
}

void TFTDIConnA::PutData(uint8_t cmd, const void* data, int32_t dataSize, double ts) {
  if (!offline_.load()) return;
  if (dataSize < 0 || (dataSize > 0 && !data)) return;
  // The optional time stamp is 8 bytes of the payload. For example, 100 data bytes with a stamp
  // give len 108 and a frame of 108 + kZK2PacketOverhead bytes.
  const size_t stamp = ts != 0 ? 8 : 0;
  const size_t len = size_t(dataSize) + stamp;
  // The frame's length field is 16 bits: a longer payload cannot be framed.
  if (len > 0xFFFF) {
    Debug(DelphiFormat("Offline packet too long: %d", {int64_t(len)}));
    return;
  }
  const size_t frame = len + kZK2PacketOverhead;
  std::lock_guard lk(offlineMutex_);
  // Frames pile up here until DoRead takes them all; offlineData_ is the filled length, and the
  // buffer only grows.
  if (offlineBuffer_.size() < offlineData_ + frame) offlineBuffer_.resize(offlineData_ + frame);
  uint8_t* p = offlineBuffer_.data() + offlineData_;
  writeLE<uint32_t>(p, kZK2StartMagic);
  // Each frame gets the next counter value, so HandlePacket sees an unbroken count. Bytes 10 and
  // 14, which HandlePacket reads as voltage and fail count, are written as 0.
  writeLE<uint32_t>(p + 4, counter_++);
  writeLE<uint16_t>(p + 8, static_cast<uint16_t>(len));
  writeLE<uint16_t>(p + 10, 0);
  writeLE<uint16_t>(p + 12, cmd);
  writeLE<uint16_t>(p + 14, 0);
  if (stamp) writeLE<double>(p + kZK2PacketHeaderSize, ts);
  if (dataSize > 0) std::memcpy(p + kZK2PacketHeaderSize + stamp, data, size_t(dataSize));
  writeLE<uint32_t>(p + kZK2PacketHeaderSize + len, kZK2StopMagic);
  offlineData_ += frame;
}

size_t TFTDIConnA::OfflineBytesWaiting() const {
  std::lock_guard lk(offlineMutex_);
  return offlineData_;
}

TConnAStatus TFTDIConnA::DoConnect() {
  if (offline_.load()) return TConnAStatus::stConnected;
  return TconnAFTDI::DoConnect();
}

// Offline, every frame put since the last read is handed over at once. An empty buffer gives
// dataSize 0 with status stConnected.
TConnAStatus TFTDIConnA::DoRead(std::vector<uint8_t>& data, size_t& dataSize, int& delay) {
  if (!offline_.load()) return TconnAFTDI::DoRead(data, dataSize, delay);
  std::lock_guard lk(offlineMutex_);
  dataSize = offlineData_;
  if (offlineData_) {
    if (data.size() < offlineData_) data.resize(offlineData_);
    std::memcpy(data.data(), offlineBuffer_.data(), offlineData_);
    offlineData_ = 0;
  }
  return TConnAStatus::stConnected;
}

TConnAStatus TFTDIConnA::DoWriteBuffer(const uint8_t* data, size_t size, size_t& written) {
  if (offline_.load()) {
    written = size;  // nothing goes to a device; what was left over is discarded
    return TConnAStatus::stConnected;
  }
  return TconnAFTDI::DoWriteBuffer(data, size, written);
}

bool TFTDIConnA::SendCommand(const uint8_t* data, size_t size) {
  if (offline_.load()) return true;
  return TconnAFTDI::SendCommand(data, size);
}

void TFTDIConnA::AddCQCommand(const uint8_t* data, size_t size, uint32_t flags) {
  // Offline, only commands flagged kCQMarker enter the queue; all others are dropped.
  if (offline_.load() && !(flags & kCQMarker)) return;
  TconnAFTDI::AddCQCommand(data, size, flags);
}

// --- the packet handler --------------------------------------------------------------------

void TFTDIConnA::HandlePacketAsync(TCustomConnectionA& conn, PPack packet, int& packetDataType) {
  // handlerCpu_ sums the CPU time spent in HandlePacket; threadCpu_ holds the thread's whole CPU
  // time at the last packet.
  const double cpu = ThisThreadCpuSeconds();
  HandlePacket(conn, packet, packetDataType);
  const double after = ThisThreadCpuSeconds();
  threadCpu_.store(after);
  handlerCpu_.store(handlerCpu_.load() + (after - cpu));
}

void TFTDIConnA::HandlePacket(TCustomConnectionA&, PPack packet, int& packetDataType) {
  if (!packet) return;
  const std::span<const uint8_t> frame = packet->Bytes();
  // The header fields read below, up to offset 15, and the stop word must all be present.
  if (frame.size() < kZK2PacketOverhead) {
    Debug(DelphiFormat("Packet too short: %d", {int64_t(frame.size())}));
    return;
  }
  // 1. What the windows want; dbDummy is never a real buffer.
  TDestBufferSet reqDSP = GetRequestDSPBuffers();
  TDestBufferSet reqSTAT = GetRequestDSPSTATBuffers();
  reqDSP.reset(dbDummy);
  reqSTAT.reset(dbDummy);

  // 2. Nothing else touches the engine or the settings until this packet is done.
  std::unique_lock lk(ListenersCS());
  TAudioDecoder& e = *dspe_;
  e.applyConfig(config_);
  // Loudness reset and a coefficient change are one-shot: cleared once applied, so the next packet
  // does not repeat them.
  config_.resetLoudness = false;
  if (config_.SetCoeff != fpDummy) {
    config_.SetCoeff = fpDummy;
    config_.Coeff.clear();
  }
  const bool mono = config_.PlayMono;
  const TDeemphasis dmph = config_.Deemphasis;

  // 3. The header.
  const uint32_t count = readLE<uint32_t>(frame.data() + 4);
  const uint16_t voltage = readLE<uint16_t>(frame.data() + 10);
  const uint16_t type = readLE<uint16_t>(frame.data() + 12);
  const uint16_t failCount = readLE<uint16_t>(frame.data() + 14);
  packetDataType = type;
  // Everything between the header and the stop word; the overhead is the header plus that 4-byte
  // word.
  std::span<const uint8_t> payload = frame.subspan(kZK2PacketHeaderSize, frame.size() - kZK2PacketOverhead);

  // 4.-5. Frame counter and fail count: reported, never a reason to drop.
  {
    std::unique_lock il(infoMutex_);
    // The connection's first packet sets the counter baseline; no gap is checked.
    if (Messages().Info().NumPackets == 1) {
      info_.Counter = count;
      il.unlock();
      Debug(DelphiFormat("Starting Packet:%d", {count}));
      il.lock();
    } else {
      // uint32 arithmetic wraps. For example, after 41 a count of 44 reports 2 lost frames. After
      // 0xFFFFFFFF, 0 is expected. A count that ran backwards gives a huge difference, which
      // CountLostFrames ignores.
      const uint32_t expecting = info_.Counter + 1;
      if (count != expecting) {
        il.unlock();
        Debug(DelphiFormat("Packet Number:%d, Expecting:%d", {count, expecting}));
        CountLostFrames(count - expecting);
        il.lock();
      }
      info_.Counter = count;
    }
    if (failCount != info_.LastFailCount) {
      info_.LastFailCount = failCount;
      il.unlock();
      Debug(DelphiFormat("New Fail Count: %d", {failCount}));
      il.lock();
    }
    info_.Voltage = voltage;
  }

  // 6. Arrival time, unless the packet carries its recorded one.
  double ts = now_ ? now_() : 0;

  // 7. By type.
  auto replayStamp = [&]() -> bool {
    std::string why;
    const auto r = DecodeReplayPayload(payload, &why);
    if (!r) {
      Debug("Replay packet dropped: " + why);
      return false;
    }
    ts = r->TimeStamp;
    payload = r->Payload;
    return true;
  };
  switch (type) {
    case zk2pt::Answer:
      // The queue has its own locks: hand the answer over without holding ours.
      lk.unlock();
      // Offline, answers are not handed to the queue.
      if (!offline_.load() && HasCQA()) CQA().AddResponse(frame.data(), frame.size());
      break;
    case zk2pt::ReplayIQ:
      if (!replayStamp()) break;
      [[fallthrough]];
    case zk2pt::IQ: {
      // Remembered so CountLostFrames can turn missing frames into samples.
      frameSamples_ = TAudioDecoder::IQPacketSamples(payload.size());
      e.WriteDataIQ(payload.data(), static_cast<int32_t>(payload.size()), mono, dmph, ts);
      enginePackets_.fetch_add(1);
      Messages().SetStreamPosition(e.MpxSamples());
      const TDataBuffer* play = e.GetBuffer(dbPlaySource);
      // The watermark pool gets the play source of every sample packet, whether or not audio is
      // playing.
      if (IConnWatermarkPool* wm = pool_.load()) wm->WriteData(play->Data, play->DataSize);
      if (IConnAudioOutput* a = audio_.load(); a && a->Active()) HandAudio();
      PostDSP(reqDSP, reqSTAT);
      break;
    }
    case zk2pt::ReplayMPX:
      if (!replayStamp()) break;
      [[fallthrough]];
    case zk2pt::MPX: {
      frameSamples_ = TAudioDecoder::MPXPacketSamples(payload.size());
      ProcessMPX(payload.data(), static_cast<int32_t>(payload.size()), mono, dmph, ts, reqDSP, reqSTAT);
      const TDataBuffer* play = e.GetBuffer(dbPlaySource);
      if (IConnWatermarkPool* wm = pool_.load()) wm->WriteData(play->Data, play->DataSize);
      break;
    }
    case zk2pt::ReplayRSQ:
      // Processed by its receivers; here only its length is checked.
      if (payload.size() < 8) Debug("Replay packet dropped: the time stamp needs 8 bytes, " +
                                    std::to_string(payload.size()) + " present");
      break;
    default:
      break;
  }

  // 8. The audio output's statistics, for every packet.
  FillAudioInfo();
}

void TFTDIConnA::CountLostFrames(uint32_t lost) {
  // A count that ran backwards or leapt further than any loss (the receiver
  // started anew) says nothing of lost signal; before the first sample
  // packet the stream has no place yet.
  if (lost > kMaxLostFrames || frameSamples_ == 0) return;
  // The receiver sends one sample packet every 10 ms among its other frames;
  // when the bridge's buffer overflows the large sample packets are the ones
  // that no longer fit, so every missing frame counts as one of them.
  dspe_->CountLostSamples(int64_t{lost} * frameSamples_);
  Messages().SetStreamPosition(dspe_->MpxSamples());
}

void TFTDIConnA::ProcessMPX(const uint8_t* data, int32_t dataSize, bool mono, TDeemphasis dmph, double ts,
                            const TDestBufferSet& reqDSP, const TDestBufferSet& reqDSPSTAT) {
  std::lock_guard lk(ListenersCS());
  dspe_->WriteDataMPX(data, dataSize, mono, dmph, ts);
  enginePackets_.fetch_add(1);
  Messages().SetStreamPosition(dspe_->MpxSamples());
  // Handed over only while playing, as on the antenna input.
  if (IConnAudioOutput* a = audio_.load(); a && a->Active()) HandAudio();
  PostDSP(reqDSP, reqDSPSTAT);
}

void TFTDIConnA::HandAudio() {
  IConnAudioOutput* a = audio_.load();
  if (!a) return;
  TAudioDecoder& e = *dspe_;
  const TDataBuffer* play = e.GetBuffer(dbPlaySource);
  if (play->Channels > 0 && play->DataSize > 0) {
    // Every packet is 10 ms: frames x 100 is the rate the block arrived at.
    a->SetInSampleRate(static_cast<uint32_t>(std::trunc(double(play->DataSize) / (play->Channels * 40.0) * 1000.0)));
  }
  {
    std::lock_guard il(infoMutex_);
    // The count of 4-byte samples over all channels, not of frames.
    info_.InSamples = play->DataSize / 4;
  }
  a->WriteData(play->Data, play->DataSize, true);
  // The output's copy comes back into the engine's sample-rate-conversion buffer.
  a->CopyBuffer(e.GetBuffer(dbSampleRateConv));
}

void TFTDIConnA::PostDSP(const TDestBufferSet& reqDSP, const TDestBufferSet& reqDSPSTAT) {
  TAudioDecoder& e = *dspe_;
  const TDestBufferSet both = reqDSP | reqDSPSTAT;
  for (int i = 0; i < kDestBufferCount; ++i)
    if (both.test(size_t(i)) && !e.GetBuffer(i)->MMADone) e.MinMaxAvg(i);
  // Posted also when empty: the views renew their requests when they see one.
  e.CopyBuffersA(reqDSP, bufA_);
  AddMessage(TMessageType::mtCustom, bufA_.data(), size_t(bufA_.size()), kCustomDSPBuffers);
  e.CopyBuffersNoDataA(reqDSPSTAT, bufA_);
  AddMessage(TMessageType::mtCustom, bufA_.data(), size_t(bufA_.size()), kCustomDSPStatBuffers);
  PostRDSGroups();
}

void TFTDIConnA::PostRDSGroups() {
  TBlockStreamD& rds = dspe_->RDSDecD();
  uint8_t b[TRDSGroup::kSize];
  const std::vector<TRDSGroup>& groups = rds.Groups();
  // A group without a matching position is posted with -1.
  const std::vector<int64_t>& positions = rds.GroupPositions();
  for (size_t i = 0; i < groups.size(); ++i) {
    groups[i].ToBytes(b);
    // Each group goes with where it ended in the stream, its time in the signal.
    Messages().AddMessage(TMessageType::mtCustom, b, sizeof b, kCustomRDSGroup,
                          i < positions.size() ? positions[i] : -1);
  }
  // Cleared after posting, so each group is posted once.
  rds.FlushGroups();
}

void TFTDIConnA::FillAudioInfo() {
  IConnAudioOutput* a = audio_.load();
  if (!a) return;
  const TConnAudioStats s = a->Stats();
  std::lock_guard il(infoMutex_);
  info_.InSR = s.InSR;
  info_.OutSR = s.OutSR;
  info_.BufferCount = s.BufferCount;
  info_.BufferSent = s.BufferSent;
  info_.BufferUnsent = s.BufferUnsent;
  info_.BufferFree = s.BufferFree;
  info_.WriteRate = s.WriteRate;
  info_.ReadRate = s.ReadRate;
  info_.Stretch = s.Stretch;
  info_.SleepLatency = s.SleepLatency;
  info_.StretchFactor = s.StretchFactor;
}

// --- command queue events ------------------------------------------------------------------

void TFTDIConnA::CheckAnswerAsync(TCustomConnectionA&, TCQCommand& req, const TCQCommand* resp) {
  // With no response there is nothing to compare.
  if (!resp) return;
  const std::span<const uint8_t> frame(resp->Data.data(), resp->Data.size());
  std::string why;
  const auto answer = DecodeAnswer(PacketPayload(frame), &why);
  if (!answer) {
    Debug("Response Fail:" + why);
    return;
  }
  const std::span<const uint8_t> cmd(req.Data.data(), req.Data.size());
  const uint32_t cmdOpcode = CommandFrameOpcode(cmd).value_or(0);
  const uint32_t cmdCounter = CommandFrameCounter(cmd).value_or(0);
  std::string detail;
  bool failed = false;
  // Each failing check overwrites detail, so only the last one is reported. For example, a non-OK
  // status together with a wrong counter logs the counter mismatch.
  if (answer->Status != 0) {
    detail = "Not OK";
    failed = true;
  }
  if (answer->Opcode != cmdOpcode) {
    detail = DelphiFormat("ASK CMD differs - expect %d, received %d", {cmdOpcode, answer->Opcode});
    failed = true;
  }
  if (answer->Counter != cmdCounter) {
    detail = DelphiFormat("ASK PID differs - expect %d, received %d", {cmdCounter, answer->Counter});
    failed = true;
  }
  if (!failed) return;
  Debug("Response Fail:" + detail);
  if (answer->Opcode == 128) Debug("Unable to Start [" + std::to_string(answer->Status) + "]");
}

void TFTDIConnA::CommandTimeoutAsync(TCustomConnectionA&, TCQCommand& req, const TCQCommand*) {
  // The command frame itself is posted; the host's OnSystem reads its counter, length and first
  // payload word from it.
  AddMessage(TMessageType::mtSystem, req.Data.data(), req.Data.size(), kSysCommandTimeout);
}

}  // namespace zk
