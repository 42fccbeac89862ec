/*
 * Unit tests for the ZK2 link layer. The host command builders are checked byte for byte, and the
 * device records (RSQ, info, calibration, user data) are checked at their wire offsets. The packet
 * decoders for answers, RDS, band scan, seek and replay payloads are checked on good and short
 * input. Frequencies in kHz go on the wire as 10 kHz units, written as little-endian 16-bit
 * values. A bitwise CRC written here cross-checks the record checksums, and the tests share no
 * state.
 */
#include <gtest/gtest.h>

#include "core/text_format.h"

#include <cmath>
#include <cstring>

#include "core/endian.h"
#include "link/zk2_commands.h"

namespace zk {
namespace {

using B = std::vector<uint8_t>;

TEST(ZK2Commands, BuildersAreByteExact) {
  TDeviceUserData ud{};
  ud.Version = 1;
  const B udBytes = ud.ToBytes();
  // The stored user-data command is opcode byte 0x03 followed by the record's own serialised
  // bytes, so the expected value is built from ToBytes rather than written out.
  B store{0x03};
  store.insert(store.end(), udBytes.begin(), udBytes.end());

  struct Case {
    const char* name;
    B got, expected;
  };
  // Kilohertz become 10 kHz units by integer division: 98500 gives 9850, sent low byte first as
  // 0x7A 0x26, and 98509 gives the same bytes. Band-scan limits 8750 and 10800 are already in
  // those units and encode as 0x2E 0x22 and 0x30 0x2A, then step 10. The legacy form ends in a
  // zero byte, the newer one in its three extra arguments.
  const Case cases[] = {
      {"info", zk2cmd::Simple(zk2op::DeviceInfo), {0x00}},
      {"tune 98.5 MHz", zk2cmd::TuneKHz(98500), {0x11, 0x7A, 0x26}},
      {"tune rounds kHz down", zk2cmd::TuneKHz(98509), {0x11, 0x7A, 0x26}},
      {"store user data", zk2cmd::WriteUserData(ud), store},
      {"legacy band scan", zk2cmd::BandScanLegacy(8750, 10800, 10), {0x12, 0x2E, 0x22, 0x30, 0x2A, 0x0A, 0x00}},
      {"band scan", zk2cmd::BandScan(8750, 10800, 10, 3, 5, 7), {0x24, 0x2E, 0x22, 0x30, 0x2A, 0x0A, 3, 5, 7}},
      {"gps pass-through", zk2cmd::GpsPassThrough(B{0xB5, 0x62, 1}), {0x20, 0xB5, 0x62, 1}},
      {"upload part", zk2cmd::UploadPart(B{9, 8, 7}), {0x83, 9, 8, 7}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;

  // An upload part carries at most 2048 data bytes after its opcode byte; one more throws.
  EXPECT_EQ(zk2cmd::UploadPart(B(2048, 1)).size(), 2049u);
  EXPECT_THROW(zk2cmd::UploadPart(B(2049, 1)), std::invalid_argument);
}

TEST(ZK2Commands, BandScanOpcodeFollowsFirmwareVersion) {
  zk2cmd::BandScanRequest r;
  r.StartKHz = 87500;
  r.StopKHz = 108000;
  r.StepKHz = 100;
  r.FreqCount = 4;
  r.MeasCount = 5;
  r.SweepsRemaining = 3;
  r.Wide = true;
  // Kilohertz fields are divided by 10 here too, so 87500 becomes 8750 and step 100 becomes 10.
  // Firmware 1.2.0 gets opcode 0x24 with the frequency and measurement counts. The last byte packs
  // sweep and option flags: 0x02 for three sweeps left with Wide set.
  EXPECT_EQ(zk2cmd::BandScanFor(VersionTextToInt("1.2.0"), r), (B{0x24, 0x2E, 0x22, 0x30, 0x2A, 0x0A, 4, 5, 0x02}));
  r.SweepsRemaining = 1;
  r.Fast = true;
  // With one sweep left and Fast also set, only the flag byte changes, to 0x07.
  EXPECT_EQ(zk2cmd::BandScanFor(VersionTextToInt("1.2.0"), r), (B{0x24, 0x2E, 0x22, 0x30, 0x2A, 0x0A, 4, 5, 0x07}));
  // Firmware 1.0.7 falls back to legacy opcode 0x12, which has no counts or flags and ends in a
  // zero byte.
  EXPECT_EQ(zk2cmd::BandScanFor(VersionTextToInt("1.0.7"), r), (B{0x12, 0x2E, 0x22, 0x30, 0x2A, 0x0A, 0x00}));

  struct V {
    const char* text;
    uint32_t number;
    bool legacy;
  };
  // Version text packs major into the top byte, minor into the next and patch into the low 16
  // bits, so 0.9.9 is 0x00090009. A leading V and trailing text are accepted. Fewer than three
  // parts or empty text give 0, and an overlong major part contributes 0. Per these cases the
  // legacy band scan is chosen below 1.1.0, including for 0.
  const V versions[] = {{"1.0.0", 0x01000000, true}, {"1.1.0", 0x01010000, false}, {"0.9.9", 0x00090009, true},
                        {"2.0.0 beta", 0x02000000, false}, {"V1.2.3", 0x01020003, false},
                        {"1.2", 0, true}, {"", 0, true},
                        {"99999999999.1.2", 0x00010002, true}};
  for (const auto& v : versions) {
    EXPECT_EQ(VersionTextToInt(v.text), v.number) << v.text;
    EXPECT_EQ(zk2cmd::UsesLegacyBandScan(VersionTextToInt(v.text)), v.legacy) << v.text;
  }
}

TEST(ZK2Commands, SeekParameters) {
  zk2cmd::SeekRequest r;
  r.BandStartKHz = 87500;
  r.BandStopKHz = 108000;
  r.ChannelSpaceKHz = 200;
  r.SnrThreshold = -3;
  r.RssiThreshold = 20;
  r.SeekUp = false;
  r.Wrap = true;
  // Limits become 8750 and 10800, and 200 kHz spacing becomes step 20. SNR -3 is sent as the
  // two's-complement byte 0xFD, before RSSI 20. The last byte 0x02 carries a downward, wrapping
  // seek.
  EXPECT_EQ(zk2cmd::Seek(r), (B{0x25, 0x2E, 0x22, 0x30, 0x2A, 20, 0xFD, 20, 0x02}));
  // 50, 100 and 200 kHz map to a tenth of their value, but 25 kHz maps to 10 rather than 2.
  for (auto [space, step] : {std::pair{50u, 5}, {100u, 10}, {200u, 20}, {25u, 10}})
    EXPECT_EQ(zk2cmd::SeekStep(space), step) << space;
}

TEST(ZK2Commands, Sequences) {
  // Collects each command's opcode and fails if any command is longer than one byte.
  auto ops = [](const std::vector<Bytes>& seq) {
    B out;
    for (const auto& c : seq) {
      EXPECT_EQ(c.size(), 1u);
      out.push_back(c[0]);
    }
    return out;
  };
  EXPECT_EQ(ops(zk2cmd::AntennaInputSequence()), (B{0x19, 0x14, 0x1C, 0x1A}));
  EXPECT_EQ(ops(zk2cmd::MpxInputSequence()), (B{0x15, 0x18, 0x1D, 0x1B}));
  EXPECT_EQ(ops(zk2cmd::FirstBurst()), (B{0x15, 0x17, 0x19, 0x1D, 0x1B, 0x01, 0x02}));
}

// Each UBX frame is two sync bytes, class, id, a little-endian payload length, the payload, and
// two Fletcher checksum bytes over class through payload.
TEST(ZK2Commands, StartupUbxFramesWithFletcherChecksums) {
  // Checksums worked out by hand from the UBX definition.
  const std::vector<B> expected = {
      {0xB5, 0x62, 0x06, 0x04, 0x04, 0x00, 0xFF, 0xFF, 0x09, 0x00, 0x15, 0x6F},  // CFG-RST cold start
      {0xB5, 0x62, 0x0A, 0x04, 0x00, 0x00, 0x0E, 0x34},                          // MON-VER poll
      {0xB5, 0x62, 0x06, 0x06, 0x00, 0x00, 0x0C, 0x2A},                          // CFG-DAT poll
      {0xB5, 0x62, 0x06, 0x01, 0x03, 0x00, 0xF1, 0x00, 0x05, 0x00, 0x17},        // CFG-MSG F1-00 rate 5
      {0xB5, 0x62, 0x06, 0x01, 0x03, 0x00, 0xF0, 0x08, 0x01, 0x03, 0x20},        // CFG-MSG F0-08 rate 1
      {0xB5, 0x62, 0x06, 0x01, 0x03, 0x00, 0x0A, 0x09, 0x05, 0x22, 0x74},        // CFG-MSG 0A-09 rate 5
  };
  EXPECT_EQ(StartupUbxFrames(), expected);
}

TEST(ZK2Records, RsqAndInfoFieldsAtTheirWireOffsets) {
  B wire(TZK2_RSQ::kSize);
  // Filling each byte with its offset plus one shows where each field is read. FREQ 0x0405 comes
  // from offsets 3 and 4, RSSI 7 from offset 6, and LOWCUT 39 from offset 38.
  for (size_t i = 0; i < wire.size(); ++i) wire[i] = static_cast<uint8_t>(i + 1);
  const auto rsq = TZK2_RSQ::FromBytes(wire);
  ASSERT_TRUE(rsq);
  EXPECT_EQ(+rsq->RSQ.FREQ, 0x0405);  // big-endian at offset 3
  EXPECT_EQ(+rsq->RSQ.RSSI, 7);
  EXPECT_EQ(+rsq->RSQ.RDSPI, 0x1716);  // little-endian at offset 21
  EXPECT_EQ(+rsq->AGC.FMAGC1, 27);
  EXPECT_EQ(+rsq->ACF.LOWCUT, 39);
  EXPECT_EQ(rsq->ToBytes(), wire);
  // The record round-trips unchanged, while a 39-byte buffer is refused.
  EXPECT_FALSE(TZK2_RSQ::FromBytes(B(39)));

  // Mode sits at 0, serial text at 1, UID_LO at 16, firmware text at 56, Seq_Mask2 at 134 and
  // Tun_dummy12 at 147, with numbers little-endian. The zero bytes after a text are not part of
  // it.
  B info(TZK2_ANS_INFO::kSize, 0);
  info[0] = 'A';
  std::memcpy(&info[1], "SN123", 5);
  writeLE<uint32_t>(&info[16], 0xAABBCCDD);
  std::memcpy(&info[56], "1.2.0", 5);
  writeLE<uint16_t>(&info[134], 0x1234);
  info[147] = 0x99;
  const auto ai = TZK2_ANS_INFO::FromBytes(info);
  ASSERT_TRUE(ai);
  EXPECT_EQ(+ai->Mode, int('A'));
  EXPECT_EQ(ai->SerialText(), "SN123");
  EXPECT_EQ(+ai->UID_LO, 0xAABBCCDDu);
  EXPECT_EQ(ai->AppFirmware1Text(), "1.2.0");
  EXPECT_EQ(+ai->Seq_Mask2, 0x1234);
  EXPECT_EQ(+ai->Tun_dummy12, 0x99);
  EXPECT_EQ(ai->ToBytes(), info);
}

// Bitwise CRC-16/GENIBUS, written independently of the table-driven routine.
uint16_t ReferenceCrc(const B& data) {
  // Each byte is fed into the high half, then shifted out one bit at a time, most significant
  // first, with polynomial 0x1021.
  uint16_t crc = 0xFFFF;
  for (uint8_t byte : data) {
    crc ^= static_cast<uint16_t>(byte << 8);
    for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  // The register is complemented at the end, so empty input gives 0x0000.
  return static_cast<uint16_t>(~crc);
}

TEST(ZK2Records, CalibrationValidity) {
  TDeviceCalibration cal{};
  cal.Version = 2;
  cal.Cal.ANT_Gain = 1.3793f;
  cal.Cal.ANT_FirCompensateLen = 1;
  cal.Cal.ANT_FirCompensate[0] = 1.0f;
  cal.Cal.MPX_FirCompensate[255] = -0.5f;
  cal.CRC = cal.ComputeCRC();
  const B wire = cal.ToBytes();
  // The record is an 8-byte header, with version at offset 0 and CRC at offset 4, then the body
  // from offset 8. ANT_FirCompensate starts 136 bytes into the body.
  ASSERT_EQ(wire.size(), 2192u);
  EXPECT_EQ(readLE<float>(&wire[8 + 136]), 1.0f);
  EXPECT_EQ(+cal.CRC, ReferenceCrc(B(wire.begin() + 8, wire.end())));
  EXPECT_EQ(readLE<uint16_t>(&wire[4]), +cal.CRC);

  EXPECT_TRUE(TDeviceCalibration::FromBytes(wire)->IsValid());
  struct Case {
    const char* name;
    size_t offset;
    uint8_t value;
    bool valid;
  };
  // Versions 3 and 255 in byte 0 are refused, and a changed body byte breaks the CRC. Header byte
  // 6 lies outside both checks.
  const Case cases[] = {{"version 255", 0, 0xFF, false},
                        {"a calibration byte changed", 8 + 2000, 0x01, false},
                        {"the unused bytes do not count", 6, 0x77, true},
                        {"version 3", 0, 3, false}};
  for (const auto& c : cases) {
    B w = wire;
    w[c.offset] = c.value;
    EXPECT_EQ(TDeviceCalibration::FromBytes(w)->IsValid(), c.valid) << c.name;
  }
  TDeviceCalibration builtIn = cal;
  // Version -1 written through ToBytes passes, unlike byte 0 alone set to 0xFF.
  builtIn.Version = -1;
  EXPECT_TRUE(TDeviceCalibration::FromBytes(builtIn.ToBytes())->IsValid());
  // One byte short of 2192 gives no record at all, not an invalid one.
  EXPECT_FALSE(TDeviceCalibration::FromBytes(B(2191)));

  TDeviceUserData ud{};
  ud.Version = 1;
  ud.UD.DeviceName[0] = u'Z';
  ud.CRC = ud.ComputeCRC();
  const B udw = ud.ToBytes();
  EXPECT_EQ(+ud.CRC, ReferenceCrc(B(udw.begin() + 8, udw.end())));
  EXPECT_TRUE(TDeviceUserData::FromBytes(udw)->IsValid());
  EXPECT_EQ(+TDeviceUserData::FromBytes(udw)->UD.DeviceName[0], int(u'Z'));
}

TEST(ZK2Records, AGCIndexToDB) {
  // The cases sit at segment edges. Indices up to 8 map to themselves, and pairs like 14 and 15
  // share a value. 121 gives 40 dB, below 120's 43, so the mapping is not monotonic.
  const std::pair<int, float> cases[] = {{0, 0},   {8, 8},   {9, 8},   {14, 13}, {15, 13}, {22, 17},
                                         {29, 19}, {36, 23}, {61, 31}, {96, 38}, {120, 43}, {121, 40},
                                         {255, 85}};
  for (auto [index, db] : cases) EXPECT_EQ(AGCIndexToDB(static_cast<uint8_t>(index)), db) << index;
}

TEST(ZK2Packets, AnswerLayout) {
  const B data = {1, 2, 3};
  const B payload = EncodeAnswer(7, 0x24, kZK2StatusBusyScanning, data);
  const auto a = DecodeAnswer(payload);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Counter, 7u);
  EXPECT_EQ(a->Opcode, 0x24u);
  EXPECT_EQ(a->Status, 201u);
  EXPECT_EQ(B(a->Data.begin(), a->Data.end()), data);
}

TEST(ZK2Packets, RdsPacket) {
  B p(16, 0);
  // Byte 2 of 0x02 marks the group valid. Byte 7 holds a 2-bit error count per block, with A in
  // the top bits, and big-endian blocks follow from offset 8.
  p[2] = 0x02;
  p[7] = 0b00'01'10'11;  // A 0, B 1, C 2, D 3
  const B blocks = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
  std::copy(blocks.begin(), blocks.end(), p.begin() + 8);
  const auto r = DecodeRdsPacket(p);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->Valid);
  EXPECT_EQ(+r->Group.Blocks[0], 0x1234);
  EXPECT_EQ(+r->Group.Blocks[3], 0xDEF0);
  EXPECT_EQ(+r->Group.BlocksE[0], 0);
  EXPECT_EQ(+r->Group.BlocksE[1], 1);
  EXPECT_EQ(+r->Group.BlocksE[2], 2);
  EXPECT_EQ(+r->Group.BlocksE[3], 3);
  p[2] = 0;
  EXPECT_FALSE(DecodeRdsPacket(p)->Valid);
}

TEST(ZK2Packets, BandScanBlocksAverageTheSettledMeasurements) {
  // Type 9: start 8750, step 10, 2 frequencies, M pairs (AGC index, level).
  auto block9 = [](uint8_t m, const B& pairs) {
    // The header holds start 8750, step 10, two frequencies, M, and 0x01 in byte 5 marking the
    // last block. M (AGC index, level) pairs per frequency follow from offset 8.
    B p = {0x2E, 0x22, 10, 2, m, 0x01, 0, 0};
    p.insert(p.end(), pairs.begin(), pairs.end());
    return p;
  };
  // M = 3: all three pairs. AGC 9 -> 8 dB, 22 -> 17 dB.
  auto b = DecodeBandScan(block9(3, {9, 10, 9, 20, 9, 30, 22, 0, 22, 3, 22, 0xFA}));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->Start10k, 8750);
  EXPECT_TRUE(b->LastBlock);
  ASSERT_EQ(b->Levels.size(), 2u);
  // AGC 9 gives 8 dB, plus the mean level (10+20+30)/3 = 20.
  EXPECT_FLOAT_EQ(b->Levels[0], 8 + 20);
  // Levels are signed, so 0xFA is -6 and the mean of 0, 3 and -6 is -1, giving 16.
  EXPECT_FLOAT_EQ(b->Levels[1], 17 + (0 + 3 - 6) / 3.0f);
  // M = 5: only the last two pairs.
  b = DecodeBandScan(block9(5, {0, 99, 0, 99, 0, 99, 8, 10, 8, 20, 0, 99, 0, 99, 0, 99, 0, 1, 0, 3}));
  ASSERT_TRUE(b);
  // 8 dB plus (10+20)/2 gives 23, and 0 plus (1+3)/2 gives 2.
  EXPECT_FLOAT_EQ(b->Levels[0], 8 + 15);
  EXPECT_FLOAT_EQ(b->Levels[1], 2);
  // M = 0: no measurement, missing values.
  b = DecodeBandScan(block9(0, {}));
  ASSERT_TRUE(b);
  EXPECT_TRUE(std::isnan(b->Levels[0]));

  // Type 6: signed level bytes.
  const auto legacy = DecodeBandScanLegacy(B{0x2E, 0x22, 10, 3, 0, 0, 0, 0, 5, 0xFB, 0});
  ASSERT_TRUE(legacy);
  EXPECT_FALSE(legacy->LastBlock);
  // Type 6 has one signed level byte per frequency, so 0xFB reads as -5; byte 5 of 0 means more
  // blocks follow.
  EXPECT_EQ(legacy->Levels, (std::vector<float>{5, -5, 0}));
}

TEST(ZK2Packets, ShortPayloadsAreRejectedWithAReason) {
  B longAnswer = EncodeAnswer(1, 0, 0, B(4));
  // The answer's data length is a 32-bit value at offset 12, so its header spans at least 16
  // bytes.
  writeLE<uint32_t>(&longAnswer[12], 5);  // claims one byte more than present
  struct Case {
    const char* name;
    std::function<bool(std::string*)> decode;
  };
  // Type 6 count 4 needs four level bytes where three follow. Type 9 with 2 frequencies and M = 3
  // needs 12 bytes where 11 follow.
  const Case cases[] = {
      {"answer header", [](std::string* w) { return DecodeAnswer(B(15), w).has_value(); }},
      {"answer data length", [&](std::string* w) { return DecodeAnswer(longAnswer, w).has_value(); }},
      {"RDS", [](std::string* w) { return DecodeRdsPacket(B(15), w).has_value(); }},
      {"RSQ", [](std::string* w) { return DecodeRsqPacket(B(39), w).has_value(); }},
      {"type 6 header", [](std::string* w) { return DecodeBandScanLegacy(B(7), w).has_value(); }},
      {"type 6 count", [](std::string* w) { return DecodeBandScanLegacy(B{0, 0, 1, 4, 0, 0, 0, 0, 1, 2, 3}, w).has_value(); }},
      {"type 9 count x M", [](std::string* w) { return DecodeBandScan(B{0, 0, 1, 2, 3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, w).has_value(); }},
      {"seek report", [](std::string* w) { return DecodeSeekReport(B(26), w).has_value(); }},
      {"replay time stamp", [](std::string* w) { return DecodeReplayPayload(B(7), w).has_value(); }},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(c.decode(&why)) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
  }
  EXPECT_TRUE(DecodeAnswer(EncodeAnswer(1, 0, 0, B(4))));
  EXPECT_TRUE(DecodeSeekReport(B(27)));
  // A replay payload is an 8-byte time stamp then data, so 11 bytes leave 3.
  const auto replay = DecodeReplayPayload(B(8 + 3));
  ASSERT_TRUE(replay);
  EXPECT_EQ(replay->Payload.size(), 3u);
}

TEST(ZK2Packets, SeekReportAndHeader) {
  B p(27, 0);
  // Flags are little-endian at offset 0, and the two constants combine to 36. The RSQ record
  // follows from offset 4, with its valid bit at record offset 2 and big-endian FREQ at 3.
  writeLE<uint32_t>(p.data(), kSeekFound | kSeekBandLimit);
  p[4 + 2] = TZK2_FMRSQ::kValidBit;
  writeBE<uint16_t>(&p[4 + 3], 9850);
  const auto r = DecodeSeekReport(p);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Flags, 36u);
  EXPECT_TRUE(r->Rsq.Valid());
  EXPECT_EQ(+r->Rsq.FREQ, 9850);
}

}  // namespace
}  // namespace zk
