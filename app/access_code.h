#pragma once
// The debug panel's access code: four keys held down together, pressed in a
// fixed order. A repeat of the last key is ignored, a fifth key changes
// nothing, and releasing any key starts over.
#include <array>
#include <cstddef>

namespace zk::app {

class TAccessCodeRecorder {
 public:
  // Qt key codes in their order: Ctrl, Shift, Z, K.
  static const std::array<int, 4> kCode;

  // Returns true when this key completes the code (all four held in order).
  bool KeyDown(int key);
  void KeyUp() { count_ = 0; }
  size_t Count() const { return count_; }

 private:
  std::array<int, 4> keys_{};
  size_t count_ = 0;
};

}  // namespace zk::app
