#pragma once
// Records carried in the receiver's answers and packets. Each is packed with
// fixed widths and checked field by field; the wire form is always read and
// written through the endian helpers (FromBytes / ToBytes), never by casting a
// buffer. Multi-byte fields are little-endian on the wire unless noted.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/agc_index.h"

namespace zk {

#pragma pack(push, 1)

// Device information, data of the answer to opcode 0x00.
struct TZK2_ANS_INFO {
  uint8_t Mode;  // 'A' application running, 'B' boot loader running
  char Serial[15];
  uint32_t UID_LO;
  uint32_t UID_HI;
  char BT_FW[32];
  char APP_FW1[32];
  uint16_t Read_CRC1, Calc_CRC1, Seq_Key1, Seq_Mask1;
  char APP_FW2[32];
  uint16_t Read_CRC2, Calc_CRC2, Seq_Key2, Seq_Mask2;
  uint8_t Tun_chip_rev, Tun_part_num, Tun_p_major, Tun_p_minor, Tun_p_build, Tun_rom_id;
  uint8_t Tun_FW_rev_1, Tun_FW_rev_2, Tun_FW_rev_3, Tun_FW_patch_hi, Tun_FW_patch_lo, Tun_dummy12;

  static constexpr size_t kSize = 148;
  static std::optional<TZK2_ANS_INFO> FromBytes(std::span<const uint8_t> b);
  std::vector<uint8_t> ToBytes() const;
  // Zero-terminated texts of the fixed fields.
  std::string SerialText() const;
  std::string BootFirmwareText() const;
  std::string AppFirmware1Text() const;
  std::string AppFirmware2Text() const;
};
static_assert(sizeof(TZK2_ANS_INFO) == 148);
static_assert(offsetof(TZK2_ANS_INFO, Mode) == 0);
static_assert(offsetof(TZK2_ANS_INFO, Serial) == 1);
static_assert(offsetof(TZK2_ANS_INFO, UID_LO) == 16);
static_assert(offsetof(TZK2_ANS_INFO, UID_HI) == 20);
static_assert(offsetof(TZK2_ANS_INFO, BT_FW) == 24);
static_assert(offsetof(TZK2_ANS_INFO, APP_FW1) == 56);
static_assert(offsetof(TZK2_ANS_INFO, Read_CRC1) == 88);
static_assert(offsetof(TZK2_ANS_INFO, Calc_CRC1) == 90);
static_assert(offsetof(TZK2_ANS_INFO, Seq_Key1) == 92);
static_assert(offsetof(TZK2_ANS_INFO, Seq_Mask1) == 94);
static_assert(offsetof(TZK2_ANS_INFO, APP_FW2) == 96);
static_assert(offsetof(TZK2_ANS_INFO, Read_CRC2) == 128);
static_assert(offsetof(TZK2_ANS_INFO, Calc_CRC2) == 130);
static_assert(offsetof(TZK2_ANS_INFO, Seq_Key2) == 132);
static_assert(offsetof(TZK2_ANS_INFO, Seq_Mask2) == 134);
static_assert(offsetof(TZK2_ANS_INFO, Tun_chip_rev) == 136);
static_assert(offsetof(TZK2_ANS_INFO, Tun_rom_id) == 141);
static_assert(offsetof(TZK2_ANS_INFO, Tun_FW_rev_1) == 142);
static_assert(offsetof(TZK2_ANS_INFO, Tun_dummy12) == 147);

struct TZK2_FMRSQ {
  uint8_t Status, RESP1, RESP2;  // RESP2 bit 4: the record is valid
  uint16_t FREQ;                 // tuned frequency, 10 kHz units; big-endian on the wire
  int8_t FREQOFF, RSSI, SNR;
  uint8_t UNUSED1;
  int8_t LASSI, HASSI;
  uint8_t MULT, DEV, UNUSED2, UNUSED3;
  int8_t ASSI200;
  uint8_t USN, PILOTDEV, RDSDEV, ASSI200DEV, STRONGDEV;
  uint16_t RDSPI;

  static constexpr size_t kSize = 23;
  static constexpr uint8_t kValidBit = 0x10;
  static TZK2_FMRSQ FromBytes(const uint8_t* b);  // b holds kSize bytes
  void ToBytes(uint8_t* b) const;
  bool Valid() const { return (RESP2 & kValidBit) != 0; }
};
static_assert(sizeof(TZK2_FMRSQ) == 23);
static_assert(offsetof(TZK2_FMRSQ, RESP2) == 2);
static_assert(offsetof(TZK2_FMRSQ, FREQ) == 3);
static_assert(offsetof(TZK2_FMRSQ, FREQOFF) == 5);
static_assert(offsetof(TZK2_FMRSQ, RSSI) == 6);
static_assert(offsetof(TZK2_FMRSQ, SNR) == 7);
static_assert(offsetof(TZK2_FMRSQ, UNUSED1) == 8);
static_assert(offsetof(TZK2_FMRSQ, LASSI) == 9);
static_assert(offsetof(TZK2_FMRSQ, HASSI) == 10);
static_assert(offsetof(TZK2_FMRSQ, MULT) == 11);
static_assert(offsetof(TZK2_FMRSQ, DEV) == 12);
static_assert(offsetof(TZK2_FMRSQ, UNUSED3) == 14);
static_assert(offsetof(TZK2_FMRSQ, ASSI200) == 15);
static_assert(offsetof(TZK2_FMRSQ, USN) == 16);
static_assert(offsetof(TZK2_FMRSQ, STRONGDEV) == 20);
static_assert(offsetof(TZK2_FMRSQ, RDSPI) == 21);

struct TZK2_FMAGC {
  uint8_t Status, RESP1, FMAGC1, FMAGC2, PGAGAIN, FMLNAG;  // FMAGC1: AGC index
};
static_assert(sizeof(TZK2_FMAGC) == 6);
static_assert(offsetof(TZK2_FMAGC, FMAGC1) == 2);
static_assert(offsetof(TZK2_FMAGC, FMLNAG) == 5);

struct TZK2_FMACF {
  uint8_t Status, RESP1, RESP2, RESP3, CHANBW, HICUT, HIBLEND, RESP7, LOWCUT;
};
static_assert(sizeof(TZK2_FMACF) == 9);
static_assert(offsetof(TZK2_FMACF, CHANBW) == 4);
static_assert(offsetof(TZK2_FMACF, LOWCUT) == 8);

// Received-signal quality, packet type 4.
struct TZK2_RSQ {
  TZK2_FMRSQ RSQ;
  uint8_t _dummy1;
  TZK2_FMAGC AGC;
  TZK2_FMACF ACF;
  uint8_t _dummy2;

  static constexpr size_t kSize = 40;
  static std::optional<TZK2_RSQ> FromBytes(std::span<const uint8_t> b);
  std::vector<uint8_t> ToBytes() const;
};
static_assert(sizeof(TZK2_RSQ) == 40);
static_assert(offsetof(TZK2_RSQ, RSQ) == 0);
static_assert(offsetof(TZK2_RSQ, _dummy1) == 23);
static_assert(offsetof(TZK2_RSQ, AGC) == 24);
static_assert(offsetof(TZK2_RSQ, ACF) == 30);
static_assert(offsetof(TZK2_RSQ, _dummy2) == 39);

struct TCalibration {
  double LastChange;
  float ANT_Gain, MPX_Gain;
  int32_t Delay15, Delay2353;
  float ANT_GainValue, MPX_GainValue, kMPX, kRDS, kPILOT, kLPR, kLMR, kLEFT, kRIGHT, kIF;
  float kUndef[16];
  int32_t ANT_FirCompensateLen, MPX_FirCompensateLen;
  float ANT_FirCompensate[256];
  float MPX_FirCompensate[256];

  static constexpr size_t kSize = 2184;
};
static_assert(sizeof(TCalibration) == 2184);
static_assert(offsetof(TCalibration, ANT_Gain) == 8);
static_assert(offsetof(TCalibration, MPX_Gain) == 12);
static_assert(offsetof(TCalibration, Delay15) == 16);
static_assert(offsetof(TCalibration, Delay2353) == 20);
static_assert(offsetof(TCalibration, ANT_GainValue) == 24);
static_assert(offsetof(TCalibration, kMPX) == 32);
static_assert(offsetof(TCalibration, kLEFT) == 52);
static_assert(offsetof(TCalibration, kRIGHT) == 56);
static_assert(offsetof(TCalibration, kIF) == 60);
static_assert(offsetof(TCalibration, kUndef) == 64);
static_assert(offsetof(TCalibration, ANT_FirCompensateLen) == 128);
static_assert(offsetof(TCalibration, MPX_FirCompensateLen) == 132);
static_assert(offsetof(TCalibration, ANT_FirCompensate) == 136);
static_assert(offsetof(TCalibration, MPX_FirCompensate) == 1160);

// Calibration block, data of the answer to opcode 0x01.
struct TDeviceCalibration {
  int32_t Version;  // 2 for a device record, -1 for the built-in default
  uint16_t CRC;     // CRC-16/GENIBUS over the wire bytes of Cal
  uint8_t _unused[2];
  TCalibration Cal;

  static constexpr size_t kSize = 2192;
  static std::optional<TDeviceCalibration> FromBytes(std::span<const uint8_t> b);
  std::vector<uint8_t> ToBytes() const;
  // CRC of the wire form of Cal.
  uint16_t ComputeCRC() const;
  bool IsValid() const;
};
static_assert(sizeof(TDeviceCalibration) == 2192);
static_assert(offsetof(TDeviceCalibration, CRC) == 4);
static_assert(offsetof(TDeviceCalibration, Cal) == 8);

struct TUserData {
  double LastChange;
  char16_t DeviceName[128];  // UTF-16, zero-terminated
};
static_assert(sizeof(TUserData) == 264);
static_assert(offsetof(TUserData, DeviceName) == 8);

// User data block, data of the answer to opcode 0x02 and parameter of 0x03.
struct TDeviceUserData {
  int32_t Version;  // 1
  uint16_t CRC;     // CRC-16/GENIBUS over the wire bytes of UD
  uint8_t _unused[2];
  TUserData UD;

  static constexpr size_t kSize = 272;
  static std::optional<TDeviceUserData> FromBytes(std::span<const uint8_t> b);
  std::vector<uint8_t> ToBytes() const;
  uint16_t ComputeCRC() const;
  bool IsValid() const { return Version == 1 && CRC == ComputeCRC(); }
};
static_assert(sizeof(TDeviceUserData) == 272);
static_assert(offsetof(TDeviceUserData, CRC) == 4);
static_assert(offsetof(TDeviceUserData, UD) == 8);

#pragma pack(pop)

}  // namespace zk
