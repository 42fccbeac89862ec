#include "platform/wmkit/wm_code.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <stdexcept>

#include "core/crc16.h"

namespace zk::wm {

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr uint32_t kCarrierHzInt = 3500;
constexpr uint64_t kPayloadMask = 0xFFFFFFFFFFFFull;

// One period of the carrier at `rate`, as an exact fraction of a cycle per
// sample, so that long runs do not drift.
void CarrierTable(uint32_t rate, std::vector<double>* s, std::vector<double>* c) {
  const uint32_t period = rate / std::gcd(rate, kCarrierHzInt);
  if (s) s->resize(period);
  if (c) c->resize(period);
  for (uint32_t n = 0; n < period; ++n) {
    const double th = kTwoPi * double((uint64_t(kCarrierHzInt) * n) % rate) / double(rate);
    if (s) (*s)[n] = std::sin(th);
    if (c) (*c)[n] = std::cos(th);
  }
}
}  // namespace

uint64_t PayloadFor(const CodeParams& p, int64_t index) {
  switch (p.type) {
    case FrameType::StaticId: return uint64_t(p.contentId) << 16;
    case FrameType::TimeStamp: {
      // The time at the frame's start: 1.04 s per frame, in whole seconds.
      const uint32_t secs = p.startSeconds + uint32_t(index * kFrameBits / kBitsPerSecond);
      return (uint64_t(secs) << 16) | uint16_t(p.offsetSeconds);
    }
    default: return p.privatePayload & kPayloadMask;
  }
}

uint16_t FrameCheck(uint8_t type, uint64_t payload) {
  uint8_t b[7];
  b[0] = type;
  for (int i = 0; i < 6; ++i) b[1 + i] = uint8_t(payload >> (40 - 8 * i));
  return Crc16Ccitt(b, sizeof b);
}

FrameBitArray FrameBitsFor(const CodeParams& p, int64_t index) {
  FrameBitArray bits{};
  const auto type = uint8_t(p.type);
  const uint64_t payload = PayloadFor(p, index);
  uint16_t check = FrameCheck(type, payload);
  if (p.damaged) check = uint16_t(~check);
  int k = 0;
  for (int i = kSyncBits - 1; i >= 0; --i) bits[k++] = (kSyncWord >> i) & 1;
  for (int i = 7; i >= 0; --i) bits[k++] = (type >> i) & 1;
  for (int i = 47; i >= 0; --i) bits[k++] = (payload >> i) & 1;
  for (int i = 15; i >= 0; --i) bits[k++] = (check >> i) & 1;
  return bits;
}

Encoder::Encoder(const CodeParams& params, uint32_t sampleRate) : p_(params) {
  if (sampleRate % kBitsPerSecond != 0 || sampleRate < 2 * kCarrierHzInt + 1)
    throw std::invalid_argument("watermark encoder: sample rate must be a multiple of 100 Hz above 7 kHz");
  spb_ = sampleRate / kBitsPerSecond;
  ramp_ = std::max<uint32_t>(1, spb_ / 8);
  CarrierTable(sampleRate, &carrier_, nullptr);
  rampTab_.resize(ramp_);
  for (uint32_t i = 0; i < ramp_; ++i) rampTab_[i] = 0.5 * (1.0 - std::cos(std::numbers::pi * (i + 0.5) / ramp_));
}

void Encoder::generate(double* out, size_t count) {
  const size_t period = carrier_.size();
  for (size_t k = 0; k < count; ++k) {
    if (posInBit_ == 0) {
      ++bit_;
      const int64_t inFrame = bit_ % kFrameBits;
      if (inFrame == 0) frame_ = FrameBitsFor(p_, bit_ / kFrameBits);
      dPrev_ = d_;
      if (frame_[size_t(inFrame)]) d_ = -d_;
    }
    double b = d_;
    if (posInBit_ < ramp_ && d_ != dPrev_) b = dPrev_ + (d_ - dPrev_) * rampTab_[posInBit_];
    out[k] = b * carrier_[carrierAt_];
    if (++carrierAt_ == period) carrierAt_ = 0;
    if (++posInBit_ == spb_) posInBit_ = 0;
  }
  n_ += int64_t(count);
}

Decoder::Decoder(const DecoderConfig& config) : cfg_(config) {
  if (cfg_.sampleRate == 0 || cfg_.sampleRate % (kBitsPerSecond * kPhases) != 0)
    throw std::invalid_argument("watermark decoder: sample rate must be a multiple of 800 Hz");
  if (!(cfg_.threshold > 0.0 && cfg_.threshold <= 1.0))
    throw std::invalid_argument("watermark decoder: threshold must lie in (0, 1]");
  // Shorter than two frames, every gap between frames would count.
  if (!std::isfinite(cfg_.unmarkedSeconds) || cfg_.unmarkedSeconds < 2.5) cfg_.unmarkedSeconds = 2.5;
  spb_ = cfg_.sampleRate / kBitsPerSecond;
  chunk_ = spb_ / kPhases;
  std::vector<double> s, c;
  CarrierTable(cfg_.sampleRate, &s, &c);
  sin_.assign(s.begin(), s.end());
  cos_.assign(c.begin(), c.end());
}

void Decoder::reset() {
  inChunk_ = 0;
  zr_ = zi_ = 0.0;
  chunks_ = 0;
  for (int p = 0; p < kPhases; ++p) {
    ringR_[p] = ringI_[p] = prevR_[p] = prevI_[p] = 0.0;
    havePrev_[p] = false;
    head_[p] = count_[p] = 0;
  }
  pending_ = {};
}

void Decoder::process(const int16_t* x, size_t frames, std::vector<Detection>& out) {
  const size_t period = cos_.size();
  constexpr float kScale = 0.5f / 32768.0f;  // mean of the channels, full scale 1.0
  for (size_t k = 0; k < frames; ++k) {
    const float m = (float(x[2 * k]) + float(x[2 * k + 1])) * kScale;
    zr_ += double(m * cos_[carrierAt_]);
    zi_ -= double(m * sin_[carrierAt_]);
    if (++carrierAt_ == period) carrierAt_ = 0;
    ++n_;
    ++sinceMark_;
    if (++inChunk_ == chunk_) chunkDone(out);
  }
  const auto limit = int64_t(cfg_.unmarkedSeconds * cfg_.sampleRate);
  if (!unmarkedReported_ && sinceMark_ >= limit && !pending_.valid) {
    Detection d;
    d.kind = Detection::Kind::NotMarked;
    d.endFrame = n_;
    out.push_back(d);
    unmarkedReported_ = true;
  }
}

void Decoder::chunkDone(std::vector<Detection>& out) {
  const auto slot = size_t(chunks_ % kPhases);
  ringR_[slot] = zr_;
  ringI_[slot] = zi_;
  zr_ = zi_ = 0.0;
  inChunk_ = 0;
  ++chunks_;
  // A pending candidate is final once every phase has had its chance at it.
  if (pending_.valid && n_ > pending_.d.endFrame + spb_) {
    deliver(pending_.d, out);
    pending_.valid = false;
  }
  if (chunks_ < kPhases) return;
  double ir = 0.0, ii = 0.0;
  for (int j = 0; j < kPhases; ++j) ir += ringR_[j], ii += ringI_[j];
  const int p = int(slot);
  if (havePrev_[p]) {
    // Differential value: positive when the phase stayed (bit 0).
    const double y = ir * prevR_[p] + ii * prevI_[p];
    const double mag = std::hypot(ir, ii) * std::hypot(prevR_[p], prevI_[p]);
    y_[p][head_[p]] = float(y);
    mag_[p][head_[p]] = float(mag);
    head_[p] = (head_[p] + 1) % kFrameBits;
    if (count_[p] < kFrameBits) ++count_[p];
  }
  prevR_[p] = ir;
  prevI_[p] = ii;
  havePrev_[p] = true;
  if (count_[p] < kFrameBits) return;

  // head_ now points at the oldest value: the first sync bit of a frame that
  // would end here.
  const int h = head_[p];
  double corr = 0.0, norm = 0.0;
  for (int i = 0; i < kSyncBits; ++i) {
    const int at = (h + i) % kFrameBits;
    const bool one = (kSyncWord >> (kSyncBits - 1 - i)) & 1;
    corr += one ? -y_[p][at] : y_[p][at];
    norm += mag_[p][at];
  }
  if (!(norm > 0.0)) return;
  corr /= norm;
  if (corr < cfg_.threshold) return;
  // A frame is one steady signal. Without this, a few strong bits that match
  // the start of the sync, followed by silence or by unmarked programme (a
  // splice, the mark switched off), would pass the normalised correlation.
  double total = 0.0;
  for (int i = 0; i < kFrameBits; ++i) total += mag_[p][i];
  const double floor = 0.1 * total / kFrameBits;
  int weak = 0;
  for (int i = 0; i < kFrameBits; ++i) weak += mag_[p][i] < floor ? 1 : 0;
  if (weak > 2) return;
  uint8_t type = 0;
  uint64_t payload = 0;
  uint16_t check = 0;
  for (int i = kSyncBits; i < kFrameBits; ++i) {
    const int at = (h + i) % kFrameBits;
    const unsigned bit = y_[p][at] < 0.0f ? 1 : 0;
    if (i < kSyncBits + 8) type = uint8_t((type << 1) | bit);
    else if (i < kSyncBits + 56) payload = (payload << 1) | bit;
    else check = uint16_t((check << 1) | bit);
  }
  Detection d;
  d.kind = FrameCheck(type, payload) == check ? Detection::Kind::Frame : Detection::Kind::BadCheck;
  d.type = type;
  d.payload = payload;
  d.correlation = corr;
  d.endFrame = n_;
  offer(d);
}

void Decoder::offer(const Detection& d) {
  if (!pending_.valid) {
    pending_.valid = true;
    pending_.d = d;
    return;
  }
  // The same frame seen at another integration phase: keep the better one, a
  // good check before a failed one, then the stronger sync.
  const bool newGood = d.kind == Detection::Kind::Frame;
  const bool oldGood = pending_.d.kind == Detection::Kind::Frame;
  if ((newGood && !oldGood) || (newGood == oldGood && d.correlation > pending_.d.correlation)) pending_.d = d;
}

void Decoder::deliver(const Detection& d, std::vector<Detection>& out) {
  out.push_back(d);
  sinceMark_ = n_ - d.endFrame;
  unmarkedReported_ = false;
}

}  // namespace zk::wm
