/*
 * Splits the receiver's byte stream into packet frames and builds command frames. Parse appends
 * each batch to a delay line, scans it from FDelayLineStart for a start magic, checks the header
 * length and stop magic, and hands each whole frame to NewPacket; a frame still arriving stays for
 * the next call. FormatCommand shares nothing with the parser but the atomic counter, which Reset
 * sets back to 1.
 */
#include "link/frame_parser.h"

#include <cstring>

#include "core/endian.h"

namespace zk {

namespace {
constexpr uint8_t kStartMagicBytes[4] = {0xEF, 0xBE, 0xAD, 0xDE};
constexpr uint8_t kStopMagicBytes[4] = {0x55, 0x44, 0xFE, 0xC0};
// Unconsumed bytes are moved to the front once this much lies before them or
// remains, so the delay line neither creeps forward nor grows without bound.
constexpr size_t kCompactThreshold = 0x8000;
}  // namespace

TPAZK2::TPAZK2() {
  CheckAncestorVersion(GetVer(), TCustomAutomata::kVersion);
}

TPAZK2::~TPAZK2() = default;

void TPAZK2::Reset() {
  TCustomAutomata::Reset();
  FInnerState = TZK2InnerState::tiStartMagic;
  FDataSlipDetected = false;
  FCounter.store(1);
  FDelayLineStart = FDelayLineEnd = 0;  // memory stays allocated
}

std::vector<uint8_t> TPAZK2::FormatCommand(const uint8_t* command, size_t size) {
  std::vector<uint8_t> frame(size + kZK2CommandOverhead);
  writeLE<uint32_t>(frame.data(), kZK2StartMagic);
  // fetch_add returns the old value, so the first frame after Reset carries 1 and concurrent
  // callers never get the same counter.
  writeLE<uint32_t>(frame.data() + 4, FCounter.fetch_add(1));
  writeLE<uint32_t>(frame.data() + 8, static_cast<uint32_t>(size));
  if (size) std::memcpy(frame.data() + kZK2CommandHeaderSize, command, size);
  writeLE<uint32_t>(frame.data() + kZK2CommandHeaderSize + size, kZK2StopMagic);
  return frame;
}

void TPAZK2::AppendToDelayLine(const uint8_t* data, size_t size) {
  // Grows only when the free tail is too small, first reclaiming the consumed front: capacity 100,
  // start 60, end 90 and 20 new bytes move the 30 held bytes to offset 0 instead of resizing.
  if (FDelayLine.size() - FDelayLineEnd < size) {
    const size_t held = FDelayLineEnd - FDelayLineStart;
    if (FDelayLineStart > 0 && FDelayLine.size() - held >= size) {
      std::memmove(FDelayLine.data(), FDelayLine.data() + FDelayLineStart, held);
      FDelayLineStart = 0;
      FDelayLineEnd = held;
    } else {
      FDelayLine.resize(FDelayLineEnd + size);
    }
  }
  std::memcpy(FDelayLine.data() + FDelayLineEnd, data, size);
  FDelayLineEnd += size;
}

void TPAZK2::Parse(const uint8_t* /*current*/, const uint8_t* start, const uint8_t* stop, bool& done) {
  // Always true because the whole batch is taken into the delay line at once.
  done = true;
  AppendToDelayLine(start, static_cast<size_t>(stop - start));

  const uint8_t* d = FDelayLine.data();
  const size_t end = FDelayLineEnd;
  size_t p = FDelayLineStart;
  for (;;) {
    const size_t avail = end - p;
    // Fewer than 4 bytes cannot be compared with the magic; they stay in the delay line for the
    // next batch.
    if (avail < 4) {
      FInnerState = TZK2InnerState::tiStartMagic;
      break;
    }
    if (std::memcmp(d + p, kStartMagicBytes, 4) != 0) {
      // Hunt: a start magic can only begin at its first byte's value.
      FDataSlipDetected = true;
      // Searching from p + 1 guarantees progress; with no candidate byte left, p jumps to end and
      // the rest is dropped, yet a partial magic at the tail is still found and kept.
      const void* next = std::memchr(d + p + 1, kStartMagicBytes[0], end - p - 1);
      p = next ? static_cast<size_t>(static_cast<const uint8_t*>(next) - d) : end;
      continue;
    }
    if (avail < kZK2PacketHeaderSize) {
      // Records which header field is still incomplete; it is only read through InnerState.
      FInnerState = avail < 8 ? TZK2InnerState::tiCount
                  : avail < 10 ? TZK2InnerState::tiLen
                  : avail < 12 ? TZK2InnerState::tiVoltage
                               : TZK2InnerState::tiDtOvf;
      break;
    }
    FCount = readLE<uint32_t>(d + p + 4);
    FLen = readLE<uint16_t>(d + p + 8);
    FVoltage = readLE<uint16_t>(d + p + 10);
    FDtOvf = readLE<uint32_t>(d + p + 12);
    // Len is 16-bit, so a frame is at most 65555 bytes; Len 100 needs 120 bytes before it is
    // checked.
    const size_t frameSize = size_t(FLen) + kZK2PacketOverhead;
    if (avail < frameSize) {
      FInnerState = avail < kZK2PacketHeaderSize + FLen ? TZK2InnerState::tiData : TZK2InnerState::tiStopMagic;
      break;
    }
    if (std::memcmp(d + p + kZK2PacketHeaderSize + FLen, kStopMagicBytes, 4) == 0) {
      FDataSlipDetected = false;
      NewPacket()->Assign(d + p, frameSize);
      p += frameSize;
    } else {
      // Broken frame (lost byte or corrupt length): drop it and hunt again
      // from the byte after its start magic, so frames it swallowed survive.
      FDataSlipDetected = true;
      p += 1;
    }
  }

  // When everything is consumed both indexes return to 0, so the next append starts at the front
  // with no move.
  if (p == end) {
    FDelayLineStart = FDelayLineEnd = 0;
  } else {
    FDelayLineStart = p;
    const size_t held = end - p;
    if (held > kCompactThreshold || p > kCompactThreshold) {
      std::memmove(FDelayLine.data(), FDelayLine.data() + p, held);
      FDelayLineStart = 0;
      FDelayLineEnd = held;
    }
  }
}

}  // namespace zk
