#pragma once
// Open data applications announced in group 3A, the RadioText Plus tag
// decoder and the traffic message system information.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zk::rds {

constexpr uint16_t kAidRTPlus = 0x4BD7;
constexpr uint16_t kAidTMC = 0xCD46;

#pragma pack(push, 1)
struct T3AAID {
  uint16_t Group;  // application group type code: group type * 2 + version
  uint16_t Msg;    // block C of the announcing 3A group
  uint16_t AID;    // application id (block D)
};
#pragma pack(pop)
static_assert(sizeof(T3AAID) == 6 && offsetof(T3AAID, Msg) == 2 && offsetof(T3AAID, AID) == 4);

class T3ASignaling {
 public:
  void Clear() { F3A.clear(); }
  // Registers (or updates) the application of group code B bits 4-0.
  // The returned record stays valid until Clear.
  T3AAID* Add3A(uint16_t b, uint16_t c, uint16_t d);
  // The record of a group code (not of an application id), or nullptr.
  const T3AAID* FindGroupByAID(uint16_t groupCode) const;
  size_t Count() const { return F3A.size(); }

 private:
  std::deque<T3AAID> F3A;  // one per group code; deque keeps addresses stable
};

// The payload of the RadioText Plus tag changes: 141 bytes, little-endian.
struct TRTPContent {
  uint16_t ITT = 0;  // item toggle bit
  uint16_t ITR = 0;  // item running bit
  uint16_t AB = 0;   // RadioText A/B flag of the item
  uint8_t CT = 0;    // content type 0-63
  uint8_t SM = 0;    // start marker
  uint8_t LM = 0;    // length marker: the tag has LM + 1 characters
  std::array<char16_t, 65> RT{};  // whole RadioText, zero-terminated, at most 64 characters
  uint8_t TAG12 = 0;  // 1 for the group's first tag, 2 for the second
  bool isNew = false;

  static constexpr size_t kSize = 141;
  static constexpr size_t kOffITT = 0, kOffITR = 2, kOffAB = 4, kOffCT = 6, kOffSM = 7, kOffLM = 8,
                          kOffRT = 9, kOffTAG12 = 139, kOffIsNew = 140;
  static_assert(kOffRT + 65 * 2 == kOffTAG12 && kOffIsNew + 1 == kSize);

  void SetText(const std::string& utf8);
  std::string Text() const;  // RT as UTF-8
  std::array<uint8_t, kSize> Encode() const;
  // False (and r unchanged) unless the payload holds a whole record.
  static bool Decode(std::span<const uint8_t> payload, TRTPContent& r);
};

// Blocks A-D of one group; the fifth word is not filled.
using TBlockData = std::array<uint16_t, 5>;

class TRTPlus {
 public:
  TRTPlus() { Clear(); }
  void Clear();
  // One RadioText Plus group; text is the RadioText received so far with
  // missing positions as blanks.
  void AddContent(uint16_t ab, const std::string& text, const TBlockData& blocks);
  // After a RadioText group: refreshes both tags' text, or drops the tags when
  // the A/B flag no longer matches the item. True when the tags were refreshed.
  bool UpdateContent(uint16_t ab, const std::string& text);

  const TRTPContent* TAG1() const { return FTag1; }
  const TRTPContent* TAG2() const { return FTag2; }

 private:
  uint16_t FRTAB = 0xFFFF;
  uint16_t FItemToggle = 0xFFFF;
  uint16_t FItemRun = 0xFFFF;
  // Records of the current item. Earlier items' records are released when a
  // new item starts: a station can toggle its item every group, and nothing
  // reads an old item after its successor has begun.
  std::vector<std::unique_ptr<TRTPContent>> FClasses;
  TRTPContent* FTag1 = nullptr;
  TRTPContent* FTag2 = nullptr;
};

#pragma pack(push, 1)
struct TTMCShortMessage {
  uint8_t VC;   // variant code
  uint8_t LTN;  // location table number
  uint8_t AFI;  // alternative frequency indicator
  uint8_t M;    // mode of transmission
  uint8_t I;    // international
  uint8_t N;    // national
  uint8_t R;    // regional
  uint8_t U;    // urban
  uint8_t G;    // gap parameter
  uint8_t SID;  // service identifier
  uint8_t Ta, Tw, Td;  // timing parameters of mode 1
};
#pragma pack(pop)
static_assert(sizeof(TTMCShortMessage) == 13);
static_assert(offsetof(TTMCShortMessage, LTN) == 1 && offsetof(TTMCShortMessage, AFI) == 2 &&
              offsetof(TTMCShortMessage, M) == 3 && offsetof(TTMCShortMessage, I) == 4 &&
              offsetof(TTMCShortMessage, N) == 5 && offsetof(TTMCShortMessage, R) == 6 &&
              offsetof(TTMCShortMessage, U) == 7 && offsetof(TTMCShortMessage, G) == 8 &&
              offsetof(TTMCShortMessage, SID) == 9 && offsetof(TTMCShortMessage, Ta) == 10 &&
              offsetof(TTMCShortMessage, Tw) == 11 && offsetof(TTMCShortMessage, Td) == 12);

// Applies the system information of one 3A group (block C) to m. Fields a
// variant does not carry keep their values.
void DecodeTMCSystemInfo(TTMCShortMessage& m, uint16_t c);

}  // namespace zk::rds
