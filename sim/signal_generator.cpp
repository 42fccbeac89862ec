#include "sim/signal_generator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zk::sim {

struct SignalGenerator::IqChain {
  IqChain(const SignalParams& p)
      : mpx(p.station, p.programme, p.mpx, kIqSampleRate, p.seed), fm(p.rf, kIqSampleRate, p.seed) {}
  MpxGenerator mpx;
  FmModulator fm;
  // This buffer holds one packet, and generateIQ never asks for more than that at once.
  std::vector<double> buf = std::vector<double>(kIqSamplesPerPacket);
};

struct SignalGenerator::MpxChain {
  MpxChain(const SignalParams& p) : mpx(p.station, p.programme, p.mpx, kMpxSampleRate, p.seed) {}
  MpxGenerator mpx;
  std::vector<double> buf = std::vector<double>(kMpxSamplesPerPacket);
};

SignalGenerator::SignalGenerator(SignalParams params) : params_(std::move(params)) {
  // isfinite rejects NaN and infinity, and the second test rejects zero and negative scales.
  if (!std::isfinite(params_.mpxInt32PerUnit) || params_.mpxInt32PerUnit <= 0.0)
    throw std::invalid_argument("MPX input scale must be positive");
  // Build both chains now so bad parameters fail here, not on the first
  // packet inside the device thread.
  iq_ = std::make_unique<IqChain>(params_);
  mpx_ = std::make_unique<MpxChain>(params_);
}

// The destructor is defaulted here, where IqChain and MpxChain are complete types, as unique_ptr
// needs.
SignalGenerator::~SignalGenerator() = default;

void SignalGenerator::nextIQ(int16_t* i, int16_t* q) { generateIQ(i, q, kIqSamplesPerPacket); }
void SignalGenerator::nextMPX(int32_t* x) { generateMPX(x, kMpxSamplesPerPacket); }

void SignalGenerator::generateIQ(int16_t* i, int16_t* q, size_t n) {
  IqChain& c = *iq_;
  // Work in packet-sized pieces so a long request needs no large buffer.
  while (n > 0) {
    // For example, n = 15000 runs as pieces of 6500, 6500 and 2000.
    const size_t m = std::min(n, kIqSamplesPerPacket);
    c.mpx.generate(c.buf.data(), m);
    c.fm.modulate(c.buf.data(), m, i, q);
    i += m;
    q += m;
    n -= m;
  }
}

void SignalGenerator::generateMPX(int32_t* x, size_t n) {
  MpxChain& c = *mpx_;
  const double k = params_.mpxInt32PerUnit;
  while (n > 0) {
    const size_t m = std::min(n, kMpxSamplesPerPacket);
    c.mpx.generate(c.buf.data(), m);
    for (size_t j = 0; j < m; ++j)
      x[j] = std::isnan(c.buf[j]) ? 0 : static_cast<int32_t>(std::clamp(std::nearbyint(c.buf[j] * k), -2147483648.0, 2147483647.0));
    x += m;
    n -= m;
  }
}

std::vector<SentRdsGroup> SignalGenerator::takeSentGroupsIQ() { return iq_->mpx.takeSentGroups(); }
std::vector<SentRdsGroup> SignalGenerator::takeSentGroupsMPX() { return mpx_->mpx.takeSentGroups(); }

void SignalGenerator::setRfLevels(double carrierAmplitude, double snrDb) {
  iq_->fm.setLevels(carrierAmplitude, snrDb);
  // Recording the levels keeps params() in step with the modulator.
  params_.rf.carrierAmplitude = carrierAmplitude;
  params_.rf.snrDb = snrDb;
}

void SignalGenerator::setRadioText(const std::string& rt) {
  iq_->mpx.setRadioText(rt);
  mpx_->mpx.setRadioText(rt);
}

}  // namespace zk::sim
