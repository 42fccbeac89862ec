#pragma once
// A bounded ring of bytes: the bridge chip's output buffer in the simulated
// receiver. What does not fit is refused whole, as the chip drops a frame.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zk::sim {

class ByteFifo {
 public:
  explicit ByteFifo(size_t capacity) : ring_(capacity) {}

  // Appends all size bytes, or none when they do not fit.
  bool Push(const uint8_t* data, size_t size);
  // Moves up to size bytes, oldest first, into out; returns how many.
  size_t Pop(uint8_t* out, size_t size);
  void Clear() { head_ = size_ = 0; }
  size_t Size() const { return size_; }

 private:
  std::vector<uint8_t> ring_;
  size_t head_ = 0, size_ = 0;
};

}  // namespace zk::sim
