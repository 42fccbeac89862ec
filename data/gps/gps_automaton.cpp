/*
 * Finds NMEA sentences and UBX frames in a stream that arrives in arbitrary slices. Parse appends
 * each slice to a delay line and calls step until it reports that more bytes are needed. step
 * grows the current message in FData, checks its checksum, hands it out through NewPacket and goes
 * back to hunting. Unconsumed bytes stay in the delay line, so a message split across slices is
 * completed by a later Parse. FDataSlipDetected is set whenever bytes are thrown away and cleared
 * at each new sync.
 */
#include "data/gps/gps_automaton.h"

#include <cstring>

namespace zk {
namespace {

constexpr size_t kCompactThreshold = 0x8000;

// Value of one hex digit in either case, or -1 for any other byte.
int hexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

TpaGPS::TpaGPS() : FData(1024) { CheckAncestorVersion(GetVer(), TCustomAutomata::kVersion); }

TpaGPS::~TpaGPS() = default;

void TpaGPS::Reset() {
  TCustomAutomata::Reset();
  FGPSInnerState = TGPSInnerState::gpsisStart;
  FDataPos = 0;
  FDataSlipDetected = false;
  // Bytes still waiting in the delay line are discarded.
  FDelayLineStart = FDelayLineEnd = 0;  // memory stays allocated
}

PPack TpaGPS::NewPacket() {
  PPack p = TCustomAutomata::NewPacket();
  // Copies the collected message, so it must run before restart, which zeroes FDataPos.
  p->Assign(FData.data(), FDataPos);
  return p;
}

std::vector<uint8_t> TpaGPS::FormatCommand(const uint8_t* command, size_t size) {
  return std::vector<uint8_t>(command, command + size);
}

// FData grows in 128-byte steps and never shrinks, so writes up to FDataPos stay inside it.
void TpaGPS::append(const uint8_t* p, size_t n) {
  while (FDataPos + n > FData.size()) FData.resize(FData.size() + 128);
  std::memcpy(FData.data() + FDataPos, p, n);
  FDataPos += n;
}

void TpaGPS::restart(bool slip) {
  FGPSInnerState = TGPSInnerState::gpsisStart;
  FDataPos = 0;
  if (slip) FDataSlipDetected = true;
}

long TpaGPS::step(const uint8_t* p, size_t avail) {
  using S = TGPSInnerState;
  switch (FGPSInnerState) {
    case S::gpsisStart:
      if (avail < 1) return -1;
      if (p[0] == '$') {
        FDataSlipDetected = false;
        FGPSInnerState = S::gpsisCheckSum;
        FDataPos = 0;
        append(p, 1);
        return 1;
      }
      if (p[0] == 0xB5) {
        FDataSlipDetected = false;
        FGPSInnerState = S::gpsisUBXSync;
        // Returning 0 makes the same 0xB5 be checked again, together with the next byte, in the
        // sync state.
        return 0;
      }
      FDataSlipDetected = true;
      FDataPos = 0;
      return 1;

    case S::gpsisCheckSum:
      if (avail < 1) return -1;
      if (p[0] == '*') {
        FGPSInnerState = S::gpsisEndCR;
        append(p, 1);
        return 1;
      }
      if (p[0] == '$') {
        // A new sentence starts here: the interrupted one is dropped, but this
        // "$" is examined again so the sentence it starts is not lost.
        restart(true);
        return 0;
      }
      if (p[0] >= 0x20 && p[0] <= 0x7F) {
        if (FDataPos >= kMaxSentence) {
          restart(true);
          return 1;
        }
        append(p, 1);
        return 1;
      }
      restart(true);
      return 1;

    case S::gpsisEndCR: {
      // Waits until the two checksum digits and CR LF are all there.
      if (avail < 4) return -1;
      if (p[2] != 0x0D || p[3] != 0x0A) {
        restart(true);
        return 1;
      }
      const int hi = hexValue(p[0]), lo = hexValue(p[1]);
      uint8_t x = 0;
      // FData[0] is "$" and FData[FDataPos - 1] is "*", so for "$AB*" only "A" and "B" are XORed.
      for (size_t k = 1; k + 1 < FDataPos; ++k) x ^= FData[k];  // between "$" and "*"
      if (hi >= 0 && lo >= 0) {
        FCheckSumB = static_cast<uint8_t>(hi * 16 + lo);
        if (FCheckSumB == x) {
          // These four bytes are kept, so the packet ends in "*hh\r\n", which the collector strips
          // by length.
          append(p, 4);
          NewPacket();
          restart(false);
          return 4;
        }
      }
      // Wrong or unreadable checksum: the sentence is dropped and its checksum
      // characters are examined again while hunting.
      restart(true);
      return 0;
    }

    case S::gpsisEndLF:
      restart(true);
      return 0;

    case S::gpsisUBXSync:
      if (avail < 2) return -1;
      if (p[0] == 0xB5 && p[1] == 0x62) {
        FDataSlipDetected = false;
        FGPSInnerState = S::gpsisUBXClassId;
        FDataPos = 0;
        append(p, 2);
        return 2;
      }
      restart(true);
      return 1;

    case S::gpsisUBXClassId:
      if (avail < 2) return -1;
      FUBXClassId = static_cast<uint16_t>(p[0] | (p[1] << 8));
      FGPSInnerState = S::gpsisUBXLen;
      append(p, 2);
      return 2;

    case S::gpsisUBXLen:
      if (avail < 2) return -1;
      FUBXLen = static_cast<uint16_t>(p[0] | (p[1] << 8));
      if (FUBXLen > kMaxUBXPayload) {
        // Not a frame we could use: resynchronise after the sync bytes.
        restart(true);
        return 0;
      }
      FGPSInnerState = S::gpsisUBXData;
      append(p, 2);
      return 2;

    case S::gpsisUBXData:
      // A zero length moves straight to the checksum and appends nothing.
      if (avail < FUBXLen) return -1;
      FGPSInnerState = S::gpsisUBXCRC;
      append(p, FUBXLen);
      return FUBXLen;

    case S::gpsisUBXCRC: {
      if (avail < 2) return -1;
      FUBXCRC = static_cast<uint16_t>(p[0] | (p[1] << 8));
      uint8_t a = 0, b = 0;
      // The 8-bit Fletcher sum runs over class, id, length and payload, skipping the two sync
      // bytes in FData[0..1].
      for (size_t k = 2; k < FDataPos; ++k) {
        a = static_cast<uint8_t>(a + FData[k]);
        b = static_cast<uint8_t>(b + a);
      }
      // The first checksum byte on the wire is the low byte of FUBXCRC, so it is compared with a.
      FCheckSumW = static_cast<uint16_t>(b * 256 + a);
      if (FCheckSumW == FUBXCRC) {
        FDataSlipDetected = false;
        append(p, 2);
        NewPacket();
        restart(false);
        return 2;
      }
      restart(true);
      // Returning 0 starts the hunt at the checksum bytes themselves.
      return 0;
    }
  }
  return 1;
}

void TpaGPS::Parse(const uint8_t* current, const uint8_t* /*start*/, const uint8_t* stop, bool& done) {
  done = true;
  const size_t size = static_cast<size_t>(stop - current);
  // The delay line grows to hold the unread tail plus the new slice, and it is never shrunk.
  if (FDelayLineEnd + size > FDelayLine.size()) FDelayLine.resize(FDelayLineEnd + size);
  std::memcpy(FDelayLine.data() + FDelayLineEnd, current, size);
  FDelayLineEnd += size;

  size_t pos = FDelayLineStart;
  for (;;) {
    // Every 0 from step comes with a state change whose next step consumes bytes or returns -1, so
    // this loop always ends.
    const long used = step(FDelayLine.data() + pos, FDelayLineEnd - pos);
    if (used < 0) break;
    pos += static_cast<size_t>(used);
  }
  FDelayLineStart = pos;
  // When everything was consumed the line is simply rewound. Otherwise it is compacted only once
  // the unread tail or the consumed head passes kCompactThreshold, which saves moves at the cost
  // of memory.
  if (FDelayLineStart == FDelayLineEnd) {
    FDelayLineStart = FDelayLineEnd = 0;
  } else if (FDelayLineEnd - FDelayLineStart > kCompactThreshold || FDelayLineStart > kCompactThreshold) {
    std::memmove(FDelayLine.data(), FDelayLine.data() + FDelayLineStart, FDelayLineEnd - FDelayLineStart);
    FDelayLineEnd -= FDelayLineStart;
    FDelayLineStart = 0;
  }
}

}  // namespace zk
