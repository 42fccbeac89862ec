#pragma once
// Alternative frequencies: the AF code pairs of one stream (group 0A block C,
// traffic message tuning information, other-network information) gathered
// into lists, the method A / method B decision, and the texts views show.
//
// AF codes: 0 unused; 1-204 the VHF frequencies 87.6-107.9 MHz
// ((code + 875) / 10); 205 filler; 224-249 count code (224 + n frequencies
// follow); 250 announces an LF/MF frequency (never converted here).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/locale_format.h"
#include "core/text_format.h"

namespace zk::rds {

enum class TAFMethod : uint8_t { afmUnknown = 0, afmA = 1, afmB = 2 };
enum class TAFRegion : uint8_t { afrUnknown = 0, afrSame = 1, afrRegional = 2 };

#pragma pack(push, 1)
struct TAFreq {
  uint8_t Freq;    // AF code
  TAFRegion Reg;
  bool operator==(const TAFreq&) const = default;
};
// One received pair, block C as sent: H (the high byte) is the first code.
struct TAFPair {
  uint8_t compact;  // not read
  uint8_t L;
  uint8_t H;
  uint16_t Pair() const { return static_cast<uint16_t>(H << 8 | L); }
  static TAFPair FromWord(uint16_t w) {
    return TAFPair{0, static_cast<uint8_t>(w & 0xFF), static_cast<uint8_t>(w >> 8)};
  }
};
#pragma pack(pop)
static_assert(sizeof(TAFreq) == 2 && offsetof(TAFreq, Freq) == 0 && offsetof(TAFreq, Reg) == 1);
static_assert(sizeof(TAFPair) == 3 && offsetof(TAFPair, compact) == 0 && offsetof(TAFPair, L) == 1 &&
              offsetof(TAFPair, H) == 2);

// As a change payload a list is its entries back to back, 2 bytes each.
using TAFList = std::vector<TAFreq>;
using TPairList = std::vector<TAFPair>;

struct TAFListInfo {
  TAFList AFS;
  TAFMethod Method = TAFMethod::afmUnknown;
  TAFreq Tune{0, TAFRegion::afrUnknown};  // method B tuning frequency; code 0 otherwise
};

inline bool IsAFCountCode(uint8_t c) { return c >= 224 && c <= 249; }
inline bool IsAFFrequency(uint8_t c) { return c >= 1 && c <= 204; }
constexpr uint8_t kAFFiller = 205;
constexpr uint8_t kAFLfMf = 250;

class TAFCollector {
 public:
  TAFCollector() { Clear(); }
  void Clear();
  // One block C. A pair that starts with a count code closes the list
  // collected so far (which is judged and merged then) and starts a new one.
  void AddPair(uint16_t pair);
  // Every stored list flattened into frequencies, in order.
  TAFList GetAFS() const;
  TAFMethod Method() const { return FMethod; }

 private:
  void CloseList();
  bool IsMethodB(const TPairList& c) const;
  void Store(const TPairList& c);

  TPairList FCurList;
  std::vector<TPairList> FLists;
  TAFMethod FMethod = TAFMethod::afmUnknown;
};

// Payload forms: 2 bytes per entry; an odd trailing byte is ignored.
TAFList AFListFromPayload(std::span<const uint8_t> payload);
std::vector<uint8_t> AFListToPayload(const TAFList& list);

void AF2Info(const TAFList& list, TAFListInfo& info);
void AF2Info(std::span<const uint8_t> payload, TAFListInfo& info);

// "No AFs" for an empty list; otherwise count + method + ", " + the entries
// joined with "," (items with a blank, a control character, a comma or a
// quote are quoted, inner quotes doubled). With a format, the format gets the
// count, the method and the joined entries for its three "%s" (see FormatS).
std::string AF2Str(const TAFList& list, const NumberLocale& locale, const std::string* format = nullptr);
std::string AF2Str(std::span<const uint8_t> payload, const NumberLocale& locale,
                   const std::string* format = nullptr);

std::vector<std::string> AF2StrArray(const TAFList& list, const NumberLocale& locale);
std::vector<std::string> AF2StrArray(std::span<const uint8_t> payload, const NumberLocale& locale);

// "" for 0, "Filler" for 205, otherwise the frequency in MHz with one decimal.
std::string AFCodeToText(uint8_t code, const NumberLocale& locale);

}  // namespace zk::rds
