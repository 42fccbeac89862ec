/*
 * Produces band scans and seeks, one step per call, each call made with the device lock held.
 * ScanTickLocked measures up to blockSize frequencies from scan_.next at the drive's current
 * place, sends them as a type-6 or type-9 block and advances scan_.next; the block that reaches
 * stop is flagged last and clears scan_.active. SeekTickLocked moves freq10k_ one raster step per
 * call until it reaches a band edge, comes full circle or finds a station strong enough. It then
 * tunes there and sends one type-10 report.
 */
#include "sim/device_model.h"

// Band scans and seeks of the simulated receiver, one step per 10 ms tick.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/endian.h"
#include "sim/device_protocol.h"

namespace zk::sim {

void DeviceModel::ScanTickLocked() {
  // Counts the frequencies still to measure, including scan_.next itself: next 8750, stop 8800,
  // step 10 gives 6. step must not be zero.
  const uint32_t remaining = (scan_.stop - scan_.next) / scan_.step + 1;
  const uint32_t n = std::min<uint32_t>(remaining, scan_.blockSize);
  const bool last = n == remaining;
  // With loseScanEnd_ the final block is never sent, yet the scan still ends.
  if (last && loseScanEnd_) {
    scan_.active = false;
    return;
  }
  const DrivePlace place = PlaceLocked();
  std::vector<uint8_t> p;
  if (scan_.legacy) {
    p.resize(8 + n);
    writeLE<uint16_t>(p.data(), scan_.next);
    p[2] = scan_.step;
    p[3] = static_cast<uint8_t>(n);
    writeLE<uint32_t>(p.data() + 4, last ? 1u : 0u);
    for (uint32_t i = 0; i < n; ++i) {
      const double l = stations_->LevelAt((uint32_t{scan_.next} + i * scan_.step) * 10, &place);
      // Adds jitter of -0.5 to +0.5 dB in 0.1 dB steps: the random byte mod 11 gives 0..10, less
      // 5.
      p[8 + i] = static_cast<uint8_t>(ClampS8(l + (NextRandomLocked() % 11 - 5) / 10.0));
    }
    SendFrameLocked(kTypeScanLegacy, p);
  } else {
    const uint32_t m = scan_.meas;
    p.resize(8 + 2 * n * m);
    writeLE<uint16_t>(p.data(), scan_.next);
    p[2] = scan_.step;
    p[3] = static_cast<uint8_t>(n);
    p[4] = static_cast<uint8_t>(m);
    p[5] = last ? 1 : 0;
    for (uint32_t i = 0; i < n; ++i) {
      const double l = stations_->LevelAt((uint32_t{scan_.next} + i * scan_.step) * 10, &place);
      for (uint32_t j = 0; j < m; ++j) {
        const double measured = l + (NextRandomLocked() % 11 - 5) / 10.0;
        // Each pair holds an AGC index and the level less that index's attenuation, so the two
        // together give back the measured level, within rounding and clamping.
        const uint8_t agc = AgcIndexFor(measured);
        uint8_t* pair = p.data() + 8 + 2 * (i * m + j);
        pair[0] = agc;
        pair[1] = static_cast<uint8_t>(ClampS8(measured - AGCIndexToDB(agc)));
      }
    }
    SendFrameLocked(kTypeScan, p);
  }
  if (last)
    scan_.active = false;
  else
    scan_.next = static_cast<uint16_t>(scan_.next + n * scan_.step);
}

void DeviceModel::SendSeekReportLocked(uint32_t flags) {
  std::vector<uint8_t> p(4 + 23);
  writeLE<uint32_t>(p.data(), flags);
  const std::vector<uint8_t> rsq = RsqRecordLocked(freq10k_);
  std::memcpy(p.data() + 4, rsq.data(), 23);
  SendFrameLocked(kTypeSeek, p);
}

void DeviceModel::SeekTickLocked() {
  int32_t f = int32_t{freq10k_} + (seek_.up ? seek_.step : -int32_t{seek_.step});
  // Past a band edge without wrap, the seek stops at that edge. With wrap it jumps to the opposite
  // edge.
  if (f > seek_.bandStop || f < seek_.bandStart) {
    if (!seek_.wrap) {
      seek_.active = false;
      TuneLocked(seek_.up ? seek_.bandStop : seek_.bandStart);
      SendSeekReportLocked(kSeekBandLimit);
      return;
    }
    f = seek_.up ? seek_.bandStart : seek_.bandStop;
  }
  freq10k_ = static_cast<uint16_t>(f);
  // Back where it began, or once round the band when the start lies off
  // the step raster.
  if (freq10k_ == seek_.origin || --seek_.stepsLeft <= 0) {
    seek_.active = false;
    TuneLocked(seek_.origin);
    SendSeekReportLocked(kSeekFullCircle);
    return;
  }
  const DrivePlace place = PlaceLocked();
  const Reception r = stations_->ReceptionAt(uint32_t{freq10k_} * 10, &place);
  // Both the rounded level and the rounded SNR must reach their minimums. Otherwise the seek stays
  // active and the next tick tries the next step.
  if (r.hasStation && std::lround(r.levelDbuV) >= seek_.rssiMin && std::lround(r.snrDb) >= seek_.snrMin) {
    seek_.active = false;
    TuneLocked(freq10k_);
    SendSeekReportLocked(kSeekFound);
  }
}

}  // namespace zk::sim
