#pragma once
// What is said to the receiver and what it says back: command opcodes with
// their parameter bytes, the UBX messages passed through to the device's GPS
// receiver, the answer layout and the payloads of the packet types.
//
// Frequencies in command bytes are in 10 kHz units. Every decoder checks the
// payload length first and returns nothing (with a reason) rather than read
// past it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/ubx_frame.h"
#include "dsp/rds_group.h"
#include "link/zk2_records.h"

namespace zk {

using Bytes = std::vector<uint8_t>;

// Command opcodes (first payload byte of a command frame).
namespace zk2op {
inline constexpr uint8_t DeviceInfo = 0x00;
inline constexpr uint8_t ReadCalibration = 0x01;
inline constexpr uint8_t ReadUserData = 0x02;
inline constexpr uint8_t WriteUserData = 0x03;
inline constexpr uint8_t Tune = 0x11;
inline constexpr uint8_t BandScanLegacy = 0x12;
inline constexpr uint8_t BandScanStop = 0x13;
inline constexpr uint8_t Stream14 = 0x14;
inline constexpr uint8_t Stream15 = 0x15;
inline constexpr uint8_t Stream17 = 0x17;
inline constexpr uint8_t Stream18 = 0x18;
inline constexpr uint8_t Stream19 = 0x19;
inline constexpr uint8_t Stream1A = 0x1A;
inline constexpr uint8_t Stream1B = 0x1B;
inline constexpr uint8_t Stream1C = 0x1C;
inline constexpr uint8_t Stream1D = 0x1D;
inline constexpr uint8_t BurstEnd = 0x1E;
inline constexpr uint8_t GpsPassThrough = 0x20;
inline constexpr uint8_t EnterBootLoader = 0x23;
inline constexpr uint8_t BandScan = 0x24;
inline constexpr uint8_t Seek = 0x25;
inline constexpr uint8_t SeekStop = 0x26;
inline constexpr uint8_t StartApplication = 0x80;
inline constexpr uint8_t UploadBegin = 0x81;
inline constexpr uint8_t UploadPart = 0x83;
inline constexpr uint8_t UploadEnd = 0x84;
}  // namespace zk2op

// Answer statuses.
inline constexpr uint32_t kZK2StatusOk = 0;
inline constexpr uint32_t kZK2StatusBusyScanning = 201;  // on opcode 0x00
inline constexpr uint32_t kZK2StatusNoApplication = 301;  // on opcode 0x80

inline constexpr size_t kZK2MaxUploadPart = 2048;

// Packet types (the Type field of a packet frame).
namespace zk2pt {
inline constexpr int IQ = 0;
inline constexpr int MPX = 2;
inline constexpr int RDS = 3;
inline constexpr int RSQ = 4;
inline constexpr int Answer = 5;
inline constexpr int BandScanLegacy = 6;
inline constexpr int GPS = 7;
inline constexpr int InfoRequest = 8;
inline constexpr int BandScan = 9;
inline constexpr int Seek = 10;
inline constexpr int ReplayIQ = 100;
inline constexpr int ReplayMPX = 102;
inline constexpr int ReplayRSQ = 104;
}  // namespace zk2pt

// --- command builders (the payload of a command frame) ---------------------------

namespace zk2cmd {

Bytes Simple(uint8_t opcode);
Bytes Tune(uint16_t freq10kHz);
// Integer division of kHz by 10, as the main window does.
inline Bytes TuneKHz(uint32_t kHz) { return Tune(static_cast<uint16_t>(kHz / 10)); }
Bytes WriteUserData(const TDeviceUserData& ud);
Bytes BandScanLegacy(uint16_t start10k, uint16_t stop10k, uint16_t step10k);
Bytes BandScan(uint16_t start10k, uint16_t stop10k, uint8_t step10k, uint8_t freqCount, uint8_t measCount,
               uint8_t flags);

// Flags of opcode 0x24.
inline constexpr uint8_t kBandScanLastSweep = 0x01;
inline constexpr uint8_t kBandScanWide = 0x02;
inline constexpr uint8_t kBandScanFast = 0x04;

struct BandScanRequest {
  uint32_t StartKHz = 0, StopKHz = 0, StepKHz = 0;
  uint8_t FreqCount = 0, MeasCount = 0;
  int SweepsRemaining = 1;
  bool Wide = false, Fast = false;
};
// True when application firmware `version` (major in bits 24-31, minor in
// 16-23, as VersionTextToInt gives it) takes the older band-scan opcode 0x12.
bool UsesLegacyBandScan(uint32_t version);
// Builds 0x12 or 0x24 depending on the application firmware version.
Bytes BandScanFor(uint32_t appFirmwareVersion, const BandScanRequest& r);

struct SeekRequest {
  uint32_t BandStartKHz = 0, BandStopKHz = 0;
  uint32_t ChannelSpaceKHz = 100;
  int SnrThreshold = 0, RssiThreshold = 0;  // only the low byte is sent
  bool SeekUp = true, Wrap = false;
};
Bytes Seek(const SeekRequest& r);
// Step byte for a channel spacing: 50 kHz gives 5, 200 kHz 20, anything else 10.
uint8_t SeekStep(uint32_t channelSpaceKHz);

Bytes GpsPassThrough(std::span<const uint8_t> ubxMessage);
// Throws std::invalid_argument above 2048 bytes.
Bytes UploadPart(std::span<const uint8_t> imagePart);

// The sequences sent as a whole.
std::vector<Bytes> AntennaInputSequence();  // 0x19 0x14 0x1C 0x1A
std::vector<Bytes> MpxInputSequence();      // 0x15 0x18 0x1D 0x1B
std::vector<Bytes> FirstBurst();            // 0x15 0x17 0x19 0x1D 0x1B 0x01 0x02

}  // namespace zk2cmd

// --- UBX messages for the device's GPS receiver ---------------------------------------

// The six frames sent at start-up, in order: CFG-RST (cold start), MON-VER
// poll, CFG-DAT poll and three CFG-MSG rate settings.
std::vector<Bytes> StartupUbxFrames();


// --- answers and packet payloads ---------------------------------------------------------

struct TZK2PacketHeader {
  uint32_t Count = 0;
  uint16_t Len = 0, Voltage = 0, Type = 0, FailCount = 0;
};
// Header of a whole packet frame; nothing when the frame is shorter than its
// header plus stop magic or its Len does not match its size.
std::optional<TZK2PacketHeader> DecodePacketHeader(std::span<const uint8_t> frame);
// Payload of a whole packet frame (offset 16, size - 20 bytes), empty when too short.
std::span<const uint8_t> PacketPayload(std::span<const uint8_t> frame);

// Counter of a command frame (offset 4), or nothing.
std::optional<uint32_t> CommandFrameCounter(std::span<const uint8_t> frame);
// Opcode of a command frame (first payload byte), or nothing.
std::optional<uint8_t> CommandFrameOpcode(std::span<const uint8_t> frame);

struct TZK2Answer {
  uint32_t Counter = 0, Opcode = 0, Status = 0, DataLength = 0;
  std::span<const uint8_t> Data;
};
// An answer payload (packet type 5).
std::optional<TZK2Answer> DecodeAnswer(std::span<const uint8_t> payload, std::string* why = nullptr);
Bytes EncodeAnswer(uint32_t counter, uint32_t opcode, uint32_t status, std::span<const uint8_t> data);

// Type 3: a receiver-decoded RDS group with its validity; BlocksE holds the
// two-bit error code of each block (0 to 3).
struct TZK2RdsPacket {
  bool Valid = false;
  TRDSGroup Group{};
};
std::optional<TZK2RdsPacket> DecodeRdsPacket(std::span<const uint8_t> payload, std::string* why = nullptr);

std::optional<TZK2_RSQ> DecodeRsqPacket(std::span<const uint8_t> payload, std::string* why = nullptr);

// Types 6 and 9: one block of a band-scan sweep, levels in dB per frequency.
struct TZK2BandScanBlock {
  uint16_t Start10k = 0;
  uint8_t Step10k = 0;
  bool LastBlock = false;
  std::vector<float> Levels;  // frequency i is Start + i * Step; NaN when no measurement
};
std::optional<TZK2BandScanBlock> DecodeBandScanLegacy(std::span<const uint8_t> payload, std::string* why = nullptr);
std::optional<TZK2BandScanBlock> DecodeBandScan(std::span<const uint8_t> payload, std::string* why = nullptr);

// Type 10: a seek report.
inline constexpr uint32_t kSeekFound = 4, kSeekFullCircle = 8, kSeekAborted = 16, kSeekBandLimit = 32;
struct TZK2SeekReport {
  uint32_t Flags = 0;
  TZK2_FMRSQ Rsq{};
};
std::optional<TZK2SeekReport> DecodeSeekReport(std::span<const uint8_t> payload, std::string* why = nullptr);

// Types 100, 102, 104: the recorded date-time, then the original payload.
struct TZK2ReplayPayload {
  double TimeStamp = 0;
  std::span<const uint8_t> Payload;
};
std::optional<TZK2ReplayPayload> DecodeReplayPayload(std::span<const uint8_t> payload, std::string* why = nullptr);

}  // namespace zk
