#pragma once
// Text helpers shared by every subsystem: counts, durations, hex dumps,
// version numbers.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

// Captions and messages pass through here; it is the translation point and
// returns the text unchanged for now.
std::string LocalizeText(std::string_view text);

// "999", "1.0 k", "1000.0 M", "4.3 G", with the user locale's decimal separator.
std::string FormatSize(uint32_t count);
std::string FormatSize(uint32_t count, char decimalSeparator);

// "59 sec", "1 min 30 sec", "2 weeks". depth is how many smaller units
// follow minutes or hours.
std::string FormatDuration(uint32_t milliseconds, int depth);

// Each byte as two upper-case hex digits followed by separator (also after the last).
std::string BytesToHex(const uint8_t* bytes, size_t count, std::string_view separator);

// Joins items in the delimited-text manner of a string list: an item holding
// a blank, a control character, the delimiter or a double quote is enclosed
// in double quotes with its inner quotes doubled; any other item (also an
// empty one) stands as it is.
std::string DelimitedText(const std::vector<std::string>& items, char delimiter = ',');
// The same with a delimiter of more than one byte (a character as UTF-8).
std::string DelimitedText(const std::vector<std::string>& items, std::string_view delimiter);
// The delimiter a CSV delimiter setting names: the character whose code is
// the setting's low 16 bits, as UTF-8. A comma when those bits are 0 or a
// lone surrogate, which name no character.
std::string CsvDelimiterText(int32_t setting);
// The value in double quotes with its inner double quotes doubled.
std::string CsvQuote(std::string_view value);

// The text with its ASCII letters in upper case; other bytes unchanged.
std::string AsciiUpper(std::string_view text);

// printf into a std::string, of any length.
std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Drops every byte below 32.
std::string StripControlChars(std::string_view text);

// "2.3.1 build 7" -> 2 shl 24 or 3 shl 16 or 1; fewer than three parts give 0.
uint32_t VersionTextToInt(std::string_view text);

// The program's version (major, minor, release, build) as one number:
// (major shl 16 or minor) shl 32 or (release shl 16 or build).
uint64_t GetExeVersion();
uint64_t ComposeVersion(uint32_t major, uint32_t minor, uint32_t release, uint32_t build);

// The program's version formatted with pattern; each "%d" takes the next of
// the four numbers, "%%" is a percent sign, anything else is copied.
std::string GetExeVersionText(std::string_view pattern = "%d.%d.%d.%d");
std::string FormatVersionText(std::string_view pattern, const uint32_t (&parts)[4]);

// Substitutes the arguments for "%s" in turn ("%%" gives "%"); any other
// "%" sequence is copied as it stands, and a missing argument is empty. The
// format never reaches printf.
std::string FormatS(std::string_view format, std::initializer_list<std::string> args);

}  // namespace zk
