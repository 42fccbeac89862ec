#pragma once
// Wall-clock date-times. A DateTime counts days since 1899-12-30 00:00 local
// time; the fraction is the time of day. Before that epoch the whole part
// goes negative while the fraction still counts forward from midnight
// (-1.25 is 1899-12-29 06:00), as stored files expect. The database keeps
// 64-bit milliseconds since 1899-12-31 00:00 local time. Intervals never
// use these: see core/clock.h.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>

namespace zk {

using DateTime = double;

constexpr int64_t kMsPerDay = 86400000;
// A day in the units that scale a DateTime difference (floating point, so
// that no quotient is cut to a whole number).
constexpr double kDayMs = 86400000.0;
constexpr double kDaySeconds = 86400.0;

struct DateTimeParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int dayOfWeek = 7;  // 1 Sunday .. 7 Saturday
};

// False for fields out of range (year 1..9999).
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms, DateTime& out);
// Throws std::invalid_argument for fields out of range.
DateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                        int ms = 0);
// Rounded to the nearest millisecond; a value outside years 1..9999 (or NaN)
// reads as the epoch.
DateTimeParts DecodeDateTime(DateTime value);

// Milliseconds since 1899-12-30 00:00 on a straight time line, and back.
int64_t DateTimeToLinearMs(DateTime value);
DateTime LinearMsToDateTime(int64_t ms);

// The database form: signed milliseconds since 1899-12-31 00:00 local time.
int64_t DateTimeToDbMs(DateTime value);
DateTime DbMsToDateTime(int64_t ms);

// The current local date-time.
DateTime NowLocal();
// A moment given as milliseconds since the Unix epoch, in local time.
DateTime UnixMsToLocalDateTime(int64_t unixMs);
// The inverse: the moment (milliseconds since the Unix epoch) that a local
// date-time names, by the time-zone rules of its date. A repeated hour (the
// end of daylight time) names its earlier moment; a skipped one is read
// with the offset in force before the change.
int64_t LocalDateTimeToUnixMs(DateTime local);
// A moment of the system clock, in local time.
DateTime LocalDateTimeOf(std::chrono::system_clock::time_point t);

// "ddmmyyyy_hhnnss_zzz", used in export, backup and recording file names.
std::string FileNameStamp(DateTime value);

// What the pattern language takes from a locale. Texts are UTF-8.
struct FormatSettings {
  char decimalSeparator = '.';
  std::string dateSeparator = "/";
  std::string timeSeparator = ":";
  std::string shortDateFormat = "m/d/yyyy";
  std::string longDateFormat = "dddd, mmmm d, yyyy";
  std::string shortTimeFormat = "h:nn ampm";
  std::string longTimeFormat = "h:nn:ss ampm";
  std::string timeAMString = "AM";
  std::string timePMString = "PM";
  std::array<std::string, 12> shortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> longMonthNames{"January",   "February", "March",    "April",
                                             "May",       "June",     "July",     "August",
                                             "September", "October",  "November", "December"};
  std::array<std::string, 7> shortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> longDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};

  // US English, independent of the machine.
  static FormatSettings english() { return {}; }
  // Built from a POSIX locale ("" = the user's environment); falls back to
  // english() when the locale is not installed.
  static FormatSettings fromPosixLocale(const char* name = "");
};

// The user's locale settings, taken once at first use.
const FormatSettings& UserFormatSettings();

// Formats value with the program's date-time pattern language:
//   d dd ddd dddd ddddd dddddd  day, day with zero, short/long day name, short/long date
//   m mm mmm mmmm               month, month with zero, short/long month name
//                               (m and mm right after an hour are minutes)
//   yy yyyy                     two- and four-digit year
//   h hh                        hour (12-hour when am/pm, a/p or ampm follows)
//   n nn  s ss  z zzz           minute, second, millisecond
//   am/pm a/p ampm              designators (the first two keep the pattern's case)
//   c t tt                      short date and long time, short time, long time
//   / :                         the locale's date and time separators
//   '...' "..."                 literal text
// Letters are case-insensitive; every other character stands for itself.
std::string FormatDateTime(std::string_view pattern, DateTime value, const FormatSettings& fs);

#pragma pack(push, 1)
// The user's date and time display choice, stored inside the settings record.
struct TCustomDateTimeFormat {
  int32_t TH;     // hour token: 1 "h", 2 "hh", 3 "H", 4 "HH"
  int32_t TM;     // minute token: 1 "n", 2 "nn"
  int32_t TS;     // second token: 1 "s", 2 "ss"
  int32_t TAMPM;  // 1: 12-hour clock with the locale's designators
  int32_t TSEP;   // time separator: 0 " ", 1 ":", 2 ".", 3 "-", 4 "/"
  int32_t DD;     // day token: 1 "d", 2 "dd"
  int32_t DM;     // month token: 1 "m", 2 "mm", 3 "mmm", 4 "mmmm"
  int32_t DY;     // year token: 1 "yy", 2 "yyyy"
  int32_t DSEP;   // date separator: 0 " ", 1 "-", 2 "/", 3 "."
  int32_t DO1;    // first, second, third date part: 1 day, 2 month, 3 year
  int32_t DO2;
  int32_t DO3;
  int32_t DT_ORDER;         // 0 date before time, 1 time before date
  uint8_t DT_ORDER_SEP[6];  // length byte + up to 5 Windows-1252 characters

  static constexpr size_t kSize = 58;
  // Reads and writes the stored little-endian form.
  static TCustomDateTimeFormat fromBytes(std::span<const uint8_t> bytes);
  void toBytes(std::span<uint8_t> out) const;

  // The text between date and time, as UTF-8.
  std::string orderSeparator() const;
  // Stores text (UTF-8) as Windows-1252, cut to 5 characters.
  void setOrderSeparator(std::string_view utf8);
};
#pragma pack(pop)
static_assert(sizeof(TCustomDateTimeFormat) == 58);
static_assert(offsetof(TCustomDateTimeFormat, TH) == 0);
static_assert(offsetof(TCustomDateTimeFormat, TM) == 4);
static_assert(offsetof(TCustomDateTimeFormat, TS) == 8);
static_assert(offsetof(TCustomDateTimeFormat, TAMPM) == 12);
static_assert(offsetof(TCustomDateTimeFormat, TSEP) == 16);
static_assert(offsetof(TCustomDateTimeFormat, DD) == 20);
static_assert(offsetof(TCustomDateTimeFormat, DM) == 24);
static_assert(offsetof(TCustomDateTimeFormat, DY) == 28);
static_assert(offsetof(TCustomDateTimeFormat, DSEP) == 32);
static_assert(offsetof(TCustomDateTimeFormat, DO1) == 36);
static_assert(offsetof(TCustomDateTimeFormat, DO2) == 40);
static_assert(offsetof(TCustomDateTimeFormat, DO3) == 44);
static_assert(offsetof(TCustomDateTimeFormat, DT_ORDER) == 48);
static_assert(offsetof(TCustomDateTimeFormat, DT_ORDER_SEP) == 52);

// Formats value by the user's choice. useDefault takes the locale's long
// formats; otherwise the patterns are built from fmt, and an empty one falls
// back to the locale's short format. asPattern returns the patterns themselves.
std::string FormatDateTimeCustom(DateTime value, bool useDefault, const TCustomDateTimeFormat& fmt,
                                 bool withDate, bool withTime, bool asPattern,
                                 const FormatSettings& fs = UserFormatSettings());

// The local time zone. Bias is UTC minus local standard time in minutes;
// the Extra fields give the daylight (or standard) correction in force.
struct TTimeZoneBias {
  int32_t Bias = 0;
  int32_t BiasHours = 0;
  int32_t BiasMinutes = 0;
  char BiasSign = '-';  // '+' when Bias is negative (east of UTC)
  int32_t ExtraBias = 0;
  int32_t ExtraHours = 0;
  int32_t ExtraMinutes = 0;
  char ExtraSign = '-';
};
TTimeZoneBias GetTimeZoneBias();
// The zone as it stands at the moment at (for tests and history).
TTimeZoneBias GetTimeZoneBias(std::time_t at);

}  // namespace zk
