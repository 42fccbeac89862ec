/*
 * Measures the software RDS receiver by synthesising a station's MPX, adding Gaussian noise scaled
 * from Eb/N0 (plus optional bursts), and feeding it as 32-bit little-endian packets into the audio
 * decoder. The decoder's decided bits and emitted groups are collected per packet. Received bits
 * are aligned to the sent bits by a searched offset that is then tracked window by window, which
 * gives the bit error rate and slip count. Decoded groups are matched to sent groups by the sent
 * group's last bit to count clean, corrected, wrong, exact and miscorrected blocks and groups. The
 * rest prints results as a pipe table, and parses an earlier table by its header names so its rows
 * can be looked up by parameters.
 */
#include "tools/sensitivity/rds_sensitivity.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <stdexcept>
#include <vector>

#include "core/endian.h"
#include "dsp/audio_decoder.h"
#include "dsp/block_stream.h"
#include "dsp/rds_demod.h"
#include "sim/mpx_generator.h"
#include "sim/rds_encoder.h"
#include "sim/rds_modulator.h"
#include "sim/signal_generator.h"

namespace zk {

namespace {

constexpr double kBitsPerSecond = sim::kRdsBitRate;
constexpr double kMpxRate = sim::kMpxSampleRate;
constexpr int kMpxBlock = static_cast<int>(sim::kMpxSamplesPerPacket);
// MPX 1.0 on the input, as the simulated receiver delivers it (half scale).
constexpr double kInt32PerUnit = 1073741824.0;
// Four blocks of 26 bits; the encoder's words are read as words[b / 26], most significant of the
// 26 bits first.
constexpr int kGroupBits = 104;

// A stereo station with a loud programme (or none) and every common group type.
sim::SignalParams stationFor(const TRdsSensitivityParams& p) {
  sim::SignalParams s;
  s.station.pi = 0x5A42;
  s.station.ps = "SENSTEST";
  s.station.rt = "Sensitivity of the software RDS receiver 0123456789";
  switch (p.programme) {
    case TRdsProgramme::Loud:
      s.programme.kind = sim::ProgrammeParams::Kind::Noise;
      break;
    case TRdsProgramme::Speech:
      // Its harmonics add up to the level: full programme in the syllables.
      s.programme.kind = sim::ProgrammeParams::Kind::Speech;
      s.programme.level = 1.0;
      break;
    case TRdsProgramme::Silent:
      s.programme.kind = sim::ProgrammeParams::Kind::Silence;
      break;
  }
  // The injection is a fraction of full deviation, e.g. 0.04 for the command line's 4 %.
  s.mpx.rdsLevel = p.injection;
  s.seed = p.seed;
  // The transmitter's limiter keeps the loud programme within full
  // deviation. Without it the pre-emphasised noise peaks near four times
  // that, beyond the input's range of twice full deviation: the clipped
  // samples spread the programme over the RDS band and set a bit error floor
  // that belonged to the measurement, not to the receiver.
  s.mpx.limiter = true;
  return s;
}

// bitLo and bitHi are the indices in the received bit vector that were appended during the packet
// in which the synchroniser emitted this group; matching uses them as its time window.
struct DecodedGroup {
  TRDSGroup group;
  int64_t bitLo = 0, bitHi = 0;  // received bits clocked in during its block
};

// Errors between received bits [from, from + n) and the sent bits offset by
// d; bits not sent (yet) are skipped. Returns {errors, compared}.
std::pair<int64_t, int64_t> compare(const std::vector<int8_t>& rx, const std::vector<int8_t>& tx,
                                    int64_t from, int64_t n, int64_t d) {
  // Example: from 100, n 104 and d -3 compares rx[100..203] with tx[97..200]. tx holds -1 where no
  // bit was sent, and those positions count as neither errors nor compared.
  int64_t errors = 0, compared = 0;
  for (int64_t i = from; i < from + n && i < static_cast<int64_t>(rx.size()); ++i) {
    const int64_t k = i + d;
    if (k < 0 || k >= static_cast<int64_t>(tx.size()) || tx[static_cast<size_t>(k)] < 0) continue;
    ++compared;
    errors += rx[static_cast<size_t>(i)] != tx[static_cast<size_t>(k)];
  }
  return {errors, compared};
}

}  // namespace

// p is the bit error of coherent BPSK. With differential decoding a bit is wrong when exactly one
// of two successive symbols is wrong, hence 2p(1 - p). At 0 dB: p = 0.5 erfc(1) ≈ 0.0786, result ≈
// 0.145.
double rdsTheoryBer(double ebN0Db) {
  const double ebn0 = std::pow(10.0, ebN0Db / 10.0);
  const double p = 0.5 * std::erfc(std::sqrt(ebn0));  // Q(sqrt(2 Eb/N0))
  return 2.0 * p * (1.0 - p);
}

double rdsBitEnergy() {
  // The symbol's energy in bit periods, against the peak the injection is
  // given for; half of it on a sine carrier.
  const sim::RdsSymbolShape& s = sim::RdsSymbolShape::instance();
  // A Riemann sum of the squared shape over -kSpan to kSpan + 1 bit periods, then normalised to a
  // unit peak and divided by the bit rate. Multiplying the result by the injection squared gives
  // Eb.
  constexpr int kSteps = 4096;  // per bit period
  double e = 0;
  for (int i = -sim::RdsSymbolShape::kSpan * kSteps; i <= (sim::RdsSymbolShape::kSpan + 1) * kSteps; ++i) {
    const double v = s(static_cast<double>(i) / kSteps);
    e += v * v;
  }
  e /= kSteps;
  return 0.5 * e / (s.peak() * s.peak()) / kBitsPerSecond;
}

TRdsSensitivityResult measureRdsSensitivity(const TRdsSensitivityParams& params) {
  TRdsSensitivityResult r;
  r.ebN0Db = params.ebN0Db;
  const double eb = params.injection * params.injection * rdsBitEnergy();
  // Example: at 10 dB the noise density is a tenth of Eb. The sample noise variance of one-sided
  // density n0 at the MPX rate is n0 * rate / 2.
  const double n0 = eb / std::pow(10.0, params.ebN0Db / 10.0);  // one-sided noise density
  r.noiseRms = std::sqrt(n0 * kMpxRate / 2.0);

  const sim::SignalParams sp = stationFor(params);
  sim::MpxGenerator mpx(sp.station, sp.programme, sp.mpx, sim::kMpxSampleRate, sp.seed);
  // The speech programme's noise is drawn apart from the loud one's, so
  // that the two programmes are independent checks.
  const uint64_t noiseSeed =
      params.programme == TRdsProgramme::Speech ? params.seed ^ 0x5350454543480000ull : params.seed;
  std::mt19937_64 rng(noiseSeed * 0x9E3779B97F4A7C15ull + 1);
  std::normal_distribution<double> gauss(0.0, r.noiseRms);
  // The bursts draw from a generator of their own, so that the white noise
  // is the same with and without them.
  std::mt19937_64 burstRng(noiseSeed * 0xD1B54A32D192ED03ull + 7);
  std::normal_distribution<double> burstGauss(0.0, params.burstRms);
  const bool bursts = params.hasBursts();
  // Period and length are in MPX samples. The first burst starts at a random sample within the
  // first period, so each seed places the bursts at its own phase.
  const auto burstPeriod = static_cast<int64_t>(std::llround(params.burstEverySeconds * kMpxRate));
  const auto burstLength = static_cast<int64_t>(std::llround(params.burstMs * 1e-3 * kMpxRate));
  const int64_t burstStart =
      bursts ? std::uniform_int_distribution<int64_t>(0, std::max<int64_t>(burstPeriod - 1, 0))(burstRng) : 0;
  int64_t sample = 0;

  TAudioDecoder engine;
  engine.setProcessRDS(true);
  engine.MPX_GainIN = 2.0f;  // the input reads MPX 1.0 as 0.5
  TRdsDemod& demod = engine.rdsDemod();
  TBlockStreamD& sync = engine.RDSDecD();

  std::vector<double> x(kMpxBlock);
  std::vector<uint8_t> payload(kMpxBlock * 4);
  std::vector<int8_t> rx, tx;
  std::map<int64_t, sim::RdsGroup> sentByLastBit;
  std::vector<DecodedGroup> decoded;
  int64_t seen = demod.bitsDecided();
  const int packets = static_cast<int>(params.seconds * 100.0 + 0.5);
  for (int p = 0; p < packets; ++p) {
    mpx.generate(x.data(), x.size());
    for (int k = 0; k < kMpxBlock; ++k, ++sample) {
      double noise = gauss(rng);
      // A sample is in a burst when its distance past burstStart, modulo the period, is under the
      // length. For example, start 300, period 1000 and length 10 give samples 300-309, 1300-1309
      // and so on.
      if (bursts && sample >= burstStart && (sample - burstStart) % burstPeriod < burstLength)
        noise += burstGauss(burstRng);
      // Clamping makes values beyond the int32 range saturate at its ends before the conversion.
      const double v = std::nearbyint((x[static_cast<size_t>(k)] + noise) * kInt32PerUnit);
      writeLE<int32_t>(payload.data() + 4 * k,
                       static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0)));
    }
    engine.WriteDataMPX(payload.data(), static_cast<int32_t>(payload.size()), false, dmph50, 0.0);

    // The bits of this block are the newest in the synchroniser's register.
    const int64_t lo = static_cast<int64_t>(rx.size());
    // Bits decided during this packet sit in the low fresh bits of the 32-bit register, the oldest
    // highest. Walking down from bit fresh - 1 appends them in time order. At most 32, the
    // register's width, can be taken.
    const auto fresh = static_cast<int>(demod.bitsDecided() - seen);
    seen = demod.bitsDecided();
    const uint32_t reg = sync.inputRegister();
    for (int k = std::min(fresh, 32) - 1; k >= 0; --k) rx.push_back(static_cast<int8_t>((reg >> k) & 1u));
    const int64_t hi = static_cast<int64_t>(rx.size());

    // Each group the generator reports as sent is re-encoded into its 104 bits at its start bit.
    // Gaps in tx stay -1, and the map keys the group by the index of its last bit.
    for (const sim::SentRdsGroup& s : mpx.takeSentGroups()) {
      const auto words = sim::rdsEncodeGroup(s.group);
      const int64_t end = s.startBit + kGroupBits;
      if (static_cast<int64_t>(tx.size()) < end) tx.resize(static_cast<size_t>(end), -1);
      for (int b = 0; b < kGroupBits; ++b)
        tx[static_cast<size_t>(s.startBit + b)] = static_cast<int8_t>((words[b / 26] >> (25 - b % 26)) & 1u);
      sentByLastBit[end - 1] = s.group;
    }
    // Groups are tagged with this packet's received-bit range, then flushed so the next packet
    // sees only new ones.
    for (const TRDSGroup& g : sync.Groups()) decoded.push_back({g, lo, hi});
    sync.FlushGroups();
  }

  // Bit alignment: the offset that matches best over the first groups after
  // the settling time, then followed window by window (a bit slip moves it).
  const auto total = static_cast<int64_t>(rx.size());
  // The settling time converted to a bit index. If every received bit falls inside it, all counts
  // stay zero.
  const auto start = static_cast<int64_t>(params.settleSeconds * kBitsPerSecond);
  if (start >= total) return r;
  int64_t d = 0;
  {
    int64_t best = -1;
    // The search covers offsets -300 to 300 over four groups (416 bits), needs at least 208
    // compared bits, and keeps the lowest error count; on a tie the earliest offset stays.
    for (int64_t c = -300; c <= 300; ++c) {
      const auto [e, n] = compare(rx, tx, start, 4 * kGroupBits, c);
      if (n < 2 * kGroupBits) continue;
      if (best < 0 || e < best) {
        best = e;
        d = c;
      }
    }
  }
  std::vector<std::pair<int64_t, int64_t>> offsets;  // (first received bit, offset)
  offsets.push_back({0, d});
  // Each 104-bit window tries d ± 3 and switches when a candidate compares at least as many bits,
  // more than 52, and has under 70 % of the errors. For example, 27 errors against 40 switches,
  // since 270 < 280. Each switch is a slip, recorded from that window's start.
  for (int64_t w = start; w < total; w += kGroupBits) {
    auto [e, n] = compare(rx, tx, w, kGroupBits, d);
    for (int64_t c = d - 3; c <= d + 3; ++c) {
      if (c == d) continue;
      const auto [ec, nc] = compare(rx, tx, w, kGroupBits, c);
      if (nc >= n && nc > kGroupBits / 2 && 10 * ec < 7 * e) {
        d = c;
        e = ec;
        n = nc;
        ++r.bitSlips;
        offsets.push_back({w, d});
      }
    }
    r.bitErrors += e;
    r.bitsCompared += n;
  }
  // The entries are in ascending window order, so this returns the offset of the latest entry
  // starting at or before i.
  auto offsetAt = [&](int64_t i) {
    int64_t o = offsets.front().second;
    for (const auto& [from, off] : offsets)
      if (from <= i) o = off;
    return o;
  };

  // Groups: a sent group counts when its transmission ended after the settling
  // time and the receiver has had its last bit (and the one after) since.
  const int64_t lastRx = total - 2 + offsetAt(total);
  for (const auto& [lastBit, g] : sentByLastBit) {
    (void)g;
    // (lastBit + 1) / bit rate is the time the group's transmission ended. Only groups counted
    // here enter blocksSent, the denominator of the per-1000 figures.
    if (static_cast<double>(lastBit + 1) / kBitsPerSecond >= params.settleSeconds && lastBit <= lastRx) {
      ++r.groupsSent;
      r.blocksSent += 4;
    }
  }
  for (const DecodedGroup& dg : decoded) {
    if (dg.bitLo < start) continue;
    const TRDSGroup& g = dg.group;
    // A group with all four blocks zero and marked missing is the synchroniser's sync-loss marker.
    // It is counted as a loss, not as a delivered group.
    bool marker = true;
    for (int b = 0; b < 4; ++b)
      marker = marker && g.Blocks[b] == 0 && g.BlocksE[b] == TBlockStreamD::kMissing;
    if (marker) {
      ++r.syncLosses;
      continue;
    }
    ++r.groupsEmitted;
    // The group left on the bit after its last; look for a sent group that
    // ended within this block's bits (a little either side).
    const int64_t off = offsetAt(dg.bitLo);
    // Candidates are sent groups whose last bit lies in [bitLo - 4, bitHi + 2] after conversion by
    // the offset. lower_bound picks the earliest of them.
    const auto it = sentByLastBit.lower_bound(dg.bitLo - 4 + off);
    const bool matched = it != sentByLastBit.end() && it->first <= dg.bitHi + 2 + off;
    bool anyPresent = false, anyWrong = false, exact = true;
    for (int b = 0; b < 4; ++b) {
      // An error level above 1 makes the block absent: the group cannot be exact, and the block is
      // neither right nor wrong. Level 0 counts as clean and 1 as corrected.
      if (g.BlocksE[b] > 1) {
        exact = false;
        continue;
      }
      anyPresent = true;
      const bool right = matched && g.Blocks[b] == it->second.blocks[static_cast<size_t>(b)];
      if (!right) {
        anyWrong = true;
        exact = false;
      }
      // Block counts use only matched groups that ended after settling, the same rule that feeds
      // blocksSent.
      if (!matched || static_cast<double>(it->first + 1) / kBitsPerSecond < params.settleSeconds) continue;
      if (!right)
        ++r.blocksWrong;
      else if (g.BlocksE[b] == 0)
        ++r.blocksClean;
      else
        ++r.blocksCorrected;
    }
    // A group counts as miscorrected when a present block differs from the sent one, which
    // includes every present block of an unmatched group.
    if (anyPresent && anyWrong) ++r.groupsMiscorrected;
    if (matched && exact) ++r.groupsExact;
  }
  return r;
}

const char* rdsProgrammeName(TRdsProgramme p) {
  switch (p) {
    case TRdsProgramme::Loud:
      return "loud";
    case TRdsProgramme::Speech:
      return "speech";
    case TRdsProgramme::Silent:
      return "silent";
  }
  // Reached only for a value outside the three enumerators.
  return "loud";
}

std::optional<TRdsProgramme> rdsProgrammeFromName(std::string_view name) {
  // Names are looked up through rdsProgrammeName, so each name is written only once.
  for (TRdsProgramme p : {TRdsProgramme::Loud, TRdsProgramme::Speech, TRdsProgramme::Silent})
    if (name == rdsProgrammeName(p)) return p;
  return std::nullopt;
}

// Adds every count for the seed-summed line. ebN0Db and noiseRms are not summed; the caller sets
// ebN0Db itself.
TRdsSensitivityResult& TRdsSensitivityResult::operator+=(const TRdsSensitivityResult& o) {
  bitsCompared += o.bitsCompared;
  bitErrors += o.bitErrors;
  bitSlips += o.bitSlips;
  blocksSent += o.blocksSent;
  blocksClean += o.blocksClean;
  blocksCorrected += o.blocksCorrected;
  blocksWrong += o.blocksWrong;
  groupsSent += o.groupsSent;
  groupsExact += o.groupsExact;
  groupsMiscorrected += o.groupsMiscorrected;
  groupsEmitted += o.groupsEmitted;
  syncLosses += o.syncLosses;
  return *this;
}

namespace {

// The cells of a table line "| a | b |", trimmed.
std::vector<std::string> cells(const std::string& line) {
  // Keeps the text between each pair of consecutive pipes, trimmed, and drops anything before the
  // first or after the last. "| a | b |" gives {"a", "b"}.
  std::vector<std::string> out;
  size_t at = line.find('|');
  while (at != std::string::npos) {
    const size_t next = line.find('|', at + 1);
    if (next == std::string::npos) break;
    std::string c = line.substr(at + 1, next - at - 1);
    const size_t b = c.find_first_not_of(" \t");
    const size_t e = c.find_last_not_of(" \t\r");
    out.push_back(b == std::string::npos ? std::string() : c.substr(b, e - b + 1));
    at = next;
  }
  return out;
}

// Relative tolerance of 1e-6, with a floor of 1e-6 in absolute terms near zero.
bool sameNumber(double a, double b) { return std::fabs(a - b) < 1e-6 * std::max(1.0, std::fabs(a)); }

std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Eb/N0, injection and seconds as the table shows them: no decimals
// unless they need some.
std::string shortNumber(double v) {
  char buf[64];
  // %g prints 4 as "4" and 2.5 as "2.5", as the header columns show them.
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

TRdsEarlierTable TRdsEarlierTable::parse(std::istream& in) {
  // Lines not starting with a pipe are skipped. The first table line is the header, and columns
  // are found by name, so their order is free. "inj %", "Eb/N0 dB" and "exact" are required; the
  // other columns are optional and leave a row's defaults.
  TRdsEarlierTable t;
  std::string line;
  int lineNo = 0;
  int colProgramme = -1, colInjection = -1, colEbN0 = -1, colSeed = -1, colSeconds = -1, colDelivered = -1,
      colExact = -1, colMiscorrected = -1, colBurstRms = -1, colBurstMs = -1, colBurstEvery = -1;
  bool header = false;
  const auto fail = [&](const std::string& what) {
    throw std::runtime_error("earlier figures, line " + std::to_string(lineNo) + ": " + what);
  };
  while (std::getline(in, line)) {
    ++lineNo;
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] != '|') continue;
    const std::vector<std::string> c = cells(line);
    if (!header) {
      for (int i = 0; i < static_cast<int>(c.size()); ++i) {
        const std::string& n = c[static_cast<size_t>(i)];
        if (n == "programme") colProgramme = i;
        if (n == "inj %") colInjection = i;
        if (n == "Eb/N0 dB") colEbN0 = i;
        if (n == "seed") colSeed = i;
        if (n == "seconds") colSeconds = i;
        if (n == "delivered") colDelivered = i;
        if (n == "exact") colExact = i;
        if (n == "miscorr") colMiscorrected = i;
        if (n == "burst rms") colBurstRms = i;
        if (n == "burst ms") colBurstMs = i;
        if (n == "burst every s") colBurstEvery = i;
      }
      if (colInjection < 0 || colEbN0 < 0 || colExact < 0)
        fail("the first table line is not a header with \"inj %\", \"Eb/N0 dB\" and \"exact\"");
      header = true;
      continue;
    }
    // A rule line is recognised by a first cell made only of dashes, colons and spaces.
    if (c.size() >= 1 && c[0].find_first_not_of("-: ") == std::string::npos) continue;  // a rule line
    const auto cell = [&](int col) -> const std::string& {
      if (col >= static_cast<int>(c.size())) fail("too few cells");
      return c[static_cast<size_t>(col)];
    };
    const auto num = [&](int col) {
      const std::string& v = cell(col);
      char* end = nullptr;
      const double d = std::strtod(v.c_str(), &end);
      if (v.empty() || end != v.c_str() + v.size() || !std::isfinite(d))
        fail("\"" + v + "\" is not a number");
      return d;
    };
    const auto count = [&](int col) -> int64_t {
      const double d = num(col);
      if (d < 0 || d != std::floor(d) || d > 1e15) fail("\"" + cell(col) + "\" is not a count");
      return static_cast<int64_t>(d);
    };
    Row r;
    // Before the table named its programme, it was the loud one.
    r.programme = TRdsProgramme::Loud;
    if (colProgramme >= 0) {
      const auto named = rdsProgrammeFromName(cell(colProgramme));
      if (!named) fail("unknown programme \"" + cell(colProgramme) + "\"");
      r.programme = *named;
    }
    r.injectionPercent = num(colInjection);
    r.ebN0Db = num(colEbN0);
    // "all" becomes the empty seed the summed line is looked up with.
    if (colSeed >= 0) r.seed = cell(colSeed) == "all" ? std::string() : cell(colSeed);
    if (colSeconds >= 0) r.seconds = num(colSeconds);
    // Without bursts the table says "0" and leaves their length and period
    // out ("-").
    if (colBurstRms >= 0 && num(colBurstRms) > 0) {
      r.burstRms = num(colBurstRms);
      r.burstMs = num(colBurstMs >= 0 ? colBurstMs : colBurstRms);
      r.burstEverySeconds = num(colBurstEvery >= 0 ? colBurstEvery : colBurstRms);
      if (colBurstMs < 0 || colBurstEvery < 0) fail("a burst rms without its length and period");
    }
    // exact is required; delivered and miscorrected keep the row's defaults when their columns are
    // absent.
    r.figures.exact = count(colExact);
    if (colDelivered >= 0) r.figures.delivered = count(colDelivered);
    if (colMiscorrected >= 0) r.figures.miscorrected = count(colMiscorrected);
    t.rows_.push_back(std::move(r));
  }
  if (!header) throw std::runtime_error("earlier figures: no table found");
  return t;
}

const TRdsEarlierFigures* TRdsEarlierTable::find(const TRdsSensitivityParams& params,
                                                 const std::string& seed) const {
  // Without bursts, zeros go in for all three burst values, as for a table row whose burst rms is
  // 0.
  const bool bursts = params.hasBursts();
  return find(params.programme, params.injection * 100.0, params.ebN0Db, seed, params.seconds,
              bursts ? params.burstRms : 0.0, bursts ? params.burstMs : 0.0,
              bursts ? params.burstEverySeconds : 0.0);
}

const TRdsEarlierFigures* TRdsEarlierTable::find(TRdsProgramme programme, double injectionPercent,
                                                 double ebN0Db, const std::string& seed,
                                                 double seconds) const {
  // For tables without burst columns: all burst values zero.
  return find(programme, injectionPercent, ebN0Db, seed, seconds, 0, 0, 0);
}

const TRdsEarlierFigures* TRdsEarlierTable::find(TRdsProgramme programme, double injectionPercent,
                                                 double ebN0Db, const std::string& seed, double seconds,
                                                 double burstRms, double burstMs,
                                                 double burstEverySeconds) const {
  // The first matching row wins. Seed and seconds constrain the match only when the row had those
  // columns.
  for (const Row& r : rows_) {
    if (r.programme != programme) continue;
    if (!sameNumber(r.injectionPercent, injectionPercent) || !sameNumber(r.ebN0Db, ebN0Db)) continue;
    if (!sameNumber(r.burstRms, burstRms) || !sameNumber(r.burstMs, burstMs) ||
        !sameNumber(r.burstEverySeconds, burstEverySeconds))
      continue;
    if (r.seed && *r.seed != seed) continue;
    if (r.seconds && !sameNumber(*r.seconds, seconds)) continue;
    return &r.figures;
  }
  return nullptr;
}

// The column names must stay in step with the names parse looks for, or a table printed here could
// not be read back.
std::string rdsSensitivityHeader(bool withEarlier) {
  std::string h =
      "| programme | inj % | Eb/N0 dB | seed | seconds | burst rms | burst ms | burst every s | BER meas | "
      "BER theory | clean/1000 | corr/1000 | "
      "wrong/1000 |"
      " missing/1000 | groups sent | delivered | exact | exact/1000 dlv | miscorr | miscorr/1000 dlv | "
      "losses |"
      " slips |";
  if (withEarlier) h += " earlier exact | earlier miscorr/1000 dlv |";
  return h;
}

std::string rdsSensitivityLine(const TRdsSensitivityParams& params, const std::string& seed,
                               const TRdsSensitivityResult& r, bool withEarlier,
                               const TRdsEarlierFigures* earlier) {
  // Figures are per 1000 blocks sent, rounded to whole numbers, and 0 when nothing was sent. For
  // example, 37 wrong of 4000 sent prints "9".
  const auto perBlocks = [&](int64_t n) {
    return fixed(r.blocksSent ? 1000.0 * static_cast<double>(n) / static_cast<double>(r.blocksSent) : 0.0, 0);
  };
  // Figures are per 1000 delivered groups, with one decimal, and "-" when none was delivered. For
  // example, 3 of 250 prints "12.0".
  const auto perDelivered = [](int64_t n, int64_t delivered) {
    return delivered > 0 ? fixed(1000.0 * static_cast<double>(n) / static_cast<double>(delivered), 1)
                         : std::string("-");
  };
  std::string l = "| ";
  const auto add = [&](const std::string& v) { l += v + " | "; };
  add(rdsProgrammeName(params.programme));
  add(shortNumber(params.injection * 100.0));
  add(shortNumber(params.ebN0Db));
  add(seed.empty() ? "all" : seed);
  add(shortNumber(params.seconds));
  const bool bursts = params.hasBursts();
  add(bursts ? shortNumber(params.burstRms) : "0");
  add(bursts ? shortNumber(params.burstMs) : "-");
  add(bursts ? shortNumber(params.burstEverySeconds) : "-");
  add(fixed(r.ber(), 4));
  add(fixed(rdsTheoryBer(params.ebN0Db), 4));
  add(perBlocks(r.blocksClean));
  add(perBlocks(r.blocksCorrected));
  add(perBlocks(r.blocksWrong));
  add(perBlocks(r.blocksMissing()));
  add(std::to_string(r.groupsSent));
  add(std::to_string(r.groupsEmitted));
  add(std::to_string(r.groupsExact));
  add(perDelivered(r.groupsExact, r.groupsEmitted));
  add(std::to_string(r.groupsMiscorrected));
  add(perDelivered(r.groupsMiscorrected, r.groupsEmitted));
  add(std::to_string(r.syncLosses));
  add(std::to_string(r.bitSlips));
  if (withEarlier) {
    add(earlier ? std::to_string(earlier->exact) : "-");
    add(earlier && earlier->miscorrected >= 0 ? perDelivered(earlier->miscorrected, earlier->delivered)
                                              : std::string("-"));
  }
  // add leaves a trailing " | ". Removing its last space ends the line in "|", like the header.
  l.pop_back();
  return l;
}

}  // namespace zk
