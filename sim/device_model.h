#pragma once
// The simulated receiver's firmware: what a real receiver behind the USB
// bridge says and does, as far as the host relies on it.
//
// - Modes: 'A' (application) and 'B' (boot loader). A mode switch (0x23,
//   0x80) is answered, then the device restarts in the other mode and sends
//   a type-8 packet unasked.
// - Every command frame gets a type-5 answer echoing its counter and
//   opcode. Status 0 for every known opcode, also for those whose answer the
//   host never looks at (an unanswered command would hold the host's queue
//   for its time-out); 201 on 0x00 while a band scan runs; 301 on 0x80 when
//   there is no application firmware; kStatusBadParameter for parameters
//   that cannot be carried out; kStatusRefused for firmware upload outside
//   the boot loader; kStatusUnknownOpcode for opcodes the device lacks.
// - Firmware upload (boot loader only): 0x81 opens it, each 0x83 appends its
//   data, 0x84 closes it. Once anything was programmed the device reports as
//   its application version (APP_FW1) the zero-terminated text the programmed
//   bytes start with, at most 31 bytes: a convention of this simulator, so
//   that a test image carries the version the device then shows.
// - Streams, 100 packets a second: the antenna input (selected by 0x14)
//   sends type 0 (6500 int16 I, then 6500 int16 Q), the MPX input (0x18)
//   type 2 (1920 int32). Samples come from the signal synthesis of the tuned
//   station; tuned to an empty channel the antenna input carries the
//   receiver's own noise, and the MPX input is silent. Without synthesis
//   both are silent. The antenna samples carry the levels at the receiver
//   through the tuner's gains (sim/tuner.h), following the drive packet by
//   packet, and the signal-quality records report those gains, so the host
//   reads the samples back as the level it shows. Type 4 signal quality at
//   10 Hz, type 3 RDS groups as the tuned station sends them, type 7 GPS
//   output once a second plus the GPS receiver's answers to UBX messages
//   passed through 0x20.
// - Band scans (0x12 -> type 6, 0x24 -> type 9): one sweep per command,
//   last block flagged; seeks (0x25) end in one type-10 report.
// - A bounded output FIFO stands for the bridge chip's buffer: a frame that
//   does not fit is dropped and counted in FailCount.
//
// Pacing: Pacing::Clock follows a Clock (the system clock for real time, a
// ManualClock for virtual time); Pacing::OnDemand produces the next 10 ms
// whenever the host finds nothing waiting ("as fast as consumed").
//
// Pending() is where OnDemand pacing moves time on; HostRead only drains.
// Thread-safe: one lock guards the whole device.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/clock.h"
#include "platform/ftdi/sim_driver.h"
#include "sim/byte_fifo.h"
#include "sim/gps_drive.h"
#include "sim/rds_encoder.h"
#include "sim/signal_generator.h"
#include "sim/sim_random.h"
#include "sim/station_table.h"
#include "sim/tuner.h"

namespace zk::sim {

enum class Pacing { Clock, OnDemand };
enum class DeviceInput { None, Antenna, Mpx };

// Answer statuses beyond the ones the host gives a meaning.
inline constexpr uint32_t kStatusOk = 0;
inline constexpr uint32_t kStatusRefused = 1;
inline constexpr uint32_t kStatusBadParameter = 2;
inline constexpr uint32_t kStatusUnknownOpcode = 3;
inline constexpr uint32_t kStatusBusyScanning = 201;
inline constexpr uint32_t kStatusNoApplication = 301;

struct DeviceModelConfig {
  std::string serial = "ZK2SIM01";
  uint32_t uidLo = 0x1A2B3C4D, uidHi = 0x00570033;
  char startMode = 'A';         // after power-on; 'B' forces the boot loader
  bool hasApplication = true;   // false: 0x80 answers 301 and the device stays in 'B'
  std::string appVersion = "1.2.0";
  std::string bootVersion = "1.0.4";
  uint16_t startFreq10k = 9850;
  Pacing pacing = Pacing::Clock;
  Clock* clock = nullptr;       // nullptr: the system clock
  size_t fifoCapacity = 1u << 20;
  uint16_t voltage = 5020;      // the frames' Voltage field
  // The tuner's LNA and PGA gains in dB (full gain by default): lower gains
  // lower the antenna samples by as much, and the signal-quality records
  // report them.
  uint8_t lnaGainDb = kLnaFullGainDb;
  uint8_t pgaGainDb = kPgaFullGainDb;
  bool synthesize = true;       // false: silent sample payloads
  // false: no sample packets at all, only signal quality, RDS, GPS and
  // answers (long runs in virtual time that need no samples).
  bool sampleStreams = true;
  std::shared_ptr<StationTable> stations;  // nullptr: StationTable::Default()
  // On the system clock the drive starts at the current UTC instead.
  GpsDriveParams gps;
  int64_t restartMs = 50;       // from a mode switch to the type-8 packet
  uint64_t faultSeed = 7;
};

class DeviceModel final : public ftdi::SimulatedUsbDevice {
 public:
  static constexpr int64_t kTickUs = 10000;
  static constexpr size_t kMaxCommandPayload = 4096;
  static constexpr uint32_t kScanBlockDefault = 16;
  // When the host leaves the device unread for longer than this, the
  // missing time is skipped instead of produced (the FIFO could not hold it).
  static constexpr int64_t kMaxCatchUpTicks = 200;

  explicit DeviceModel(DeviceModelConfig cfg = {});
  ~DeviceModel() override;
  DeviceModel(const DeviceModel&) = delete;
  DeviceModel& operator=(const DeviceModel&) = delete;

  // --- SimulatedUsbDevice -----------------------------------------------------------
  void HostOpened() override;
  void HostClosed() override;
  void PowerCycle() override;
  void HostWrite(const uint8_t* data, size_t size) override;
  size_t Pending() override;
  size_t HostRead(uint8_t* data, size_t size) override;

  // Produces the next `ticks` 10 ms steps now, whatever the pacing (for
  // tools and tests that run the device without a host loop).
  void RunTicks(int64_t ticks);

  // --- faults ------------------------------------------------------------------------
  // Stray bytes (never a start magic) go out before the next frame.
  void InjectGarbage(size_t bytes);
  // The next frame leaves with a broken stop magic.
  void InjectBadStopMagic();
  // The next frame's Count jumps ahead by `skip`.
  void InjectCounterGap(uint32_t skip);
  // The device hangs for `ms`: nothing leaves it and commands are lost.
  void StallFor(int64_t ms);
  // The GPS receiver loses its fix until the outage ends.
  void SetGpsOutage(bool on);
  // The last block of every band scan goes missing (the sweep still ends).
  void SetLoseScanEnd(bool on);
  // The next answer to `opcode` carries `status` instead of its own (the
  // command itself is carried out as usual).
  void FailNextAnswer(uint8_t opcode, uint32_t status);

  // --- inspection --------------------------------------------------------------------
  char Mode() const;
  uint16_t TunedFreq10k() const;
  DeviceInput Input() const;
  bool Scanning() const;
  bool Seeking() const;
  uint16_t FailCount() const;
  uint32_t NextCount() const;
  int64_t DeviceTimeMs() const;
  std::vector<uint8_t> UploadedImage() const;
  bool UploadActive() const;
  std::shared_ptr<StationTable> Stations() const { return stations_; }
  // Where the simulated drive has the receiver now: the place the levels of
  // sited stations are taken at.
  DrivePlace Place() const;

  // The records the device answers with (wire form).
  std::vector<uint8_t> InfoRecord() const;
  std::vector<uint8_t> CalibrationRecord() const;
  std::vector<uint8_t> UserDataRecord() const;

 private:
  struct ScanState {
    bool active = false;
    bool legacy = false;
    uint16_t start = 0, stop = 0;
    uint8_t step = 0, blockSize = kScanBlockDefault, meas = 1;
    uint16_t next = 0;  // next frequency to measure
  };
  struct SeekState {
    bool active = false;
    uint16_t bandStart = 0, bandStop = 0, origin = 0;
    uint8_t step = 10;
    int32_t stepsLeft = 0;  // until a full circle
    int8_t snrMin = 0, rssiMin = 0;
    bool up = true, wrap = false;
  };

  // All below run with m_ held.
  void ResetFirmware();
  int64_t TargetTickLocked() const;
  void CatchUpLocked();
  void TickLocked();
  void HandleCommandBytesLocked();
  void HandleCommandLocked(uint32_t counter, const uint8_t* payload, size_t size);
  // The command side, one handler per group of the command set
  // (device_commands.cpp).
  class CommandSet;
  void AnswerLocked(uint32_t counter, uint8_t opcode, uint32_t status, const std::vector<uint8_t>& data = {});
  void SendFrameLocked(uint16_t type, const uint8_t* payload, size_t size);
  void SendFrameLocked(uint16_t type, const std::vector<uint8_t>& payload) {
    SendFrameLocked(type, payload.data(), payload.size());
  }
  void TuneLocked(uint16_t freq10k);
  void RestartSignalLocked();
  // The antenna input follows the reception where the drive has got to.
  void FollowReceptionLocked();
  void NoiseIQLocked();
  TunerGains GainsLocked(double channelLevelDbuV) const;
  void SwitchModeLocked(char mode);
  void ScanTickLocked();
  void SeekTickLocked();
  void SendRsqLocked();
  void SendRdsLocked(int64_t tickEndUs);
  void SendSeekReportLocked(uint32_t flags);
  std::vector<uint8_t> RsqRecordLocked(uint16_t freq10k) const;
  // Where the simulated drive has the receiver now.
  DrivePlace PlaceLocked() const;
  // UTC in ms at a device time, on the clock the GPS receiver tells.
  int64_t UtcMsLocked(int64_t deviceUs) const;
  uint8_t NextRandomLocked();
  std::string AppVersionLocked() const;
  bool StalledLocked() const { return deviceUs_ < stallUntilUs_; }

  DeviceModelConfig cfg_;
  Clock& clock_;
  std::shared_ptr<StationTable> stations_;

  mutable std::mutex m_;
  bool open_ = false;
  int64_t originUs_ = 0;   // clock time of device time 0
  int64_t deviceUs_ = 0;   // start of the next tick
  int64_t tick_ = 0;       // ticks since power-on

  ByteFifo fifo_;  // bytes waiting for the host
  std::vector<uint8_t> frame_;
  std::vector<uint8_t> hostIn_;

  char mode_ = 'A';
  bool hasApplication_ = true;
  int64_t restartAtUs_ = -1;   // type-8 packet due
  uint32_t count_ = 1;
  uint16_t failCount_ = 0;
  uint16_t freq10k_ = 9850;
  DeviceInput input_ = DeviceInput::None;
  ScanState scan_;
  SeekState seek_;
  std::vector<uint8_t> userData_;
  bool uploading_ = false;
  std::vector<uint8_t> image_;

  std::unique_ptr<SignalGenerator> generator_;
  std::unique_ptr<SimRandom> noise_;  // the empty channel's antenna input
  double noiseSigma_ = 0.0;           // its level, per component
  double entrySnrDb_ = 0.0;           // the tuned station entry's own SNR
  std::unique_ptr<RdsGroupEncoder> rds_;
  int64_t signalStartUs_ = 0;
  int64_t rdsGroupsSent_ = 0;
  std::vector<int16_t> iq_;
  std::vector<int32_t> mpx_;
  std::vector<uint8_t> payload_;

  GpsReceiverModel gps_;

  size_t pendingGarbage_ = 0;
  bool badStopNext_ = false;
  uint32_t gapNext_ = 0;
  int64_t stallUntilUs_ = 0;
  bool loseScanEnd_ = false;
  int faultOpcode_ = -1;  // FailNextAnswer's opcode, -1 none
  uint32_t faultStatus_ = 0;
  uint64_t rnd_ = 7;
};

}  // namespace zk::sim
