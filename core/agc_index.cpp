/*
 * Converts a tuner AGC index to dB: indices up to 8 map to themselves, and higher ones are divided
 * by their range's factor and rounded half up.
 */
#include "core/agc_index.h"

#include <cmath>

namespace zk {

float AGCIndexToDB(uint8_t index) {
  if (index <= 8) return index;
  struct Range {
    uint8_t last;
    double factor;
  };
  static constexpr Range kRanges[] = {{14, 1.1},  {20, 1.2},  {22, 1.3},  {28, 1.4},  {36, 1.55},
                                      {40, 1.6},  {46, 1.7},  {54, 1.8},  {60, 1.9},  {68, 2.0},
                                      {76, 2.1},  {84, 2.3},  {96, 2.5},  {120, 2.8}, {255, 3.0}};
  double factor = 3.0;
  for (const auto& r : kRanges)
    if (index <= r.last) {
      factor = r.factor;
      break;
    }
  // Index 30 falls in the range up to 36, so 30 / 1.55 = 19.35, which rounds to 19.
  return static_cast<float>(std::floor(index / factor + 0.5));
}

}  // namespace zk
