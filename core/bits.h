#pragma once
// Bit-mask helpers and sort comparers. Pure; safe on any thread.
#include <cstdint>
#include <type_traits>

namespace zk {

// True when every bit of mask is set in value.
template <typename T>
constexpr bool HasFlags(T value, T mask) {
  static_assert(std::is_integral_v<T>);
  return (value & mask) == mask;
}

// The bit field under mask, shifted down by the mask's trailing zero bits.
// A mask of 0 or 1 shifts by nothing.
template <typename T>
constexpr T GetMaskedValue(T value, T mask) {
  static_assert(std::is_integral_v<T>);
  using U = std::make_unsigned_t<T>;
  U m = static_cast<U>(mask);
  int shift = 0;
  while (m > 1 && (m & 1) == 0) {
    m >>= 1;
    ++shift;
  }
  return static_cast<T>(static_cast<U>(value & mask) >> shift);
}

// value with bit number bit set (on) or cleared; bit numbers outside the
// type leave the value unchanged.
template <typename T>
constexpr T ChangeBit(T value, int bit, bool on) {
  static_assert(std::is_integral_v<T>);
  using U = std::make_unsigned_t<T>;
  if (bit < 0 || bit >= static_cast<int>(sizeof(T) * 8)) return value;
  const U m = static_cast<U>(U{1} << bit);
  return static_cast<T>(on ? (static_cast<U>(value) | m) : (static_cast<U>(value) & static_cast<U>(~m)));
}

// Sets (on) or clears the mask bits in variable.
inline void SetFlags(uint32_t& variable, uint32_t mask, bool on) {
  variable = on ? (variable | mask) : (variable & ~mask);
}

// Comparers for ascending sorts: -1, 0 or 1.
template <typename T>
constexpr int CompareValues(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}
constexpr int CompareDouble(double a, double b) { return CompareValues(a, b); }
constexpr int CompareByte(uint8_t a, uint8_t b) { return CompareValues(a, b); }
constexpr int CompareInteger(int32_t a, int32_t b) { return CompareValues(a, b); }
// Compares by presence only: absent before present, two of a kind equal.
constexpr int CompareAssigned(const void* a, const void* b) {
  return CompareValues(a != nullptr, b != nullptr);
}

}  // namespace zk
