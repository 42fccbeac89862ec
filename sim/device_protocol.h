#pragma once
// The receiver's wire contract as the simulated firmware knows it: frame
// magics, packet types, opcodes and the way it encodes levels in bytes.
//
// The simulator keeps its own table on purpose instead of sharing the link's
// (link/zk2_commands.h): the end-to-end tests drive the link against this
// device, and a wrong value in one shared table would make both sides agree
// on the wrong byte and every test pass. With two tables such a mistake
// fails the exchange; the link's byte-exact command tests pin its own table
// to literal bytes. (Sharing would also put a device table in core/, since
// the simulator sits below the link.)
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/agc_index.h"

namespace zk::sim {

// Frames: start magic, counter, length ... payload ... stop magic.
inline constexpr uint32_t kStartMagic = 0xDEADBEEF;
inline constexpr uint32_t kStopMagic = 0xC0FE4455;
inline constexpr size_t kFrameOverhead = 20;    // packet frame around its payload
inline constexpr size_t kCommandOverhead = 16;  // command frame around its payload

// Packet types the device sends.
inline constexpr uint16_t kTypeIQ = 0, kTypeMPX = 2, kTypeRDS = 3, kTypeRSQ = 4, kTypeAnswer = 5,
                          kTypeScanLegacy = 6, kTypeGPS = 7, kTypeRestart = 8, kTypeScan = 9, kTypeSeek = 10;

// The first payload byte of a command frame.
enum class Opcode : uint8_t {
  DeviceInfo = 0x00,
  ReadCalibration = 0x01,
  ReadUserData = 0x02,
  WriteUserData = 0x03,
  Tune = 0x11,
  BandScanLegacy = 0x12,
  BandScanStop = 0x13,
  SelectAntenna = 0x14,  // starts the type-0 I/Q stream
  Stream15 = 0x15,       // 0x15..0x1E: stream settings the device only acknowledges
  Stream17 = 0x17,
  SelectMpx = 0x18,  // starts the type-2 MPX stream
  Stream19 = 0x19,
  Stream1A = 0x1A,
  Stream1B = 0x1B,
  Stream1C = 0x1C,
  Stream1D = 0x1D,
  BurstEnd = 0x1E,
  GpsPassThrough = 0x20,
  EnterBootLoader = 0x23,
  BandScan = 0x24,
  Seek = 0x25,
  SeekStop = 0x26,
  StartApplication = 0x80,
  UploadBegin = 0x81,
  UploadPart = 0x83,
  UploadEnd = 0x84,
};

// Flags of the type-10 seek report.
inline constexpr uint32_t kSeekFound = 4, kSeekFullCircle = 8, kSeekAborted = 16, kSeekBandLimit = 32;

// Tuning range of the receiver, 10 kHz units.
inline constexpr uint16_t kMinFreq10k = 6400, kMaxFreq10k = 10800;

// Sizes of the user data block (opcodes 0x02/0x03): version, CRC, unused, body.
inline constexpr size_t kUserDataSize = 272;
inline constexpr size_t kUserDataBodyOffset = 8;

// The largest firmware part one 0x83 command carries.
inline constexpr size_t kMaxUploadPart = 2048;

// Level bytes: signed dB values clamped to a byte.
inline int8_t ClampS8(double v) { return static_cast<int8_t>(std::clamp<long>(std::lround(v), -128, 127)); }
inline uint8_t ClampU8(double v) { return static_cast<uint8_t>(std::clamp<long>(std::lround(v), 0, 255)); }

// The AGC index that brings a level into the measuring range of the level
// byte: the smallest index whose attenuation covers what exceeds
// kAgcTargetDbuV.
inline constexpr double kAgcTargetDbuV = 60.0;
inline uint8_t AgcIndexFor(double levelDbuV) {
  const double need = levelDbuV - kAgcTargetDbuV;
  for (int i = 0; i < 256; ++i)
    if (AGCIndexToDB(static_cast<uint8_t>(i)) >= need) return static_cast<uint8_t>(i);
  return 255;
}

}  // namespace zk::sim
