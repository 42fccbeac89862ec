/*
 * Converts a group to and from 12 bytes: four little-endian 16-bit words, then the four status
 * bytes copied unchanged.
 */
#include "dsp/rds_group.h"

#include <cstring>

#include "core/endian.h"

namespace zk {

TRDSGroup TRDSGroup::FromBytes(const uint8_t* b) {
  TRDSGroup g{};
  for (size_t i = 0; i < 4; ++i) g.Blocks[i] = readLE<uint16_t>(b + 2 * i);
  std::memcpy(g.BlocksE, b + 8, 4);
  return g;
}

void TRDSGroup::ToBytes(uint8_t* b) const {
  for (size_t i = 0; i < 4; ++i) writeLE<uint16_t>(b + 2 * i, Blocks[i]);
  std::memcpy(b + 8, BlocksE, 4);
}

}  // namespace zk
