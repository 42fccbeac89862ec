/*
 * Implements the group 3A application registry, the RadioText Plus tag state and the traffic
 * system-information decoder. T3ASignaling keeps one record per group code in a deque. TRTPlus
 * owns the two TRTPContent tag records of the current item and rebuilds them when the A/B flag,
 * item toggle or item running bit changes; UpdateContent refreshes their text between RadioText
 * Plus groups. TRTPContent converts to and from a fixed 141-byte little-endian payload.
 */
#include "data/rds/rds_oda.h"

#include "core/endian.h"
#include "data/rds/rds_text.h"

namespace zk::rds {

T3AAID* T3ASignaling::Add3A(uint16_t b, uint16_t c, uint16_t d) {
  // The group code is the low 5 bits of block B. A later 3A group for the same code overwrites
  // that record's message and AID instead of adding a second record.
  const uint16_t code = b & 0x1F;
  T3AAID* rec = nullptr;
  for (auto& r : F3A)
    if (r.Group == code) rec = &r;
  if (!rec) rec = &F3A.emplace_back();
  rec->Group = code;
  rec->Msg = c;
  rec->AID = d;
  return rec;
}

// The lookup is by group code; the AID field is not compared.
const T3AAID* T3ASignaling::FindGroupByAID(uint16_t groupCode) const {
  for (const auto& r : F3A)
    if (r.Group == groupCode) return &r;
  return nullptr;
}

void TRTPContent::SetText(const std::string& utf8) {
  RT.fill(0);
  const std::u16string u = Utf8ToUtf16(utf8);
  // Text is cut at 64 UTF-16 units. RT[64] is never written here, so it stays 0 as the terminator.
  const size_t n = u.size() < 64 ? u.size() : 64;
  for (size_t i = 0; i < n; ++i) RT[i] = u[i];
}

std::string TRTPContent::Text() const {
  size_t n = 0;
  while (n < 64 && RT[n] != 0) ++n;
  return Utf16ToUtf8(std::u16string_view(RT.data(), n));
}

std::array<uint8_t, TRTPContent::kSize> TRTPContent::Encode() const {
  std::array<uint8_t, kSize> b{};
  writeLE<uint16_t>(b.data() + kOffITT, ITT);
  writeLE<uint16_t>(b.data() + kOffITR, ITR);
  writeLE<uint16_t>(b.data() + kOffAB, AB);
  b[kOffCT] = CT;
  b[kOffSM] = SM;
  b[kOffLM] = LM;
  for (size_t i = 0; i < RT.size(); ++i) writeLE<uint16_t>(b.data() + kOffRT + 2 * i, RT[i]);
  // Writing the terminator bytes explicitly means a decoder always sees a zero after the 64th
  // character.
  b[kOffRT + 2 * 64] = 0;  // the terminator always stands, even after 64 characters
  b[kOffRT + 2 * 64 + 1] = 0;
  b[kOffTAG12] = TAG12;
  b[kOffIsNew] = isNew ? 1 : 0;
  return b;
}

bool TRTPContent::Decode(std::span<const uint8_t> p, TRTPContent& r) {
  // A short payload returns false before anything is read. Decoding goes into a local record, so r
  // is assigned only on success.
  if (p.size() < kSize) return false;
  TRTPContent x;
  x.ITT = readLE<uint16_t>(p.data() + kOffITT);
  x.ITR = readLE<uint16_t>(p.data() + kOffITR);
  x.AB = readLE<uint16_t>(p.data() + kOffAB);
  x.CT = p[kOffCT];
  x.SM = p[kOffSM];
  x.LM = p[kOffLM];
  for (size_t i = 0; i < 64; ++i) x.RT[i] = readLE<uint16_t>(p.data() + kOffRT + 2 * i);
  x.RT[64] = 0;
  x.TAG12 = p[kOffTAG12];
  x.isNew = p[kOffIsNew] != 0;
  r = x;
  return true;
}

void TRTPlus::Clear() {
  // Clearing releases both tag records and resets the pointers, so the next AddContent always
  // builds a new pair.
  FRTAB = FItemToggle = FItemRun = 0xFFFF;
  FClasses.clear();
  FTag1 = FTag2 = nullptr;
}

void TRTPlus::AddContent(uint16_t ab, const std::string& text, const TBlockData& blocks) {
  const uint16_t b = blocks[1], c = blocks[2], d = blocks[3];
  // Block B bit 4 is the item toggle and bit 3 is the item running bit.
  FItemToggle = (b >> 4) & 1;
  FItemRun = (b >> 3) & 1;
  FRTAB = ab;

  // When the A/B flag, toggle and running bit all match, the existing records are kept and marked
  // not new.
  if (FTag1 && FTag1->AB == FRTAB && FTag1->ITT == FItemToggle && FTag1->ITR == FItemRun) {
    FTag1->isNew = false;
    FTag2->isNew = false;
  } else {
    // Starting a new item frees the old records, so any pointer obtained earlier from TAG1 or TAG2
    // stops pointing at a live record.
    FClasses.clear();
    for (uint8_t k = 1; k <= 2; ++k) {
      auto r = std::make_unique<TRTPContent>();
      r->ITT = FItemToggle;
      r->ITR = FItemRun;
      r->AB = FRTAB;
      r->TAG12 = k;
      r->isNew = true;
      FClasses.push_back(std::move(r));
    }
    FTag1 = FClasses[0].get();
    FTag2 = FClasses[1].get();
  }

  auto apply = [&text](TRTPContent& t, uint8_t ct, uint8_t sm, uint8_t lm) {
    // A changed content type marks the tag new even within the same item.
    if (ct != t.CT) t.isNew = true;
    t.CT = ct;
    t.SM = sm;
    t.LM = lm;
    t.SetText(text);
  };
  // Tag 1's 6-bit content type is B bits 2-0 followed by C bits 15-13; its start marker is C bits
  // 12-7 and its length is C bits 6-1. Tag 2's content type is C bit 0 followed by D bits 15-11,
  // its start is D bits 10-5, and its 5-bit length is D bits 4-0.
  apply(*FTag1, static_cast<uint8_t>(((b & 7) << 3) | (c >> 13)), static_cast<uint8_t>((c >> 7) & 0x3F),
        static_cast<uint8_t>((c >> 1) & 0x3F));
  apply(*FTag2, static_cast<uint8_t>(((c & 1) << 5) | (d >> 11)), static_cast<uint8_t>((d >> 5) & 0x3F),
        static_cast<uint8_t>(d & 0x1F));
}

bool TRTPlus::UpdateContent(uint16_t ab, const std::string& text) {
  // A mismatched A/B flag drops both tag pointers, but FClasses still owns the records until the
  // next new item or Clear.
  if (ab != FRTAB) {
    FTag1 = FTag2 = nullptr;
    return false;
  }
  if (!FTag1 || !FTag2) return false;
  for (TRTPContent* t : {FTag1, FTag2}) {
    t->SetText(text);
    t->isNew = false;
  }
  return true;
}

void DecodeTMCSystemInfo(TTMCShortMessage& m, uint16_t c) {
  // The variant code is the top two bits of block C and decides which fields this group carries.
  m.VC = static_cast<uint8_t>(c >> 14);
  switch (m.VC) {
    case 0:
      m.LTN = (c >> 6) & 0x3F;
      m.AFI = (c >> 5) & 1;
      m.M = (c >> 4) & 1;
      m.I = (c >> 3) & 1;
      m.N = (c >> 2) & 1;
      m.R = (c >> 1) & 1;
      m.U = c & 1;
      break;
    case 1:
      m.G = (c >> 12) & 3;
      m.SID = (c >> 6) & 0x3F;
      // Timing parameters exist only in mode 1, which variant 0 announces.
      if (m.M == 1) {
        m.Ta = (c >> 4) & 3;
        m.Tw = (c >> 2) & 3;
        m.Td = c & 3;
      }
      break;
    default: break;
  }
}

}  // namespace zk::rds
