#pragma once
// Cuts the receiver's GPS byte stream, NMEA 0183 sentences mixed with u-blox
// UBX frames in arbitrary slices, into whole checksum-verified packets: one per
// sentence ("$" to CR LF) and one per UBX frame (sync bytes to checksum).
#include <cstdint>
#include <vector>

#include "link/protocol_automaton.h"

namespace zk {

enum class TGPSInnerState : uint8_t {
  gpsisStart,
  gpsisCheckSum,
  gpsisEndCR,
  gpsisEndLF,  // kept for the order of the states; never entered
  gpsisUBXSync,
  gpsisUBXClassId,
  gpsisUBXLen,
  gpsisUBXData,
  gpsisUBXCRC,
};

class TpaGPS : public TCustomAutomata {
 public:
  static constexpr uint32_t kVersion = TCustomAutomata::kVersion | 0x300;  // 0x307
  // Longest sentence kept: NMEA allows 82 characters; anything far beyond is
  // garbage and must not grow the buffer without bound.
  static constexpr size_t kMaxSentence = 256;
  // Largest UBX payload accepted; the collector uses frames far below this.
  static constexpr size_t kMaxUBXPayload = 4096;

  TpaGPS();
  ~TpaGPS() override;

  std::string GetName() const override { return TCustomAutomata::GetName() + "_GPS"; }
  uint32_t GetVer() const override { return TCustomAutomata::GetVer() | 0x300; }
  PPack NewPacket() override;
  void Reset() override;
  // Takes the whole batch at once.
  void Parse(const uint8_t* current, const uint8_t* start, const uint8_t* stop, bool& done) override;
  // The GPS stream has no framing of its own for outgoing data.
  std::vector<uint8_t> FormatCommand(const uint8_t* command, size_t size) override;
  using TCustomAutomata::FormatCommand;

  TGPSInnerState InnerState() const { return FGPSInnerState; }
  bool DataSlipDetected() const { return FDataSlipDetected; }
  size_t DelayLineBytes() const { return FDelayLineEnd - FDelayLineStart; }

 private:
  void append(const uint8_t* p, size_t n);
  void restart(bool slip);
  // One step at p with avail bytes; returns bytes consumed, or -1 when more
  // bytes are needed.
  long step(const uint8_t* p, size_t avail);

  TGPSInnerState FGPSInnerState = TGPSInnerState::gpsisStart;
  std::vector<uint8_t> FData;
  size_t FDataPos = 0;
  bool FDataSlipDetected = false;
  std::vector<uint8_t> FDelayLine;
  size_t FDelayLineStart = 0;
  size_t FDelayLineEnd = 0;
  uint8_t FCheckSumB = 0;
  uint16_t FUBXClassId = 0;
  uint16_t FUBXLen = 0;
  uint16_t FUBXCRC = 0;
  uint16_t FCheckSumW = 0;
};

}  // namespace zk
