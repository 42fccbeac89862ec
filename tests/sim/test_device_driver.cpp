// The simulated bridge driver and the choice of backend.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "link/zk2_commands.h"
#include "platform/ftdi/scripted_driver.h"
#include "platform/ftdi/sim_driver.h"
#include "sim/receiver_backend.h"
#include "test_device_host.h"

namespace zk {
namespace {

// A receiver on the shared manual clock with the given serial and synthesis turned off, so the
// enumeration tests don't depend on generated sample data.
std::shared_ptr<sim::DeviceModel> Receiver(ManualClock& clock, const char* serial) {
  sim::DeviceModelConfig c;
  c.clock = &clock;
  c.serial = serial;
  c.synthesize = false;
  return std::make_shared<sim::DeviceModel>(c);
}

TEST(DeviceDriver, EnumeratesReceiversWithTheirIdentityAndOpenFlag) {
  ManualClock clock;
  ftdi::SimDriver drv(clock);
  // Two ports plugged in this order; the list below reports them in the same order.
  for (const char* serial : {"ZK2A0001", "ZK2A0002"}) {
    ftdi::SimulatedPort p;
    p.SerialNumber = serial;
    p.Eeprom.Manufacturer = "ZK";
    p.Eeprom.ManufacturerId = "ZK";
    p.Device = Receiver(clock, serial);
    drv.Plug(p);
  }
  uint32_t n = 0;
  ASSERT_EQ(drv.CreateDeviceInfoList(n), ftdi::kOk);
  ASSERT_EQ(n, 2u);
  std::vector<ftdi::DeviceInfoNode> nodes;
  ASSERT_EQ(drv.GetDeviceInfoList(nodes), ftdi::kOk);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].SerialNumber, "ZK2A0001");
  EXPECT_EQ(nodes[1].SerialNumber, "ZK2A0002");
  for (const auto& node : nodes) {
    // Each node reports the same ID and the description "ZK2 Receiver", which the port set-up
    // never sets.
    EXPECT_EQ(node.ID, 0x04036015u);
    EXPECT_EQ(node.Flags & ftdi::kFlagOpened, 0u);
    EXPECT_EQ(node.Description, "ZK2 Receiver");
  }

  ftdi::Handle h = 0;
  ASSERT_EQ(drv.OpenBySerialNumber("ZK2A0002", h), ftdi::kOk);
  EXPECT_NE(h, 0u);
  ftdi::Handle again = 0;
  // A second open of an already open serial fails, as does an unknown serial.
  EXPECT_NE(drv.OpenBySerialNumber("ZK2A0002", again), ftdi::kOk) << "already open";
  EXPECT_NE(drv.OpenBySerialNumber("NOSUCH", again), ftdi::kOk);
  // The opened flag only shows after the list is created again.
  ASSERT_EQ(drv.CreateDeviceInfoList(n), ftdi::kOk);
  ASSERT_EQ(drv.GetDeviceInfoList(nodes), ftdi::kOk);
  EXPECT_EQ(nodes[0].Flags & ftdi::kFlagOpened, 0u);
  EXPECT_EQ(nodes[1].Flags & ftdi::kFlagOpened, ftdi::kFlagOpened);

  ftdi::EepromStrings ee;
  ASSERT_EQ(drv.ReadEeprom(h, ee), ftdi::kOk);
  EXPECT_EQ(ee.Manufacturer, "ZK");
  // Serial number and description in the EEPROM strings come from the port, not from the Eeprom
  // fields set at plug time.
  EXPECT_EQ(ee.SerialNumber, "ZK2A0002");
  EXPECT_EQ(ee.Description, "ZK2 Receiver");
  // Each configuration call the connection makes is accepted on the open handle.
  for (ftdi::Status s : {drv.SetUSBParameters(h, 4096, 4096), drv.SetFlowControl(h, ftdi::FlowControl::None),
                         drv.SetLatencyTimer(h, 5), drv.SetTimeouts(h, 100, 100)})
    EXPECT_EQ(s, ftdi::kOk);

  EXPECT_EQ(drv.Close(h), ftdi::kOk);
  // The second close of the same handle fails, and so do calls on the closed handle.
  EXPECT_NE(drv.Close(h), ftdi::kOk) << "closed twice";
  uint32_t waiting = 0;
  EXPECT_NE(drv.GetQueueStatus(h, waiting), ftdi::kOk);
  ASSERT_EQ(drv.CreateDeviceInfoList(n), ftdi::kOk);
  ASSERT_EQ(drv.GetDeviceInfoList(nodes), ftdi::kOk);
  EXPECT_EQ(nodes[1].Flags & ftdi::kFlagOpened, 0u);
}

// The connection thread reads while another thread resets the device and
// the cable is pulled and pushed back; run under ThreadSanitizer in CI.
TEST(DeviceDriver, CallsFromSeveralThreadsAreSafe) {
  test::DeviceHost host;
  // The MPX input sequence starts the stream, so the reader thread always has data to read.
  for (const Bytes& c : zk2cmd::MpxInputSequence()) ASSERT_TRUE(host.Call(c));
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  // The reader polls, reads, and writes a fixed command frame on every pass; write failures are
  // ignored because the handle dies at the unplug.
  std::thread reader([&] {
    std::vector<uint8_t> buf(1 << 16);
    while (!stop.load()) {
      uint32_t n = 0;
      // After the unplug the queue query fails, and the loop keeps spinning until stop is set.
      if (host.driver().GetQueueStatus(host.handle, n) != ftdi::kOk) continue;
      uint32_t got = 0;
      if (n > 0 && host.driver().Read(host.handle, buf.data(), std::min<uint32_t>(n, 65536), got) == ftdi::kOk)
        ++reads;
      const uint8_t cmd[] = {0xEF, 0xBE, 0xAD, 0xDE, 1, 0, 0, 0, 1, 0, 0, 0, 0x00, 0x55, 0x44, 0xFE, 0xC0};
      uint32_t w = 0;
      host.driver().Write(host.handle, cmd, sizeof cmd, w);
    }
  });
  // The main thread advances virtual time 200 times by 10 ms while the reader runs on the same
  // host.
  for (int i = 0; i < 200; ++i) {
    host.clock.advanceMs(10);
    if (i == 100) {
      // Let the reader get through at least one read before the cable goes.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (reads.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
      // Unplug and replug happen in the middle of the run, with the reader still using the old
      // handle.
      host.driver().Unplug("ZK2SIM01");
      host.driver().Replug("ZK2SIM01");
    }
  }
  stop = true;
  reader.join();
  EXPECT_GT(reads.load(), 0);
  // The handle of before the unplug stays dead after the device came back.
  uint32_t waiting = 0;
  EXPECT_NE(host.driver().GetQueueStatus(host.handle, waiting), ftdi::kOk);
  // Closing the dead handle still succeeds, and afterwards the serial is not open.
  EXPECT_EQ(host.driver().Close(host.handle), ftdi::kOk);
  EXPECT_FALSE(host.driver().IsOpen("ZK2SIM01"));
}

TEST(DeviceBackend, ChoiceTexts) {
  struct Case {
    const char* text;
    std::optional<sim::BackendChoice> choice;
  };
  // Parsing ignores case and accepts "sim" for Simulated; an empty or unknown text gives no
  // choice.
  for (const Case& c : {Case{"auto", sim::BackendChoice::Auto}, Case{"REAL", sim::BackendChoice::Real},
                        Case{"sim", sim::BackendChoice::Simulated}, Case{"Simulated", sim::BackendChoice::Simulated},
                        Case{"", std::nullopt}, Case{"hardware", std::nullopt}})
    EXPECT_EQ(sim::ParseBackendChoice(c.text), c.choice) << c.text;
}

TEST(DeviceBackend, RealDriverWherePresentElseSimulated) {
  auto scripted = std::make_shared<ftdi::ScriptedDriver>();
  ftdi::DeviceInfoNode receiver;
  // The scripted driver lists one device with the receiver ID, which is what Auto looks for.
  receiver.ID = ftdi::kReceiverId;
  receiver.SerialNumber = "HW000001";
  scripted->AddDevice(receiver);
  sim::BackendOptions o;
  o.choice = sim::BackendChoice::Auto;
  o.realDriver = [&] { return scripted; };
  sim::Backend b = sim::OpenBackend(o);
  // Auto takes the real driver when it lists a receiver, and then no simulated device is made.
  EXPECT_EQ(b.driver, scripted);
  EXPECT_FALSE(b.device);

  auto empty = std::make_shared<ftdi::ScriptedDriver>();  // library present, no receiver attached
  o.realDriver = [&] { return empty; };
  // A real driver that lists no receiver makes Auto fall back to simulation.
  EXPECT_TRUE(sim::OpenBackend(o).device);

  o.realDriver = [] { return std::shared_ptr<ftdi::Driver>(); };  // library absent
  // A factory that returns a null driver also falls back; the simulated driver then lists exactly
  // one receiver.
  b = sim::OpenBackend(o);
  ASSERT_TRUE(b.device);
  ASSERT_TRUE(b.simDriver);
  uint32_t n = 0;
  ASSERT_EQ(b.driver->CreateDeviceInfoList(n), ftdi::kOk);
  EXPECT_EQ(n, 1u);

  o.choice = sim::BackendChoice::Simulated;
  o.realDriver = [&] { return scripted; };
  EXPECT_TRUE(sim::OpenBackend(o).device) << "forced simulation ignores the real driver";

  o.choice = sim::BackendChoice::Real;
  o.realDriver = [&] { return empty; };
  EXPECT_EQ(sim::OpenBackend(o).driver, empty) << "forced: taken even without a receiver";
  // An empty factory function under a forced Real choice can't supply a driver, so OpenBackend
  // throws.
  o.realDriver = nullptr;
  EXPECT_THROW(sim::OpenBackend(o), std::runtime_error);
}

TEST(DeviceBackend, EnvironmentForcesTheChoice) {
  const char* old = std::getenv(sim::kBackendEnvironmentVariable);
  // The old value is copied before setenv can change what old points to, so it can be restored at
  // the end.
  const std::string saved = old ? old : "";
  ::setenv(sim::kBackendEnvironmentVariable, "real", 1);
  EXPECT_EQ(sim::BackendChoiceFromEnvironment(), sim::BackendChoice::Real);
  // BackendOptions without an explicit choice take it from the environment variable.
  sim::BackendOptions o;  // no explicit choice: the environment decides
  o.realDriver = nullptr;  // as in a build without the bridge library
  EXPECT_THROW(sim::OpenBackend(o), std::runtime_error);
  ::setenv(sim::kBackendEnvironmentVariable, "sim", 1);
  EXPECT_TRUE(sim::OpenBackend(o).device);
  ::setenv(sim::kBackendEnvironmentVariable, "usb3", 1);
  // An unknown text in the variable throws instead of falling back to Auto.
  EXPECT_THROW(sim::BackendChoiceFromEnvironment(), std::invalid_argument);
  ::unsetenv(sim::kBackendEnvironmentVariable);
  EXPECT_EQ(sim::BackendChoiceFromEnvironment(), sim::BackendChoice::Auto);
  // Restores the old value; when there was none, the unset above already left it unset.
  if (old) ::setenv(sim::kBackendEnvironmentVariable, saved.c_str(), 1);
}

}  // namespace
}  // namespace zk
