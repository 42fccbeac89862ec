#pragma once
// Connection messages: everything the connection and its command queue have
// to tell (statuses, statistics, markers, packets, DSP data, debug texts)
// becomes a record from a pool the connection owns, posted to every listener
// that registered for it. Each receiver releases its share once; the pool
// reuses a record when all have, releases records that stayed idle, and stops
// taking new messages while the buffered data is over its limit.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/message_poster.h"

namespace zk {

enum class TMessageType : uint8_t { mtDebugMessage, mtStatus, mtInfo, mtSystem, mtData, mtPacket, mtCustom };
inline constexpr int kMessageTypeCount = 7;

// Set of message types, bit i for type i.
using TMessageTypeSet = uint8_t;
constexpr TMessageTypeSet MessageSet(std::initializer_list<TMessageType> types) {
  TMessageTypeSet s = 0;
  for (auto t : types) s = static_cast<TMessageTypeSet>(s | (1u << static_cast<int>(t)));
  return s;
}

// A message of type T is posted as message number kConnMessageBase + T.
inline constexpr uint32_t kConnMessageBase = 0x110D;
constexpr uint32_t ConnMessageNumber(TMessageType t) { return kConnMessageBase + static_cast<uint32_t>(t); }

// Packet-type and sub-id lists use this value for "every value".
inline constexpr int32_t kAllIds = 0x7FFFFFFF;

// System message sub-ids besides the queue markers (1, 3, 4, 8, 9).
inline constexpr int32_t kSysCommandTimeout = 2;
inline constexpr int32_t kSysMemoryExceeded = 6;

// Limits of the pool.
inline constexpr int64_t kMessageMemoryLimit = 0x12BFFFFF;  // no new records above this (300 MiB)
inline constexpr int64_t kMessageIdleMs = 10000;            // free records idle longer are released
inline constexpr int kPostRetries = 10000;

class TConnAMessage final : public IPostedItem {
 public:
  static constexpr int32_t kTaken = -1;  // Pending while one thread fills the record

  TMessageType MsgType = TMessageType::mtDebugMessage;
  int32_t SubID = 0;
  uint32_t MsgID = 0;
  uint32_t SentID = 0;              // 0: not posted to any window yet
  double TimeStamp = 0;             // date-time, set when filled, renewed when posted
  double Ticks = 0;                 // monotonic seconds when filled
  // The place in the sample stream: the stream's position when the message
  // was made (a packet: the samples taken before it), or the one its poster
  // gives (a software-decoded RDS group: where its last bit was taken); -1
  // before any sample.
  int64_t StreamPosition = -1;
  std::atomic<int32_t> Pending{0};  // receivers yet to release; 0 = free
  void* CustomData = nullptr;

  const uint8_t* Data() const { return buffer_.data(); }
  size_t DataSize() const { return dataSize_; }
  size_t BufferSize() const { return buffer_.size(); }
  std::span<const uint8_t> Bytes() const { return {buffer_.data(), dataSize_}; }

  // A receiver's one release, its last act with the record.
  void ReleasePosted() override {
    // A record orphaned by its pool's teardown is freed by its last receiver.
    if (Pending.fetch_sub(1, std::memory_order_acq_rel) - 1 == kOrphaned) delete this;
  }

 private:
  friend class TConnAMessageBuffer;
  // Flag bit set in Pending when the pool is gone while receivers still hold the record.
  static constexpr int32_t kOrphaned = 0x40000000;

  std::vector<uint8_t> buffer_;  // only grows
  size_t dataSize_ = 0;
  std::atomic<int64_t> usedMs_{0};  // monotonic time of the last fill or post (idle release)
};

#pragma pack(push, 1)
// Link statistics, copied as raw bytes into every mtInfo message.
struct TCCAInfo {
  int32_t msgcnt;            // records in the pool
  int32_t msgmem;            // total buffer bytes of all records
  int32_t mfree;             // free records
  int32_t mdiscarded;        // messages dropped since the last Connect
  double mfirstdiscard;      // date-time the current run of drops began; 0 when none
  double mdiscarderrorsent;  // date-time the memory message went out; 0 until then
  int32_t NumPackets;        // packets framed since the last stConnected
  uint64_t CustomInfo;       // address of the owner's own statistics record, or 0
};
#pragma pack(pop)
static_assert(sizeof(TCCAInfo) == 44);
static_assert(offsetof(TCCAInfo, mdiscarded) == 12);
static_assert(offsetof(TCCAInfo, mfirstdiscard) == 16);
static_assert(offsetof(TCCAInfo, mdiscarderrorsent) == 24);
static_assert(offsetof(TCCAInfo, NumPackets) == 32);
static_assert(offsetof(TCCAInfo, CustomInfo) == 36);

struct TMessageListener {
  ListenerHandle ListenerContext = 0;
  bool Messages[kMessageTypeCount] = {};
  std::vector<int32_t> ReqPacket;  // packet types wanted with mtPacket
  std::vector<int32_t> ReqCID;     // sub-ids wanted with mtCustom
};

// The pool with its listeners. The connection owns one; it may be fed from
// the connection thread, the command-queue thread and the GUI thread.
class TConnAMessageBuffer {
 public:
  // `sender` is handed out with every post (the connection).
  TConnAMessageBuffer(Clock& clock, const void* sender);
  ~TConnAMessageBuffer();

  void SetPoster(IMessagePoster* poster);
  void SetMemoryLimit(int64_t bytes) { memoryLimit_.store(bytes); }
  void SetCustomData(void* p) { customData_.store(p); }
  // Called while posting stops being worth retrying (the connection is shutting down).
  void SetTerminating(bool t) { terminating_.store(t); }
  // The date-time every record and the drop statistics are stamped with
  // (local time when empty); set before anything is posted.
  void SetDateTimeSource(std::function<double()> source) { now_ = std::move(source); }

  // Registers or updates a listener; an empty set removes it.
  void AddWindowListener(ListenerHandle wnd, TMessageTypeSet messages, std::vector<int32_t> packets,
                         std::vector<int32_t> cids);
  size_t ListenerCount() const;
  // The listener lock; the owner may hold it around work that posts (it is re-entrant).
  std::recursive_mutex& ListenersLock() const { return listenersMutex_; }

  // Posts made on this thread while it lives belong together (see
  // IMessagePoster::BeginBatch).
  class Batch {
   public:
    explicit Batch(const TConnAMessageBuffer& pool) : poster_(pool.poster_.load()) {
      if (poster_) poster_->BeginBatch();
    }
    ~Batch() {
      if (poster_) poster_->EndBatch();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    IMessagePoster* poster_;
  };

  // The stream position the messages made from now on carry (samples taken
  // so far); set by the thread that feeds the engine.
  void SetStreamPosition(int64_t samples) { streamPosition_.store(samples); }

  // Fills a record with a copy of the bytes and posts it. Returns false when
  // the message was dropped because the pool is over its limit.
  bool AddMessage(TMessageType type, const void* data, size_t size, int32_t subId);
  // The same with the place in the stream the message stands for.
  bool AddMessage(TMessageType type, const void* data, size_t size, int32_t subId, int64_t streamPosition);
  bool AddMessage(const std::string& debugText) {
    return AddMessage(TMessageType::mtDebugMessage, debugText.data(), debugText.size(), 0);
  }

  // Statistics.
  TCCAInfo Info() const;
  void CountPacket();
  void ResetPacketCount();
  void SetCustomInfo(uint64_t address);
  // Forgets the drops so far (a new Connect may report memory again).
  void ResetDiscardStats();
  // Posts a copy of the statistics as mtInfo.
  void PostInfo();

  // Records in the pool, and those not free.
  size_t RecordCount() const;
  size_t PendingCount() const;
  // Releases every record whatever its count; only for the owner's teardown.
  void PurgeMessages();

 private:
  // A record marked taken, its buffer grown to `size`; nullptr when the pool is over its limit.
  TConnAMessage* FindFreeMessage(bool create, size_t size);
  void PostToListeners(TConnAMessage& rec);
  void Fill(TConnAMessage& rec, TMessageType type, int32_t subId, int64_t streamPosition);
  double NowDateTime() const;

  Clock& clock_;
  const void* sender_;
  std::function<double()> now_;
  std::atomic<IMessagePoster*> poster_{nullptr};
  std::atomic<int64_t> memoryLimit_{kMessageMemoryLimit};
  std::atomic<void*> customData_{nullptr};
  std::atomic<bool> terminating_{false};
  std::atomic<uint32_t> msgId_{1};
  std::atomic<uint32_t> sentId_{1};
  std::atomic<int64_t> streamPosition_{-1};

  mutable std::mutex bufMutex_;  // FMsgBufCS: the pool, its statistics
  std::vector<std::unique_ptr<TConnAMessage>> pool_;
  TCCAInfo info_{};
  int64_t firstDiscardMs_ = 0;  // monotonic start of the current run of drops
  bool discardRun_ = false;
  bool discardErrorSent_ = false;

  // FListenersCS. Recursive: a packet handler holding it may post again.
  mutable std::recursive_mutex listenersMutex_;
  std::vector<TMessageListener> listeners_;
  std::vector<ListenerHandle> receiversScratch_;
};

}  // namespace zk
