#pragma once
// End-to-end RDS runs for the tests: a synthesised station through the
// engine's I/Q or MPX path, the decoded groups matched against the groups
// the generator reports as sent.
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "core/endian.h"
#include "dsp/audio_decoder.h"
#include "dsp/block_stream.h"
#include "sim/signal_generator.h"

namespace zk::dsptest {

enum class RdsPath { IQ, MPX };

struct RdsRunResult {
  int64_t blocksSent = 0;     // blocks of the sent groups in the measured time
  int64_t blocksGood = 0;     // received, clean or corrected, with the sent word
  int64_t blocksWrong = 0;    // received as valid but with another word
  int64_t blocksCorrected = 0;
  int64_t markers = 0;        // loss-of-sync marker groups
  int64_t groupsDecoded = 0;
  double firstGroupSeconds = -1;  // signal time of the first decoded group
  double blockErrorRate() const {
    return blocksSent ? 1.0 - static_cast<double>(blocksGood) / static_cast<double>(blocksSent) : 1.0;
  }
};

// Runs `seconds` of signal; groups whose transmission ended before
// `settleSeconds` are not counted. onGroup sees every decoded group.
inline RdsRunResult runRds(const sim::SignalParams& params, RdsPath path, double seconds, double settleSeconds,
                           const std::function<void(const TRDSGroup&)>& onGroup = {},
                           const std::function<void(TAudioDecoder&, int)>& beforePacket = {}) {
  sim::SignalGenerator gen(params);
  TAudioDecoder engine;
  engine.setProcessRDS(true);
  // Discriminator radians per sample at 650 kHz to MPX units (75 kHz = 1.0);
  // the MPX input carries MPX 1.0 as 2^30, read as 0.5.
  engine.ANT_GainIN = static_cast<float>(650000.0 / (2 * 3.14159265358979323846 * 75000.0));
  engine.MPX_GainIN = 2.0f;
  TBlockStreamD& sync = engine.RDSDecD();

  struct Sent {
    sim::RdsGroup group;
    double endSeconds;
  };
  std::deque<Sent> sent;
  RdsRunResult r;
  const int packets = static_cast<int>(seconds * 100.0 + 0.5);
  std::vector<int16_t> i(sim::kIqSamplesPerPacket), q(sim::kIqSamplesPerPacket);
  std::vector<int32_t> m(sim::kMpxSamplesPerPacket);
  std::vector<uint8_t> payload;
  for (int p = 0; p < packets; ++p) {
    if (beforePacket) beforePacket(engine, p);
    std::vector<sim::SentRdsGroup> done;
    if (path == RdsPath::IQ) {
      gen.nextIQ(i.data(), q.data());
      payload.resize(sim::kIqSamplesPerPacket * 4);
      for (size_t k = 0; k < i.size(); ++k) {
        writeLE<int16_t>(payload.data() + 2 * k, i[k]);
        writeLE<int16_t>(payload.data() + 2 * (i.size() + k), q[k]);
      }
      engine.WriteDataIQ(payload.data(), static_cast<int32_t>(payload.size()), false, dmph50, 0.0);
      done = gen.takeSentGroupsIQ();
    } else {
      gen.nextMPX(m.data());
      payload.resize(sim::kMpxSamplesPerPacket * 4);
      for (size_t k = 0; k < m.size(); ++k) writeLE<int32_t>(payload.data() + 4 * k, m[k]);
      engine.WriteDataMPX(payload.data(), static_cast<int32_t>(payload.size()), false, dmph50, 0.0);
      done = gen.takeSentGroupsMPX();
    }
    const double now = (p + 1) / 100.0;
    for (const auto& s : done) {
      const double end = static_cast<double>(s.startBit + 104) / 1187.5;
      sent.push_back({s.group, end});
      if (end >= settleSeconds) r.blocksSent += 4;
    }
    for (const TRDSGroup& g : sync.Groups()) {
      if (onGroup) onGroup(g);
      bool marker = true;
      for (int b = 0; b < 4; ++b) marker = marker && g.Blocks[b] == 0 && g.BlocksE[b] == 255;
      if (marker) {
        ++r.markers;
        continue;
      }
      ++r.groupsDecoded;
      if (r.firstGroupSeconds < 0) r.firstGroupSeconds = now;
      // The group left the synchroniser within a block, the filters' delay
      // and a bit of its end: groups are 87.6 ms apart, so one sent group
      // ended in the last 50 ms.
      const Sent* match = nullptr;
      for (const Sent& s : sent)
        if (s.endSeconds <= now && s.endSeconds > now - 0.05) match = &s;
      if (!match || match->endSeconds < settleSeconds) continue;
      for (int b = 0; b < 4; ++b) {
        if (g.BlocksE[b] > 1) continue;
        if (g.Blocks[b] == match->group.blocks[static_cast<size_t>(b)]) {
          ++r.blocksGood;
          if (g.BlocksE[b] == 1) ++r.blocksCorrected;
        } else {
          ++r.blocksWrong;
        }
      }
    }
    sync.FlushGroups();
    while (!sent.empty() && sent.front().endSeconds < now - 1.0) sent.pop_front();
  }
  return r;
}

}  // namespace zk::dsptest
