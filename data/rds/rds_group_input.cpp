/*
 * Converts RDS groups between the collector's 12-byte layout, receiver packet payloads, software
 * demodulator groups and the 24-byte raw record. Receiver payloads carry the blocks big-endian at
 * bytes 8-15, with two error bits per block packed into byte 7. The collector layout and the raw
 * record keep the blocks little-endian. The raw record keeps every other payload byte as received
 * and only swaps the block words.
 */
#include "data/rds/rds_group_input.h"

#include <algorithm>

#include "core/endian.h"

namespace zk::rds {

std::array<uint8_t, RDSGroupInput::kSize> RDSGroupInput::Bytes() const {
  std::array<uint8_t, kSize> b{};
  for (int i = 0; i < 4; ++i) {
    writeLE<uint16_t>(b.data() + 2 * i, Blocks[i]);
    b[8 + i] = Levels[i];
  }
  return b;
}

bool RDSGroupInput::FromBytes(std::span<const uint8_t> b, RDSGroupInput& out) {
  if (b.size() < kSize) return false;
  for (int i = 0; i < 4; ++i) {
    out.Blocks[i] = readLE<uint16_t>(b.data() + 2 * i);
    out.Levels[i] = b[8 + i];
  }
  return true;
}

bool RDSGroupFromReceiverPacket(std::span<const uint8_t> p, RDSGroupInput& out) {
  if (p.size() < 16 || !(p[2] & 0x02)) return false;
  for (int i = 0; i < 4; ++i) {
    out.Blocks[i] = readBE<uint16_t>(p.data() + 8 + 2 * i);
    // Block i's level sits at shift 6-2i, so byte 7 = 0xB4 gives A=2, B=3, C=1, D=0.
    out.Levels[i] = static_cast<uint8_t>((p[7] >> (6 - 2 * i)) & 3);
  }
  return true;
}

RDSGroupInput RDSGroupFromSoftware(const TRDSGroup& group) {
  RDSGroupInput out;
  for (int i = 0; i < 4; ++i) {
    out.Blocks[i] = group.Blocks[i];
    // Status 255 masks to 3 (not decoded), while 0 and 1 pass unchanged.
    out.Levels[i] = static_cast<uint8_t>(group.BlocksE[i] & 3);
  }
  return out;
}

bool RDSGroupFromSoftware(std::span<const uint8_t> g, RDSGroupInput& out) {
  if (g.size() < TRDSGroup::kSize) return false;
  out = RDSGroupFromSoftware(TRDSGroup::FromBytes(g.data()));
  return true;
}

std::array<uint8_t, 16> RDSGroupToReceiverPacket(const RDSGroupInput& g) {
  std::array<uint8_t, 16> p{};
  p[2] = 0x02;
  for (int i = 0; i < 4; ++i) {
    writeBE<uint16_t>(p.data() + 8 + 2 * i, g.Blocks[i]);
    // Levels are ORed into the zeroed byte 7, so each block fills only its own two bits.
    p[7] = static_cast<uint8_t>(p[7] | (g.Levels[i] & 3) << (6 - 2 * i));
  }
  return p;
}

std::array<uint8_t, kRawGroupRecordSize> RawGroupRecordFromReceiverPacket(std::span<const uint8_t> payload) {
  std::array<uint8_t, kRawGroupRecordSize> r{};
  // A shorter payload leaves the rest of the record zero, and a longer one is cut at 24 bytes.
  std::copy_n(payload.begin(), std::min(payload.size(), r.size()), r.begin());
  // The blocks are re-read big-endian and stored little-endian only when the payload reaches byte
  // 16. A shorter payload keeps its bytes as copied.
  if (payload.size() >= kRawGroupBlocksEnd) {
    std::array<uint16_t, 4> blocks{};
    for (size_t i = 0; i < 4; ++i) blocks[i] = readBE<uint16_t>(payload.data() + 8 + 2 * i);
    SetRawGroupBlocks(r, blocks);
  }
  return r;
}

void SetRawGroupBlocks(std::span<uint8_t> record, const std::array<uint16_t, 4>& blocks) {
  if (record.size() < kRawGroupBlocksEnd) return;
  for (size_t i = 0; i < 4; ++i) writeLE<uint16_t>(record.data() + 8 + 2 * i, blocks[i]);
}

std::optional<std::array<uint16_t, 4>> RawGroupBlocks(std::span<const uint8_t> record) {
  if (record.size() < kRawGroupBlocksEnd) return std::nullopt;
  std::array<uint16_t, 4> blocks{};
  for (size_t i = 0; i < 4; ++i) blocks[i] = readLE<uint16_t>(record.data() + 8 + 2 * i);
  return blocks;
}

}  // namespace zk::rds
