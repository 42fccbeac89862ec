#pragma once
// A driver whose devices, call results and received bytes are programmed by a
// test. It records what the link asked of it (configuration values, read
// sizes, written bytes, call counts) so tests can check the exact sequence.
//
// Reads never block: where the real driver would wait for its read time-out,
// this one returns at once with what is waiting, so tests need no real time.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/ftdi/ftdi_driver.h"

namespace zk::ftdi {

enum class Call : int {
  CreateDeviceInfoList,
  GetDeviceInfoList,
  OpenBySerialNumber,
  SetUSBParameters,
  SetFlowControl,
  SetLatencyTimer,
  SetTimeouts,
  ReadEeprom,
  GetQueueStatus,
  Read,
  Write,
  Close,
  CyclePort,
  Count_
};

class ScriptedDriver final : public Driver {
 public:
  struct Device {
    DeviceInfoNode Node;
    EepromStrings Eeprom;
  };

  // --- programming ---------------------------------------------------------
  void AddDevice(const DeviceInfoNode& node, const EepromStrings& eeprom = {});
  void RemoveAllDevices();
  // The next `times` calls of `c` fail with `status` (queued after earlier scripts).
  void FailNext(Call c, Status status, int times = 1);
  // Every call of `c` fails with `status` until cleared with kOk.
  void FailAlways(Call c, Status status);
  // Each Write takes at most this many bytes and still succeeds, as a real
  // write does when its time-out ends first (0: the device takes nothing).
  void LimitWrites(std::optional<uint32_t> maxBytes);
  // Bytes that become waiting at once.
  void PushIncoming(const std::vector<uint8_t>& bytes);
  void PushIncoming(const uint8_t* data, size_t size);
  // Called at the start of every GetQueueStatus with the poll's index (from 0),
  // without the driver's lock held: the place to let bytes arrive poll by poll.
  void SetPollHook(std::function<void(ScriptedDriver&, uint64_t)> hook);

  // --- inspection ------------------------------------------------------------
  int CallCount(Call c) const;
  std::vector<uint8_t> Written() const;
  std::vector<uint32_t> ReadRequests() const;  // sizes asked for by Read, in order
  size_t Waiting() const;
  bool IsOpen() const;
  struct Config {
    uint32_t InTransferSize = 0, OutTransferSize = 0;
    std::optional<FlowControl> Flow;
    std::optional<uint8_t> Latency;
    uint32_t ReadTimeout = 0, WriteTimeout = 0;
  };
  Config LastConfig() const;

  // --- Driver ----------------------------------------------------------------
  Status CreateDeviceInfoList(uint32_t& count) override;
  Status GetDeviceInfoList(std::vector<DeviceInfoNode>& nodes) override;
  Status OpenBySerialNumber(const std::string& serial, Handle& handle) override;
  Status SetUSBParameters(Handle h, uint32_t inTransferSize, uint32_t outTransferSize) override;
  Status SetFlowControl(Handle h, FlowControl mode) override;
  Status SetLatencyTimer(Handle h, uint8_t ms) override;
  Status SetTimeouts(Handle h, uint32_t readMs, uint32_t writeMs) override;
  Status ReadEeprom(Handle h, EepromStrings& strings) override;
  Status GetQueueStatus(Handle h, uint32_t& rxBytes) override;
  Status Read(Handle h, void* buffer, uint32_t size, uint32_t& bytesRead) override;
  Status Write(Handle h, const void* data, uint32_t size, uint32_t& bytesWritten) override;
  Status Close(Handle h) override;
  Status CyclePort(Handle h) override;

 private:
  // Counts the call and returns the scripted failure for it, or kOk. Lock held.
  Status Enter(Call c);
  Device* DeviceOf(Handle h);  // lock held

  mutable std::mutex m_;
  std::vector<Device> devices_;
  std::vector<DeviceInfoNode> snapshot_;  // the list built by CreateDeviceInfoList
  std::array<int, static_cast<int>(Call::Count_)> counts_{};
  std::map<Call, std::deque<Status>> once_;
  std::map<Call, Status> always_;
  std::deque<uint8_t> rx_;
  std::vector<uint8_t> written_;
  std::optional<uint32_t> writeLimit_;
  std::vector<uint32_t> readRequests_;
  Config config_;
  Handle nextHandle_ = 0x1000;
  uint64_t polls_ = 0;
  std::function<void(ScriptedDriver&, uint64_t)> pollHook_;
};

}  // namespace zk::ftdi
