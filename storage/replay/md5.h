#pragma once
// MD5 (RFC 1321). Used only to derive a recording's identifier and its
// scramble sequence; it protects nothing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zk::replay {

using T128BitDigest = std::array<uint8_t, 16>;

class Md5 {
 public:
  Md5();
  void update(const void* data, size_t size);
  T128BitDigest finish();

 private:
  void block(const uint8_t* p);
  uint32_t s_[4];
  uint64_t bytes_ = 0;
  uint8_t buf_[64];
  size_t used_ = 0;
};

T128BitDigest md5(const void* data, size_t size);
inline T128BitDigest md5(std::string_view text) { return md5(text.data(), text.size()); }

}  // namespace zk::replay
