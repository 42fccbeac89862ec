/*
 * Simulates a bus of receiver ports keyed by serial number, each entry tracking whether it is
 * plugged, an absence window after a port cycle, its open handle and whether that handle still
 * reaches the device. A device counts as present when plugged and the clock has passed its window;
 * only present devices enumerate or open. The mutex guards only the entry table: every call into a
 * SimulatedUsbDevice happens after the lock is released, through a copied shared_ptr. Unplugging
 * or cycling marks an open handle dead, so later calls on it fail with kIoError until it is closed
 * and a new one opened.
 */
#include "platform/ftdi/sim_driver.h"

#include <algorithm>

namespace zk::ftdi {

SimDriver::SimDriver(Clock& clock) : clock_(clock) {}

void SimDriver::Plug(SimulatedPort port) {
  // Blank EEPROM strings fall back to the port's serial and description.
  if (port.Eeprom.SerialNumber.empty()) port.Eeprom.SerialNumber = port.SerialNumber;
  if (port.Eeprom.Description.empty()) port.Eeprom.Description = port.Description;
  // The device pointer is copied before the port is moved into the table, so PowerCycle can run
  // after the lock is released.
  std::shared_ptr<SimulatedUsbDevice> dev = port.Device;
  {
    std::lock_guard lk(m_);
    // A known serial is replaced in place and made present again, keeping its open handle, dead
    // flag, cycle count and fault settings.
    if (Entry* e = BySerialLocked(port.SerialNumber)) {
      e->Port = std::move(port);
      e->Plugged = true;
      e->AbsentUntilMs = 0;
    } else {
      Entry n;
      // A new entry without a LocId gets one from its position: a third entry (table size 2) gets
      // 0x1003.
      if (port.LocId == 0) port.LocId = 0x1000 + static_cast<uint32_t>(entries_.size()) + 1;
      n.Port = std::move(port);
      entries_.push_back(std::move(n));
    }
  }
  if (dev) dev->PowerCycle();
}

bool SimDriver::Unplug(const std::string& serial) {
  std::lock_guard lk(m_);
  Entry* e = BySerialLocked(serial);
  if (!e) return false;
  e->Plugged = false;
  // The entry stays open with a dead handle, so its calls give kIoError until Close.
  if (e->Open != 0) e->HandleDead = true;
  return true;
}

bool SimDriver::Replug(const std::string& serial) {
  std::shared_ptr<SimulatedUsbDevice> dev;
  {
    std::lock_guard lk(m_);
    Entry* e = BySerialLocked(serial);
    if (!e) return false;
    // An entry that is already plugged returns true with no power cycle, and any absence window
    // from a port cycle is left running.
    if (e->Plugged) return true;
    e->Plugged = true;
    e->AbsentUntilMs = 0;
    dev = e->Port.Device;
  }
  if (dev) dev->PowerCycle();
  return true;
}

void SimDriver::SetReEnumerateDelayMs(int64_t ms) {
  std::lock_guard lk(m_);
  // Negative delays are clamped to zero.
  reEnumerateMs_ = std::max<int64_t>(0, ms);
}

void SimDriver::SetRefuseOpen(const std::string& serial, bool refuse) {
  std::lock_guard lk(m_);
  if (Entry* e = BySerialLocked(serial)) e->RefuseOpen = refuse;
}

void SimDriver::SetFailWrites(const std::string& serial, bool fail) {
  std::lock_guard lk(m_);
  if (Entry* e = BySerialLocked(serial)) e->FailWrites = fail;
}

bool SimDriver::IsOpen(const std::string& serial) const {
  std::lock_guard lk(m_);
  const Entry* e = BySerialLocked(serial);
  return e && e->Open != 0;
}

bool SimDriver::IsPresent(const std::string& serial) const {
  std::lock_guard lk(m_);
  const Entry* e = BySerialLocked(serial);
  return e && PresentLocked(*e);
}

int SimDriver::CycleCount(const std::string& serial) const {
  std::lock_guard lk(m_);
  const Entry* e = BySerialLocked(serial);
  return e ? e->Cycles : 0;
}

bool SimDriver::PresentLocked(const Entry& e) const {
  // After a cycle at 5000 ms with a 1000 ms delay, the device is absent until nowMs reaches 6000.
  return e.Plugged && clock_.nowMs() >= e.AbsentUntilMs;
}

SimDriver::Entry* SimDriver::BySerialLocked(const std::string& serial) {
  for (Entry& e : entries_)
    if (e.Port.SerialNumber == serial) return &e;
  return nullptr;
}

const SimDriver::Entry* SimDriver::BySerialLocked(const std::string& serial) const {
  for (const Entry& e : entries_)
    if (e.Port.SerialNumber == serial) return &e;
  return nullptr;
}

// Handle 0 and handles no entry holds give kInvalidHandle; a held handle whose device is dead or
// absent gives kIoError.
SimDriver::Entry* SimDriver::LiveLocked(Handle h, Status& why) {
  if (h == 0) {
    why = kInvalidHandle;
    return nullptr;
  }
  for (Entry& e : entries_) {
    if (e.Open != h) continue;
    if (e.HandleDead || !PresentLocked(e)) {
      why = kIoError;
      return nullptr;
    }
    return &e;
  }
  why = kInvalidHandle;
  return nullptr;
}

Status SimDriver::CheckLive(Handle h) {
  std::lock_guard lk(m_);
  Status why = kOk;
  return LiveLocked(h, why) ? kOk : why;
}

Status SimDriver::LiveDevice(Handle h, std::shared_ptr<SimulatedUsbDevice>& dev) {
  std::lock_guard lk(m_);
  Status why = kOk;
  Entry* e = LiveLocked(h, why);
  if (!e) return why;
  dev = e->Port.Device;
  return kOk;
}

Status SimDriver::CreateDeviceInfoList(uint32_t& count) {
  std::lock_guard lk(m_);
  snapshot_.clear();
  for (const Entry& e : entries_) {
    if (!PresentLocked(e)) continue;
    DeviceInfoNode n;
    // Only present entries are listed, so a device inside its absence window disappears from the
    // snapshot.
    n.Flags = e.Open != 0 ? kFlagOpened : 0;
    n.Type = kDeviceType;
    n.ID = kReceiverId;
    n.LocId = e.Port.LocId;
    n.SerialNumber = e.Port.SerialNumber;
    n.Description = e.Port.Description;
    n.FtHandle = e.Open;
    snapshot_.push_back(std::move(n));
  }
  count = static_cast<uint32_t>(snapshot_.size());
  return kOk;
}

Status SimDriver::GetDeviceInfoList(std::vector<DeviceInfoNode>& nodes) {
  std::lock_guard lk(m_);
  nodes = snapshot_;
  return kOk;
}

Status SimDriver::OpenBySerialNumber(const std::string& serial, Handle& handle) {
  std::shared_ptr<SimulatedUsbDevice> dev;
  {
    std::lock_guard lk(m_);
    handle = 0;
    Entry* e = BySerialLocked(serial);
    if (!e || !PresentLocked(*e)) return kDeviceNotFound;
    // An entry already open, or one set to refuse, gives kDeviceNotOpened.
    if (e->Open != 0 || e->RefuseOpen) return kDeviceNotOpened;
    // Handles count up from 0x5100 and a fresh handle starts live.
    e->Open = handle = nextHandle_++;
    e->HandleDead = false;
    dev = e->Port.Device;
  }
  if (dev) dev->HostOpened();
  return kOk;
}

// The configuration calls only validate the handle; nothing is stored.
Status SimDriver::SetUSBParameters(Handle h, uint32_t, uint32_t) { return CheckLive(h); }

Status SimDriver::SetFlowControl(Handle h, FlowControl) { return CheckLive(h); }

Status SimDriver::SetLatencyTimer(Handle h, uint8_t) { return CheckLive(h); }

Status SimDriver::SetTimeouts(Handle h, uint32_t, uint32_t) { return CheckLive(h); }

Status SimDriver::ReadEeprom(Handle h, EepromStrings& strings) {
  std::lock_guard lk(m_);
  Status why = kOk;
  Entry* e = LiveLocked(h, why);
  if (!e) return why;
  strings = e->Port.Eeprom;
  return kOk;
}

Status SimDriver::GetQueueStatus(Handle h, uint32_t& rxBytes) {
  rxBytes = 0;
  std::shared_ptr<SimulatedUsbDevice> dev;
  if (Status s = LiveDevice(h, dev)) return s;
  // A port without a device reports zero waiting bytes.
  if (dev) rxBytes = static_cast<uint32_t>(std::min<size_t>(dev->Pending(), UINT32_MAX));
  return kOk;
}

Status SimDriver::Read(Handle h, void* buffer, uint32_t size, uint32_t& bytesRead) {
  bytesRead = 0;
  std::shared_ptr<SimulatedUsbDevice> dev;
  if (Status s = LiveDevice(h, dev)) return s;
  // The handle is checked before the buffer, so a dead handle reports kIoError even with a null
  // buffer.
  if (!buffer && size > 0) return kInvalidParameter;
  // Unlike the vendor library this read does not wait for its time-out when
  // fewer bytes are waiting than asked for: it hands over what is there.
  if (dev && size > 0) bytesRead = static_cast<uint32_t>(dev->HostRead(static_cast<uint8_t*>(buffer), size));
  return kOk;
}

Status SimDriver::Write(Handle h, const void* data, uint32_t size, uint32_t& bytesWritten) {
  bytesWritten = 0;
  std::shared_ptr<SimulatedUsbDevice> dev;
  {
    std::lock_guard lk(m_);
    Status why = kOk;
    Entry* e = LiveLocked(h, why);
    if (!e) return why;
    // The write fault is checked under the lock, before the parameters.
    if (e->FailWrites) return kIoError;
    dev = e->Port.Device;
  }
  if (!data && size > 0) return kInvalidParameter;
  if (dev && size > 0) dev->HostWrite(static_cast<const uint8_t*>(data), size);
  // The full size is reported as written even when the port has no device.
  bytesWritten = size;
  return kOk;
}

Status SimDriver::Close(Handle h) {
  std::shared_ptr<SimulatedUsbDevice> dev;
  {
    std::lock_guard lk(m_);
    Entry* found = nullptr;
    // The entry is found whatever its dead flag or presence, so a dead handle can still be closed
    // with kOk.
    for (Entry& e : entries_)
      if (h != 0 && e.Open == h) found = &e;
    if (!found) return kInvalidHandle;
    found->Open = 0;
    const bool reachable = !found->HandleDead && PresentLocked(*found);
    found->HandleDead = false;
    // HostClosed is sent only to a device that still reaches the host.
    if (reachable) dev = found->Port.Device;
  }
  if (dev) dev->HostClosed();
  return kOk;
}

Status SimDriver::CyclePort(Handle h) {
  std::shared_ptr<SimulatedUsbDevice> dev;
  {
    std::lock_guard lk(m_);
    Status why = kOk;
    Entry* e = LiveLocked(h, why);
    if (!e) return why;
    // The device drops off the bus at once; the handle stays to be closed,
    // and the device enumerates again, powered up afresh, after the delay.
    e->HandleDead = true;
    // The handle is marked dead and stays so after the device comes back, so the caller must close
    // and reopen.
    e->AbsentUntilMs = clock_.nowMs() + reEnumerateMs_;
    ++e->Cycles;
    dev = e->Port.Device;
  }
  // The device is reset at the moment of the cycle, not when it reappears.
  if (dev) dev->PowerCycle();
  return kOk;
}

}  // namespace zk::ftdi
