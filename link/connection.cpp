/*
 * Runs the device connection on one worker thread and ties it to the command queue. Connect and
 * Disconnect, callable from any thread, only set the atomic flags waitForConnect_ and
 * wantDisconnect_; Execute acts on them in fixed steps: connect, idle, read, disconnect. Bytes
 * read go through ProcessData to the automaton, whose packets DoPackets posts. Every state change
 * goes out through SetStatus as an mtStatus message. Queued commands arrive already framed and are
 * written through PushCommand, and queue markers come back as mtSystem messages. The owner calls
 * Start once the object is complete and Shutdown before destroying it.
 */
#include "link/connection.h"

#include <cstdio>
#include <cstring>

#include "core/endian.h"
#include "core/thread_name.h"

namespace zk {

// The message pool gets this object as the sender it hands out with every post.
TCustomConnectionA::TCustomConnectionA(bool silent, Clock& clock)
    : silent_(silent), clock_(clock), wait_(clock), messages_(clock, this) {}

TCustomConnectionA::~TCustomConnectionA() { Shutdown(); }

std::string TCustomConnectionA::ThreadName() const {
  char buf[96];
  // The version is printed in hex, so GetName "ConnA_" with version 2 gives "ConnA_:2", and
  // version 26 would give "ConnA_:1a".
  std::snprintf(buf, sizeof buf, "%s:%x", GetName().c_str(), GetVer());
  return buf;
}

void TCustomConnectionA::Start() {
  // A second Start does nothing while the thread object is joinable, even if the thread has
  // already ended.
  if (thread_.joinable()) return;
  const std::string name = ThreadName();
  thread_ = std::thread([this, name] {
    SetCurrentThreadName(name);
    Execute();
  });
}

void TCustomConnectionA::Terminate() {
  // Posting stops retrying before the worker is told to stop, so a worker blocked in a post is not
  // held up by retries.
  messages_.SetTerminating(true);
  wait_.RequestStop();
}

void TCustomConnectionA::WaitFor() {
  // A wait from the connection thread itself, for example from an event handler, would join
  // itself, so it is skipped.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void TCustomConnectionA::Shutdown() {
  Terminate();
  WaitFor();
  std::unique_ptr<TConsecutiveQueueA> q;
  {
    std::lock_guard lk(cqMutex_);
    // The queue is taken out under cqMutex_ but destroyed after the lock is released. Its
    // destructor joins the queue thread, and an event running there that reaches CQA() would
    // otherwise block on cqMutex_.
    q = std::move(cqa_);
  }
  q.reset();  // terminate, wait, free
}

void TCustomConnectionA::SetPA(std::unique_ptr<TCustomAutomata> pa) {
  pa_ = std::move(pa);
  if (pa_) {
    // The automaton starts clean, and its packets go to DoPackets on whichever thread feeds it
    // data, which is the connection thread through ProcessData.
    pa_->Reset();
    pa_->SetOnPacket([this](TCustomAutomata& a) { DoPackets(a); });
  }
}

// --- queue glue -----------------------------------------------------------------------

TConsecutiveQueueA& TCustomConnectionA::CQA() {
  std::lock_guard lk(cqMutex_);
  // The first caller creates the queue. Its events are set before the reference is returned, so no
  // command can be added before they are in place.
  if (!cqa_) {
    cqa_ = std::make_unique<TConsecutiveQueueA>(clock_);
    cqa_->SetOnCommandAsync([this](TConsecutiveQueueA& q, TCQCommand& c) { OnCQCommandAsync(q, c); });
    cqa_->SetOnResponseAsync(
        [this](TConsecutiveQueueA& q, TCQCommand& req, const TCQCommand* resp) { OnCQResponseAsync(q, req, resp); });
    cqa_->SetOnTimeoutAsync(
        [this](TConsecutiveQueueA& q, TCQCommand& req, const TCQCommand* resp) { OnCQTimeoutAsync(q, req, resp); });
    cqa_->SetOnDebugAsync([this](TConsecutiveQueueA&, const std::string& text) { AddMessage(text); });
  }
  return *cqa_;
}

bool TCustomConnectionA::HasCQA() const {
  std::lock_guard lk(cqMutex_);
  return cqa_ != nullptr;
}

void TCustomConnectionA::AddCQCommand(const uint8_t* data, size_t size, uint32_t flags) {
  // Markers go in unframed. Without an automaton, device commands are dropped.
  if (flags & kCQMarker) {
    CQA().AddCommand(data, size, flags);
    return;
  }
  if (!pa_) return;
  const std::vector<uint8_t> frame = pa_->FormatCommand(data, size);
  CQA().AddCommand(frame, flags);
}

void TCustomConnectionA::AddCQCommand(int32_t value, uint32_t flags) {
  uint8_t b[4];
  // Four little-endian bytes: 5 becomes 05 00 00 00.
  writeLE<int32_t>(b, value);
  AddCQCommand(b, 4, flags);
}

void TCustomConnectionA::OnCQCommandAsync(TConsecutiveQueueA&, TCQCommand& cmd) {
  // Runs on the queue thread. The data was already framed in AddCQCommand, so it is passed
  // unformatted, and markers are never written. Sent is renewed after the write, so the queue's
  // answer timeout and send gap count from then.
  if (!(cmd.Flags & kCQMarker)) PushCommand(cmd.Data.data(), cmd.Data.size(), false);
  cmd.Sent = clock_.nowMs();
}

void TCustomConnectionA::OnCQResponseAsync(TConsecutiveQueueA&, TCQCommand& req, const TCQCommand* resp) {
  if ((req.Flags & kCQMarker) && req.Data.size() >= 4) {
    // The marker's value becomes the sub-id of an mtSystem message carrying the same four bytes.
    // The owner's response event follows.
    const int32_t marker = readLE<int32_t>(req.Data.data());
    AddMessage(TMessageType::mtSystem, req.Data.data(), 4, marker);
  }
  if (onAsyncCQResponse_) onAsyncCQResponse_(*this, req, resp);
}

void TCustomConnectionA::OnCQTimeoutAsync(TConsecutiveQueueA&, TCQCommand& req, const TCQCommand* resp) {
  if (onAsyncCQTimeout_) onAsyncCQTimeout_(*this, req, resp);
}

// --- sending ------------------------------------------------------------------------------

void TCustomConnectionA::PushCommand(const uint8_t* command, size_t size, bool formatted) {
  if (!formatted) {
    SendCommand(command, size);
    return;
  }
  if (!pa_) return;
  const std::vector<uint8_t> frame = pa_->FormatCommand(command, size);
  SendCommand(frame.data(), frame.size());
}

bool TCustomConnectionA::SendCommand(const uint8_t* data, size_t size) {
  // Only empty data or a state other than stConnected is refused. The base class appends the bytes
  // only while buffered send is on.
  if (size == 0 || connected_.load() != TConnAStatus::stConnected) return false;
  if (bufferedSend_.load()) {
    std::lock_guard lk(sendMutex_);
    // When everything has been written, the buffer restarts at offset 0 so written bytes do not
    // build up ahead of new ones.
    if (sendIdx_ == sendLength_) sendIdx_ = sendLength_ = 0;
    if (sendBuffer_.size() < sendLength_ + size) {
      // Grow in steps of 1024, then 2048, then 3072 bytes and so on.
      size_t step = 1024;
      size_t cap = sendBuffer_.size();
      // For example, a 1024-byte buffer that must hold 3500 bytes grows to 2048 and then to 4096.
      while (cap < sendLength_ + size) {
        cap += step;
        step += 1024;
      }
      sendBuffer_.resize(cap);
    }
    std::memcpy(sendBuffer_.data() + sendLength_, data, size);
    sendLength_ += size;
  }
  return true;
}

TConnAStatus TCustomConnectionA::FlushSendBuffer() {
  if (!bufferedSend_.load()) return TConnAStatus::stConnected;
  TConnAStatus result = TConnAStatus::stConnected;
  {
    std::lock_guard lk(sendMutex_);
    // Nothing is pending, so no write is attempted.
    if (sendIdx_ >= sendLength_) return TConnAStatus::stConnected;
    size_t written = 0;
    result = DoWriteBuffer(sendBuffer_.data() + sendIdx_, sendLength_ - sendIdx_, written);
    // Only what DoWriteBuffer reports as written is consumed, and the rest waits for the next
    // flush. The min keeps the index from passing sendLength_.
    sendIdx_ += std::min(written, sendLength_ - sendIdx_);
  }
  // A failed write resets the device; done without the send lock held.
  if (result == TConnAStatus::stError) {
    Disconnect(TConnAStatus::stError);
    return TConnAStatus::stDisconnected;
  }
  return result;
}

// --- receiving ----------------------------------------------------------------------------

void TCustomConnectionA::ProcessData(const uint8_t* data, size_t size) {
  // Starts the silence clock that Execute checks against noDataTimeout_.
  lastReadData_.store(clock_.nowMs());
  // Everything one read brings (its packets, their DSP results, the
  // statistics) reaches the GUI thread in one go.
  const TConnAMessageBuffer::Batch batch(messages_);
  if (pa_) pa_->OnData(data, size);
}

void TCustomConnectionA::DoPackets(TCustomAutomata& pa) {
  for (size_t i = 0; i < pa.PacketCount(); ++i) {
    PPack p = pa.GetPacket(i);
    messages_.CountPacket();
    int type = -1;
    // The owner's event may set the packet's sub-id, which is otherwise -1. The count is taken
    // before the event runs.
    if (onAsyncPacket_) onAsyncPacket_(*this, p, type);
    messages_.AddMessage(TMessageType::mtPacket, p->Data(), p->DataSize, type);
  }
  // One statistics message follows each batch of packets.
  messages_.PostInfo();
}

// --- state ----------------------------------------------------------------------------------

void TCustomConnectionA::SetStatus(TConnAStatus status) {
  if (status == TConnAStatus::stConnected) {
    // Nothing queued or half-parsed before a connection survives into it.
    messages_.ResetPacketCount();
    if (pa_) pa_->Clear();
    if (HasCQA()) CQA().Clear();
  }
  uint8_t b[4];
  // The status value goes out little-endian in four bytes, with sub-id 0, and the owner's status
  // event runs after the post.
  writeLE<int32_t>(b, static_cast<int32_t>(status));
  messages_.AddMessage(TMessageType::mtStatus, b, 4, 0);
  if (onAsyncStatus_) onAsyncStatus_(*this, status);
}

bool TCustomConnectionA::Connect() {
  // Refused while connected or while an attempt is still pending.
  if (connected_.load() == TConnAStatus::stConnected || waitForConnect_.load()) {
    SetStatus(TConnAStatus::stAlreadyConnected);
    return false;
  }
  SetStatus(TConnAStatus::stConnecting);
  // Clears the drop statistics so a new memory-exceeded report can go out.
  messages_.ResetDiscardStats();
  // Checked before the thread may start an attempt with them.
  if (!ConnectParamsValid()) {
    SetStatus(TConnAStatus::stInvalidConnectionParams);
    return false;
  }
  waitForConnect_.store(true);
  return true;
}

void TCustomConnectionA::Disconnect(TConnAStatus disconnectMessage) {
  // When not connected, stNotConnected is posted before the given status. The actual closing
  // happens later, in the thread's disconnect step.
  if (connected_.load() != TConnAStatus::stConnected) SetStatus(TConnAStatus::stNotConnected);
  SetStatus(disconnectMessage);
  wantDisconnect_.store(true);
}

void TCustomConnectionA::Execute() {
  std::vector<uint8_t> readBuffer;
  size_t readSize = 0;
  // Handed to DoRead as its poll countdown and set back to 5 after each successful connect.
  int delay = 5;
  int attempts = 0;
  using S = TConnAStatus;
  while (!wait_.StopRequested()) {
    // 1. Connecting.
    if (waitForConnect_.load() && !wantDisconnect_.load()) {
      const int64_t now = clock_.nowMs();
      // kNever is tested first, so it is never subtracted from. It makes the first attempt happen
      // at once, and later attempts are at least reconnectTimeout_ apart.
      if (lastConnectAnnounce_ == kNever || now - lastConnectAnnounce_ > reconnectTimeout_.load()) {
        SetStatus(S::stConnecting);
        lastConnectAnnounce_ = now;
        S r = DoConnect();
        // stConnecting means the attempt is still pending. With connectAttempts_ at 5, the sixth
        // pending result in a row gives up, posting stUnableToConnect and then stConnectTimeout.
        if (r == S::stConnecting) {
          if (attempts >= connectAttempts_.load()) {
            r = S::stConnectTimeout;
            waitForConnect_.store(false);
            wantDisconnect_.store(true);
            attempts = 0;
            SetStatus(S::stUnableToConnect);
          } else {
            ++attempts;
          }
        } else if (r == S::stConnected) {
          waitForConnect_.store(false);
          // The silence clock restarts at the first read pass and not at data from an earlier
          // connection.
          lastReadData_.store(kNever);
          delay = 5;
        } else {
          waitForConnect_.store(false);
          wantDisconnect_.store(true);
          attempts = 0;
          SetStatus(S::stUnableToConnect);
        }
        // Any result other than stConnected, such as a timeout, is stored and counts as not
        // connected.
        connected_.store(r);
        if (r != S::stConnecting) SetStatus(r);
        if (r != S::stConnected) Sleep(reconnectTimeout_.load());
      } else {
        Sleep(reconnectTimeout_.load());
      }
    }
    if (!waitForConnect_.load() || wantDisconnect_.load()) attempts = 0;
    if (wait_.StopRequested()) break;

    // 2. Idle.
    if (connected_.load() != S::stConnected && !wantDisconnect_.load()) Sleep(100);

    // 3. Reading.
    if (connected_.load() == S::stConnected && !wantDisconnect_.load()) {
      const S r = DoRead(readBuffer, readSize, delay);
      if (r == S::stConnected) {
        // An empty read sleeps 10 ms so the loop does not spin.
        if (readSize)
          ProcessData(readBuffer.data(), readSize);
        else
          Sleep(10);
      } else {
        SetStatus(r);
        wantDisconnect_.store(true);
      }
      const int64_t now = clock_.nowMs();
      if (lastReadData_.load() == kNever) lastReadData_.store(now);  // the silence clock starts here
      // With the default 5000 ms, data last seen at 1000 and a clock at 6000 gives exactly 5000,
      // which is enough for a read timeout.
      if (GetDisconnectInactive() && now - lastReadData_.load() >= noDataTimeout_.load()) {
        SetStatus(S::stReadTimeout);
        wantDisconnect_.store(true);
      }
      const S f = FlushSendBuffer();
      if (f != S::stConnected) {
        SetStatus(f);
        wantDisconnect_.store(true);
      }
    }

    // 4. Disconnecting.
    if (wantDisconnect_.load()) {
      wantDisconnect_.store(false);
      waitForConnect_.store(false);
      if (connected_.load() == S::stConnected) {
        // Pending output is written and one last read is processed before the device closes.
        FlushSendBuffer();
        int last = 0;
        if (DoRead(readBuffer, readSize, last) == S::stConnected && readSize) ProcessData(readBuffer.data(), readSize);
        // A disconnect asked for meanwhile (a failing last write) is this one.
        wantDisconnect_.store(false);
        // DoDisconnect's own status is posted before stDisconnected.
        SetStatus(DoDisconnect());
        connected_.store(S::stDisconnected);
        SetStatus(S::stDisconnected);
      } else {
        connected_.store(S::stDisconnected);
        SetStatus(S::stNotConnected);
        SetStatus(DoDisconnect());
        SetStatus(S::stDisconnected);
      }
      // The next Connect may attempt at once.
      lastConnectAnnounce_ = kNever;
    }
  }
  // The queue must no longer call into a connection whose thread has ended.
  // (Detached without cqMutex_ held: a running event may queue a command.)
  TConsecutiveQueueA* q = nullptr;
  {
    std::lock_guard lk(cqMutex_);
    q = cqa_.get();
  }
  // The queue stays alive here, because only Shutdown frees it and only after joining this thread.
  if (q) q->DetachEvents();
}

}  // namespace zk
