#pragma once
// The one group layout the RDS collector decodes, and the two ways groups
// reach it: the receiver's RDS packets and the software demodulator's groups.
// Both must end up as the same bytes so that they decode identically.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "dsp/rds_group.h"

namespace zk::rds {

// Blocks A-D as little-endian 16-bit words, then one error level per block:
// 0 clean, 1 and 2 corrected (increasing weight), 3 not decoded.
struct RDSGroupInput {
  uint16_t Blocks[4] = {0, 0, 0, 0};
  uint8_t Levels[4] = {0, 0, 0, 0};

  static constexpr size_t kSize = 12;
  std::array<uint8_t, kSize> Bytes() const;
  // False unless at least kSize bytes are given.
  static bool FromBytes(std::span<const uint8_t> b, RDSGroupInput& out);
  bool IsZero() const { return (Blocks[0] | Blocks[1] | Blocks[2] | Blocks[3]) == 0; }
};

// The payload of a receiver RDS packet: byte 2 bit 1 marks a valid group,
// byte 7 holds two error bits per block (A in bits 7-6 ... D in 1-0), bytes
// 8-15 the blocks big-endian. Returns false (out untouched) for a short
// payload or a group not marked valid.
bool RDSGroupFromReceiverPacket(std::span<const uint8_t> payload, RDSGroupInput& out);

// The software demodulator's group: a status byte per block (0 clean,
// 1 corrected, 255 missing) keeps its low two bits, as when the group is
// repacked into a receiver packet, so a missing block becomes level 3.
RDSGroupInput RDSGroupFromSoftware(const TRDSGroup& group);
// The same from the group's 12 posted bytes; false for fewer.
bool RDSGroupFromSoftware(std::span<const uint8_t> group, RDSGroupInput& out);

// The receiver packet payload (16 bytes, marked valid) that carries a group.
std::array<uint8_t, 16> RDSGroupToReceiverPacket(const RDSGroupInput& g);

// The stored raw group record: what the raw RDS log keeps of one receiver RDS
// packet, and what group files and the replay of stored groups read. The
// receiver's record as it came (byte 2 bit 1 valid, byte 7 the error levels),
// but the four blocks at bytes 8-15 are little-endian words. Every writer and
// reader of the record goes through these, so they share one byte order.
inline constexpr size_t kRawGroupRecordSize = 24;
inline constexpr size_t kRawGroupBlocksEnd = 16;
// The record of a receiver RDS packet payload, cut or padded with zeros to
// 24 bytes.
std::array<uint8_t, kRawGroupRecordSize> RawGroupRecordFromReceiverPacket(std::span<const uint8_t> payload);
// Writes the blocks into a record of at least 16 bytes (a shorter one is left alone).
void SetRawGroupBlocks(std::span<uint8_t> record, const std::array<uint16_t, 4>& blocks);
// The blocks of a stored record; none when it is too short to hold them.
std::optional<std::array<uint16_t, 4>> RawGroupBlocks(std::span<const uint8_t> record);

}  // namespace zk::rds
