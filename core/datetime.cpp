/*
 * Converts between calendar dates, a day-count DateTime and integer millisecond timelines, and
 * formats values with a pattern language of letter runs. A DateTime counts days from 1899-12-30,
 * and the magnitude of its fraction is the time of day. DateTimeToLinearMs turns it into a
 * steadily rising millisecond count, which decoding, encoding and the Unix conversions all pass
 * through. FormatDateTime decodes a value once and hands the parts to formatInto, which expands
 * nested locale patterns from FormatSettings; fromPosixLocale builds those settings from the C
 * library's strftime formats. FormatDateTimeCustom turns a stored TCustomDateTimeFormat choice
 * into patterns, and GetTimeZoneBias reports the local offset in minutes.
 */
#include "core/datetime.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "core/cp1252.h"
#include "core/endian.h"

namespace zk {
namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Counts years from March, so a leap day falls at the end of the shifted year and January and
  // February belong to the year before.
  y -= m <= 2;
  // Splits the timeline into 400-year eras of 146097 days each; the subtraction floors the
  // division for negative years.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Gives the day of the March-based year, for example March 1 is 0 and February 1 is 337.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int& y, int& m, int& d) {
  // Shifts the count so that day 0 is 0000-03-01, the start of an era, and then inverts
  // daysFromCivil step by step.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Adds one year back for January and February, undoing the March-based count.
  y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

constexpr int64_t kEpochDays = -25569;  // 1899-12-30 relative to 1970-01-01

// Index m - 1 needs month to be 1..12; TryEncodeDateTime checks that range before calling
// daysInMonth.
bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int daysInMonth(int y, int m) {
  static const int dm[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : dm[m - 1];
}

// Rounds towards negative infinity, so floorDiv(-1, 1000) is -1 where plain division gives 0; this
// keeps every remainder at zero or above.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Only widens and never cuts: pad(7, 2) is "07", while pad(2024, 2) stays "2024".
std::string pad(int v, int width) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
  return s;
}

// what must be given in lower case, because only the pattern side is lowercased before comparing.
bool startsWithCI(std::string_view s, size_t pos, std::string_view what) {
  if (pos + what.size() > s.size()) return false;
  for (size_t i = 0; i < what.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[pos + i])) != what[i]) return false;
  return true;
}

// Whether an am/pm designator appears at or after pos outside quotes.
bool designatorFollows(std::string_view p, size_t pos) {
  char quote = 0;
  for (size_t i = pos; i < p.size(); ++i) {
    const char c = p[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      continue;
    }
    if (startsWithCI(p, i, "am/pm") || startsWithCI(p, i, "a/p") || startsWithCI(p, i, "ampm")) return true;
  }
  return false;
}

void formatInto(std::string& out, std::string_view p, const DateTimeParts& t, bool hasTime,
                const FormatSettings& fs, int depth) {
  // Stops nesting at a depth of three, so a locale pattern that refers back to itself through 'c',
  // 't' or long 'd' runs ends instead of recursing without limit.
  if (depth > 2) return;  // locale formats that refer to each other
  bool lastWasHour = false;
  size_t i = 0;
  while (i < p.size()) {
    const char raw = p[i];
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(raw)));
    // Measures the run of one letter in either case starting at i; each case below consumes its
    // whole run at once.
    auto count = [&](char letter) {
      size_t n = 0;
      while (i + n < p.size() && std::tolower(static_cast<unsigned char>(p[i + n])) == letter) ++n;
      return n;
    };
    switch (c) {
      case '\'':
      case '"': {
        // An unclosed quote copies the rest of the pattern as text.
        const size_t end = p.find(raw, i + 1);
        const size_t stop = end == std::string_view::npos ? p.size() : end;
        out.append(p.substr(i + 1, stop - i - 1));
        i = end == std::string_view::npos ? p.size() : end + 1;
        continue;
      }
      // Run lengths pick the output: one or two letters give the day number, three or four give
      // the weekday name indexed from Sunday as 1, five gives the short date and six or more the
      // long date.
      case 'd': {
        const size_t n = count('d');
        if (n == 1)
          out += std::to_string(t.day);
        else if (n == 2)
          out += pad(t.day, 2);
        else if (n == 3)
          out += fs.shortDayNames[t.dayOfWeek - 1];
        else if (n == 4)
          out += fs.longDayNames[t.dayOfWeek - 1];
        else if (n == 5)
          formatInto(out, fs.shortDateFormat, t, hasTime, fs, depth + 1);
        else
          formatInto(out, fs.longDateFormat, t, hasTime, fs, depth + 1);
        i += n;
        lastWasHour = false;
        continue;
      }
      case 'm': {
        const size_t n = count('m');
        // An 'm' or 'mm' right after an hour run means minutes; separators, quotes and other
        // literal text leave lastWasHour as it is, so "hh:mm" shows minutes.
        if (lastWasHour && n <= 2)
          out += n == 1 ? std::to_string(t.minute) : pad(t.minute, 2);
        else if (n == 1)
          out += std::to_string(t.month);
        else if (n == 2)
          out += pad(t.month, 2);
        else if (n == 3)
          out += fs.shortMonthNames[t.month - 1];
        else
          out += fs.longMonthNames[t.month - 1];
        i += n;
        lastWasHour = false;
        continue;
      }
      case 'y': {
        const size_t n = count('y');
        // One or two letters give the last two digits (2024 gives "24"); three or more give four
        // digits.
        out += n <= 2 ? pad(t.year % 100, 2) : pad(t.year, 4);
        i += n;
        lastWasHour = false;
        continue;
      }
      case 'h': {
        const size_t n = count('h');
        int h = t.hour;
        // With a designator, hour 0 shows as 12 and hour 13 as 1.
        if (designatorFollows(p, i + n)) {
          h %= 12;
          if (h == 0) h = 12;
        }
        out += n == 1 ? std::to_string(h) : pad(h, 2);
        i += n;
        lastWasHour = true;
        continue;
      }
      case 'n':
      case 's': {
        const size_t n = count(c);
        const int v = c == 'n' ? t.minute : t.second;
        out += n == 1 ? std::to_string(v) : pad(v, 2);
        i += n;
        lastWasHour = false;
        continue;
      }
      case 'z': {
        const size_t n = count('z');
        // Fewer than three letters give the milliseconds unpadded, so 5 ms shows as "5" but as
        // "005" for "zzz".
        out += n >= 3 ? pad(t.millisecond, 3) : std::to_string(t.millisecond);
        i += n;
        lastWasHour = false;
        continue;
      }
      // Each 'c' expands separately, and the time part only appears when the value has a time of
      // day other than midnight.
      case 'c':
        formatInto(out, fs.shortDateFormat, t, hasTime, fs, depth + 1);
        if (hasTime) {
          out += ' ';
          formatInto(out, fs.longTimeFormat, t, hasTime, fs, depth + 1);
        }
        ++i;
        lastWasHour = false;
        continue;
      case 't': {
        const size_t n = count('t');
        formatInto(out, n == 1 ? fs.shortTimeFormat : fs.longTimeFormat, t, hasTime, fs, depth + 1);
        // One letter gives the short time and two or more the long time, yet at most two letters
        // are consumed, so "ttt" gives the long time followed by the short time.
        i += std::min<size_t>(n, 2);
        lastWasHour = false;
        continue;
      }
      case 'a':
        if (startsWithCI(p, i, "am/pm")) {
          // Copies the pattern's own letters, so "AM/PM" at 15:00 gives "PM" and "am/pm" gives
          // "pm"; "a/p" likewise gives a single letter, and only "ampm" uses the locale strings.
          out.append(p.substr(t.hour < 12 ? i : i + 3, 2));
          i += 5;
        } else if (startsWithCI(p, i, "a/p")) {
          out += p[t.hour < 12 ? i : i + 2];
          i += 3;
        } else if (startsWithCI(p, i, "ampm")) {
          out += t.hour < 12 ? fs.timeAMString : fs.timePMString;
          i += 4;
        } else {
          out += raw;
          ++i;
        }
        continue;
      // '/' and ':' always stand for the locale separators; quote them to print them as they are.
      case '/':
        out += fs.dateSeparator;
        ++i;
        continue;
      case ':':
        out += fs.timeSeparator;
        ++i;
        continue;
      default:
        out += raw;
        ++i;
        continue;
    }
  }
}

}  // namespace

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms,
                       DateTime& out) {
  // Checks every field before computing, so a call such as 2023-02-29 returns false and leaves out
  // unchanged.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
    return false;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || ms < 0 || ms > 999)
    return false;
  // For 1900-01-01, daysFromCivil gives -25567 and subtracting kEpochDays gives day 2.
  const int64_t days =
      daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpochDays;
  const int64_t msOfDay = ((hour * 60 + minute) * 60 + second) * 1000LL + ms;
  // Goes through the linear form so that dates before 1899-12-30 get the negative sign convention
  // of DateTime.
  out = LinearMsToDateTime(days * kMsPerDay + msOfDay);
  return true;
}

DateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms) {
  DateTime v;
  if (!TryEncodeDateTime(year, month, day, hour, minute, second, ms, v))
    throw std::invalid_argument("invalid date or time: " + std::to_string(year) + "-" +
                                std::to_string(month) + "-" + std::to_string(day) + " " +
                                std::to_string(hour) + ":" + std::to_string(minute) + ":" +
                                std::to_string(second) + "." + std::to_string(ms));
  return v;
}

int64_t DateTimeToLinearMs(DateTime value) {
  // Beyond years 1..9999 a value is no date; it reads as the epoch instead of
  // overflowing the conversion.
  if (!std::isfinite(value) || std::fabs(value) > 3.0e6) return 0;
  // Splits the value into a whole day and the magnitude of its fraction: -1.25 gives day -1 plus
  // 0.25 of a day, that is -0.75 days in linear milliseconds, which is 06:00 on 1899-12-29.
  const double whole = std::trunc(value);
  const double frac = std::fabs(value - whole);
  // Rounding to the nearest millisecond absorbs the error of the double fraction, so 0.5 gives
  // exactly 43200000.
  return static_cast<int64_t>(whole) * kMsPerDay + std::llround(frac * kMsPerDay);
}

DateTime LinearMsToDateTime(int64_t ms) {
  // Floors so that the remainder is the time of day even before the epoch: -0.75 days gives day -1
  // and remainder 0.25, and the value returned is -1.25, the inverse of DateTimeToLinearMs.
  const int64_t days = floorDiv(ms, kMsPerDay);
  const double frac = static_cast<double>(ms - days * kMsPerDay) / kMsPerDay;
  return days >= 0 ? static_cast<double>(days) + frac : static_cast<double>(days) - frac;
}

DateTimeParts DecodeDateTime(DateTime value) {
  const int64_t ms = DateTimeToLinearMs(value);
  // Uses the floored day, so msOfDay is always 0..kMsPerDay-1 and each field below comes out
  // non-negative.
  const int64_t days = floorDiv(ms, kMsPerDay);
  int64_t msOfDay = ms - days * kMsPerDay;
  DateTimeParts p;
  civilFromDays(days + kEpochDays, p.year, p.month, p.day);
  p.millisecond = static_cast<int>(msOfDay % 1000);
  msOfDay /= 1000;
  p.second = static_cast<int>(msOfDay % 60);
  msOfDay /= 60;
  p.minute = static_cast<int>(msOfDay % 60);
  p.hour = static_cast<int>(msOfDay / 60);
  // 1899-12-30 was a Saturday (7).
  p.dayOfWeek = static_cast<int>(((days % 7) + 7 + 6) % 7) + 1;
  return p;
}

// Counts from one day later than the linear scale, so 1899-12-31 00:00 gives 0.
int64_t DateTimeToDbMs(DateTime value) { return DateTimeToLinearMs(value) - kMsPerDay; }
DateTime DbMsToDateTime(int64_t ms) { return LinearMsToDateTime(ms + kMsPerDay); }

DateTime UnixMsToLocalDateTime(int64_t unixMs) {
  // Floors so that the millisecond part stays 0..999: -1 gives second -1 and 999 ms.
  const std::time_t secs = static_cast<std::time_t>(floorDiv(unixMs, 1000));
  const int ms = static_cast<int>(unixMs - static_cast<int64_t>(secs) * 1000);
  std::tm tm{};
  localtime_r(&secs, &tm);
  const int64_t days = daysFromCivil(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1),
                                     static_cast<unsigned>(tm.tm_mday)) -
                       kEpochDays;
  // A leap second (tm_sec 60) folds into the last millisecond of its minute.
  const int sec = std::min(tm.tm_sec, 59);
  const int64_t msOfDay = ((tm.tm_hour * 60 + tm.tm_min) * 60 + sec) * 1000LL + (tm.tm_sec > 59 ? 999 : ms);
  return LinearMsToDateTime(days * kMsPerDay + msOfDay);
}

int64_t LocalDateTimeToUnixMs(DateTime local) {
  // The local fields read as if they were UTC; the true moment lies one UTC
  // offset away. The offsets a day before and after cover any change near
  // it (zones change at most once within two days).
  const int64_t asUtcMs = DateTimeToLinearMs(local) + kEpochDays * kMsPerDay;
  const int64_t asUtc = floorDiv(asUtcMs, 1000);
  const int64_t ms = asUtcMs - asUtc * 1000;
  // tm_gmtoff is seconds east of UTC, so a local time reads as UTC minus that offset.
  auto offsetAt = [](int64_t t) {
    const std::time_t secs = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&secs, &tm);
    return static_cast<int64_t>(tm.tm_gmtoff);
  };
  // Each candidate instant holds only if the offset in force at that instant is the one assumed.
  const int64_t before = offsetAt(asUtc - 86400), after = offsetAt(asUtc + 86400);
  int64_t best = 0;
  bool found = false;
  for (const int64_t off : {before, after}) {
    const int64_t t = asUtc - off;
    // When the clocks go back, both candidates hold and the earlier instant wins; when they go
    // forward, neither holds and the offset from a day before is used.
    if (offsetAt(t) == off && (!found || t < best)) {
      best = t;
      found = true;
    }
  }
  if (!found) best = asUtc - before;
  return best * 1000 + ms;
}

DateTime LocalDateTimeOf(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  return UnixMsToLocalDateTime(duration_cast<milliseconds>(t.time_since_epoch()).count());
}

DateTime NowLocal() { return LocalDateTimeOf(std::chrono::system_clock::now()); }

std::string FileNameStamp(DateTime value) {
  return FormatDateTime("ddmmyyyy_hhnnss_zzz", value, FormatSettings{});
}

std::string FormatDateTime(std::string_view pattern, DateTime value, const FormatSettings& fs) {
  const DateTimeParts t = DecodeDateTime(value);
  // A value exactly at midnight counts as a date only, which makes a 'c' in the pattern leave out
  // the time.
  const bool hasTime = (DateTimeToLinearMs(value) % kMsPerDay) != 0;
  std::string out;
  formatInto(out, pattern, t, hasTime, fs, 0);
  return out;
}

// ---- locale ----

namespace {

// Turns a strftime format into our pattern language. Letters that are text are quoted.
std::string fromStrftime(std::string_view f, locale_t loc, int depth) {
  // Returns nothing past depth two, which ends %r, %x or %X formats that refer to each other.
  std::string out;
  if (depth > 2) return out;
  for (size_t i = 0; i < f.size(); ++i) {
    const char c = f[i];
    if (c != '%') {
      // Quoting keeps a literal letter such as the one in "%Hh%M" from being read as a pattern
      // letter by formatInto.
      if (std::isalpha(static_cast<unsigned char>(c))) {
        out += '"';
        out += c;
        out += '"';
      } else {
        out += c;
      }
      continue;
    }
    // A '%' at the end of the format is dropped.
    if (++i >= f.size()) break;
    // Flags, width and the E/O modifiers change nothing we show.
    while (i < f.size() && std::strchr("_-0^#EO", f[i])) ++i;
    while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) ++i;
    if (i >= f.size()) break;
    switch (f[i]) {
      case 'a':
        out += "ddd";
        break;
      case 'A':
        out += "dddd";
        break;
      case 'b':
      case 'h':
        out += "mmm";
        break;
      case 'B':
        out += "mmmm";
        break;
      case 'd':
        out += "dd";
        break;
      case 'e':
        out += "d";
        break;
      case 'm':
        out += "mm";
        break;
      case 'y':
        out += "yy";
        break;
      case 'Y':
      case 'G':
        out += "yyyy";
        break;
      case 'H':
      case 'I':
        out += "hh";
        break;
      case 'k':
      case 'l':
        out += "h";
        break;
      case 'M':
        out += "nn";
        break;
      case 'S':
        out += "ss";
        break;
      case 'p':
      case 'P':
        out += "ampm";
        break;
      case 'D':
        out += "mm/dd/yy";
        break;
      case 'F':
        out += "yyyy-mm-dd";
        break;
      case 'T':
        out += "hh:nn:ss";
        break;
      case 'R':
        out += "hh:nn";
        break;
      case 'r':
        // These three expand to another locale format, which is translated in turn at the next
        // depth.
        out += fromStrftime(nl_langinfo_l(T_FMT_AMPM, loc), loc, depth + 1);
        break;
      case 'x':
        out += fromStrftime(nl_langinfo_l(D_FMT, loc), loc, depth + 1);
        break;
      case 'X':
        out += fromStrftime(nl_langinfo_l(T_FMT, loc), loc, depth + 1);
        break;
      case 'n':
      case 't':
        out += ' ';
        break;
      case '%':
        out += '%';
        break;
      default:
        break;  // zones, week numbers: not part of a display pattern
    }
  }
  return out;
}

// Takes the first character that is not a letter, digit, quote or space: "dd.mm.yy" gives ".".
// With none, the fallback is used.
std::string firstSeparator(std::string_view pattern, std::string_view fallback) {
  for (char c : pattern)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '"' && c != '\'' && c != ' ')
      return std::string(1, c);
  return std::string(fallback);
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  return s;
}

}  // namespace

FormatSettings FormatSettings::fromPosixLocale(const char* name) {
  FormatSettings fs;
  // An empty name takes the locale from the environment; if creating the locale fails, the
  // settings keep their defaults.
  locale_t loc = newlocale(LC_TIME_MASK | LC_NUMERIC_MASK, name ? name : "", static_cast<locale_t>(0));
  if (!loc) return fs;
  const std::string date = fromStrftime(nl_langinfo_l(D_FMT, loc), loc, 0);
  const std::string time = fromStrftime(nl_langinfo_l(T_FMT, loc), loc, 0);
  fs.dateSeparator = firstSeparator(date, "/");
  fs.timeSeparator = firstSeparator(time, ":");
  // The pattern's own separators stand for the locale's; write them as such.
  auto generic = [](std::string p, const std::string& sep, char as) {
    // Rewrites the locale separator as the generic one so that formatInto prints it through
    // dateSeparator or timeSeparator: "dd.mm.yy" becomes "dd/mm/yy" and still prints as
    // "12.03.24".
    if (sep.size() == 1 && sep[0] != as)
      for (char& c : p)
        if (c == sep[0]) c = as;
    return p;
  };
  fs.shortDateFormat = generic(date, fs.dateSeparator, '/');
  fs.longTimeFormat = generic(time, fs.timeSeparator, ':');
  // POSIX has no long date: the short one with a four-digit year stands in.
  fs.longDateFormat = fs.shortDateFormat;
  // Only the first "yy" is widened, so "dd/mm/yy" becomes "dd/mm/yyyy".
  if (fs.longDateFormat.find("yyyy") == std::string::npos) {
    const auto y = fs.longDateFormat.find("yy");
    if (y != std::string::npos) fs.longDateFormat.replace(y, 2, "yyyy");
  }
  // The short time drops the seconds with their separator.
  std::string shortTime = fs.longTimeFormat;
  // Removes only the first ":ss", so "hh:nn:ss ampm" becomes "hh:nn ampm"; a pattern with no ":ss"
  // keeps its seconds.
  const auto s = shortTime.find(":ss");
  if (s != std::string::npos) shortTime.erase(s, 3);
  fs.shortTimeFormat = trimmed(shortTime);
  const char* am = nl_langinfo_l(AM_STR, loc);
  const char* pm = nl_langinfo_l(PM_STR, loc);
  if (am && *am) fs.timeAMString = am;
  if (pm && *pm) fs.timePMString = pm;
  for (int m = 0; m < 12; ++m) {
    fs.shortMonthNames[m] = nl_langinfo_l(static_cast<nl_item>(ABMON_1 + m), loc);
    fs.longMonthNames[m] = nl_langinfo_l(static_cast<nl_item>(MON_1 + m), loc);
  }
  for (int d = 0; d < 7; ++d) {
    fs.shortDayNames[d] = nl_langinfo_l(static_cast<nl_item>(ABDAY_1 + d), loc);
    fs.longDayNames[d] = nl_langinfo_l(static_cast<nl_item>(DAY_1 + d), loc);
  }
  const char* radix = nl_langinfo_l(RADIXCHAR, loc);
  // Only a one-byte radix is taken, since decimalSeparator holds a single char; otherwise the
  // default stays.
  if (radix && radix[0] && !radix[1]) fs.decimalSeparator = radix[0];
  freelocale(loc);
  return fs;
}

const FormatSettings& UserFormatSettings() {
  // Built once on first call; later changes to the environment's locale are not picked up.
  static const FormatSettings fs = FormatSettings::fromPosixLocale("");
  return fs;
}

// ---- the stored format choice ----

TCustomDateTimeFormat TCustomDateTimeFormat::fromBytes(std::span<const uint8_t> b) {
  // The record is 13 little-endian 32-bit fields at offsets 0..48 and then 6 separator bytes at
  // 52, 58 bytes in all; longer spans are read only up to that length.
  if (b.size() < kSize)
    throw std::invalid_argument("date-time format record needs 58 bytes, got " + std::to_string(b.size()));
  TCustomDateTimeFormat f{};
  int32_t* fields[] = {&f.TH, &f.TM,   &f.TS,  &f.TAMPM, &f.TSEP, &f.DD,      &f.DM,
                       &f.DY, &f.DSEP, &f.DO1, &f.DO2,   &f.DO3,  &f.DT_ORDER};
  for (size_t i = 0; i < 13; ++i) *fields[i] = readLE<int32_t>(b.data() + 4 * i);
  std::memcpy(f.DT_ORDER_SEP, b.data() + 52, 6);
  return f;
}

void TCustomDateTimeFormat::toBytes(std::span<uint8_t> out) const {
  if (out.size() < kSize)
    throw std::invalid_argument("date-time format record needs 58 bytes, got " + std::to_string(out.size()));
  const int32_t fields[] = {TH, TM, TS, TAMPM, TSEP, DD, DM, DY, DSEP, DO1, DO2, DO3, DT_ORDER};
  for (size_t i = 0; i < 13; ++i) writeLE<int32_t>(out.data() + 4 * i, fields[i]);
  std::memcpy(out.data() + 52, DT_ORDER_SEP, 6);
}

std::string TCustomDateTimeFormat::orderSeparator() const {
  // The first byte holds the length and at most five bytes follow it, so a stored length above 5
  // reads as 5.
  const size_t n = std::min<size_t>(DT_ORDER_SEP[0], 5);
  return Windows1252ToUtf8(std::string_view(reinterpret_cast<const char*>(DT_ORDER_SEP + 1), n));
}

void TCustomDateTimeFormat::setOrderSeparator(std::string_view utf8) {
  std::string bytes = Utf8ToWindows1252(utf8);
  // Cuts after encoding, so the limit counts Windows-1252 bytes, not UTF-8 bytes.
  if (bytes.size() > 5) bytes.resize(5);
  // Zero-fills the unused bytes so that toBytes writes a defined record.
  std::memset(DT_ORDER_SEP, 0, sizeof DT_ORDER_SEP);
  DT_ORDER_SEP[0] = static_cast<uint8_t>(bytes.size());
  std::memcpy(DT_ORDER_SEP + 1, bytes.data(), bytes.size());
}

std::string FormatDateTimeCustom(DateTime value, bool useDefault, const TCustomDateTimeFormat& fmt,
                                 bool withDate, bool withTime, bool asPattern, const FormatSettings& fs) {
  std::string timePattern, datePattern;
  if (useDefault) {
    timePattern = fs.longTimeFormat;
    datePattern = fs.longDateFormat;
  } else {
    static const char* const timeSeps[] = {" ", ":", ".", "-", "/"};
    static const char* const hours[] = {"h", "hh", "H", "HH"};
    // Codes out of range fall back to ":" for time and to "-" for date. A chosen ":" or "/" is
    // later printed as the locale separator, because formatInto treats both characters that way.
    const std::string tsep = fmt.TSEP >= 0 && fmt.TSEP <= 4 ? timeSeps[fmt.TSEP] : ":";
    std::string parts;
    // Skips empty tokens, so a part that is switched off leaves no doubled separator: hours and
    // seconds without minutes give "hh:ss".
    auto join = [](std::string& acc, const std::string& token, const std::string& sep) {
      if (token.empty()) return;
      if (!acc.empty()) acc += sep;
      acc += token;
    };
    join(parts, fmt.TH >= 1 && fmt.TH <= 4 ? hours[fmt.TH - 1] : "", tsep);
    join(parts, fmt.TM == 1 ? "n" : fmt.TM == 2 ? "nn" : "", tsep);
    join(parts, fmt.TS == 1 ? "s" : fmt.TS == 2 ? "ss" : "", tsep);
    // Appended even when no other time part is set; trimmed then leaves "ampm" on its own.
    if (fmt.TAMPM == 1) parts += " ampm";
    timePattern = trimmed(parts);
    if (timePattern.empty()) timePattern = fs.shortTimeFormat;

    static const char* const dateSeps[] = {" ", "-", "/", "."};
    static const char* const months[] = {"m", "mm", "mmm", "mmmm"};
    const std::string dsep = fmt.DSEP >= 0 && fmt.DSEP <= 3 ? dateSeps[fmt.DSEP] : "-";
    const std::string day = fmt.DD == 1 ? "d" : fmt.DD == 2 ? "dd" : "";
    const std::string month = fmt.DM >= 1 && fmt.DM <= 4 ? months[fmt.DM - 1] : "";
    const std::string year = fmt.DY == 1 ? "yy" : fmt.DY == 2 ? "yyyy" : "";
    std::string date;
    // Order codes 1, 2 and 3 pick day, month and year, and any other code leaves that slot empty:
    // DO1..DO3 of 3, 2, 1 with four-digit year, two-digit parts and DSEP 2 give "yyyy/mm/dd".
    for (int32_t code : {fmt.DO1, fmt.DO2, fmt.DO3}) {
      if (code == 1)
        join(date, day, dsep);
      else if (code == 2)
        join(date, month, dsep);
      else if (code == 3)
        join(date, year, dsep);
    }
    datePattern = date.empty() ? fs.shortDateFormat : date;
  }

  auto render = [&](const std::string& pattern) {
    // With asPattern the patterns come back unrendered, but the order separator is still placed
    // between them.
    return asPattern ? pattern : FormatDateTime(pattern, value, fs);
  };
  if (withDate && withTime) {
    if (fmt.DT_ORDER == 0) return render(datePattern) + fmt.orderSeparator() + render(timePattern);
    if (fmt.DT_ORDER == 1) return render(timePattern) + fmt.orderSeparator() + render(datePattern);
    // A DT_ORDER other than 0 or 1 gives an empty string when both parts are asked for.
    return {};
  }
  if (withDate) return render(datePattern);
  if (withTime) return render(timePattern);
  return {};
}

// ---- time zone ----

TTimeZoneBias GetTimeZoneBias(std::time_t at) {
  // Reloads TZ so that ::timezone matches the current setting before it is read.
  tzset();
  std::tm tm{};
  localtime_r(&at, &tm);
  TTimeZoneBias z;
  // ::timezone is seconds west of UTC for standard time, so Bias is in minutes west: a zone at
  // UTC+1 gives -60.
  z.Bias = static_cast<int32_t>(::timezone / 60);
  const int32_t total = static_cast<int32_t>(-tm.tm_gmtoff / 60);
  // Whatever the offset at that moment adds to standard time: a zone at UTC+1 keeping summer time
  // has a total of -120, so ExtraBias is -60.
  z.ExtraBias = total - z.Bias;
  z.BiasHours = std::abs(z.Bias) / 60;
  z.BiasMinutes = std::abs(z.Bias) % 60;
  // The sign is that of the UTC offset as usually written, so a Bias of -60 gives '+' and 1 hour.
  z.BiasSign = z.Bias < 0 ? '+' : '-';
  z.ExtraHours = std::abs(z.ExtraBias) / 60;
  z.ExtraMinutes = std::abs(z.ExtraBias) % 60;
  z.ExtraSign = z.ExtraBias < 0 ? '+' : '-';
  return z;
}

TTimeZoneBias GetTimeZoneBias() { return GetTimeZoneBias(std::time(nullptr)); }

}  // namespace zk
