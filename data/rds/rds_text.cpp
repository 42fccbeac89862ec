#include "data/rds/rds_text.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/cp1252.h"
#include "data/changes/data_collector.h"

namespace zk::rds {

namespace {

// Unicode of codes 0x80-0xFE, one array per code table. Codes 0x8E and 0x8F of
// the first two tables are U+0130 and U+0131 (not the inverted exclamation
// mark and the IJ ligature): stored texts and the receiver's own display rely
// on that choice.
using Upper = std::array<char16_t, 127>;

constexpr Upper kG0 = {
    // 0x80
    0x00E1, 0x00E0, 0x00E9, 0x00E8, 0x00ED, 0x00EC, 0x00F3, 0x00F2,
    0x00FA, 0x00F9, 0x00D1, 0x00C7, 0x015E, 0x00DF, 0x0130, 0x0131,
    // 0x90
    0x00E2, 0x00E4, 0x00EA, 0x00EB, 0x00EE, 0x00EF, 0x00F4, 0x00F6,
    0x00FB, 0x00FC, 0x00F1, 0x00E7, 0x015F, 0x011F, 0x0131, 0x0133,
    // 0xA0
    0x00AA, 0x03B1, 0x00A9, 0x2030, 0x011E, 0x011B, 0x0148, 0x0151,
    0x03C0, 0x20AC, 0x00A3, 0x0024, 0x2190, 0x2191, 0x2192, 0x2193,
    // 0xB0
    0x00BA, 0x00B9, 0x00B2, 0x00B3, 0x00B1, 0x0130, 0x0144, 0x0171,
    0x00B5, 0x00BF, 0x00F7, 0x00B0, 0x00BC, 0x00BD, 0x00BE, 0x00A7,
    // 0xC0
    0x00C1, 0x00C0, 0x00C9, 0x00C8, 0x00CD, 0x00CC, 0x00D3, 0x00D2,
    0x00DA, 0x00D9, 0x0158, 0x010C, 0x0160, 0x017D, 0x0110, 0x013F,
    // 0xD0
    0x00C2, 0x00C4, 0x00CA, 0x00CB, 0x00CE, 0x00CF, 0x00D4, 0x00D6,
    0x00DB, 0x00DC, 0x0159, 0x010D, 0x0161, 0x017E, 0x0111, 0x0140,
    // 0xE0
    0x00C3, 0x00C5, 0x00C6, 0x0152, 0x0177, 0x00DD, 0x00D5, 0x00D8,
    0x00DE, 0x014A, 0x0154, 0x0106, 0x015A, 0x0179, 0x0166, 0x00F0,
    // 0xF0
    0x00E3, 0x00E5, 0x00E6, 0x0153, 0x0175, 0x00FD, 0x00F5, 0x00F8,
    0x00FE, 0x014B, 0x0155, 0x0107, 0x015B, 0x017A, 0x0167,
};

constexpr Upper kG1 = {
    // 0x80
    0x00E1, 0x00E0, 0x00E9, 0x00E8, 0x00ED, 0x00EC, 0x00F3, 0x00F2,
    0x00FA, 0x00F9, 0x00D1, 0x00C7, 0x015E, 0x00DF, 0x0130, 0x0131,
    // 0x90
    0x00E2, 0x00E4, 0x00EA, 0x00EB, 0x00EE, 0x00EF, 0x00F4, 0x00F6,
    0x00FB, 0x00FC, 0x00F1, 0x00E7, 0x015F, 0x011F, 0x0131, 0x0133,
    // 0xA0
    0x00AA, 0x0140, 0x00A9, 0x2030, 0x0103, 0x011B, 0x0148, 0x0151,
    0x0165, 0x20AC, 0x00A3, 0x0024, 0x2190, 0x2191, 0x2192, 0x2193,
    // 0xB0
    0x00BA, 0x00B9, 0x00B2, 0x00B3, 0x00B1, 0x0130, 0x0144, 0x0171,
    0x0163, 0x00BF, 0x00F7, 0x00B0, 0x00BC, 0x00BD, 0x00BE, 0x00A7,
    // 0xC0
    0x0404, 0x042F, 0x0411, 0x0427, 0x0414, 0x042D, 0x0424, 0x0403,
    0x042A, 0x0418, 0x0416, 0x040C, 0x041B, 0x045B, 0x0452, 0x042B,
    // 0xD0
    0x00FD, 0x0409, 0x010F, 0x0428, 0x0426, 0x042E, 0x0429, 0x040A,
    0x040F, 0x0419, 0x0417, 0x010D, 0x0161, 0x017E, 0x0111, 0x0107,
    // 0xE0
    0x041F, 0x03B1, 0x03B2, 0x03C8, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
    0x03B7, 0x03B9, 0x03A3, 0x03C7, 0x03BB, 0x03BC, 0x03BD, 0x03C9,
    // 0xF0
    0x03C0, 0x03A9, 0x03C1, 0x03C3, 0x03C4, 0x03BE, 0x0398, 0x0393,
    0x039E, 0x03C5, 0x03B6, 0x03C2, 0x039B, 0x03A8, 0x0394,
};

constexpr Upper kG2 = {
    // 0x80
    0x068A, 0x068C, 0x0697, 0x068F, 0x0694, 0x0631, 0x0632, 0x062F,
    0x0630, 0x0631, 0x0630, 0x0633, 0x0634, 0x0635, 0x0636, 0x0637,
    // 0x90
    0x0638, 0x0639, 0x063A, 0x06CF, 0x06CA, 0x06A9, 0x0644, 0x0645,
    0x0630, 0x060F, 0x0648, 0x068D, 0x2190, 0x2191, 0x2192, 0x2193,
    // 0xA0
    0x05D0, 0x05D1, 0x05D2, 0x05D3, 0x05D4, 0x05D5, 0x05D6, 0x05D7,
    0x05D8, 0x05D9, 0x05DA, 0x05DB, 0x05DC, 0x05DE, 0x05E1, 0x05E0,
    // 0xB0
    0x05DF, 0x05DD, 0x05E2, 0x05E4, 0x05E3, 0x05E6, 0x05E5, 0x05E7,
    0x05E8, 0x05E9, 0x05EA, 0x00B0, 0x00BC, 0x00BD, 0x00BE, 0x00A7,
    // 0xC0
    0x0404, 0x042F, 0x0411, 0x0427, 0x0414, 0x042D, 0x0424, 0x0403,
    0x042A, 0x0418, 0x0416, 0x040C, 0x041B, 0x045B, 0x0452, 0x042B,
    // 0xD0
    0x00FD, 0x0409, 0x010F, 0x0428, 0x0426, 0x042E, 0x0429, 0x040A,
    0x040F, 0x0419, 0x0417, 0x010D, 0x0161, 0x017E, 0x0111, 0x0107,
    // 0xE0
    0x041F, 0x03B1, 0x03B2, 0x03C8, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
    0x03B7, 0x03B9, 0x03A3, 0x03C7, 0x03BB, 0x03BC, 0x03BD, 0x03C9,
    // 0xF0
    0x03C0, 0x03A9, 0x03C1, 0x03C3, 0x03C4, 0x03BE, 0x0398, 0x0393,
    0x039E, 0x03C5, 0x03B6, 0x03C2, 0x039B, 0x03A8, 0x0394,
};

// Every code table element must be filled; a missing one would be 0 silently.
constexpr bool allFilled(const Upper& t) {
  for (char16_t c : t)
    if (c == 0) return false;
  return true;
}
static_assert(allFilled(kG0) && allFilled(kG1) && allFilled(kG2));

constexpr uint8_t kEndOfText = 0x0D;
constexpr uint8_t kNotReceived = 0xFF;

}  // namespace

void InitRDSString(TRDSString& r, uint8_t size, uint8_t insertSize) {
  std::memset(&r, 0xFF, sizeof r);
  r.Size = size;
  r.InsertSize = insertSize;
}

bool AddChar(TRDSString& r, uint8_t c, uint8_t p, uint8_t cct, int completionID,
             TCustomDataCollector& publisher) {
  if (p >= sizeof r.Str) return false;
  r.CCT = cct;
  if (c == kEndOfText && p <= 62) std::memset(r.Str + p + 1, 0x20, sizeof r.Str - (p + 1u));
  r.Str[p] = c;
  // A run counts from position 0: position 0 starts one, each next position
  // in order extends it, and a position out of order, repeated or missing
  // breaks it. Every in-order pass of a steady station is therefore a whole
  // run, and a new text is taken on its first pass.
  if (p == 0)
    r.ContinuityCounter = 1;
  else if (r.ContinuityCounter == p)
    ++r.ContinuityCounter;
  else
    r.ContinuityCounter = 0;
  r.InsertPosition = p;
  if (!PassCompleted(r)) return false;

  const size_t n = r.Size < sizeof r.Str ? r.Size : sizeof r.Str;
  bool changed = false;
  for (size_t i = 0; i < n; ++i) {
    if (r.Str[i] == kEndOfText && r.StrCopy[i] == kEndOfText) break;
    if (r.Str[i] != r.StrCopy[i]) {
      changed = true;
      break;
    }
  }
  if (!changed) return false;
  std::memcpy(r.StrCopy, r.Str, n);
  publisher.AddChange(completionID, &r, sizeof r);
  return true;
}

bool PassCompleted(const TRDSString& r) {
  // A text is whole when the run fills the record, or when it reaches the
  // end mark: stations end shorter texts there and send nothing behind it.
  if (r.ContinuityCounter == r.Size) return true;
  const uint8_t p = r.InsertPosition;
  return p < sizeof r.Str && r.Str[p] == kEndOfText && r.ContinuityCounter == p + 1;
}

void InitAssembly(TTextAssembly& a, uint8_t size, uint8_t insertSize) {
  InitRDSString(a.Text, size, insertSize);
  a.Whole = false;
}

bool AddTextChar(TTextAssembly& a, uint8_t c, uint8_t p, uint8_t cct, int completionID,
                 TCustomDataCollector& publisher) {
  const bool published = AddChar(a.Text, c, p, cct, completionID, publisher);
  // A position beyond the record writes nothing, and leaves the record as it stood.
  if (p < sizeof a.Text.Str && PassCompleted(a.Text)) a.Whole = true;
  return published;
}

std::string WholeText(const TTextAssembly& a) {
  if (!a.Whole) return {};
  TRDSString copy = a.Text;
  std::memcpy(copy.Str, a.Text.StrCopy, sizeof copy.Str);
  return Text2Str(copy);
}

bool AddRadioTextChar(TRadioTextAssembly& a, uint8_t c, uint8_t p, bool corrected, uint8_t cct,
                      int completionID, TCustomDataCollector& publisher) {
  TRDSString& r = a.Text;
  if (p >= sizeof r.Str) return false;
  const uint64_t bit = uint64_t{1} << p;
  const uint8_t held = r.Str[p];
  const bool inText = std::memchr(r.Str, kEndOfText, p) == nullptr;
  if (!corrected && inText && held != kNotReceived && held != c && !(a.Doubtful & bit)) {
    const uint8_t step = r.InsertSize >= 1 && r.InsertSize <= 4 ? r.InsertSize : 4;
    const size_t first = p - p % step, end = std::min<size_t>(first + step, sizeof r.Str);
    std::memset(r.Str, kNotReceived, first);
    std::memset(r.Str + end, kNotReceived, sizeof r.Str - end);
    // Position 0 starts a run anyway; a segment further on cannot continue
    // one that holds the earlier text's head.
    if (first != 0) r.ContinuityCounter = 0;
    // The text on air is another now, not yet received whole.
    a.Whole = false;
  }
  const bool published = AddTextChar(a, c, p, cct, completionID, publisher);
  // The blanks behind an end mark are as sure as the mark.
  const uint64_t written = c == kEndOfText ? ~(bit - 1) : bit;
  a.Doubtful = corrected ? a.Doubtful | written : a.Doubtful & ~written;
  return published;
}

void ClearAssembly(TRadioTextAssembly& a) {
  std::memset(a.Text.Str, kNotReceived, sizeof a.Text.Str);
  a.Text.InsertPosition = kNotReceived;
  a.Text.ContinuityCounter = kNotReceived;
  a.Whole = false;
  a.Doubtful = 0;
}

char16_t RDSCharToUnicode(uint8_t code, int table) {
  if (code < 0x20 || code == 0xFF) return u' ';
  if (code < 0x80) return static_cast<char16_t>(code);
  const Upper& t = table == 2 ? kG1 : table == 3 ? kG2 : kG0;
  return t[code - 0x80u];
}

namespace {
void appendText(std::string& out, const uint8_t* codes, size_t n, int table) {
  out.reserve(out.size() + n);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = codes[i];
    if (c == kNotReceived || c == 0x0B)
      out += ' ';
    else if (c >= 0x80)
      AppendUtf8(out, RDSCharToUnicode(c, table));
    else if (c == kEndOfText)
      break;
    else if (c == 0x1F)
      out += '-';
    else
      out += static_cast<char>(c);
  }
}
}  // namespace

std::string Text2Str(const TRDSString& r) {
  std::string out;
  appendText(out, r.Str, r.Size < sizeof r.Str ? r.Size : sizeof r.Str, r.CCT);
  return out;
}

std::string RDSCodes(const TRDSString& r) {
  std::string out;
  const size_t n = r.Size < sizeof r.Str ? r.Size : sizeof r.Str;
  for (size_t i = 0; i < n && r.Str[i] != kEndOfText; ++i)
    out += static_cast<char>(r.Str[i] == kNotReceived ? uint8_t{0x20} : r.Str[i]);
  return out;
}

std::string RDSCodesToStr(std::string_view codes, int table) {
  std::string out;
  appendText(out, reinterpret_cast<const uint8_t*>(codes.data()), codes.size(), table);
  return out;
}

std::string Text2Str(const TRDSString* r) { return r ? Text2Str(*r) : std::string(); }

bool AnyReceived(const TRDSString& r) {
  const size_t n = r.Size < sizeof r.Str ? r.Size : sizeof r.Str;
  for (size_t i = 0; i < n; ++i)
    if (r.Str[i] != kNotReceived) return true;
  return false;
}

std::string ReceivedText(const TRDSString& r) { return AnyReceived(r) ? Text2Str(r) : std::string(); }

std::string Text2Str(std::span<const uint8_t> payload) {
  if (payload.size() < sizeof(TRDSString)) return {};
  TRDSString r;
  std::memcpy(&r, payload.data(), sizeof r);
  return Text2Str(r);
}

}  // namespace zk::rds
