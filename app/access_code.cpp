/*
 * Checks key presses against kCode and reports a match only when the fourth held key completes it.
 */
#include "app/access_code.h"

#include <Qt>

namespace zk::app {

const std::array<int, 4> TAccessCodeRecorder::kCode = {Qt::Key_Control, Qt::Key_Shift, Qt::Key_Z, Qt::Key_K};

bool TAccessCodeRecorder::KeyDown(int key) {
  // Once four keys are held, further presses change nothing until KeyUp clears the count.
  if (count_ >= keys_.size()) return false;
  if (count_ > 0 && keys_[count_ - 1] == key) return false;  // auto-repeat
  keys_[count_++] = key;
  return count_ == keys_.size() && keys_ == kCode;
}

}  // namespace zk::app
