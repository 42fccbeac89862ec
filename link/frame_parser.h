#pragma once
// The receiver's frame format, both directions.
//
// Command frame (host to device), little-endian:
//   0  start magic 0xDEADBEEF | 4 counter | 8 payload length N (32 bit)
//   12 payload | 12+N stop magic 0xC0FE4455
// Packet frame (device to host), little-endian:
//   0  start magic | 4 Count | 8 Len (16 bit) | 10 Voltage | 12 Type | 14 FailCount
//   16 payload (Len bytes) | 16+Len stop magic
#include <atomic>
#include <cstdint>
#include <vector>

#include "link/protocol_automaton.h"

namespace zk {

inline constexpr uint32_t kZK2StartMagic = 0xDEADBEEF;
inline constexpr uint32_t kZK2StopMagic = 0xC0FE4455;
inline constexpr size_t kZK2PacketHeaderSize = 16;
inline constexpr size_t kZK2PacketOverhead = 20;  // header plus stop magic
inline constexpr size_t kZK2CommandHeaderSize = 12;
inline constexpr size_t kZK2CommandOverhead = 16;

enum class TZK2InnerState : uint8_t { tiStartMagic, tiCount, tiLen, tiVoltage, tiDtOvf, tiData, tiStopMagic };

class TPAZK2 : public TCustomAutomata {
 public:
  static constexpr uint32_t kVersion = TCustomAutomata::kVersion | 0x100;  // 0x107

  TPAZK2();
  ~TPAZK2() override;

  using TCustomAutomata::FormatCommand;
  std::string GetName() const override { return TCustomAutomata::GetName() + "ZK2_"; }
  uint32_t GetVer() const override { return TCustomAutomata::GetVer() | 0x100; }
  // Parser back to hunting with an empty delay line; command counter to 1.
  void Reset() override;
  // Takes the whole batch at once (DataSkip does not apply).
  void Parse(const uint8_t* current, const uint8_t* start, const uint8_t* stop, bool& done) override;
  // Frames a command with the next counter value; safe from any thread.
  std::vector<uint8_t> FormatCommand(const uint8_t* command, size_t size) override;

  // --- inspection ---
  TZK2InnerState InnerState() const { return FInnerState; }
  bool DataSlipDetected() const { return FDataSlipDetected; }
  uint32_t NextCounter() const { return FCounter.load(); }
  size_t DelayLineBytes() const { return FDelayLineEnd - FDelayLineStart; }
  size_t DelayLineSize() const { return FDelayLine.size(); }

 private:
  void AppendToDelayLine(const uint8_t* data, size_t size);

  TZK2InnerState FInnerState = TZK2InnerState::tiStartMagic;
  // Header fields of the frame seen last (kept for inspection).
  uint32_t FCount = 0;
  uint16_t FLen = 0;
  uint16_t FVoltage = 0;
  uint32_t FDtOvf = 0;
  bool FDataSlipDetected = false;
  std::atomic<uint32_t> FCounter{1};
  // Received bytes not yet consumed. A frame in progress stays here, from its
  // start magic on, until it is complete or found broken, so that a broken
  // frame can be re-examined from the byte after its start magic.
  std::vector<uint8_t> FDelayLine;
  size_t FDelayLineStart = 0;
  size_t FDelayLineEnd = 0;
};

}  // namespace zk
