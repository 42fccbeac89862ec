#include "sim/device_model.h"

// The simulated firmware's command side: cutting command frames out of the
// host's bytes and carrying out each opcode.

#include <algorithm>
#include <cmath>
#include <cstring>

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

void DeviceModel::HandleCommandLocked(uint32_t counter, const uint8_t* p, size_t size) {
  const uint8_t op = p[0];
  const uint8_t* a = p + 1;
  const size_t an = size - 1;
  const bool app = mode_ == 'A';
  auto answer = [&](uint32_t status, const std::vector<uint8_t>& data = {}) { AnswerLocked(counter, op, status, data); };

  switch (static_cast<Opcode>(op)) {
    case Opcode::DeviceInfo:
      if (scan_.active)
        answer(kStatusBusyScanning);
      else
        answer(kStatusOk, InfoRecord());
      return;
    case Opcode::ReadCalibration: answer(kStatusOk, CalibrationRecord()); return;
    case Opcode::ReadUserData: answer(kStatusOk, userData_); return;
    case Opcode::WriteUserData: {
      if (an != kUserDataSize || readLE<int32_t>(a) != 1 ||
          readLE<uint16_t>(a + 4) != Crc16Ccitt(a + kUserDataBodyOffset, kUserDataSize - kUserDataBodyOffset)) {
        answer(kStatusBadParameter);
        return;
      }
      userData_.assign(a, a + an);
      answer(kStatusOk);
      return;
    }
    case Opcode::Tune: {
      if (an < 2) {
        answer(kStatusBadParameter);
        return;
      }
      const uint16_t f = readLE<uint16_t>(a);
      if (f < kMinFreq10k || f > kMaxFreq10k) {
        answer(kStatusBadParameter);
        return;
      }
      answer(kStatusOk);
      if (app) {
        seek_.active = false;
        TuneLocked(f);
      }
      return;
    }
    case Opcode::BandScanLegacy:
    case Opcode::BandScan: {
      const bool legacy = static_cast<Opcode>(op) == Opcode::BandScanLegacy;
      if (an < (legacy ? 6u : 8u)) {
        answer(kStatusBadParameter);
        return;
      }
      ScanState s;
      s.legacy = legacy;
      s.start = readLE<uint16_t>(a);
      s.stop = readLE<uint16_t>(a + 2);
      const uint16_t step = legacy ? readLE<uint16_t>(a + 4) : a[4];
      if (!legacy) {
        if (a[5] != 0) s.blockSize = a[5];
        s.meas = std::max<uint8_t>(1, a[6]);
      }
      if (step == 0 || step > 255 || s.stop < s.start || s.start < kMinFreq10k || s.stop > kMaxFreq10k) {
        answer(kStatusBadParameter);
        return;
      }
      s.step = static_cast<uint8_t>(step);
      s.next = s.start;
      s.active = app;
      answer(kStatusOk);
      if (app) {
        seek_.active = false;
        scan_ = s;
      }
      return;
    }
    case Opcode::BandScanStop:
      scan_.active = false;
      answer(kStatusOk);
      return;
    case Opcode::SelectAntenna:
      answer(kStatusOk);
      if (app && input_ != DeviceInput::Antenna) {
        input_ = DeviceInput::Antenna;
        RestartSignalLocked();
      }
      return;
    case Opcode::SelectMpx:
      answer(kStatusOk);
      if (app && input_ != DeviceInput::Mpx) {
        input_ = DeviceInput::Mpx;
        RestartSignalLocked();
      }
      return;
    case Opcode::Stream15:
    case Opcode::Stream17:
    case Opcode::Stream19:
    case Opcode::Stream1A:
    case Opcode::Stream1B:
    case Opcode::Stream1C:
    case Opcode::Stream1D:
    case Opcode::BurstEnd:
      answer(kStatusOk);
      return;
    case Opcode::GpsPassThrough: {
      std::vector<uint8_t> out;
      if (app) gps_.HostMessage(std::span<const uint8_t>(a, an), out);
      answer(kStatusOk);
      if (!out.empty()) SendFrameLocked(kTypeGPS, out);
      return;
    }
    case Opcode::EnterBootLoader:
      answer(kStatusOk);
      if (app) SwitchModeLocked('B');
      return;
    case Opcode::Seek: {
      if (an < 7) {
        answer(kStatusBadParameter);
        return;
      }
      SeekState s;
      s.bandStart = readLE<uint16_t>(a);
      s.bandStop = readLE<uint16_t>(a + 2);
      s.step = a[4];
      s.snrMin = static_cast<int8_t>(a[5]);
      s.rssiMin = static_cast<int8_t>(a[6]);
      s.up = an < 8 || (a[7] & 1) != 0;
      s.wrap = an >= 8 && (a[7] & 2) != 0;
      if (s.step == 0 || s.bandStop <= s.bandStart || s.bandStart < kMinFreq10k || s.bandStop > kMaxFreq10k) {
        answer(kStatusBadParameter);
        return;
      }
      answer(kStatusOk);
      if (app) {
        scan_.active = false;
        // A tuned frequency outside the band starts the seek at its edge.
        freq10k_ = std::clamp(freq10k_, s.bandStart, s.bandStop);
        s.origin = freq10k_;
        s.stepsLeft = (s.bandStop - s.bandStart) / s.step + 1;
        s.active = true;
        seek_ = s;
      }
      return;
    }
    case Opcode::SeekStop:
      answer(kStatusOk);
      if (seek_.active) {
        seek_.active = false;
        TuneLocked(freq10k_);
        SendSeekReportLocked(kSeekAborted);
      }
      return;
    case Opcode::StartApplication:
      if (app) {
        answer(kStatusOk);
        return;
      }
      if (!hasApplication_) {
        answer(kStatusNoApplication);
        return;
      }
      answer(kStatusOk);
      SwitchModeLocked('A');
      return;
    case Opcode::UploadBegin:
      if (app) {
        answer(kStatusRefused);
        return;
      }
      uploading_ = true;
      image_.clear();
      answer(kStatusOk);
      return;
    case Opcode::UploadPart:
      if (app || !uploading_) {
        answer(kStatusRefused);
        return;
      }
      if (an > kMaxUploadPart) {
        answer(kStatusBadParameter);
        return;
      }
      image_.insert(image_.end(), a, a + an);
      // Programming the first part wipes the old application; the new one
      // counts as present once anything has been programmed.
      hasApplication_ = !image_.empty();
      answer(kStatusOk);
      return;
    case Opcode::UploadEnd:
      if (app) {
        answer(kStatusRefused);
        return;
      }
      uploading_ = false;
      answer(kStatusOk);
      return;
    default:
      answer(kStatusUnknownOpcode);
      return;
  }
}

}  // namespace zk::sim
