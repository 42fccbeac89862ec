#include "dsp/block_stream.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace zk {

namespace rdsblock {

namespace {
// Rows of the parity-check matrix, the first-received bit first.
constexpr uint16_t kRows[26] = {0x200, 0x100, 0x080, 0x040, 0x020, 0x010, 0x008, 0x004, 0x002,
                                0x001, 0x2DC, 0x16E, 0x0B7, 0x287, 0x39F, 0x313, 0x355, 0x376,
                                0x1BB, 0x201, 0x3DC, 0x1EE, 0x0F7, 0x2A7, 0x38F, 0x31B};
}  // namespace

uint16_t syndrome(uint32_t w) {
  uint16_t s = 0;
  for (int i = 0; i < 26; ++i)
    if (w & (1u << (25 - i))) s ^= kRows[i];
  return s;
}

uint16_t offsetSyndrome(EOffset o) {
  switch (o) {
    case ofsOFFSET_A:
      return kSyndromeA;
    case ofsOFFSET_B:
      return kSyndromeB;
    case ofsOFFSET_C:
      return kSyndromeC;
    case ofsOFFSET_C_PRIME:
      return kSyndromeCPrime;
    case ofsOFFSET_D:
      return kSyndromeD;
    default:
      return 0;
  }
}

EOffset offsetOf(uint32_t w) {
  const uint16_t s = syndrome(w);
  for (EOffset o : {ofsOFFSET_A, ofsOFFSET_B, ofsOFFSET_C, ofsOFFSET_C_PRIME, ofsOFFSET_D})
    if (s == offsetSyndrome(o)) return o;
  return ofsOFFSET_INVALID;
}

int position(EOffset o) {
  switch (o) {
    case ofsOFFSET_A:
      return 0;
    case ofsOFFSET_B:
      return 1;
    case ofsOFFSET_C:
    case ofsOFFSET_C_PRIME:
      return 2;
    default:
      return 3;
  }
}

EOffset nextExpected(EOffset o) {
  switch (o) {
    case ofsOFFSET_A:
      return ofsOFFSET_B;
    case ofsOFFSET_B:
      return ofsOFFSET_C;
    case ofsOFFSET_C:
    case ofsOFFSET_C_PRIME:
      return ofsOFFSET_D;
    default:
      return ofsOFFSET_A;
  }
}

}  // namespace rdsblock

namespace {
constexpr uint32_t kWordMask = (1u << 26) - 1;

// The code seen through the channel symbols. The bits are differentially
// decoded: one wrong channel symbol flips its own bit and the next one.
// Counted back from the newest bit (the one after the word), symbol 1 flips
// the word's last bit alone (the other lies in the next word), 2..26 a burst
// of two, and 27, the symbol before the word, its first bit alone. Their
// syndromes are distinct and not zero, and no two add up to zero.
struct SymbolCode {
  static constexpr int kSymbols = TBlockStreamD::kWordSymbols;
  static constexpr int kPairs = kSymbols * (kSymbols - 1) / 2;
  static constexpr int kTriples = kPairs * (kSymbols - 2) / 3;
  std::array<uint32_t, kSymbols + 1> pattern{};  // bits flipped by symbol r
  std::array<uint16_t, kSymbols + 1> syndrome{};
  std::array<uint8_t, 1024> single{};  // the symbol of a syndrome, 0: none
  // Sets of two and of three symbols, each in ascending order, grouped by
  // the syndrome they make together: those of syndrome e lie in
  // [start[e], start[e + 1]).
  std::array<uint16_t, 1025> pairStart{}, tripleStart{};
  std::array<std::array<uint8_t, 2>, kPairs> pairs{};
  std::array<std::array<uint8_t, 3>, kTriples> triples{};

  SymbolCode() {
    for (int r = 1; r <= kSymbols; ++r) {
      pattern[r] = r == 1 ? 1u : r == kSymbols ? (1u << 25) : (3u << (r - 2));
      syndrome[r] = rdsblock::syndrome(pattern[r]);
      single[syndrome[r]] = static_cast<uint8_t>(r);
    }
    std::array<uint16_t, 1024> n2{}, n3{};
    forSets([&](int e, int, int, int) { ++n2[e]; }, [&](int e, int, int, int) { ++n3[e]; });
    for (int e = 0; e < 1024; ++e) {
      pairStart[e + 1] = static_cast<uint16_t>(pairStart[e] + n2[e]);
      tripleStart[e + 1] = static_cast<uint16_t>(tripleStart[e] + n3[e]);
    }
    n2.fill(0);
    n3.fill(0);
    const auto u8 = [](int r) { return static_cast<uint8_t>(r); };
    forSets(
        [&](int e, int a, int b, int) {
          pairs[pairStart[e] + n2[e]++] = {u8(a), u8(b)};
        },
        [&](int e, int a, int b, int c) {
          triples[tripleStart[e] + n3[e]++] = {u8(a), u8(b), u8(c)};
        });
  }
  template <class Pair, class Triple>
  void forSets(Pair pair, Triple triple) const {
    for (int a = 1; a <= kSymbols; ++a)
      for (int b = a + 1; b <= kSymbols; ++b) {
        pair(syndrome[a] ^ syndrome[b], a, b, 0);
        for (int c = b + 1; c <= kSymbols; ++c) triple(syndrome[a] ^ syndrome[b] ^ syndrome[c], a, b, c);
      }
  }
};

const SymbolCode& symbolCode() {
  static const SymbolCode code;
  return code;
}

TRDSGroup emptyGroup(uint8_t missing) {
  TRDSGroup g{};
  for (int i = 0; i < 4; ++i) {
    g.Blocks[i] = 0;
    g.BlocksE[i] = missing;
  }
  return g;
}
}  // namespace

TBlockStreamD::TBlockStreamD() {
  Group = emptyGroup(kMissingAtStart);
  reliability_.fill(-1.0f);
  quadrature_.fill(-1.0f);
  FGroups.reserve(64);
  FPositions.reserve(64);
}

void TBlockStreamD::Reset() {
  FlushGroups();
  is_in_sync_ = false;
  input_register_ = 0;
  bitcount_ = prevbitcount_ = 0;
  left_to_read_ = 0;
  received_offset_ = expected_offset_ = prevsync_ = ofsOFFSET_A;
  block_error_sum_.fill(0);
  block_error_sum_idx = 0;
  reliability_.fill(-1.0f);
  quadrature_.fill(-1.0f);
  m2_ = m4_ = q2_ = 0;
  decisions_ = quadratures_ = 0;
  flipNextFirst_ = prevAccepted_ = false;
  Group = emptyGroup(kMissing);
}

int TBlockStreamD::errorWindowSum() const {
  return std::accumulate(block_error_sum_.begin(), block_error_sum_.end(), 0);
}

void TBlockStreamD::ProcessNewRdsBit(int bit) { ProcessNewRdsBit(bit, -1.0f); }

void TBlockStreamD::ProcessNewRdsBit(int bit, float reliability) {
  ProcessNewRdsBit(bit, reliability, -1.0f);
}

void TBlockStreamD::ProcessNewRdsBit(int bit, float reliability, float quadrature) {
  // Counters wrap (after weeks of bits) instead of overflowing; only their
  // differences matter.
  input_register_ = input_register_ * 2u + (bit ? 1u : 0u);
  bitcount_ = static_cast<int32_t>(static_cast<uint32_t>(bitcount_) + 1u);
  // A reliability that is not a finite size counts as none (an erased
  // symbol): it would spoil the signal's moments for good.
  if (!(reliability >= 0.0f && std::isfinite(reliability))) reliability = -1.0f;
  reliability_[static_cast<uint32_t>(bitcount_) % reliability_.size()] = reliability;
  if (!(quadrature >= 0.0f && std::isfinite(quadrature))) quadrature = -1.0f;
  quadrature_[static_cast<uint32_t>(bitcount_) % quadrature_.size()] = quadrature;
  // A sample far beyond the usual range comes from interference, not from
  // the noise the signal has all the time: it enters the moments cut to the
  // range's edge, so that a burst cannot swell the noise for the next
  // thousand decisions (and so shrink the cost of every wrong symbol and
  // hide the next burst), while a signal that grows still moves them.
  if (quadrature >= 0.0f) {
    double q = quadrature;
    if (quadratures_ >= kMinDecisions) q = std::min(q, kOutlierSigmas * std::sqrt(q2_));
    const double a = quadratures_ < 1024 ? 1.0 / ++quadratures_ : 1.0 / 1024.0;
    q2_ += a * (q * q - q2_);
  }
  if (reliability >= 0.0f) {
    double y = reliability;
    if (decisions_ >= kMinDecisions) {
      const SignalLevel l = level();
      if (l.known) y = std::min(y, l.amp + kOutlierSigmas * std::sqrt(l.s2));
    }
    const double y2 = y * y;
    const double a = decisions_ < 1024 ? 1.0 / ++decisions_ : 1.0 / 1024.0;
    m2_ += a * (y2 - m2_);
    m4_ += a * (y2 * y2 - m4_);
  }
  left_to_read_ -= 1;
  if (left_to_read_ > 0) return;

  // The check runs one bit behind the input.
  uint32_t w = (input_register_ >> 1) & kWordMask;
  // A correction of the previous word that blamed its last symbol flipped
  // this word's first bit as well.
  const bool carried = is_in_sync_ && flipNextFirst_;
  if (carried) w ^= 1u << 25;
  flipNextFirst_ = false;
  received_offset_ = rdsblock::offsetOf(w);

  if (!is_in_sync_) {
    if (received_offset_ != ofsOFFSET_INVALID) {
      const int32_t d =
          static_cast<int32_t>(static_cast<uint32_t>(bitcount_) - static_cast<uint32_t>(prevbitcount_));
      if (d > 0 && d % 26 == 0 && d <= 156 &&
          (d / 26 + rdsblock::position(prevsync_)) % 4 == rdsblock::position(received_offset_)) {
        is_in_sync_ = true;
        expected_offset_ = received_offset_;
      } else {
        prevbitcount_ = bitcount_;
        prevsync_ = received_offset_;
      }
    }
    if (!is_in_sync_) {
      prevAccepted_ = false;
      left_to_read_ = 1;
      return;
    }
  }

  if (expected_offset_ == ofsOFFSET_C && received_offset_ == ofsOFFSET_C_PRIME)
    expected_offset_ = ofsOFFSET_C_PRIME;

  const bool ok = received_offset_ == expected_offset_;
  block_error_sum_[block_error_sum_idx] = ok && !carried ? 0 : 1;
  block_error_sum_idx = (block_error_sum_idx + 1) % kWindow;

  uint16_t data = static_cast<uint16_t>(w >> 10);
  uint8_t error = ok && !carried ? 0 : 1;
  if (!ok) {
    const SoftFix f = softCorrect(w, expected_offset_);
    const uint32_t corrected = w ^ f.pattern;
    flipNextFirst_ = f.flipsLast;
    const bool refused = f.pattern == 0 && f.singleFits;
    if (corrected != w) {
      received_offset_ = expected_offset_;
      data = static_cast<uint16_t>(corrected >> 10);
    }
    if (received_offset_ != expected_offset_) {
      error = kMissing;
      // A refused correction is a lost block, not a sign of lost sync: the
      // word was close to a valid one.
      if (!refused && is_in_sync_ && errorWindowSum() > FERR_BLOCKS) {
        is_in_sync_ = false;
        block_error_sum_.fill(0);
        queue(emptyGroup(kMissing));  // in-band report of the loss
      }
    }
  }

  prevAccepted_ = received_offset_ == expected_offset_;
  if (received_offset_ == expected_offset_) {
    const int pos = rdsblock::position(expected_offset_);
    Group.Blocks[pos] = data;
    Group.BlocksE[pos] = error;
  }

  expected_offset_ = rdsblock::nextExpected(expected_offset_);
  if (expected_offset_ == ofsOFFSET_A &&
      (Group.Blocks[0] | Group.Blocks[1] | Group.Blocks[2] | Group.Blocks[3]) != 0) {
    // A group with nothing trustworthy left is not sent: all missing, it
    // would read as the loss-of-sync marker.
    if (refuseDoubtfulCorrections(Group)) queue(Group);
    Group = emptyGroup(kMissing);
  }
  left_to_read_ = 26;
}

TBlockStreamD::SignalLevel TBlockStreamD::level() const {
  // The decision samples are +-A plus Gaussian noise of variance s2; their
  // moments give A^4 = (3 m2^2 - m4) / 2 and s2 = m2 - A^2. The noise is
  // taken as at least 1/20 of A, so a clean signal still weighs its
  // symbols finitely.
  SignalLevel l;
  const double a4 = (3.0 * m2_ * m2_ - m4_) / 2.0;
  if (!(a4 > 0)) return l;
  l.amp = std::sqrt(std::sqrt(a4));
  l.s2 = std::max(m2_ - l.amp * l.amp, l.amp * l.amp / 400.0);
  l.known = true;
  return l;
}

bool TBlockStreamD::symbolCosts(const SignalLevel& l, std::array<double, kWordSymbols + 1>& cost) const {
  // A burst of interference (ignition, a switching transient, a fade)
  // lasts a few symbols and is far louder than the noise the signal has all
  // the time: weighed against that noise, the decisions inside it would
  // look sure, and a wrong explanation of the syndrome would win. Around
  // each symbol, the squared quadrature components (noise alone) and the
  // squared residuals of the decisions against the amplitude (noise, as
  // long as the decision is right) show how loud the noise is there, each
  // against its usual mean; where that is well above the usual, it is the
  // symbol's noise. Symbols 0 (the newest, after the word) to 31 are at
  // hand.
  constexpr int kSeen = 31;
  std::array<double, kSeen + 1> resid{}, quad{};
  std::array<bool, kSeen + 1> known{}, quadKnown{};
  const bool withQuad = quadratures_ >= kMinDecisions && q2_ > 0;
  for (int r = 0; r <= kSeen; ++r) {
    const float y = reliabilityBack(r);
    known[r] = y >= 0.0f;
    resid[r] = known[r] ? (y - l.amp) * (y - l.amp) / l.s2 : 0.0;
    const float q = quadratureBack(r);
    quadKnown[r] = withQuad && q >= 0.0f;
    quad[r] = quadKnown[r] ? static_cast<double>(q) * q / q2_ : 0.0;
  }
  int firstErased = 0, lastErased = 0;
  for (int r = 1; r <= kWordSymbols; ++r) {
    double sum = 0;
    int n = 0;
    for (int k = std::max(0, r - kNoiseReach); k <= std::min(kSeen, r + kNoiseReach); ++k) {
      if (known[k]) {
        sum += resid[k];
        ++n;
      }
      if (quadKnown[k]) {
        sum += quad[k];
        ++n;
      }
    }
    const double local = n > 0 ? sum / n : 0.0;
    const bool inBurst = local > kBurstNoise;
    // The log-likelihood ratio of the decision, the cost of calling it
    // wrong; an unknown decision costs nothing.
    cost[r] = known[r] ? 2.0 * l.amp / (l.s2 * (inBurst ? local : 1.0)) * reliabilityBack(r) : 0.0;
    if (!known[r] || (inBurst && cost[r] < kErasedCost)) {
      if (firstErased == 0) firstErased = r;
      lastErased = r;
    }
  }
  // Whatever explains the syndrome within a longer erased span would be as
  // likely chance as the sent word.
  return firstErased == 0 || lastErased - firstErased < kMaxErasedSpan;
}

int TBlockStreamD::setsCostingAtMost(const std::array<double, kWordSymbols + 1>& cost, int symbols,
                                     double limit) {
  std::array<double, kWordSymbols> c{};
  for (int r = 1; r <= symbols; ++r) c[static_cast<size_t>(r - 1)] = cost[static_cast<size_t>(r)];
  std::sort(c.begin(), c.begin() + symbols);
  // Sets in ascending order of their members: once a member makes the sum
  // too dear, every later one does.
  int count = 0;
  const auto walk = [&](auto&& self, int from, int size, double sum) -> void {
    for (int i = from; i < symbols && count <= kMaxCheaperSets; ++i) {
      const double t = sum + c[static_cast<size_t>(i)];
      if (t > limit) break;
      ++count;
      if (size < kMaxWrongSymbols) self(self, i + 1, size + 1, t);
    }
  };
  walk(walk, 0, 1, 0.0);
  return count;
}

TBlockStreamD::SoftFix TBlockStreamD::softCorrect(uint32_t w, EOffset expected) const {
  SoftFix fix;
  const int e = rdsblock::syndrome(w) ^ rdsblock::offsetSyndrome(expected);
  fix.singleFits = symbolCode().single[e] != 0;
  if (e == 0 || decisions_ < kMinDecisions) return fix;
  const SignalLevel l = level();
  if (!l.known) return fix;
  std::array<double, kWordSymbols + 1> cost{};
  if (!symbolCosts(l, cost)) return fix;
  // The previous word went out: its last symbol, the one before this
  // word, is settled.
  const bool settled = prevAccepted_;
  const int last = settled ? kWordSymbols - 1 : kWordSymbols;

  // Each set of wrong symbols that explains the syndrome weighs exp(-cost);
  // the sum is kept relative to the cheapest set. Sets dearer than the
  // cheapest by kNegligible weigh less than 1e-7 of it: they are left out,
  // and so are the sets they would grow into.
  constexpr double kNegligible = 16.0;
  using Set = std::array<uint8_t, kMaxWrongSymbols>;
  double best = 0, sum = 0;
  Set bestSet{};
  bool any = false;
  const auto weigh = [&](double c, const Set& set) {
    if (!any || c < best) {
      sum = any ? sum * std::exp(c - best) + 1.0 : 1.0;
      best = c;
      bestSet = set;
      any = true;
    } else if (c - best < kNegligible) {
      sum += std::exp(best - c);
    }
  };
  const auto bound = [&] { return any ? best + kNegligible : 1e300; };
  // The cheapest any set of k symbols can be.
  std::array<double, kWordSymbols + 1> sorted = cost;
  std::sort(sorted.begin() + 1, sorted.begin() + 1 + last);
  std::array<double, kMaxWrongSymbols + 1> least{};
  for (size_t k = 1; k <= kMaxWrongSymbols; ++k) least[k] = least[k - 1] + sorted[k];
  // Once the cheapest set falls short and no larger set can undercut it,
  // larger sets only take more from it.
  const auto hopeless = [&](size_t k) { return any && 1.0 / sum < kMinPosterior && least[k] >= best; };

  const SymbolCode& code = symbolCode();
  // One wrong symbol, two and three.
  if (const int a = code.single[e]; a != 0 && a <= last) weigh(cost[a], {static_cast<uint8_t>(a)});
  for (int i = code.pairStart[e]; i < code.pairStart[e + 1]; ++i) {
    const auto& p = code.pairs[static_cast<size_t>(i)];
    if (p[1] <= last) weigh(cost[p[0]] + cost[p[1]], {p[0], p[1]});
  }
  for (int i = code.tripleStart[e]; i < code.tripleStart[e + 1]; ++i) {
    const auto& t = code.triples[static_cast<size_t>(i)];
    if (t[2] <= last) weigh(cost[t[0]] + cost[t[1]] + cost[t[2]], {t[0], t[1], t[2]});
  }
  // Four and five: a pair and, all after it, a pair or three. Only pairs
  // that leave room under the bound start a set.
  if (hopeless(4)) return fix;
  for (const auto& p : code.pairs) {
    const double c = cost[p[0]] + cost[p[1]];
    if (c > bound()) continue;
    const int rest = e ^ code.syndrome[p[0]] ^ code.syndrome[p[1]];
    for (int i = code.pairStart[rest]; i < code.pairStart[rest + 1]; ++i) {
      const auto& q = code.pairs[static_cast<size_t>(i)];
      if (q[0] > p[1] && q[1] <= last) weigh(c + cost[q[0]] + cost[q[1]], {p[0], p[1], q[0], q[1]});
    }
    if (least[5] >= best && 1.0 / sum < kMinPosterior) continue;
    for (int i = code.tripleStart[rest]; i < code.tripleStart[rest + 1]; ++i) {
      const auto& t = code.triples[static_cast<size_t>(i)];
      if (t[0] > p[1] && t[2] <= last)
        weigh(c + cost[t[0]] + cost[t[1]] + cost[t[2]], {p[0], p[1], t[0], t[1], t[2]});
    }
  }

  // A set of five only weighs against the others: nothing larger was
  // weighed against it.
  if (!any || bestSet[kMaxWrongSymbols - 1] != 0 || 1.0 / sum < kMinPosterior) return fix;
  // Likely among the sets is not enough: the set must be likely in itself.
  // A word that is not the sent one at all (a burst longer than the code,
  // a slip) lands on this syndrome once in 1024; the set must outweigh that
  // as well, unless so few sets of any syndrome cost as little that such a
  // word would hardly be explained this cheaply (a strong signal, where
  // every wrong decision is dear, but one far dearer than the rest).
  const double garbage = best < 700.0 ? kGarbageOdds / 1024.0 * std::exp(best) : 1e300;
  if (1.0 / (sum + garbage) < kMinPosterior &&
      setsCostingAtMost(cost, last, best * (1.0 + 1e-9)) > kMaxCheaperSets)
    return fix;
  for (uint8_t r : bestSet) {
    if (r == 0) break;
    fix.pattern ^= code.pattern[r];
    fix.flipsLast = fix.flipsLast || r == 1;
  }
  return fix;
}

bool TBlockStreamD::refuseDoubtfulCorrections(TRDSGroup& g) {
  int clean = 0, corrected = 0;
  for (uint8_t e : g.BlocksE) {
    clean += e == 0 ? 1 : 0;
    corrected += e == 1 ? 1 : 0;
  }
  // A group that has lost a block and whose corrected blocks outnumber the
  // clean ones comes from a signal so poor that a pattern fitting the
  // syndrome is as likely a wrong word as the sent one: such corrections go
  // out as lost blocks, never as good data. A complete group keeps them.
  if (corrected > clean && clean + corrected < 4) {
    for (int i = 0; i < 4; ++i)
      if (g.BlocksE[i] == 1) {
        g.Blocks[i] = 0;
        g.BlocksE[i] = kMissing;
      }
    corrected = 0;
  }
  return clean + corrected > 0;
}

}  // namespace zk
