/*
 * Implements the Driver interface over libftdi1 when the build has it; otherwise the fallback
 * branch reports the library as unavailable and the factory returns nullptr. A single mutex guards
 * all driver state, and each open port owns its own ftdi_context, the serial it was opened with
 * and a receive buffer. CreateDeviceInfoList enumerates with a throw-away context and stores a
 * snapshot, and GetDeviceInfoList only copies that snapshot out, so it must be called first.
 * GetQueueStatus and Read pull chip data into the port's buffer through Fill, and Read serves that
 * buffer before touching the bus.
 */
#include "platform/ftdi/libftdi_driver.h"

#if defined(ZK_HAVE_LIBFTDI1)

#include <libftdi1/ftdi.h>
#include <libusb-1.0/libusb.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace zk::ftdi {

namespace {

class LibFtdiDriver final : public Driver {
 public:
  LibFtdiDriver() = default;
  // Every port still open is closed and its context freed, so a caller that never called Close
  // leaks nothing.
  ~LibFtdiDriver() override {
    std::lock_guard lk(m_);
    for (auto& [h, port] : open_) {
      ftdi_usb_close(port.ctx);
      ftdi_free(port.ctx);
    }
    open_.clear();
  }

  Status CreateDeviceInfoList(uint32_t& count) override {
    std::lock_guard lk(m_);
    count = 0;
    snapshot_.clear();
    ftdi_context* ctx = ftdi_new();
    if (!ctx) return kOtherError;
    ftdi_device_list* list = nullptr;
    const int n = ftdi_usb_find_all(ctx, &list, kReceiverVid, kReceiverPid);
    if (n < 0) {
      ftdi_free(ctx);
      return kOtherError;
    }
    // LocId is just the 1-based position in this enumeration: the third device found gets 3.
    uint32_t loc = 0;
    for (ftdi_device_list* d = list; d; d = d->next) {
      char manufacturer[64] = {}, description[64] = {}, serial[32] = {};
      DeviceInfoNode node;
      node.ID = kReceiverId;
      node.LocId = ++loc;
      // When the strings cannot be read, the node keeps an empty serial and description, so it can
      // never be flagged as opened and cannot be opened by serial.
      if (ftdi_usb_get_strings(ctx, d->dev, manufacturer, sizeof manufacturer, description, sizeof description,
                               serial, sizeof serial) == 0) {
        node.SerialNumber = serial;
        node.Description = description;
      }
      for (const auto& [h, port] : open_)
        if (!node.SerialNumber.empty() && port.serial == node.SerialNumber) {
          node.Flags |= kFlagOpened;
          node.FtHandle = h;
        }
      snapshot_.push_back(std::move(node));
    }
    ftdi_list_free(&list);
    ftdi_free(ctx);
    count = static_cast<uint32_t>(snapshot_.size());
    return kOk;
  }

  Status GetDeviceInfoList(std::vector<DeviceInfoNode>& nodes) override {
    std::lock_guard lk(m_);
    nodes = snapshot_;
    return kOk;
  }

  Status OpenBySerialNumber(const std::string& serial, Handle& handle) override {
    std::lock_guard lk(m_);
    handle = 0;
    if (serial.empty()) return kDeviceNotFound;
    // A second open of a serial this driver already holds fails with kDeviceNotOpened without
    // touching the bus.
    for (const auto& [h, port] : open_)
      if (port.serial == serial) return kDeviceNotOpened;
    ftdi_context* ctx = ftdi_new();
    if (!ctx) return kOtherError;
    if (ftdi_usb_open_desc(ctx, kReceiverVid, kReceiverPid, nullptr, serial.c_str()) != 0) {
      ftdi_free(ctx);
      return kDeviceNotOpened;
    }
    // Handles count up from 0x7100 and are not reused while the driver lives; 0 is never issued.
    handle = next_++;
    open_[handle] = Port{ctx, serial, {}};
    return kOk;
  }

  Status SetUSBParameters(Handle h, uint32_t in, uint32_t out) override {
    return WithPort(h, [&](Port& p) {
      return ftdi_read_data_set_chunksize(p.ctx, in) == 0 && ftdi_write_data_set_chunksize(p.ctx, out) == 0;
    });
  }
  Status SetFlowControl(Handle h, FlowControl mode) override {
    // Our flow-control values are the chip's handshake bits.
    return WithPort(h, [&](Port& p) { return ftdi_setflowctrl(p.ctx, static_cast<int>(mode)) == 0; });
  }
  Status SetLatencyTimer(Handle h, uint8_t ms) override {
    // A latency of 0 ms is raised to 1 ms before it reaches the chip.
    return WithPort(h, [&](Port& p) { return ftdi_set_latency_timer(p.ctx, std::max<uint8_t>(ms, 1)) == 0; });
  }
  Status SetTimeouts(Handle h, uint32_t readMs, uint32_t writeMs) override {
    return WithPort(h, [&](Port& p) {
      // These context fields are read by later transfers, so the new time-outs apply from the next
      // read or write.
      p.ctx->usb_read_timeout = static_cast<int>(readMs);
      p.ctx->usb_write_timeout = static_cast<int>(writeMs);
      return true;
    });
  }
  Status ReadEeprom(Handle h, EepromStrings& strings) override {
    return WithPort(h, [&](Port& p) {
      // The EEPROM image must be read and decoded before its strings can be fetched; either step
      // failing gives kIoError.
      if (ftdi_read_eeprom(p.ctx) != 0 || ftdi_eeprom_decode(p.ctx, 0) != 0) return false;
      char manufacturer[64] = {}, product[64] = {}, serial[32] = {};
      if (ftdi_eeprom_get_strings(p.ctx, manufacturer, sizeof manufacturer, product, sizeof product, serial,
                                  sizeof serial) != 0)
        return false;
      strings.Manufacturer = manufacturer;
      strings.ManufacturerId.clear();  // the library does not keep this one
      strings.Description = product;
      strings.SerialNumber = serial;
      return true;
    });
  }
  Status GetQueueStatus(Handle h, uint32_t& rxBytes) override {
    rxBytes = 0;
    return WithPort(h, [&](Port& p) {
      // The reported size is what the local buffer now holds, which can include bytes left from
      // earlier Fill calls.
      if (!Fill(p)) return false;
      rxBytes = static_cast<uint32_t>(p.rx.size());
      return true;
    });
  }
  Status Read(Handle h, void* buffer, uint32_t size, uint32_t& bytesRead) override {
    bytesRead = 0;
    if (!buffer && size > 0) return kInvalidParameter;
    return WithPort(h, [&](Port& p) {
      // The bus is read only when the buffer cannot satisfy the request: with 100 bytes buffered
      // and size 64, no transfer happens, 64 bytes are copied and 36 stay.
      if (p.rx.size() < size && !Fill(p)) return false;
      const size_t n = std::min<size_t>(size, p.rx.size());
      std::memcpy(buffer, p.rx.data(), n);
      p.rx.erase(p.rx.begin(), p.rx.begin() + static_cast<std::ptrdiff_t>(n));
      bytesRead = static_cast<uint32_t>(n);
      return true;
    });
  }
  Status Write(Handle h, const void* data, uint32_t size, uint32_t& bytesWritten) override {
    bytesWritten = 0;
    if (!data && size > 0) return kInvalidParameter;
    return WithPort(h, [&](Port& p) {
      // The library may accept fewer bytes than asked; that partial count is reported with kOk.
      const int n = ftdi_write_data(p.ctx, static_cast<const unsigned char*>(data), static_cast<int>(size));
      if (n < 0) return false;
      bytesWritten = static_cast<uint32_t>(n);
      return true;
    });
  }
  Status Close(Handle h) override {
    std::lock_guard lk(m_);
    auto it = open_.find(h);
    if (it == open_.end()) return kInvalidHandle;
    // The context is freed and the handle dropped even when the close fails, so the handle is
    // invalid afterwards whatever the status.
    const bool ok = ftdi_usb_close(it->second.ctx) == 0;
    ftdi_free(it->second.ctx);
    open_.erase(it);
    return ok ? kOk : kIoError;
  }
  // Fails with kIoError when the context has no libusb device; the port stays in the table, so the
  // caller must still Close it.
  Status CyclePort(Handle h) override {
    // A bus reset makes the device drop off and enumerate again.
    return WithPort(h, [&](Port& p) { return p.ctx->usb_dev && libusb_reset_device(p.ctx->usb_dev) == 0; });
  }

 private:
  struct Port {
    ftdi_context* ctx = nullptr;
    std::string serial;
    std::vector<uint8_t> rx;  // delivered by the chip, not yet read
  };

  // Runs the action under the lock and maps its bool to kOk or kIoError; an unknown handle gives
  // kInvalidHandle. The lock is held through blocking reads.
  template <typename F>
  Status WithPort(Handle h, F&& f) {
    std::lock_guard lk(m_);
    auto it = open_.find(h);
    if (it == open_.end()) return kInvalidHandle;
    return f(it->second) ? kOk : kIoError;
  }

  // Moves what the chip has delivered into the local buffer (bounded).
  static bool Fill(Port& p) {
    // The loop stops on an empty read, on a short read, or once 4 MiB (1 << 22 bytes) is buffered;
    // the cap can be passed by up to one chunk, e.g. 4194300 buffered plus 16384 gives 4210684.
    constexpr size_t kMaxBuffered = 1u << 22;
    uint8_t chunk[16384];
    while (p.rx.size() < kMaxBuffered) {
      const int n = ftdi_read_data(p.ctx, chunk, sizeof chunk);
      if (n < 0) return false;
      if (n == 0) break;
      p.rx.insert(p.rx.end(), chunk, chunk + n);
      if (static_cast<size_t>(n) < sizeof chunk) break;
    }
    return true;
  }

  std::mutex m_;
  std::map<Handle, Port> open_;
  std::vector<DeviceInfoNode> snapshot_;
  Handle next_ = 0x7100;
};

}  // namespace

bool LibFtdiAvailable() { return true; }

// A context is created and freed once to confirm the USB stack initialises before the driver is
// handed out.
std::shared_ptr<Driver> MakeLibFtdiDriver() {
  // Check once that the USB stack can be used at all.
  ftdi_context* probe = ftdi_new();
  if (!probe) return nullptr;
  ftdi_free(probe);
  return std::make_shared<LibFtdiDriver>();
}

}  // namespace zk::ftdi

#else

namespace zk::ftdi {
bool LibFtdiAvailable() { return false; }
std::shared_ptr<Driver> MakeLibFtdiDriver() { return nullptr; }
}  // namespace zk::ftdi

#endif
