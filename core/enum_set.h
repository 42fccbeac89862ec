/*
 * EnumSet wraps a single unsigned word, and every operation is a bit operation on it, so sets are
 * cheap to copy and usable in constant expressions. fromBits and bits() pass the stored mask in
 * and out unchanged, including bits that no enumerator names.
 */
#pragma once
// A set of enumeration values held as a bit mask, the way flag sets are
// stored in records: value v occupies bit number static_cast<int>(v).
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace zk {

template <typename E, typename Bits = uint32_t>
class EnumSet {
  static_assert(std::is_enum_v<E>);
  static_assert(std::is_unsigned_v<Bits>);

 public:
  constexpr EnumSet() = default;
  constexpr EnumSet(std::initializer_list<E> values) {
    // Repeated values simply set the same bit again.
    for (E v : values) bits_ |= bit(v);
  }
  static constexpr EnumSet fromBits(Bits b) {
    EnumSet s;
    s.bits_ = b;
    return s;
  }

  constexpr Bits bits() const { return bits_; }
  constexpr bool contains(E v) const { return (bits_ & bit(v)) != 0; }
  constexpr bool empty() const { return bits_ == 0; }
  // Counts set bits, including any brought in by fromBits.
  constexpr int count() const { return std::popcount(bits_); }
  constexpr EnumSet& insert(E v) {
    bits_ |= bit(v);
    return *this;
  }
  constexpr EnumSet& erase(E v) {
    // The cast is needed because ~ promotes a narrow Bits to int.
    bits_ &= static_cast<Bits>(~bit(v));
    return *this;
  }
  constexpr EnumSet& set(E v, bool on) { return on ? insert(v) : erase(v); }
  constexpr void clear() { bits_ = 0; }

  // True when every value of other is also in this set.
  constexpr bool containsAll(EnumSet other) const { return (bits_ & other.bits_) == other.bits_; }
  constexpr bool intersects(EnumSet other) const { return (bits_ & other.bits_) != 0; }

  friend constexpr EnumSet operator|(EnumSet a, EnumSet b) { return fromBits(a.bits_ | b.bits_); }
  friend constexpr EnumSet operator&(EnumSet a, EnumSet b) { return fromBits(a.bits_ & b.bits_); }
  // Values in a that are not in b.
  friend constexpr EnumSet operator-(EnumSet a, EnumSet b) {
    return fromBits(a.bits_ & static_cast<Bits>(~b.bits_));
  }
  constexpr EnumSet& operator|=(EnumSet o) { return *this = *this | o; }
  constexpr EnumSet& operator&=(EnumSet o) { return *this = *this & o; }
  constexpr EnumSet& operator-=(EnumSet o) { return *this = *this - o; }
  friend constexpr bool operator==(EnumSet, EnumSet) = default;

 private:
  static constexpr Bits bit(E v) {
    const auto n = static_cast<unsigned>(static_cast<std::underlying_type_t<E>>(v));
    // A value at or beyond the width of Bits maps to an empty mask, so inserting it does nothing
    // and contains() reports false. Negative underlying values become large unsigned numbers and
    // fall out the same way.
    return n < sizeof(Bits) * 8 ? static_cast<Bits>(Bits{1} << n) : Bits{0};
  }
  Bits bits_ = 0;
};

}  // namespace zk
