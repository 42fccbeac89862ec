#pragma once
// USB identity of a device (TabsConnAUSB) and the transport over the USB
// serial-bridge driver (TconnAFTDI).
#include <atomic>
#include <string>
#include <vector>

#include "link/connection.h"
#include "platform/ftdi/ftdi_driver.h"

namespace zk {

class TabsConnAUSB : public TCustomConnectionA {
 public:
  using TCustomConnectionA::TCustomConnectionA;

  uint16_t VID() const { return vid_.load(); }
  uint16_t PID() const { return pid_.load(); }
  int DeviceNumber() const { return deviceNumber_.load(); }
  virtual void SetVID(uint16_t v) { vid_.store(v); }
  virtual void SetPID(uint16_t v) { pid_.store(v); }
  // Index among the free devices that match VID and PID; -1 means none chosen.
  virtual void SetDeviceNumber(int n) { deviceNumber_.store(n); }

 private:
  std::atomic<uint16_t> vid_{0};
  std::atomic<uint16_t> pid_{0};
  std::atomic<int> deviceNumber_{0};
};

class TconnAFTDI : public TabsConnAUSB {
 public:
  static constexpr uint32_t kVersion = TCustomConnectionA::kVersion | 0x100;  // 0x102
  static constexpr int kMaxWrite = 65535;
  // Writes that time out without taking a byte before a direct send gives
  // up: a device that stopped reading would otherwise hold the caller forever.
  static constexpr int kMaxStalledWrites = 10;
  static constexpr uint32_t kReadAtOnce = 8192;  // more waiting bytes than this are read at once
  static constexpr int kPollCountdown = 5;
  // The read buffer grows to four times what waits. The steady stream needs
  // far less than this; a buffer a backlog grew beyond it is given back once
  // the stream is down to it again.
  static constexpr size_t kKeptReadBytes = size_t{1} << 20;

  TconnAFTDI(ftdi::Driver& driver, bool silent = false, Clock& clock = systemClock());
  ~TconnAFTDI() override;

  std::string GetName() const override { return TabsConnAUSB::GetName() + "FTDI_Client_"; }
  uint32_t GetVer() const override { return TabsConnAUSB::GetVer() | 0x100; }

  TConnAStatus DoConnect() override;
  TConnAStatus DoDisconnect() override;
  TConnAStatus DoRead(std::vector<uint8_t>& data, size_t& dataSize, int& delay) override;
  TConnAStatus DoWriteBuffer(const uint8_t* data, size_t size, size_t& written) override;
  bool SendCommand(const uint8_t* data, size_t size) override;
  void Disconnect(TConnAStatus disconnectMessage) override;

  // Free devices with the given id, in driver order (empty when the driver fails).
  std::vector<ftdi::DeviceInfoNode> ListDevices(uint32_t id);

  ftdi::Handle DeviceHandle() const { return handle_.load(); }
  uint32_t InSize() const { return inSize_.load(); }
  void SetInSize(uint32_t v) { inSize_.store(v); }
  uint32_t OutSize() const { return outSize_.load(); }
  void SetOutSize(uint32_t v) { outSize_.store(v); }
  uint8_t Latency() const { return latency_.load(); }
  void SetLatency(uint8_t v) { latency_.store(v); }
  // EEPROM strings read at the last connect (connection thread writes them before announcing).
  std::string Manufacturer() const;
  std::string ManufacturerID() const;
  std::string Description() const;
  std::string SerialNumber() const;

 protected:
  bool ConnectParamsValid() const override;

 private:
  ftdi::Driver& driver_;
  std::atomic<ftdi::Handle> handle_{0};
  std::atomic<uint32_t> inSize_{4096};
  std::atomic<uint32_t> outSize_{4096};
  std::atomic<uint8_t> latency_{5};
  // Set by Disconnect(stError); the connection thread cycles the port in its
  // disconnect sequence, so a cycle never races a read on the same handle.
  std::atomic<bool> cycleRequested_{false};
  mutable std::mutex eepromMutex_;
  ftdi::EepromStrings eeprom_;
};

}  // namespace zk
