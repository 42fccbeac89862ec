/*
 * Converts edit MHz to stored kHz, and maps scan steps to the three list entries and back.
 */
#include "data/settings/scan_steps.h"

#include <cmath>

namespace zk {

int32_t MHzToKHz(double mhz) { return static_cast<int32_t>(std::llround(mhz * 1000.0)); }

const std::vector<std::string>& StepChoices() {
  static const std::vector<std::string> steps{"10 kHz", "20 kHz", "50 kHz"};
  return steps;
}

// A step rounds up to the next entry: 15 gives 1 (20 kHz), and 0 or less gives 0.
int StepIndexFor(int32_t step, int current) {
  if (step <= 10) return 0;
  if (step <= 20) return 1;
  if (step <= 50) return 2;
  return current;
}

int32_t StepForIndex(int index) {
  switch (index) {
    case 0:
      return 10;
    case 1:
      return 20;
    case 2:
      return 50;
    default:
      return -1;
  }
}

}  // namespace zk
