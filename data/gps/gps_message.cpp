/*
 * Splits one NMEA sentence into an address and its fields, reads fields as integers or floats with
 * 0 for anything unparsable, and converts the packed coordinate and time records to decimal
 * degrees or text. Load fills the state that ID, Sentence, CheckSum and the GetField family read.
 * The digits and parseCoord helpers do the fixed-width digit work behind the latitude, longitude
 * and time parsers. Formatting goes through DelphiFormat with positional arguments, so the strings
 * from GPSCoordFormat index the argument order that FormatGPSCoord passes.
 */
#include "data/gps/gps_message.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/datetime.h"
#include "core/delphi_format.h"
#include "core/text_format.h"
#include "data/rds/rds_names.h"

namespace zk {
namespace {

// Reads n decimal digits from pos. It gives 0 when the span runs past the end or holds any
// non-digit, so "4a" yields 0, the same as "00".
int digits(std::string_view s, size_t pos, size_t n) {
  if (pos + n > s.size()) return 0;
  int v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// degDigits is 2 for latitude and 3 for longitude. The fraction of the minutes starts at degDigits
// + 3, one character past the minutes. The character in between is skipped without being checked.
TGPSCoord parseCoord(std::string_view text, std::string_view hemi, size_t degDigits) {
  TGPSCoord c;  // bytes 1-8 zero
  // The text needs at least degDigits + 3 characters. "4807." passes with no fraction and gives 0
  // s 0.
  if (text.size() <= degDigits + 2) return c;
  c.dir = hemi.empty() ? 0 : hemi[0];
  c.dd = static_cast<uint8_t>(digits(text, 0, degDigits));
  c.mm = static_cast<uint8_t>(digits(text, degDigits, 2));
  // The decimal minutes are converted in integers, so "4807.038" gives exactly
  // 2 s 2800 rather than a binary-rounded 2799.
  uint64_t num = 0, den = 1;
  // At most nine fraction digits are taken, because den stops at 1e9. This keeps num * 60 well
  // inside 64 bits. The loop stops at the first non-digit.
  for (size_t i = degDigits + 3; i < text.size() && den < 1000000000ull; ++i) {
    if (text[i] < '0' || text[i] > '9') break;
    num = num * 10 + static_cast<uint64_t>(text[i] - '0');
    den *= 10;
  }
  // For "4807.038": num 38, den 1000, seconds 2280, so ss = 2 and the remainder 280 * 10000 / 1000
  // = 2800.
  const uint64_t seconds = num * 60;
  c.ss = static_cast<uint8_t>(seconds / den);
  c.ms = static_cast<uint16_t>((seconds % den) * 10000 / den);
  return c;
}

}  // namespace

// Empty input returns early and leaves the previous address, fields, id and talker unchanged.
// Input with no comma gives an address and no fields.
void TGPSMessage::Load(const uint8_t* data, size_t size) {
  if (size == 0) return;
  FSentence.clear();
  std::string cur;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == ',') {
      FSentence.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += static_cast<char>(data[i]);
    }
  }
  FSentence.push_back(std::move(cur));
  // FSentence always has at least one piece here, because the last piece is pushed after the loop.
  FAddress = FSentence.front();
  FSentence.erase(FSentence.begin());
  if (FAddress.size() >= 3) {
    FMessageID = FAddress.substr(FAddress.size() - 3);
    FTalker = FAddress.substr(0, FAddress.size() - 3);
  } else {
    FMessageID = FAddress;
    FTalker.clear();
  }
}

void TGPSMessage::Clear() {
  FAddress.clear();
  FSentence.clear();
}

TGPSMessageID TGPSMessage::ID() const {
  static const std::pair<const char*, TGPSMessageID> ids[] = {
      {"ZDA", TGPSMessageID::gmtZDA}, {"GGA", TGPSMessageID::gmtGGA}, {"GLL", TGPSMessageID::gmtGLL},
      {"GSA", TGPSMessageID::gmtGSA}, {"GSV", TGPSMessageID::gmtGSV}, {"RMC", TGPSMessageID::gmtRMC},
      {"VTG", TGPSMessageID::gmtVTG}, {"UBX", TGPSMessageID::gmtUBX}, {"TXT", TGPSMessageID::gmtTXT}};
  // Linear, exact and case-sensitive match; any other id gives gmtUndefined.
  for (const auto& [name, id] : ids)
    if (FMessageID == name) return id;
  return TGPSMessageID::gmtUndefined;
}

std::string TGPSMessage::Sentence() const { return DelimitedText(FSentence); }

std::string TGPSMessage::CheckSum() const {
  const std::string all = FAddress + "," + Sentence();
  uint8_t x = 0;
  // The XOR runs over the re-joined text, so any quoting that Sentence adds is part of the sum.
  for (char c : all) x ^= static_cast<uint8_t>(c);
  static const char hex[] = "0123456789abcdef";
  // The high and low nibbles pick the two digits, e.g. x = 0x4A gives "4a".
  return {hex[x >> 4], hex[x & 15]};
}

std::string TGPSMessage::GetField(int index) const {
  if (index < 0 || index >= Count()) return {};
  return FSentence[static_cast<size_t>(index)];
}

int64_t TGPSMessage::GetIField(int index) const {
  const std::string f = GetField(index);
  int64_t v = 0;
  const char* b = f.data();
  const char* e = b + f.size();
  // A leading "+" is skipped because from_chars rejects it. Trailing characters ("12.5") or
  // overflow give 0.
  if (b != e && *b == '+') ++b;
  auto [p, ec] = std::from_chars(b, e, v);
  if (ec != std::errc() || p != e) return 0;
  return v;
}

static double GetFFieldText(const std::string& f) {
  if (f.empty()) return 0;
  char* end = nullptr;
  const double v = std::strtod(f.c_str(), &end);  // the C locale: "." is the separator
  // Trailing text, infinity or NaN all give 0, the same as an empty field.
  if (end != f.c_str() + f.size() || !std::isfinite(v)) return 0;
  return v;
}

double TGPSMessage::GetFField(int index) const { return GetFFieldText(GetField(index)); }

TGPSCoord ParseNMEALat(std::string_view text, std::string_view hemisphere) {
  return parseCoord(text, hemisphere, 2);
}

TGPSCoord ParseNMEALon(std::string_view text, std::string_view hemisphere) {
  return parseCoord(text, hemisphere, 3);
}

// Characters 0-5 are hhmmss, character 6 is skipped, and 7-8 are hundredths. "123519.50" gives
// 12:35:19, sss 50. The date bytes stay 0.
TUTCDateTime ParseNMEATime(std::string_view text) {
  TUTCDateTime t;
  if (text.size() != 9) return t;
  t.hh = static_cast<uint8_t>(digits(text, 0, 2));
  t.min = static_cast<uint8_t>(digits(text, 2, 2));
  t.ss = static_cast<uint8_t>(digits(text, 4, 2));
  t.sss = static_cast<uint8_t>(digits(text, 7, 2));
  return t;
}

double GPSCoordToDeg(const TGPSCoord& c) {
  // ms counts 1/10000 s, so it is divided by 3600 * 10000. Only dir sets the sign.
  const double d = c.dd + c.mm / 60.0 + c.ss / 3600.0 + c.ms / 36000000.0;
  return (c.dir == 'S' || c.dir == 'W') ? -d : d;
}

std::string FormatGPSCoord(const TGPSCoord& c, std::string_view format) {
  // A missing hemisphere prints as a space.
  const std::string dir(1, c.dir ? c.dir : ' ');
  return DelphiFormat(format, {FormatArg{int64_t(c.dd)}, FormatArg{int64_t(c.mm)}, FormatArg{int64_t(c.ss)},
                               FormatArg{dir}, FormatArg{c.dd + c.mm / 60.0 + c.ss / 3600.0}});
}

std::string GPSCoordFormat(TGeoCoordNotation notation) {
  // The decimal notation uses argument 4 with six decimals. Every other notation prints degrees,
  // minutes and seconds.
  if (notation == TGeoCoordNotation::gcnDecDeg) return "%4:.6f\xC2\xB0 %3:s";
  return "%0:.d\xC2\xB0%1:.d'%2:.d\" %3:s";
}

std::string FormatUTCDateTime(const TUTCDateTime& t, std::string_view format, int offsetMinutes) {
  // A day or month of 0 means no date has been received.
  if (t.dd == 0 || t.mon == 0) return "?? ??? ????";
  int day = t.dd, month = t.mon, year = t.yy, hour = t.hh, minute = t.min;
  if (offsetMinutes != 0) {
    DateTime dt;
    // The offset is added as a fraction of a day: 90 minutes gives 0.0625. If the date cannot be
    // encoded, the received values print unshifted.
    if (TryEncodeDateTime(year, month, day, hour, minute, 0, 0, dt)) {
      const DateTimeParts p = DecodeDateTime(dt + offsetMinutes / 1440.0);
      day = p.day;
      month = p.month;
      year = p.year;
      hour = p.hour;
      minute = p.minute;
    }
  }
  const std::string_view name = rds::MonthName(month - 1);
  const std::string abbr = name.empty() ? "???" : std::string(name);
  // Hundredths times 10 give milliseconds, e.g. 50 gives 500.
  return DelphiFormat(format, {FormatArg{int64_t(day)}, FormatArg{int64_t(month)}, FormatArg{int64_t(year)},
                               FormatArg{abbr}, FormatArg{int64_t(hour)}, FormatArg{int64_t(minute)},
                               FormatArg{int64_t(t.ss)}, FormatArg{int64_t(t.sss) * 10}});
}

}  // namespace zk
