/*
 * A fixed-capacity byte ring: Push appends at head_ + size_ modulo capacity and Pop takes from
 * head_. Each copy is split into a piece up to the ring's end and a piece wrapped to its start.
 */
#include "sim/byte_fifo.h"

#include <algorithm>
#include <cstring>

namespace zk::sim {

bool ByteFifo::Push(const uint8_t* data, size_t size) {
  const size_t cap = ring_.size();
  if (size > cap - size_) return false;
  const size_t tail = (head_ + size_) % cap;
  const size_t first = std::min(size, cap - tail);
  std::memcpy(ring_.data() + tail, data, first);
  // When nothing wraps, size - first is zero and this copies nothing.
  std::memcpy(ring_.data(), data + first, size - first);
  size_ += size;
  return true;
}

size_t ByteFifo::Pop(uint8_t* out, size_t size) {
  const size_t cap = ring_.size();
  const size_t n = std::min(size, size_);
  const size_t first = std::min(n, cap - head_);
  std::memcpy(out, ring_.data() + head_, first);
  std::memcpy(out + first, ring_.data(), n - first);
  head_ = (head_ + n) % cap;
  size_ -= n;
  return n;
}

}  // namespace zk::sim
