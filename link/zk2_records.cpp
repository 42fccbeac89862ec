/*
 * Converts the receiver's packed records to and from wire bytes, reading and writing each field in
 * declared order through ByteReader and ByteWriter, so the result does not depend on host layout
 * or byte order. Calibration and user data share one envelope, handled by the ReadVersionedBlock
 * and WriteVersionedBlock templates. These pick the body through a member pointer and pass it to
 * the matching ReadBody or WriteBody overload. The body's CRC is computed over its serialized
 * bytes by BodyCRC and checked by IsValid, not by FromBytes.
 */
#include "link/zk2_records.h"

#include <cmath>
#include <cstring>

#include "core/byte_reader.h"
#include "core/crc16.h"
#include "core/endian.h"

namespace zk {

namespace {

// Returns the text up to the first zero byte, or all n bytes when the field has no terminator, so
// a full 15-byte serial still gives 15 characters.
std::string FixedText(const char* p, size_t n) {
  size_t len = 0;
  while (len < n && p[len] != 0) ++len;
  return std::string(p, len);
}

// Reads the 2184-byte calibration body in declared field order; WriteBody must keep exactly the
// same order and widths, or the CRC and the device image stop matching.
void ReadBody(ByteReader& r, TCalibration& c) {
  c.LastChange = r.le<double>();
  c.ANT_Gain = r.le<float>();
  c.MPX_Gain = r.le<float>();
  c.Delay15 = r.le<int32_t>();
  c.Delay2353 = r.le<int32_t>();
  c.ANT_GainValue = r.le<float>();
  c.MPX_GainValue = r.le<float>();
  c.kMPX = r.le<float>();
  c.kRDS = r.le<float>();
  c.kPILOT = r.le<float>();
  c.kLPR = r.le<float>();
  c.kLMR = r.le<float>();
  c.kLEFT = r.le<float>();
  c.kRIGHT = r.le<float>();
  c.kIF = r.le<float>();
  for (size_t i = 0; i < 16; ++i) c.kUndef[i] = r.le<float>();
  c.ANT_FirCompensateLen = r.le<int32_t>();
  c.MPX_FirCompensateLen = r.le<int32_t>();
  for (size_t i = 0; i < 256; ++i) c.ANT_FirCompensate[i] = r.le<float>();
  for (size_t i = 0; i < 256; ++i) c.MPX_FirCompensate[i] = r.le<float>();
}

void WriteBody(ByteWriter& w, const TCalibration& c) {
  w.le(c.LastChange);
  w.le(c.ANT_Gain);
  w.le(c.MPX_Gain);
  w.le(c.Delay15);
  w.le(c.Delay2353);
  for (float f : {c.ANT_GainValue, c.MPX_GainValue, c.kMPX, c.kRDS, c.kPILOT, c.kLPR, c.kLMR, c.kLEFT, c.kRIGHT, c.kIF})
    w.le(f);
  for (size_t i = 0; i < 16; ++i) w.le<float>(c.kUndef[i]);
  w.le(c.ANT_FirCompensateLen);
  w.le(c.MPX_FirCompensateLen);
  for (size_t i = 0; i < 256; ++i) w.le<float>(c.ANT_FirCompensate[i]);
  for (size_t i = 0; i < 256; ++i) w.le<float>(c.MPX_FirCompensate[i]);
}

void ReadBody(ByteReader& r, TUserData& u) {
  u.LastChange = r.le<double>();
  // Each UTF-16 code unit is two little-endian bytes: 8 + 128 × 2 = 264 bytes, the size of
  // TUserData.
  for (size_t i = 0; i < 128; ++i) u.DeviceName[i] = static_cast<char16_t>(r.le<uint16_t>());
}

void WriteBody(ByteWriter& w, const TUserData& u) {
  w.le(u.LastChange);
  for (size_t i = 0; i < 128; ++i) w.le(static_cast<uint16_t>(u.DeviceName[i]));
}

// Calibration and user data travel in the same envelope: a version, the
// CRC-16/GENIBUS of the body's wire bytes, two unused bytes, then the body.
template <typename Block, typename Body>
std::optional<Block> ReadVersionedBlock(std::span<const uint8_t> b, Body Block::*body) {
  // Shorter input gives nothing, and bytes past kSize are ignored. Version and CRC are taken as
  // read and not checked here.
  if (b.size() < Block::kSize) return std::nullopt;
  Block v{};
  ByteReader r(b);
  v.Version = r.le<int32_t>();
  v.CRC = r.le<uint16_t>();
  r.copy(v._unused, 2);
  // v.*body selects Cal or UD, and overload resolution on its type picks the matching ReadBody.
  ReadBody(r, v.*body);
  return v;
}

template <typename Block, typename Body>
std::vector<uint8_t> WriteVersionedBlock(const Block& v, const Body& body) {
  ByteWriter w;
  w.le(v.Version);
  // The stored CRC is written unchanged, so after the body is edited IsValid passes on the result
  // only if CRC was first set from ComputeCRC.
  w.le(v.CRC);
  w.bytes(v._unused, 2);
  WriteBody(w, body);
  return w.take();
}

template <typename Body>
uint16_t BodyCRC(const Body& body) {
  ByteWriter w;
  WriteBody(w, body);
  // Starts from 0xFFFF and runs over the little-endian wire bytes rather than the struct in
  // memory, so the value does not depend on host byte order.
  return Crc16Ccitt(w.data().data(), w.size(), 0xFFFF, true);
}

}  // namespace

// --- TZK2_ANS_INFO ---------------------------------------------------------

std::optional<TZK2_ANS_INFO> TZK2_ANS_INFO::FromBytes(std::span<const uint8_t> b) {
  if (b.size() < kSize) return std::nullopt;
  TZK2_ANS_INFO v{};
  ByteReader r(b);
  v.Mode = r.le<uint8_t>();
  r.copy(v.Serial, sizeof v.Serial);
  v.UID_LO = r.le<uint32_t>();
  v.UID_HI = r.le<uint32_t>();
  r.copy(v.BT_FW, sizeof v.BT_FW);
  r.copy(v.APP_FW1, sizeof v.APP_FW1);
  v.Read_CRC1 = r.le<uint16_t>();
  v.Calc_CRC1 = r.le<uint16_t>();
  v.Seq_Key1 = r.le<uint16_t>();
  v.Seq_Mask1 = r.le<uint16_t>();
  r.copy(v.APP_FW2, sizeof v.APP_FW2);
  v.Read_CRC2 = r.le<uint16_t>();
  v.Calc_CRC2 = r.le<uint16_t>();
  v.Seq_Key2 = r.le<uint16_t>();
  v.Seq_Mask2 = r.le<uint16_t>();
  // Copies the twelve tuner bytes Tun_chip_rev through Tun_dummy12 in one go, which relies on the
  // packed layout placing them together at offsets 136 to 147.
  r.copy(&v.Tun_chip_rev, 12);
  return v;
}

std::vector<uint8_t> TZK2_ANS_INFO::ToBytes() const {
  ByteWriter w;
  w.le(Mode);
  w.bytes(Serial, sizeof Serial);
  w.le(UID_LO);
  w.le(UID_HI);
  w.bytes(BT_FW, sizeof BT_FW);
  w.bytes(APP_FW1, sizeof APP_FW1);
  for (uint16_t f : {Read_CRC1, Calc_CRC1, Seq_Key1, Seq_Mask1}) w.le(f);
  w.bytes(APP_FW2, sizeof APP_FW2);
  for (uint16_t f : {Read_CRC2, Calc_CRC2, Seq_Key2, Seq_Mask2}) w.le(f);
  w.bytes(&Tun_chip_rev, 12);
  return w.take();
}

// The fixed char fields need not be zero-terminated, so FixedText bounds each one by its size.
std::string TZK2_ANS_INFO::SerialText() const { return FixedText(Serial, sizeof Serial); }
std::string TZK2_ANS_INFO::BootFirmwareText() const { return FixedText(BT_FW, sizeof BT_FW); }
std::string TZK2_ANS_INFO::AppFirmware1Text() const { return FixedText(APP_FW1, sizeof APP_FW1); }
std::string TZK2_ANS_INFO::AppFirmware2Text() const { return FixedText(APP_FW2, sizeof APP_FW2); }

// --- TZK2_FMRSQ / TZK2_RSQ ---------------------------------------------------

TZK2_FMRSQ TZK2_FMRSQ::FromBytes(const uint8_t* b) {
  TZK2_FMRSQ v{};
  ByteReader r(b, kSize);
  v.Status = r.le<uint8_t>();
  v.RESP1 = r.le<uint8_t>();
  v.RESP2 = r.le<uint8_t>();
  // FREQ is the only big-endian field: bytes 0x27 0x6C give 0x276C = 10092, which is 100.92 MHz in
  // 10 kHz units.
  v.FREQ = r.be<uint16_t>();
  v.FREQOFF = r.le<int8_t>();
  v.RSSI = r.le<int8_t>();
  v.SNR = r.le<int8_t>();
  v.UNUSED1 = r.le<uint8_t>();
  v.LASSI = r.le<int8_t>();
  v.HASSI = r.le<int8_t>();
  v.MULT = r.le<uint8_t>();
  v.DEV = r.le<uint8_t>();
  v.UNUSED2 = r.le<uint8_t>();
  v.UNUSED3 = r.le<uint8_t>();
  v.ASSI200 = r.le<int8_t>();
  v.USN = r.le<uint8_t>();
  v.PILOTDEV = r.le<uint8_t>();
  v.RDSDEV = r.le<uint8_t>();
  v.ASSI200DEV = r.le<uint8_t>();
  v.STRONGDEV = r.le<uint8_t>();
  v.RDSPI = r.le<uint16_t>();
  return v;
}

// b must have room for 23 bytes; they are assembled in a ByteWriter first and then copied.
void TZK2_FMRSQ::ToBytes(uint8_t* b) const {
  ByteWriter w;
  w.le(Status);
  w.le(RESP1);
  w.le(RESP2);
  w.be(FREQ);
  w.le(FREQOFF);
  w.le(RSSI);
  w.le(SNR);
  w.le(UNUSED1);
  w.le(LASSI);
  w.le(HASSI);
  w.le(MULT);
  w.le(DEV);
  w.le(UNUSED2);
  w.le(UNUSED3);
  w.le(ASSI200);
  w.le(USN);
  w.le(PILOTDEV);
  w.le(RDSDEV);
  w.le(ASSI200DEV);
  w.le(STRONGDEV);
  w.le(RDSPI);
  std::memcpy(b, w.data().data(), kSize);
}

std::optional<TZK2_RSQ> TZK2_RSQ::FromBytes(std::span<const uint8_t> b) {
  // Needs 40 bytes: RSQ in bytes 0-22, a spare byte at 23, AGC at 24-29, ACF at 30-38 and a spare
  // at 39.
  if (b.size() < kSize) return std::nullopt;
  TZK2_RSQ v{};
  v.RSQ = TZK2_FMRSQ::FromBytes(b.data());
  v._dummy1 = b[23];
  std::memcpy(&v.AGC, b.data() + 24, sizeof v.AGC);  // single bytes only
  std::memcpy(&v.ACF, b.data() + 30, sizeof v.ACF);
  v._dummy2 = b[39];
  return v;
}

std::vector<uint8_t> TZK2_RSQ::ToBytes() const {
  std::vector<uint8_t> out(kSize);
  RSQ.ToBytes(out.data());
  out[23] = _dummy1;
  std::memcpy(out.data() + 24, &AGC, sizeof AGC);
  std::memcpy(out.data() + 30, &ACF, sizeof ACF);
  out[39] = _dummy2;
  return out;
}

// --- TDeviceCalibration ------------------------------------------------------

std::optional<TDeviceCalibration> TDeviceCalibration::FromBytes(std::span<const uint8_t> b) {
  return ReadVersionedBlock(b, &TDeviceCalibration::Cal);
}

std::vector<uint8_t> TDeviceCalibration::ToBytes() const { return WriteVersionedBlock(*this, Cal); }

uint16_t TDeviceCalibration::ComputeCRC() const { return BodyCRC(Cal); }

// Accepts version 2 (device record) or -1 (built-in default), and only with a CRC matching the
// current body.
bool TDeviceCalibration::IsValid() const { return (Version == 2 || Version == -1) && CRC == ComputeCRC(); }

// --- TDeviceUserData -------------------------------------------------------------

std::optional<TDeviceUserData> TDeviceUserData::FromBytes(std::span<const uint8_t> b) {
  return ReadVersionedBlock(b, &TDeviceUserData::UD);
}

std::vector<uint8_t> TDeviceUserData::ToBytes() const { return WriteVersionedBlock(*this, UD); }

uint16_t TDeviceUserData::ComputeCRC() const { return BodyCRC(UD); }

}  // namespace zk
