/*
 * Builds the receiver's command frames as byte vectors, an opcode byte followed by little-endian
 * fields, and decodes the receiver's packet frames and payloads. The firmware version chooses
 * between the legacy and the newer band-scan layout. Decoders check sizes before reading and
 * return std::nullopt on short or inconsistent input, writing a reason through why when it is
 * given. Decoded Data and Payload spans point into the caller's buffer, so that buffer must
 * outlive them. A fixed list of UBX frames is also built for the GPS.
 */
#include "link/zk2_commands.h"

#include "core/text_format.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/endian.h"
#include "link/frame_parser.h"

namespace zk {

namespace {

// Low byte first.
void PutLE16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// Always returns false so callers can return its result; why may be null.
bool Fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

// A short payload gives a reason such as "answer: payload of 10 bytes, need 16".
bool Need(std::span<const uint8_t> payload, size_t n, const char* what, std::string* why) {
  if (payload.size() >= n) return true;
  return Fail(why, std::string(what) + ": payload of " + std::to_string(payload.size()) + " bytes, need " +
                       std::to_string(n));
}

}  // namespace

namespace zk2cmd {

Bytes Simple(uint8_t opcode) { return {opcode}; }

// Frequency in 10 kHz units: 98.5 MHz is 9850 (0x267A), giving the bytes opcode, 0x7A, 0x26.
Bytes Tune(uint16_t freq10kHz) {
  Bytes b{zk2op::Tune};
  PutLE16(b, freq10kHz);
  return b;
}

Bytes WriteUserData(const TDeviceUserData& ud) {
  Bytes b{zk2op::WriteUserData};
  const Bytes rec = ud.ToBytes();
  b.insert(b.end(), rec.begin(), rec.end());
  return b;
}

// Seven bytes: opcode, then start, stop and step, each 16 bits.
Bytes BandScanLegacy(uint16_t start10k, uint16_t stop10k, uint16_t step10k) {
  Bytes b{zk2op::BandScanLegacy};
  PutLE16(b, start10k);
  PutLE16(b, stop10k);
  PutLE16(b, step10k);
  return b;
}

// Nine bytes: opcode, 16-bit start and stop, then one byte each for step, frequency count,
// measurement count and flags.
Bytes BandScan(uint16_t start10k, uint16_t stop10k, uint8_t step10k, uint8_t freqCount, uint8_t measCount,
               uint8_t flags) {
  Bytes b{zk2op::BandScan};
  PutLE16(b, start10k);
  PutLE16(b, stop10k);
  b.push_back(step10k);
  b.push_back(freqCount);
  b.push_back(measCount);
  b.push_back(flags);
  return b;
}

bool UsesLegacyBandScan(uint32_t version) {
  const uint32_t major = version >> 24;
  const uint32_t minor = (version >> 16) & 0xFF;
  // Legacy when major.minor is at most 1.0: version 0x01000000 gives 256 and is legacy, 0x01010000
  // gives 257 and is not; any major 0 is legacy.
  return major * 256 + minor <= 0x100;
}

Bytes BandScanFor(uint32_t appFirmwareVersion, const BandScanRequest& r) {
  // kHz are divided by 10 with truncation: 87550 kHz becomes 8755, a 25 kHz step becomes 2.
  const auto start = static_cast<uint16_t>(r.StartKHz / 10);
  const auto stop = static_cast<uint16_t>(r.StopKHz / 10);
  if (UsesLegacyBandScan(appFirmwareVersion)) return BandScanLegacy(start, stop, static_cast<uint16_t>(r.StepKHz / 10));
  uint8_t flags = 0;
  // Zero or one sweeps left both mark the last sweep.
  if (r.SweepsRemaining <= 1) flags |= kBandScanLastSweep;
  if (r.Wide) flags |= kBandScanWide;
  if (r.Fast) flags |= kBandScanFast;
  return BandScan(start, stop, static_cast<uint8_t>(r.StepKHz / 10), r.FreqCount, r.MeasCount, flags);
}

uint8_t SeekStep(uint32_t channelSpaceKHz) {
  // Spacing goes out in 10 kHz units; any spacing other than 50 or 200 kHz is sent as 10, meaning
  // 100 kHz.
  if (channelSpaceKHz == 50) return 5;
  if (channelSpaceKHz == 200) return 20;
  return 10;
}

Bytes Seek(const SeekRequest& r) {
  Bytes b{zk2op::Seek};
  PutLE16(b, static_cast<uint16_t>(r.BandStartKHz / 10));
  PutLE16(b, static_cast<uint16_t>(r.BandStopKHz / 10));
  b.push_back(SeekStep(r.ChannelSpaceKHz));
  b.push_back(static_cast<uint8_t>(r.SnrThreshold & 0xFF));
  b.push_back(static_cast<uint8_t>(r.RssiThreshold & 0xFF));
  // Bit 0 is the direction up and bit 1 is wrap; seeking up with wrap sends 3.
  b.push_back(static_cast<uint8_t>((r.SeekUp ? 1 : 0) | (r.Wrap ? 2 : 0)));
  return b;
}

Bytes GpsPassThrough(std::span<const uint8_t> ubxMessage) {
  Bytes b{zk2op::GpsPassThrough};
  b.insert(b.end(), ubxMessage.begin(), ubxMessage.end());
  return b;
}

Bytes UploadPart(std::span<const uint8_t> imagePart) {
  // The size is checked before any byte is built, so an oversized part throws and yields no frame.
  if (imagePart.size() > kZK2MaxUploadPart)
    throw std::invalid_argument("firmware part of " + std::to_string(imagePart.size()) +
                                " bytes exceeds the 2048-byte limit");
  Bytes b{zk2op::UploadPart};
  b.insert(b.end(), imagePart.begin(), imagePart.end());
  return b;
}

// Each opcode becomes its own one-byte frame, in the order given.
static std::vector<Bytes> Sequence(std::initializer_list<uint8_t> ops) {
  std::vector<Bytes> out;
  for (uint8_t op : ops) out.push_back(Simple(op));
  return out;
}

std::vector<Bytes> AntennaInputSequence() {
  return Sequence({zk2op::Stream19, zk2op::Stream14, zk2op::Stream1C, zk2op::Stream1A});
}

std::vector<Bytes> MpxInputSequence() {
  return Sequence({zk2op::Stream15, zk2op::Stream18, zk2op::Stream1D, zk2op::Stream1B});
}

std::vector<Bytes> FirstBurst() {
  return Sequence({zk2op::Stream15, zk2op::Stream17, zk2op::Stream19, zk2op::Stream1D, zk2op::Stream1B,
                   zk2op::ReadCalibration, zk2op::ReadUserData});
}

}  // namespace zk2cmd

// --- UBX -------------------------------------------------------------------------------

std::vector<Bytes> StartupUbxFrames() {
  constexpr uint8_t CFG = 0x06, MON = 0x0A;
  const uint8_t cfgRst[] = {0xFF, 0xFF, 0x09, 0x00};  // navBbrMask 0xFFFF, resetMode 9, reserved
  const uint8_t msg1[] = {0xF1, 0x00, 5};
  const uint8_t msg2[] = {0xF0, 0x08, 1};
  const uint8_t msg3[] = {0x0A, 0x09, 5};
  // Frames are returned in send order; the ones with an empty payload carry only class and id.
  return {UbxFrame(CFG, 0x04, cfgRst), UbxFrame(MON, 0x04, {}), UbxFrame(CFG, 0x06, {}),
          UbxFrame(CFG, 0x01, msg1),   UbxFrame(CFG, 0x01, msg2), UbxFrame(CFG, 0x01, msg3)};
}


// --- frames and answers --------------------------------------------------------------------------

std::optional<TZK2PacketHeader> DecodePacketHeader(std::span<const uint8_t> frame) {
  // The header fields lie at offsets 4 to 15, so a frame shorter than the overhead is rejected
  // before reading them.
  if (frame.size() < kZK2PacketOverhead) return std::nullopt;
  TZK2PacketHeader h;
  h.Count = readLE<uint32_t>(frame.data() + 4);
  h.Len = readLE<uint16_t>(frame.data() + 8);
  h.Voltage = readLE<uint16_t>(frame.data() + 10);
  h.Type = readLE<uint16_t>(frame.data() + 12);
  h.FailCount = readLE<uint16_t>(frame.data() + 14);
  // Len must account for the whole frame: with Len 100 the frame must be exactly 100 plus
  // kZK2PacketOverhead bytes.
  if (size_t(h.Len) + kZK2PacketOverhead != frame.size()) return std::nullopt;
  return h;
}

std::span<const uint8_t> PacketPayload(std::span<const uint8_t> frame) {
  if (frame.size() < kZK2PacketOverhead) return {};
  // The payload starts after the header and its length is the frame size minus the whole overhead.
  return frame.subspan(kZK2PacketHeaderSize, frame.size() - kZK2PacketOverhead);
}

std::optional<uint32_t> CommandFrameCounter(std::span<const uint8_t> frame) {
  if (frame.size() < kZK2CommandOverhead) return std::nullopt;
  return readLE<uint32_t>(frame.data() + 4);
}

std::optional<uint8_t> CommandFrameOpcode(std::span<const uint8_t> frame) {
  // The opcode is the first byte after the command header, so one byte beyond the overhead is
  // required.
  if (frame.size() < kZK2CommandOverhead + 1) return std::nullopt;
  return frame[kZK2CommandHeaderSize];
}

std::optional<TZK2Answer> DecodeAnswer(std::span<const uint8_t> payload, std::string* why) {
  if (!Need(payload, 16, "answer", why)) return std::nullopt;
  TZK2Answer a;
  a.Counter = readLE<uint32_t>(payload.data());
  a.Opcode = readLE<uint32_t>(payload.data() + 4);
  a.Status = readLE<uint32_t>(payload.data() + 8);
  a.DataLength = readLE<uint32_t>(payload.data() + 12);
  // The subtraction cannot underflow since Need checked 16 bytes; with a 20-byte payload and
  // DataLength 5 the answer is rejected as exceeding the 4 bytes present.
  if (a.DataLength > payload.size() - 16) {
    Fail(why, "answer: data length " + std::to_string(a.DataLength) + " exceeds the " +
                  std::to_string(payload.size() - 16) + " bytes present");
    return std::nullopt;
  }
  a.Data = payload.subspan(16, a.DataLength);
  return a;
}

// Writes the same 16-byte header DecodeAnswer reads, with the data length taken from data.
Bytes EncodeAnswer(uint32_t counter, uint32_t opcode, uint32_t status, std::span<const uint8_t> data) {
  Bytes b(16);
  writeLE<uint32_t>(b.data(), counter);
  writeLE<uint32_t>(b.data() + 4, opcode);
  writeLE<uint32_t>(b.data() + 8, status);
  writeLE<uint32_t>(b.data() + 12, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

std::optional<TZK2RdsPacket> DecodeRdsPacket(std::span<const uint8_t> payload, std::string* why) {
  if (!Need(payload, 16, "RDS packet", why)) return std::nullopt;
  TZK2RdsPacket r;
  // Bit 1 of byte 2 marks the group valid.
  r.Valid = (payload[2] & 0x02) != 0;
  const uint8_t errors = payload[7];
  for (size_t i = 0; i < 4; ++i) {
    // Blocks are big-endian, unlike the rest of the packet.
    r.Group.Blocks[i] = readBE<uint16_t>(payload.data() + 8 + 2 * i);
    // Byte 7 holds two error bits per block, block A in the top bits: 0x1B gives A 0, B 1, C 2, D
    // 3.
    r.Group.BlocksE[i] = static_cast<uint8_t>((errors >> (6 - 2 * i)) & 0x03);
  }
  return r;
}

std::optional<TZK2_RSQ> DecodeRsqPacket(std::span<const uint8_t> payload, std::string* why) {
  if (!Need(payload, TZK2_RSQ::kSize, "RSQ packet", why)) return std::nullopt;
  return TZK2_RSQ::FromBytes(payload);
}

std::optional<TZK2BandScanBlock> DecodeBandScanLegacy(std::span<const uint8_t> payload, std::string* why) {
  if (!Need(payload, 8, "band-scan block", why)) return std::nullopt;
  TZK2BandScanBlock b;
  b.Start10k = readLE<uint16_t>(payload.data());
  b.Step10k = payload[2];
  const size_t count = payload[3];
  // Any non-zero 32-bit word marks the last block.
  b.LastBlock = readLE<uint32_t>(payload.data() + 4) != 0;
  // Checked again once the count is known: 20 levels need 28 bytes.
  if (!Need(payload, 8 + count, "band-scan block levels", why)) return std::nullopt;
  b.Levels.reserve(count);
  for (size_t i = 0; i < count; ++i) b.Levels.push_back(static_cast<int8_t>(payload[8 + i]));
  return b;
}

std::optional<TZK2BandScanBlock> DecodeBandScan(std::span<const uint8_t> payload, std::string* why) {
  if (!Need(payload, 8, "band-scan block", why)) return std::nullopt;
  TZK2BandScanBlock b;
  b.Start10k = readLE<uint16_t>(payload.data());
  b.Step10k = payload[2];
  const size_t count = payload[3];
  const size_t m = payload[4];
  b.LastBlock = (payload[5] & 0x01) != 0;
  // Each frequency has m pairs of AGC index and signed offset: 10 frequencies with 5 measurements
  // need 8 + 100 bytes.
  if (!Need(payload, 8 + count * m * 2, "band-scan block pairs", why)) return std::nullopt;
  // The first measurements of a frequency are taken while the tuner settles;
  // with four or more per frequency the first three are left out.
  const size_t skip = m >= 4 ? 3 : 0;
  b.Levels.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* pairs = payload.data() + 8 + i * m * 2;
    double sum = 0;
    size_t used = 0;
    for (size_t k = skip; k < m; ++k) {
      // A measurement is the AGC index in dB plus the signed offset byte.
      sum += AGCIndexToDB(pairs[2 * k]) + static_cast<int8_t>(pairs[2 * k + 1]);
      ++used;
    }
    // With m 0 nothing is averaged and the level is NaN; with m 5 only the fourth and fifth pairs
    // are averaged.
    b.Levels.push_back(used ? static_cast<float>(sum / double(used)) : std::numeric_limits<float>::quiet_NaN());
  }
  return b;
}

std::optional<TZK2SeekReport> DecodeSeekReport(std::span<const uint8_t> payload, std::string* why) {
  // Four bytes of flags come before the FM RSQ record.
  if (!Need(payload, 4 + TZK2_FMRSQ::kSize, "seek report", why)) return std::nullopt;
  TZK2SeekReport r;
  r.Flags = readLE<uint32_t>(payload.data());
  r.Rsq = TZK2_FMRSQ::FromBytes(payload.data() + 4);
  return r;
}

std::optional<TZK2ReplayPayload> DecodeReplayPayload(std::span<const uint8_t> payload, std::string* why) {
  if (!Need(payload, 8, "replay packet time stamp", why)) return std::nullopt;
  TZK2ReplayPayload r;
  // A little-endian double time stamp precedes the replayed payload, which is the rest of the
  // bytes.
  r.TimeStamp = readLE<double>(payload.data());
  r.Payload = payload.subspan(8);
  return r;
}

}  // namespace zk
