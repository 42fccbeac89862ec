/*
 * Simulates the receiver as the host sees it. Every host call takes m_, first runs device time
 * forward tick by tick to the clock through CatchUpLocked, and then acts. Each tick may send a
 * pending restart packet; in application mode it also runs a sweep step, a seek step or a sample
 * packet with RDS groups, an RSQ record every tenth tick and a GPS frame every hundredth. All
 * frames pass through SendFrameLocked into the bounded fifo_, where injected faults are applied
 * and refused pushes raise failCount_. RestartSignalLocked rebuilds the tuned signal on each tune
 * or input change.
 */
#include "sim/device_model.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>

#include "core/agc_index.h"
#include "core/crc16.h"
#include "core/endian.h"
#include "sim/device_protocol.h"

namespace zk::sim {

namespace {
// A packet's samples as the wire carries them, little-endian: on such a
// machine the memory already is the wire's byte order.
template <typename T>
void PutSamplesLE(const std::vector<T>& samples, std::vector<uint8_t>& out) {
  // Sized exactly to the samples' bytes, so a reused payload_ keeps no tail from a larger earlier
  // packet.
  out.resize(samples.size() * sizeof(T));
  if constexpr (std::endian::native == std::endian::little)
    std::memcpy(out.data(), samples.data(), out.size());
  else
    for (size_t n = 0; n < samples.size(); ++n) writeLE<T>(out.data() + sizeof(T) * n, samples[n]);
}
}  // namespace

namespace {

// At 104 bits per group, one RDS group completes about every 87.6 ms.
constexpr double kRdsBitsPerSecond = 1187.5;
constexpr int kRdsBitsPerGroup = 104;

// The field is zero-filled and at most width - 1 bytes are copied, so the last byte always stays
// zero: with width 15, a 20-character serial keeps its first 14. Width must be at least 1.
void PutText(uint8_t* dst, size_t width, const std::string& s) {
  std::memset(dst, 0, width);
  std::memcpy(dst, s.data(), std::min(s.size(), width - 1));
}

// On the system clock the simulated GPS tells today's UTC, as a real
// receiver would; with an injected clock it keeps the configured start, so
// runs repeat exactly.
GpsDriveParams GpsParamsFor(const DeviceModelConfig& cfg) {
  GpsDriveParams p = cfg.gps;
  if (!cfg.clock)
    p.startUtcMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  return p;
}

}  // namespace

// fifoCapacity below 64 is raised to 64; without a station table the default one is built, and
// without an injected clock the system clock is used.
DeviceModel::DeviceModel(DeviceModelConfig cfg)
    : cfg_(std::move(cfg)),
      clock_(cfg_.clock ? *cfg_.clock : systemClock()),
      stations_(cfg_.stations ? cfg_.stations : std::make_shared<StationTable>(StationTable::Default())),
      fifo_(std::max<size_t>(cfg_.fifoCapacity, 64)),
      gps_(GpsParamsFor(cfg_)) {
  iq_.resize(2 * kIqSamplesPerPacket);
  mpx_.resize(kMpxSamplesPerPacket);
  // Seed for the xorshift in NextRandomLocked; setting the low bit keeps it nonzero, since an
  // all-zero xorshift state never leaves zero.
  rnd_ = cfg_.faultSeed | 1;
  // Default user data: version 1 with a valid CRC and the device's name.
  userData_.assign(kUserDataSize, 0);
  writeLE<int32_t>(userData_.data(), 1);
  const std::string name = "Simulated receiver";
  // Each character of the name becomes a 16-bit little-endian unit from byte 16 on.
  for (size_t i = 0; i < name.size(); ++i) writeLE<uint16_t>(userData_.data() + 16 + 2 * i, name[i]);
  // The CRC in bytes 4-5 covers the body from kUserDataBodyOffset to the end, the same check
  // CommandSet::Records applies to new user data, so the default record passes it.
  writeLE<uint16_t>(userData_.data() + 4,
                    Crc16Ccitt(userData_.data() + kUserDataBodyOffset, kUserDataSize - kUserDataBodyOffset));
  // ResetFirmware runs under m_, as in PowerCycle.
  std::lock_guard lk(m_);
  hasApplication_ = cfg_.hasApplication;
  ResetFirmware();
}

DeviceModel::~DeviceModel() = default;

void DeviceModel::ResetFirmware() {
  // The device boots into the boot loader when configured to or when there is no application;
  // otherwise it boots into the application.
  mode_ = (cfg_.startMode == 'B' || !hasApplication_) ? 'B' : 'A';
  // Device time restarts at zero with the origin at the clock's present, so TargetTickLocked
  // counts ticks from this reset.
  originUs_ = clock_.nowUs();
  deviceUs_ = 0;
  tick_ = 0;
  fifo_.Clear();
  hostIn_.clear();
  // -1 means no restart packet is pending; SwitchModeLocked schedules one.
  restartAtUs_ = -1;
  count_ = 1;
  failCount_ = 0;
  input_ = DeviceInput::None;
  scan_ = {};
  seek_ = {};
  uploading_ = false;
  pendingGarbage_ = 0;
  badStopNext_ = false;
  gapNext_ = 0;
  stallUntilUs_ = 0;
  gps_.Reset();
  freq10k_ = cfg_.startFreq10k;
  // Builds the signal for the start frequency at device time zero.
  RestartSignalLocked();
}

// --- host side -------------------------------------------------------------------------

void DeviceModel::HostOpened() {
  std::lock_guard lk(m_);
  // Catching up while open_ is still false runs the closed period's ticks without sending
  // anything. Re-anchoring originUs_ afterwards makes the clock's target equal tick_, so time goes
  // on without a jump.
  CatchUpLocked();
  open_ = true;
  // Opening purges the bridge's buffers; the device's time goes on from now.
  fifo_.Clear();
  hostIn_.clear();
  originUs_ = clock_.nowUs() - deviceUs_;
}

void DeviceModel::HostClosed() {
  std::lock_guard lk(m_);
  CatchUpLocked();
  open_ = false;
}

// The port is closed without catching up; ResetFirmware drops both buffers, restarts device time
// from now and the frame counter from 1.
void DeviceModel::PowerCycle() {
  std::lock_guard lk(m_);
  open_ = false;
  ResetFirmware();
}

void DeviceModel::HostWrite(const uint8_t* data, size_t size) {
  std::lock_guard lk(m_);
  CatchUpLocked();
  // While stalled, written bytes are dropped, not queued.
  if (StalledLocked()) return;
  hostIn_.insert(hostIn_.end(), data, data + size);
  // Parses every whole frame hostIn_ now holds; a partial frame waits for later writes.
  HandleCommandBytesLocked();
}

size_t DeviceModel::Pending() {
  std::lock_guard lk(m_);
  CatchUpLocked();
  // Under OnDemand pacing CatchUpLocked does nothing, so a query that finds an open port with an
  // empty fifo runs exactly one tick, which may still produce nothing.
  if (cfg_.pacing == Pacing::OnDemand && fifo_.Size() == 0 && open_) TickLocked();
  return fifo_.Size();
}

size_t DeviceModel::HostRead(uint8_t* data, size_t size) {
  std::lock_guard lk(m_);
  CatchUpLocked();
  return fifo_.Pop(data, size);
}

// Ticks run regardless of the clock. The origin is then re-anchored, so CatchUpLocked neither
// replays nor adds to them.
void DeviceModel::RunTicks(int64_t ticks) {
  std::lock_guard lk(m_);
  for (int64_t i = 0; i < ticks; ++i) TickLocked();
  originUs_ = clock_.nowUs() - deviceUs_;
}

// --- faults --------------------------------------------------------------------------------

void DeviceModel::InjectGarbage(size_t bytes) {
  std::lock_guard lk(m_);
  // Garbage accumulates; SendFrameLocked emits it all ahead of the next frame.
  pendingGarbage_ += bytes;
}

void DeviceModel::InjectBadStopMagic() {
  std::lock_guard lk(m_);
  badStopNext_ = true;
}

void DeviceModel::InjectCounterGap(uint32_t skip) {
  std::lock_guard lk(m_);
  gapNext_ += skip;
}

void DeviceModel::StallFor(int64_t ms) {
  std::lock_guard lk(m_);
  CatchUpLocked();
  // Catching up first makes the stall start now rather than at the last tick run.
  stallUntilUs_ = deviceUs_ + ms * 1000;
}

void DeviceModel::SetGpsOutage(bool on) {
  std::lock_guard lk(m_);
  gps_.SetOutage(on);
}

void DeviceModel::SetLoseScanEnd(bool on) {
  std::lock_guard lk(m_);
  loseScanEnd_ = on;
}

// --- inspection -----------------------------------------------------------------------------

char DeviceModel::Mode() const {
  std::lock_guard lk(m_);
  return mode_;
}
uint16_t DeviceModel::TunedFreq10k() const {
  std::lock_guard lk(m_);
  return freq10k_;
}
DeviceInput DeviceModel::Input() const {
  std::lock_guard lk(m_);
  return input_;
}
bool DeviceModel::Scanning() const {
  std::lock_guard lk(m_);
  return scan_.active;
}
bool DeviceModel::Seeking() const {
  std::lock_guard lk(m_);
  return seek_.active;
}
uint16_t DeviceModel::FailCount() const {
  std::lock_guard lk(m_);
  return failCount_;
}
uint32_t DeviceModel::NextCount() const {
  std::lock_guard lk(m_);
  return count_;
}
int64_t DeviceModel::DeviceTimeMs() const {
  std::lock_guard lk(m_);
  return deviceUs_ / 1000;
}
std::vector<uint8_t> DeviceModel::UploadedImage() const {
  std::lock_guard lk(m_);
  return image_;
}
bool DeviceModel::UploadActive() const {
  std::lock_guard lk(m_);
  return uploading_;
}

// The version is the image's first bytes up to a zero byte, at most 31, so it fits the 32-byte
// field with its terminator.
std::string DeviceModel::AppVersionLocked() const {
  if (image_.empty()) return cfg_.appVersion;
  const size_t n = std::min<size_t>(image_.size(), 31);
  const auto end = std::find(image_.begin(), image_.begin() + static_cast<std::ptrdiff_t>(n), uint8_t{0});
  return std::string(image_.begin(), end);
}

// 148 bytes: the mode character at 0, then fixed-width text and little-endian fields at fixed
// offsets; every byte left unset stays zero.
std::vector<uint8_t> DeviceModel::InfoRecord() const {
  std::vector<uint8_t> b(148, 0);
  b[0] = static_cast<uint8_t>(mode_);
  PutText(b.data() + 1, 15, cfg_.serial);
  writeLE<uint32_t>(b.data() + 16, cfg_.uidLo);
  writeLE<uint32_t>(b.data() + 20, cfg_.uidHi);
  PutText(b.data() + 24, 32, cfg_.bootVersion);
  // An application slot without firmware has no version and a CRC that
  // does not match.
  PutText(b.data() + 56, 32, hasApplication_ ? AppVersionLocked() : std::string());
  writeLE<uint16_t>(b.data() + 88, hasApplication_ ? 0x5A3C : 0xFFFF);
  writeLE<uint16_t>(b.data() + 90, 0x5A3C);
  writeLE<uint16_t>(b.data() + 92, 0x0001);
  writeLE<uint16_t>(b.data() + 94, 0x00FF);
  writeLE<uint16_t>(b.data() + 128, 0xFFFF);
  writeLE<uint16_t>(b.data() + 130, 0x0000);
  const uint8_t tuner[12] = {0x44, 0x35, '6', '0', '0', 0x00, '6', '0', '0', 0x00, 0x00, 0x00};
  std::memcpy(b.data() + 136, tuner, sizeof tuner);
  return b;
}

std::vector<uint8_t> DeviceModel::CalibrationRecord() const {
  // Gains that match the signal synthesis: the antenna path's discriminator
  // output (radians per sample at 650 kHz, 75 kHz deviation per MPX 1.0)
  // times 650000 / (2 pi 75000) gives MPX units; the MPX input carries MPX
  // 1.0 at half scale, so after division by 2^31 a gain of 2 does; the
  // stereo decoder's L-R product comes out at half amplitude, hence 2.
  std::vector<uint8_t> b(2192, 0);
  // Record version 2 goes in bytes 0-3. The calibration block starts at byte 8 and runs to the end
  // of the 2192 bytes, 2184 in all.
  writeLE<int32_t>(b.data(), 2);
  uint8_t* cal = b.data() + 8;
  writeLE<double>(cal + 0, 46000.0);  // 2025-12-09
  // 650000 / (2π · 75000) ≈ 1.379.
  writeLE<float>(cal + 8, static_cast<float>(650000.0 / (2.0 * 3.14159265358979323846 * 75000.0)));
  writeLE<float>(cal + 12, 2.0f);
  writeLE<int32_t>(cal + 16, 0);
  writeLE<int32_t>(cal + 20, 0);
  writeLE<float>(cal + 24, 2.0f);  // ANT_GainValue
  writeLE<float>(cal + 28, 2.0f);  // MPX_GainValue
  // Eight floats, at offsets 32, 36, ... 60, are set to 1.0.
  for (size_t off = 32; off <= 60; off += 4) writeLE<float>(cal + off, 1.0f);  // kMPX .. kIF
  writeLE<int32_t>(cal + 128, 1);
  writeLE<int32_t>(cal + 132, 1);
  writeLE<float>(cal + 136, 1.0f);
  writeLE<float>(cal + 1160, 1.0f);
  // Computed last, so the CRC covers every field written above.
  writeLE<uint16_t>(b.data() + 4, Crc16Ccitt(cal, 2184));
  return b;
}

std::vector<uint8_t> DeviceModel::UserDataRecord() const { return userData_; }

// --- time ------------------------------------------------------------------------------------

int64_t DeviceModel::TargetTickLocked() const { return (clock_.nowUs() - originUs_) / kTickUs; }

// Only Clock pacing follows the clock. A backlog longer than kMaxCatchUpTicks is cut to that many
// ticks: with target = tick_ + kMaxCatchUpTicks + 50, 50 ticks are skipped and kMaxCatchUpTicks
// are run.
void DeviceModel::CatchUpLocked() {
  if (cfg_.pacing != Pacing::Clock) return;
  int64_t target = TargetTickLocked();
  if (target - tick_ > kMaxCatchUpTicks) {
    // Left unread for long: what the device made meanwhile could not have
    // fitted into the bridge's buffer. Skip that time; frames it would have
    // sent are counted as lost.
    const int64_t skipped = target - kMaxCatchUpTicks - tick_;
    // Loss is counted only when a stream would have run: the counter advances by one per skipped
    // tick, and failCount_ rises once per catch-up.
    if (open_ && mode_ == 'A' && input_ != DeviceInput::None) {
      count_ += static_cast<uint32_t>(skipped);
      failCount_ = static_cast<uint16_t>(failCount_ + 1);
    }
    // tick_ and deviceUs_ advance together, keeping deviceUs_ equal to tick_ · kTickUs.
    tick_ += skipped;
    deviceUs_ += skipped * kTickUs;
  }
  while (tick_ < target) TickLocked();
}

// k numbers the tick being run. Time advances even when closed or stalled, so those ticks are
// lost.
void DeviceModel::TickLocked() {
  const int64_t tickEnd = deviceUs_ + kTickUs;
  const int64_t k = tick_;
  ++tick_;
  deviceUs_ = tickEnd;
  if (!open_ || StalledLocked()) return;

  // The restart packet goes out once, on the first tick ending at or after restartAtUs_, in either
  // mode.
  if (restartAtUs_ >= 0 && tickEnd >= restartAtUs_) {
    restartAtUs_ = -1;
    SendFrameLocked(kTypeRestart, nullptr, 0);
  }
  if (mode_ != 'A') return;

  // A sweep takes precedence over a seek, and a seek over streaming; during either, no samples,
  // RDS or RSQ are sent.
  if (scan_.active) {
    ScanTickLocked();
  } else if (seek_.active) {
    SeekTickLocked();
  } else {
    // With sampleStreams off no samples go out, but RDS and RSQ still do.
    const DeviceInput streamed = cfg_.sampleStreams ? input_ : DeviceInput::None;
    if (streamed == DeviceInput::Antenna) {
      // Levels follow the moving GPS position before each packet.
      FollowReceptionLocked();
      int16_t* i = iq_.data();
      int16_t* q = iq_.data() + kIqSamplesPerPacket;
      if (generator_)
        generator_->nextIQ(i, q);
      else if (noise_)
        NoiseIQLocked();
      else
        std::fill(iq_.begin(), iq_.end(), int16_t{0});
      PutSamplesLE(iq_, payload_);
      SendFrameLocked(kTypeIQ, payload_);
      if (generator_) generator_->takeSentGroupsIQ();
    } else if (streamed == DeviceInput::Mpx) {
      if (generator_)
        generator_->nextMPX(mpx_.data());
      else
        std::fill(mpx_.begin(), mpx_.end(), 0);
      PutSamplesLE(mpx_, payload_);
      SendFrameLocked(kTypeMPX, payload_);
      if (generator_) generator_->takeSentGroupsMPX();
    }
    SendRdsLocked(tickEnd);
    // Ticks 9, 19, 29 and so on send an RSQ record.
    if (k % 10 == 9) SendRsqLocked();
  }
  // Ticks 99, 199 and so on send a GPS second; the time passed is one second before this tick's
  // end, in device milliseconds.
  if (k % 100 == 99) SendFrameLocked(kTypeGPS, gps_.SecondOutput(tickEnd / 1000 - 1000));
}

// --- frames out ---------------------------------------------------------------------------------

uint8_t DeviceModel::NextRandomLocked() {
  // An xorshift step; the byte returned is bits 24-31 of the new state.
  rnd_ ^= rnd_ << 13;
  rnd_ ^= rnd_ >> 7;
  rnd_ ^= rnd_ << 17;
  return static_cast<uint8_t>(rnd_ >> 24);
}

void DeviceModel::SendFrameLocked(uint16_t type, const uint8_t* payload, size_t size) {
  // The length field is 16 bits, so a longer payload loses everything past 65535 bytes.
  if (size > 0xFFFF) size = 0xFFFF;
  if (pendingGarbage_ > 0) {
    std::vector<uint8_t> junk(pendingGarbage_);
    for (uint8_t& b : junk) {
      b = NextRandomLocked();
      if (b == 0xEF) b = 0x11;  // never the first byte of a start magic
    }
    // Garbage and frame are pushed separately, so either can fit while the other is refused; each
    // refusal raises failCount_, which wraps at 16 bits.
    if (!fifo_.Push(junk.data(), junk.size())) failCount_ = static_cast<uint16_t>(failCount_ + 1);
    pendingGarbage_ = 0;
  }
  // The skipped counter values appear to the host as a jump before this frame.
  count_ += gapNext_;
  gapNext_ = 0;
  // The writes below fill 16 header bytes before the payload and 4 stop-magic bytes after it.
  frame_.resize(size + kFrameOverhead);
  uint8_t* f = frame_.data();
  writeLE<uint32_t>(f, kStartMagic);
  // The counter advances even when the push is refused, so a dropped frame shows as a gap.
  writeLE<uint32_t>(f + 4, count_++);
  writeLE<uint16_t>(f + 8, static_cast<uint16_t>(size));
  writeLE<uint16_t>(f + 10, cfg_.voltage);
  writeLE<uint16_t>(f + 12, type);
  writeLE<uint16_t>(f + 14, failCount_);
  if (size > 0) std::memcpy(f + 16, payload, size);
  // The faulty stop magic differs in its third byte on the wire, and only for this one frame.
  writeLE<uint32_t>(f + 16 + size, badStopNext_ ? (kStopMagic ^ 0x00FF0000u) : kStopMagic);
  badStopNext_ = false;
  if (!fifo_.Push(frame_.data(), frame_.size())) failCount_ = static_cast<uint16_t>(failCount_ + 1);
}

void DeviceModel::FailNextAnswer(uint8_t opcode, uint32_t status) {
  std::lock_guard lk(m_);
  faultOpcode_ = opcode;
  faultStatus_ = status;
}

void DeviceModel::AnswerLocked(uint32_t counter, uint8_t opcode, uint32_t status, const std::vector<uint8_t>& data) {
  // One-shot: the next answer to this opcode carries the injected status, and the fault is then
  // cleared.
  if (faultOpcode_ == opcode) {
    status = faultStatus_;
    faultOpcode_ = -1;
  }
  // The answer payload is the echoed counter, the opcode, the status and the data length, each
  // 32-bit little-endian, followed by the data.
  payload_.resize(16 + data.size());
  writeLE<uint32_t>(payload_.data(), counter);
  writeLE<uint32_t>(payload_.data() + 4, opcode);
  writeLE<uint32_t>(payload_.data() + 8, status);
  writeLE<uint32_t>(payload_.data() + 12, static_cast<uint32_t>(data.size()));
  if (!data.empty()) std::memcpy(payload_.data() + 16, data.data(), data.size());
  SendFrameLocked(kTypeAnswer, payload_);
}

// --- the tuned signal -------------------------------------------------------------------------

void DeviceModel::RestartSignalLocked() {
  // All three sources are dropped first, so a frequency without a station is left with noise at
  // most and no RDS.
  generator_.reset();
  noise_.reset();
  rds_.reset();
  rdsGroupsSent_ = 0;
  // RDS group timing in SendRdsLocked counts from this moment.
  signalStartUs_ = deviceUs_;
  // 10 kHz units: 10000 becomes 100000 kHz.
  const uint32_t kHz = uint32_t{freq10k_} * 10;
  const DrivePlace place = PlaceLocked();
  std::optional<SignalParams> st = stations_->At(kHz, &place);
  if (!st) {
    // No carrier: a real front end hands on its own noise, not zeros.
    if (cfg_.synthesize) noise_ = std::make_unique<SimRandom>(kHz);
    return;
  }
  // The station's clock time is the device's own UTC from now on.
  if (st->station.clock.enabled && st->station.clock.followsDevice) {
    const int64_t utcMs = UtcMsLocked(signalStartUs_);
    st->station.clock.startUtcSeconds = utcMs / 1000;
    st->station.clock.startMs = static_cast<int>(utcMs % 1000);
  }
  const Reception r = stations_->ReceptionAt(kHz, &place);
  // Kept for FollowReceptionLocked, which passes it with each new reception to RfLevelsFor.
  entrySnrDb_ = st->rf.snrDb;
  if (cfg_.synthesize)
    generator_ = std::make_unique<SignalGenerator>(StationTable::ForSynthesis(*st, r, GainsLocked(r.levelDbuV)));
  // RDS follows the reception alone, whether or not samples are synthesized.
  if (r.rds) rds_ = std::make_unique<RdsGroupEncoder>(st->station);
}

TunerGains DeviceModel::GainsLocked(double channelLevelDbuV) const {
  return TunerGainsFor(channelLevelDbuV, cfg_.pgaGainDb, cfg_.lnaGainDb);
}

void DeviceModel::FollowReceptionLocked() {
  // With synthesis off there is nothing to update.
  if (!generator_ && !noise_) return;
  const DrivePlace place = PlaceLocked();
  const Reception r = stations_->ReceptionAt(uint32_t{freq10k_} * 10, &place);
  const TunerGains g = GainsLocked(r.levelDbuV);
  if (generator_) {
    const RfLevels l = StationTable::RfLevelsFor(entrySnrDb_, r, g);
    generator_->setRfLevels(l.carrierAmplitude, l.snrDb);
  } else {
    noiseSigma_ = StationTable::NoiseSigmaFor(r, g);
  }
}

void DeviceModel::NoiseIQLocked() {
  // White Gaussian noise at the channel's level.
  for (int16_t& v : iq_)
    v = static_cast<int16_t>(std::clamp(std::nearbyint(noise_->gaussian() * noiseSigma_), -32768.0, 32767.0));
}

// Each tune rebuilds the signal, even at the same frequency, which also restarts RDS timing.
void DeviceModel::TuneLocked(uint16_t freq10k) {
  freq10k_ = freq10k;
  RestartSignalLocked();
}

// Sends every group whose bits have finished by the tick's end, so one tick can send several. 200
// ms after the start, bitsDone = floor(0.2 · 1187.5) = 237: groups 0 and 1 (208 bits) go out,
// while group 2 waits for 312.
void DeviceModel::SendRdsLocked(int64_t tickEndUs) {
  if (!rds_) return;
  // Group n is complete 104 (n + 1) bits after the signal started.
  for (;;) {
    const int64_t bitsDone = static_cast<int64_t>(
        std::floor(static_cast<double>(tickEndUs - signalStartUs_) * kRdsBitsPerSecond / 1e6));
    if ((rdsGroupsSent_ + 1) * kRdsBitsPerGroup > bitsDone) break;
    // The encoder is given the bit position at which the group starts.
    const RdsGroup g = rds_->next(rdsGroupsSent_ * kRdsBitsPerGroup);
    ++rdsGroupsSent_;
    uint8_t p[16] = {};
    p[2] = 0x02;  // group valid
    p[7] = 0x00;  // all blocks clean
    // The blocks are big-endian in bytes 8-15, unlike the frame's little-endian fields.
    for (int b = 0; b < 4; ++b) writeBE<uint16_t>(p + 8 + 2 * b, g.blocks[b]);
    SendFrameLocked(kTypeRDS, p, sizeof p);
  }
}

DrivePlace DeviceModel::PlaceLocked() const {
  const GpsDrive& drive = gps_.drive();
  const GpsFix fix = drive.FixAt(deviceUs_ / 1000);
  DrivePlace p;
  p.here = {fix.latDeg, fix.lonDeg};
  // The drive's path must hold at least one point.
  p.start = drive.params().path.front();
  // The distance is the current speed times the whole device time since reset.
  p.travelledM = fix.speedMps * static_cast<double>(deviceUs_) / 1e6;
  return p;
}

DrivePlace DeviceModel::Place() const {
  std::lock_guard lk(m_);
  return PlaceLocked();
}

// Station clocks therefore read the same UTC as the simulated GPS at that device time.
int64_t DeviceModel::UtcMsLocked(int64_t deviceUs) const { return gps_.drive().FixAt(deviceUs / 1000).utcMs; }

std::vector<uint8_t> DeviceModel::RsqRecordLocked(uint16_t freq10k) const {
  const uint32_t kHz = uint32_t{freq10k} * 10;
  const DrivePlace place = PlaceLocked();
  const Reception r = stations_->ReceptionAt(kHz, &place);
  // Station parameters are looked up only when the reception reports a station.
  const std::optional<SignalParams> st = r.hasStation ? stations_->At(kHz, &place) : std::nullopt;
  std::vector<uint8_t> b(40, 0);
  b[0] = 0x80;                                  // Status
  b[2] = 0x30;                                  // RESP2: valid, with an SNR
  writeBE<uint16_t>(b.data() + 3, freq10k);     // FREQ
  // Signed values are clamped to int8 and stored as their two's-complement byte.
  b[5] = static_cast<uint8_t>(ClampS8(r.offsetKHz));
  // RSSI is measured behind the AGC attenuator: with the attenuation of the
  // AGC index it gives back the antenna level.
  const TunerGains gains = GainsLocked(r.levelDbuV);
  // Level 60 dBµV with an AGC index worth 10 dB reports 50.
  b[6] = static_cast<uint8_t>(ClampS8(r.levelDbuV - AGCIndexToDB(gains.agcIndex)));
  b[7] = static_cast<uint8_t>(ClampS8(r.snrDb));
  // LASSI and HASSI are the levels 100 kHz below and above, relative to the channel's level.
  b[9] = static_cast<uint8_t>(ClampS8(stations_->LevelAt(kHz - 100, &place) - r.levelDbuV));   // LASSI
  b[10] = static_cast<uint8_t>(ClampS8(stations_->LevelAt(kHz + 100, &place) - r.levelDbuV));  // HASSI
  b[11] = static_cast<uint8_t>(r.multipath);                                          // MULT
  b[12] = st ? 75 : 0;                                                                // DEV
  // Byte 15 holds the stronger absolute level of the two channels 200 kHz away.
  b[15] = static_cast<uint8_t>(
      ClampS8(std::max(stations_->LevelAt(kHz - 200, &place), stations_->LevelAt(kHz + 200, &place))));
  b[16] = UltrasonicNoiseFor(r.snrDb);                                                 // USN
  if (st) {
    b[17] = st->station.stereo ? ClampU8(st->mpx.pilotLevel * 75.0) : 0;  // PILOTDEV, kHz
    b[18] = ClampU8(st->mpx.rdsLevel * 75.0);                             // RDSDEV, kHz
  }
  // PI is written little-endian, unlike FREQ.
  if (st && r.rds) writeLE<uint16_t>(b.data() + 21, st->station.pi);
  // AGC (bytes 24-29) and channel filter (30-38).
  b[24] = 0x80;
  b[26] = gains.agcIndex;   // FMAGC1
  b[28] = gains.pgaGainDb;  // PGAGAIN
  b[29] = gains.lnaGainDb;  // FMLNAG
  b[30] = 0x80;
  b[34] = ChannelBandwidthFor(r.snrDb);  // CHANBW
  return b;
}

void DeviceModel::SendRsqLocked() { SendFrameLocked(kTypeRSQ, RsqRecordLocked(freq10k_)); }

}  // namespace zk::sim
