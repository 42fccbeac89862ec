#pragma once
// The GPS module's own status frames (UBX MON-VER, MON-HW, CFG-DAT) and the
// satellite array of the collector, read from untrusted bytes: every reader
// checks the frame's length field against its size and the minimum payload
// before it reads a field, and texts stay inside their fields.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/gps/gps_records.h"

namespace zk {

// One reading: the value, or the reason it was refused (for the debug log).
template <typename T>
struct TUBXRead {
  std::optional<T> value;
  std::string error;
};

struct TUBXMonVer {
  std::string swVersion;  // payload 0..29
  std::string hwVersion;  // payload 30..39
};

struct TUBXMonHW {
  uint16_t noisePerMS = 0;  // payload 16
  uint8_t aStatus = 0;      // payload 20
  uint8_t aPower = 0;       // payload 21
  uint8_t jamInd = 0;       // payload 53 (68-byte layout)
};

struct TUBXCfgDat {
  uint16_t datumNum = 0;  // payload 0
};

inline constexpr size_t kUBXHeaderSize = 6;  // sync 2, class, id, length 2
inline constexpr size_t kMonVerMinPayload = 40;
inline constexpr size_t kMonHWMinPayload = 54;
inline constexpr size_t kCfgDatMinPayload = 2;

// The payload of a whole frame (header first) of the given class and id,
// when the header, the length field and the minimum payload all fit.
TUBXRead<std::span<const uint8_t>> UBXPayload(std::span<const uint8_t> frame, uint8_t cls, uint8_t id,
                                              size_t minPayload);
TUBXRead<TUBXMonVer> ReadMonVer(std::span<const uint8_t> frame);
TUBXRead<TUBXMonHW> ReadMonHW(std::span<const uint8_t> frame);
TUBXRead<TUBXCfgDat> ReadCfgDat(std::span<const uint8_t> frame);

// The satellite array of change 8211: only a size that is a multiple of the
// record size is read; anything else gives nothing.
std::optional<std::vector<TGPSSatellite>> ReadSatArray(std::span<const uint8_t> payload);

// Display texts of the module status.
std::string AntStatusText(int aStatus);  // "Init", "Don't know", "OK", "Short", "Open", else "[n]"
std::string AntPowerText(int aPower);    // "Off", "On", "Don't know", else "[n]"
std::string JammingText(int jamInd);     // jamInd / 255 as a whole percentage
// The name of a predefined datum (0 "WGS84" ... 215), else "[n]".
std::string DatumName(int datumNum);
inline constexpr int kDatumCount = 216;

}  // namespace zk
