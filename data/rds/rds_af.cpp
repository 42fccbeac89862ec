/*
 * Turns the AF code pairs of one stream into frequency lists and back into texts. AddPair buffers
 * pairs in FCurList, and a pair headed by a count code makes CloseList judge the buffered list as
 * method A or B. CloseList then either replaces or extends FLists, which only Store fills and
 * always empties first, so it holds at most one list. GetAFS flattens that list into TAFreq
 * entries, tagging method B entries same or regional. The free functions convert such lists to and
 * from two-byte payloads, and into the info record and the texts views show.
 */
#include "data/rds/rds_af.h"

#include <algorithm>

namespace zk::rds {

namespace {

// Matches on the 16-bit word H<<8|L only, so the unused compact byte never affects duplicate
// detection.
bool containsPair(const TPairList& list, uint16_t value) {
  return std::any_of(list.begin(), list.end(), [value](const TAFPair& p) { return p.Pair() == value; });
}

// Appends the pairs of c that list does not hold yet, in order.
void mergeInto(TPairList& list, TPairList::const_iterator from, TPairList::const_iterator to) {
  // Each appended pair joins list at once, so a pair repeated inside the range is also added only
  // once.
  for (auto it = from; it != to; ++it)
    if (!containsPair(list, it->Pair())) list.push_back(*it);
}

// Example: code 100 gives (100 + 875) / 10 = 97.5 MHz.
double codeToMHz(uint8_t code) { return (code + 875) / 10.0; }

std::string mhz(uint8_t code, const NumberLocale& locale) { return formatFixed(codeToMHz(code), 1, locale, 3); }

// The texts of the entries with a VHF code; the first entry that is not a
// method A entry is the tuning frequency.
std::vector<std::string> entryTexts(const TAFList& list, const NumberLocale& locale) {
  std::vector<std::string> out;
  bool tuneSeen = false;
  // Example: {50 same, 60 same, 70 reg} gives "Tune: 92.5", "93.5 same", "94.5 reg". Codes outside
  // 1-204 are dropped, so the result can be shorter than list.
  for (const TAFreq& f : list) {
    if (!IsAFFrequency(f.Freq)) continue;
    if (f.Reg == TAFRegion::afrUnknown) {
      out.push_back(mhz(f.Freq, locale));
    } else if (!tuneSeen) {
      tuneSeen = true;
      out.push_back("Tune: " + mhz(f.Freq, locale));
    } else if (f.Reg == TAFRegion::afrSame) {
      out.push_back(mhz(f.Freq, locale) + " same");
    } else if (f.Reg == TAFRegion::afrRegional) {
      out.push_back(mhz(f.Freq, locale) + " reg");
    } else {
      // Region bytes outside the three enumerators, as a payload can carry, print like a method A
      // entry.
      out.push_back(mhz(f.Freq, locale));
    }
  }
  return out;
}

}  // namespace

void TAFCollector::Clear() {
  FMethod = TAFMethod::afmUnknown;
  FCurList.clear();
  FLists.clear();
}

void TAFCollector::AddPair(uint16_t pair) {
  // A list is judged only when the next count code arrives, so the last list stays in FCurList and
  // GetAFS does not see it until then.
  const TAFPair p = TAFPair::FromWord(pair);
  if (IsAFCountCode(p.H)) {
    CloseList();
    FCurList.clear();
  }
  // Repeats of the same block C within one list are dropped. Pairs arriving before any count code
  // are buffered but thrown away by CloseList.
  if (containsPair(FCurList, pair)) return;
  FCurList.push_back(p);
}

bool TAFCollector::IsMethodB(const TPairList& c) const {
  if (c.size() <= 1) return false;
  // Method B means each pair after the head holds the tuning frequency t. Example: head L 50, then
  // (50,60) and (70,50), gives hits 2 and size 3, and 2 + 1 == 3.
  const uint8_t t = c.front().L;
  if (t == kAFFiller) return false;
  size_t hits = 0;
  for (size_t i = 1; i < c.size(); ++i) hits += (c[i].H == t) + (c[i].L == t);
  return hits + 1 == c.size();
}

void TAFCollector::Store(const TPairList& c) {
  FLists.clear();
  FLists.push_back(c);
}

void TAFCollector::CloseList() {
  TPairList& c = FCurList;
  if (c.empty()) return;
  // A list longer than the 25 frequencies a count code can announce, or one
  // whose head was lost, is not a list.
  if (c.size() > 13 || !IsAFCountCode(c.front().H)) {
    c.clear();
    return;
  }
  if (IsMethodB(c)) {
    const uint8_t t = c.front().L;
    // A list after a change of method, or with nothing stored, replaces FLists.
    if (FMethod != TAFMethod::afmB || FLists.empty()) {
      Store(c);
    } else if (std::any_of(FLists.begin(), FLists.end(), [t](const TPairList& l) { return l.front().L != t; })) {
      Store(c);  // a list for another tuning frequency replaces the stored one
    } else {
      // Same tuning frequency: the head is skipped because the stored list already starts with it,
      // and only new pairs are appended.
      mergeInto(FLists.front(), c.begin() + 1, c.end());
    }
    FMethod = TAFMethod::afmB;
  } else {
    if (FMethod != TAFMethod::afmA || FLists.size() != 1) {
      Store(c);
    } else if (FLists.front().front().Pair() == c.front().Pair()) {
      mergeInto(FLists.front(), c.begin(), c.end());
    } else {
      Store(c);
    }
    FMethod = TAFMethod::afmA;
  }
  c.clear();
}

TAFList TAFCollector::GetAFS() const {
  TAFList out;
  if (FMethod == TAFMethod::afmA) {
    for (const TPairList& list : FLists) {
      // The code after an LF/MF marker is an LF/MF frequency, not a VHF code:
      // skip the marker and that code, wherever the pair boundary falls.
      bool skipNext = false;
      // Example: (226,50),(250,7),(60,205) yields 50 and 60. 226 is a count code, 7 follows the
      // marker, and 205 in the low position is not a frequency.
      auto take = [&](uint8_t code, bool high) {
        if (skipNext) {
          skipNext = false;
        } else if (code == kAFLfMf) {
          skipNext = true;
        } else if (high ? code != kAFFiller && !IsAFCountCode(code) : IsAFFrequency(code)) {
          out.push_back({code, TAFRegion::afrUnknown});
        }
      };
      for (const TAFPair& p : list) {
        take(p.H, true);
        take(p.L, false);
      }
    }
  } else if (FMethod == TAFMethod::afmB) {
    for (const TPairList& list : FLists) {
      for (const TAFPair& p : list) {
        if (IsAFCountCode(p.H)) {
          // The head pair carries the tuning frequency in L, so it becomes the first entry and
          // later pairs compare against out.front().
          out.push_back({p.L, TAFRegion::afrSame});
        } else if (IsAFFrequency(p.H) && IsAFFrequency(p.L)) {
          // An ascending pair means same and a descending one regional, and the code that is not
          // the tuning frequency is kept. Example with tune 50: (50,60) adds 60 same, (70,50) adds
          // 70 regional.
          const TAFRegion reg = p.H < p.L ? TAFRegion::afrSame : TAFRegion::afrRegional;
          const bool lIsTune = !out.empty() && p.L == out.front().Freq;
          out.push_back({lIsTune ? p.H : p.L, reg});
        }
      }
    }
  }
  return out;
}

TAFList AFListFromPayload(std::span<const uint8_t> payload) {
  TAFList out;
  // Entry i reads Freq from byte 2i and Reg from byte 2i+1, the order AFListToPayload writes.
  out.reserve(payload.size() / 2);
  for (size_t i = 0; i + 1 < payload.size(); i += 2)
    out.push_back({payload[i], static_cast<TAFRegion>(payload[i + 1])});
  return out;
}

std::vector<uint8_t> AFListToPayload(const TAFList& list) {
  std::vector<uint8_t> out;
  out.reserve(list.size() * 2);
  for (const TAFreq& f : list) {
    out.push_back(f.Freq);
    out.push_back(static_cast<uint8_t>(f.Reg));
  }
  return out;
}

void AF2Info(const TAFList& list, TAFListInfo& info) {
  info = TAFListInfo{};
  if (list.empty()) return;
  // The first entry's region decides the method; a region outside the enum leaves afmUnknown.
  switch (list.front().Reg) {
    case TAFRegion::afrUnknown: info.Method = TAFMethod::afmA; break;
    case TAFRegion::afrSame:
    case TAFRegion::afrRegional: info.Method = TAFMethod::afmB; break;
    default: break;
  }
  bool tuneSeen = false;
  for (const TAFreq& f : list) {
    if (!IsAFFrequency(f.Freq)) continue;
    // Unknown-region entries are always alternatives. The first entry with a region set becomes
    // Tune and is left out of AFS.
    if (f.Reg == TAFRegion::afrUnknown) {
      info.AFS.push_back(f);
    } else if (!tuneSeen) {
      tuneSeen = true;
      info.Tune = f;
    } else {
      info.AFS.push_back(f);
    }
  }
}

void AF2Info(std::span<const uint8_t> payload, TAFListInfo& info) { AF2Info(AFListFromPayload(payload), info); }

std::string AF2Str(const TAFList& list, const NumberLocale& locale, const std::string* format) {
  if (list.empty()) return format ? FormatS(*format, {"", "", "No AFs"}) : std::string("No AFs");
  const std::vector<std::string> texts = entryTexts(list, locale);
  std::string count, method;
  // n counts only entries with a VHF code, since entryTexts drops the rest.
  const auto n = static_cast<long>(texts.size());
  switch (list.front().Reg) {
    case TAFRegion::afrUnknown:
      count = std::to_string(n);
      method = "A";
      break;
    case TAFRegion::afrSame:
    case TAFRegion::afrRegional:
      // The tuning frequency is not one of the alternatives.
      count = std::to_string(n > 0 ? n - 1 : 0);
      method = "B";
      break;
    default: break;
  }
  const std::string joined = DelimitedText(texts);
  if (format) return FormatS(*format, {count, method, joined});
  // Example: {50 same, 60 same, 70 reg} with a dot decimal gives 2B, "Tune: 92.5","93.5
  // same","94.5 reg", the blanks causing the quotes. A first region out of range leaves count and
  // method empty.
  return count + method + ", " + joined;
}

std::string AF2Str(std::span<const uint8_t> payload, const NumberLocale& locale, const std::string* format) {
  return AF2Str(AFListFromPayload(payload), locale, format);
}

std::vector<std::string> AF2StrArray(const TAFList& list, const NumberLocale& locale) {
  return entryTexts(list, locale);
}

std::vector<std::string> AF2StrArray(std::span<const uint8_t> payload, const NumberLocale& locale) {
  return entryTexts(AFListFromPayload(payload), locale);
}

std::string AFCodeToText(uint8_t code, const NumberLocale& locale) {
  // Every code other than 0 and 205 is formatted with the VHF formula.
  if (code == 0) return {};
  if (code == kAFFiller) return "Filler";
  return mhz(code, locale);
}

}  // namespace zk::rds
