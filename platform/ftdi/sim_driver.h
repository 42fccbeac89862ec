#pragma once
// A driver whose devices are simulated. It plays the part of the bridge chip
// and its vendor library: enumeration, the open flag, the EEPROM strings,
// unplugging and plugging back, and the port cycle after which a device is
// gone from the bus for a while and then enumerates again. What a device
// says is up to the SimulatedUsbDevice behind each port (the receiver model
// lives one layer up, in sim/).
//
// Thread-safe like the real driver: the connection thread reads and writes
// while another thread may cycle the port. The driver's lock is never held
// while a device is called; a device guards itself.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/clock.h"
#include "platform/ftdi/ftdi_driver.h"

namespace zk::ftdi {

// The device side of one simulated bridge chip.
class SimulatedUsbDevice {
 public:
  virtual ~SimulatedUsbDevice() = default;
  // The host opened or closed the port.
  virtual void HostOpened() {}
  virtual void HostClosed() {}
  // Power went away and came back (port cycle, unplug and plug): the device
  // starts from scratch.
  virtual void PowerCycle() {}
  // Bytes from the host.
  virtual void HostWrite(const uint8_t* data, size_t size) = 0;
  // Bytes ready for the host; brings the device's time up to date first.
  virtual size_t Pending() = 0;
  // Takes up to `size` waiting bytes.
  virtual size_t HostRead(uint8_t* data, size_t size) = 0;
};

struct SimulatedPort {
  std::string SerialNumber;
  std::string Description = "ZK2 Receiver";
  EepromStrings Eeprom;  // SerialNumber and Description are copied in when empty
  uint32_t LocId = 0;
  std::shared_ptr<SimulatedUsbDevice> Device;
};

class SimDriver final : public Driver {
 public:
  // Device type the driver reports for the receiver's bridge chip.
  static constexpr uint32_t kDeviceType = 9;
  static constexpr int64_t kDefaultReEnumerateMs = 1000;

  explicit SimDriver(Clock& clock = systemClock());

  // --- the simulated bus -------------------------------------------------------
  void Plug(SimulatedPort port);
  // The device drops off the bus (an open handle stops working) or comes
  // back powered up afresh. False for an unknown serial number.
  bool Unplug(const std::string& serial);
  bool Replug(const std::string& serial);
  void SetReEnumerateDelayMs(int64_t ms);
  // Faults of the bridge: opening is refused; every write fails.
  void SetRefuseOpen(const std::string& serial, bool refuse);
  void SetFailWrites(const std::string& serial, bool fail);

  bool IsOpen(const std::string& serial) const;
  bool IsPresent(const std::string& serial) const;
  int CycleCount(const std::string& serial) const;

  // --- Driver --------------------------------------------------------------------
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
  struct Entry {
    SimulatedPort Port;
    bool Plugged = true;
    int64_t AbsentUntilMs = 0;  // after a port cycle
    Handle Open = 0;
    bool HandleDead = false;    // the device left the bus while open
    bool RefuseOpen = false;
    bool FailWrites = false;
    int Cycles = 0;
  };
  bool PresentLocked(const Entry& e) const;
  Entry* BySerialLocked(const std::string& serial);
  const Entry* BySerialLocked(const std::string& serial) const;
  // The open entry of a handle that still reaches its device, or nullptr.
  Entry* LiveLocked(Handle h, Status& why);
  // kOk for a handle that still reaches its device, else why not (takes the lock).
  Status CheckLive(Handle h);
  // As CheckLive, and hands out the device so it can be called without the lock.
  Status LiveDevice(Handle h, std::shared_ptr<SimulatedUsbDevice>& dev);

  Clock& clock_;
  mutable std::mutex m_;
  std::vector<Entry> entries_;
  std::vector<DeviceInfoNode> snapshot_;
  int64_t reEnumerateMs_ = kDefaultReEnumerateMs;
  Handle nextHandle_ = 0x5100;
};

}  // namespace zk::ftdi
