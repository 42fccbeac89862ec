#include "sim/device_model.h"

// The simulated firmware's command side: cutting command frames out of the
// host's bytes and carrying out each opcode.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "core/crc16.h"
#include "core/endian.h"
#include "sim/device_protocol.h"

namespace zk::sim {

namespace {
// Command bytes beyond this without a whole frame are thrown away.
constexpr size_t kMaxHostBacklog = 1u << 16;
}  // namespace

void DeviceModel::HandleCommandBytesLocked() {
  size_t pos = 0;
  const size_t n = hostIn_.size();
  while (n - pos >= 4) {
    if (readLE<uint32_t>(hostIn_.data() + pos) != kStartMagic) {
      ++pos;
      continue;
    }
    if (n - pos < 12) break;
    const uint32_t counter = readLE<uint32_t>(hostIn_.data() + pos + 4);
    const uint32_t len = readLE<uint32_t>(hostIn_.data() + pos + 8);
    if (len > kMaxCommandPayload) {  // not a frame this device could take
      ++pos;
      continue;
    }
    if (n - pos < len + kCommandOverhead) break;
    if (readLE<uint32_t>(hostIn_.data() + pos + 12 + len) != kStopMagic) {
      ++pos;
      continue;
    }
    if (len > 0) HandleCommandLocked(counter, hostIn_.data() + pos + 12, len);
    pos += len + kCommandOverhead;
  }
  hostIn_.erase(hostIn_.begin(), hostIn_.begin() + static_cast<std::ptrdiff_t>(pos));
  if (hostIn_.size() > kMaxHostBacklog) hostIn_.clear();
}

void DeviceModel::SwitchModeLocked(char mode) {
  // The firmware restarts: streams stop, and the new firmware announces
  // itself with a type-8 packet.
  mode_ = mode;
  input_ = DeviceInput::None;
  scan_ = {};
  seek_ = {};
  uploading_ = false;
  restartAtUs_ = deviceUs_ + cfg_.restartMs * 1000;
}

// One command as the firmware carries it out, one handler per group of the
// command set: each checks what the command asks, answers it and does it.
// The answer goes out before what the command starts (a tune, a sweep, a
// mode switch), as the receiver's firmware does.
class DeviceModel::CommandSet {
 public:
  CommandSet(DeviceModel& device, uint32_t counter, const uint8_t* payload, size_t size)
      : dev_(device), counter_(counter), op_(payload[0]), args_(payload + 1), size_(size - 1) {}

  // The handler of the command's group, from the table of the command set;
  // an opcode the device lacks is answered as such.
  void Carry() {
    using Handler = void (CommandSet::*)();
    struct Group {
      std::vector<Opcode> opcodes;
      Handler handle;
    };
    static const Group kCommandSet[] = {
        {{Opcode::DeviceInfo, Opcode::ReadCalibration, Opcode::ReadUserData, Opcode::WriteUserData},
         &CommandSet::Records},
        {{Opcode::Tune}, &CommandSet::Tune},
        {{Opcode::BandScanLegacy, Opcode::BandScan, Opcode::BandScanStop}, &CommandSet::BandScan},
        {{Opcode::SelectAntenna, Opcode::SelectMpx, Opcode::Stream15, Opcode::Stream17, Opcode::Stream19,
          Opcode::Stream1A, Opcode::Stream1B, Opcode::Stream1C, Opcode::Stream1D, Opcode::BurstEnd},
         &CommandSet::Inputs},
        {{Opcode::GpsPassThrough}, &CommandSet::GpsPassThrough},
        {{Opcode::Seek, Opcode::SeekStop}, &CommandSet::Seek},
        {{Opcode::EnterBootLoader, Opcode::StartApplication, Opcode::UploadBegin, Opcode::UploadPart,
          Opcode::UploadEnd},
         &CommandSet::Firmware},
    };
    for (const Group& g : kCommandSet)
      if (std::find(g.opcodes.begin(), g.opcodes.end(), op()) != g.opcodes.end()) return (this->*g.handle)();
    Answer(kStatusUnknownOpcode);
  }

 private:
  Opcode op() const { return static_cast<Opcode>(op_); }
  bool application() const { return dev_.mode_ == 'A'; }
  void Answer(uint32_t status, const std::vector<uint8_t>& data = {}) {
    dev_.AnswerLocked(counter_, op_, status, data);
  }

  // The device's records: information (not while a sweep runs: the host
  // stops it and asks again), calibration and user data; new user data is
  // stored only whole, of its version and with its checksum.
  void Records() {
    switch (op()) {
      case Opcode::DeviceInfo:
        if (dev_.scan_.active)
          Answer(kStatusBusyScanning);
        else
          Answer(kStatusOk, dev_.InfoRecord());
        return;
      case Opcode::ReadCalibration:
        return Answer(kStatusOk, dev_.CalibrationRecord());
      case Opcode::ReadUserData:
        return Answer(kStatusOk, dev_.userData_);
      default:
        break;
    }
    const uint8_t* a = args_;
    if (size_ != kUserDataSize || readLE<int32_t>(a) != 1 ||
        readLE<uint16_t>(a + 4) != Crc16Ccitt(a + kUserDataBodyOffset, kUserDataSize - kUserDataBodyOffset))
      return Answer(kStatusBadParameter);
    dev_.userData_.assign(a, a + size_);
    Answer(kStatusOk);
  }

  // A frequency inside the tuning range; the application tunes to it and
  // ends a seek.
  void Tune() {
    if (size_ < 2) return Answer(kStatusBadParameter);
    const uint16_t f = readLE<uint16_t>(args_);
    if (f < kMinFreq10k || f > kMaxFreq10k) return Answer(kStatusBadParameter);
    Answer(kStatusOk);
    if (application()) {
      dev_.seek_.active = false;
      dev_.TuneLocked(f);
    }
  }

  // A sweep of the band (the old command with a 16-bit step, the new one
  // with its block size and measurements per frequency) that lies inside the
  // tuning range and goes upwards; the application sweeps it in place of a
  // seek. Stop ends a sweep.
  void BandScan() {
    if (op() == Opcode::BandScanStop) {
      dev_.scan_.active = false;
      return Answer(kStatusOk);
    }
    const bool legacy = op() == Opcode::BandScanLegacy;
    const uint8_t* a = args_;
    if (size_ < (legacy ? 6u : 8u)) return Answer(kStatusBadParameter);
    ScanState s;
    s.legacy = legacy;
    s.start = readLE<uint16_t>(a);
    s.stop = readLE<uint16_t>(a + 2);
    const uint16_t step = legacy ? readLE<uint16_t>(a + 4) : a[4];
    if (!legacy) {
      if (a[5] != 0) s.blockSize = a[5];
      s.meas = std::max<uint8_t>(1, a[6]);
    }
    if (step == 0 || step > 255 || s.stop < s.start || s.start < kMinFreq10k || s.stop > kMaxFreq10k)
      return Answer(kStatusBadParameter);
    s.step = static_cast<uint8_t>(step);
    s.next = s.start;
    s.active = application();
    Answer(kStatusOk);
    if (application()) {
      dev_.seek_.active = false;
      dev_.scan_ = s;
    }
  }

  // The antenna input (0x14) and the MPX input (0x18) restart the stream of
  // the input chosen when it changes; the stream settings around them in the
  // host's sequences are only acknowledged.
  void Inputs() {
    Answer(kStatusOk);
    const DeviceInput input = op() == Opcode::SelectAntenna ? DeviceInput::Antenna
                              : op() == Opcode::SelectMpx   ? DeviceInput::Mpx
                                                            : DeviceInput::None;
    if (application() && input != DeviceInput::None && dev_.input_ != input) {
      dev_.input_ = input;
      dev_.RestartSignalLocked();
    }
  }

  // A message for the GPS receiver; its answer, if any, follows the
  // command's.
  void GpsPassThrough() {
    std::vector<uint8_t> out;
    if (application()) dev_.gps_.HostMessage(std::span<const uint8_t>(args_, size_), out);
    Answer(kStatusOk);
    if (!out.empty()) dev_.SendFrameLocked(kTypeGPS, out);
  }

  // A seek over a band inside the tuning range, from the tuned frequency (or
  // the band's edge nearest it) in place of a sweep; stop ends it back where
  // it started and reports it aborted.
  void Seek() {
    if (op() == Opcode::SeekStop) {
      Answer(kStatusOk);
      if (dev_.seek_.active) {
        dev_.seek_.active = false;
        dev_.TuneLocked(dev_.freq10k_);
        dev_.SendSeekReportLocked(kSeekAborted);
      }
      return;
    }
    const uint8_t* a = args_;
    if (size_ < 7) return Answer(kStatusBadParameter);
    SeekState s;
    s.bandStart = readLE<uint16_t>(a);
    s.bandStop = readLE<uint16_t>(a + 2);
    s.step = a[4];
    s.snrMin = static_cast<int8_t>(a[5]);
    s.rssiMin = static_cast<int8_t>(a[6]);
    s.up = size_ < 8 || (a[7] & 1) != 0;
    s.wrap = size_ >= 8 && (a[7] & 2) != 0;
    if (s.step == 0 || s.bandStop <= s.bandStart || s.bandStart < kMinFreq10k || s.bandStop > kMaxFreq10k)
      return Answer(kStatusBadParameter);
    Answer(kStatusOk);
    if (!application()) return;
    dev_.scan_.active = false;
    // A tuned frequency outside the band starts the seek at its edge.
    dev_.freq10k_ = std::clamp(dev_.freq10k_, s.bandStart, s.bandStop);
    s.origin = dev_.freq10k_;
    s.stepsLeft = (s.bandStop - s.bandStart) / s.step + 1;
    s.active = true;
    dev_.seek_ = s;
  }

  // The mode switches and the upload: the application enters the boot
  // loader; the boot loader starts the application when there is one, and
  // alone takes an upload (begun, its parts of at most kMaxUploadPart bytes,
  // ended).
  void Firmware() {
    const bool app = application();
    switch (op()) {
      case Opcode::EnterBootLoader:
        Answer(kStatusOk);
        if (app) dev_.SwitchModeLocked('B');
        return;
      case Opcode::StartApplication:
        if (app) return Answer(kStatusOk);
        if (!dev_.hasApplication_) return Answer(kStatusNoApplication);
        Answer(kStatusOk);
        dev_.SwitchModeLocked('A');
        return;
      case Opcode::UploadBegin:
        if (app) return Answer(kStatusRefused);
        dev_.uploading_ = true;
        dev_.image_.clear();
        return Answer(kStatusOk);
      case Opcode::UploadPart:
        if (app || !dev_.uploading_) return Answer(kStatusRefused);
        if (size_ > kMaxUploadPart) return Answer(kStatusBadParameter);
        dev_.image_.insert(dev_.image_.end(), args_, args_ + size_);
        // Programming the first part wipes the old application; the new one
        // counts as present once anything has been programmed.
        dev_.hasApplication_ = !dev_.image_.empty();
        return Answer(kStatusOk);
      default:  // the end of an upload
        if (app) return Answer(kStatusRefused);
        dev_.uploading_ = false;
        return Answer(kStatusOk);
    }
  }

  DeviceModel& dev_;
  const uint32_t counter_;
  const uint8_t op_;
  const uint8_t* const args_;  // the bytes after the opcode
  const size_t size_;
};

void DeviceModel::HandleCommandLocked(uint32_t counter, const uint8_t* p, size_t size) {
  CommandSet(*this, counter, p, size).Carry();
}

}  // namespace zk::sim
