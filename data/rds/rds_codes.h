#pragma once
// Texts derived from the slow labelling codes (country, language) and the
// conversion between PI codes and North American call letters.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zk::rds {

// Country of an extended country code (SLC low byte) and the PI's country
// nibble: "??" when either is unknown (-1) or the nibble is 0; empty for an
// extended country code outside 0xE0-0xE4.
std::string SLCCountry(int32_t slc, int32_t pi);
// From a 4114 payload (SLC, then PI, as two little-endian 32-bit integers).
std::string SLCCountry(std::span<const uint8_t> payload);
// Language of the SLC's language code (low 7 bits); "??" for -1.
std::string SLCLanguage(int32_t slc);
std::string SLCLanguage(std::span<const uint8_t> payload);

// "----" when the PI has no call letters.
std::string PIToCallLetters(uint16_t pi);
// 0 when the text cannot be converted.
uint16_t CallLettersToPI(const std::string& callLetters);

// The calls whose PI is listed rather than computed.
struct TCallLetterEntry {
  std::string_view Letters;
  uint16_t PI;
};
std::span<const TCallLetterEntry> CallLetterTable();

}  // namespace zk::rds
