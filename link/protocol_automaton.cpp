/*
 * Implements the packet pool and batch cycle of the protocol automaton base. OnData runs the
 * derived Parse over one batch, where each completed packet comes from NewPacket and each stray
 * byte goes to AddUnknownByte, and then calls Flush. Flush hands the batch's packets to the
 * OnPacket handler, returns them to the pool and reports the stray bytes. Packets in use are
 * always the first usedCount_ entries of FPackets, so GetPacket and Flush only scan that prefix.
 */
#include "link/protocol_automaton.h"

#include <cstring>
#include <stdexcept>

#include "core/datetime.h"

namespace zk {

void TPack::Assign(const uint8_t* p, size_t n) {
  if (Buffer.size() < n) Buffer.resize(n);
  if (n) std::memcpy(Buffer.data(), p, n);
  DataSize = n;
}

TCustomAutomata::TCustomAutomata() : FUnknownData(1024) {}

TCustomAutomata::~TCustomAutomata() = default;

void TCustomAutomata::CheckAncestorVersion(uint32_t ownVersion, uint32_t baseVersion) {
  // For example, a derived version 0x0307 masks to 7 and matches base 7; a mismatch throws at
  // construction.
  if ((ownVersion & 0xFF) != baseVersion) throw std::logic_error("Automata Version Differs");
}

PPack TCustomAutomata::NewPacket() {
  TPack* p = nullptr;
  // An idle pooled packet is reused, keeping its buffer, before a new one is allocated. That keeps
  // the in-use packets a prefix of the pool.
  if (usedCount_ < FPackets.size()) {
    p = FPackets[usedCount_].get();
  } else {
    FPackets.push_back(std::make_unique<TPack>());
    p = FPackets.back().get();
  }
  ++usedCount_;
  p->TimeStamp = NowLocal();
  p->DataSize = 0;
  p->Used = true;
  return p;
}

void TCustomAutomata::AddUnknownByte(uint8_t b) {
  while (FUDataPos >= FUnknownData.size()) FUnknownData.resize(FUnknownData.size() + 1024);
  FUnknownData[FUDataPos++] = b;
}

PPack TCustomAutomata::GetPacket(size_t index) const {
  return index < usedCount_ ? FPackets[index].get() : nullptr;
}

void TCustomAutomata::Flush() {
  if (usedCount_ > 0) {
    // The handler runs while the packets are still marked in use, so it can read them through
    // GetPacket. After it returns they may be reused and overwritten by the next batch.
    if (FOnPacket) FOnPacket(*this);
    for (size_t i = 0; i < usedCount_; ++i) FPackets[i]->Used = false;
    usedCount_ = 0;
  }
  if (FUDataPos > 0 && FOnUnknownData) FOnUnknownData(*this, FUnknownData.data(), FUDataPos);
  // Reset even with no handler set, so stray bytes never carry over to the next batch.
  FUDataPos = 0;
}

void TCustomAutomata::OnData(const void* data, size_t size) {
  if (!data || size == 0) return;
  const auto* start = static_cast<const uint8_t*>(data);
  const uint8_t* stop = start + size;
  bool done = false;
  // Parsing starts FDataSkip bytes into the batch. If the skip covers the whole batch, nothing is
  // parsed, but Flush still runs.
  for (const uint8_t* pos = start + FDataSkip; !done && pos < stop; ++pos) Parse(pos, start, stop, done);
  Flush();
}

std::vector<uint8_t> TCustomAutomata::FormatCommand(std::string_view command) {
  return FormatCommand(reinterpret_cast<const uint8_t*>(command.data()), command.size());
}

std::vector<uint8_t> TCustomAutomata::FormatCommand(const std::vector<uint8_t>& command) {
  return FormatCommand(command.data(), command.size());
}

void TCustomAutomata::Clear() {
  Reset();
  // Destroys every pooled packet, so any pointer obtained from NewPacket or GetPacket no longer
  // points to a valid packet.
  FPackets.clear();
  usedCount_ = 0;
  FUDataPos = 0;
}

}  // namespace zk
