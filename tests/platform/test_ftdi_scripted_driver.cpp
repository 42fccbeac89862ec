/*
 * Exercises the scripted FTDI driver. Devices are added with AddDevice and listed by enumeration.
 * Opening a device by serial number hands out a handle and marks the device as opened, and later
 * calls on that handle are recorded for inspection. Configuration calls show up in LastConfig,
 * incoming bytes are queued with PushIncoming, and failures can be injected per call kind, either
 * for a count of calls or until reset. A poll hook can feed data on each queue-status poll.
 */
#include <gtest/gtest.h>

#include "platform/ftdi/scripted_driver.h"

namespace zk::ftdi {
namespace {

// Builds an enumeration entry with the given serial and a fixed description. The ID defaults to
// kReceiverId.
DeviceInfoNode Node(const std::string& serial, uint32_t id = kReceiverId) {
  DeviceInfoNode n;
  n.ID = id;
  n.SerialNumber = serial;
  n.Description = "receiver";
  return n;
}

TEST(FtdiScriptedDriver, EnumerateOpenConfigureReadWriteClose) {
  EXPECT_EQ(kReceiverId, 0x04036015u);
  ScriptedDriver d;
  // The second argument supplies the EEPROM strings that ReadEeprom returns. The device added next
  // has none.
  d.AddDevice(Node("A1"), {"maker", "MK", "receiver", "A1"});
  d.AddDevice(Node("B2", 0x12345678));

  uint32_t count = 0;
  ASSERT_EQ(d.CreateDeviceInfoList(count), kOk);
  EXPECT_EQ(count, 2u);
  std::vector<DeviceInfoNode> nodes;
  ASSERT_EQ(d.GetDeviceInfoList(nodes), kOk);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[1].ID, 0x12345678u);

  Handle h = 0;
  ASSERT_EQ(d.OpenBySerialNumber("A1", h), kOk);
  EXPECT_NE(h, 0u);
  Handle again = 0;
  // A device that is already open cannot be opened again, and an unknown serial fails as well.
  EXPECT_NE(d.OpenBySerialNumber("A1", again), kOk);  // already open
  EXPECT_NE(d.OpenBySerialNumber("ZZ", again), kOk);
  // The list is rebuilt so that the first node's flags reflect the open above.
  d.CreateDeviceInfoList(count);
  d.GetDeviceInfoList(nodes);
  EXPECT_EQ(nodes[0].Flags & kFlagOpened, kFlagOpened);

  d.SetUSBParameters(h, 4096, 4096);
  d.SetFlowControl(h, FlowControl::None);
  d.SetLatencyTimer(h, 5);
  d.SetTimeouts(h, 100, 100);
  const auto cfg = d.LastConfig();
  EXPECT_EQ(cfg.InTransferSize, 4096u);
  EXPECT_EQ(cfg.Flow, FlowControl::None);
  EXPECT_EQ(cfg.Latency, 5);
  EXPECT_EQ(cfg.ReadTimeout, 100u);
  EepromStrings ee;
  ASSERT_EQ(d.ReadEeprom(h, ee), kOk);
  EXPECT_EQ(ee.ManufacturerId, "MK");

  d.PushIncoming({1, 2, 3, 4, 5});
  uint32_t waiting = 0;
  ASSERT_EQ(d.GetQueueStatus(h, waiting), kOk);
  EXPECT_EQ(waiting, 5u);
  uint8_t buf[20];
  uint32_t got = 0;
  ASSERT_EQ(d.Read(h, buf, 20, got), kOk);  // fewer bytes than asked: still success
  EXPECT_EQ(got, 5u);
  EXPECT_EQ(buf[4], 5);
  // Each Read records the size it was asked for, not the number of bytes delivered.
  EXPECT_EQ(d.ReadRequests(), std::vector<uint32_t>{20});
  uint32_t written = 0;
  ASSERT_EQ(d.Write(h, buf, 3, written), kOk);
  EXPECT_EQ(d.Written(), (std::vector<uint8_t>{1, 2, 3}));

  ASSERT_EQ(d.Close(h), kOk);
  EXPECT_FALSE(d.IsOpen());
  EXPECT_NE(d.Read(h, buf, 1, got), kOk);
  // The refused read on the closed handle still counts, which makes two Read calls.
  EXPECT_EQ(d.CallCount(Call::Read), 2);
}

TEST(FtdiScriptedDriver, ScriptedFailuresAndPollHook) {
  ScriptedDriver d;
  d.AddDevice(Node("A1"));
  Handle h = 0;
  ASSERT_EQ(d.OpenBySerialNumber("A1", h), kOk);
  // The next two Write calls return kIoError. After that, writes succeed again.
  d.FailNext(Call::Write, kIoError, 2);
  uint32_t n = 0;
  const uint8_t b = 1;
  EXPECT_EQ(d.Write(h, &b, 1, n), kIoError);
  EXPECT_EQ(d.Write(h, &b, 1, n), kIoError);
  EXPECT_EQ(d.Write(h, &b, 1, n), kOk);
  d.FailAlways(Call::GetQueueStatus, kIoError);
  EXPECT_EQ(d.GetQueueStatus(h, n), kIoError);
  // Setting kOk as the permanent result turns the permanent failure off.
  d.FailAlways(Call::GetQueueStatus, kOk);

  // The hook runs on each GetQueueStatus poll with that poll's index. Odd polls add one byte and
  // nothing reads the bytes, so the count only grows.
  d.SetPollHook([](ScriptedDriver& drv, uint64_t poll) {
    if (poll % 2 == 1) drv.PushIncoming({static_cast<uint8_t>(poll)});
  });
  std::vector<uint32_t> seen;
  for (int i = 0; i < 4; ++i) {
    d.GetQueueStatus(h, n);
    seen.push_back(n);
  }
  // Poll 0 was the failed one above; polls 1..4 here see 1, 1, 2, 2 bytes.
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 1, 2, 2}));
}

}  // namespace
}  // namespace zk::ftdi
