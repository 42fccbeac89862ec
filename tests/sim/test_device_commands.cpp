// The simulated receiver's answers, modes and records, as the host's
// start-up hand-shake, the firmware update and the device tab use them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/text_format.h"
#include "link/zk2_commands.h"
#include "link/zk2_records.h"
#include "sim/gps_drive.h"
#include "test_device_host.h"

namespace zk {
namespace {

using test::DeviceHost;
using test::RxPacket;

// Finds needle as one contiguous run of bytes anywhere in hay, using std::search.
bool Contains(const std::vector<uint8_t>& hay, const std::vector<uint8_t>& needle) {
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// Joins the payloads of all GPS packets in arrival order, so a UBX frame or NMEA sentence split
// over several packets can still be searched as one run.
std::vector<uint8_t> GpsBytes(const DeviceHost& host) {
  std::vector<uint8_t> all;
  for (const RxPacket& p : host.OfType(zk2pt::GPS)) all.insert(all.end(), p.payload.begin(), p.payload.end());
  return all;
}

// The shell's start-up: 0x00; (marker 8) the first burst; (marker 4) 0x1E
// and the six GPS receiver messages; (markers 1 and 3) tune and the input
// sequence. Markers stay on the host. Each command is sent when the one
// before is answered, as the command queue does, and must be answered
// within 100 ms of virtual time.
TEST(DeviceCommands, StartupHandshakeIsAnsweredPromptly) {
  // The script is built in the order the shell sends it: device info, the first burst closed by
  // BurstEnd, the UBX start-up frames wrapped for pass-through, a tune to 9850 and the antenna
  // input sequence.
  DeviceHost host;
  std::vector<Bytes> script{zk2cmd::Simple(zk2op::DeviceInfo)};
  for (const Bytes& c : zk2cmd::FirstBurst()) script.push_back(c);
  script.push_back(zk2cmd::Simple(zk2op::BurstEnd));
  for (const Bytes& u : StartupUbxFrames()) script.push_back(zk2cmd::GpsPassThrough(u));
  script.push_back(zk2cmd::Tune(9850));
  for (const Bytes& c : zk2cmd::AntennaInputSequence()) script.push_back(c);

  std::vector<uint8_t> info, calibration, userData;
  for (const Bytes& cmd : script) {
    // The send time is the virtual clock before any wait, so the answer delay below is measured
    // from the write.
    const int64_t sent = host.clock.nowMs();
    const uint32_t counter = host.Send(cmd);
    int64_t waited = 0;
    // Pumps at waited = 0, 10, … 100 and advances 10 ms after each miss, so an answer read at the
    // last pump is still timed at exactly 100 ms; a later answer leaves the loop with none and
    // fails the ASSERT.
    while (!host.AnswerFor(counter) && waited <= 100) {
      host.Pump();
      if (host.AnswerFor(counter)) break;
      host.clock.advanceMs(10);
      waited += 10;
    }
    const auto a = host.AnswerFor(counter);
    ASSERT_TRUE(a.has_value()) << "opcode " << int(cmd[0]);
    // AnswerTimeMs is the virtual time of the read that brought the answer, not the device's send
    // time, so this bound includes the 10 ms read granularity.
    EXPECT_LE(host.AnswerTimeMs(counter) - sent, 100) << "opcode " << int(cmd[0]);
    EXPECT_EQ(a->Opcode, cmd[0]);
    EXPECT_EQ(a->Status, kZK2StatusOk) << "opcode " << int(cmd[0]);
    const std::vector<uint8_t> data(a->Data.begin(), a->Data.end());
    // Only the data of the three read commands is kept for decoding after the loop; the other
    // answers are checked just for opcode and status.
    if (cmd[0] == zk2op::DeviceInfo) info = data;
    if (cmd[0] == zk2op::ReadCalibration) calibration = data;
    if (cmd[0] == zk2op::ReadUserData) userData = data;
    // Advance also pumps, so GPS replies to the pass-through frames keep arriving during these
    // gaps and end up in packets for the checks below.
    host.Advance(100);  // the queue's gap
  }

  const auto i = TZK2_ANS_INFO::FromBytes(info);
  ASSERT_TRUE(i.has_value());
  EXPECT_EQ(+i->Mode, 'A');
  EXPECT_EQ(i->SerialText(), "ZK2SIM01");
  EXPECT_EQ(i->AppFirmware1Text(), "1.2.0");
  // The version text is turned into an integer first; firmware "1.2.0" must select the current
  // band scan, not the legacy one.
  EXPECT_FALSE(zk2cmd::UsesLegacyBandScan(VersionTextToInt(i->AppFirmware1Text())));

  const auto c = TDeviceCalibration::FromBytes(calibration);
  ASSERT_TRUE(c.has_value());
  EXPECT_TRUE(c->IsValid());
  EXPECT_EQ(+c->Version, 2);
  // The expected antenna gain works out to 650000 / (2·π·75000) ≈ 471238.9 into 650000 ≈ 1.3794,
  // checked to 1e-4.
  EXPECT_NEAR(+c->Cal.ANT_Gain, 650000.0 / (2 * M_PI * 75000.0), 1e-4);
  EXPECT_NEAR(+c->Cal.MPX_Gain, 2.0, 1e-6);
  EXPECT_NEAR(+c->Cal.ANT_GainValue, 2.0, 1e-6);
  EXPECT_NEAR(+c->Cal.MPX_GainValue, 2.0, 1e-6);
  EXPECT_EQ(+c->Cal.ANT_FirCompensateLen, 1);
  EXPECT_EQ(+c->Cal.MPX_FirCompensateLen, 1);
  EXPECT_EQ(+c->Cal.ANT_FirCompensate[0], 1.0f);
  EXPECT_EQ(+c->Cal.MPX_FirCompensate[0], 1.0f);

  const auto u = TDeviceUserData::FromBytes(userData);
  ASSERT_TRUE(u.has_value());
  EXPECT_TRUE(u->IsValid());

  // The GPS receiver answered the MON-VER and CFG-DAT polls and acknowledged
  // the three CFG-MSG settings (not the reset).
  const std::vector<uint8_t> gps = GpsBytes(host);
  // Each pattern starts with the two UBX sync bytes followed by class and id; only presence is
  // checked, not position.
  EXPECT_TRUE(Contains(gps, {0xB5, 0x62, 0x0A, 0x04}));
  // The last two bytes are the little-endian UBX payload length, 52, so this also checks the size
  // of the CFG-DAT answer.
  EXPECT_TRUE(Contains(gps, {0xB5, 0x62, 0x06, 0x06, 52, 0}));
  // An ACK frame with a two-byte payload naming class 0x06 id 0x01, the message the settings were
  // sent as.
  const std::vector<uint8_t> ack{0xB5, 0x62, 0x05, 0x01, 2, 0, 0x06, 0x01};
  size_t acks = 0;
  // After each match the iterator steps one byte on and searches again, so every occurrence is
  // counted; the pattern starts with the sync bytes and so cannot overlap itself.
  for (auto it = gps.begin(); (it = std::search(it, gps.end(), ack.begin(), ack.end())) != gps.end(); ++it) ++acks;
  EXPECT_EQ(acks, 3u);
  // The stream then runs: samples of the antenna input.
  host.packets.clear();
  host.Advance(200);
  // Over 200 ms of virtual time the antenna input selected by the last commands must produce at
  // least 19 IQ packets.
  EXPECT_GE(host.OfType(zk2pt::IQ).size(), 19u);
}

TEST(DeviceCommands, AnswerStatusesFollowTheDeviceState) {
  struct Case {
    const char* what;
    Bytes before;  // sent first (may be empty)
    Bytes cmd;
    uint32_t status;
  };
  // All cases share one host and run in order, so the second case's stop relies on the scan the
  // first case started; a before-command only has to be answered, its status is not checked.
  const Case cases[] = {
      {"info while a scan runs", zk2cmd::BandScan(8750, 10800, 10, 16, 1, 1), zk2cmd::Simple(zk2op::DeviceInfo),
       kZK2StatusBusyScanning},
      {"info after the scan stopped", zk2cmd::Simple(zk2op::BandScanStop), zk2cmd::Simple(zk2op::DeviceInfo), 0},
      {"unknown opcode", {}, {0x55}, sim::kStatusUnknownOpcode},
      {"tune below the band", {}, zk2cmd::Tune(5000), sim::kStatusBadParameter},
      {"tune without frequency", {}, {zk2op::Tune}, sim::kStatusBadParameter},
      {"scan with step 0", {}, zk2cmd::BandScan(8750, 10800, 0, 16, 1, 1), sim::kStatusBadParameter},
      {"upload in the application", {}, zk2cmd::Simple(zk2op::UploadBegin), sim::kStatusRefused},
      {"start the running application", {}, zk2cmd::Simple(zk2op::StartApplication), 0},
  };
  DeviceHost host;
  for (const Case& c : cases) {
    if (!c.before.empty()) {
      // Call returns an empty optional when no answer arrives within its wait, which fails this
      // case.
      ASSERT_TRUE(host.Call(c.before)) << c.what;
    }
    const auto r = host.Call(c.cmd);
    ASSERT_TRUE(r.has_value()) << c.what;
    EXPECT_EQ(r->opcode, c.cmd[0]) << c.what;
    EXPECT_EQ(r->status, c.status) << c.what;
  }
}

TEST(DeviceCommands, ModeSwitchesRestartTheFirmwareAndAnnounceIt) {
  DeviceHost host;
  for (const Bytes& c : zk2cmd::AntennaInputSequence()) ASSERT_TRUE(host.Call(c));
  // EnterBootLoader is answered before the restart, so IQ samples can still come for a short time
  // afterwards.
  ASSERT_TRUE(host.Call(zk2cmd::Simple(zk2op::EnterBootLoader)));
  host.packets.clear();
  host.Advance(200);
  // The restart is announced by exactly one InfoRequest packet within the 200 ms.
  EXPECT_EQ(host.OfType(zk2pt::InfoRequest).size(), 1u);
  EXPECT_LE(host.OfType(zk2pt::IQ).size(), 5u);  // at most until the restart
  host.packets.clear();
  host.Advance(200);
  // The second window shows that the boot loader streams neither IQ nor RSQ.
  EXPECT_TRUE(host.OfType(zk2pt::IQ).empty());
  EXPECT_TRUE(host.OfType(zk2pt::RSQ).empty());
  auto info = host.Call(zk2cmd::Simple(zk2op::DeviceInfo));
  ASSERT_TRUE(info);
  // The first data byte of the info answer is the mode: 'B' in the boot loader, 'A' in the
  // application.
  EXPECT_EQ(info->data.at(0), 'B');

  auto start = host.Call(zk2cmd::Simple(zk2op::StartApplication));
  ASSERT_TRUE(start);
  EXPECT_EQ(start->status, 0u);
  host.packets.clear();
  host.Advance(200);
  // Starting the application is announced the same way, and RSQ packets start coming again.
  EXPECT_EQ(host.OfType(zk2pt::InfoRequest).size(), 1u);
  EXPECT_FALSE(host.OfType(zk2pt::RSQ).empty());
  info = host.Call(zk2cmd::Simple(zk2op::DeviceInfo));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->data.at(0), 'A');
}

// A receiver without application firmware stays in its boot loader until
// an image is uploaded the way the firmware update sends it.
TEST(DeviceCommands, FirmwareUploadGivesTheBootLoaderAnApplication) {
  sim::DeviceModelConfig cfg;
  // Without an application the device starts in its boot loader, as the 'B' below shows.
  cfg.hasApplication = false;
  DeviceHost host(cfg);
  auto info = host.Call(zk2cmd::Simple(zk2op::DeviceInfo));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->data.at(0), 'B');
  const auto i = TZK2_ANS_INFO::FromBytes(info->data);
  ASSERT_TRUE(i);
  // With no application, the application version text is empty.
  EXPECT_EQ(i->AppFirmware1Text(), "");

  auto r = host.Call(zk2cmd::Simple(zk2op::StartApplication));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, kZK2StatusNoApplication);
  // A part sent before UploadBegin is refused, so it can't become part of an image.
  r = host.Call(zk2cmd::UploadPart(std::vector<uint8_t>(10, 1)));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, sim::kStatusRefused) << "a part before the upload began";

  // 2058 bytes split into a 2048-byte part and a 10-byte part; the byte pattern n·31+7 (mod 256)
  // makes a reordered or dropped part show up in the comparison.
  std::vector<uint8_t> image(2048 + 10);
  for (size_t n = 0; n < image.size(); ++n) image[n] = static_cast<uint8_t>(n * 31 + 7);
  r = host.Call(zk2cmd::Simple(zk2op::UploadBegin));
  ASSERT_TRUE(r);
  // The opcodes of the answers are checked as literal numbers here rather than through zk2op.
  EXPECT_EQ(r->opcode, 129u);
  EXPECT_EQ(r->status, 0u);
  for (const auto& part : {std::vector<uint8_t>(image.begin(), image.begin() + 2048),
                           std::vector<uint8_t>(image.begin() + 2048, image.end())}) {
    r = host.Call(zk2cmd::UploadPart(part));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->opcode, 131u);
    EXPECT_EQ(r->status, 0u);
  }
  // The device keeps the parts concatenated in the order they were sent.
  EXPECT_EQ(host.device().UploadedImage(), image);

  r = host.Call(zk2cmd::Simple(zk2op::StartApplication));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 0u);
  host.packets.clear();
  // 100 ms is enough for the restart announcement and the switch to mode 'A'.
  host.Advance(100);
  EXPECT_EQ(host.OfType(zk2pt::InfoRequest).size(), 1u);
  EXPECT_EQ(host.device().Mode(), 'A');

  // An upload without parts ends with 0x84.
  ASSERT_TRUE(host.Call(zk2cmd::Simple(zk2op::EnterBootLoader)));
  // The wait lets the boot loader restart finish before the upload begins.
  host.Advance(100);
  ASSERT_EQ(host.Call(zk2cmd::Simple(zk2op::UploadBegin))->status, 0u);
  r = host.Call(zk2cmd::Simple(zk2op::UploadEnd));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 0u);
  // UploadEnd clears the active upload even when no part was sent.
  EXPECT_FALSE(host.device().UploadActive());
}

// After an upload the application version is the text the programmed bytes
// start with (at most 31 bytes); a fault makes one answer carry another status.
TEST(DeviceCommands, UploadedTextIsTheNewVersionAndAnAnswerCanBeFailed) {
  sim::DeviceModelConfig cfg;
  cfg.startMode = 'B';
  DeviceHost host(cfg);
  // The injected fault applies to one answer only and only to that opcode.
  host.device().FailNextAnswer(zk2op::UploadBegin, sim::kStatusBadParameter);
  EXPECT_EQ(host.Call(zk2cmd::Simple(zk2op::UploadBegin))->status, sim::kStatusBadParameter);
  // The second identical call gets its normal status, showing the fault was used up.
  EXPECT_EQ(host.Call(zk2cmd::Simple(zk2op::UploadBegin))->status, 0u);  // only the next answer
  const std::string version = "4.5.6 field";
  std::vector<uint8_t> part(version.begin(), version.end());
  // A NUL ends the version text; the padding with 'A' bytes up to 300 bytes lies after it and must
  // not show in the version.
  part.push_back(0);
  part.resize(300, 0x41);
  ASSERT_EQ(host.Call(zk2cmd::UploadPart(part))->status, 0u);
  // The version is read back straight after the part, without UploadEnd.
  auto i = TZK2_ANS_INFO::FromBytes(host.Call(zk2cmd::Simple(zk2op::DeviceInfo))->data);
  ASSERT_TRUE(i);
  EXPECT_EQ(i->AppFirmware1Text(), version);

  // Without a NUL the text stops after 31 bytes.
  ASSERT_EQ(host.Call(zk2cmd::Simple(zk2op::UploadBegin))->status, 0u);
  // Forty '7' bytes with no NUL are cut to the 31-byte limit.
  ASSERT_EQ(host.Call(zk2cmd::UploadPart(std::vector<uint8_t>(40, '7')))->status, 0u);
  i = TZK2_ANS_INFO::FromBytes(host.Call(zk2cmd::Simple(zk2op::DeviceInfo))->data);
  ASSERT_TRUE(i);
  EXPECT_EQ(i->AppFirmware1Text(), std::string(31, '7'));
}

TEST(DeviceCommands, UserDataIsStoredOnlyWhenItsChecksumHolds) {
  DeviceHost host;
  // Value-initialising with {} zeroes every field, so DeviceName ends in zeros after the copied
  // name and the CRC covers known bytes.
  TDeviceUserData ud{};
  ud.Version = 1;
  ud.UD.LastChange = 46001.5;
  const std::u16string name = u"Van 7";
  std::copy(name.begin(), name.end(), ud.UD.DeviceName);
  // The CRC is computed after all fields are set; changing any field afterwards would make the
  // record invalid.
  ud.CRC = ud.ComputeCRC();

  TDeviceUserData bad = ud;
  // Flipping the lowest bit of the stored CRC is enough to make the device reject the record.
  bad.CRC ^= 1;
  auto r = host.Call(zk2cmd::WriteUserData(bad));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, sim::kStatusBadParameter);

  r = host.Call(zk2cmd::WriteUserData(ud));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 0u);
  r = host.Call(zk2cmd::Simple(zk2op::ReadUserData));
  ASSERT_TRUE(r);
  // The stored record comes back byte for byte as the host serialises it.
  EXPECT_EQ(r->data, ud.ToBytes());
}

TEST(DeviceCommands, GpsOutputFollowsTheDrive) {
  DeviceHost host;
  // Three seconds of virtual time with the default GPS output.
  host.Advance(3000);
  const std::vector<uint8_t> gps = GpsBytes(host);
  const std::string text(gps.begin(), gps.end());
  size_t rmc = 0;
  for (size_t p = 0; (p = text.find("$GPRMC,", p)) != std::string::npos; ++p) ++rmc;
  // Three RMC sentences in 3000 ms, one per second of drive time.
  EXPECT_EQ(rmc, 3u);
  for (const char* s : {"$GPGGA,", "$GPGSA,", "$GPGSV,"}) EXPECT_NE(text.find(s), std::string::npos) << s;
  EXPECT_EQ(text.find("$GPZDA,"), std::string::npos) << "ZDA is off until configured";

  // Every sentence carries a valid checksum.
  size_t start = 0, sentences = 0;
  // Each pass XORs every character strictly between '$' and '*' and compares the result with the
  // two uppercase hex digits after '*'; continuing from the '*' moves the next search past this
  // sentence.
  while ((start = text.find('$', start)) != std::string::npos) {
    const size_t star = text.find('*', start);
    // A '$' without a following '*' fails at once instead of reading past the text.
    ASSERT_NE(star, std::string::npos);
    uint8_t sum = 0;
    for (size_t k = start + 1; k < star; ++k) sum ^= static_cast<uint8_t>(text[k]);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", sum);
    EXPECT_EQ(text.substr(star + 1, 2), hex);
    start = star;
    ++sentences;
  }
  // At least ten sentences over the three seconds, across all sentence types.
  EXPECT_GT(sentences, 9u);

  // ZDA once configured (CFG-MSG class 0xF0 id 0x08 rate 1).
  const uint8_t zda[3] = {0xF0, 0x08, 1};
  // The UBX frame is sent through the receiver's pass-through command, as the shell does at
  // start-up.
  ASSERT_TRUE(host.Call(zk2cmd::GpsPassThrough(UbxFrame(0x06, 0x01, zda))));
  // Clearing first means only sentences after the configuration are searched.
  host.packets.clear();
  host.Advance(1000);
  const std::vector<uint8_t> after = GpsBytes(host);
  EXPECT_NE(std::string(after.begin(), after.end()).find("$GPZDA,"), std::string::npos);
}

TEST(DeviceGps, DrivePathMovesAtTheGivenSpeedAndLoops) {
  sim::GpsDrive d;
  // FixAt takes milliseconds since the start of the drive; b is 10 s in.
  const sim::GpsFix a = d.FixAt(0), b = d.FixAt(10000);
  // At 13.9 m/s, 10 s covers 139 m; the 2 m tolerance allows for a bend in the path.
  EXPECT_NEAR(sim::GeoDistanceM({a.latDeg, a.lonDeg}, {b.latDeg, b.lonDeg}), 139.0, 2.0);
  EXPECT_NEAR(b.speedMps, 13.9, 1e-9);
  // The lap time in milliseconds is the path length divided by the speed; a fix one lap later must
  // be back within 1 m of the start.
  const int64_t lap = static_cast<int64_t>(d.PathLengthM() / 13.9 * 1000.0);
  const sim::GpsFix c = d.FixAt(lap);
  EXPECT_NEAR(sim::GeoDistanceM({a.latDeg, a.lonDeg}, {c.latDeg, c.lonDeg}), 0.0, 1.0);
  // 2027-01-01 00:00:10 UTC in the RMC time and date fields.
  const std::string rmc = sim::NmeaRmc(b);
  // rfind with position 0 only matches at the start, so this checks that the sentence begins with
  // the time 10 s after the start and an 'A' status.
  EXPECT_EQ(rmc.rfind("$GPRMC,000010.00,A,", 0), 0u) << rmc;
  // The date field, in the ddmmyy form RMC uses.
  EXPECT_NE(rmc.find(",010127,"), std::string::npos) << rmc;
}

TEST(DeviceGps, ReceiverAnswersOnlyWholeFramesWithAMatchingChecksum) {
  const uint8_t zda[3] = {0xF0, 0x08, 1};
  const std::vector<uint8_t> good = UbxFrame(0x06, 0x01, zda);
  // Three damaged copies of the good frame: a flipped checksum bit, the last byte cut off, and a
  // wrong second sync byte.
  std::vector<uint8_t> badSum = good, cut(good.begin(), good.end() - 1), badSync = good;
  badSum.back() ^= 0x01;
  badSync[1] = 0x63;
  for (const auto* frame : {&badSum, &cut, &badSync}) {
    // A fresh receiver for each damaged frame, so one frame's effect can't hide another's.
    sim::GpsReceiverModel gps;
    std::vector<uint8_t> out;
    gps.HostMessage(*frame, out);
    // A damaged frame gets no answer at all, not even a negative acknowledgement, and leaves ZDA
    // off.
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(gps.zdaEnabled());
  }
  sim::GpsReceiverModel gps;
  std::vector<uint8_t> out;
  gps.HostMessage(good, out);
  const uint8_t ackPayload[2] = {0x06, 0x01};
  EXPECT_EQ(out, UbxFrame(0x05, 0x01, ackPayload));  // ACK-ACK naming CFG-MSG
  EXPECT_TRUE(gps.zdaEnabled());
}

}  // namespace
}  // namespace zk
