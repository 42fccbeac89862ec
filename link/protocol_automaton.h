#pragma once
// Protocol automaton base: turns a stream of byte batches into whole packets
// and outgoing command bytes into frames. Derived protocols implement Parse and
// FormatCommand; the base owns the packet pool and the batch-then-flush cycle:
// every packet completed while one batch is parsed is delivered together by
// the OnPacket event, after which the packets go back to the pool (keeping
// their buffers, so steady traffic allocates nothing).
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

// One packet: the whole frame as the protocol delivers it.
struct TPack {
  double TimeStamp = 0;         // date-time the packet was completed
  std::vector<uint8_t> Buffer;  // BufferSize() bytes allocated, only grows
  size_t DataSize = 0;          // bytes of the packet
  bool Used = false;            // belongs to the current batch

  const uint8_t* Data() const { return Buffer.data(); }
  size_t BufferSize() const { return Buffer.size(); }
  std::span<const uint8_t> Bytes() const { return {Buffer.data(), DataSize}; }
  // Copies n bytes in, growing the buffer only when it is too small.
  void Assign(const uint8_t* p, size_t n);
};
using PPack = TPack*;

class TCustomAutomata {
 public:
  static constexpr uint32_t kVersion = 7;

  using PacketEvent = std::function<void(TCustomAutomata&)>;
  using UnknownDataEvent = std::function<void(TCustomAutomata&, const uint8_t*, size_t)>;

  TCustomAutomata();
  virtual ~TCustomAutomata();
  TCustomAutomata(const TCustomAutomata&) = delete;
  TCustomAutomata& operator=(const TCustomAutomata&) = delete;

  // A packet from the pool, marked in use and stamped with the present time.
  virtual PPack NewPacket();
  // Back to the initial parser state.
  virtual void Reset() {}
  // Parses from `current`; [start, stop) is the whole batch. A byte-wise
  // protocol handles one byte per call; a protocol that takes the whole batch
  // at once sets `done`.
  virtual void Parse(const uint8_t* current, const uint8_t* start, const uint8_t* stop, bool& done) = 0;
  // Keeps a byte that fits no packet until the next Flush.
  virtual void AddUnknownByte(uint8_t b);
  virtual std::string GetName() const { return "PA_"; }
  virtual uint32_t GetVer() const { return kVersion; }
  // Delivers the batch's packets and stray bytes.
  virtual void Flush();
  // Parses one batch, then flushes. A null pointer or an empty batch does nothing.
  virtual void OnData(const void* data, size_t size);
  // Frames one command; the returned bytes belong to the caller.
  virtual std::vector<uint8_t> FormatCommand(const uint8_t* command, size_t size) = 0;
  std::vector<uint8_t> FormatCommand(std::string_view command);
  std::vector<uint8_t> FormatCommand(const std::vector<uint8_t>& command);

  std::string Name() const { return GetName(); }
  uint32_t Ver() const { return GetVer(); }

  size_t PacketCount() const { return usedCount_; }
  // The index-th packet in use, in pool order, or nullptr.
  PPack GetPacket(size_t index) const;
  size_t PoolSize() const { return FPackets.size(); }
  // Reset, then release every packet and empty the pool.
  void Clear();

  uint8_t DataSkip() const { return FDataSkip; }
  void SetDataSkip(uint8_t skip) { FDataSkip = skip; }
  void SetOnPacket(PacketEvent ev) { FOnPacket = std::move(ev); }
  void SetOnUnknownData(UnknownDataEvent ev) { FOnUnknownData = std::move(ev); }

 protected:
  // For derived constructors: the low byte of a derived version names the base
  // version it was written against; a mismatch is a programming error.
  static void CheckAncestorVersion(uint32_t ownVersion, uint32_t baseVersion);

  uint8_t FDataSkip = 0;
  std::vector<std::unique_ptr<TPack>> FPackets;
  PacketEvent FOnPacket;
  std::vector<uint8_t> FUnknownData;
  size_t FUDataPos = 0;
  UnknownDataEvent FOnUnknownData;

 private:
  size_t usedCount_ = 0;  // packets in use form a prefix of the pool
};

}  // namespace zk
