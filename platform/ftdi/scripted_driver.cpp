/*
 * Implements a Driver whose devices, failures and incoming bytes are set by a test, recording what
 * was asked of it. Every Driver method runs under one mutex and first calls Enter, which counts
 * the call and hands out any scripted status before the handle is even checked, so a scripted
 * failure wins over a bad handle. A device's open state lives in its node's FtHandle and Flags,
 * and DeviceOf finds devices by that handle. The received-byte queue, the written log and the
 * configuration record are shared by all devices rather than kept per device.
 */
#include "platform/ftdi/scripted_driver.h"

#include <algorithm>
#include <cstring>

namespace zk::ftdi {

void ScriptedDriver::AddDevice(const DeviceInfoNode& node, const EepromStrings& eeprom) {
  std::lock_guard lk(m_);
  devices_.push_back({node, eeprom});
}

void ScriptedDriver::RemoveAllDevices() {
  std::lock_guard lk(m_);
  devices_.clear();
}

void ScriptedDriver::FailNext(Call c, Status status, int times) {
  std::lock_guard lk(m_);
  // A count of zero or less queues nothing.
  for (int i = 0; i < times; ++i) once_[c].push_back(status);
}

void ScriptedDriver::FailAlways(Call c, Status status) {
  std::lock_guard lk(m_);
  // Passing kOk removes the standing failure instead of storing kOk.
  if (status == kOk)
    always_.erase(c);
  else
    always_[c] = status;
}

void ScriptedDriver::LimitWrites(std::optional<uint32_t> maxBytes) {
  std::lock_guard lk(m_);
  writeLimit_ = maxBytes;
}

void ScriptedDriver::PushIncoming(const std::vector<uint8_t>& bytes) { PushIncoming(bytes.data(), bytes.size()); }

void ScriptedDriver::PushIncoming(const uint8_t* data, size_t size) {
  std::lock_guard lk(m_);
  rx_.insert(rx_.end(), data, data + size);
}

void ScriptedDriver::SetPollHook(std::function<void(ScriptedDriver&, uint64_t)> hook) {
  std::lock_guard lk(m_);
  pollHook_ = std::move(hook);
}

int ScriptedDriver::CallCount(Call c) const {
  std::lock_guard lk(m_);
  return counts_[static_cast<int>(c)];
}

std::vector<uint8_t> ScriptedDriver::Written() const {
  std::lock_guard lk(m_);
  return written_;
}

std::vector<uint32_t> ScriptedDriver::ReadRequests() const {
  std::lock_guard lk(m_);
  return readRequests_;
}

size_t ScriptedDriver::Waiting() const {
  std::lock_guard lk(m_);
  return rx_.size();
}

bool ScriptedDriver::IsOpen() const {
  std::lock_guard lk(m_);
  // True while any device holds a nonzero handle.
  return std::any_of(devices_.begin(), devices_.end(), [](const Device& d) { return d.Node.FtHandle != 0; });
}

ScriptedDriver::Config ScriptedDriver::LastConfig() const {
  std::lock_guard lk(m_);
  return config_;
}

Status ScriptedDriver::Enter(Call c) {
  ++counts_[static_cast<int>(c)];
  auto it = once_.find(c);
  // One-shot failures are used before a standing one: with FailAlways(Read, kIoError) and
  // FailNext(Read, kDeviceNotFound), the first Read gets kDeviceNotFound and later ones kIoError.
  if (it != once_.end() && !it->second.empty()) {
    Status s = it->second.front();
    it->second.pop_front();
    return s;
  }
  auto a = always_.find(c);
  return a != always_.end() ? a->second : kOk;
}

ScriptedDriver::Device* ScriptedDriver::DeviceOf(Handle h) {
  // Handle 0 never matches, even though closed devices carry FtHandle 0.
  if (h == 0) return nullptr;
  for (auto& d : devices_)
    if (d.Node.FtHandle == h) return &d;
  return nullptr;
}

Status ScriptedDriver::CreateDeviceInfoList(uint32_t& count) {
  std::lock_guard lk(m_);
  // Any nonzero status from Enter is returned as the failure; this relies on kOk converting to
  // false.
  if (Status s = Enter(Call::CreateDeviceInfoList)) return s;
  snapshot_.clear();
  // The snapshot copies the nodes, so later opens and closes show only after the next
  // CreateDeviceInfoList.
  for (const auto& d : devices_) snapshot_.push_back(d.Node);
  count = static_cast<uint32_t>(snapshot_.size());
  return kOk;
}

Status ScriptedDriver::GetDeviceInfoList(std::vector<DeviceInfoNode>& nodes) {
  std::lock_guard lk(m_);
  if (Status s = Enter(Call::GetDeviceInfoList)) return s;
  nodes = snapshot_;
  return kOk;
}

Status ScriptedDriver::OpenBySerialNumber(const std::string& serial, Handle& handle) {
  std::lock_guard lk(m_);
  handle = 0;
  if (Status s = Enter(Call::OpenBySerialNumber)) return s;
  for (auto& d : devices_) {
    if (d.Node.SerialNumber != serial) continue;
    // Only the first device with a matching serial is considered; if it is already open the call
    // fails with kDeviceNotOpened, and a serial with no match gives kDeviceNotFound.
    if (d.Node.Flags & kFlagOpened) return kDeviceNotOpened;
    d.Node.Flags |= kFlagOpened;
    // Handles start at 0x1001 and only grow.
    d.Node.FtHandle = ++nextHandle_;
    handle = d.Node.FtHandle;
    return kOk;
  }
  return kDeviceNotFound;
}

Status ScriptedDriver::SetUSBParameters(Handle h, uint32_t in, uint32_t out) {
  std::lock_guard lk(m_);
  if (Status s = Enter(Call::SetUSBParameters)) return s;
  if (!DeviceOf(h)) return kInvalidHandle;
  // The configuration record is driver-wide, so the last call on any handle wins.
  config_.InTransferSize = in;
  config_.OutTransferSize = out;
  return kOk;
}

Status ScriptedDriver::SetFlowControl(Handle h, FlowControl mode) {
  std::lock_guard lk(m_);
  if (Status s = Enter(Call::SetFlowControl)) return s;
  if (!DeviceOf(h)) return kInvalidHandle;
  config_.Flow = mode;
  return kOk;
}

Status ScriptedDriver::SetLatencyTimer(Handle h, uint8_t ms) {
  std::lock_guard lk(m_);
  if (Status s = Enter(Call::SetLatencyTimer)) return s;
  if (!DeviceOf(h)) return kInvalidHandle;
  config_.Latency = ms;
  return kOk;
}

Status ScriptedDriver::SetTimeouts(Handle h, uint32_t readMs, uint32_t writeMs) {
  std::lock_guard lk(m_);
  if (Status s = Enter(Call::SetTimeouts)) return s;
  if (!DeviceOf(h)) return kInvalidHandle;
  config_.ReadTimeout = readMs;
  config_.WriteTimeout = writeMs;
  return kOk;
}

Status ScriptedDriver::ReadEeprom(Handle h, EepromStrings& strings) {
  std::lock_guard lk(m_);
  if (Status s = Enter(Call::ReadEeprom)) return s;
  Device* d = DeviceOf(h);
  if (!d) return kInvalidHandle;
  strings = d->Eeprom;
  return kOk;
}

Status ScriptedDriver::GetQueueStatus(Handle h, uint32_t& rxBytes) {
  // The hook is copied under the lock and then run without it, so it can call PushIncoming or
  // other locking members without deadlock; it runs and the poll index advances even when this
  // call then fails.
  std::function<void(ScriptedDriver&, uint64_t)> hook;
  uint64_t poll = 0;
  {
    std::lock_guard lk(m_);
    hook = pollHook_;
    poll = polls_++;
  }
  if (hook) hook(*this, poll);
  std::lock_guard lk(m_);
  rxBytes = 0;
  if (Status s = Enter(Call::GetQueueStatus)) return s;
  if (!DeviceOf(h)) return kInvalidHandle;
  // Clamped so a queue larger than 32 bits still reports a valid count.
  rxBytes = static_cast<uint32_t>(std::min<size_t>(rx_.size(), UINT32_MAX));
  return kOk;
}

Status ScriptedDriver::Read(Handle h, void* buffer, uint32_t size, uint32_t& bytesRead) {
  std::lock_guard lk(m_);
  bytesRead = 0;
  // The requested size is recorded before any failure check, so failed reads appear in
  // ReadRequests too.
  readRequests_.push_back(size);
  if (Status s = Enter(Call::Read)) return s;
  if (!DeviceOf(h)) return kInvalidHandle;
  const size_t n = std::min<size_t>(size, rx_.size());
  auto* out = static_cast<uint8_t*>(buffer);
  std::copy_n(rx_.begin(), n, out);
  rx_.erase(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(n));
  bytesRead = static_cast<uint32_t>(n);
  return kOk;
}

Status ScriptedDriver::Write(Handle h, const void* data, uint32_t size, uint32_t& bytesWritten) {
  std::lock_guard lk(m_);
  bytesWritten = 0;
  if (Status s = Enter(Call::Write)) return s;
  if (!DeviceOf(h)) return kInvalidHandle;
  // With a limit of 3, a 10-byte write logs 3 bytes and reports 3 with kOk; a limit of 0 logs
  // nothing.
  if (writeLimit_) size = std::min(size, *writeLimit_);
  const auto* p = static_cast<const uint8_t*>(data);
  written_.insert(written_.end(), p, p + size);
  bytesWritten = size;
  return kOk;
}

Status ScriptedDriver::Close(Handle h) {
  std::lock_guard lk(m_);
  if (Status s = Enter(Call::Close)) return s;
  Device* d = DeviceOf(h);
  if (!d) return kInvalidHandle;
  // Closing clears the open state only; queued incoming bytes and the written log stay.
  d->Node.FtHandle = 0;
  d->Node.Flags &= ~kFlagOpened;
  return kOk;
}

Status ScriptedDriver::CyclePort(Handle h) {
  std::lock_guard lk(m_);
  if (Status s = Enter(Call::CyclePort)) return s;
  // Only validates the handle: the device stays open and nothing else changes.
  return DeviceOf(h) ? kOk : kInvalidHandle;
}

}  // namespace zk::ftdi
