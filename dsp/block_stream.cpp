#include "dsp/block_stream.h"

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
  for (int j = 0; j < 26; ++j) {
    lookup_table_err[j] = 1u << j;
    // The last burst leaves the word and is cut to one bit (equal to entry 25).
    lookup_table_err[26 + j] = (3u << j) & kWordMask;
  }
  for (int i = 0; i < kTableSize; ++i) lookup_table_a[i] = rdsblock::syndrome(lookup_table_err[i]);
  Group = emptyGroup(kMissingAtStart);
  reliability_.fill(-1.0f);
  FGroups.reserve(64);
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
  Group = emptyGroup(kMissing);
}

int TBlockStreamD::errorWindowSum() const {
  return std::accumulate(block_error_sum_.begin(), block_error_sum_.end(), 0);
}

uint32_t TBlockStreamD::correct(uint32_t w, EOffset expected) const {
  const uint32_t e = rdsblock::syndrome(w) ^ rdsblock::offsetSyndrome(expected);
  for (int i = 0; i < kTableSize; ++i)
    if (lookup_table_a[i] == e) return w ^ lookup_table_err[i];
  return w;
}

void TBlockStreamD::ProcessNewRdsBit(int bit) { ProcessNewRdsBit(bit, -1.0f); }

void TBlockStreamD::ProcessNewRdsBit(int bit, float reliability) {
  // Counters wrap (after weeks of bits) instead of overflowing; only their
  // differences matter.
  input_register_ = input_register_ * 2u + (bit ? 1u : 0u);
  bitcount_ = static_cast<int32_t>(static_cast<uint32_t>(bitcount_) + 1u);
  reliability_[static_cast<uint32_t>(bitcount_) % reliability_.size()] = reliability;
  left_to_read_ -= 1;
  if (left_to_read_ > 0) return;

  // The check runs one bit behind the input.
  const uint32_t w = (input_register_ >> 1) & kWordMask;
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
      left_to_read_ = 1;
      return;
    }
  }

  if (expected_offset_ == ofsOFFSET_C && received_offset_ == ofsOFFSET_C_PRIME)
    expected_offset_ = ofsOFFSET_C_PRIME;

  const bool ok = received_offset_ == expected_offset_;
  block_error_sum_[block_error_sum_idx] = ok ? 0 : 1;
  block_error_sum_idx = (block_error_sum_idx + 1) % kWindow;

  uint16_t data = static_cast<uint16_t>(w >> 10);
  uint8_t error = ok ? 0 : 1;
  if (!ok) {
    const uint32_t corrected = correct(w, expected_offset_);
    const uint32_t pattern = w ^ corrected;
    const bool refused =
        pattern != 0 && !(plausibleCorrection(pattern) && trustedSymbol(blamedSymbol(pattern)));
    if (corrected != w && !refused) {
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
        FGroups.push_back(emptyGroup(kMissing));  // in-band report of the loss
      }
    }
  }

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
    if (refuseDoubtfulCorrections(Group)) FGroups.push_back(Group);
    Group = emptyGroup(kMissing);
  }
  left_to_read_ = 26;
}

bool TBlockStreamD::plausibleCorrection(uint32_t pattern) {
  // The bits are differentially decoded: one wrong channel bit flips two
  // neighbouring bits, which inside a word is a two-bit burst and at its
  // edges a single bit (the other half lies in the next or previous word).
  // A lone wrong bit inside the word cannot come from one channel error;
  // a word that fits only such a pattern is far more likely a worse error
  // that the syndrome happens to match.
  if ((pattern & (pattern - 1)) != 0) return true;  // a burst
  return pattern == 1u || pattern == (1u << 25);
}

int TBlockStreamD::blamedSymbol(uint32_t pattern) {
  // A wrong symbol flips the bit it arrived with and the one after it; the
  // word's first bit alone blames the symbol before the word.
  if (pattern == (1u << 25)) return 27;
  int top = 25;
  while (top > 0 && !(pattern & (1u << top))) --top;
  return top + 1;
}

bool TBlockStreamD::trustedSymbol(int back) const {
  // A true single error is nearly always the weakest decision of its word,
  // or close to it. A symbol far weaker than the blamed one is likely wrong
  // as well: the word then holds more errors than the correction explains,
  // and the syndrome fit the pattern by chance.
  const auto at = [&](int r) {
    return reliability_[(static_cast<uint32_t>(bitcount_) - static_cast<uint32_t>(r)) % reliability_.size()];
  };
  const float limit = kDoubtShare * at(back);
  for (int r = 1; r <= kWordSymbols; ++r) {
    const float v = at(r);
    if (v < 0.0f) return true;  // bits without reliabilities: nothing to go by
    if (r != back && v < limit) return false;
  }
  return true;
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
