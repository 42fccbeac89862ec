#pragma once
// One RDS group as the receiver's packets and the software demodulator both
// deliver it. It lives here, below the link, because the demodulator produces
// it and the link only carries it.
#include <cstddef>
#include <cstdint>

namespace zk {

#pragma pack(push, 1)

// Four information words and a status byte per block.
struct TRDSGroup {
  uint16_t Blocks[4];
  uint8_t BlocksE[4];

  static constexpr size_t kSize = 12;
  static TRDSGroup FromBytes(const uint8_t* b);  // b holds kSize bytes
  void ToBytes(uint8_t* b) const;
};
static_assert(sizeof(TRDSGroup) == 12);
static_assert(offsetof(TRDSGroup, Blocks) == 0);
static_assert(offsetof(TRDSGroup, BlocksE) == 8);

#pragma pack(pop)

}  // namespace zk
