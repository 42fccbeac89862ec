/*
 * Exercises the simulated GPS receiver's optional periodic messages, the UBX MON-HW frame and the
 * PUBX,00 position sentence. Neither is sent by default. A UBX message of class 0x06, id 0x01
 * naming the message and a rate turns one on, and the model answers it with an acknowledgement
 * frame. A class 0x06, id 0x04 message turns both back to rate 0. Each test asks SecondOutput for
 * one second's output at s * 1000 ms and searches that output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/endian.h"
#include "core/ubx_frame.h"
#include "sim/gps_drive.h"

namespace zk {
namespace {

// Where the MON-HW frame starts in one second's output, or npos.
size_t MonHwAt(const std::vector<uint8_t>& out) {
  // These are the UBX sync bytes followed by the class and id. std::search finds the first match.
  const uint8_t head[4] = {0xB5, 0x62, 0x0A, 0x09};
  auto it = std::search(out.begin(), out.end(), head, head + 4);
  return it == out.end() ? std::string::npos : static_cast<size_t>(it - out.begin());
}

TEST(GpsMonHw, SentAtTheRateTheHostSetsAndStoppedByARestart) {
  sim::GpsReceiverModel gps;
  for (int64_t s = 0; s < 10; ++s) EXPECT_EQ(MonHwAt(gps.SecondOutput(s * 1000)), std::string::npos);

  // The payload is the message class, the message id and a rate of 5.
  const uint8_t cfg[3] = {0x0A, 0x09, 5};
  std::vector<uint8_t> ack;
  gps.HostMessage(UbxFrame(0x06, 0x01, cfg), ack);
  const uint8_t ackPayload[2] = {0x06, 0x01};
  EXPECT_EQ(ack, UbxFrame(0x05, 0x01, ackPayload));
  EXPECT_EQ(gps.monHwRate(), 5);

  std::vector<int64_t> seconds;
  for (int64_t s = 0; s < 12; ++s) {
    const auto out = gps.SecondOutput(s * 1000);
    const size_t at = MonHwAt(out);
    if (at == std::string::npos) continue;
    seconds.push_back(s);
    const std::span<const uint8_t> frame(out.data() + at, out.size() - at);
    // The frame is a 6-byte header (sync, class, id, length), the 68-byte payload and 2 checksum
    // bytes.
    ASSERT_GE(frame.size(), 6u + 68u + 2u);
    EXPECT_TRUE(UbxFrameValid(frame.first(6 + 68 + 2)));
    EXPECT_EQ(readLE<uint16_t>(frame.data() + 4), 68);
    const uint8_t* p = frame.data() + 6;
    // The offsets below count from the start of the payload.
    EXPECT_EQ(readLE<uint16_t>(p + 16), sim::GpsReceiverModel::kNoisePerMS);
    EXPECT_EQ(p[20], 2);  // antenna OK
    EXPECT_EQ(p[21], 1);  // powered
    EXPECT_EQ(p[53], sim::GpsReceiverModel::kJamInd);
  }
  // A rate of 5 over seconds 0 to 11 yields output at 0, 5 and 10.
  EXPECT_EQ(seconds, (std::vector<int64_t>{0, 5, 10}));

  // Also during a fix outage the module reports its hardware.
  gps.SetOutage(true);
  // An outage that suppresses the fix does not suppress this report.
  EXPECT_NE(MonHwAt(gps.SecondOutput(5000)), std::string::npos);

  const uint8_t rst[4] = {0, 0, 1, 0};
  std::vector<uint8_t> none;
  gps.HostMessage(UbxFrame(0x06, 0x04, rst), none);
  EXPECT_EQ(gps.monHwRate(), 0);
  EXPECT_EQ(MonHwAt(gps.SecondOutput(5000)), std::string::npos);
}

TEST(GpsPubx, PositionSentenceWithAccuracyAtTheRateTheHostSets) {
  sim::GpsReceiverModel gps;
  auto pubx = [&](int64_t s) {
    const auto out = gps.SecondOutput(s * 1000);
    const std::string text(out.begin(), out.end());
    const size_t at = text.find("$PUBX,00,");
    // The lambda returns the sentence from '$' up to, but not including, CRLF, or an empty string
    // when the sentence is absent.
    return at == std::string::npos ? std::string() : text.substr(at, text.find("\r\n", at) - at);
  };
  EXPECT_EQ(pubx(0), "");
  const uint8_t cfg[3] = {0xF1, 0x00, 5};
  std::vector<uint8_t> ack;
  gps.HostMessage(UbxFrame(0x06, 0x01, cfg), ack);
  EXPECT_EQ(gps.pubxRate(), 5);
  std::vector<int64_t> seconds;
  for (int64_t s = 0; s < 11; ++s)
    if (!pubx(s).empty()) seconds.push_back(s);
  EXPECT_EQ(seconds, (std::vector<int64_t>{0, 5, 10}));
  // Fields after "PUBX": 00, time, lat, N/S, lon, E/W, altitude, navigation
  // status, horizontal accuracy, vertical accuracy, ...
  const std::string s = pubx(5);
  std::vector<std::string> f;
  size_t from = 0;
  // Splits at commas and at '*'. The checksum after '*' is never pushed, and f[0] is "$PUBX".
  for (size_t comma; (comma = s.find_first_of(",*", from)) != std::string::npos; from = comma + 1)
    f.push_back(s.substr(from, comma - from));
  ASSERT_GE(f.size(), 11u) << s;
  EXPECT_EQ(f[1], "00");
  EXPECT_EQ(f[8], "G3");
  EXPECT_EQ(std::stod(f[9]), sim::kHAccuracyM);
  EXPECT_EQ(std::stod(f[10]), sim::kVAccuracyM);
  // The checksum covers the text between $ and *.
  uint8_t sum = 0;
  // The checksum is the XOR of every character between '$' and '*', printed as two uppercase hex
  // digits.
  for (char c : s.substr(1, s.find('*') - 1)) sum ^= static_cast<uint8_t>(c);
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", sum);
  EXPECT_EQ(s.substr(s.find('*') + 1), hex);

  const uint8_t rst[4] = {0, 0, 1, 0};
  // The same restart that stops MON-HW also stops the sentence.
  gps.HostMessage(UbxFrame(0x06, 0x04, rst), ack);
  EXPECT_EQ(pubx(5), "");
}

}  // namespace
}  // namespace zk
