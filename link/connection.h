#pragma once
// The transport-neutral connection to a device: one worker thread that
// connects (and keeps trying), reads and hands every batch to the protocol
// automaton, writes buffered command bytes, watches for silence, and closes
// and reconnects when told to. Every change of state is announced as a posted
// status message; the thread never touches a window. Commands reach it
// through the command queue.
//
// Construction does not start the thread (a constructor must not dispatch to
// a derived class): the owner calls Start() once the object is complete, and
// Shutdown() (terminate and wait) before destroying it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/message_poster.h"
#include "link/protocol_automaton.h"
#include "link/conn_messages.h"
#include "link/consecutive_queue.h"
#include "core/worker_wait.h"

namespace zk {

enum class TConnAStatus : uint8_t {
  stUnknown,
  stIdle,
  stConnecting,
  stConnected,
  stAlreadyConnected,
  stDisconnecting,
  stDisconnected,
  stNotConnected,
  stSocketError,
  stConnectTimeout,
  stDisconnectedFromDevice,
  stUnableToConnect,
  stInvalidConnectionParams,
  stReadTimeout,
  stError,
};

class TCustomConnectionA {
 public:
  static constexpr uint32_t kVersion = 2;

  using PacketEvent = std::function<void(TCustomConnectionA&, PPack packet, int& packetDataType)>;
  using CQResponseEvent = std::function<void(TCustomConnectionA&, TCQCommand& req, const TCQCommand* resp)>;
  using StatusEvent = std::function<void(TCustomConnectionA&, TConnAStatus)>;

  explicit TCustomConnectionA(bool silent = false, Clock& clock = systemClock());
  virtual ~TCustomConnectionA();
  TCustomConnectionA(const TCustomConnectionA&) = delete;
  TCustomConnectionA& operator=(const TCustomConnectionA&) = delete;

  // Starts the connection thread; it idles until Connect.
  void Start();
  void Terminate();
  void WaitFor();
  // Terminate and wait; also stops the command queue. Safe to call twice.
  void Shutdown();

  // --- operations on the connection thread (public for tests) ---------------------
  virtual TConnAStatus DoConnect() { return TConnAStatus::stUnableToConnect; }
  virtual TConnAStatus DoDisconnect() { return TConnAStatus::stDisconnecting; }
  // Reads what waits into `data` (grown as needed); `delay` is the caller's poll countdown.
  virtual TConnAStatus DoRead(std::vector<uint8_t>& data, size_t& dataSize, int& delay) {
    dataSize = 0;
    return TConnAStatus::stDisconnected;
  }
  virtual TConnAStatus FlushSendBuffer();
  // Writes at most the given bytes; stError reports a failed write (the caller disconnects).
  virtual TConnAStatus DoWriteBuffer(const uint8_t* data, size_t size, size_t& written) {
    written = 0;
    return TConnAStatus::stDisconnected;
  }
  virtual void ProcessData(const uint8_t* data, size_t size);

  // --- from any thread -----------------------------------------------------------------
  virtual bool SendCommand(const uint8_t* data, size_t size);
  virtual std::string GetName() const { return "ConnA_"; }
  virtual uint32_t GetVer() const { return kVersion; }
  TConnAStatus GetConnected() const { return connected_.load(); }
  virtual bool GetDisconnectInactive() const { return disconnectInactive_.load(); }
  virtual bool Connect();
  virtual void Disconnect(TConnAStatus disconnectMessage);
  // Frames (formatted) or passes the bytes as they are and sends them.
  void PushCommand(const uint8_t* command, size_t size, bool formatted);

  // Command queue glue: device commands are framed by the automaton; markers (flag 4) go as they are.
  virtual void AddCQCommand(const uint8_t* data, size_t size, uint32_t flags);
  void AddCQCommand(const std::vector<uint8_t>& data, uint32_t flags) { AddCQCommand(data.data(), data.size(), flags); }
  void AddCQCommand(const std::string& data, uint32_t flags) {
    AddCQCommand(reinterpret_cast<const uint8_t*>(data.data()), data.size(), flags);
  }
  void AddCQCommand(int32_t value, uint32_t flags);
  void AddCQSysCommand(int32_t marker) { AddCQCommand(marker, kCQMarker); }
  // The queue, created on first use.
  TConsecutiveQueueA& CQA();
  bool HasCQA() const;

  // Messages and listeners.
  TConnAMessageBuffer& Messages() { return messages_; }
  void SetPoster(IMessagePoster* poster) { messages_.SetPoster(poster); }
  void AddWindowListener(ListenerHandle wnd, TMessageTypeSet messages, std::vector<int32_t> packets = {},
                         std::vector<int32_t> cids = {}) {
    messages_.AddWindowListener(wnd, messages, std::move(packets), std::move(cids));
  }
  bool AddMessage(TMessageType type, const void* data, size_t size, int32_t subId) {
    return messages_.AddMessage(type, data, size, subId);
  }
  bool AddMessage(const std::string& debugText) { return messages_.AddMessage(debugText); }
  // Announces a status (from either thread): on stConnected it first resets the
  // packet count, the automaton and the command queue.
  void SetStatus(TConnAStatus status);

  // --- properties ---------------------------------------------------------------------
  std::string Name() const { return GetName(); }
  uint32_t Ver() const { return GetVer(); }
  // Takes ownership; set it before Start.
  void SetPA(std::unique_ptr<TCustomAutomata> pa);
  TCustomAutomata* PA() const { return pa_.get(); }
  bool BufferedSend() const { return bufferedSend_.load(); }
  void SetBufferedSend(bool b) { bufferedSend_.store(b); }
  int ReconnectTimeout() const { return reconnectTimeout_.load(); }
  void SetReconnectTimeout(int ms) { reconnectTimeout_.store(ms); }
  int ConnectAttempts() const { return connectAttempts_.load(); }
  void SetConnectAttempts(int n) { connectAttempts_.store(n); }
  int NoDataTimeout() const { return noDataTimeout_.load(); }
  void SetNoDataTimeout(int ms) { noDataTimeout_.store(ms); }
  void SetDisconnectInactive(bool b) { disconnectInactive_.store(b); }
  bool Silent() const { return silent_; }
  // Events; set them before Start.
  void SetOnAsyncPacket(PacketEvent ev) { onAsyncPacket_ = std::move(ev); }
  void SetOnAsyncCQResponse(CQResponseEvent ev) { onAsyncCQResponse_ = std::move(ev); }
  void SetOnAsyncCQTimeout(CQResponseEvent ev) { onAsyncCQTimeout_ = std::move(ev); }
  void SetOnAsyncStatus(StatusEvent ev) { onAsyncStatus_ = std::move(ev); }

  TWorkerWait& Waiter() { return wait_; }
  Clock& clock() const { return clock_; }
  // Thread name as given to the debugger (before the kernel's 15-character cut).
  std::string ThreadName() const;

 protected:
  // Validity of the connection parameters, checked by Connect.
  virtual bool ConnectParamsValid() const { return true; }
  // Posts the automaton's packets of one batch (hooked to its packet event).
  void DoPackets(TCustomAutomata& pa);
  // The queue's events.
  void OnCQCommandAsync(TConsecutiveQueueA& q, TCQCommand& cmd);
  void OnCQResponseAsync(TConsecutiveQueueA& q, TCQCommand& req, const TCQCommand* resp);
  void OnCQTimeoutAsync(TConsecutiveQueueA& q, TCQCommand& req, const TCQCommand* resp);
  void Sleep(int64_t ms) { wait_.Wait(ms); }

  static constexpr int64_t kNever = INT64_MIN;

 private:
  void Execute();

  const bool silent_;
  Clock& clock_;
  TWorkerWait wait_;
  TConnAMessageBuffer messages_;

  std::atomic<TConnAStatus> connected_{TConnAStatus::stDisconnected};
  std::atomic<bool> waitForConnect_{false};
  std::atomic<bool> wantDisconnect_{false};
  int64_t lastConnectAnnounce_ = kNever;  // connection thread only
  std::atomic<int64_t> lastReadData_{kNever};
  std::atomic<int> reconnectTimeout_{1000};
  std::atomic<int> connectAttempts_{5};
  std::atomic<int> noDataTimeout_{5000};
  std::atomic<bool> disconnectInactive_{true};
  std::atomic<bool> bufferedSend_{false};

  std::unique_ptr<TCustomAutomata> pa_;

  std::mutex sendMutex_;  // FSendBufferCS
  std::vector<uint8_t> sendBuffer_ = std::vector<uint8_t>(1024);
  size_t sendLength_ = 0;
  size_t sendIdx_ = 0;

  PacketEvent onAsyncPacket_;
  CQResponseEvent onAsyncCQResponse_, onAsyncCQTimeout_;
  StatusEvent onAsyncStatus_;

  mutable std::mutex cqMutex_;
  std::unique_ptr<TConsecutiveQueueA> cqa_;  // stopped before the message buffer goes

  std::thread thread_;
};

}  // namespace zk
