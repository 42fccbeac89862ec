#include <gtest/gtest.h>

#include <algorithm>

#include "core/endian.h"
#include "core/ubx_frame.h"
#include "sim/gps_drive.h"

namespace zk {
namespace {

// Where the MON-HW frame starts in one second's output, or npos.
size_t MonHwAt(const std::vector<uint8_t>& out) {
  const uint8_t head[4] = {0xB5, 0x62, 0x0A, 0x09};
  auto it = std::search(out.begin(), out.end(), head, head + 4);
  return it == out.end() ? std::string::npos : static_cast<size_t>(it - out.begin());
}

TEST(GpsMonHw, SentAtTheRateTheHostSetsAndStoppedByARestart) {
  sim::GpsReceiverModel gps;
  for (int64_t s = 0; s < 10; ++s) EXPECT_EQ(MonHwAt(gps.SecondOutput(s * 1000)), std::string::npos);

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
    ASSERT_GE(frame.size(), 6u + 68u + 2u);
    EXPECT_TRUE(UbxFrameValid(frame.first(6 + 68 + 2)));
    EXPECT_EQ(readLE<uint16_t>(frame.data() + 4), 68);
    const uint8_t* p = frame.data() + 6;
    EXPECT_EQ(readLE<uint16_t>(p + 16), sim::GpsReceiverModel::kNoisePerMS);
    EXPECT_EQ(p[20], 2);  // antenna OK
    EXPECT_EQ(p[21], 1);  // powered
    EXPECT_EQ(p[53], sim::GpsReceiverModel::kJamInd);
  }
  EXPECT_EQ(seconds, (std::vector<int64_t>{0, 5, 10}));

  // Also during a fix outage the module reports its hardware.
  gps.SetOutage(true);
  EXPECT_NE(MonHwAt(gps.SecondOutput(5000)), std::string::npos);

  const uint8_t rst[4] = {0, 0, 1, 0};
  std::vector<uint8_t> none;
  gps.HostMessage(UbxFrame(0x06, 0x04, rst), none);
  EXPECT_EQ(gps.monHwRate(), 0);
  EXPECT_EQ(MonHwAt(gps.SecondOutput(5000)), std::string::npos);
}

}  // namespace
}  // namespace zk
