#pragma once
// The receiver's tuner reports its AGC as an index; the device and the host
// must read it as the same attenuation.
#include <cstdint>

namespace zk {

// The attenuation in dB that a tuner AGC index stands for.
float AGCIndexToDB(uint8_t index);

}  // namespace zk
