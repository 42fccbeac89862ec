/*
 * Turns RDS identification codes into readable text. The country comes from the SLC's extended
 * country code with the PI country nibble, and the language from the SLC's low seven bits.
 * CallLettersToPI computes codes for K and W calls, Canadian C calls and VF numbers, falls back to
 * kCallTable, then folds codes with a zero nibble or zero low byte into linked forms.
 * PIToCallLetters first recognises the VF bands, then unfolds those linked forms and inverts the
 * same arithmetic.
 */
#include "data/rds/rds_codes.h"

#include <array>
#include <string_view>

#include "core/endian.h"

namespace zk::rds {

namespace {

// Rows: extended country code 0xE0-0xE4; columns: PI country nibble 1-F.
constexpr std::array<std::array<std::string_view, 15>, 5> kCountries = {{
    {"DE", "DZ", "AD", "IL", "IT", "BE", "RU", "PS", "AL", "AT", "HU", "MT", "DE", "??", "EG"},
    {"GR", "CY", "SM", "CH", "JO", "FI", "LU", "BG", "DK", "GI", "IQ", "GB", "LY", "RO", "FR"},
    {"MA", "CZ", "PL", "VA", "SK", "SY", "TN", "??", "LI", "IS", "MC", "LT", "RS", "ES", "NO"},
    {"ME", "IE", "TR", "MK", "??", "??", "??", "NL", "LV", "LB", "AZ", "HR", "KZ", "SE", "BY"},
    {"MD", "EE", "KG", "??", "??", "UA", "KS", "PT", "SI", "AM", "??", "GE", "??", "??", "BA"},
}};

constexpr std::string_view kNA = "N/A";
// Index = language code. "Georgian " keeps its trailing blank: stored
// summaries and exports carry the text as it always was.
constexpr std::array<std::string_view, 128> kLanguages = {
    "Unknown/not applicable",
    "Albanian", "Breton", "Catalan", "Croatian", "Welsh", "Czech", "Danish", "German", "English",
    "Spanish", "Esperanto", "Estonian", "Basque", "Faroese", "French", "Frisian", "Irish", "Gaelic",
    "Galician", "Icelandic", "Italian", "Lappish", "Latin", "Latvian", "Luxembourgian", "Lithuanian",
    "Hungarian", "Maltese", "Dutch", "Norwegian", "Occitan", "Polish", "Portuguese", "Romanian",
    "Romansh", "Serbian", "Slovak", "Slovene", "Finnish", "Swedish", "Turkish", "Flemish", "Walloon",
    // 44-63
    kNA, kNA, kNA, kNA, kNA, kNA, kNA, kNA, kNA, kNA, kNA, kNA, kNA, kNA, kNA, kNA, kNA, kNA, kNA, kNA,
    "Bgr sound",
    // 65-68
    kNA, kNA, kNA, kNA,
    // 69-127
    "Zulu", "Vietnamese", "Uzbek", "Urdu", "Ukrainian", "Thai", "Telugu", "Tatar", "Tamil", "Tadzhik",
    "Swahili", "Sranan Tongo", "Somali", "Sinhalese", "Shona", "Serbo-Croat", "Ruthenian", "Russian",
    "Quechua", "Pushtu", "Punjabi", "Persian", "Papamiento", "Oriya", "Nepali", "Ndebele", "Marathi",
    "Moldavian", "Malaysian", "Malagasay", "Macedonian", "Laotian", "Korean", "Khmer", "Kazakh",
    "Kannada", "Japanese", "Indonesian", "Hindi", "Hebrew", "Hausa", "Gurani", "Gujurati", "Greek",
    "Georgian ", "Fulani", "Dari", "Churash", "Chinese", "Burmese", "Bulgarian", "Bengali",
    "Belorussian", "Bambora", "Azerbaijan", "Assamese", "Armenian", "Arabic", "Amharic",
};
// Checks that entries land at the indexes the gap comments give, so a lost or extra entry fails to
// compile.
static_assert(kLanguages[43] == "Walloon" && kLanguages[64] == "Bgr sound" && kLanguages[69] == "Zulu" &&
              kLanguages[127] == "Amharic");

// Calls that predate the computed assignment keep their own codes.
constexpr std::array<TCallLetterEntry, 74> kCallTable = {{
    {"KEX", 0x9950}, {"KFH", 0x9951}, {"KFI", 0x9952}, {"KGA", 0x9953}, {"KGO", 0x9954},
    {"KGU", 0x9955}, {"KGW", 0x9956}, {"KGY", 0x9957}, {"KID", 0x9958}, {"KIT", 0x9959},
    {"KJR", 0x995A}, {"KLO", 0x995B}, {"KLZ", 0x995C}, {"KMA", 0x995D}, {"KMJ", 0x995E},
    {"KNX", 0x995F}, {"KOA", 0x9960}, {"KQV", 0x9964}, {"KSL", 0x9965}, {"KUJ", 0x9966},
    {"KVI", 0x9967}, {"KWG", 0x9968}, {"KYW", 0x996B}, {"WBZ", 0x996D}, {"WDZ", 0x996E},
    {"WEW", 0x996F}, {"WGL", 0x9971}, {"WGN", 0x9972}, {"WGR", 0x9973}, {"WHA", 0x9975},
    {"WHB", 0x9976}, {"WHK", 0x9977}, {"WHO", 0x9978}, {"WIP", 0x997A}, {"WJR", 0x997B},
    {"WKY", 0x997C}, {"WLS", 0x997D}, {"WLW", 0x997E}, {"WOC", 0x9981}, {"WOL", 0x9983},
    {"WOR", 0x9984}, {"WWJ", 0x9988}, {"WWL", 0x9989}, {"KDB", 0x9990}, {"KGB", 0x9991},
    {"KOY", 0x9992}, {"KPQ", 0x9993}, {"KSD", 0x9994}, {"KUT", 0x9995}, {"KXL", 0x9996},
    {"KXO", 0x9997}, {"WBT", 0x9999}, {"WGH", 0x999A}, {"WGY", 0x999B}, {"WHP", 0x999C},
    {"WIL", 0x999D}, {"WMC", 0x999E}, {"WMT", 0x999F}, {"WOI", 0x99A0}, {"WOW", 0x99A1},
    {"WRR", 0x99A2}, {"WSB", 0x99A3}, {"WSM", 0x99A4}, {"KBW", 0x99A5}, {"KCY", 0x99A6},
    {"KDF", 0x99A7}, {"KHQ", 0x99AA}, {"KOB", 0x99AB}, {"WIS", 0x99B3}, {"WJW", 0x99B4},
    {"WJZ", 0x99B5}, {"WRC", 0x99B9}, {"VOAR", 0xCEC4}, {"VOCM", 0xCEC5},
}};
// Pins the entry count. PIToCallLetters searches this table for codes outside the computed ranges.
static_assert(kCallTable[73].Letters == "VOCM");

// Strips every byte up to and including the blank, so control characters go too, from both ends.
// An all-blank string yields empty.
std::string trimmed(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return std::string(s.substr(a, b - a));
}

// Canadian "VF" calls carry a number; anything that is not all digits is 0.
int vfNumber(std::string_view digits) {
  if (digits.empty()) return 0;
  int n = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return 0;
    n = n * 10 + (ch - '0');
  }
  return n;
}

}  // namespace

std::span<const TCallLetterEntry> CallLetterTable() { return kCallTable; }

std::string SLCCountry(int32_t slc, int32_t pi) {
  // -1 marks a value not received; a zero country nibble has no column.
  if (slc == -1 || pi == -1) return "??";
  const int nibble = (pi >> 12) & 0xF;
  if (nibble == 0) return "??";
  const int ecc = slc & 0xFF;
  if (ecc < 0xE0 || ecc > 0xE4) return {};
  return std::string(kCountries[static_cast<size_t>(ecc - 0xE0)][static_cast<size_t>(nibble - 1)]);
}

std::string SLCCountry(std::span<const uint8_t> payload) {
  // The payload is the SLC then the PI, each a little-endian int32.
  if (payload.size() < 8) return "??";
  return SLCCountry(readLE<int32_t>(payload.data()), readLE<int32_t>(payload.data() + 4));
}

std::string SLCLanguage(int32_t slc) {
  if (slc == -1) return "??";
  // Masking to 7 bits keeps the index within the 128 entries, whatever the higher bits of slc
  // hold.
  return std::string(kLanguages[static_cast<size_t>(slc & 0x7F)]);
}

std::string SLCLanguage(std::span<const uint8_t> payload) {
  if (payload.size() < 4) return "??";
  return SLCLanguage(readLE<int32_t>(payload.data()));
}

uint16_t CallLettersToPI(const std::string& callLetters) {
  std::string s = trimmed(callLetters);
  for (char& ch : s)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  const size_t len = s.size();
  // Calls of one or two letters have no code and give 0.
  if (len <= 2) return 0;
  auto v = [&s](size_t i) { return static_cast<int>(s[i]) - 'A'; };

  int pi = 0;
  if (s[0] == 'K' && len == 4) {
    // Letters count base 26 from 'A'. Example: KAAA gives 4096 = 0x1000 and KZZZ 21671, so W calls
    // start at 21672 and WZZZ ends at 39247 = 0x994F.
    pi = 4096 + v(1) * 676 + v(2) * 26 + v(3);
  } else if (s[0] == 'W' && len == 4) {
    pi = 21672 + v(1) * 676 + v(2) * 26 + v(3);
  } else if (s[0] == 'C' && (len == 3 || len == 4)) {
    int second;
    switch (s[1]) {
      case 'F': second = 0; break;
      case 'H': second = 1; break;
      case 'I': second = 2; break;
      case 'J': second = 3; break;
      case 'K': second = 4; break;
      default: return 0;
    }
    // Three-letter C calls get fourth 0 and four-letter ones 1-26, so both share one range.
    // Example: CFA gives d 257 and 0xC101, CFAA d 258 and 0xC102.
    const int fourth = len == 3 ? 0 : v(3) + 1;
    const int d = second * 702 + v(2) * 27 + fourth + 257;
    // Every 256th code would end in a zero byte; the gap skips those.
    pi = d + (d - 257) / 255 + 0xC000;
  } else if (s[0] == 'V' && s[1] == 'F' && len <= 6) {
    // VF takes 1-4 characters after the letters, and non-digits give 0. Example: VF0 gives 0xCEC6,
    // VF58 0xCF01, VF313 0xAC01, VF568 0xAFC1 and VF583 0xAFAC.
    const int n = vfNumber(std::string_view(s).substr(2)) % 584;
    if (n < 58)
      pi = 0xCEC6 + n;
    else if (n <= 312)
      pi = 0xCEC7 + n;
    else if (n <= 567)
      pi = 0xAAC8 + n;
    else if (n <= 582)
      pi = 0xAD89 + n;
    else
      pi = 0xAFAC;
  } else {
    // Later matches overwrite earlier ones. With no match pi stays 0, and the call gives 0.
    for (const auto& e : kCallTable)
      if (e.Letters == s) pi = e.PI;
  }
  auto code = static_cast<uint16_t>(pi);
  if (code == 0) return 0;
  // Linked forms: a zero nibble or a zero low byte would clash with the
  // country and area coding, so such codes move into the 0xAxxx range.
  if ((code & 0x0F00) == 0) code = static_cast<uint16_t>(0xA000 | ((code >> 4) & 0x0F00) | (code & 0xFF));
  if ((code & 0x00FF) == 0) code = static_cast<uint16_t>(0xAF00 | (code >> 8));
  return code;
}

std::string PIToCallLetters(uint16_t piIn) {
  unsigned pi = piIn;
  if (pi == 0) return "----";
  // VF bands placed in the 0xA range are checked before unfolding, which would otherwise treat
  // them as linked forms.
  if (pi >= 0xAC01 && pi <= 0xACFF) return "VF" + std::to_string(pi - 0xAAC8);
  if (pi >= 0xAFC1 && pi <= 0xAFCF) return "VF" + std::to_string(pi - 0xAD89);
  if (pi == 0xAFAC) return "VF583";

  // Undoes the folding in reverse order: 0xAFA1 becomes 0xA100, then 0x1000, which decodes as
  // KAAA.
  if ((pi >> 8) == 0xAF) pi = (pi & 0xFF) << 8;
  if ((pi >> 12) == 0xA) pi = ((pi & 0x0F00) << 4) | (pi & 0xFF);

  std::string out;
  if (pi >= 0x1000 && pi <= 0x994F) {
    unsigned n;
    // K and W share 0x1000-0x994F, split at 0x54A8 = 21672.
    if (pi < 0x54A8) {
      out = "K";
      n = pi - 4096;
    } else {
      out = "W";
      n = pi - 21672;
    }
    out += static_cast<char>('A' + n / 676);
    out += static_cast<char>('A' + (n % 676) / 26);
    out += static_cast<char>('A' + n % 26);
  } else if (pi < 0xC101 || pi > 0xCEC3) {
    if (pi >= 0xCEC6 && pi <= 0xCEFF) return "VF" + std::to_string(pi - 0xCEC6);
    if (pi >= 0xCF01 && pi <= 0xCFFF) return "VF" + std::to_string(pi - 0xCEC7);
    for (const auto& e : kCallTable)
      if (e.PI == pi) return std::string(e.Letters);
    return "----";
  } else {
    // A low byte of zero never comes from the C formula. x - x / 256 inverts its gap back to d -
    // 257. Example: 0xC201 gives x 256 and b 255.
    if ((pi & 0xFF) == 0) return "----";
    const unsigned x = pi - 0xC101;
    const unsigned b = x - x / 256;
    out = "C";
    // b / 702 selects the second letter, (b % 702) / 27 the third and b % 27 the fourth, where 0
    // means a three-letter call.
    switch (b / 702) {
      case 1: out += 'H'; break;
      case 2: out += 'I'; break;
      case 3: out += 'J'; break;
      case 4: out += 'K'; break;
      default: out += 'F'; break;
    }
    out += static_cast<char>('A' + (b % 702) / 27);
    if (b % 27 != 0) out += static_cast<char>('A' + b % 27 - 1);
  }
  return trimmed(out);
}

}  // namespace zk::rds
