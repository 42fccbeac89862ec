// Injected faults of the simulated receiver and its bridge, each as the
// protocol core and the driver calls see it.
#include <gtest/gtest.h>

#include "link/zk2_commands.h"
#include "test_device_host.h"

namespace zk {
namespace {

using test::DeviceHost;
using test::RxPacket;

// A host streaming the MPX input of a silent receiver (small frames, quick).
struct StreamingHost : DeviceHost {
  // Starts the MPX stream, waits 100 ms, and drops everything read so far, so each test sees only
  // the steady stream.
  StreamingHost() : DeviceHost(Silent()) {
    for (const Bytes& c : zk2cmd::MpxInputSequence()) EXPECT_TRUE(Call(c));
    Advance(100);
    packets.clear();
  }
  static sim::DeviceModelConfig Silent() {
    sim::DeviceModelConfig c;
    c.synthesize = false;
    return c;
  }
  // Count steps between consecutive frames other than 1.
  std::vector<std::pair<uint32_t, uint32_t>> Gaps() const {
    // Compares the Count of each packet with the one before; answers and frames share one counter.
    std::vector<std::pair<uint32_t, uint32_t>> g;
    for (size_t n = 1; n < packets.size(); ++n)
      if (packets[n].header.Count != packets[n - 1].header.Count + 1)
        g.emplace_back(packets[n - 1].header.Count, packets[n].header.Count);
    return g;
  }
};

TEST(DeviceFaults, GarbageBetweenFramesIsSkipped) {
  StreamingHost host;
  host.Advance(50);
  host.packets.clear();
  // Resetting rawBytes makes it count only the bytes read after the injection.
  host.rawBytes = 0;
  host.device().InjectGarbage(777);
  host.Advance(50);
  EXPECT_TRUE(host.Gaps().empty());
  // 50 ms of MPX stream gives five frames despite the stray bytes.
  EXPECT_EQ(host.OfType(zk2pt::MPX).size(), 5u);
  size_t framed = 0;
  // Every parsed packet took its payload plus the fixed frame overhead; all bytes left over are
  // the 777 injected ones.
  for (const RxPacket& p : host.packets) framed += p.payload.size() + kZK2PacketOverhead;
  EXPECT_EQ(host.rawBytes - framed, 777u) << "the stray bytes arrived but made no packet";
}

TEST(DeviceFaults, BadStopMagicLosesExactlyThatFrame) {
  StreamingHost host;
  host.Advance(50);
  // The count the next frame will carry is the one the bad stop magic destroys.
  const uint32_t lost = host.device().NextCount();
  host.device().InjectBadStopMagic();
  host.Advance(50);
  const auto gaps = host.Gaps();
  ASSERT_EQ(gaps.size(), 1u);
  // Only that count is missing: the gap runs from lost − 1 to lost + 1.
  EXPECT_EQ(gaps[0], std::make_pair(lost - 1, lost + 1));
  // A lost frame doesn't raise FailCount in the packets that follow.
  for (const RxPacket& p : host.packets) EXPECT_EQ(p.header.FailCount, 0);
}

TEST(DeviceFaults, CounterGapShowsInCount) {
  StreamingHost host;
  host.Advance(50);
  const uint32_t next = host.device().NextCount();
  host.device().InjectCounterGap(5);
  host.Advance(50);
  const auto gaps = host.Gaps();
  ASSERT_EQ(gaps.size(), 1u);
  // A gap of 5 makes the next frame carry next + 5, so the five counts next … next + 4 are
  // skipped.
  EXPECT_EQ(gaps[0], std::make_pair(next - 1, next + 5));
}

TEST(DeviceFaults, StallSilencesTheDeviceAndLosesCommands) {
  StreamingHost host;
  host.device().StallFor(2000);
  const size_t before = host.rawBytes;
  // A command sent during the stall is dropped, not answered late.
  const uint32_t counter = host.Send(zk2cmd::Simple(zk2op::DeviceInfo));
  host.Advance(1990);
  // 1990 ms is just inside the 2000 ms stall, so not even stream bytes may arrive.
  EXPECT_EQ(host.rawBytes, before) << "not a byte while stalled";
  host.Advance(200);
  EXPECT_FALSE(host.AnswerFor(counter).has_value());
  // After the stall ends, by 2190 ms, the stream has resumed with at least ten MPX frames.
  EXPECT_GE(host.OfType(zk2pt::MPX).size(), 10u);
  EXPECT_TRUE(host.Gaps().empty()) << "a hung device makes no frames, so none are missing";
}

TEST(DeviceFaults, UnplugBreaksTheHandleUntilReplugged) {
  StreamingHost host;
  ASSERT_TRUE(host.driver().Unplug("ZK2SIM01"));
  uint32_t waiting = 0;
  // After the unplug the old handle fails for queue queries and reads, and the device is no longer
  // listed.
  EXPECT_NE(host.driver().GetQueueStatus(host.handle, waiting), ftdi::kOk);
  uint8_t b[16];
  uint32_t got = 0;
  EXPECT_NE(host.driver().Read(host.handle, b, sizeof b, got), ftdi::kOk);
  uint32_t n = 9;
  ASSERT_EQ(host.driver().CreateDeviceInfoList(n), ftdi::kOk);
  EXPECT_EQ(n, 0u);
  // Closing a handle whose device is gone still succeeds, which frees it for the later open.
  EXPECT_EQ(host.driver().Close(host.handle), ftdi::kOk);

  ASSERT_TRUE(host.driver().Replug("ZK2SIM01"));
  // Open gets a new handle and resets the frame parser.
  host.Open();
  host.packets.clear();
  const auto info = host.Call(zk2cmd::Simple(zk2op::DeviceInfo));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->data.at(0), 'A');
  // Powered up afresh: the counter starts over and nothing streams.
  EXPECT_EQ(host.packets.front().header.Count, 1u);
  host.Advance(200);
  // The replugged device is back in its start state, so no MPX frames come until the input
  // sequence is sent again.
  EXPECT_TRUE(host.OfType(zk2pt::MPX).empty());
}

TEST(DeviceFaults, RefusedOpen) {
  DeviceHost host;
  // The constructor already opened the receiver, so it is closed before the refusal is tested.
  ASSERT_EQ(host.driver().Close(host.handle), ftdi::kOk);
  host.driver().SetRefuseOpen("ZK2SIM01", true);
  uint32_t n = 0;
  ASSERT_EQ(host.driver().CreateDeviceInfoList(n), ftdi::kOk);
  EXPECT_EQ(n, 1u) << "listed, but it will not open";
  ftdi::Handle h = 77;
  EXPECT_NE(host.driver().OpenBySerialNumber("ZK2SIM01", h), ftdi::kOk);
  // A refused open also clears the handle, here from 77 to 0.
  EXPECT_EQ(h, 0u);
  host.driver().SetRefuseOpen("ZK2SIM01", false);
  EXPECT_EQ(host.driver().OpenBySerialNumber("ZK2SIM01", h), ftdi::kOk);
}

// A failed write makes the link reset the device by cycling its port: the
// receiver leaves the bus and enumerates again about a second later.
TEST(DeviceFaults, WriteFailureAndPortCycle) {
  DeviceHost host;
  host.driver().SetFailWrites("ZK2SIM01", true);
  const uint8_t byte = 0;
  uint32_t written = 5;
  EXPECT_NE(host.driver().Write(host.handle, &byte, 1, written), ftdi::kOk);
  // A failed write also sets the written count to 0, here from 5.
  EXPECT_EQ(written, 0u);
  host.driver().SetFailWrites("ZK2SIM01", false);

  // Cycling the port kills the current handle even though the call itself succeeds.
  ASSERT_EQ(host.driver().CyclePort(host.handle), ftdi::kOk);
  uint32_t waiting = 0;
  EXPECT_NE(host.driver().GetQueueStatus(host.handle, waiting), ftdi::kOk);
  EXPECT_EQ(host.driver().Close(host.handle), ftdi::kOk);
  uint32_t n = 9;
  host.clock.advanceMs(999);
  // 999 ms after the cycle the receiver is still missing from the list; 1 ms later it is back.
  ASSERT_EQ(host.driver().CreateDeviceInfoList(n), ftdi::kOk);
  EXPECT_EQ(n, 0u);
  host.clock.advanceMs(1);
  ASSERT_EQ(host.driver().CreateDeviceInfoList(n), ftdi::kOk);
  EXPECT_EQ(n, 1u);
  // CycleCount counts each cycle of the port, here one.
  EXPECT_EQ(host.driver().CycleCount("ZK2SIM01"), 1);
  host.Open();
  EXPECT_TRUE(host.Call(zk2cmd::Simple(zk2op::DeviceInfo)));
}

}  // namespace
}  // namespace zk
