/*
 * Tests a date-time value held as a double: the whole part counts days from 1899-12-30 and the
 * fraction is the time of day. The tests cover encoding and decoding calendar fields, database
 * milliseconds and file-name stamps. They also cover local time from and to Unix milliseconds
 * under time zones set by ScopedTz, the time zone bias record and the pattern formatter with its
 * locale settings. Last comes a custom format record that builds patterns from numeric codes and
 * round-trips through a 58-byte stored form.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "core/datetime.h"
#include "core/endian.h"
#include "support/scoped_tz.h"

namespace {

using zk::EncodeDateTime;
using zk::test::ScopedTz;

TEST(DateTime, EncodeDecodeAroundTheEpoch) {
  // For negative values the time is the magnitude of the fraction: -1.25 is day -1 (1899-12-29)
  // plus 0.25, so 06:00. dayOfWeek runs from 1 for Sunday to 7 for Saturday, as 1899-12-30 gives
  // 7.
  struct Case {
    int y, mo, d, h, mi, s, ms;
    double value;
    int dayOfWeek;
  } cases[] = {
      {1899, 12, 30, 0, 0, 0, 0, 0.0, 7},
      {1899, 12, 31, 0, 0, 0, 0, 1.0, 1},
      {1899, 12, 29, 6, 0, 0, 0, -1.25, 6},
      {1899, 12, 30, 18, 0, 0, 0, 0.75, 7},
      {2000, 1, 1, 0, 0, 0, 0, 36526.0, 7},
      {2026, 3, 5, 12, 0, 0, 0, 46086.5, 5},
      {1, 1, 1, 0, 0, 0, 0, -693593.0, 2},
      {9999, 12, 31, 0, 0, 0, 0, 2958465.0, 6},
      {2024, 2, 29, 23, 59, 59, 999, 45351.0 + 86399999.0 / 86400000.0, 5},
  };
  for (const auto& c : cases) {
    const double v = EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms);
    EXPECT_DOUBLE_EQ(v, c.value) << c.y << "-" << c.mo << "-" << c.d;
    const auto p = zk::DecodeDateTime(c.value);
    // All seven fields are compared as one array, so a failure prints both sides in full.
    EXPECT_EQ((std::array{p.year, p.month, p.day, p.hour, p.minute, p.second, p.millisecond}),
              (std::array{c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms}))
        << c.value;
    EXPECT_EQ(p.dayOfWeek, c.dayOfWeek) << c.value;
  }
  double out = 0;
  // TryEncodeDateTime reports bad fields by returning false: the 29th of February in a non-leap
  // year, hour 24, year 0. EncodeDateTime throws invalid_argument instead.
  EXPECT_FALSE(zk::TryEncodeDateTime(2023, 2, 29, 0, 0, 0, 0, out));
  EXPECT_FALSE(zk::TryEncodeDateTime(2023, 1, 1, 24, 0, 0, 0, out));
  EXPECT_FALSE(zk::TryEncodeDateTime(0, 1, 1, 0, 0, 0, 0, out));
  EXPECT_THROW(EncodeDateTime(2023, 13, 1), std::invalid_argument);
  // Values that are no date read as the epoch.
  for (double bad : {std::nan(""), 1e300, -1e300, HUGE_VAL})
    EXPECT_EQ(zk::FormatDateTime("yyyy-mm-dd hh:nn", bad, zk::FormatSettings::english()), "1899-12-30 00:00");
  // A time that rounds up to midnight carries into the next day.
  const auto p = zk::DecodeDateTime(1.0 - 1e-10);
  // 1 - 1e-10 is under a millisecond before midnight. Rounding to whole milliseconds gives 24:00,
  // which must come out as day 31 at hour 0, never as hour 24.
  EXPECT_EQ((std::array{p.day, p.hour}), (std::array{31, 0}));
}

TEST(DateTime, DatabaseMillisecondsAndFileStamp) {
  // Database milliseconds count from 1899-12-31, one day after the day-count zero. 2000-01-01 is
  // 36525 days later: 36525 * 86400000 = 3155760000000.
  EXPECT_EQ(zk::DateTimeToDbMs(EncodeDateTime(1899, 12, 31)), 0);
  EXPECT_EQ(zk::DateTimeToDbMs(EncodeDateTime(2000, 1, 1)), 3155760000000);
  // 0.5 is noon on 1899-12-30, twelve hours before the database zero.
  EXPECT_EQ(zk::DateTimeToDbMs(0.5), -43200000);  // 1899-12-30 12:00, half a day before
  // -1.25 is 1899-12-29 06:00, one day and eighteen hours before the zero. The conversion goes
  // through the calendar moment, not through the raw double.
  EXPECT_EQ(zk::DateTimeToDbMs(-1.25), -86400000 - 64800000);
  // Round trips cover negative values and values with a millisecond part.
  for (int64_t ms : {int64_t{0}, int64_t{1}, int64_t{-1}, int64_t{3155760000123}, int64_t{-200000000000}})
    EXPECT_EQ(zk::DateTimeToDbMs(zk::DbMsToDateTime(ms)), ms);

  // The stamp is ddmmyyyy_hhnnss_zzz with every field zero-padded.
  EXPECT_EQ(zk::FileNameStamp(EncodeDateTime(2026, 12, 13, 3, 47, 0, 123)), "13122026_034700_123");
  EXPECT_EQ(zk::FileNameStamp(EncodeDateTime(2001, 2, 3, 14, 5, 6, 7)), "03022001_140506_007");
}

TEST(DateTime, LocalTimeFromUnixAndNow) {
  {
    ScopedTz tz("UTC0");
    // 25569 is the day count of 1970-01-01.
    EXPECT_DOUBLE_EQ(zk::UnixMsToLocalDateTime(0), 25569.0);
    EXPECT_EQ(zk::FileNameStamp(zk::UnixMsToLocalDateTime(1782907200123)), "01072026_120000_123");
    // One millisecond before the Unix epoch lands on 23:59:59.999 of the day before, so negative
    // values round down, not toward zero.
    EXPECT_EQ(zk::FileNameStamp(zk::UnixMsToLocalDateTime(-1)), "31121969_235959_999");
  }
  {
    // POSIX TZ string: one hour east of UTC, with summer time from the last Sunday of March to the
    // last Sunday of October at 03:00.
    ScopedTz tz("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(zk::FileNameStamp(zk::UnixMsToLocalDateTime(1782907200123)), "01072026_140000_123");
    EXPECT_EQ(zk::FileNameStamp(zk::UnixMsToLocalDateTime(1768478400000)), "15012026_130000_000");
    // time() has whole-second resolution, so NowLocal is bracketed by a second before and two
    // seconds after.
    const double before = zk::UnixMsToLocalDateTime(static_cast<int64_t>(std::time(nullptr)) * 1000 - 1000);
    const double now = zk::NowLocal();
    const double after = zk::UnixMsToLocalDateTime((static_cast<int64_t>(std::time(nullptr)) + 2) * 1000);
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
  }
}

TEST(DateTime, LocalDateTimeToTheMomentItNames) {
  ScopedTz tz("CET-1CEST,M3.5.0,M10.5.0/3");
  const struct {
    zk::DateTime local;
    int64_t unixMs;
  } cases[] = {
      {EncodeDateTime(2026, 7, 1, 14, 0, 0, 123), 1782907200123},  // summer time
      {EncodeDateTime(2026, 1, 15, 13, 0, 0, 0), 1768478400000},   // winter time
      {EncodeDateTime(2026, 10, 25, 2, 30), 1792888200000},        // repeated hour: the earlier moment
      {EncodeDateTime(2026, 10, 25, 3, 30), 1792891800000 + 3600000},
      {EncodeDateTime(2026, 3, 29, 2, 30), 1774747800000},  // skipped hour: the offset before the change
  };
  // The file-name stamp of each local time labels a failure. The loop below steps 10 minutes and 7
  // ms, so samples drift across minute and millisecond values through the skipped hour.
  for (const auto& c : cases)
    EXPECT_EQ(zk::LocalDateTimeToUnixMs(c.local), c.unixMs) << zk::FileNameStamp(c.local);
  // Every moment of the day the clocks go forward comes back to itself.
  for (int64_t ms = 1774742400000; ms < 1774742400000 + 86400000; ms += 600000 + 7)
    EXPECT_EQ(zk::LocalDateTimeToUnixMs(zk::UnixMsToLocalDateTime(ms)), ms) << ms;
}

TEST(DateTime, TimeZoneBias) {
  // Bias is the minutes added to local time to reach UTC: -60 for CET, 300 for EST, -330 for IST.
  // Hours and minutes hold its magnitude. BiasSign is '+' only when Bias is negative, and '-' for
  // zero too. ExtraBias is -60 while summer time is in force and 0 otherwise, with the same sign
  // rule.
  struct Case {
    const char* tz;
    std::time_t at;
    int bias, hours, minutes;
    char sign;
    int extra;
    char extraSign;
  } cases[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1782907200, -60, 1, 0, '+', -60, '+'},  // summer
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1768478400, -60, 1, 0, '+', 0, '-'},    // winter
      {"EST5EDT,M3.2.0,M11.1.0", 1782907200, 300, 5, 0, '-', -60, '+'},
      {"IST-5:30", 1782907200, -330, 5, 30, '+', 0, '-'},
      {"UTC0", 1782907200, 0, 0, 0, '-', 0, '-'},
  };
  for (const auto& c : cases) {
    ScopedTz tz(c.tz);
    const auto z = zk::GetTimeZoneBias(c.at);
    EXPECT_EQ(z.Bias, c.bias) << c.tz;
    EXPECT_EQ(z.BiasHours, c.hours) << c.tz;
    EXPECT_EQ(z.BiasMinutes, c.minutes) << c.tz;
    EXPECT_EQ(z.BiasSign, c.sign) << c.tz;
    EXPECT_EQ(z.ExtraBias, c.extra) << c.tz;
    // ExtraHours is derived from the magnitude: |-60| / 60 = 1.
    EXPECT_EQ(z.ExtraHours, std::abs(c.extra) / 60) << c.tz;
    EXPECT_EQ(z.ExtraSign, c.extraSign) << c.tz;
  }
}

// Differs from the English settings in separators, all four formats and three names. Name arrays
// are zero-based: month index 2 is March, and day index 4 is Thursday when Sunday is 0.
zk::FormatSettings german() {
  zk::FormatSettings fs;
  fs.decimalSeparator = ',';
  fs.dateSeparator = ".";
  fs.timeSeparator = ":";
  fs.shortDateFormat = "dd/mm/yyyy";
  fs.longDateFormat = "dddd, d. mmmm yyyy";
  fs.shortTimeFormat = "hh:nn";
  fs.longTimeFormat = "hh:nn:ss";
  fs.longMonthNames[2] = "M\xC3\xA4rz";
  fs.shortDayNames[4] = "Do";
  fs.longDayNames[4] = "Donnerstag";
  return fs;
}

TEST(FormatDateTime, PatternLanguage) {
  // 45 ms shows as "045" under zzz and as "45" under z.
  const double v = EncodeDateTime(2026, 3, 5, 14, 7, 9, 45);  // a Thursday afternoon
  const auto en = zk::FormatSettings::english();
  struct Case {
    const char* pattern;
    const char* text;
  } cases[] = {
      {"dd/mm/yyyy hh:nn:ss.zzz", "05/03/2026 14:07:09.045"},
      {"d/m/yy h:n:s.z", "5/3/26 14:7:9.45"},
      {"ddd dddd mmm mmmm", "Thu Thursday Mar March"},
      {"DD.MM.YYYY HH:NN", "05.03.2026 14:07"},
      {"hh:mm", "14:07"},  // m right after an hour is the minute
      {"mm hh", "03 14"},
      {"h:nn ampm", "2:07 PM"},
      {"hh:nn am/pm", "02:07 pm"},
      {"HH:NN AM/PM", "02:07 PM"},
      {"h A/P", "2 P"},
      {"ddddd", "3/5/2026"},
      {"dddddd", "Thursday, March 5, 2026"},
      {"c", "3/5/2026 2:07:09 PM"},
      {"t|tt", "2:07 PM|2:07:09 PM"},
      {"'at' hh\"h\" 'dd'", "at 14h dd"},
      {"yyyy-mm-dd", "2026-03-05"},
      {"ddmmyyyy_hhnnss_zzz", "05032026_140709_045"},
      {"x ' open", "x  open"},
      {"", ""},
  };
  // "/" and ":" in a pattern stand for the locale's separators. ddddd is the short date format and
  // dddddd the long one. c is short date plus long time, t the short time and tt the long time.
  // Quoted text is literal, and an unclosed quote takes the rest of the pattern as literal.
  for (const auto& c : cases) EXPECT_EQ(zk::FormatDateTime(c.pattern, v, en), c.text) << c.pattern;

  const auto de = german();
  // The German date separator turns the slashes into dots.
  EXPECT_EQ(zk::FormatDateTime("dd/mm/yyyy hh:nn", v, de), "05.03.2026 14:07");
  EXPECT_EQ(zk::FormatDateTime("dddddd", v, de), "Donnerstag, 5. M\xC3\xA4rz 2026");
  EXPECT_EQ(zk::FormatDateTime("ddd", v, de), "Do");

  const double midnight = EncodeDateTime(2026, 3, 5, 0, 30);
  // The 12-hour clock shows 12 for hour 0 and for hour 12.
  EXPECT_EQ(zk::FormatDateTime("h:nn ampm", midnight, en), "12:30 AM");
  EXPECT_EQ(zk::FormatDateTime("h:nn ampm", EncodeDateTime(2026, 3, 5, 12, 0), en), "12:00 PM");
  // At exact midnight c prints only the date.
  EXPECT_EQ(zk::FormatDateTime("c", EncodeDateTime(2026, 3, 5), en), "3/5/2026");  // no time at midnight
}

TEST(FormatDateTime, LocaleFromPosix) {
  // The C locale supplies US-style month-first formats with a two-digit year in the short date.
  const auto c = zk::FormatSettings::fromPosixLocale("C");
  EXPECT_EQ(c.shortDateFormat, "mm/dd/yy");
  EXPECT_EQ(c.longTimeFormat, "hh:nn:ss");
  EXPECT_EQ(c.shortTimeFormat, "hh:nn");
  EXPECT_EQ(c.longDateFormat, "mm/dd/yyyy");
  EXPECT_EQ(c.longMonthNames[11], "December");
  EXPECT_EQ(c.decimalSeparator, '.');
  // An unknown locale falls back to the English settings.
  const auto missing = zk::FormatSettings::fromPosixLocale("xx_NOWHERE.UTF-8");
  EXPECT_EQ(missing.shortDateFormat, zk::FormatSettings::english().shortDateFormat);
}

zk::TCustomDateTimeFormat dmyFormat() {
  zk::TCustomDateTimeFormat f{};
  // As the cases below show, TH, TM and TS code 2 give hh, nn and ss, TSEP 1 is ':', DD and DM
  // code 2 give dd and mm, DY 2 gives yyyy, and DSEP 3 is '.'.
  f.TH = 2, f.TM = 2, f.TS = 2, f.TAMPM = 0, f.TSEP = 1;
  f.DD = 2, f.DM = 2, f.DY = 2, f.DSEP = 3;
  // DO1 to DO3 name the field in each slot: 1 day, 2 month, 3 year.
  f.DO1 = 1, f.DO2 = 2, f.DO3 = 3;
  // DT_ORDER 0 puts the date first, 1 puts the time first, and 2 yields an empty result.
  f.DT_ORDER = 0;
  f.setOrderSeparator(" ");
  return f;
}

TEST(FormatDateTimeCustom, BuildsPatternsFromTheChoice) {
  const double v = EncodeDateTime(2026, 3, 5, 14, 7, 9);
  const auto en = zk::FormatSettings::english();
  auto f = dmyFormat();
  // The arguments after the value: take the locale's long formats, the code record, include the
  // date, include the time, and return the pattern instead of the formatted text.
  EXPECT_EQ(zk::FormatDateTimeCustom(v, false, f, true, true, false, en), "05.03.2026 14:07:09");
  EXPECT_EQ(zk::FormatDateTimeCustom(v, false, f, true, true, true, en), "dd.mm.yyyy hh:nn:ss");
  EXPECT_EQ(zk::FormatDateTimeCustom(v, false, f, true, false, false, en), "05.03.2026");
  EXPECT_EQ(zk::FormatDateTimeCustom(v, false, f, false, true, false, en), "14:07:09");
  EXPECT_EQ(zk::FormatDateTimeCustom(v, false, f, false, false, false, en), "");

  f.DT_ORDER = 1;
  f.setOrderSeparator(" @ ");
  EXPECT_EQ(zk::FormatDateTimeCustom(v, false, f, true, true, false, en), "14:07:09 @ 05.03.2026");
  f.DT_ORDER = 2;
  EXPECT_EQ(zk::FormatDateTimeCustom(v, false, f, true, true, false, en), "");

  struct Case {
    int th, tm, ts, ampm, tsep, dd, dm, dy, dsep, do1, do2, do3;
    const char* pattern;
  } cases[] = {
      {1, 2, 0, 1, 1, 0, 4, 2, 0, 2, 3, 0, "mmmm yyyy|h:nn ampm"},
      {3, 1, 1, 0, 2, 1, 1, 1, 1, 3, 0, 1, "yy-d|H.n.s"},
      {4, 2, 0, 0, 9, 2, 3, 0, 9, 1, 2, 3, "dd-mmm|HH:nn"},  // unknown separators: ":" and "-"
      {2, 0, 2, 0, 0, 0, 2, 2, 4, 1, 2, 3, "mm-yyyy|hh ss"},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "m/d/yyyy|h:nn ampm"},  // nothing chosen: the short formats
      {9, 0, 0, 0, 1, 2, 2, 2, 1, 4, 5, 6, "m/d/yyyy|h:nn ampm"},  // codes out of range add nothing
      {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, "m/d/yyyy|ampm"},
  };
  // Codes read from the cases: TH 1 to 4 give h, hh, H and HH, DM 3 and 4 give mmm and mmmm, and
  // DY 1 gives yy. The short format replaces a date or time part only when that part comes out
  // entirely empty, so an am/pm code alone still yields "ampm".
  for (const auto& c : cases) {
    zk::TCustomDateTimeFormat g{};
    g.TH = c.th, g.TM = c.tm, g.TS = c.ts, g.TAMPM = c.ampm, g.TSEP = c.tsep;
    g.DD = c.dd, g.DM = c.dm, g.DY = c.dy, g.DSEP = c.dsep, g.DO1 = c.do1, g.DO2 = c.do2, g.DO3 = c.do3;
    g.setOrderSeparator("|");
    EXPECT_EQ(zk::FormatDateTimeCustom(v, false, g, true, true, true, en), c.pattern) << c.pattern;
  }

  // The default choice takes the locale's long formats.
  f.DT_ORDER = 0;
  f.setOrderSeparator(", ");
  // The long German formats join the weekday and month names with the long time.
  EXPECT_EQ(zk::FormatDateTimeCustom(v, true, f, true, true, false, german()),
            "Donnerstag, 5. M\xC3\xA4rz 2026, 14:07:09");
}

TEST(CustomDateTimeFormat, StoredBytes) {
  uint8_t bytes[58] = {};
  // Thirteen little-endian 32-bit fields fill bytes 0 to 51: index 4 reads back as TSEP, 8 as DSEP
  // and 11 as DO3. Byte 52 is the separator length, and bytes 53 to 57 hold up to five single-byte
  // characters.
  const int32_t fields[13] = {2, 2, 2, 0, 1, 2, 2, 2, 3, 1, 2, -1, 0};
  for (int i = 0; i < 13; ++i) zk::writeLE<int32_t>(bytes + 4 * i, fields[i]);
  bytes[52] = 3;
  bytes[53] = ' ';
  bytes[54] = 0x96;  // Windows-1252 en dash
  bytes[55] = ' ';
  const auto f = zk::TCustomDateTimeFormat::fromBytes(bytes);
  EXPECT_EQ(f.TSEP, 1);
  EXPECT_EQ(f.DSEP, 3);
  EXPECT_EQ(f.DO3, -1);
  // orderSeparator converts the stored single-byte characters to UTF-8.
  EXPECT_EQ(f.orderSeparator(), " \xE2\x80\x93 ");
  uint8_t back[58];
  f.toBytes(back);
  // toBytes rebuilds the input byte for byte.
  EXPECT_EQ(0, std::memcmp(bytes, back, 58));

  auto g = f;
  g.DT_ORDER_SEP[0] = 200;                             // a length beyond the five characters is cut
  EXPECT_EQ(g.orderSeparator().size(), 3u + 2u + 2u);  // " – " and two zero bytes
  // setOrderSeparator converts UTF-8 to single bytes and keeps five characters. Here two 3-byte
  // sequences become 0x97 and 0x80, then the space and "ab" follow.
  g.setOrderSeparator("\xE2\x80\x94\xE2\x82\xAC abcdef");
  EXPECT_EQ(g.DT_ORDER_SEP[0], 5);
  EXPECT_EQ(g.DT_ORDER_SEP[1], 0x97);
  EXPECT_EQ(g.DT_ORDER_SEP[2], 0x80);
  EXPECT_EQ(g.orderSeparator(), "\xE2\x80\x94\xE2\x82\xAC ab");

  // A buffer one byte short of 58 is refused.
  EXPECT_THROW(zk::TCustomDateTimeFormat::fromBytes(std::span<const uint8_t>(bytes, 57)),
               std::invalid_argument);
}

}  // namespace
