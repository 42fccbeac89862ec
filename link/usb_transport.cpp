/*
 * Opens, reads and writes a USB serial-bridge device through the driver interface. DoConnect picks
 * the DeviceNumber-th free device whose id matches VID and PID, opens it by serial number, applies
 * transfer sizes, latency and timeouts, and caches its EEPROM strings under eepromMutex_. DoRead
 * polls the receive queue and reads in bursts, while DoWriteBuffer and SendCommand write at most
 * kMaxWrite bytes per driver call. An error disconnect sets cycleRequested_, and DoDisconnect
 * cycles the port before closing the handle it takes out of handle_.
 */
#include "link/usb_transport.h"

#include <stdexcept>

namespace zk {

namespace {
// Sizes of the device's EEPROM string fields (including the terminator).
std::string Cut(const std::string& s, size_t bufferSize) { return s.substr(0, bufferSize - 1); }
}  // namespace

TconnAFTDI::TconnAFTDI(ftdi::Driver& driver, bool silent, Clock& clock)
    : TabsConnAUSB(silent, clock), driver_(driver) {
  // GetVer here adds 0x100 on top of the base value, which leaves the low byte alone, so the low
  // byte must still equal the ancestor's kVersion or construction throws.
  if ((GetVer() & 0xFF) != TCustomConnectionA::kVersion) throw std::logic_error("ConnA Ancestor Version Differs");
  SetDeviceNumber(0);
}

TconnAFTDI::~TconnAFTDI() {
  Shutdown();  // the thread calls into this class: stop it while it is whole
  // exchange(0) makes the close happen once and leaves later readers of handle_ seeing no device.
  if (ftdi::Handle h = handle_.exchange(0)) driver_.Close(h);
}

bool TconnAFTDI::ConnectParamsValid() const { return VID() != 0 && PID() != 0 && DeviceNumber() != -1; }

std::vector<ftdi::DeviceInfoNode> TconnAFTDI::ListDevices(uint32_t id) {
  std::vector<ftdi::DeviceInfoNode> out;
  uint32_t count = 0;
  // A failed count, or a count of zero, gives an empty list without asking for the node list.
  if (driver_.CreateDeviceInfoList(count) != ftdi::kOk || count == 0) return out;
  std::vector<ftdi::DeviceInfoNode> nodes;
  if (driver_.GetDeviceInfoList(nodes) != ftdi::kOk) return out;
  for (const auto& n : nodes)
    if (!(n.Flags & ftdi::kFlagOpened) && n.ID == id) out.push_back(n);
  return out;
}

TConnAStatus TconnAFTDI::DoConnect() {
  const auto devices = ListDevices(ftdi::MakeDeviceId(VID(), PID()));
  const int number = DeviceNumber();
  // A negative number or one past the free devices is not an error: after a short sleep it reports
  // stConnecting.
  if (number < 0 || static_cast<size_t>(number) >= devices.size()) {
    Sleep(100);
    return TConnAStatus::stConnecting;  // no device yet
  }
  ftdi::Handle h = 0;
  // A zero handle counts as a failure because 0 means no device everywhere in this class.
  if (driver_.OpenBySerialNumber(devices[static_cast<size_t>(number)].SerialNumber, h) != ftdi::kOk || h == 0)
    return TConnAStatus::stUnableToConnect;
  handle_.store(h);
  // A cycle request left over from an earlier connection must not hit the new handle.
  cycleRequested_.store(false);
  // A failure of any of these shows later as a read or write failure.
  driver_.SetUSBParameters(h, inSize_.load(), outSize_.load());
  driver_.SetFlowControl(h, ftdi::FlowControl::None);
  driver_.SetLatencyTimer(h, latency_.load());
  driver_.SetTimeouts(h, 100, 100);
  ftdi::EepromStrings ee;
  driver_.ReadEeprom(h, ee);
  {
    std::lock_guard lk(eepromMutex_);
    eeprom_ = {Cut(ee.Manufacturer, 32), Cut(ee.ManufacturerId, 16), Cut(ee.Description, 64),
               Cut(ee.SerialNumber, 16)};
  }
  return TConnAStatus::stConnected;
}

TConnAStatus TconnAFTDI::DoDisconnect() {
  const ftdi::Handle h = handle_.exchange(0);
  if (!h) return TConnAStatus::stDisconnecting;
  if (cycleRequested_.exchange(false)) driver_.CyclePort(h);
  return driver_.Close(h) == ftdi::kOk ? TConnAStatus::stDisconnecting : TConnAStatus::stError;
}

TConnAStatus TconnAFTDI::DoRead(std::vector<uint8_t>& data, size_t& dataSize, int& delay) {
  const ftdi::Handle h = handle_.load();
  if (!h) return TConnAStatus::stDisconnected;
  dataSize = 0;
  uint32_t waiting = 0;
  if (driver_.GetQueueStatus(h, waiting) != ftdi::kOk) return TConnAStatus::stDisconnectedFromDevice;
  // A trickle is collected over a few polls; a burst is read at once.
  const bool readNow = (delay <= 0 && waiting > 0) || waiting > kReadAtOnce;
  // Example with kPollCountdown 5: after a read, small backlogs are skipped for five polls while
  // delay falls 5 to 0, then read on the next poll; a poll with more than kReadAtOnce bytes reads
  // at once.
  if (waiting <= kReadAtOnce) --delay;
  if (!readNow) return TConnAStatus::stConnected;
  delay = kPollCountdown;
  const size_t want = size_t(waiting) * 4;
  // Example: a backlog grew the buffer to 4 MiB; when 10000 bytes wait, want is 40000, so the
  // buffer is swapped for a fresh one of that size and the large one is freed.
  if (data.size() > kKeptReadBytes && want <= kKeptReadBytes) std::vector<uint8_t>(want).swap(data);
  if (data.size() < want) data.resize(want);
  uint32_t got = 0;
  if (driver_.Read(h, data.data(), static_cast<uint32_t>(want), got) != ftdi::kOk) {
    dataSize = 0;
    return TConnAStatus::stDisconnectedFromDevice;
  }
  // got is clamped so dataSize never claims more than the buffer holds.
  dataSize = std::min<size_t>(got, want);
  return TConnAStatus::stConnected;
}

TConnAStatus TconnAFTDI::DoWriteBuffer(const uint8_t* data, size_t size, size_t& written) {
  written = 0;
  const ftdi::Handle h = handle_.load();
  if (!h) return TConnAStatus::stDisconnected;
  uint32_t n = 0;
  const auto chunk = static_cast<uint32_t>(std::min<size_t>(size, kMaxWrite));
  if (driver_.Write(h, data, chunk, n) != ftdi::kOk) return TConnAStatus::stError;  // caller resets the device
  // A short write is reported through written; the remaining bytes are the caller's to send.
  written = std::min<size_t>(n, chunk);
  return TConnAStatus::stConnected;
}

bool TconnAFTDI::SendCommand(const uint8_t* data, size_t size) {
  // With BufferedSend the base's handling is all; otherwise the bytes are written directly below.
  if (!TabsConnAUSB::SendCommand(data, size)) return false;
  if (BufferedSend()) return true;
  size_t done = 0;
  int stalled = 0;
  while (done < size) {
    const ftdi::Handle h = handle_.load();
    uint32_t n = 0;
    const auto chunk = static_cast<uint32_t>(std::min<size_t>(size - done, kMaxWrite));
    const bool ok = h && driver_.Write(h, data + done, chunk, n) == ftdi::kOk;
    // Only consecutive successful zero-byte writes count; any progress resets the count, so ten
    // empty writes in a row end the send.
    stalled = ok && n == 0 ? stalled + 1 : 0;
    if (!ok || stalled == kMaxStalledWrites) {
      Disconnect(TConnAStatus::stError);
      return false;
    }
    done += std::min<size_t>(n, chunk);
  }
  return true;
}

void TconnAFTDI::Disconnect(TConnAStatus disconnectMessage) {
  // The cycle is only requested when a handle is open; DoDisconnect consumes the flag.
  if (disconnectMessage == TConnAStatus::stError && handle_.load() != 0) cycleRequested_.store(true);
  TabsConnAUSB::Disconnect(disconnectMessage);
}

std::string TconnAFTDI::Manufacturer() const {
  std::lock_guard lk(eepromMutex_);
  return eeprom_.Manufacturer;
}
std::string TconnAFTDI::ManufacturerID() const {
  std::lock_guard lk(eepromMutex_);
  return eeprom_.ManufacturerId;
}
std::string TconnAFTDI::Description() const {
  std::lock_guard lk(eepromMutex_);
  return eeprom_.Description;
}
std::string TconnAFTDI::SerialNumber() const {
  std::lock_guard lk(eepromMutex_);
  return eeprom_.SerialNumber;
}

}  // namespace zk
