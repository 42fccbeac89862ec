/*
 * Each function builds or splits the value one byte at a time through an unsigned integer of the
 * same size, then copies its bits to or from T with memcpy. Floating-point values therefore keep
 * their exact bit pattern, and the pointer needs no alignment. The caller must provide at least
 * sizeof(T) bytes.
 */
#pragma once
// Explicit little- and big-endian access to byte buffers. Device frames, files
// and blobs are always read through these, never by casting a pointer.
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace zk {

template <typename T>
inline T readLE(const uint8_t* p) {
  static_assert(std::is_integral_v<T> || std::is_floating_point_v<T>);
  using U = std::conditional_t<sizeof(T) == 1, uint8_t,
            std::conditional_t<sizeof(T) == 2, uint16_t,
            std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
  U v = 0;
  // Byte i fills bits 8i and up, so {0x34, 0x12} reads as 0x1234 for uint16_t. Each byte is
  // widened to U before the shift so shifts of 32 or more bits stay in range.
  for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<U>(static_cast<U>(p[i]) << (8 * i));
  T out;
  std::memcpy(&out, &v, sizeof(T));
  return out;
}

template <typename T>
inline T readBE(const uint8_t* p) {
  static_assert(std::is_integral_v<T> || std::is_floating_point_v<T>);
  using U = std::conditional_t<sizeof(T) == 1, uint8_t,
            std::conditional_t<sizeof(T) == 2, uint16_t,
            std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
  U v = 0;
  // Each byte shifts the earlier ones up, so {0x12, 0x34} reads as 0x1234.
  for (size_t i = 0; i < sizeof(T); ++i) v = static_cast<U>((v << 8) | p[i]);
  T out;
  std::memcpy(&out, &v, sizeof(T));
  return out;
}

template <typename T>
inline void writeLE(uint8_t* p, T value) {
  static_assert(std::is_integral_v<T> || std::is_floating_point_v<T>);
  using U = std::conditional_t<sizeof(T) == 1, uint8_t,
            std::conditional_t<sizeof(T) == 2, uint16_t,
            std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
  U v;
  std::memcpy(&v, &value, sizeof(T));
  // The low byte goes first.
  for (size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

template <typename T>
inline void writeBE(uint8_t* p, T value) {
  static_assert(std::is_integral_v<T> || std::is_floating_point_v<T>);
  using U = std::conditional_t<sizeof(T) == 1, uint8_t,
            std::conditional_t<sizeof(T) == 2, uint16_t,
            std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
  U v;
  std::memcpy(&v, &value, sizeof(T));
  // The low byte goes last.
  for (size_t i = 0; i < sizeof(T); ++i) p[sizeof(T) - 1 - i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace zk
