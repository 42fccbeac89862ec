// The RDS block synchroniser on hand-made bit streams: blocks are encoded here
// with the checkword polynomial (independent of the syndrome rows the
// synchroniser uses).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "dsp/block_stream.h"

namespace zk {
namespace {

// Offset words of the five block kinds.
uint32_t offsetWord(EOffset o) {
  switch (o) {
    case ofsOFFSET_A:
      return 0x0FC;
    case ofsOFFSET_B:
      return 0x198;
    case ofsOFFSET_C:
      return 0x168;
    case ofsOFFSET_C_PRIME:
      return 0x350;
    default:
      return 0x1B4;
  }
}

// 26-bit block: data, then the remainder of data x^10 by
// g(x) = x^10 + x^8 + x^7 + x^5 + x^4 + x^3 + 1, plus the offset word.
uint32_t block(uint16_t data, EOffset o) {
  uint32_t r = static_cast<uint32_t>(data) << 10;
  for (int bit = 25; bit >= 10; --bit)
    if (r & (1u << bit)) r ^= 0x5B9u << (bit - 10);
  return (static_cast<uint32_t>(data) << 10) | ((r ^ offsetWord(o)) & 0x3FF);
}

void feed(TBlockStreamD& s, uint32_t word, int bits = 26) {
  for (int i = bits - 1; i >= 0; --i) s.ProcessNewRdsBit((word >> i) & 1);
}

// A group of four blocks with the given data; offsets A B C D (or C').
std::vector<uint32_t> group(uint16_t a, uint16_t b, uint16_t c, uint16_t d, bool cPrime = false) {
  return {block(a, ofsOFFSET_A), block(b, ofsOFFSET_B), block(c, cPrime ? ofsOFFSET_C_PRIME : ofsOFFSET_C),
          block(d, ofsOFFSET_D)};
}

// Feeds the words, then one more bit: the check runs one bit behind, so the
// last word is judged only when the next bit arrives.
void feedAll(TBlockStreamD& s, const std::vector<uint32_t>& words) {
  for (uint32_t w : words) feed(s, w);
  s.ProcessNewRdsBit(0);
}

std::vector<uint32_t> operator+(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The group that brings the synchroniser into step (at its B block); it is
// queued as Groups()[0].
const std::vector<uint32_t> kSyncGroup = group(0x1111, 0x2222, 0x3333, 0x4444);

bool isMarker(const TRDSGroup& g) {
  for (int b = 0; b < 4; ++b)
    if (g.Blocks[b] != 0 || g.BlocksE[b] != 255) return false;
  return true;
}

TEST(RdsBlockStream, OffsetSyndromes) {
  // The zero-data A word is its offset word alone.
  EXPECT_EQ(rdsblock::syndrome(0x0FC), 0x3D8);
  EXPECT_EQ(rdsblock::offsetOf(0x0FC), ofsOFFSET_A);
  const struct {
    EOffset o;
    uint16_t syn;
  } cases[] = {{ofsOFFSET_A, 0x3D8},
               {ofsOFFSET_B, 0x3D4},
               {ofsOFFSET_C, 0x25C},
               {ofsOFFSET_C_PRIME, 0x3CC},
               {ofsOFFSET_D, 0x258}};
  for (const auto& c : cases)
    for (uint16_t data : {0x0000, 0x1234, 0xFFFF, 0xA5C3}) {
      EXPECT_EQ(rdsblock::syndrome(block(data, c.o)), c.syn) << int(c.o) << " " << data;
      EXPECT_EQ(rdsblock::offsetOf(block(data, c.o)), c.o);
    }
  EXPECT_EQ(rdsblock::offsetOf(block(0x1234, ofsOFFSET_A) ^ 0x40), ofsOFFSET_INVALID);
}

TEST(RdsBlockStream, SynchronisesOnTwoOffsetsAtAPlausibleDistance) {
  const struct {
    EOffset first;
    int gapBlocks;  // all-zero words between the two (they have no offset)
    EOffset second;
    bool sync;
  } cases[] = {
      {ofsOFFSET_A, 0, ofsOFFSET_B, true},   // 26 bits, positions 0 + 1
      {ofsOFFSET_A, 0, ofsOFFSET_C, false},  // 26 bits, but C is position 2
      {ofsOFFSET_A, 1, ofsOFFSET_C, true},   // 52 bits
      {ofsOFFSET_D, 0, ofsOFFSET_A, true},   // wraps 3 -> 0
      {ofsOFFSET_C_PRIME, 0, ofsOFFSET_D, true}, {ofsOFFSET_A, 3, ofsOFFSET_A, true},  // 104 bits
      {ofsOFFSET_A, 5, ofsOFFSET_C, true},   // 156 bits, the longest accepted
      {ofsOFFSET_A, 6, ofsOFFSET_A, false},  // 182 bits
      {ofsOFFSET_A, 6, ofsOFFSET_D, false},  // 182 bits, although the positions fit
  };
  for (const auto& c : cases) {
    TBlockStreamD s;
    std::vector<uint32_t> words{block(0x5555, c.first)};
    for (int g = 0; g < c.gapBlocks; ++g) words.push_back(0);
    feedAll(s, words);
    EXPECT_FALSE(s.inSync());
    // Undo the extra bit: feed the second word's remaining 25 bits.
    const uint32_t second = block(0x5555, c.second);
    ASSERT_EQ(second >> 25, 0u) << "the extra bit was a 0, so the word must start with one";
    feed(s, second, 25);
    s.ProcessNewRdsBit(0);
    EXPECT_EQ(s.inSync(), c.sync) << int(c.first) << " gap " << c.gapBlocks << " " << int(c.second);
  }
}

// A group is queued with the stream position of the bit it was judged on,
// one after its last (the check runs one bit behind); without positions
// given it carries -1.
TEST(RdsBlockStream, GroupsCarryTheStreamPositionOfTheirEnd) {
  TBlockStreamD s;
  const auto words = group(0x1234, 0x0408, 0x2020, 0x4142) + group(0x1234, 0x0409, 0x2121, 0x4344) +
                     group(0x1234, 0x040A, 0x2222, 0x4546);
  int64_t bit = 0;
  for (uint32_t w : words)
    for (int i = 25; i >= 0; --i) {
      s.SetStreamPosition(1000 + 10 * bit++);
      s.ProcessNewRdsBit((w >> i) & 1);
    }
  s.SetStreamPosition(1000 + 10 * bit);
  s.ProcessNewRdsBit(0);
  ASSERT_EQ(s.Groups().size(), s.GroupPositions().size());
  ASSERT_GE(s.Groups().size(), 2u);
  // The three groups are bits 0-311; the extra bit 312 judges the last.
  EXPECT_EQ(s.GroupPositions().back(), 1000 + 10 * 312);
  EXPECT_EQ(s.GroupPositions()[s.GroupPositions().size() - 2], 1000 + 10 * 208);
  s.FlushGroups();
  EXPECT_TRUE(s.GroupPositions().empty());

  TBlockStreamD unplaced;
  feedAll(unplaced, words);
  ASSERT_FALSE(unplaced.GroupPositions().empty());
  EXPECT_EQ(unplaced.GroupPositions().back(), -1);
}

// A bit stream with the reliability of each channel symbol: the words sent,
// then one more bit. Every symbol is decided right, its decision sample the
// amplitude 1 plus a little noise (rms 0.3, a fixed sequence) unless
// changed; a wrong symbol flips its own bit and the next one.
struct SoftStream {
  std::vector<int> bits;
  std::vector<float> rel;
  // The quadrature components (noise alone, the same rms), given when set.
  std::vector<float> quad;
  bool withQuadrature = false;
  explicit SoftStream(const std::vector<uint32_t>& words) {
    for (uint32_t w : words)
      for (int i = 25; i >= 0; --i) bits.push_back(static_cast<int>((w >> i) & 1u));
    bits.push_back(0);
    uint32_t x = 0x2545F491u;
    const auto uniform = [&] {  // (0, 1]
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      return (static_cast<double>(x) + 1.0) / 4294967296.0;
    };
    for (size_t i = 0; i < bits.size(); ++i) {
      const double n = 0.3 * std::sqrt(-2.0 * std::log(uniform())) * std::cos(6.283185307179586 * uniform());
      rel.push_back(static_cast<float>(std::fabs(1.0 + n)));
      quad.push_back(static_cast<float>(
          std::fabs(0.3 * std::sqrt(-2.0 * std::log(uniform())) * std::cos(6.283185307179586 * uniform()))));
    }
  }
  void wrongSymbol(size_t at, float reliability) {
    bits[at] ^= 1;
    bits[at + 1] ^= 1;
    rel[at] = reliability;
  }
  // Word k replaced by w, its symbols' decisions not known.
  void garble(size_t k, uint32_t w) {
    for (size_t i = 0; i < 26; ++i) {
      bits[26 * k + i] = static_cast<int>((w >> (25 - i)) & 1u);
      rel[26 * k + i] = -1.0f;
    }
  }
  void feed(TBlockStreamD& s, size_t from = 0, size_t to = SIZE_MAX) const {
    for (size_t i = from; i < std::min(to, bits.size()); ++i) {
      if (withQuadrature)
        s.ProcessNewRdsBit(bits[i], rel[i], quad[i]);
      else
        s.ProcessNewRdsBit(bits[i], rel[i]);
    }
  }
};

// Whether one wrong channel symbol (a burst of two bits, or the word's first
// or last bit alone) would bring w to the expected offset.
bool oneSymbolFits(uint32_t w, EOffset expected) {
  for (int r = 1; r <= 27; ++r) {
    const uint32_t pattern = r == 1 ? 1u : r == 27 ? (1u << 25) : (3u << (r - 2));
    if (rdsblock::offsetOf(w ^ pattern) == expected) return true;
  }
  return false;
}

// Three groups that show the synchroniser the signal's amplitude before the
// groups under test: soft decisions correct only once it is known.
const std::vector<uint32_t> kSettle = kSyncGroup + kSyncGroup + kSyncGroup;

TEST(RdsBlockStream, CorrectsOneWrongSymbolInAnyBlock) {
  // One wrong channel symbol flips two neighbouring bits after differential
  // decoding; inside the word that is a burst of two. Each block of a group
  // in turn, the burst at its start, middle and end.
  const uint16_t words[4] = {0xD3C2, 0x0548, 0xE0CD, 0x5A4B};
  for (int pos = 0; pos < 4; ++pos)
    for (int at : {0, 12, 24}) {
      SCOPED_TRACE(testing::Message() << "block " << pos << " symbol " << at);
      SoftStream st(kSettle + group(words[0], words[1], words[2], words[3]) + kSyncGroup);
      st.wrongSymbol(static_cast<size_t>((12 + pos) * 26 + at), 0.4f);
      TBlockStreamD s;
      st.feed(s);
      ASSERT_EQ(s.Groups().size(), 5u);
      const TRDSGroup r = s.Groups()[3];
      for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(r.Blocks[b], words[b]) << "block " << b;
        EXPECT_EQ(r.BlocksE[b], b == pos ? 1 : 0) << "block " << b;
      }
      EXPECT_EQ(s.errorWindowSum(), 1);
      EXPECT_TRUE(s.inSync());
    }
}

TEST(RdsBlockStream, SoftDecisionsCorrectTheLikeliestWrongSymbols) {
  // Block B of the fourth group spans bits [b0, b0 + 26); symbols are given
  // by their bit, relative to b0 (-1: the symbol before B, A's last). The
  // three groups before it show the synchroniser the signal's amplitude.
  const uint16_t words[4] = {0xD3C2, 0x0548, 0xE0CD, 0x5A4B};
  struct Symbol {
    int at;
    float reliability;
  };
  struct Case {
    const char* what;
    std::vector<Symbol> wrong;
    std::vector<Symbol> weakButRight;
    std::array<uint8_t, 4> want;
  };
  const Case cases[] = {
      {"one weak wrong symbol", {{12, 0.5f}}, {}, {0, 1, 0, 0}},
      {"another symbol far weaker, but right", {{12, 0.5f}}, {{3, 0.15f}}, {0, 1, 0, 0}},
      {"B's last symbol weakest, but right", {{12, 0.5f}}, {{25, 0.0f}}, {0, 1, 0, 0}},
      // Beyond one burst, which bits alone cannot correct.
      {"two weak wrong symbols", {{5, 0.3f}, {18, 0.35f}}, {}, {0, 1, 0, 0}},
      {"three weak wrong symbols", {{3, 0.2f}, {10, 0.2f}, {20, 0.2f}}, {}, {0, 1, 0, 0}},
      // Symbols 5, 14 and 24 of a word together leave its syndrome as it
      // is: one wrong symbol and two just as weak together explain it
      // alike. Neither is taken.
      {"two explanations alike", {{5, 0.5f}}, {{14, 0.25f}, {24, 0.25f}}, {0, 255, 0, 0}},
      // A's last symbol also flips B's first bit: A is corrected, and the
      // correction carries into B.
      {"the symbol before B", {{-1, 0.5f}}, {}, {1, 1, 0, 0}},
      {"B's last symbol", {{25, 0.5f}}, {}, {0, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto sent =
        kSyncGroup + kSyncGroup + kSyncGroup + group(words[0], words[1], words[2], words[3]) + kSyncGroup;
    SoftStream st(sent);
    const int b0 = 13 * 26;
    for (const Symbol& w : c.wrong) st.wrongSymbol(static_cast<size_t>(b0 + w.at), w.reliability);
    for (const Symbol& w : c.weakButRight) st.rel[static_cast<size_t>(b0 + w.at)] = w.reliability;
    TBlockStreamD s;
    st.feed(s);
    ASSERT_EQ(s.Groups().size(), 5u);
    const TRDSGroup g = s.Groups()[3];
    for (int b = 0; b < 4; ++b) {
      EXPECT_EQ(g.BlocksE[b], c.want[static_cast<size_t>(b)]) << "block " << b;
      EXPECT_EQ(g.Blocks[b], c.want[static_cast<size_t>(b)] == 255 ? 0 : words[b]) << "block " << b;
    }
    for (int b = 0; b < 4; ++b) EXPECT_EQ(s.Groups()[4].BlocksE[b], 0) << "next group, block " << b;
    EXPECT_TRUE(s.inSync());
  }
}

TEST(RdsBlockStream, BitsWrongWhereEveryDecisionWasSureAreLost) {
  // A lone wrong bit inside a word cannot come from one wrong channel
  // symbol; whatever set explains it blames decisions that were all as sure
  // as the rest. However clearly that set wins among the sets, it is not
  // likely in itself: the block goes out as lost.
  const uint16_t words[4] = {0xD3C2, 0x0548, 0xE0CD, 0x5A4B};
  for (int bit : {1, 9, 10, 16}) {
    SCOPED_TRACE(testing::Message() << "bit " << bit);
    SoftStream st(kSettle + group(words[0], words[1], words[2], words[3]) + kSyncGroup);
    st.bits[13 * 26 + static_cast<size_t>(bit)] ^= 1;
    TBlockStreamD s;
    st.feed(s);
    ASSERT_EQ(s.Groups().size(), 5u);
    EXPECT_EQ(s.Groups()[3].BlocksE[1], 255);
    EXPECT_EQ(s.Groups()[3].Blocks[1], 0);
    EXPECT_TRUE(s.inSync());
  }
}

TEST(RdsBlockStream, ABurstThatMakesItsWrongSymbolsLookSureDoesNotWinAnotherWord) {
  // Interference far louder than the signal's noise over a few symbols of
  // block B: three of them decided wrong, each with a large decision sample.
  // Weighed against the signal's usual noise they look sure, and two
  // ordinary symbols outside the burst (found here) explain the syndrome
  // far more cheaply: the block would go out corrected to another word. The
  // burst shows in the quadrature components, or in the decision samples
  // beyond the amplitude; weighed by its own noise, its symbols are cheap.
  const uint16_t words[4] = {0xD3C2, 0x0548, 0xE0CD, 0x5A4B};
  // The bits a wrong symbol at bit j of a word flips (its own and the next).
  const auto flips = [](int j) { return (1u << (25 - j)) | (j < 25 ? 1u << (24 - j) : 0u); };
  const int burstFrom = 4, burstTo = 10;
  const auto outsideBurst = [&](int j) { return j < burstFrom - 2 || j > burstTo + 2; };
  std::array<int, 3> inBurst{};
  std::array<int, 2> outside{-1, -1};
  for (int a = burstFrom; a <= burstTo && outside[0] < 0; ++a)
    for (int b = a + 1; b <= burstTo && outside[0] < 0; ++b)
      for (int c = b + 1; c <= burstTo && outside[0] < 0; ++c)
        for (int o = 0; o < 25 && outside[0] < 0; ++o)
          for (int p = o + 1; p < 25 && outside[0] < 0; ++p)
            if (outsideBurst(o) && outsideBurst(p) &&
                rdsblock::syndrome(flips(a) ^ flips(b) ^ flips(c)) ==
                    rdsblock::syndrome(flips(o) ^ flips(p))) {
              inBurst = {a, b, c};
              outside = {o, p};
            }
  ASSERT_GE(outside[0], 0) << "no three symbols of the burst alias two symbols outside it";
  for (bool quadrature : {true, false}) {
    SCOPED_TRACE(quadrature ? "the burst in the quadrature components" : "the burst in the decision samples");
    SoftStream st(kSettle + group(words[0], words[1], words[2], words[3]) + kSyncGroup);
    st.withQuadrature = quadrature;
    const size_t b0 = 13 * 26;
    const float loud[3] = {1.7f, 2.1f, 1.5f};
    for (size_t k = 0; k < 3; ++k) st.wrongSymbol(b0 + static_cast<size_t>(inBurst[k]), loud[k]);
    for (int j = burstFrom; j <= burstTo; ++j) {
      const size_t at = b0 + static_cast<size_t>(j);
      if (quadrature) {
        st.quad[at] = 1.8f;
      } else if (st.rel[at] < 1.5f && std::find(inBurst.begin(), inBurst.end(), j) == inBurst.end()) {
        st.rel[at] = 2.4f;  // decided right, far beyond the amplitude
      }
    }
    TBlockStreamD s;
    st.feed(s);
    ASSERT_EQ(s.Groups().size(), 5u);
    const TRDSGroup g = s.Groups()[3];
    // The burst's own symbols are blamed: the sent word.
    EXPECT_EQ(g.Blocks[1], words[1]) << std::hex << "block B went out as " << g.Blocks[1];
    EXPECT_EQ(g.BlocksE[1], 1);
    for (int b : {0, 2, 3}) EXPECT_EQ(g.Blocks[b], words[b]) << "block " << b;
  }
}

TEST(RdsBlockStream, SoftDecisionsWaitForTheSignalToBeKnown) {
  // Within the first 256 decisions the amplitude and noise of the signal
  // are not known yet: a wrong symbol leaves its block lost, however weak.
  // A decision without a finite size does not count and spoils nothing.
  const uint16_t words[4] = {0xD3C2, 0x0548, 0xE0CD, 0x5A4B};
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    int syncGroups;
    float odd;  // the reliability of one symbol of the first group
    bool corrected;
  } cases[] = {{1, 1.0f, false}, {3, 1.0f, true}, {3, inf, true}, {3, std::nanf(""), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.syncGroups << " groups before, " << c.odd);
    std::vector<uint32_t> sent;
    for (int k = 0; k < c.syncGroups; ++k) sent = sent + kSyncGroup;
    const size_t at = sent.size() * 26 + 26 + 12;  // inside B
    sent = sent + group(words[0], words[1], words[2], words[3]);
    SoftStream st(sent);
    st.rel[5] = c.odd;
    st.wrongSymbol(at, 0.3f);
    TBlockStreamD s;
    st.feed(s);
    ASSERT_FALSE(s.Groups().empty());
    const TRDSGroup g = s.Groups().back();
    EXPECT_EQ(g.BlocksE[1], c.corrected ? 1 : 255);
    EXPECT_EQ(g.Blocks[1], c.corrected ? words[1] : 0);
  }
}

TEST(RdsBlockStream, CorrectionsOutnumberingCleanBlocksOfAnIncompleteGroupGoOutAsLost) {
  const uint16_t words[4] = {0xD3C2, 0x0548, 0xE0CD, 0x5A4B};
  const uint32_t garbage = 0x2AAAAAA;  // with its decisions unknown: not correctable
  struct Case {
    const char* what;
    std::array<char, 4> blocks;  // c clean, b one weak wrong symbol, x garbage
    std::array<uint8_t, 4> want;
  };
  const Case cases[] = {
      {"two corrected, one clean, one lost", {'b', 'b', 'c', 'x'}, {255, 255, 0, 255}},
      {"one corrected, one clean, two lost", {'b', 'c', 'x', 'x'}, {1, 0, 255, 255}},
      {"three corrected, one clean: complete, kept", {'b', 'b', 'b', 'c'}, {1, 1, 1, 0}},
      {"four corrected: complete, kept", {'b', 'b', 'b', 'b'}, {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SoftStream st(kSettle + group(words[0], words[1], words[2], words[3]));
    for (size_t b = 0; b < 4; ++b) {
      if (c.blocks[b] == 'b') st.wrongSymbol((12 + b) * 26 + 7, 0.4f);
      if (c.blocks[b] == 'x') st.garble(12 + b, garbage);
    }
    TBlockStreamD s;
    st.feed(s);
    ASSERT_EQ(s.Groups().size(), 4u);
    const TRDSGroup r = s.Groups()[3];
    for (int b = 0; b < 4; ++b) {
      EXPECT_EQ(r.BlocksE[b], c.want[static_cast<size_t>(b)]) << "block " << b;
      EXPECT_EQ(r.Blocks[b], c.want[static_cast<size_t>(b)] == 255 ? 0 : words[b]) << "block " << b;
    }
  }
}

TEST(RdsBlockStream, GroupLeftWithNothingTrustworthyIsNotSent) {
  // One corrected block and three lost: refused, the group would read as the
  // loss-of-sync marker, so it is not sent at all.
  SoftStream st(kSettle + group(0xD3C2, 0x0548, 0xE0CD, 0x5A4B) + group(0x1111, 0x2222, 0x3333, 0x4444));
  st.wrongSymbol(12 * 26 + 5, 0.4f);
  for (size_t b = 1; b < 4; ++b) st.garble(12 + b, 0x2AAAAAA);
  TBlockStreamD s;
  st.feed(s);
  ASSERT_EQ(s.Groups().size(), 4u);
  EXPECT_EQ(s.Groups()[3].Blocks[0], 0x1111);
  for (const TRDSGroup& r : s.Groups()) EXPECT_FALSE(isMarker(r));
}

TEST(RdsBlockStream, UncorrectableBlockIsMissing) {
  // Four scattered wrong bits in C whose decisions are not known: far more
  // than the code can place.
  SoftStream st(kSettle + group(0xD3C2, 0x0548, 0xE0CD, 0x5A4B));
  const size_t c = 14;
  uint32_t bad = 0;
  for (size_t i = 0; i < 26; ++i) bad = bad * 2u + static_cast<uint32_t>(st.bits[26 * c + i]);
  st.garble(c, bad ^ 0x2481u);
  TBlockStreamD s;
  st.feed(s);
  ASSERT_EQ(s.Groups().size(), 4u);
  EXPECT_EQ(s.Groups()[3].Blocks[2], 0);
  EXPECT_EQ(s.Groups()[3].BlocksE[2], 255);
  EXPECT_EQ(s.Groups()[3].Blocks[3], 0x5A4B);
  EXPECT_TRUE(s.inSync());
}

TEST(RdsBlockStream, LosesSyncWhenMoreThan45OfTheLast50BlocksFailed) {
  // Errored (corrected) blocks before the uncorrectable one, which itself
  // brings the count to 46 or to 45.
  for (int before : {45, 44}) {
    const auto clean = group(0x1001, 0x2002, 0x3003, 0x4004);
    std::vector<uint32_t> words = kSettle;
    for (int k = 0; k < before; ++k) words.push_back(clean[static_cast<size_t>(k % 4)]);
    // Garbage no single wrong symbol explains: a lost block, not a refused
    // correction.
    const uint32_t garbage = 0x2AAAAAA;
    const EOffset expected = static_cast<EOffset>(before % 4 == 3 ? ofsOFFSET_D : before % 4);
    ASSERT_FALSE(oneSymbolFits(garbage, expected));
    words.push_back(garbage);
    SoftStream st(words);
    for (int k = 0; k < before; ++k) st.wrongSymbol(static_cast<size_t>((12 + k) * 26 + 3 + k % 20), 0.4f);
    st.garble(words.size() - 1, garbage);
    TBlockStreamD s;
    const size_t judged = (words.size() - 1) * 26 + 1;  // judges the last errored block
    st.feed(s, 0, judged);
    EXPECT_EQ(s.errorWindowSum(), before);
    EXPECT_TRUE(s.inSync());
    s.FlushGroups();
    st.feed(s, judged);  // judges the garbage
    const bool lost = before + 1 > 45;
    EXPECT_EQ(s.inSync(), !lost) << before;
    int markers = 0;
    for (const TRDSGroup& g : s.Groups()) markers += isMarker(g) ? 1 : 0;
    EXPECT_EQ(markers, lost ? 1 : 0) << before;
    EXPECT_EQ(s.errorWindowSum(), lost ? 0 : before + 1);
  }
}

TEST(RdsBlockStream, CPrimeGoesToPositionTwo) {
  TBlockStreamD s;
  feedAll(s, kSyncGroup + group(0xD3C2, 0x2548, 0xD3C2, 0x5A4B, /*cPrime=*/true) +
                 group(0xD3C2, 0x0548, 0x1234, 0x5A4B));
  ASSERT_EQ(s.Groups().size(), 3u);
  EXPECT_EQ(s.Groups()[1].Blocks[2], 0xD3C2);
  EXPECT_EQ(s.Groups()[1].BlocksE[2], 0);
  // A plain C is expected again in the next group.
  EXPECT_EQ(s.Groups()[2].Blocks[2], 0x1234);
  EXPECT_EQ(s.Groups()[2].BlocksE[2], 0);
  EXPECT_EQ(s.errorWindowSum(), 0);
}

TEST(RdsBlockStream, AllZeroGroupIsNotQueued) {
  TBlockStreamD s;
  feedAll(s, kSyncGroup + group(0, 0, 0, 0) + group(0xD3C2, 0, 0, 0));
  ASSERT_EQ(s.Groups().size(), 2u);
  EXPECT_EQ(s.Groups()[1].Blocks[0], 0xD3C2);
  for (int b = 0; b < 4; ++b) EXPECT_EQ(s.Groups()[1].BlocksE[b], 0);
}

TEST(RdsBlockStream, MissingBlocksReadThreeOnlyInTheFirstGroup) {
  // Sync comes with the B block, so A of the first group was never stored.
  TBlockStreamD s;
  auto second = group(0x1234, 0x0548, 0xE0CD, 0x5A4B);
  second[1] ^= 0x2481u;  // uncorrectable
  feedAll(s, group(0xAAAA, 0x0548, 0xE0CD, 0x5A4B) + second);
  ASSERT_EQ(s.Groups().size(), 2u);
  EXPECT_EQ(s.Groups()[0].Blocks[0], 0);
  EXPECT_EQ(s.Groups()[0].BlocksE[0], 3);
  EXPECT_EQ(s.Groups()[0].Blocks[1], 0x0548);
  EXPECT_EQ(s.Groups()[0].BlocksE[1], 0);
  EXPECT_EQ(s.Groups()[1].Blocks[0], 0x1234);
  EXPECT_EQ(s.Groups()[1].BlocksE[1], 255);
}

TEST(RdsBlockStream, ResetDropsTheHalfAssembledGroup) {
  TBlockStreamD s;
  // Half a group of the old station, then a retune.
  feedAll(s, kSyncGroup + std::vector<uint32_t>{block(0x9999, ofsOFFSET_A), block(0x8888, ofsOFFSET_B)});
  ASSERT_EQ(s.pendingGroup().Blocks[1], 0x8888);
  s.Reset();
  EXPECT_FALSE(s.inSync());
  EXPECT_TRUE(s.Groups().empty());
  EXPECT_EQ(s.errorWindowSum(), 0);
  for (int b = 0; b < 4; ++b) {
    EXPECT_EQ(s.pendingGroup().Blocks[b], 0);
    EXPECT_EQ(s.pendingGroup().BlocksE[b], 255);
  }
  // The new station: sync on its C and D, so its first group lacks A and B.
  feedAll(s, {block(0x7777, ofsOFFSET_C), block(0x6666, ofsOFFSET_D)});
  ASSERT_TRUE(s.inSync());
  ASSERT_EQ(s.Groups().size(), 1u);
  const TRDSGroup g = s.Groups()[0];
  EXPECT_EQ(g.Blocks[0], 0);
  EXPECT_EQ(g.BlocksE[0], 255);
  EXPECT_EQ(g.Blocks[1], 0);
  EXPECT_EQ(g.BlocksE[1], 255);
  EXPECT_EQ(g.Blocks[3], 0x6666);
  EXPECT_EQ(g.BlocksE[3], 0);
}

}  // namespace
}  // namespace zk
