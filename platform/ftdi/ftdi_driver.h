#pragma once
// The USB serial-bridge driver as the link uses it. The receiver sits behind a
// bridge chip whose vendor library offers a handful of calls; this interface
// is exactly the set the connection thread relies on, so that it can run over
// the simulated receiver, a scripted test driver or real hardware.
//
// Every call returns a status; 0 (kOk) is success and the link relies on no
// other value. Calls on one driver object may come from several threads; every
// implementation is thread-safe.
#include <cstdint>
#include <string>
#include <vector>

namespace zk::ftdi {

using Status = uint32_t;
using Handle = uint64_t;  // 0 = no device open

// Status values of our own backends. Only kOk carries meaning for callers.
inline constexpr Status kOk = 0;
inline constexpr Status kInvalidHandle = 1;
inline constexpr Status kDeviceNotFound = 2;
inline constexpr Status kDeviceNotOpened = 3;
inline constexpr Status kIoError = 4;
inline constexpr Status kInvalidParameter = 6;
inline constexpr Status kOtherError = 18;

// Flag bit of an information node: the device is already open (here or in
// another program) and cannot be opened again.
inline constexpr uint32_t kFlagOpened = 0x1;

// Device id as the driver reports it: vendor id in the high half, product id
// in the low half.
constexpr uint32_t MakeDeviceId(uint16_t vid, uint16_t pid) { return (uint32_t(vid) << 16) | pid; }
inline constexpr uint16_t kReceiverVid = 0x0403;
inline constexpr uint16_t kReceiverPid = 0x6015;
inline constexpr uint32_t kReceiverId = MakeDeviceId(kReceiverVid, kReceiverPid);  // 0x04036015

// One attached device, in the order the driver enumerates them.
struct DeviceInfoNode {
  uint32_t Flags = 0;
  uint32_t Type = 0;
  uint32_t ID = 0;
  uint32_t LocId = 0;
  std::string SerialNumber;
  std::string Description;
  Handle FtHandle = 0;  // set while this process has it open
};

// The four strings stored in the device's EEPROM.
struct EepromStrings {
  std::string Manufacturer;
  std::string ManufacturerId;
  std::string Description;
  std::string SerialNumber;
};

enum class FlowControl : uint16_t { None = 0, RtsCts = 0x0100, DtrDsr = 0x0200, XonXoff = 0x0400 };

class Driver {
 public:
  virtual ~Driver() = default;

  // Rebuilds the driver's list of attached devices and reports their number.
  virtual Status CreateDeviceInfoList(uint32_t& count) = 0;
  // The list built by the last CreateDeviceInfoList.
  virtual Status GetDeviceInfoList(std::vector<DeviceInfoNode>& nodes) = 0;
  virtual Status OpenBySerialNumber(const std::string& serial, Handle& handle) = 0;
  virtual Status SetUSBParameters(Handle h, uint32_t inTransferSize, uint32_t outTransferSize) = 0;
  virtual Status SetFlowControl(Handle h, FlowControl mode) = 0;
  virtual Status SetLatencyTimer(Handle h, uint8_t ms) = 0;
  virtual Status SetTimeouts(Handle h, uint32_t readMs, uint32_t writeMs) = 0;
  virtual Status ReadEeprom(Handle h, EepromStrings& strings) = 0;
  // Bytes received and waiting to be read.
  virtual Status GetQueueStatus(Handle h, uint32_t& rxBytes) = 0;
  // Reads up to `size` bytes. Returns kOk with fewer bytes (possibly none)
  // when the read time-out passes first.
  virtual Status Read(Handle h, void* buffer, uint32_t size, uint32_t& bytesRead) = 0;
  virtual Status Write(Handle h, const void* data, uint32_t size, uint32_t& bytesWritten) = 0;
  virtual Status Close(Handle h) = 0;
  // Makes the device drop off the bus and enumerate again.
  virtual Status CyclePort(Handle h) = 0;
};

}  // namespace zk::ftdi
